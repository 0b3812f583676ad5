/*
 * Shows one symbol's company record in a small panel, with records and running fetches tracked in
 * process-wide containers. set_symbol normalises the symbol, then either applies a cached record
 * or shows loading texts and starts a pool fetch, unless one for that symbol is already marked.
 * Success and failure both end in deliver, which clears the mark, caches a real record and passes
 * the result to the panel that started the fetch, if it still exists. on_fetched then drops a
 * result whose symbol that panel no longer shows.
 */
#include "market/widgets/company_info_widget.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "base/pool_task.h"
#include "base/text_format.h"
#include "market/company_info_html.h"
#include "quote/quote_client.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/external_links.h"
#include "shared/widgets/steady_label.h"

namespace market {

namespace {

// Process-wide, touched on the GUI thread only.
std::map<QString, CompanyInfo>& shared_cache()
{
    static std::map<QString, CompanyInfo> cache;
    return cache;
}

// Symbols with a fetch running. set_symbol adds the mark before it starts the work and deliver
// removes it on success and failure alike; a mark left behind would block later fetches of that
// symbol.
std::set<QString>& in_flight()
{
    static std::set<QString> symbols;
    return symbols;
}

// The format is forced to rich text, so whatever is set on these labels later is read as HTML and
// plain values must be escaped first.
QLabel* rich_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new shared::SteadyLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::RichText);
    return label;
}

// Only ever enlarges: with a minimum of 9, an 8 pt font becomes 9 and an 11 pt font stays 11. A
// font sized in pixels reports -1 points, so it gets the minimum.
void raise_font(QLabel* label, int min_points, bool bold = false)
{
    QFont font = label->font();
    if (bold) {
        font.setBold(true);
    }
    font.setPointSize(std::max(min_points, font.pointSize()));
    label->setFont(font);
}

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

CompanyInfoWidget::CompanyInfoWidget(QWidget* parent) : QWidget(parent)
{
    // The name (or the symbol while it loads) is journal or network text of any length.
    company_name_label_ = new shared::ElidedLabel(QString(), this);
    company_name_label_->setObjectName(QStringLiteral("companyInfoNameLabel"));
    spot_label_ = rich_label(QString::fromLatin1(SPOT_FALLBACK_TEXT), "companyInfoSpotLabel", this);
    earnings_label_ = rich_label(QString::fromLatin1(EARNINGS_FALLBACK_TEXT), "companyInfoEarningsLabel", this);
    consensus_label_ = rich_label(QString::fromLatin1(CONSENSUS_FALLBACK_TEXT), "companyInfoConsensusLabel", this);
    trend_label_ = rich_label(QString::fromLatin1(TREND_FALLBACK_TEXT), "companyInfoTrendLabel", this);
    profile_link_ = rich_label(QString(), "companyInfoLinkLabel", this);
    shared::route_links_to_external_opener(profile_link_);

    auto* third = new QHBoxLayout();
    third->setContentsMargins(0, 0, 0, 0);
    third->setSpacing(10);
    for (QLabel* label : {profile_link_, earnings_label_, consensus_label_, trend_label_}) {
        third->addWidget(label, 0, Qt::AlignLeft);
    }
    // The stretch takes the spare width, which keeps the four labels packed at the left.
    third->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    root->addWidget(company_name_label_, 0, Qt::AlignLeft);
    root->addWidget(spot_label_, 0, Qt::AlignLeft);
    root->addLayout(third);

    raise_font(company_name_label_, 10, true);
    for (QLabel* label : {earnings_label_, spot_label_, profile_link_, consensus_label_, trend_label_}) {
        raise_font(label, 9);
    }
}

