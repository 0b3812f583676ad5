/*
 * Draws a two-line market reading on a clickable tile and keeps the result and snapshots behind
 * it. The first show starts a short timer that calls refresh, which clears the old reading and
 * loads snapshots asynchronously; the answer ends in apply_result or on_snapshots_failed. A left
 * click or an activation key opens the explanation when a result is held and otherwise starts a
 * refresh, so the same gesture retries after a failure. latest_market_flag_payload serves callers
 * that need the data directly and can load it within the call.
 */
#include "market/widgets/market_conditions_gauge.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "base/pool_task.h"
#include "base/text_format.h"
#include "market/market_flag.h"
#include "market/widgets/market_conditions_why_dialog.h"
#include "shared/app_logging.h"
#include "shared/ui_settings.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/steady_label.h"

namespace market {

namespace {

const QString kDash = QStringLiteral("\u2014");

// For text placed in the rich-text lines: the bytes are read as UTF-8, and markup characters are
// escaped so that they show as written.
QString escaped(const std::string& text)
{
    return base::html_escape(QString::fromStdString(text));
}

// Return, Enter and Space open the explanation, as a button's click would.
bool opens_explanation(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace

// The settings are copied, or loaded when none are passed. Palette and theme flag must be set
// before build_ui, which reads colours from them; later changes to the caller's settings do not
// reach the tile.
MarketConditionsGaugeCard::MarketConditionsGaugeCard(QWidget* parent, const shared::UiSettings* ui_settings)
    : QGroupBox(parent), ui_(ui_settings ? *ui_settings : shared::load_ui_settings())
{
    p_ = shared::theme_palette(ui_.theme);
    is_dark_ = shared::is_dark_theme(ui_.theme);
    build_ui();
}

void MarketConditionsGaugeCard::set_quote_client(std::shared_ptr<quote::QuoteClient> client)
{
    client_ = std::move(client);
}

// A runner replaces the modal exec call in open_why_dialog; an empty one brings exec back.
void MarketConditionsGaugeCard::set_why_dialog_runner(WhyDialogRunner runner)
{
    why_runner_ = std::move(runner);
}

// The fallback is used only when the palette has no entry for the role.
QString MarketConditionsGaugeCard::color(const char* role, const char* fallback) const
{
    return p_.value(QString::fromLatin1(role), QString::fromLatin1(fallback));
}

double MarketConditionsGaugeCard::scale() const
{
    return shared::ui_scale_of(ui_);
}

void MarketConditionsGaugeCard::build_ui()
{
    setTitle(QString());
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 12px; margin-top: 0px; "
                                 "padding-top: 6px; background: %2; }")
                      .arg(color("border", "#d7dee8"), color("surface", "#ffffff")));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    shared::note_key_releases();  // for the explanation's keys held down

    const double s = scale();
    auto* layout = new QVBoxLayout(this);
    // The casts cut off the fraction: at a scale of 1.25 the margins are 12 and 8 pixels (from
    // 12.5 and 8.75) and the spacing below is 3 (from 3.75).
    layout->setContentsMargins(static_cast<int>(10 * s), static_cast<int>(7 * s), static_cast<int>(10 * s),
                               static_cast<int>(7 * s));
    layout->setSpacing(static_cast<int>(3 * s));

    auto make_line = [this, layout](const QString& text, const QString& colour) {
        auto* lbl = new shared::SteadyLabel(text, this);
        // Wrapped: on a narrow screen the tile grows a line rather than cutting "Click for Why".
        lbl->setWordWrap(true);
        lbl->setTextFormat(Qt::RichText);
        // Transparent, or the application style's window colour paints a strip over the tile.
        lbl->setStyleSheet(QStringLiteral("color: ") + colour + QStringLiteral("; background: transparent;"));
        // Presses on the text fall through to the tile, so the whole surface reacts to a click.
        lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(lbl);
        return lbl;
    };
    // One arg call replaces every %1 in the string, so a single dash fills all the places.
    line1_ = make_line(QStringLiteral("Market Flag: <b>Regime %1 | Composite %1</b>  |  Advisory %1").arg(kDash),
                       color("text", "#111827"));
    line2_ = make_line(
        QStringLiteral("Trend %1 | Vol %1 | Shock %1 | Breadth %1 | As of %1  |  <b>Click for Why</b>").arg(kDash),
        color("muted", "#6b7280"));
}

// Only the first show loads by itself; hiding and showing the tile again keeps what it has. The 50
// ms single shot lets showEvent return before the load starts.
void MarketConditionsGaugeCard::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    if (initial_refresh_started_) {
        return;
    }
    initial_refresh_started_ = true;
    if (initial_refresh_timer_ == nullptr) {
        initial_refresh_timer_ = new QTimer(this);
        initial_refresh_timer_->setSingleShot(true);
        connect(initial_refresh_timer_, &QTimer::timeout, this, &MarketConditionsGaugeCard::refresh);
    }
    initial_refresh_timer_->start(50);
}

