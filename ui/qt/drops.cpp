// File drops: the drag rule shared by the three drop targets and the dropped file list.
#include "drops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include "platform.h"

namespace {
// A file address names something on this machine: the file scheme, with no host or this one.
bool islocal(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QString hostname = url.host();
    return hostname.isEmpty() || hostname.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool carriesfiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (islocal(url)) return true;
    return false;
}

std::u16string localpath(const QUrl& url) {
    if (!islocal(url)) return {};
    // toLocalFile would turn bytes that are not UTF-8 into U+FFFD; the encoded path keeps them
    // as percent escapes, and decoding those gives the name's own bytes back.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return plat::namefrombytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::vector<std::u16string> droppedfiles(const QMimeData* data) {
    std::vector<std::u16string> paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        std::u16string p = localpath(url);
        if (!p.empty()) paths.push_back(std::move(p));
    }
    return paths;
}

void judgedrag(QDragMoveEvent* event) {
    if (carriesfiles(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void takedrop(QDropEvent* event, const std::function<void(std::vector<std::u16string>)>& ondrop) {
    if (!carriesfiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    std::vector<std::u16string> files = droppedfiles(event->mimeData());
    if (ondrop) ondrop(std::move(files));
}

droplabel::droplabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void droplabel::dragEnterEvent(QDragEnterEvent* event) { judgedrag(event); }
void droplabel::dragMoveEvent(QDragMoveEvent* event) { judgedrag(event); }
void droplabel::dropEvent(QDropEvent* event) { takedrop(event, ondrop); }

pathbox::pathbox(QWidget* parent) : QPlainTextEdit(parent) {
    // Long paths scroll sideways with the cursor instead of wrapping, without a bar: in a box one
    // line high a bar would cover the path itself.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box is one line high: without the document's inner margin one path fits it.
    document()->setDocumentMargin(0);
}

void pathbox::showlist(const QString& list) {
    setPlainText(list);
    // A list of several paths scrolls up and down; one path needs no scroll bar.
    setVerticalScrollBarPolicy(list.contains(u'\n') ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// The text edit's own handlers would insert dropped text (or the addresses as text); these replace
// them with the file rule.
void pathbox::dragEnterEvent(QDragEnterEvent* event) { judgedrag(event); }
void pathbox::dragMoveEvent(QDragMoveEvent* event) { judgedrag(event); }
void pathbox::dropEvent(QDropEvent* event) { takedrop(event, ondrop); }