void CompanyInfoWidget::set_symbol(const QString& symbol)
{
    // The normalised form is the key of both shared containers, so " spy " and "SPY" share one
    // record and one fetch.
    const QString sym = symbol.trimmed().toUpper();
    if (sym.isEmpty()) {
        symbol_.reset();
        company_name_label_->setText(QString());
        spot_label_->setText(format_spot_html(QString::fromLatin1(SPOT_FALLBACK_TEXT)));
        earnings_label_->setText(format_label_html(QString::fromLatin1(EARNINGS_FALLBACK_TEXT)));
        consensus_label_->setText(format_consensus_html(QString::fromLatin1(CONSENSUS_FALLBACK_TEXT)));
        trend_label_->setText(format_trend_html(QString::fromLatin1(TREND_FALLBACK_TEXT)));
        profile_link_->setText(QString());
        return;
    }
    // Set before any fetch starts, because on_fetched compares the arriving symbol with this one.
    symbol_ = sym;

    const auto cached = shared_cache().find(sym);
    if (cached != shared_cache().end()) {
        apply_info(cached->second);
        return;
    }
    show_loading(sym);
    // Leaving here keeps one fetch per symbol. A panel that goes from A to B and back to A while
    // its fetch of A still runs gets that first result, since its symbol matches again.
    if (in_flight().count(sym) != 0) {
        return;
    }
    in_flight().insert(sym);

    // The shared state is kept by the application object, which outlives every panel: a record
    // that arrives after its panel closed is still cached and its in-flight mark cleared.
    QPointer<CompanyInfoWidget> origin(this);
    // The work holds its own reference to the client, so replacing the panel's client or closing
    // the panel cannot destroy it in the middle of a fetch.
    std::shared_ptr<quote::QuoteClient> client = client_ ? client_ : quote::default_client();
    // The fetch waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), QCoreApplication::instance(),
        [sym, client] { return fetch_company_info_best_effort(sym, client.get()); },
        [sym, origin](const CompanyInfo& info) { deliver(sym, info, origin); },
        [sym, origin](const QString&) { deliver(sym, fallback_company_info(sym), origin); });
}

void CompanyInfoWidget::set_quote_client(std::shared_ptr<quote::QuoteClient> client)
{
    client_ = std::move(client);
}

// The mark goes first, whatever the outcome. A fallback record is shown but not cached, so the
// next set_symbol for the symbol fetches again.
void CompanyInfoWidget::deliver(const QString& symbol, const CompanyInfo& info, QPointer<CompanyInfoWidget> origin)
{
    in_flight().erase(symbol);
    if (!is_fallback_company_info(info)) {
        shared_cache()[symbol] = info;
    }
    if (origin) {
        origin->on_fetched(symbol, info);
    }
}

// A panel switched from A to B before A arrives keeps showing B; the record of A is in the cache
// by then if it was a real one.
void CompanyInfoWidget::on_fetched(const QString& symbol, const CompanyInfo& info)
{
    if (symbol_ && *symbol_ == symbol) {
        apply_info(info);
    }
}

void CompanyInfoWidget::show_loading(const QString& symbol)
{
    company_name_label_->setText(symbol);
    spot_label_->setText(format_spot_html(QStringLiteral("Spot: ") + kEllipsis));
    earnings_label_->setText(format_label_html(QStringLiteral("Earnings: ") + kEllipsis));
    consensus_label_->setText(format_consensus_html(QStringLiteral("Consensus: ") + kEllipsis));
    trend_label_->setText(format_trend_html(QStringLiteral("Trend: ") + kEllipsis));
}

void CompanyInfoWidget::apply_info(const CompanyInfo& info)
{
    company_name_label_->setText(info.company_name);
    spot_label_->setText(format_spot_html(info.spot_text));
    earnings_label_->setText(format_label_html(info.earnings_date_text));
    consensus_label_->setText(format_consensus_html(info.consensus_text));
    trend_label_->setText(format_trend_html(info.trend_text));
    // Escaping the address keeps a quote or ampersand in it from ending the href early or changing
    // the markup.
    profile_link_->setText(QStringLiteral("<a href=\"") + base::html_escape(info.yahoo_profile_url) +
                           QStringLiteral("\">Profile</a>"));
}

// Returns a copy, or none when nothing is cached, and never starts a fetch.
std::optional<CompanyInfo> CompanyInfoWidget::cached_info(const QString& symbol)
{
    const auto it = shared_cache().find(symbol.trimmed().toUpper());
    if (it == shared_cache().end()) {
        return std::nullopt;
    }
    return it->second;
}

bool CompanyInfoWidget::is_in_flight(const QString& symbol)
{
    return in_flight().count(symbol.trimmed().toUpper()) != 0;
}

// Does not stop running fetches: one that finishes afterwards still stores its record, and erasing
// its missing mark does nothing.
void CompanyInfoWidget::reset_shared_state()
{
    shared_cache().clear();
    in_flight().clear();
}

}  // namespace market
