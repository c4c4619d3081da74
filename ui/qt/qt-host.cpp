// The Qt host: the core's check boxes, edits, boxes and editor messages on the real widgets.
#include "qt-host.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <ScintillaEditBase.h>

namespace {
constexpr char16_t noticetitle[] = u"提示";

// The program's texts break lines with "\r\n"; the box shows them as plain text lines.
QString boxtext(std::u16string_view text) {
    QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

QString title(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::size_t slot(control c) { return static_cast<std::size_t>(c); }
}  // namespace

qthost::qthost() {
    noticebox = [this](std::u16string_view text) {
        QMessageBox box(QMessageBox::NoIcon, title(noticetitle), boxtext(text), QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Ok)->setText(title(u"确定"));
        box.exec();
    };
    questionbox = [this](std::u16string_view heading, std::u16string_view text) {
        QMessageBox box(QMessageBox::NoIcon, title(heading), boxtext(text), QMessageBox::Yes | QMessageBox::No, owner);
        box.setTextFormat(Qt::PlainText);
        // The whole window speaks Chinese; the buttons do too, whatever translations Qt has.
        box.button(QMessageBox::Yes)->setText(title(u"是"));
        box.button(QMessageBox::No)->setText(title(u"否"));
        return box.exec() == QMessageBox::Yes;
    };
    progressbox = [this](stage step, std::size_t done, std::size_t all) { return view.report(owner, step, done, all); };
}

void qthost::bind(control c, QCheckBox* box) { boxes[slot(c)] = box; }
void qthost::bind(control c, QLineEdit* edit) { edits[slot(c)] = edit; }

bool qthost::ticked(control box) {
    const QCheckBox* b = boxes[slot(box)];
    return b && b->checkState() == Qt::Checked;
}

std::u16string qthost::text(control edit) {
    const QLineEdit* e = edits[slot(edit)];
    return e ? e->text().toStdU16String() : std::u16string();
}

// A box that comes during a command (the summary of a batch rename) comes alone: the progress
// dialog has done its work by then.
void qthost::notice(std::u16string_view text) {
    view.end();
    if (noticebox) noticebox(text);
}

bool qthost::question(std::u16string_view heading, std::u16string_view text) {
    view.end();
    return questionbox && questionbox(heading, text);
}

bool qthost::progress(stage step, std::size_t done, std::size_t all) { return progressbox && progressbox(step, done, all); }

void qthost::endprogress() { view.end(); }

std::intptr_t qthost::send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) {
    return editor ? editor->send(message, wparam, lparam) : 0;
}
