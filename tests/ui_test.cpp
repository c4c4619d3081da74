// The window against real widgets and the real plan editor (offscreen): layout, splitter, editor
// set-up, drops, browse, reset and right-clicks.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QKeyEvent>

#include <Scintilla.h>

#include "arguments.h"
#include "dispatch.h"
#include "drops.h"
#include "pathlist.h"
#include "plan-editor.h"
#include "editor-bytes.h"
#include "plan.h"
#include "progress-dialog.h"
#include "qt-host.h"
#include "session.h"
#include "splitter.h"
#include "tree.h"
#include "window.h"

// Qt's own door for a key that may be a shortcut, as its test library uses it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

// The real window, shown offscreen, with its boxes and folder chooser answered by the test.
struct scripted {
    qthost ui;
    session s{ui};
    mainwindow w{s, ui};
    std::vector<std::u16string> notices;
    std::vector<std::u16string> questions;  // "title|text"
    std::deque<bool> answers;               // No when empty
    std::u16string chosen;                  // the folder chooser's answer; empty is a cancel
    int chooserruns = 0;

    scripted() {
        ui.noticebox = [this](std::u16string_view text) { notices.emplace_back(text); };
        ui.questionbox = [this](std::u16string_view title, std::u16string_view text) {
            questions.push_back(std::u16string(title) + u"|" + std::u16string(text));
            if (answers.empty()) return false;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        };
        w.choosefolder = [this] {
            ++chooserruns;
            return chosen;
        };
        w.relayout();
        w.show();
        QApplication::processEvents();
    }

    void resizeclient(int width, int height) {
        w.resize(width, height);
        QApplication::processEvents();
    }
    int margin(int n) { return static_cast<int>(w.editor->send(SCI_GETMARGINWIDTHN, static_cast<uptr_t>(n))); }
    std::string editortext() {
        return editorbytes(*w.editor);
    }
    void seteditortext(const std::string& utf8) { w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(utf8.c_str())); }
    std::u16string pathboxtext() { return w.at<pathbox>(element::paths)->toPlainText().toStdU16String(); }
    QWidget* bar() { return w.split->childAt(w.split->position() + 3, 70); }
};

std::u16string u16(const QString& text) { return text.toStdU16String(); }

QString shown(QWidget* c) {
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(c)) return g->title();
    return {};
}

// The widget that a real drag over c would reach: the one under the pointer that takes drops.
QWidget* dropwidget(QWidget* c) {
    QWidget* t = c->childAt(c->width() / 2, c->height() / 2);
    if (!t) t = c;
    while (t && !t->acceptDrops() && t != c) t = t->parentWidget();
    return t;
}

// A drag entering the target, then the drop if the drag was taken; true when both were accepted.
bool dragdrop(QWidget* c, const QMimeData& data, bool forcedrop = false) {
    QWidget* target = dropwidget(c);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    const bool taken = enter.isAccepted();
    if (!taken && !forcedrop) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return taken && drop.isAccepted();
}

QMimeData* urilist(const std::string& lines) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(lines));
    return data;
}

QUrl fileurl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

// The dropped paths as one text, joined by "\n".
std::u16string joined(const std::vector<std::u16string>& paths) {
    std::u16string text;
    for (const std::u16string& p : paths) {
        if (!text.empty()) text += u'\n';
        text += p;
    }
    return text;
}

// The widget that a real drag over c reaches, as Qt finds it: the one under the pointer, or the
// first above it that takes drops, never above the window; none when no such widget takes drops.
QWidget* dndtarget(QWidget* c) {
    QWidget* t = c->childAt(c->width() / 2, c->height() / 2);
    if (!t) t = c;
    while (t && !t->isWindow() && !t->acceptDrops()) t = t->parentWidget();
    return t && t->acceptDrops() ? t : nullptr;
}

}  // namespace

