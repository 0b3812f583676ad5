#pragma once
// Answers the modal dialog a call opens, from a timer while the call's exec() runs: each time a
// dialog of the type asked for is the active modal widget, `press` gets it (to type into it and
// press one of its buttons), until it returns false. Include as "support/modal_press.h".
//
//   test_support::ModalPress<JournalNoteDialog> answer([&](JournalNoteDialog& d, int n) { ...; return n < 2; });
//   actions.add_journal_entry(&trade);   // returns once the dialog is closed
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace test_support {

template <class Dialog>
class ModalPress {
public:
    // `press(dialog, n)`: the n-th time (from 0) the dialog is there; false once it is done.
    explicit ModalPress(std::function<bool(Dialog&, int)> press) : press_(std::move(press))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || pressing_ || done_) {
                return;
            }
            pressing_ = true;
            done_ = !press_(*dialog, presses_++);
            pressing_ = false;
        });
        timer_.start();
    }

    int presses() const { return presses_; }

private:
    std::function<bool(Dialog&, int)> press_;
    QTimer timer_;
    int presses_ = 0;
    bool pressing_ = false;
    bool done_ = false;
};

}  // namespace test_support