// Both limits are inclusive: 62 and above is green, 40 and below is red, and 41 to 61 is amber,
// each in a shade for the dark or light theme.
QString MarketConditionsGaugeCard::level_color(int score) const
{
    if (score >= 62) {
        return is_dark_ ? QStringLiteral("#7ee787") : QStringLiteral("#1f7a3e");
    }
    if (score <= 40) {
        return is_dark_ ? QStringLiteral("#ff7b72") : QStringLiteral("#9f2d2d");
    }
    return is_dark_ ? QStringLiteral("#f7b955") : QStringLiteral("#8a5a00");
}

void MarketConditionsGaugeCard::refresh()
{
    // One load at a time: clicks made while it runs end here. Both answer handlers clear the flag,
    // without which the tile could never refresh again.
    if (loading_) {
        return;
    }
    loading_ = true;
    const QString muted = color("muted", "#6b7280");
    line1_->setText(
        QStringLiteral("Market Flag: <b>Regime %1 | Composite %1</b>  |  Loading market conditions...").arg(kDash));
    // The arg call binds to the last literal alone, so the colour joined in before it is not
    // scanned for place markers.
    line2_->setText(QStringLiteral("<span style='color:") + muted +
                    QStringLiteral(";'>Trend %1 | Vol %1 | Shock %1 | Breadth %1 | As of %1</span>  |  "
                                   "<b>Click for Why</b>")
                        .arg(kDash));
    // With the old result gone, a click during the load cannot open an explanation of outdated
    // figures.
    latest_result_.reset();
    latest_snapshots_ = Json::object();

    // The load works on its own copies; its answer comes back on this thread, and a tile that is
    // gone receives nothing.
    start_market_flag_load(
        this, client_, [this](const Json& snapshots) { on_snapshots_loaded(snapshots); },
        [this](const QString& error_text) { on_snapshots_failed(error_text); });
}

void MarketConditionsGaugeCard::on_snapshots_loaded(const Json& snapshots)
{
    loading_ = false;
    // Anything but an object becomes an empty one, so the check and the scoring below always get
    // an object.
    latest_snapshots_ = snapshots.is_object() ? snapshots : Json::object();
    // Scoring nothing, or a backdrop without its trend symbols and the VIX, would show a made-up
    // reading.
    if (auto reason = gauge_unavailable_reason(latest_snapshots_)) {
        on_snapshots_failed(QString::fromStdString(*reason));
        return;
    }
    try {
        // The snapshots are stored before this call because apply_result reads them for the index
        // changes. If it throws after storing the result, the handler below clears that result
        // again.
        apply_result(compute_market_conditions_gauge(latest_snapshots_));
    } catch (...) {
        on_snapshots_failed(QStringLiteral("Could not compute market gauge."));
    }
}

// Also reached from on_snapshots_loaded when the data is unusable. Dropping the result is what
// makes the next click call refresh instead of opening the dialog.
void MarketConditionsGaugeCard::on_snapshots_failed(const QString& error_text)
{
    loading_ = false;
    latest_result_.reset();
    latest_snapshots_ = Json::object();
    line1_->setText(
        QStringLiteral("Market Flag: <b>Regime %1 | Composite %1</b>  |  Market gauge unavailable").arg(kDash));
    const QString shown = error_text.isEmpty() ? QStringLiteral("Data unavailable. Click to retry later.")
                                               : base::html_escape(error_text);
    line2_->setText(QStringLiteral("<span style='color:") + color("muted", "#6b7280") + QStringLiteral(";'>") + shown +
                    QStringLiteral("</span>  |  <b>Click for Why</b>"));
}