TEST(window, startlayoutfollowsthetable) {
    scripted t;
    mainwindow& w = t.w;
    EXPECT_EQ(w.width(), 800);
    EXPECT_EQ(w.height(), 600);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillory - by https://quillory.invalid"));
    EXPECT_EQ(w.minimumSize(), QSize(800, 600 - w.style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    EXPECT_EQ(w.split->position(), 240);

    struct row {
        QWidget* c;
        const char16_t* text;
        QRect place;
    };
    const row rows[] = {
        {w.left, u"", {0, 0, 240, 140}},
        {w.at<droplabel>(element::prompt), u"请选择需操作文件(夹):", {5, 0, 140, 20}},
        {w.at<QCheckBox>(element::subfolders), u"包括子文件夹", {145, 0, 95, 20}},
        {w.at<pathbox>(element::paths), u"", {5, 20, 185, 20}},
        {w.at<QPushButton>(element::browse), u"浏览", {190, 20, 50, 20}},
        {w.at<QCheckBox>(element::includeon), u"筛选：包括", {5, 40, 90, 20}},
        {w.at<QLineEdit>(element::includepattern), u"", {95, 40, 145, 20}},
        {w.at<QCheckBox>(element::excludeon), u"筛选：不包括", {5, 60, 100, 20}},
        {w.at<QLineEdit>(element::excludepattern), u"", {105, 60, 135, 20}},
        {w.at<QCheckBox>(element::filterfullpath), u"筛选全路径", {5, 80, 100, 20}},
        {w.at<QCheckBox>(element::labelfullpath), u"显示全路径", {140, 80, 100, 20}},
        {w.at<QPushButton>(element::filter), u"运用筛选选项", {5, 100, 230, 20}},
        {w.at<QLabel>(element::leftcolumn), u"待重命名文件", {5, 120, 235, 20}},
        {w.right, u"", {247, 0, 553, 140}},
        {w.at<QGroupBox>(element::frame), u"重命名前对文件进行批量操作", {6, 0, 435, 120}},
        {w.at<QLabel>(element::replacelabel), u"批量替换：", {15, 23, 65, 17}},
        {w.at<QLineEdit>(element::findtext), u"", {80, 20, 152, 20}},
        {w.at<QLabel>(element::arrow), u" \u27a4", {232, 23, 20, 17}},
        {w.at<QLineEdit>(element::replacetext), u"", {252, 20, 152, 20}},
        {w.at<QPushButton>(element::replace), u"替换", {404, 20, 30, 20}},
        {w.at<QLabel>(element::deletelabel), u"批量删除包括：", {15, 43, 101, 17}},
        {w.at<QLineEdit>(element::deletepattern), u"", {116, 40, 245, 20}},
        {w.at<QPushButton>(element::confirmdelete), u"确认删除", {361, 40, 74, 20}},
        {w.at<QLabel>(element::skiplabel), u"批量不处理包括：", {15, 63, 121, 17}},
        {w.at<QLineEdit>(element::skippattern), u"", {126, 60, 235, 20}},
        {w.at<QPushButton>(element::confirmskip), u"确认不处理", {361, 60, 74, 20}},
        {w.at<QCheckBox>(element::planfullpath), u"显示全路径", {16, 80, 140, 20}},
        {w.at<QLabel>(element::note), u"注：前处理区分字母大小写、全角半角。", {15, 100, 425, 17}},
        {w.at<QPushButton>(element::reset), u"重置未实施的计划", {446, 10, 100, 50}},
        {w.at<QPushButton>(element::rename), u"批量重命名", {446, 60, 100, 50}},
        {w.at<QLabel>(element::rightcolumn), u"拟命名后的文件【可手动修改，不要删除行】", {6, 120, 545, 20}},
        {w.split, u"", {0, 0, 800, 140}},
        {w.editor, u"", {0, 140, 800, 460}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(QString::fromUtf16(r.text).toStdString() + " " + r.c->metaObject()->className());
        EXPECT_EQ(r.c->geometry(), r.place);
        EXPECT_EQ(u16(shown(r.c)), r.text);
        EXPECT_TRUE(r.c->isVisible());
    }
    // The containers: the panes in the splitter, the frame's neighbours in the right pane.
    EXPECT_EQ(w.left->parentWidget(), w.split);
    EXPECT_EQ(w.right->parentWidget(), w.split);
    EXPECT_EQ(w.at<QLineEdit>(element::findtext)->parentWidget(), w.right);
    EXPECT_EQ(w.editor->parentWidget(), &w);

    // Labels show "&" as it is.
    for (const bandrow& r : bandtable)
        if (r.kind == controlkind::label || r.kind == controlkind::droplabel) {
            EXPECT_EQ(w.at<QLabel>(r.name)->textFormat(), Qt::PlainText);
        }
    EXPECT_EQ(w.at<QLabel>(element::note)->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Both full-path boxes start ticked, the other three boxes not.
    EXPECT_TRUE(w.at<QCheckBox>(element::labelfullpath)->isChecked());
    EXPECT_TRUE(w.at<QCheckBox>(element::planfullpath)->isChecked());
    EXPECT_FALSE(w.at<QCheckBox>(element::subfolders)->isChecked());
    EXPECT_FALSE(w.at<QCheckBox>(element::includeon)->isChecked());
    EXPECT_FALSE(w.at<QCheckBox>(element::excludeon)->isChecked());
    EXPECT_FALSE(w.at<QCheckBox>(element::filterfullpath)->isChecked());

    const QString droptip = QString::fromUtf16(u"也可将文件(夹)拖放到下面的文本框中");
    EXPECT_EQ(w.at<droplabel>(element::prompt)->toolTip(), droptip);
    EXPECT_EQ(w.at<pathbox>(element::paths)->toolTip(), droptip);
    EXPECT_EQ(u16(w.at<QLineEdit>(element::includepattern)->toolTip()), u"输入只筛选文字或规范，支持正则表达式");
    EXPECT_EQ(u16(w.at<QLineEdit>(element::excludepattern)->toolTip()), u"输入不筛选文字或规范，支持正则表达式");

    // The host reads the real boxes and edits.
    EXPECT_TRUE(t.ui.ticked(control::planfullpath));
    EXPECT_FALSE(t.ui.ticked(control::subfolders));
    w.at<QCheckBox>(element::subfolders)->setChecked(true);
    EXPECT_TRUE(t.ui.ticked(control::subfolders));
    w.at<QLineEdit>(element::deletepattern)->setText(QString::fromUtf16(u"旧\\d+"));
    EXPECT_EQ(t.ui.text(control::deletepattern), u"旧\\d+");
    EXPECT_EQ(t.ui.text(control::skippattern), u"");
}

TEST(window, widerwindowkeepsthepanesshares) {
    scripted t;
    mainwindow& w = t.w;
    t.resizeclient(1600, 700);
    ASSERT_EQ(w.width(), 1600);
    EXPECT_EQ(w.split->available(), 1593);
    EXPECT_EQ(w.right->width(), 1110);
    EXPECT_EQ(w.split->position(), 483);
    EXPECT_EQ(t.margin(1), 453);
    EXPECT_EQ(w.editor->geometry(), QRect(0, 140, 1600, 560));
    // P = 483, R = 1117.
    EXPECT_EQ(w.at<pathbox>(element::paths)->width(), 483 - 55);
    EXPECT_EQ(w.at<QPushButton>(element::browse)->x(), 483 - 50);
    EXPECT_EQ(w.at<QPushButton>(element::filter)->width(), 483 - 10);
    EXPECT_EQ(w.at<QGroupBox>(element::frame)->width(), 1117 - 125);
    EXPECT_EQ(w.at<QLineEdit>(element::findtext)->width(), (1117 - 255) / 2);
    EXPECT_EQ(w.at<QPushButton>(element::replace)->x(), 100 + 2 * ((1117 - 255) / 2));
    EXPECT_EQ(w.at<QPushButton>(element::confirmskip)->x(), 1117 - 199);
    EXPECT_EQ(w.at<QPushButton>(element::reset)->x(), 1117 - 114);
    EXPECT_EQ(w.at<QLabel>(element::rightcolumn)->width(), 1117 - 15);

    // Back to the start size: the same picture as at start.
    t.resizeclient(800, 600);
    EXPECT_EQ(w.split->position(), 240);
    EXPECT_EQ(w.right->width(), 553);
    EXPECT_EQ(t.margin(1), 210);
}

// Run once more at QT_SCALE_FACTOR=1.5 with the layout tests (tests/CMakeLists.txt): this one shows
// that the scale was in effect while they held in logical pixels.
TEST(window, scalefactorineffect) {
    scripted t;
    const double factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    EXPECT_DOUBLE_EQ(t.w.devicePixelRatioF(), factor);
    EXPECT_EQ(t.w.width(), 800);
    EXPECT_EQ(t.w.editor->geometry(), QRect(0, 140, 800, 460));
}

TEST(window, draggingthebar) {
    scripted t;
    mainwindow& w = t.w;
    QWidget* bar = t.bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar, w.left);
    EXPECT_EQ(bar->geometry(), QRect(240, 0, 7, 140));
    EXPECT_EQ(bar->cursor().shape(), Qt::SplitHCursor);

    // Real mouse events on the bar: grabbed 3 pixels into it, the pointer taken to x within it.
    const auto drag = [&](int tox) {
        QWidget* b = t.bar();
        const QPointF grab(3, 70);
        QMouseEvent press(QEvent::MouseButtonPress, grab, b->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        const QPointF to(tox - b->x(), 70);
        QMouseEvent move(QEvent::MouseMove, to, b->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, b->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &release);
    };

    drag(303);  // left pane 300
    EXPECT_EQ(w.split->position(), 300);
    EXPECT_EQ(w.right->geometry(), QRect(307, 0, 493, 140));
    EXPECT_EQ(t.margin(1), 270);
    EXPECT_EQ(w.at<QPushButton>(element::browse)->x(), 250);
    EXPECT_EQ(w.at<QLineEdit>(element::includepattern)->width(), 205);
    EXPECT_EQ(w.at<QGroupBox>(element::frame)->width(), 500 - 125);
    EXPECT_EQ(w.at<QPushButton>(element::reset)->x(), 500 - 114);
    EXPECT_DOUBLE_EQ(w.split->ratio(), 793.0 / 493.0);

    drag(-500);  // far left: stops at 240
    EXPECT_EQ(w.split->position(), 240);
    EXPECT_EQ(w.right->width(), 553);
    EXPECT_EQ(t.margin(1), 210);

    drag(5000);  // far right: stops where the right pane would get narrower than 420
    EXPECT_EQ(w.split->position(), 373);
    EXPECT_EQ(w.right->width(), 420);
    EXPECT_EQ(t.margin(1), 343);
    EXPECT_EQ(w.at<QPushButton>(element::reset)->x(), 427 - 114);
}

TEST(window, splitterrules) {
    QWidget parent;
    auto* a = new QWidget;
    auto* b = new QWidget;
    splitter sp(&parent, a, b);
    sp.place(0, 0, 800, 140);
    sp.setposition(240);
    EXPECT_DOUBLE_EQ(sp.ratio(), 793.0 / 553.0);
    sp.setminimums(240, 420);
    EXPECT_EQ(sp.position(), 240);

    // A position past the room is taken as one short of it; then the minimums win.
    sp.setposition(5000);
    EXPECT_EQ(sp.position(), 373);
    EXPECT_EQ(b->width(), 420);

    // Too narrow for both minimums: the left one has the last word.
    sp.setposition(240);
    sp.place(0, 0, 500, 140);
    EXPECT_EQ(sp.position(), 240);
    EXPECT_EQ(b->width(), 253);

    // A minimised window (no width) keeps the stored ratio, and there is no dragging in it;
    // restoring gives back the panes exactly, also where the quotient falls a hair short of a
    // whole pixel (793 / (793 / 474.0)).
    sp.place(0, 0, 800, 140);
    sp.startdrag(0);
    sp.dragto(319);
    ASSERT_EQ(b->width(), 474);
    const double kept = sp.ratio();
    sp.place(0, 0, 0, 140);
    sp.dragto(100);
    EXPECT_EQ(sp.ratio(), kept);
    sp.place(0, 0, 800, 140);
    EXPECT_EQ(b->width(), 474);
    EXPECT_EQ(sp.position(), 319);
    sp.place(0, 0, 1600, 140);
    sp.place(0, 0, 800, 140);
    EXPECT_EQ(b->width(), 474);
    EXPECT_EQ(sp.ratio(), kept);
}

TEST(window, editorsetup) {
    scripted t;
    planeditor* e = t.w.editor;
    struct row {
        unsigned int message;
        uptr_t wparam;
        sptr_t expected;
    };
    const row rows[] = {
        {SCI_GETCODEPAGE, 0, SC_CP_UTF8},
        {SCI_STYLEGETSIZE, STYLE_DEFAULT, 9},
        {SCI_GETMARGINTYPEN, 0, SC_MARGIN_NUMBER},
        {SCI_GETMARGINTYPEN, 1, SC_MARGIN_TEXT},
        {SCI_GETMARGINTYPEN, 2, SC_MARGIN_SYMBOL},
        {SCI_GETMARGINWIDTHN, 0, 30},
        {SCI_GETMARGINWIDTHN, 1, 210},
        {SCI_GETMARGINWIDTHN, 2, 5},
        {SCI_GETMARGINMASKN, 1, static_cast<std::int32_t>(SC_MASK_FOLDERS)},
        // The thin strip also shows the marks of the plan's check.
        {SCI_GETMARGINMASKN, 2, static_cast<std::int32_t>(SC_MASK_FOLDERS | (1u << 20) | (1u << 21))},
        {SCI_GETMARGINSENSITIVEN, 0, 0},
        {SCI_GETMARGINSENSITIVEN, 1, 1},
        {SCI_GETMARGINSENSITIVEN, 2, 0},
        {SCI_STYLEGETBACK, STYLE_LINENUMBER, 172 | (212 << 8) | (204 << 16)},
        {SCI_STYLEGETBACK, STYLE_DEFAULT, 255 | (255 << 8) | (235 << 16)},
        {SCI_STYLEGETBACK, 1, 228 | (255 << 8) | (255 << 16)},
        {SCI_GETLENGTH, 0, 0},
        {SCI_GETLINECOUNT, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(e->send(r.message, r.wparam), r.expected);
    }
    char font[64] = {};
    e->send(SCI_STYLEGETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(font));
    EXPECT_STREQ(font, "\xe5\xae\x8b\xe4\xbd\x93");
    EXPECT_EQ(e->frameShadow(), QFrame::Sunken);
}

TEST(window, droppedfilelist) {
    struct row {
        std::string urilist;
        std::string expected;  // bytes of the paths, joined by "\n"
    };
    const row rows[] = {
        {"file:///a/b\r\n", "/a/b"},
        {"file:///z\r\nfile:///a%20b/c\r\nfile:///m\r\n", "/z\n/a b/c\n/m"},
        {"file:///%E6%96%87%E4%BB%B6\r\n", "/\xe6\x96\x87\xe4\xbb\xb6"},
        {"file:///bad%FFname\r\n", "/bad\xffname"},
        {"file:///100%25\r\n", "/100%"},
        {"http://example.org/x\r\nfile:///kept\r\n", "/kept"},
        {"file://localhost/here\r\n", "/here"},
        {"file://elsewhere/share/x\r\n", ""},
        {"file:///folder/\r\n", "/folder/"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.urilist);
        std::unique_ptr<QMimeData> data(urilist(r.urilist));
        EXPECT_EQ(joined(droppedfiles(data.get())), plat::namefrombytes(r.expected));
        EXPECT_EQ(carriesfiles(data.get()), !r.expected.empty());
    }
    QMimeData text;
    text.setText(QStringLiteral("/a/b"));
    EXPECT_FALSE(carriesfiles(&text));
    EXPECT_TRUE(droppedfiles(&text).empty());
    // A name holding a line break stays one path.
    std::unique_ptr<QMimeData> broken(urilist("file:///x%0Alist\r\nfile:///y\r\n"));
    EXPECT_EQ(droppedfiles(broken.get()), (std::vector<std::u16string>{u"/x\nlist", u"/y"}));
}

TEST(window, dropsoneachtargetcollect) {
    tree root;
    root.file("a.txt");
    root.folder("b");
    root.file("b/inner.txt");
    root.file("bad\xff.txt");

    for (const int target : {0, 1, 2}) {
        scripted t;
        QWidget* const targets[] = {t.w.editor, t.w.at<droplabel>(element::prompt), t.w.at<pathbox>(element::paths)};
        SCOPED_TRACE(target);
        // In the source's order, not sorted; the invalid name comes as the shell sends it.
        std::unique_ptr<QMimeData> data(urilist(fileurl(root.at("b")).toEncoded().toStdString() + "\r\n" +
                                                fileurl(root.at("a.txt")).toEncoded().toStdString() + "\r\n" + "file://" +
                                                QByteArray::fromStdString(root.at("bad\xff.txt")).toPercentEncoding("/").toStdString() +
                                                "\r\n"));
        ASSERT_TRUE(dragdrop(targets[target], *data));
        const std::u16string list = root.u("b") + u"\n" + root.u("a.txt") + u"\n" + root.u("bad\xff.txt");
        EXPECT_EQ(t.w.lastpaths, list);
        EXPECT_EQ(t.pathboxtext(), list);
        EXPECT_EQ(t.w.at<pathbox>(element::paths)->document()->blockCount(), 3);
        // Collection got the three paths: every one is an item, and the plan shows them.
        ASSERT_EQ(t.s.filelist.size(), 3u);
        std::vector<std::u16string> urls;
        for (const fileinfo& f : t.s.showlist) urls.push_back(f.url);
        EXPECT_NE(std::find(urls.begin(), urls.end(), root.u("bad\xff.txt")), urls.end());
        EXPECT_NE(std::find(urls.begin(), urls.end(), root.u("b")), urls.end());
        EXPECT_EQ(t.editortext(), plat::namebytes(plantextof(t.s.showlist, true)));
        EXPECT_EQ(t.w.editor->send(SCI_GETLINECOUNT), 3);
        EXPECT_TRUE(t.notices.empty());
    }
}

TEST(window, textdropsarerefused) {
    scripted t;
    t.seteditortext("plan line");
    t.w.lastpaths = u"/kept";
    QMimeData text;
    text.setText(QStringLiteral("/some/path"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a"))});
    const std::initializer_list<QWidget*> targets = {t.w.editor, t.w.at<droplabel>(element::prompt), t.w.at<pathbox>(element::paths)};
    for (QWidget* c : targets) {
        SCOPED_TRACE(c->metaObject()->className());
        for (const QMimeData* data : {&text, &web}) {
            // Even a drop delivered after a refused drag changes nothing.
            EXPECT_FALSE(dragdrop(c, *data, true));
        }
    }
    EXPECT_EQ(t.editortext(), "plan line");
    EXPECT_EQ(t.pathboxtext(), u"");
    EXPECT_EQ(t.w.lastpaths, u"/kept");
    EXPECT_TRUE(t.notices.empty());

    // The editor's own selection dragged within the plan is refused as well.
    t.w.editor->send(SCI_SETSEL, 0, 4);
    QMimeData selected;
    selected.setText(QStringLiteral("plan"));
    EXPECT_FALSE(dragdrop(t.w.editor, selected, true));
    EXPECT_EQ(t.editortext(), "plan line");
}

TEST(window, stripfolder) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"/a/b/", u"/a/b"}, {u"/a/b///", u"/a/b"}, {u"/a/b", u"/a/b"}, {u"/", u"/"},
        {u"///", u"/"},      {u"", u""},            {u"/a\\", u"/a\\"}, {u"//server/share/", u"//server/share"},
    };
    for (const auto& [given, expected] : rows) EXPECT_EQ(stripfolder(given), expected) << QString::fromStdU16String(given).toStdString();
}

TEST(window, browse) {
    tree root;
    root.file("one.txt");
    root.file("two.txt");
    scripted t;
    t.seteditortext("edited");

    // Cancelled: nothing changes and nothing is shown.
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.chooserruns, 1);
    EXPECT_EQ(t.w.lastpaths, u"");
    EXPECT_EQ(t.pathboxtext(), u"");
    EXPECT_EQ(t.editortext(), "edited");
    EXPECT_TRUE(t.s.filelist.empty());
    EXPECT_TRUE(t.notices.empty());

    // A chosen folder comes with a trailing "/": collection gets the folder without it.
    t.w.at<QCheckBox>(element::subfolders)->setChecked(true);
    t.chosen = root.u() + u"/";
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.w.lastpaths, root.u());
    EXPECT_EQ(t.pathboxtext(), root.u());
    ASSERT_EQ(t.s.showlist.size(), 3u);
    EXPECT_EQ(t.editortext(), plat::namebytes(plantextof(t.s.showlist, true)));

    // A cancel after that leaves the taken folder in place.
    t.chosen.clear();
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.w.lastpaths, root.u());
    EXPECT_EQ(t.s.showlist.size(), 3u);
}

TEST(window, resetasksfirst) {
    tree root;
    root.file("x.txt");
    scripted t;
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({fileurl(root.at("x.txt"))});
    ASSERT_TRUE(dragdrop(t.w.at<droplabel>(element::prompt), *data));
    const std::string rendered = t.editortext();
    ASSERT_EQ(rendered, root.at("x.txt"));
    t.seteditortext("hand edit");

    t.answers = {false};
    t.w.at<QPushButton>(element::reset)->click();
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0], u"提示|您确定要重置各项未实施的操作吗？");
    EXPECT_EQ(t.editortext(), "hand edit");

    t.answers = {true};
    t.w.at<QPushButton>(element::reset)->click();
    EXPECT_EQ(t.questions.size(), 2u);
    EXPECT_EQ(t.editortext(), rendered);
    EXPECT_EQ(t.w.editor->send(SCI_MARGINGETSTYLE, 0) + t.w.editor->send(SCI_MARGINGETSTYLEOFFSET), 1);
}

