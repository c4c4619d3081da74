// The main window: building the controls at their places, and relayout on every size change.
#include "window.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <QValidator>

#include "dispatch.h"
#include "drops.h"
#include "plan-editor.h"
#include "platform.h"
#include "qt-host.h"
#include "splitter.h"

namespace {
constexpr int startwidth = 800;
constexpr int startheight = 600;
constexpr int band = bandheight;

QString qs(const char16_t* text) { return QString::fromUtf16(text); }

template <typename widget>
widget* made(widget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel* label(const char16_t* text, QWidget* parent, int x, int y, int width, int height) {
    // Plain text: "&" is shown as it is, never taken as an access key.
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(qs(text));
    return made(l, x, y, width, height);
}

QCheckBox* checkbox(const char16_t* text, QWidget* parent, int x, int y, int width, int height) {
    return made(new QCheckBox(qs(text), parent), x, y, width, height);
}

QPushButton* button(const char16_t* text, QWidget* parent, int x, int y, int width, int height) {
    return made(new QPushButton(qs(text), parent), x, y, width, height);
}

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

QLineEdit* edit(QWidget* parent, int x, int y, int width, int height) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new onelinerule(e));
    // Only the three drop targets take drops: a file dragged from a file manager often carries its
    // address as text too, which an edit would otherwise insert.
    e->setAcceptDrops(false);
    return made(e, x, y, width, height);
}


}  // namespace

std::u16string choosefrom(QWidget* owner) {
    // It starts at the top of the file system every time, with no folder selected: never in the
    // folder that the last choice (of this or any other dialog) visited. The answer comes as an
    // address, whose encoded path keeps a name's own bytes where the dialog has them.
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(owner, qs(u"请选择需要重命名的文件夹："),
                                                             QUrl::fromLocalFile(QDir::rootPath()));
    return localpath(chosen);
}

