/*
 * Works out the current market-data status and paints it as a coloured dot, a session line, an
 * optional feed chip and a tooltip. The timer and the setters for the symbol and chain sample all
 * end in one recompute, which reads the clock, derives the session status, adjusts it for the feed
 * gap or the chain sample, and then repaints. Listeners are told only when the status differs from
 * the remembered one. The setters forget that remembered status first, so a new symbol or sample
 * is announced even if the verdict stays the same.
 */
#include "market/widgets/market_data_status_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "base/text_format.h"
#include "base/values.h"
#include "option_chain/status_blend.h"
#include "shared/ui_settings.h"
#include "shared/widgets/steady_label.h"

namespace market {

namespace {

// The default clock, also used when a caller hands over an empty function, so clock_ can be called
// without a check.
QDateTime utc_now()
{
    return QDateTime::currentDateTimeUtc();
}

}  // namespace

// The settings are read only here: theme and darkness are fixed for the widget's life. The labels
// must exist before the first refresh at the end, which writes to them. That refresh emits
// status_changed before a caller can connect, so the initial status has to be read from
// last_status().
MarketDataStatusWidget::MarketDataStatusWidget(QWidget* parent, const QString& tz_name, double refresh_seconds,
                                               const shared::UiSettings* ui_settings, UtcClock clock)
    : QWidget(parent), tz_name_(tz_name.toUtf8()), clock_(clock ? std::move(clock) : UtcClock(utc_now))
{
    const shared::UiSettings settings = ui_settings != nullptr ? *ui_settings : shared::load_ui_settings();
    palette_ = shared::theme_palette(settings.theme);
    is_dark_ = shared::is_dark_theme(settings.theme);
    // NaN and infinity become 10 before the integer cast, which is undefined for them. Otherwise
    // 59.9 gives 59, 3 gives 10, and values above a day are held at 86400. That upper limit also
    // keeps the milliseconds below, at most 86,400,000, within an int.
    const double whole = std::isfinite(refresh_seconds) ? std::trunc(refresh_seconds) : 10.0;
    refresh_seconds_ = static_cast<int>(std::clamp(whole, 10.0, 86400.0));

    dot_ = new shared::SteadyLabel(QStringLiteral("\u25CF"), this);
    dot_->setTextFormat(Qt::PlainText);
    dot_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_ = new shared::SteadyLabel(QString(), this);
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    feed_ = new shared::SteadyLabel(QString(), this);
    feed_->setObjectName(QStringLiteral("marketDataFeedIndicator"));
    feed_->setTextFormat(Qt::PlainText);
    feed_->setAlignment(Qt::AlignCenter);
    feed_->setVisible(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(dot_, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(feed_, 0);

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &MarketDataStatusWidget::refresh_now);
    timer_->start(refresh_seconds_ * 1000);

    refresh_now();
}

// The new clock is used from the next refresh; nothing is recomputed here.
void MarketDataStatusWidget::set_clock(UtcClock clock)
{
    clock_ = clock ? std::move(clock) : UtcClock(utc_now);
}

// The sample and feed label described the previous symbol's chain, so they are dropped before the
// refresh. This happens even if the same symbol is set again.
void MarketDataStatusWidget::set_symbol(const QString& symbol)
{
    const QString normalized = symbol.trimmed().toUpper();
    symbol_ = normalized.isEmpty() ? std::nullopt : std::optional<QString>(normalized);
    chain_sample_.reset();
    provider_label_.clear();
    last_status_.reset();
    refresh_now();
}

void MarketDataStatusWidget::clear_chain_quality_sample()
{
    chain_sample_.reset();
    provider_label_.clear();
    last_status_.reset();
    refresh_now();
}

// The sample is summarized once here and kept; timer refreshes blend the stored summary again
// without going back to the rows.
void MarketDataStatusWidget::set_chain_quality_sample(const std::vector<Json>& rows, const Json& load_stats,
                                                      int sample_limit)
{
    chain_sample_ = option_chain::summarize_chain_quality(rows, load_stats, sample_limit);
    const Json& label = base::json_member(load_stats, "provider_source_label");
    provider_label_ =
        (label.is_null() || base::is_empty_value(label)) ? QString() : base::json_to_text(label).trimmed();
    // A label made only of blanks is empty after trimming, so it too falls back to the rows' tags.
    if (provider_label_.isEmpty()) {
        provider_label_ = option_chain::provider_label_from_rows(rows);
    }
    last_status_.reset();
    refresh_now();
}

void MarketDataStatusWidget::set_chain_quality_sample(const option_chain::ChainResult& chain, int sample_limit)
{
    // The loader's rows carry no feed tags; its statistics name the feed.
    set_chain_quality_sample(chain.row_dicts(), chain.load_stats_dict(), sample_limit);
}

// Takes the clock once, so the session, the feed-gap test and the tooltip time describe the same
// instant.
void MarketDataStatusWidget::refresh_now()
{
    const QDateTime now_utc = clock_().toUTC();
    const QDateTime now = option_chain::to_zone(now_utc, tz_name_);
    option_chain::MarketDataStatus status = option_chain::compute_session_status(now);
    // The feed-gap window takes precedence: while it lasts a stored sample is ignored, but kept,
    // and it counts again on the first refresh afterwards.
    if (option_chain::in_fixed_poor_feed_window(now_utc)) {
        status = option_chain::feed_gap_status(status);
    } else if (chain_sample_) {
        status = option_chain::blend_market_data_status(status, chain_sample_);
    }
    // The status is stored before the signal, so a slot that reads last_status() sees the new
    // value. The labels are painted after the signal and still show the previous status inside
    // that slot.
    if (!last_status_ || *last_status_ != status) {
        last_status_ = status;
        emit status_changed(status);
    }
    // Runs even when the status is unchanged, because the tooltip shows the current time.
    apply(status, now);
}

QString MarketDataStatusWidget::muted_color() const
{
    return palette_.value(QStringLiteral("muted"), QStringLiteral("#666"));
}

// The match is exact, including case; a level outside the table gets the muted colour.
QString MarketDataStatusWidget::level_color(const QString& level) const
{
    struct Pair {
        const char* level;
        const char* dark;
        const char* light;
    };
    static const Pair colors[] = {
        {"good", "#7ee787", "#2e7d32"},
        {"ok", "#c9d46a", "#9e9d24"},
        {"warn", "#ffd166", "#ef6c00"},
        {"bad", "#ff7b72", "#c62828"},
    };
    for (const Pair& p : colors) {
        if (level == QLatin1String(p.level)) {
            return QString::fromLatin1(is_dark_ ? p.dark : p.light);
        }
    }
    return muted_color();
}

// Writes all visible parts from the status passed in plus the stored provider label and symbol. It
// keeps no state of its own and can be repeated freely.
void MarketDataStatusWidget::apply(const option_chain::MarketDataStatus& status, const QDateTime& now_et)
{
    const QString muted = muted_color();
    const QString color = level_color(status.level);
    dot_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color));
    text_->setText(QStringLiteral("<span style=\"font-weight:700\">") + status.session +
                   QStringLiteral("</span> <span style=\"color:") + muted +
                   QStringLiteral("\">\u2014</span> <span style=\"color:") + color +
                   QStringLiteral("; font-weight:700\">Data: ") + status.quality + QStringLiteral("</span>"));