TEST(window, buttonsreachthecommandtable) {
    scripted t;
    // Before anything is collected: the filter shows its notice, the rename asks first (No).
    t.w.at<QPushButton>(element::filter)->click();
    const std::size_t notices = t.notices.size();
    EXPECT_GE(notices, 1u);
    t.w.at<QPushButton>(element::rename)->click();
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0].substr(0, 3), u"提示|");
    // Ticking a box or typing does nothing at once.
    t.w.at<QCheckBox>(element::subfolders)->click();
    t.w.at<QLineEdit>(element::findtext)->setText(QStringLiteral("x"));
    EXPECT_EQ(t.notices.size(), notices);
    EXPECT_EQ(t.questions.size(), 1u);
}

TEST(window, rightclickopensnomenu) {
    scripted t;
    t.seteditortext("first line\nsecond line");
    t.w.editor->send(SCI_GOTOPOS, 0);
    QWidget* view = t.w.editor->viewport();
    const QPoint at(300, 30);  // in the text of the second line

    // Any menu that opens is closed again at once, and counted.
    bool menu = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menu = true;
            popup->close();
        }
    });
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &context);
    QApplication::processEvents();

    EXPECT_FALSE(menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(t.w.editor->send(SCI_GETCURRENTPOS), 0);  // the caret did not follow the click
    EXPECT_TRUE(t.notices.empty());
    EXPECT_TRUE(t.questions.empty());
}

