#pragma once
// A journal of two trades, one with an expired leg, whose first read by the journal loader waits
// for that leg's settlement price until the test releases it: a window opened meanwhile meets a
// read running in the background, as at the program's start. Once released, the read settles the
// leg at the close of 152.35 (a realized P/L of +65) and writes it back. Include as
// "support/held_journal_read.h".
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/trade_store.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/search_gate.h"

#include <QDate>
#include <QString>

#include <memory>

namespace test_support {

class HeldJournalRead {
public:
    explicit HeldJournalRead(const QString& path)
        : path_(path), gate_(*fake_, make_daily_history("AAPL", QDate(2025, 1, 24),
                                                        {148, 149, 150, 151, 152.35, 90, 91, 92, 93, 94}))
    {
        trade::TradeRecord expired;
        expired.trade_id = "expired";
        expired.created_at = expired.updated_at = expired.opened_at = "2025-01-02T00:00:00Z";
        expired.asset_type = "option";
        expired.symbol = "AAPL";
        trade::OptionLegRecord leg;
        leg.side = "sell";
        leg.right = "call";
        leg.strike = 150;
        leg.expiration = "2025-01-17";
        leg.entry_price = 3.0;
        expired.option_legs = {leg};
        trade::TradeRecord plain;
        plain.trade_id = "plain";
        plain.created_at = plain.updated_at = plain.opened_at = "2024-01-01T00:00:00Z";
        plain.symbol = "MSFT";
        plain.stock_quantity = 10.0;
        plain.stock_entry_price = 100.0;
        kestrava::TradeStore(path).save_trades({expired, plain});
        kestrava::JournalLoader::instance().start(kestrava::TradeStore(path));
        held_ = gate_.wait_until_reached();
    }
    ~HeldJournalRead()
    {
        release();
        pump_until([this] { return !kestrava::JournalLoader::instance().busy(path_); }, 10000);
    }
    HeldJournalRead(const HeldJournalRead&) = delete;
    HeldJournalRead& operator=(const HeldJournalRead&) = delete;

    // True once the read waits for the price.
    bool held() const { return held_; }
    void release() { gate_.open(); }
    // The store the main window gives its windows.
    kestrava::TradeStore windows_store() const
    {
        return kestrava::TradeStore(path_, {}, kestrava::PriceSearches::InBackground);
    }

private:
    QString path_;
    std::shared_ptr<FakeQuoteClient> fake_ = std::make_shared<FakeQuoteClient>();
    ScopedDefaultQuoteClient scope_{fake_};
    SearchGate gate_;
    bool held_ = false;
};

}  // namespace test_support
