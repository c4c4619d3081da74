// The find, replace and numbering dialog on Qt: a modeless dialog of the main window, made from
// the dialog's table (dialog-table.h).
#pragma once

#include <array>
#include <functional>

#include <QDialog>

#include "dialog-table.h"
#include "find-dialog.h"

class finddialog : public QDialog, public dialogdoor {
public:
    // raise hands the dialog's presses (and the window's keys pressed in it) to the window.
    finddialog(QWidget* owner, std::function<void(const uievent&)> raise);

    // The dialog's controls, made from the table and reached by its names: at<QLineEdit>(field::find).
    template <typename type>
    type* at(field f) const {
        return dynamic_cast<type*>(controls[indexof(f)]);
    }

    std::u16string text(field f) override;
    bool checked(field f) override;
    void say(field f, const std::u16string& text) override;
    void present(field focus, field enter) override;
    bool shown() override;
    void dismiss() override;

protected:
    // Esc closes it as its close button does.
    void reject() override { dismiss(); }

private:
    std::array<QWidget*, dialogcount> controls{};
    std::function<void(const uievent&)> handto;
};
