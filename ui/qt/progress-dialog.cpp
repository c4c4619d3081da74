// The progress dialog of long commands: counts, a bar, and Stop.
#include "progress-dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "stage-text.h"

namespace {
QString qs(const char16_t* text) { return QString::fromUtf16(text); }
}  // namespace

progressdialog::progressdialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(qs(u"请稍候"));
    // Modal to the whole program: while it shows, the repaints it allows take no clicks or drops
    // to the main window, so no second command can start inside the first.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    what = new QLabel(this);
    counts = new QLabel(this);
    bar = new QProgressBar(this);
    bar->setTextVisible(false);
    stopbutton = new QPushButton(qs(u"停止"), this);
    layout->addWidget(what);
    layout->addWidget(counts);
    layout->addWidget(bar);
    layout->addWidget(stopbutton, 0, Qt::AlignRight);
    setMinimumWidth(360);
    connect(stopbutton, &QPushButton::clicked, this, [this] { reject(); });
}

void progressdialog::show(stage step, std::size_t done, std::size_t all) {
    const bool stoppable = step != stage::render;
    what->setText(qs(stagetext(step)));
    if (all == 0) {
        counts->setText(qs(u"已找到 ") + QString::number(done) + qs(u" 项"));
        bar->setRange(0, 0);
    } else {
        counts->setText(qs(u"已处理 ") + QString::number(done) + qs(u" / ") + QString::number(all) +
                        qs(step == stage::replace ? u" 个字符" : u" 项"));
        // The bar counts in thousandths, so that any total fits its int range.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(static_cast<double>(done) * 1000.0 / static_cast<double>(all)));
    }
    stopbutton->setEnabled(stoppable && !stop);
    if (stop) stopbutton->setText(qs(u"正在停止…"));
    if (!isVisible()) QDialog::show();
}

void progressdialog::reject() {
    // Escape and the close box ask for the same as the button; while a render writes the editor,
    // nothing can be stopped and they do nothing.
    if (!stopbutton->isEnabled()) return;
    stop = true;
    stopbutton->setEnabled(false);
    stopbutton->setText(qs(u"正在停止…"));
}

bool progressview::report(QWidget* owner, stage step, std::size_t done, std::size_t all) {
    if (!started) {
        clock.start();
        started = true;
        painted = 0;
        return false;
    }
    const qint64 now = clock.elapsed();
    if (now < delay) return false;
    if (!shown) {
        shown = std::make_unique<progressdialog>(owner);
        painted = now - repaint;
    }
    if (now - painted >= repaint) {
        painted = now;
        shown->show(step, done, all);
        // Paints the dialog and the window behind it, and takes the click on Stop; input to the
        // main window is blocked while the modal dialog shows.
        QApplication::processEvents();
    }
    return shown->stopped();
}

void progressview::end() {
    started = false;
    shown.reset();
}
