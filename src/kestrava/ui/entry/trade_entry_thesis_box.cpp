/*
 * Holds the thesis payload for a trade entry and swaps it as a whole, either from a builder or by
 * clearing. open_builder passes the held payload to the injected builder or to the modal dialog,
 * and stores what comes back. Both ways of changing payload_ end in refresh_summary, which keeps
 * the line below the buttons in step with it.
 */
#include "kestrava/ui/entry/trade_entry_thesis_box.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kestrava/entry/thesis_summary.h"
#include "kestrava/ui/entry/trade_thesis_dialog.h"
#include "kestrava/ui/kit/plain_label.h"
#include "shared/app_style.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/held_key_guard.h"

namespace kestrava {

TradeEntryThesisBox::TradeEntryThesisBox(double scale, Builder builder, QWidget* parent)
    : QGroupBox(QStringLiteral("Thesis"), parent), scale_(scale), builder_(std::move(builder))
{
    auto px = [scale](int base) { return shared::scaled_px(base, scale); };
    auto* thesis_layout = new QVBoxLayout(this);
    thesis_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    thesis_layout->setSpacing(px(6));
    auto* thesis_row = new QHBoxLayout();
    build_btn_ = new QPushButton(QStringLiteral("Build / Edit"), this);
    build_btn_->setObjectName(QStringLiteral("thesisButton"));
    clear_btn_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_btn_->setObjectName(QStringLiteral("clearThesisButton"));
    thesis_row->addWidget(build_btn_);
    thesis_row->addWidget(clear_btn_);
    thesis_row->addStretch(1);
    summary_ = plain_label(QStringLiteral("No thesis captured yet."), "thesisSummary", this, true);
    QFont summary_font = summary_->font();
    summary_font.setItalic(true);
    summary_->setFont(summary_font);
    shared::let_wrapped_label_shrink(summary_);
    thesis_layout->addLayout(thesis_row);
    thesis_layout->addWidget(summary_);
    connect(build_btn_, &QPushButton::clicked, this, [this] { open_builder(); });
    shared::ignore_held_return(build_btn_);  // it opens the thesis builder
    connect(clear_btn_, &QPushButton::clicked, this, [this] { clear(); });
}

// Cancelling leaves payload empty in both branches, and the early return then keeps the held
// thesis and its summary as they were.
void TradeEntryThesisBox::open_builder()
{
    std::optional<Json> payload;
    if (builder_) {
        payload = builder_(window(), payload_);
    } else {
        // The dialog lives on the stack and exec() blocks until it closes, so its payload has to
        // be read inside this block, before the widgets are destroyed.
        TradeThesisDialog dialog(payload_, window(), scale_);
        if (dialog.exec() == QDialog::Accepted) {
            payload = dialog.thesis_payload();
        }
    }
    if (!payload) {
        return;
    }
    // A builder may return any JSON value, so a non-object such as an array or null is stored as
    // an empty object. payload_ is therefore an object after each assignment here and in clear().
    payload_ = payload->is_object() ? *payload : Json::object();
    refresh_summary();
}

void TradeEntryThesisBox::clear()
{
    payload_ = Json::object();
    refresh_summary();
}

// Any new code that assigns payload_ must call this too, as nothing else updates the label. An
// empty summary brings back the placeholder text.
void TradeEntryThesisBox::refresh_summary()
{
    const QString summary = thesis_saved_summary(payload_);
    summary_->setText(summary.isEmpty() ? QStringLiteral("No thesis captured yet.") : summary);
}

}  // namespace kestrava
