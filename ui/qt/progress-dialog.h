// The progress of a long command: a modal dialog with the counts and Stop, shown only when the
// work lasts longer than about half a second.
#pragma once

#include <cstddef>
#include <memory>

#include <QDialog>
#include <QElapsedTimer>

#include "host.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The dialog itself. Stop (the button, Escape or closing it) is remembered, never acted on here.
class progressdialog : public QDialog {
public:
    explicit progressdialog(QWidget* owner);
    // Shows where the stage stands; Stop is offered only while the stage can be stopped.
    void show(stage step, std::size_t done, std::size_t all);
    bool stopped() const { return stop; }
    // Escape and the close box come here.
    void reject() override;

    QLabel* what;
    QLabel* counts;
    QProgressBar* bar;
    QPushButton* stopbutton;

private:
    bool stop = false;
};

// Watches one command's reports: the first starts the clock, the dialog comes once half a second
// has passed, and it repaints a few times a second; end() closes it for the next command.
class progressview {
public:
    // The answer to one report: true once the user has asked to stop.
    bool report(QWidget* owner, stage step, std::size_t done, std::size_t all);
    void end();
    bool running() const { return started; }
    progressdialog* dialog() const { return shown.get(); }

    static constexpr qint64 delay = 500;  // milliseconds before the dialog shows
    static constexpr qint64 repaint = 50; // milliseconds between two repaints

private:
    QElapsedTimer clock;
    bool started = false;
    qint64 painted = 0;
    std::unique_ptr<progressdialog> shown;
};