mainwindow::mainwindow(session& s, qthost& ui) : pathinput(s), ui(ui) {
    setWindowTitle(QStringLiteral("Quillory - by https://quillory.org"));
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

    const QString droptip = qs(u"也可将文件(夹)拖放到下面的文本框中");
    left = made(new QWidget(this), 0, 0, 305, band);
    prompt = made(new droplabel(qs(u"请选择需操作文件(夹):"), left), 5, 0, 140, 20);
    prompt->setToolTip(droptip);
    subfolders = checkbox(u"包括子文件夹", left, 145, 0, 95, 20);
    paths = made(new pathbox(left), 5, 20, 185, 20);
    paths->setToolTip(droptip);
    browse = button(u"浏览", left, 190, 20, 50, 20);
    includeon = checkbox(u"筛选：包括", left, 5, 40, 90, 20);
    includepattern = edit(left, 95, 40, 145, 20);
    includepattern->setToolTip(qs(u"输入只筛选文字或规范，支持正则表达式"));
    excludeon = checkbox(u"筛选：不包括", left, 5, 60, 100, 20);
    excludepattern = edit(left, 105, 60, 135, 20);
    excludepattern->setToolTip(qs(u"输入不筛选文字或规范，支持正则表达式"));
    filterfullpath = checkbox(u"筛选全路径", left, 5, 80, 100, 20);
    labelfullpath = checkbox(u"显示全路径", left, 140, 80, 100, 20);
    labelfullpath->setChecked(true);
    filter = button(u"运用筛选选项", left, 5, 100, 225, 20);
    leftcolumn = label(u"待重命名文件", left, 5, 120, 235, 20);

    right = made(new QWidget(this), 314, 0, 486, band);
    frame = made(new QGroupBox(qs(u"重命名前对文件进行批量操作"), right), 6, 0, 300, 120);
    replacelabel = label(u"批量替换：", right, 15, 23, 65, 17);
    findtext = edit(right, 80, 20, 85, 20);
    arrow = label(u" \u27a4", right, 165, 23, 20, 17);
    replacetext = edit(right, 185, 20, 85, 20);
    replace = button(u"替换", right, 270, 20, 30, 20);
    deletelabel = label(u"批量删除包括：", right, 15, 43, 101, 17);
    deletepattern = edit(right, 116, 40, 109, 20);
    confirmdelete = button(u"确认删除", right, 226, 40, 74, 20);
    skiplabel = label(u"批量不处理包括：", right, 15, 63, 121, 17);
    skippattern = edit(right, 126, 60, 99, 20);
    confirmskip = button(u"确认不处理", right, 226, 60, 74, 20);
    planfullpath = checkbox(u"显示全路径", right, 16, 80, 140, 20);
    planfullpath->setChecked(true);
    note = label(u"注：前处理区分字母大小写、全角半角。", right, 15, 100, 281, 17);
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    note->setPalette(red);
    reset = button(u"重置未实施的计划", right, 310, 10, 100, 50);
    rename = button(u"批量重命名", right, 310, 60, 100, 50);
    rightcolumn = label(u"拟命名后的文件【可手动修改，不要删除行】", right, 6, 120, 410, 20);

    split = new splitter(this, left, right);
    split->place(0, 0, startwidth, band);
    split->setposition(240);

    editor = made(new planeditor(this), 0, band, startwidth, startheight - band);
    editor->configure();

    split->setminimums(240, 420);

    // Drops go through dispatchevent like every other action.
    const auto dropper = [this](origin target) {
        return [this, target](std::vector<std::u16string> files) { handle({eventkind::drop, target, std::move(files)}); };
    };
    editor->ondrop = dropper(origin::editor);
    prompt->ondrop = dropper(origin::prompt);
    prompt->setAcceptDrops(true);
    paths->ondrop = dropper(origin::pathbox);
    paths->setAcceptDrops(true);
    editor->onrightclick = [this] { handle({eventkind::control, origin::editor, {}}); };

    const auto wire = [this](QPushButton* b, origin from) {
        connect(b, &QPushButton::clicked, this, [this, from] { handle({eventkind::control, from, {}}); });
    };
    wire(browse, origin::browse);
    wire(reset, origin::reset);
    wire(filter, origin::filter);
    wire(replace, origin::replace);
    wire(confirmdelete, origin::confirmdelete);
    wire(confirmskip, origin::confirmskip);
    wire(rename, origin::rename);
    // The way back from the last batch, on a key of its own: no control or button is added.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(undokey)), this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, [this] { handle({eventkind::menu, origin::undo, {}}); });
    choosefolder = [this] { return choosefrom(this); };
    showpaths = [this](const std::u16string& list) { paths->setPlainText(QString::fromStdU16String(list)); };

    ui.owner = this;
    ui.editor = editor;
    const std::pair<control, QCheckBox*> boxes[] = {
        {control::subfolders, subfolders},         {control::includeon, includeon},
        {control::excludeon, excludeon},           {control::filterfullpath, filterfullpath},
        {control::labelfullpath, labelfullpath},   {control::planfullpath, planfullpath},
    };
    for (const auto& [c, box] : boxes) ui.bind(c, box);
    const std::pair<control, QLineEdit*> edits[] = {
        {control::includepattern, includepattern}, {control::excludepattern, excludepattern},
        {control::findtext, findtext},             {control::replacetext, replacetext},
        {control::deletepattern, deletepattern},   {control::skippattern, skippattern},
    };
    for (const auto& [c, line] : edits) ui.bind(c, line);

    // A pane changes size when the bar is dragged or the splitter is resized: relayout then too.
    left->installEventFilter(this);
    right->installEventFilter(this);
    built = true;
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
    switch (p) {
    case piece::paths: return paths;
    case piece::browse: return browse;
    case piece::includepattern: return includepattern;
    case piece::excludepattern: return excludepattern;
    case piece::filter: return filter;
    case piece::leftcolumn: return leftcolumn;
    case piece::editor: return editor;
    case piece::frame: return frame;
    case piece::findtext: return findtext;
    case piece::arrow: return arrow;
    case piece::replacetext: return replacetext;
    case piece::replace: return replace;
    case piece::deletepattern: return deletepattern;
    case piece::confirmdelete: return confirmdelete;
    case piece::skippattern: return skippattern;
    case piece::confirmskip: return confirmskip;
    case piece::note: return note;
    case piece::reset: return reset;
    case piece::rename: return rename;
    case piece::rightcolumn: return rightcolumn;
    }
    return nullptr;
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