// Expects latest_snapshots_ to hold the data the result was computed from: the scores come from
// the result, but the index changes are rebuilt from the snapshots.
void MarketConditionsGaugeCard::apply_result(const MarketConditionsGaugeResult& result)
{
    latest_result_ = result;
    const int composite = result.composite_score;
    const QString advisory =
        result.advisory.empty() ? QStringLiteral("Market context updated.") : escaped(result.advisory);
    line1_->setText(QStringLiteral("Market Flag: <b><span style='color:") + level_color(composite) +
                    QStringLiteral(";'>") + escaped(result.regime) + QStringLiteral("</span>  |  Composite ") +
                    QString::number(composite) + QStringLiteral("/100</b>  |  ") + advisory);

    const QString as_of =
        result.as_of.empty() ? QStringLiteral("As of ") + kDash : QStringLiteral("As of ") + escaped(result.as_of);
    const QString muted = color("muted", "#6b7280");
    const QString pos = color("pos", "#059669");
    const QString neg = color("neg", "#dc2626");
    QStringList parts;
    for (const auto& [label, points] : build_index_point_changes(latest_snapshots_)) {
        // The sign is always printed: 12.5 gives "+12.50" in the gain colour, -3 gives "-3.00" in
        // the loss colour, and 0 gives "+0.00" in the muted one.
        const QString tone = points > 0 ? pos : points < 0 ? neg : muted;
        parts << escaped(label) + QStringLiteral(" <span style='color:") + tone + QStringLiteral(";'>") +
                     QString::fromStdString(fmt::format("{:+.2f}", points)) + QStringLiteral("</span>");
    }
    // The trailing separator is added only when there are changes to show, so the line never opens
    // with a bar.
    const QString prefix = parts.isEmpty() ? QString() : parts.join(QStringLiteral("  |  ")) + QStringLiteral("  |  ");
    line2_->setText(prefix + QStringLiteral("<span style='color:") + muted + QStringLiteral(";'>Trend ") +
                    QString::number(result.trend_score) + QStringLiteral("  |  Vol ") +
                    QString::number(result.volatility_score) + QStringLiteral("  |  Shock ") +
                    QString::number(result.shock_score) + QStringLiteral("  |  Breadth ") +
                    QString::number(result.breadth_score) + QStringLiteral("  |  ") + as_of +
                    QStringLiteral("</span>  |  <b>Click for Why</b>"));
}

void MarketConditionsGaugeCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        open_why_dialog();
        event->accept();
        return;
    }
    QGroupBox::mousePressEvent(event);
}

void MarketConditionsGaugeCard::keyPressEvent(QKeyEvent* event)
{
    if (opens_explanation(event)) {
        // Only a held key's first press opens the explanation: closing it hands the focus back
        // here, and each repeat would open it again.
        if (!shared::is_held_key_repeat(event)) {
            open_why_dialog();
        }
        // Repeats are accepted too, so a held key does not travel on to the parent widget.
        event->accept();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

// Without a result this only asks for a load; the dialog does not open by itself when the data
// arrives, and it takes another click.
void MarketConditionsGaugeCard::open_why_dialog()
{
    if (!latest_result_) {
        refresh();
        return;
    }
    auto* dialog = new MarketConditionsWhyDialog(*latest_result_, scale(), this);
    if (why_runner_) {
        why_runner_(*dialog);
    } else {
        dialog->exec();
    }
    // Deletion waits for the event loop, so the dialog outlives the runner's call. A runner must
    // neither delete it nor keep the reference after returning.
    dialog->deleteLater();
}

// With a result held, the payload is rebuilt from the stored snapshots without a new load.
// Otherwise the caller chooses between an immediate failure payload and a load that this call
// waits for, limited by the budget passed along.
Json MarketConditionsGaugeCard::latest_market_flag_payload(bool compute_if_missing)
{
    if (latest_result_) {
        return market_flag_payload_from_snapshots(Json(latest_snapshots_));
    }
    if (!compute_if_missing) {
        return market_flag_failure("Market flag has not loaded yet.");
    }
    Json payload = load_market_flag_payload(client_, MARKET_FLAG_GUI_BUDGET);
    // Only a payload marked available updates the tile; a failed load is returned to the caller
    // and leaves the display as it was.
    if (payload.value("available", false) == true) {
        try {
            auto it = payload.find("snapshots");
            latest_snapshots_ = (it != payload.end() && it->is_object()) ? *it : Json::object();
            apply_result(compute_market_conditions_gauge(latest_snapshots_));
        } catch (...) {
            // The payload is still returned; only the card keeps its previous reading.
            shared::log_exception(shared::get_logger("market.conditions_gauge"),
                                  "Market conditions gauge could not read the loaded snapshots");
        }
    }
    return payload;
}

}  // namespace market