    // The chip shows the shortened label, while the tooltip below gives the full one. An empty
    // short form hides the chip even if the full label is set.
    const QString compact = option_chain::compact_provider_label(provider_label_);
    if (!compact.isEmpty()) {
        const QString border = palette_.value(QStringLiteral("border"), QStringLiteral("#cfd6dd"));
        const QString chip_bg =
            is_dark_ ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(0,0,0,0.04)");
        feed_->setText(QStringLiteral("Feed: ") + compact);
        // The selector names the object name given in the constructor; if the two differ, the chip
        // loses its style.
        feed_->setStyleSheet(QStringLiteral("QLabel#marketDataFeedIndicator {color: ") + muted +
                             QStringLiteral(";background: ") + chip_bg + QStringLiteral(";border: 1px solid ") +
                             border +
                             QStringLiteral(";border-radius: 4px;padding: 2px 7px;font-size: 11px;font-weight: 700;}"));
        feed_->setVisible(true);
    } else {
        feed_->clear();
        feed_->setVisible(false);
    }

    QString tip;
    if (symbol_) {
        // The symbol comes from the user: escaped like any outside text.
        tip += symbol_->toHtmlEscaped() + QStringLiteral(" \u2014 ");
    }
    tip += status.session + QStringLiteral(" / Data: ") + status.quality;
    // The C locale keeps the weekday and AM/PM in English whatever the system language. The clock
    // is twelve-hour with a leading zero: 14:05 shows as 02:05 PM.
    tip += QStringLiteral("<br><span style='color:") + muted + QStringLiteral("'>ET time:</span> ") +
           QLocale::c().toString(now_et, QStringLiteral("ddd yyyy-MM-dd hh:mm AP"));
    tip += QStringLiteral("<br><span style='color:") + muted + QStringLiteral("'>Note:</span> ") + status.detail;
    if (!provider_label_.isEmpty()) {
        tip += QStringLiteral("<br><span style='color:") + muted + QStringLiteral("'>Source:</span> ") +
               base::html_escape(provider_label_);
    }
    setToolTip(tip);
}

}  // namespace market
