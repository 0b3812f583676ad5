#pragma once
// A dialog whose answer is saved before it closes: its OK hands the dialog to `save`, and it
// closes only when that says so. A save that failed (shown by `save`, over the dialog: a journal
// that another copy of the program keeps saving, a full disk) leaves the dialog open with
// everything the user typed, to try again or cancel.
//
//   SavingDialog<JournalNoteDialog> dialog(
//       [&](JournalNoteDialog& d) { return save(d.entry(), &d); }, trade, parent, prompts);
//   dialog.exec();
#include <QDialog>

#include <functional>
#include <utility>

namespace kestrava {

template <class Dialog>
class SavingDialog : public Dialog {
public:
    // True when the dialog may close: its answer was saved, or can never be.
    using Save = std::function<bool(Dialog& dialog)>;

    // `args` make the dialog itself.
    template <class... Args>
    explicit SavingDialog(Save save, Args&&... args) : Dialog(std::forward<Args>(args)...), save_(std::move(save))
    {}

    void done(int result) override
    {
        if (result == QDialog::Accepted && save_ && !save_(*this)) {
            return;
        }
        Dialog::done(result);
    }

private:
    Save save_;
};

}  // namespace kestrava
