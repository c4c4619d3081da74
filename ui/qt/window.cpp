// The main window: building the controls at their places, and relayout on every size change.
#include "window.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QValidator>

#include "dispatch.h"
#include "drops.h"
#include "find-window.h"
#include "plan-editor.h"
#include "platform.h"
#include "qt-host.h"
#include "splitter.h"

namespace {
QString qs(const char16_t* text) { return QString::fromUtf16(text); }

// A one-line edit never holds a line break: the find and replace-with texts must not add plan
// lines, and a pattern tests one line at a time. What is pasted, typed or put in by an input
// method keeps its first line, as a one-line edit on Windows keeps it. Every line break stands in
// the text just put in (the edit held none before), and that text ends at the cursor: so the text
// from the first break up to the cursor goes.
class onelinerule : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int& cursor) const override {
        const auto isbreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
        qsizetype first = 0;
        while (first < text.size() && !isbreak(text[first])) ++first;
        if (first == text.size()) return Acceptable;
        if (first < cursor) {
            text.remove(first, cursor - first);
            cursor = static_cast<int>(first);
        }
        // A break after the cursor would have been there before; should one come, it goes alone.
        text.removeIf(isbreak);
        cursor = std::min(cursor, static_cast<int>(text.size()));
        return Acceptable;
    }
};

QLineEdit* edit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new onelinerule(e));
    // Only the three drop targets take drops: a file dragged from a file manager often carries its
    // address as text too, which an edit would otherwise insert.
    e->setAcceptDrops(false);
    return e;
}

QLabel* label(const QString& text, QWidget* parent) {
    // Plain text: "&" is shown as it is, never taken as an access key.
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

QWidget* makekind(const bandrow& r, QWidget* pane) { return makecontrol(r.kind, qs(r.text), r.checked, pane); }
}  // namespace

QWidget* makecontrol(controlkind kind, const QString& text, bool checked, QWidget* parent) {
    switch (kind) {
    case controlkind::label: return label(text, parent);
    case controlkind::droplabel: return new droplabel(text, parent);
    case controlkind::checkbox: {
        auto* box = new QCheckBox(text, parent);
        box->setChecked(checked);
        return box;
    }
    case controlkind::button: return new QPushButton(text, parent);
    case controlkind::edit: return edit(parent);
    case controlkind::pathbox: return new pathbox(parent);
    case controlkind::frame: return new QGroupBox(text, parent);
    case controlkind::caption: return new QLabel(text, parent);
    case controlkind::choice: {
        auto* choice = new QRadioButton(text, parent);
        choice->setChecked(checked);
        return choice;
    }
    }
    return nullptr;
}

void redtext(QWidget* w) {
    QPalette red = w->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    w->setPalette(red);
}

void addkeys(QWidget* on, const std::function<void(const uievent&)>& raise) {
    for (const keyrow& k : keytable) {
        const Qt::Key key = k.function ? Qt::Key(Qt::Key_F1 + k.function - 1) : Qt::Key(k.key);
        const QKeyCombination combination((k.modifiers & withctrl ? Qt::ControlModifier : Qt::NoModifier) |
                                              (k.modifiers & withshift ? Qt::ShiftModifier : Qt::NoModifier) |
                                              (k.modifiers & withalt ? Qt::AltModifier : Qt::NoModifier),
                                          key);
        auto* shortcut = new QShortcut(QKeySequence(combination), on);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, on, [raise, k] { raise({k.kind, k.raises, {}}); });
    }
}

std::u16string choosefrom(QWidget* owner) {
    // It starts at the top of the file system every time, with no folder selected: never in the
    // folder that the last choice (of this or any other dialog) visited. The answer comes as an
    // address, whose encoded path keeps a name's own bytes where the dialog has them.
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(owner, qs(u"请选择需要重命名的文件夹："),
                                                             QUrl::fromLocalFile(QDir::rootPath()));
    return localpath(chosen);
}

mainwindow::mainwindow(session& s, qthost& ui) : pathinput(s), ui(ui), watcher(s) {
    setWindowTitle(qs(windowtitle));
    resize(startwidth, startheight);
    // The outer minimum is 800 + 2 frames by 600 + 2 frames, the caption not counted: for the
    // client area that is 800 wide and 600 less the caption's height.
    setMinimumSize(startwidth, startheight - style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // Centred on the primary screen; the frame is not known before the window is shown, so the
    // client size stands for the outer size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - std::min(area.width(), startwidth)) / 2,
             area.y() + (area.height() - std::min(area.height(), startheight)) / 2);
    }
    // Tooltips show also while the window is not active.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    left = new QWidget(this);
    left->setGeometry(leftpane.x, 0, leftpane.width, bandheight);
    right = new QWidget(this);
    right->setGeometry(rightpane.x, 0, rightpane.width, bandheight);
    for (const bandrow& r : bandtable) controls[indexof(r.name)] = make(r);

    split = new splitter(this, left, right);
    split->place(0, 0, startwidth, bandheight);
    split->setposition(splitstart);

    editor = new planeditor(this);
    editor->setGeometry(0, bandheight, startwidth, startheight - bandheight);
    editor->configure();

    split->setminimums(minleft, minright);

    // Drops, presses and keys go through dispatchevent like every other action.
    editor->ondrop = [this](std::vector<std::u16string> files) { handle({eventkind::drop, origin::editor, std::move(files)}); };
    editor->onrightclick = [this] { handle({eventkind::control, origin::editor, {}}); };
    for (const bandrow& r : bandtable) wire(r, controls[indexof(r.name)]);
    addkeys(this, [this](const uievent& e) { handle(e); });
    dialog = finder = new finddialog(this, [this](const uievent& e) { handle(e); });
    choosefolder = [this] { return choosefrom(this); };
    showpaths = [this](const std::u16string& list) { at<pathbox>(element::paths)->showlist(QString::fromStdU16String(list)); };

    ui.owner = this;
    ui.editor = editor;
    watchplan();

    // A pane changes size when the bar is dragged or the splitter is resized: relayout then too.
    left->installEventFilter(this);
    right->installEventFilter(this);
    built = true;
}

