#pragma once
// The compact company strip of one ticker: name, spot with the day's change, earnings date,
// analysts' consensus, moving-average trend and a "Profile" link. Records are fetched on the
// global pool and kept in one cache shared by every panel for the rest of the run, so a symbol is
// fetched at most once; a record of fallback texts only (service unreachable) is not kept, so the
// next request tries again. GUI thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "market/company_info.h"

class QLabel;

namespace quote {
class QuoteClient;
}

namespace market {

class CompanyInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit CompanyInfoWidget(QWidget* parent = nullptr);

    // Shows the symbol's cached record at once, else the loading texts, and starts a fetch unless
    // one for the symbol is already running. A blank symbol empties the panel.
    void set_symbol(const QString& symbol);
    // The quote client of the fetches this panel starts from now on; none: the process-wide client.
    void set_quote_client(std::shared_ptr<quote::QuoteClient> client);

    // The symbol shown (trimmed, upper-cased); none when the panel is empty.
    const std::optional<QString>& symbol() const { return symbol_; }

    QLabel* company_name_label() const { return company_name_label_; }
    QLabel* spot_label() const { return spot_label_; }
    QLabel* earnings_label() const { return earnings_label_; }
    QLabel* consensus_label() const { return consensus_label_; }
    QLabel* trend_label() const { return trend_label_; }
    QLabel* profile_link() const { return profile_link_; }

    // The shared cache and in-flight marks, for tests and diagnostics (GUI thread).
    static std::optional<CompanyInfo> cached_info(const QString& symbol);
    static bool is_in_flight(const QString& symbol);
    static void reset_shared_state();

private:
    void show_loading(const QString& symbol);
    void apply_info(const CompanyInfo& info);
    void on_fetched(const QString& symbol, const CompanyInfo& info);
    // Runs on the GUI thread whether or not the panel that started the fetch still exists.
    static void deliver(const QString& symbol, const CompanyInfo& info, QPointer<CompanyInfoWidget> origin);

    std::optional<QString> symbol_;
    std::shared_ptr<quote::QuoteClient> client_;
    QLabel* company_name_label_ = nullptr;
    QLabel* spot_label_ = nullptr;
    QLabel* earnings_label_ = nullptr;
    QLabel* consensus_label_ = nullptr;
    QLabel* trend_label_ = nullptr;
    QLabel* profile_link_ = nullptr;
};

}  // namespace market
