// The plan editor's set-up and the events it takes away from Scintilla: right-clicks and drops.
#include "plan-editor.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>

#include "drops.h"
#include "textcase.h"

namespace {
// Scintilla colours: red in the low byte, then green, then blue.
constexpr sptr_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

constexpr char fontname[] = "\xe5\xae\x8b\xe4\xbd\x93";  // "宋体" as UTF-8
constexpr int labelmargin = 1;
constexpr int numberwidth = 30;
}  // namespace

planeditor::planeditor(QWidget* parent) : ScintillaEditBase(parent) {
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    // A sunken border, as the other edit boxes have.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void planeditor::configure() {
    send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(fontname));
    send(SCI_STYLESETSIZE, STYLE_DEFAULT, 9);
    send(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    send(SCI_SETMARGINWIDTHN, 0, numberwidth);
    send(SCI_SETMARGINTYPEN, labelmargin, SC_MARGIN_TEXT);
    send(SCI_SETMARGINWIDTHN, labelmargin, 250);
    send(SCI_SETMARGINMASKN, labelmargin, static_cast<sptr_t>(SC_MASK_FOLDERS));
    send(SCI_SETMARGINTYPEN, 2, SC_MARGIN_SYMBOL);
    send(SCI_SETMARGINWIDTHN, 2, 5);
    send(SCI_SETMARGINMASKN, 2, static_cast<sptr_t>(SC_MASK_FOLDERS));
    send(SCI_STYLESETBACK, STYLE_LINENUMBER, rgb(172, 212, 204));
    send(SCI_SETFOLDMARGINCOLOUR, 1, rgb(200, 255, 255));
    send(SCI_STYLESETBACK, STYLE_DEFAULT, rgb(255, 255, 235));
    send(SCI_STYLESETBACK, 1, rgb(228, 255, 255));
    send(SCI_SETMARGINSENSITIVEN, labelmargin, 1);
    // Scintilla paints the fold-margin background as a fine checker of the fold-margin colour and
    // a highlight colour that defaults to the platform's: white on Windows, where the margins look
    // pale cyan, but light grey in the Qt port, which makes them look grey. White here gives the
    // margins the same look on every platform.
    send(SCI_SETFOLDMARGINHICOLOUR, 1, rgb(255, 255, 255));
    // Many names are edited at once: a column with Alt+drag or Alt+Shift+arrows (or Alt pressed
    // while dragging, where the desktop keeps Alt+drag for moving windows), more carets with
    // Ctrl+click; what is typed goes into every selection, a paste into each of them.
    send(SCI_SETMULTIPLESELECTION, 1);
    send(SCI_SETADDITIONALSELECTIONTYPING, 1);
    send(SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH);
    send(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_ALT);
    send(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1);
}

void planeditor::labelwidth(int width) { send(SCI_SETMARGINWIDTHN, labelmargin, width); }

// Ctrl+Alt+U: title case of every selection (Scintilla's own Ctrl+U and Ctrl+Shift+U give lower
// and upper case).
void planeditor::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_U && held == (Qt::ControlModifier | Qt::AltModifier)) {
        event->accept();
        titlecase([this](unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) { return send(message, wparam, lparam); });
        return;
    }
    ScintillaEditBase::keyPressEvent(event);
}

// Right-clicks are taken before Scintilla sees them: no menu, no caret move. (A double click
// reaches mousePressEvent too.)
void planeditor::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void planeditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (onrightclick) onrightclick();
        return;
    }
    ScintillaEditBase::mousePressEvent(event);
}

void planeditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ScintillaEditBase::mouseReleaseEvent(event);
}

// Scintilla would take dropped text, including its own selection dragged within the plan; only
// file lists are taken here, and they are never inserted into the text.
void planeditor::dragEnterEvent(QDragEnterEvent* event) { judgedrag(event); }
void planeditor::dragMoveEvent(QDragMoveEvent* event) { judgedrag(event); }
void planeditor::dropEvent(QDropEvent* event) { takedrop(event, ondrop); }
