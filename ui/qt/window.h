// The main window: every control of the upper band, the splitter, the plan editor and relayout.
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "session.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class droplabel;
class pathbox;
class planeditor;
class qthost;
class splitter;

class mainwindow : public QWidget {
public:
    // Builds the window with a client area of 800 x 600, centred on the primary screen, with all
    // its controls and the configured plan editor, and hands the controls to the host.
    mainwindow(session& s, qthost& ui);

    // Places the controls from the client size and the splitter position.
    void relayout();

    session& s;
    qthost& ui;
    // The last path list taken from the folder chooser or a drop; only replaced, never cleared.
    std::u16string lastpaths;
    // The folder chooser: the chosen folder's path, or empty when cancelled. Tests answer it.
    std::function<std::u16string()> choosefolder;

    // The controls, in the order they are made.
    QWidget* left;
    droplabel* prompt;
    QCheckBox* subfolders;
    pathbox* paths;
    QPushButton* browse;
    QCheckBox* includeon;
    QLineEdit* includepattern;
    QCheckBox* excludeon;
    QLineEdit* excludepattern;
    QCheckBox* filterfullpath;
    QCheckBox* labelfullpath;
    QPushButton* filter;
    QLabel* leftcolumn;
    QWidget* right;
    QGroupBox* frame;
    QLabel* replacelabel;
    QLineEdit* findtext;
    QLabel* arrow;
    QLineEdit* replacetext;
    QPushButton* replace;
    QLabel* deletelabel;
    QLineEdit* deletepattern;
    QPushButton* confirmdelete;
    QLabel* skiplabel;
    QLineEdit* skippattern;
    QPushButton* confirmskip;
    QCheckBox* planfullpath;
    QLabel* note;
    QPushButton* reset;
    QPushButton* rename;
    QLabel* rightcolumn;
    splitter* split;
    planeditor* editor;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool built = false;
};
