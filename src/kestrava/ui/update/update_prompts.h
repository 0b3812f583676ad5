#pragma once
// The message boxes of the update workflow behind one replaceable set of functions, so that tests
// answer them without a user. Every text goes in as plain text.
#include <QString>

#include <functional>

class QWidget;

namespace kestrava {

struct UpdatePrompts {
    // A question with two buttons: true only when the accept button itself was clicked.
    using Choice = std::function<bool(QWidget* parent, const QString& title, const QString& text, const QString& accept,
                                      const QString& reject)>;
    using Notice = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    Choice choice;       // information icon, accept button default
    Notice information;  // OK only
    Notice warning;      // OK only

    static UpdatePrompts standard();
};

UpdatePrompts update_prompts();
// Tests only: replace the boxes (a default-constructed set restores the standard ones).
void set_update_prompts(const UpdatePrompts& prompts);

}  // namespace kestrava