TEST(window, closingasksnothing) {
    scripted t;
    t.seteditortext("unapplied plan");
    EXPECT_TRUE(t.w.close());
    EXPECT_FALSE(t.w.isVisible());
    EXPECT_TRUE(t.questions.empty());
    EXPECT_TRUE(t.notices.empty());
}

// A drop whose collection the user stops: the path box, the last paths, both lists and the plan
// stay as they were. While the command runs, nothing else the window is asked to do happens.
TEST(window, stoppedcollectionleavesthewindowasitwas) {
    tree root;
    for (int i = 0; i < 20; ++i) root.file("new/" + std::to_string(i));
    root.file("old/a");
    scripted t;
    t.w.at<QCheckBox>(element::subfolders)->setChecked(true);
    std::unique_ptr<QMimeData> old(urilist(fileurl(root.at("old")).toEncoded().toStdString()));
    ASSERT_TRUE(dragdrop(t.w.at<droplabel>(element::prompt), *old));
    t.seteditortext("a hand edit");
    const std::u16string paths = t.pathboxtext();
    const std::string text = t.editortext();

    t.s.progressstep = 1;
    int reports = 0;
    bool closed = true;
    t.ui.progressbox = [&](stage step, std::size_t done, std::size_t) {
        ++reports;
        if (done == 5) {
            // The buttons, another drop and the close box, all while the collection runs.
            t.w.at<QPushButton>(element::rename)->click();
            t.w.at<QPushButton>(element::filter)->click();
            dragdrop(t.w.editor, *old);
            closed = t.w.close();
        }
        return step == stage::collect && done >= 10;
    };
    t.answers = {true, true};
    std::unique_ptr<QMimeData> fresh(urilist(fileurl(root.at("new")).toEncoded().toStdString()));
    ASSERT_TRUE(dragdrop(t.w.at<pathbox>(element::paths), *fresh));
    EXPECT_GE(reports, 5);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(t.w.isVisible());
    EXPECT_TRUE(t.questions.empty());
    EXPECT_TRUE(t.notices.empty());
    EXPECT_EQ(t.w.lastpaths, root.u("old"));
    EXPECT_EQ(t.pathboxtext(), paths);
    ASSERT_EQ(t.s.filelist.size(), 2u);
    EXPECT_EQ(t.s.showlist.size(), 2u);
    EXPECT_EQ(t.editortext(), text);

    // Not stopped, the same drop is taken.
    t.ui.progressbox = [](stage, std::size_t, std::size_t) { return false; };
    ASSERT_TRUE(dragdrop(t.w.at<pathbox>(element::paths), *fresh));
    EXPECT_EQ(t.w.lastpaths, root.u("new"));
    EXPECT_EQ(t.s.filelist.size(), 21u);
}