// The plan is checked as it is edited: the editor's notifications go to the watch, whose steps
// run on a timer between the window's events.
void mainwindow::watchplan() {
    watch = &watcher;
    watcher.title = windowtitle;
    watcher.configure();
    checktimer = new QTimer(this);
    checktimer->setSingleShot(true);
    checktimer->setInterval(0);
    watcher.wake = [this] {
        if (!checktimer->isActive()) checktimer->start();
    };
    connect(checktimer, &QTimer::timeout, this, [this] {
        if (running) checktimer->start(50);
        else if (watcher.tick()) checktimer->start();
    });
    watcher.showstatus = [this](std::u16string_view text) { setWindowTitle(QString::fromStdU16String(std::u16string(text))); };
    connect(editor, &ScintillaEditBase::notify, this, [this](Scintilla::NotificationData* n) {
        switch (static_cast<int>(n->nmhdr.code)) {
        case SCN_MODIFIED:
            watcher.modified(static_cast<int>(n->modificationType), n->position, n->linesAdded);
            break;
        case SCN_DWELLSTART: watcher.dwell(n->position); break;
        case SCN_DWELLEND: watcher.dwellend(); break;
        default: break;
        }
    });
}

QWidget* mainwindow::make(const bandrow& r) {
    QWidget* w = makekind(r, r.pane == side::left ? left : right);
    w->setGeometry(r.at.x, r.at.y, r.at.width, r.at.height);
    if (r.tip) w->setToolTip(qs(r.tip));
    if (r.special == trait::red) redtext(w);
    if (r.special == trait::beneath) w->lower();
    return w;
}

void mainwindow::wire(const bandrow& r, QWidget* w) {
    const origin from = r.raises;
    const auto takedrops = [this, from](auto* target) {
        target->ondrop = [this, from](std::vector<std::u16string> files) { handle({eventkind::drop, from, std::move(files)}); };
        target->setAcceptDrops(true);
    };
    switch (r.kind) {
    case controlkind::button:
        connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, [this, from] { handle({eventkind::control, from, {}}); });
        break;
    case controlkind::droplabel: takedrops(static_cast<droplabel*>(w)); break;
    case controlkind::pathbox: takedrops(static_cast<pathbox*>(w)); break;
    case controlkind::checkbox:
        if (r.binds) ui.bind(*r.binds, static_cast<QCheckBox*>(w));
        break;
    case controlkind::edit:
        if (r.binds) ui.bind(*r.binds, static_cast<QLineEdit*>(w));
        break;
    case controlkind::label:
    case controlkind::frame:
    case controlkind::caption:
    case controlkind::choice: break;
    }
}

void mainwindow::relayout() {
    if (built) ::relayout(*this);
}

int mainwindow::clientwidth() { return width(); }
int mainwindow::clientheight() { return height(); }
void mainwindow::sizesplitter(int w, int h) { split->place(0, 0, w, h); }
int mainwindow::splitposition() { return split->position(); }
void mainwindow::labelmargin(int w) { editor->labelwidth(w); }

QWidget* mainwindow::widget(piece p) const {
    if (const std::optional<element> e = elementof(p)) return controls[indexof(*e)];
    return editor;
}

spot mainwindow::where(piece p) {
    const QWidget* w = widget(p);
    return {w->x(), w->y(), w->width(), w->height()};
}

void mainwindow::place(piece p, const spot& s) { widget(p)->setGeometry(s.x, s.y, s.width, s.height); }

void mainwindow::handle(const uievent& e) {
    if (running) return;
    running = true;
    dispatchevent(*this, e);
    running = false;
    ui.endprogress();
}

void mainwindow::resizeEvent(QResizeEvent*) { relayout(); }

bool mainwindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == left || watched == right)) relayout();
    return QWidget::eventFilter(watched, event);
}

void mainwindow::closeEvent(QCloseEvent* event) {
    // A window closed in the middle of a batch rename would leave it half done without a word:
    // while a command runs, the progress dialog's Stop is the way out.
    if (running) {
        event->ignore();
        return;
    }
    // Closing asks nothing and saves nothing.
    dispatchevent(*this, {eventkind::close, origin::none, {}});
    event->accept();
}
