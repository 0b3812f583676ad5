// A small journal written from records must match the file layout exactly, and a journal read
// back must be written again byte for byte.
#include "trade/trade_models.h"

#include "base/json_io.h"

#include <gtest/gtest.h>

#include <limits>

using trade::TradeRecord;

namespace {

// The values are picked for the places where a text format easily drifts: text outside ASCII,
// quotes and a newline inside a string, exponents, NaN, and an empty object. Fields that are not
// set here still appear in kJournalText with the record's defaults, such as "active" for status,
// "long" for stock_position_side and null for stock_entry_price. A changed default therefore fails
// both tests.
TradeRecord sample_trade()
{
    TradeRecord t;
    t.trade_id = "0f8e2c1d9b7a46e5a3c2b1d0e9f8a7b6";
    t.created_at = "2025-01-02T15:04:05Z";
    t.updated_at = "2025-01-03T16:00:00Z";
    t.opened_at = "2025-01-02T15:04:05Z";
    t.asset_type = "option";
    t.symbol = "NESN";
    t.company_name = QString::fromUtf8("Nestl\xC3\xA9 S.A. \xE2\x80\x93 Z\xC3\xBCrich");
    t.thesis_tags = {"income", "plan_group:caf\xC3\xA9"};
    t.thesis_payload = Json{{"tags", Json::array({"income"})}};
    t.notes = QString::fromUtf8("Rocket \xF0\x9F\x9A\x80 \"quoted\"\nsecond line");
    // The keys are not in alphabetical order, and the expected text keeps them as written, so a
    // Json type that sorts its keys would fail. 1e16 has to come out as 1e+16, with a signed
    // exponent.
    t.entry_snapshot = Json{{"market_cap", 1e16}, {"iv_rank", 0.1}};
    // NaN has no form in standard JSON. The layout uses the bare word NaN, which the reader must
    // accept too, since the second test parses the same text.
    t.live_snapshot = Json{{"spot_price", 101.5},
                           {"previous_close", std::numeric_limits<double>::quiet_NaN()},
                           {"option_marks", Json::array({1.25})}};
    // A whole double keeps its ".0" in the text, while the integer contracts = 2 below is written
    // without one. 1e-07 needs the two-digit exponent.
    t.stock_quantity = 100.0;
    t.fees = 1e-07;
    t.option_legs.push_back(trade::OptionLegRecord{.side = "sell",
                                                   .contracts = 2,
                                                   .right = "put",
                                                   .strike = 95.0,
                                                   .expiration = "2025-03-21",
                                                   .entry_price = 1.25});
    // The title literal is split after \x9C because a hex escape takes in all hex digits that
    // follow, and the "b" of the next part would be read as one.
    t.journal_entries.push_back(trade::JournalEntryRecord{.entry_id = "aa11",
                                                          .created_at = "2025-01-02T15:04:05Z",
                                                          .kind = "note",
                                                          .title = QString::fromUtf8("\xC3\x9C"
                                                                                     "berblick"),
                                                          .note = "",
                                                          .payload = Json::object()});
    return t;
}

// The outer updated_at is a fixed string and not the current time, so the text is the same on each
// run.
Json journal_of(const TradeRecord& t)
{
    return Json{{"version", 1}, {"updated_at", "2025-01-03T16:00:01Z"}, {"trades", Json::array({t.to_dict()})}};
}

// What json.dump(journal, f, indent=2, ensure_ascii=True) writes for the sample.
const char* const kJournalText = R"({
  "version": 1,
  "updated_at": "2025-01-03T16:00:01Z",
  "trades": [
    {
      "trade_id": "0f8e2c1d9b7a46e5a3c2b1d0e9f8a7b6",
      "created_at": "2025-01-02T15:04:05Z",
      "updated_at": "2025-01-03T16:00:00Z",
      "asset_type": "option",
      "symbol": "NESN",
      "company_name": "Nestl\u00e9 S.A. \u2013 Z\u00fcrich",
      "status": "active",
      "opened_at": "2025-01-02T15:04:05Z",
      "closed_at": "",
      "strategy_template": "",
      "thesis_tags": [
        "income",
        "plan_group:caf\u00e9"
      ],
      "thesis_summary": "",
      "thesis_payload": {
        "tags": [
          "income"
        ]
      },
      "thesis_notes": "",
      "notes": "Rocket \ud83d\ude80 \"quoted\"\nsecond line",
      "entry_snapshot": {
        "market_cap": 1e+16,
        "iv_rank": 0.1
      },
      "live_snapshot": {
        "spot_price": 101.5,
        "previous_close": NaN,
        "option_marks": [
          1.25
        ]
      },
      "stock_position_side": "long",
      "stock_quantity": 100.0,
      "stock_entry_price": null,
      "stock_exit_price": null,
      "fees": 1e-07,
      "option_legs": [
        {
          "side": "sell",
          "contracts": 2,
          "right": "put",
          "strike": 95.0,
          "expiration": "2025-03-21",
          "entry_price": 1.25,
          "exit_price": null
        }
      ],
      "journal_entries": [
        {
          "entry_id": "aa11",
          "created_at": "2025-01-02T15:04:05Z",
          "kind": "note",
          "title": "\u00dcberblick",
          "note": "",
          "payload": {}
        }
      ]
    }
  ]
})";

}  // namespace

TEST(JournalText, RecordsAreWrittenInTheFileLayout)
{
    // The expected text stops at the closing brace, so a newline added at the end by the writer
    // would fail here.
    EXPECT_EQ(base::dump_json_file_text(journal_of(sample_trade())), kJournalText);
}

TEST(JournalText, ReadAndWrittenAgainByteForByte)
{
    const Json doc = base::parse_json_text(kJournalText);
    Json trades = Json::array();
    for (const Json& item : doc["trades"]) {
        // Going through TradeRecord, and not just dumping the parsed Json again, makes a field
        // that from_dict drops or to_dict moves show up as a text difference.
        trades.push_back(TradeRecord::from_dict(item).to_dict());
    }
    const Json again{{"version", doc["version"]}, {"updated_at", doc["updated_at"]}, {"trades", trades}};
    EXPECT_EQ(base::dump_json_file_text(again), kJournalText);

    // Equal text alone would also result from a reading error that writing undoes, so some decoded
    // values are checked directly. The doubles are compared exactly: 1e-07 must parse to the same
    // double as the literal.
    const TradeRecord read = TradeRecord::from_dict(doc["trades"][0]);
    EXPECT_EQ(read.company_name, QString::fromUtf8("Nestl\xC3\xA9 S.A. \xE2\x80\x93 Z\xC3\xBCrich"));
    EXPECT_EQ(read.fees, 1e-07);
    EXPECT_EQ(read.stock_quantity, 100.0);
}