// "quillory PATH...": the paths are taken as a drop of the same paths, missing ones included.
TEST(window, openwithisadrop) {
    tree root;
    root.file("a.txt");
    root.folder("b");
    const std::vector<std::u16string> args = {root.u("b") + u"/", root.u("a.txt"), root.u("missing")};
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        scripted opened, dropped;
        const std::vector<std::u16string> given = exists ? std::vector<std::u16string>(args.begin(), args.begin() + 2)
                                                         : std::vector<std::u16string>{root.u("missing")};
        const std::vector<std::u16string> list = argumentpaths(given, u"/");
        opened.w.handle({eventkind::drop, origin::none, list});
        // A file manager drops folders without a separator at the end.
        std::string uris;
        for (const std::u16string& p : given)
            uris += fileurl(plat::namebytes(stripfolder(p))).toEncoded().toStdString() + "\r\n";
        std::unique_ptr<QMimeData> data(urilist(uris));
        ASSERT_TRUE(dragdrop(dropped.w.at<droplabel>(element::prompt), *data));
        EXPECT_EQ(opened.w.lastpaths, dropped.w.lastpaths);
        EXPECT_EQ(opened.pathboxtext(), dropped.pathboxtext());
        EXPECT_EQ(opened.editortext(), dropped.editortext());
        EXPECT_EQ(opened.notices, dropped.notices);
        EXPECT_EQ(opened.s.filelist.size(), exists ? 2u : 0u);
        EXPECT_EQ(opened.notices.size(), exists ? 0u : 1u);
    }
}

