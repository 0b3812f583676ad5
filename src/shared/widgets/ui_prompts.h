#pragma once
// The modal file choosers and message boxes of the main window and the tools dialog, behind one
// replaceable set of functions so that tests can answer them without a user.
#include <QString>

#include <functional>

class QWidget;

namespace shared {

struct UiPrompts {
    // Returns the chosen path, or an empty text on Cancel.
    using FileChooser =
        std::function<QString(QWidget* parent, const QString& title, const QString& start, const QString& filter)>;
    // Returns true only for Yes (No is the default button).
    using Question = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
    using Notice = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    FileChooser open_file;      // open-file dialog starting in `start` (a folder)
    FileChooser save_file;      // save-file dialog with `start` preselected (folder + name)
    Question question;          // question box, Yes/No
    Question warning_question;  // warning box, Yes/No
    Notice information;         // information box, OK
    Notice warning;             // warning box, OK
    Notice critical;            // critical box, OK

    // The toolkit's standard modal dialogs; the file choosers grow with the UI size.
    static UiPrompts standard();
};

}  // namespace shared
