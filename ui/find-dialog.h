// The find, replace and numbering dialog's work, the same for every port: the rule and the
// numbering read from its controls, its error and report lines, and its commands on the plan.
#pragma once

#include <memory>
#include <string>

#include "dialog-table.h"
#include "dispatch.h"
#include "rewrite.h"

// What a port's dialog lets the shared code read and show.
class dialogdoor {
public:
    virtual ~dialogdoor() = default;
    virtual std::u16string text(field f) = 0;  // an edit's text
    virtual bool checked(field f) = 0;         // a check box or choice ticked
    virtual void say(field f, const std::u16string& text) = 0;  // a label's text
    // Shows the dialog (or brings it forward) with the focus on this control, its text selected,
    // and Enter pressing this button.
    virtual void present(field focus, field enter) = 0;
    virtual bool shown() = 0;
    virtual void dismiss() = 0;
};

// The rule that the dialog's find and replace texts and its options make.
std::shared_ptr<const rewriterule> rulefrom(dialogdoor& d);
// Says at once in the dialog why the pattern or replacement as typed cannot be used (nothing while
// the find text is empty: there is nothing to blame yet).
void checkrule(dialogdoor& d);
// The keys and the dialog's buttons (origin findreplace .. closedialog), handled completely.
void ondialog(pathinput& w, origin from);
