#include "kestrava/ui/update/update_prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrava {

namespace {

UpdatePrompts g_prompts;

void notice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

UpdatePrompts UpdatePrompts::standard()
{
    UpdatePrompts p;
    p.choice = [](QWidget* parent, const QString& title, const QString& text, const QString& accept,
                  const QString& reject) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
        box.addButton(reject, QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes;
    };
    p.information = [](QWidget* parent, const QString& title, const QString& text) {
        notice(parent, QMessageBox::Information, title, text);
    };
    p.warning = [](QWidget* parent, const QString& title, const QString& text) {
        notice(parent, QMessageBox::Warning, title, text);
    };
    return p;
}

UpdatePrompts update_prompts()
{
    UpdatePrompts p = UpdatePrompts::standard();
    if (g_prompts.choice) {
        p.choice = g_prompts.choice;
    }
    if (g_prompts.information) {
        p.information = g_prompts.information;
    }
    if (g_prompts.warning) {
        p.warning = g_prompts.warning;
    }
    return p;
}

void set_update_prompts(const UpdatePrompts& prompts)
{
    g_prompts = prompts;
}

}  // namespace kestrava
