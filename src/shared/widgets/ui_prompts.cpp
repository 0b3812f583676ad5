#include "shared/widgets/ui_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace shared {
namespace {

// Texts here carry paths, error messages and imported data: always shown as plain text.
QMessageBox::StandardButton run_box(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

UiPrompts UiPrompts::standard()
{
    UiPrompts prompts;
    prompts.open_file = [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    prompts.save_file = [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    };
    prompts.question = [](QWidget* parent, const QString& title, const QString& text) {
        return run_box(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.warning_question = [](QWidget* parent, const QString& title, const QString& text) {
        return run_box(QMessageBox::Warning, parent, title, text, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.information = [](QWidget* parent, const QString& title, const QString& text) {
        run_box(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    prompts.warning = [](QWidget* parent, const QString& title, const QString& text) {
        run_box(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    prompts.critical = [](QWidget* parent, const QString& title, const QString& text) {
        run_box(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    return prompts;
}

}  // namespace shared
