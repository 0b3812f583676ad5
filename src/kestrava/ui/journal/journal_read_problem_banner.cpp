/*
 * Builds a small card with a fixed headline and a selectable reason below it, and shows or hides
 * the whole card according to whether a reason is given. The reason label is the only state: what
 * was last set there is what problem() returns.
 */
#include "kestrava/ui/journal/journal_read_problem_banner.h"

#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "shared/widgets/elided_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrava {

JournalReadProblemBanner::JournalReadProblemBanner(double scale, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled_px(10, scale), scaled_px(8, scale), scaled_px(10, scale), scaled_px(8, scale));
    layout->setSpacing(scaled_px(2, scale));
    layout->addWidget(
        plain_label(QStringLiteral("The journal cannot be read, so no trades are listed."), "sectionLabel", this));
    // The reason names the file's path, which may be long.
    reason_ = plain_label(QString(), "journalReadProblem", this, true);
    reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shared::let_wrapped_label_shrink(reason_);
    layout->addWidget(reason_);
    // Stays hidden until show_problem gets a non-empty reason.
    hide();
}

void JournalReadProblemBanner::show_problem(const QString& reason)
{
    // Set for an empty reason too, so that problem() does not return an old one after the banner
    // is hidden.
    reason_->setText(reason);
    setVisible(!reason.isEmpty());
}

QString JournalReadProblemBanner::problem() const
{
    return reason_->text();
}

}  // namespace kestrava