// The dialog tells the stage and the counts; Stop is remembered, and not offered while the editor
// is being written.
TEST(progressdialog, countsandstop) {
    progressdialog d(nullptr);
    d.show(stage::collect, 7, 0);
    EXPECT_EQ(d.counts->text(), QString::fromUtf16(u"已找到 7 项"));
    EXPECT_EQ(d.bar->maximum(), 0);
    d.show(stage::apply, 250000, 1000000);
    EXPECT_EQ(d.what->text(), QString::fromUtf16(u"正在重命名…"));
    EXPECT_EQ(d.counts->text(), QString::fromUtf16(u"已处理 250000 / 1000000 项"));
    EXPECT_EQ(d.bar->value(), 250);
    EXPECT_TRUE(d.isModal());
    d.show(stage::render, 1, 2);
    EXPECT_FALSE(d.stopbutton->isEnabled());
    d.reject();
    EXPECT_FALSE(d.stopped());
    d.show(stage::apply, 3, 10);
    ASSERT_TRUE(d.stopbutton->isEnabled());
    d.stopbutton->click();
    EXPECT_TRUE(d.stopped());
    EXPECT_FALSE(d.stopbutton->isEnabled());
    EXPECT_TRUE(d.isVisible());  // it stays until the command has returned
}

// Short work shows nothing; work past half a second shows the dialog, which ends with the command.
TEST(progressdialog, onlylongworkshowsit) {
    scripted t;
    progressview& v = t.ui.view;
    t.ui.progressbox = [&](stage step, std::size_t done, std::size_t all) { return v.report(&t.w, step, done, all); };
    EXPECT_FALSE(t.ui.progress(stage::apply, 0, 10));
    EXPECT_FALSE(t.ui.progress(stage::apply, 5, 10));
    EXPECT_EQ(v.dialog(), nullptr);
    QThread::msleep(progressview::delay + 50);
    EXPECT_FALSE(t.ui.progress(stage::apply, 6, 10));
    ASSERT_NE(v.dialog(), nullptr);
    EXPECT_TRUE(v.dialog()->isVisible());
    EXPECT_EQ(v.dialog()->counts->text(), QString::fromUtf16(u"已处理 6 / 10 项"));
    v.dialog()->stopbutton->click();
    EXPECT_TRUE(t.ui.progress(stage::apply, 7, 10));
    // A box during the command (the summary) and the end of the command close it.
    t.ui.notice(u"x");
    EXPECT_EQ(v.dialog(), nullptr);
    EXPECT_FALSE(v.running());
}

namespace {
bool there(const std::string& path) { return plat::querypath(plat::namefrombytes(path)) != -1; }
}  // namespace

