// The main window: every control of the upper band, the splitter, the plan editor and relayout.
#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "dispatch.h"
#include "layout.h"
#include "plan-watch.h"
#include "session.h"
#include "window-table.h"

class finddialog;
class planeditor;
class qthost;
class splitter;
class QTimer;

// A control of this kind, as both the window and the find dialog make it.
QWidget* makecontrol(controlkind kind, const QString& text, bool checked, QWidget* parent);
// Paints a label's text red.
void redtext(QWidget* w);
// The window's keys (window-table.h), each a shortcut of the window that on belongs to.
void addkeys(QWidget* on, const std::function<void(const uievent&)>& raise);

// The folder chooser: the chosen folder's path, or empty when cancelled.
std::u16string choosefrom(QWidget* owner);

// The window is what dispatchevent works with (its path box and folder chooser fill pathinput's
// bits) and what the shared relayout moves (through layoutdoor).
class mainwindow : public QWidget, public pathinput, private layoutdoor {
public:
    // Builds the window with a client area of 800 x 600, centred on the primary screen, with all
    // its controls and the configured plan editor, and hands the controls to the host.
    mainwindow(session& s, qthost& ui);

    // Places the controls from the client size and the splitter position.
    void relayout();
    // Hands one event to dispatchevent, then ends the progress display of its command. An event
    // that arrives while a command runs (only the progress dialog takes input then) is dropped.
    void handle(const uievent& e);

    qthost& ui;

    // The controls of the band, made from the table (window-table.h) and reached by its names:
    // at<QCheckBox>(element::subfolders).
    template <typename type>
    type* at(element e) const {
        return dynamic_cast<type*>(controls[indexof(e)]);
    }
    // The panes of the band, which the splitter divides.
    QWidget* left;
    QWidget* right;
    splitter* split;
    planeditor* editor;
    finddialog* finder;
    // The live check of the plan, and the timer that runs its steps between events.
    planwatch watcher;
    QTimer* checktimer;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int clientwidth() override;
    int clientheight() override;
    void sizesplitter(int width, int height) override;
    int splitposition() override;
    spot where(piece p) override;
    void place(piece p, const spot& s) override;
    void labelmargin(int width) override;
    QWidget* widget(piece p) const;
    // Makes the band's control of this row in its pane, and hands its events and its value on.
    QWidget* make(const bandrow& r);
    void wire(const bandrow& r, QWidget* w);
    void watchplan();

    std::array<QWidget*, bandcount> controls{};

    bool built = false;
    bool running = false;  // a command is inside dispatchevent
};
