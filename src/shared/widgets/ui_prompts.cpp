#include "shared/widgets/ui_prompts.h"

#include "shared/widgets/app_style_apply.h"
#include "shared/widgets/window_screen_guard.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QList>
#include <QListView>
#include <QMessageBox>
#include <QObject>
#include <QScrollBar>
#include <QSize>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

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

// The file choosers' size at UI size 1.0: room for a backup's name beside the list's details. The
// toolkit's own size stays the same at every UI size, and at 1.4 its larger fonts cut the names
// short.
constexpr QSize FILE_DIALOG_DESIGN_SIZE(900, 540);

// Qt opens the chooser's sidebar narrower than the places it lists, or at the width of its last
// run, made at another UI size: once the chooser is shown and laid out, the sidebar takes the
// width of its places in the font it shows.
void fit_file_dialog_sidebar(QFileDialog& dialog)
{
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (splitter == nullptr || sidebar == nullptr || splitter->count() != 2) {
        return;
    }
    const QList<int> sizes = splitter->sizes();
    const int places =
        sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + sidebar->verticalScrollBar()->sizeHint().width();
    const int total = sizes[0] + sizes[1];
    if (places < total / 2) {
        splitter->setSizes({places, total - places});
    }
}

// Qt sizes the chooser's list columns once, for the font it has before the style sheet polishes
// it, or restores the widths of its last run, made at another UI size: each detail column takes
// the width of its title and its texts in the font it shows, and the names the rest of the list.
// Done when the chooser is shown and again as a folder's files come in.
void fit_file_dialog_columns(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr || list->header()->count() < 2) {
        return;
    }
    QHeaderView* header = list->header();
    const QAbstractItemView* rows = list;  // where the texts' widths are public
    int details = 0;
    for (int section = 1; section < header->count(); ++section) {
        if (header->isSectionHidden(section)) {
            continue;
        }
        header->resizeSection(section, std::max(header->sectionSizeHint(section), rows->sizeHintForColumn(section)));
        details += header->sectionSize(section);
    }
    header->resizeSection(0, std::max(header->sectionSizeHint(0), list->viewport()->width() - details));
}

// Every file chooser of the program (exports, backups, imports, restore) opens here.
QString choose_file(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                    QFileDialog::AcceptMode mode)
{
    // As QFileDialog's own getOpenFileName and getSaveFileName build theirs, with the grown size.
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    size_window_for_scale(&dialog, FILE_DIALOG_DESIGN_SIZE, installed_style_scale());
    QTimer::singleShot(0, &dialog, [&dialog] {
        fit_file_dialog_sidebar(dialog);
        fit_file_dialog_columns(dialog);
    });
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        // Rows come in batches while a folder is read, and are sorted after: the columns are
        // fitted again once each batch is laid out.
        auto* refit = new QTimer(&dialog);
        refit->setSingleShot(true);
        refit->setInterval(0);
        QObject::connect(refit, &QTimer::timeout, &dialog, [&dialog] { fit_file_dialog_columns(dialog); });
        const auto again = [refit] { refit->start(); };
        QObject::connect(files, &QFileSystemModel::rowsInserted, refit, again);
        QObject::connect(files, &QFileSystemModel::layoutChanged, refit, again);
        QObject::connect(files, &QFileSystemModel::directoryLoaded, refit, again);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

}  // namespace

UiPrompts UiPrompts::standard()
{
    UiPrompts prompts;
    prompts.open_file = [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        return choose_file(parent, title, start, filter, QFileDialog::AcceptOpen);
    };
    prompts.save_file = [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        return choose_file(parent, title, start, filter, QFileDialog::AcceptSave);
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