// Through the window: a line with a folder part applied, the same text applied again, then the
// plan refreshed and applied unchanged. The item is renamed once and never again.
TEST(window, thesameplantwicerenamesonce) {
    tree root;
    root.file("d/a.txt");
    root.folder("d/sub/sub");
    scripted t;
    t.w.at<QCheckBox>(element::planfullpath)->setChecked(false);
    t.w.at<QCheckBox>(element::subfolders)->setChecked(true);
    QMimeData data;
    data.setUrls({fileurl(root.at("d"))});
    ASSERT_TRUE(dragdrop(t.w.at<droplabel>(element::prompt), data));
    ASSERT_EQ(t.editortext(), "d\na.txt\nsub\nsub");
    t.seteditortext("d\nsub/a.txt\nsub\nsub");

    const auto run = [&](bool refresh) {
        t.answers = {true, refresh};  // go ahead; then the refresh question
        t.w.at<QPushButton>(element::rename)->click();
        std::vector<int> codes;
        for (const fileinfo& f : t.s.showlist) codes.push_back(f.renamed);
        return codes;
    };
    EXPECT_EQ(run(false), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_TRUE(there(root.at("d/sub/a.txt")));
    // The same editor text again: everything is where its line says.
    EXPECT_EQ(run(true), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(there(root.at("d/sub/a.txt")));
    EXPECT_FALSE(there(root.at("d/sub/sub/a.txt")));
    // The refresh shows the item under its new name; applied unchanged, it moves nothing.
    EXPECT_EQ(t.editortext(), "d\na.txt\nsub\nsub");
    EXPECT_EQ(t.w.editor->send(SCI_MARGINGETTEXT, 1), static_cast<sptr_t>(("[F]" + root.at("d/sub/a.txt")).size()));
    EXPECT_EQ(run(false), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(there(root.at("d/sub/a.txt")));
    EXPECT_FALSE(there(root.at("d/sub/sub/a.txt")));
    EXPECT_TRUE(t.notices.empty());
}

// A dropped or chosen folder whose name holds a line feed must not become other paths: "x<LF>list"
// beside "x" would bring in "x" and everything in it. It is named in a notice and left out; the
// other dropped paths are still taken.
TEST(window, apathholdingalinebreakisnevertakenapart) {
    tree root;
    root.file("x/inner.txt");
    root.file("x\nlist/y.txt");
    root.file("f.txt");
    scripted t;
    t.w.at<QCheckBox>(element::subfolders)->setChecked(true);
    const std::u16string broken = root.u("x\nlist");

    QMimeData both;
    both.setUrls({fileurl(root.at("x\nlist")), fileurl(root.at("f.txt"))});
    ASSERT_TRUE(dragdrop(t.w.editor, both));
    EXPECT_EQ(t.notices, std::vector<std::u16string>{linebreaknotice({broken})});
    EXPECT_EQ(t.w.lastpaths, root.u("f.txt"));
    EXPECT_EQ(t.pathboxtext(), root.u("f.txt"));
    ASSERT_EQ(t.s.filelist.size(), 1u);
    EXPECT_EQ(std::u16string(t.s.filelist[0].url), root.u("f.txt"));

    // Alone, or from the chooser: the notice, and nothing else changes.
    QMimeData alone;
    alone.setUrls({fileurl(root.at("x\nlist"))});
    ASSERT_TRUE(dragdrop(t.w.at<pathbox>(element::paths), alone));
    t.chosen = broken + u"/";
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.notices, std::vector<std::u16string>(3, linebreaknotice({broken})));
    EXPECT_EQ(t.w.lastpaths, root.u("f.txt"));
    EXPECT_EQ(t.pathboxtext(), root.u("f.txt"));
    EXPECT_EQ(t.s.filelist.size(), 1u);
}

// The one-line edits never hold a line break: what is put in keeps its first line. A pasted
// "TXT<LF>X" in the replace-with edit then leaves a plan of four lines at four lines.
TEST(window, onelineeditsholdnolinebreak) {
    scripted t;
    const struct {
        const char* name;
        QString before;
        int cursor;
        QString put;
        QString after;
    } rows[] = {
        {"into an empty edit", "", 0, "txt\nX", "txt"},
        {"CR LF", "", 0, "a\r\nb\r\n", "a"},
        {"a lone CR", "", 0, "a\rb", "a"},
        {"inside a text", "12", 1, "x\ny", "1x2"},
        {"a leading break", "ab", 2, "\nzz", "ab"},
        {"no break", "ab", 1, "c", "acb"},
    };
    for (const bandrow& edit : bandtable) {
        if (edit.kind != controlkind::edit) continue;
        QLineEdit* e = t.w.at<QLineEdit>(edit.name);
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            e->setText(r.before);
            e->setCursorPosition(r.cursor);
            e->insert(r.put);
            EXPECT_EQ(e->text(), r.after);
        }
        e->clear();
    }

    tree root;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) root.file(name);
    QMimeData data;
    data.setUrls({fileurl(root.at("a.txt")), fileurl(root.at("b.txt")), fileurl(root.at("c.txt")), fileurl(root.at("d.txt"))});
    t.w.at<QCheckBox>(element::planfullpath)->setChecked(false);
    ASSERT_TRUE(dragdrop(t.w.at<droplabel>(element::prompt), data));
    ASSERT_EQ(t.w.editor->send(SCI_GETLINECOUNT), 4);

    // Pasted as the user pastes: through the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("TXT\nX"));
    t.w.at<QLineEdit>(element::replacetext)->paste();
    EXPECT_EQ(t.w.at<QLineEdit>(element::replacetext)->text(), QStringLiteral("TXT"));
    t.w.at<QLineEdit>(element::findtext)->insert(QStringLiteral("txt"));
    t.w.at<QPushButton>(element::replace)->click();
    EXPECT_TRUE(t.notices.empty());
    EXPECT_EQ(t.editortext(), "a.TXT\nb.TXT\nc.TXT\nd.TXT");
    EXPECT_EQ(t.w.editor->send(SCI_GETLINECOUNT), 4);
}

// The path box scrolls a long path sideways with the cursor without a horizontal bar, which in a
// box one line high would cover the path; a list of several paths has a vertical bar, one path none.
TEST(window, thepathboxscrollsalongpathwithoutabar) {
    tree root;
    const std::string longname(120, 'x');
    root.file(longname + "1.txt");
    root.file(longname + "2.txt");
    scripted t;
    pathbox* box = t.w.at<pathbox>(element::paths);
    const auto drop = [&t](std::vector<std::u16string> files) {
        t.w.handle({eventkind::drop, origin::pathbox, std::move(files)});
        QApplication::processEvents();
    };
    const auto bars = [box] { return std::pair(box->horizontalScrollBar()->isVisible(), box->verticalScrollBar()->isVisible()); };

    drop({root.u(longname + "1.txt")});
    EXPECT_EQ(bars(), std::pair(false, false));
    // No bar takes room from the path: the text has the whole inside of the box.
    EXPECT_EQ(box->viewport()->geometry(), box->contentsRect());
    EXPECT_GT(box->horizontalScrollBar()->maximum(), 0);
    box->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    EXPECT_EQ(box->horizontalScrollBar()->value(), box->horizontalScrollBar()->maximum());
    box->moveCursor(QTextCursor::Start);
    QApplication::processEvents();
    EXPECT_EQ(box->horizontalScrollBar()->value(), 0);

    drop({root.u(longname + "1.txt"), root.u(longname + "2.txt")});
    EXPECT_EQ(bars(), std::pair(false, true));
    EXPECT_EQ(box->viewport()->height(), box->contentsRect().height());

    drop({root.u(longname + "2.txt")});
    EXPECT_EQ(bars(), std::pair(false, false));
}

