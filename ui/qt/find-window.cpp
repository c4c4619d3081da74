// The find, replace and numbering dialog on Qt: its controls made from the table, their access
// keys, and its presses handed to the window.
#include "find-window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window.h"

// Builds each control from its table row and files it under indexof(r.name), the slot where at()
// looks it up. Edits and check boxes rerun checkrule on a change, while buttons only hand their
// origin to handto.
finddialog::finddialog(QWidget* owner, std::function<void(const uievent&)> raise) : QDialog(owner), handto(std::move(raise)) {
    setWindowTitle(QString::fromUtf16(dialogtitle));
    setFixedSize(dialogwidth, dialogheight);
    for (const dialogrow& r : dialogtable) {
        QWidget* w = makecontrol(r.kind, QString::fromUtf16(r.text), r.checked, this);
        controls[indexof(r.name)] = w;
        w->setGeometry(r.at.x, r.at.y, r.at.width, r.at.height);
        if (r.special == trait::red) redtext(w);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The start text goes in before the signal is connected: checkrule reads several
            // controls, and those of later rows are still null here.
            e->setText(QString::fromUtf16(r.start));
            connect(e, &QLineEdit::textChanged, this, [this] { checkrule(*this); });
        }
        if (auto* l = qobject_cast<QLabel*>(w)) l->setWordWrap(true);
        if (r.kind == controlkind::checkbox)
            connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this, [this] { checkrule(*this); });
        if (r.kind == controlkind::button) {
            auto* b = static_cast<QPushButton*>(w);
            // Otherwise a button holding the focus would take Enter from the one that present
            // chose.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, from = r.raises] { handto({eventkind::control, from, {}}); });
        }
    }
    // A caption's access key reaches the control after it.
    for (std::size_t i = 0; i + 1 < dialogcount; ++i)
        if (dialogtable[i].kind == controlkind::caption) static_cast<QLabel*>(controls[i])->setBuddy(controls[i + 1]);
    //addkeys(this, handto);
}

// at() gives null for a control of another type, so f must name an edit.
std::u16string finddialog::text(field f) { return at<QLineEdit>(f)->text().toStdU16String(); }

// The common base class serves check boxes and radio buttons alike.
bool finddialog::checked(field f) { return at<QAbstractButton>(f)->isChecked(); }

void finddialog::say(field f, const std::u16string& text) { at<QLabel>(f)->setText(QString::fromStdU16String(text)); }

void finddialog::present(field focus, field enter) {
    // Clears the default left by an earlier call too: after findreplace Enter presses replaceall,
    // after find it presses findnext.
    for (const dialogrow& r : dialogtable)
        if (r.kind == controlkind::button) at<QPushButton>(r.name)->setDefault(r.name == enter);
    QDialog::show();
    raise();
    activateWindow();
    QWidget* w = controls[indexof(focus)];
    w->setFocus(Qt::ShortcutFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

bool finddialog::shown() { return isVisible(); }

void finddialog::dismiss() {
    // Hiding keeps the controls and their texts for the next present.
    hide();
    // The plan is what the user goes back to.
    parentWidget()->activateWindow();
}
