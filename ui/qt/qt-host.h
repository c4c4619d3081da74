// The host of the core over the real widgets: check boxes, edits, message boxes and the plan editor.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host.h"
#include "progress-dialog.h"

class QCheckBox;
class QLineEdit;
class QWidget;
class ScintillaEditBase;

class qthost : public host {
public:
    qthost();

    bool ticked(control box) override;
    std::u16string text(control edit) override;
    void notice(std::u16string_view text) override;
    bool question(std::u16string_view title, std::u16string_view text) override;
    std::intptr_t send(unsigned int message, std::uintptr_t wparam, std::intptr_t lparam) override;
    bool progress(stage step, std::size_t done, std::size_t all) override;
    // Ends the progress display of the command that has just returned.
    void endprogress();

    // Filled in by the main window once its controls exist.
    void bind(control c, QCheckBox* box);
    void bind(control c, QLineEdit* edit);
    QWidget* owner = nullptr;             // the main window, owner of the message boxes
    ScintillaEditBase* editor = nullptr;  // the plan editor

    // The modal boxes; tests put scripted answers in their place.
    std::function<void(std::u16string_view text)> noticebox;
    std::function<bool(std::u16string_view title, std::u16string_view text)> questionbox;
    // The progress display (the dialog after half a second); tests answer it themselves.
    std::function<bool(stage step, std::size_t done, std::size_t all)> progressbox;
    progressview view;

private:
    static constexpr std::size_t controls = static_cast<std::size_t>(control::skippattern) + 1;
    std::array<QCheckBox*, controls> boxes{};
    std::array<QLineEdit*, controls> edits{};
};
