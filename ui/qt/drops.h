// File drops: which drags the drop targets take, the dropped file list, and the two plain drop
// targets (the prompt label and the path box).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QUrl;

// A drag is taken only when it carries at least one local file or folder; text and web addresses
// are refused.
bool carriesfiles(const QMimeData* data);

// The local paths of the dropped items in the order the source lists them, each whole; other
// addresses are left out. Names go through their raw bytes, so a name that is not valid UTF-8
// reaches collection intact.
std::vector<std::u16string> droppedfiles(const QMimeData* data);
// The local path of a file address, through its raw bytes as above; empty for any other address.
std::u16string localpath(const QUrl& url);

// The drop rule for drag-enter and drag-move events: files are offered the copy effect, anything
// else is refused.
void judgedrag(QDragMoveEvent* event);

// Takes a drop of files: accepts it and hands the file list to the callback; refuses anything else.
void takedrop(QDropEvent* event, const std::function<void(std::vector<std::u16string>)>& ondrop);

// The prompt label: static text ("&" shown as it is) that also takes dropped files.
class droplabel : public QLabel {
public:
    droplabel(const QString& text, QWidget* parent);
    std::function<void(std::vector<std::u16string>)> ondrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The path box: shows the last path list taken; it takes dropped files but never dropped text.
class pathbox : public QPlainTextEdit {
public:
    explicit pathbox(QWidget* parent);
    // Replaces the whole text with the list, one path a line.
    void showlist(const QString& list);
    std::function<void(std::vector<std::u16string>)> ondrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
