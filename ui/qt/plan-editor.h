// The plan editor: the Scintilla widget that holds the plan, with its configuration (several
// selections and a column among them), title case on a key, no context menu and file drops only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <ScintillaEditBase.h>

class planeditor : public ScintillaEditBase {
public:
    // Switches the new editor to UTF-8 before anything else is sent to it.
    explicit planeditor(QWidget* parent = nullptr);

    // Font, margins and colours, once, right after creation.
    void configure();
    // The label margin's width; relayout keeps margins 0 and 1 together as wide as the left pane,
    // so the labels stand under it and the text begins at the splitter's bar.
    void labelwidth(int width);

    std::function<void(std::vector<std::u16string>)> ondrop;  // a file list was dropped
    std::function<void()> onrightclick;          // the right-click that the editor never sees

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