// No control but the three drop targets takes a drop: a real drag over any other control reaches
// nothing, so a file manager's drag (its addresses, often as text too) writes nothing anywhere.
TEST(window, onlythethreetargetstakedrops) {
    scripted t;
    const QWidget* const targets[] = {t.w.editor, t.w.at<droplabel>(element::prompt), t.w.at<pathbox>(element::paths)};
    const auto intarget = [&](const QWidget* c) {
        for (const QWidget* target : targets)
            if (c == target || target->isAncestorOf(c)) return true;
        return false;
    };
    int checked = 0;
    for (QWidget* c : t.w.findChildren<QWidget*>()) {
        if (c->isWindow() || !c->isVisible()) continue;
        SCOPED_TRACE(c->metaObject()->className());
        if (intarget(c)) EXPECT_NE(dndtarget(c), nullptr);
        else EXPECT_EQ(dndtarget(c), nullptr);
        ++checked;
    }
    EXPECT_GT(checked, 30);
    for (const bandrow& r : bandtable)
        if (r.kind == controlkind::edit) {
            EXPECT_EQ(dndtarget(t.w.at<QLineEdit>(r.name)), nullptr);
        }
}

// Browse: a folder whose name the chooser could not read (bytes that are not UTF-8, turned into
// U+FFFD) is told as such, with the advice to drop it; a name that truly holds U+FFFD is collected.
TEST(window, browseafoldernamethechoosercouldnotread) {
    tree root;
    root.file("bad\xff/in.txt");
    root.file("ok\xef\xbf\xbd/in.txt");
    scripted t;
    t.w.at<QCheckBox>(element::subfolders)->setChecked(true);

    t.chosen = root.u() + u"/bad\ufffd/";
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.notices, std::vector<std::u16string>{std::u16string(unreadablenotice)});
    EXPECT_EQ(t.w.lastpaths, u"");
    EXPECT_EQ(t.pathboxtext(), u"");
    EXPECT_TRUE(t.s.filelist.empty());

    t.chosen = root.u("ok\xef\xbf\xbd") + u"/";
    t.w.at<QPushButton>(element::browse)->click();
    EXPECT_EQ(t.notices.size(), 1u);
    EXPECT_EQ(t.s.filelist.size(), 2u);

    // The chooser's answer comes as an address: its encoded path keeps the name's own bytes.
    EXPECT_EQ(localpath(QUrl::fromEncoded("file:///tmp/bad%FF/x")), plat::namefrombytes("/tmp/bad\xff/x"));
    EXPECT_EQ(localpath(QUrl()), u"");
}

// The real folder chooser starts at the top of the file system each time, not where the last
// choice went.
TEST(window, thefolderchooserstartsatthetopeverytime) {
    tree root;
    root.folder("chosen");
    scripted t;
    std::vector<QString> starts;
    std::vector<QString> titles;
    bool accept = true;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        starts.push_back(d->directory().absolutePath());
        titles.push_back(d->windowTitle());
        if (accept) {
            d->setDirectory(QString::fromStdString(root.at("chosen")));
            static_cast<QDialog*>(d)->accept();
        } else {
            d->reject();
        }
    });
    timer.start();
    EXPECT_EQ(choosefrom(&t.w), root.u("chosen"));
    accept = false;
    EXPECT_EQ(choosefrom(&t.w), u"");
    timer.stop();
    EXPECT_EQ(starts, (std::vector<QString>{QDir::rootPath(), QDir::rootPath()}));
    EXPECT_EQ(titles, std::vector<QString>(2, QString::fromUtf16(u"请选择需要重命名的文件夹：")));
}

// Margins 1 and 2 show the fold-margin colour where no label covers them: pale cyan, checkered with
// white as on Windows, never with grey.
TEST(window, thelabelmarginlookspalecyan) {
    scripted t;
    t.seteditortext("one line");
    QApplication::processEvents();
    const QImage shot = t.w.editor->viewport()->grab().toImage();
    std::set<QRgb> colours;
    // Below the first line, across margin 1 (from x = 30) and margin 2 (up to x = 245).
    for (int y = 60; y < shot.height() - 20; ++y)
        for (int x = 35; x < 244; ++x) colours.insert(shot.pixel(x, y) & 0xffffff);
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(200, 255, 255) & 0xffffff, qRgb(255, 255, 255) & 0xffffff}));
}

// Ctrl+Shift+R, pressed in the plan editor as a user would, loads the last batch's undo plan; with
// edits not yet applied it asks first, and No keeps them.
TEST(window, theundokeyloadstheundoplanaskingfirstaboutunappliededits) {
    tree root;
    root.file("a.txt", "a");
    scripted t;
    t.s.journalfolder = root.u("journal");
    t.w.handle({eventkind::drop, origin::none, {root.u("a.txt")}});
    t.seteditortext(root.at("b.txt"));
    t.answers = {true};  // the rename's own question
    t.w.at<QPushButton>(element::rename)->click();
    ASSERT_TRUE(there(root.at("b.txt")));

    // As the system delivers a key: first to the window's shortcuts, then, if none took it, to
    // the widget with the focus (the plan editor).
    const auto press = [&t] {
        const auto mods = Qt::ControlModifier | Qt::ShiftModifier;
        if (!qt_sendShortcutOverrideEvent(t.w.editor, 0, Qt::Key_R, mods, QStringLiteral("\x12"))) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_R, mods, QStringLiteral("\x12"));
            QApplication::sendEvent(t.w.editor, &key);
        }
        QApplication::processEvents();
    };
    // The plan as applied holds no unapplied edit: the undo plan comes at once.
    const std::size_t asked = t.questions.size();
    press();
    EXPECT_EQ(t.questions.size(), asked);
    EXPECT_EQ(t.editortext(), root.at("a.txt"));
    ASSERT_EQ(t.s.showlist.size(), 1u);
    EXPECT_EQ(t.s.showlist[0].url, root.u("b.txt"));

    t.seteditortext("hand edit");
    t.answers = {false};
    press();
    ASSERT_EQ(t.questions.size(), asked + 1);
    EXPECT_NE(t.questions.back().find(u"尚未实施"), std::u16string::npos);
    EXPECT_EQ(t.editortext(), "hand edit");
    t.answers = {true};
    press();
    EXPECT_EQ(t.editortext(), root.at("a.txt"));
}
