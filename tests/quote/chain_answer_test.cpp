// The chain answer reader against the generic JSON answer reader it stands in for: over every
// recorded answer, over malformed and unusual texts, and over many small corruptions of a real
// answer, both give the same verdict, the same reason, the same tree outside the contract lists
// and the same chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/json_answer.h"
#include "quote/chain_answer.h"
#include "quote/quote_parsers.h"
#include "support/fake_quote_server.h"

namespace {

// Same type and value at every depth, keys in the same order (0 and -0 as integers differ by
// type here, as 1 and 1.0 do).
::testing::AssertionResult same_tree(const Json& a, const Json& b, const std::string& at = "$")
{
    // The type is compared before the value because the JSON library's == holds numbers of
    // different types equal, 1 and 1.0 for instance. Below this check b can be read the same way
    // as a.
    if (a.type() != b.type()) {
        return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name() << " ("
                                             << a.dump() << " vs " << b.dump() << ")";
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " members";
        }
        // The loop tests ia alone for the end, which works because the sizes were found equal
        // above. Members are paired by position and not looked up by key, so the same members in
        // another order count as a difference.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) {
                return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
            }
            // The path grows on the way down, for example to $.optionChain.result[0], so a failure
            // tells where the trees part. The first difference found ends the walk at each level
            // above it.
            if (auto r = same_tree(ia.value(), ib.value(), at + "." + ia.key()); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " elements";
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto r = same_tree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        // The bytes are compared because == would call 0.0 and -0.0 equal, and a NaN unequal to
        // itself.
        if (std::memcmp(&x, &y, sizeof x) != 0) {
            return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
        }
        return ::testing::AssertionSuccess();
    }
    // Strings, booleans, integers and null come down to here, where == is exact since the types
    // already match.
    if (a != b) {
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    }
    return ::testing::AssertionSuccess();
}

// Gives an optional number as text for row_text. A missing value becomes "none", so it cannot be
// taken for a zero or a NaN.
std::string cell_text(const std::optional<double>& v)
{
    if (!v) {
        return "none";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", *v);  // the exact bits, NaN and -0.0 included
    return buf;
}

// Flattens a row into one line, so that same_chain can compare two rows with a single comparison
// and print both when they differ. A field of OptionRow that is not written here goes uncompared,
// so a new field has to be added.
std::string row_text(const quote::OptionRow& r)
{
    std::string out = r.contract_symbol + "|" + r.contract_size + "|" + r.currency + "|";
    for (const auto* v : {&r.strike, &r.last_price, &r.bid, &r.ask, &r.change, &r.percent_change, &r.volume,
                          &r.open_interest, &r.implied_volatility}) {
        out += cell_text(*v) + "|";
    }
    // Three states are kept apart: a flag that is missing reads "itm?", which differs from the
    // "otm" of a flag that is false.
    out += r.in_the_money ? (*r.in_the_money ? "itm" : "otm") : "itm?";
    out += '|';
    out += r.last_trade_date ? r.last_trade_date->toString(Qt::ISODate).toStdString() : std::string("none");
    return out;
}

::testing::AssertionResult same_chain(const quote::Result<quote::OptionChain>& a,
                                      const quote::Result<quote::OptionChain>& b)
{
    // The error texts are compared only when both sides failed: if the verdicts differ, the first
    // half already decides and error() is not looked at.
    if (a.ok() != b.ok() || (!a.ok() && a.error() != b.error())) {
        return ::testing::AssertionFailure()
               << (a.ok() ? "chain" : a.error()) << " vs " << (b.ok() ? "chain" : b.error());
    }
    // Both sides have the same verdict by now, so this is the case of two failures with the same
    // reason, and neither holds a chain to look into.
    if (!a.ok()) {
        return ::testing::AssertionSuccess();
    }
    if (a->expiration != b->expiration || a->calls.size() != b->calls.size() || a->puts.size() != b->puts.size()) {
        return ::testing::AssertionFailure() << "chains of " << a->calls.size() << "/" << a->puts.size() << " vs "
                                             << b->calls.size() << "/" << b->puts.size() << " rows";
    }
    // The pairs hold pointers, so no row list is copied. The index i fits both lists because their
    // sizes were compared above.
    for (const auto& [x, y] : {std::pair{&a->calls, &b->calls}, std::pair{&a->puts, &b->puts}}) {
        for (std::size_t i = 0; i < x->size(); ++i) {
            if (row_text((*x)[i]) != row_text((*y)[i])) {
                return ::testing::AssertionFailure() << row_text((*x)[i]) << " vs " << row_text((*y)[i]);
            }
        }
    }
    return same_tree(a->underlying, b->underlying, "underlying");
}

// The generic reading of `text` with the contract lists that the chain reader took out put back
// as markers, so that the two trees compare as wholes.
Json with_markers(Json generic, const Json& read)
{
    const Json::json_pointer block("/optionChain/result/0/options/0");
    // When either tree lacks the first block, as for the text 42 or a service error with a null
    // result, there is nothing to put back. `generic` is the function's own copy, so the caller's
    // tree keeps its rows for the parsers.
    if (!read.contains(block) || !generic.contains(block)) {
        return generic;
    }
    for (const char* key : {"calls", "puts"}) {
        const Json& value = read.at(block).value(key, Json());
        // A value that row_list_index does not take for a marker, such as the object in the "a key
        // in a row list" case, is not carried over. The generic tree then keeps its own value
        // there and same_tree still compares the two.
        if (quote::row_list_index(value)) {
            generic.at(block)[key] = value;
        }
    }
    return generic;
}

// Reads `text` both ways and expects the same outcome for every expiration it lists or is for.
void expect_same_reading(const std::string& text, const std::string& what)
{
    SCOPED_TRACE(what);
    // Both reasons start as "-", so a reader that refuses a text without giving a reason differs
    // from one that gives it.
    std::string generic_why = "-";
    std::string chain_why = "-";
    std::optional<Json> generic = net::parse_json_answer(text, &generic_why);
    std::optional<quote::ChainAnswer> read = quote::read_chain_answer(text, &chain_why);
    // On a mismatch the message shows the reason of the reader that refused. An ASSERT leaves this
    // function but not its caller, so a loop over many texts goes on with the next one.
    ASSERT_EQ(generic.has_value(), read.has_value()) << (generic ? chain_why : generic_why);
    if (!generic) {
        EXPECT_EQ(chain_why, generic_why);
        return;
    }
    EXPECT_TRUE(same_tree(read->tree, with_markers(*generic, read->tree)));
    EXPECT_EQ(quote::parse::service_error(read->tree), quote::parse::service_error(*generic));
    const auto listed = quote::parse::expirations(*generic);
    const auto listed_read = quote::parse::expirations(read->tree);
    ASSERT_EQ(listed.ok(), listed_read.ok());
    // One date is asked for even when the text lists none, so that the failing path of
    // option_chain is compared too. It is the day of kSmallChain: 1646092800 is 19052 whole days
    // after 1970-01-01, which is 2022-03-01.
    std::vector<std::string> dates{"2022-03-01"};
    if (listed) {
        EXPECT_EQ(listed->dates, listed_read->dates);
        dates.insert(dates.end(), listed->dates.begin(), listed->dates.end());
    }
    const Json::json_pointer own("/optionChain/result/0/options/0/expirationDate");
    // The block may be for a day its own list does not name, for instance once a corruption has
    // changed a digit, so that day is asked for as well. The type is checked first because get on
    // a string would throw. A day that comes up twice is just compared twice.
    if (generic->contains(own) && (*generic)[own].is_number_integer()) {
        dates.push_back(quote::parse::utc_date_text((*generic)[own].get<std::int64_t>()));
    }
    for (const std::string& date : dates) {
        quote::ChainAnswer answer = *read;  // each reading takes the lists it uses
        EXPECT_TRUE(same_chain(quote::parse::option_chain(answer, date), quote::parse::option_chain(*generic, date)))
            << "expiration " << date;
    }
}

// A single expiration filled with awkward shapes: a bid as text, an ask in a raw/fmt wrapper, a
// null volume, list entries that are no contracts, a strike that is a list, -0 beside 0, and
// 18446744073709551615, the largest unsigned 64-bit number.
const char* const kSmallChain = R"({"optionChain":{"result":[{"underlyingSymbol":"T","expirationDates":[1646092800],
"strikes":[1,2],"quote":{"symbol":"T","regularMarketPrice":10.5,"n":-0,"u":0,"big":18446744073709551615},
"options":[{"expirationDate":1646092800,"calls":[{"contractSymbol":"T1","strike":1,"bid":"0.5","ask":{"raw":0.75,"fmt":"0.75"},
"volume":null,"inTheMoney":true,"lastTradeDate":1646000000.4,"impliedVolatility":-0.0},"no contract",[1,[2]],
{"strike":[3],"inTheMoney":"yes","contractSize":"REGULAR","currency":7}],"puts":[]}]}],"error":null}})";

}  // namespace

TEST(ChainAnswer, ReadsEveryRecordedAnswerAsTheGenericReaderDoes)
{
    // With no recordings to go through, the loop below could pass without having compared
    // anything.
    ASSERT_TRUE(test_support::recorded_fixtures_present());
    const auto files = test_support::recorded_fixture_files("");
    for (const std::string& file : files) {
        const auto doc = test_support::recorded_fixture(file);
        if (!doc || !doc->is_object()) {
            continue;
        }
        if (doc->contains("body")) {
            expect_same_reading((*doc)["body"].dump(), file);
            // The indented form holds the same values with line breaks and blanks between the
            // tokens, so the skipping of white space is compared too.
            expect_same_reading((*doc)["body"].dump(2), file + " (indented)");
        } else if (doc->contains("body_text") && (*doc)["body_text"].is_string()) {
            // A body kept as text goes in as it stands, without being parsed and written anew, so
            // it need not be valid JSON.
            expect_same_reading((*doc)["body_text"].get<std::string>(), file + " (text)");
        }
    }
}

TEST(ChainAnswer, ReadsMalformedAndUnusualTextsAsTheGenericReaderDoes)
{
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    const std::string chain = kSmallChain;
    // The names are labels for the trace: nothing here states which texts are to be refused, just
    // that both readers agree. The lengths 5 and 7 given with the NUL cases are needed, since a
    // std::string made from the literal alone would end at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a small chain", chain},
        {"empty", ""},
        {"blank", " \n\t "},
        {"unfinished", chain.substr(0, chain.size() / 2)},
        {"trailing text", chain + " x"},
        {"two values", "{} {}"},
        {"NUL after the value", std::string("{}\0{}", 5)},
        {"NUL in a string", std::string("[\"a\0b\"]", 7)},
        {"byte order mark", "\xEF\xBB\xBF" + chain},
        {"too deep", deep},
        {"deep enough", std::string(64, '[') + std::string(64, ']')},
        {"trailing comma", "[1,]"},
        {"NaN", "[NaN]"},
        {"Infinity", "{\"a\":Infinity}"},
        {"leading zero", "[01]"},
        {"bare point", "[1.]"},
        {"huge real", "[1e400]"},
        {"huge negative real", "[-1e400]"},
        {"zero with a huge exponent", "[0e400]"},
        {"tiny real", "[1e-400]"},
        {"subnormal", "[4.9e-324, 2.2250738585072011e-308]"},
        {"beyond unsigned", "[18446744073709551616]"},
        {"beyond signed", "[-9223372036854775809, -9223372036854775808]"},
        {"negative zero", "[-0, 0, -0.0, 0.0, 1E2, 1e+2]"},
        {"long digits",
         "[3.14159265358979323846264338327950288419716939937510, 0.1e1, 123456789012345678901234567890]"},
        {"lone low surrogate", "[\"\\udc00\"]"},
        {"lone high surrogate", "[\"\\ud800\"]"},
        {"surrogate pair", "[\"\\ud83d\\ude00\"]"},
        {"raw surrogate bytes", "[\"\xED\xA0\x80\"]"},
        {"overlong bytes", "[\"\xC0\xAF\"]"},
        {"beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
        {"bad byte", "[\"\xFF\"]"},
        {"control character", "[\"a\x01\"]"},
        {"escapes", "[\"\\u0000\\/\\b\\f\\n\\r\\t\\\"\\\\ \\u00e9\"]"},
        {"bad escape", "[\"\\x\"]"},
        {"a key in a row list", R"({"optionChain":{"result":[{"options":[{"calls":{"a":1}}]}]}})"},
        {"repeated keys on the way",
         R"({"optionChain":{"result":[{"options":[{"calls":[{"strike":1}],"calls":[{"strike":2},{"strike":3}]}],
"options":[{"puts":[{"strike":4}]}]}],"error":"first"},"optionChain":{"result":[{"options":[{"expirationDate":1646092800,
"calls":[{"strike":5,"strike":"6","bid":1,"bid":{"fmt":"x"},"inTheMoney":true,"inTheMoney":0}]}],
"quote":{"a":1,"b":2,"a":3}}]}})"},
        {"second result and block", R"({"optionChain":{"result":[5,{"options":[{"calls":[{"strike":1}]}]}]}})"},
        {"chain under another key", R"({"other":{"result":[{"options":[{"calls":[{"strike":1}]}]}]}})"},
        {"service error", R"({"optionChain":{"result":null,"error":{"code":"Not Found","description":"No data"}}})"},
        {"root list", "[{\"optionChain\":{}}]"},
        {"root scalar", "42"},
    };
    for (const auto& [what, text] : cases) {
        expect_same_reading(text, what);
    }
}

TEST(ChainAnswer, ReadsCorruptedAnswersAsTheGenericReaderDoes)
{
    const auto body = test_support::recorded_fixture_body("options-AAPL-expire-2022-03-01.json");
    // Without the recorded answer the rounds still run, on the small chain.
    const std::string base = body ? *body : std::string(kSmallChain);
    const std::string alphabet = "{}[]\",:-+.0123456789eEtfnrul\\ \x01\x7f\xC3\xA9\xED\xFF";
    // The seed is fixed and the numbers are cut down with %, not with a standard distribution,
    // whose results may differ between libraries. A failing round can therefore be repeated from
    // its number as long as the base text is the same.
    std::mt19937 random(20221);
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(random() % 3);
        // An earlier edit can leave the text empty, and the remainder by a size of zero below
        // would be undefined, so the edits stop there.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            // One of four edits: replace a character, erase one to four (fewer at the end of the
            // text), insert one, or cut the text off at this place.
            switch (random() % 4) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, 1 + random() % 4);
                break;
            case 2:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                text.resize(at);
                break;
            }
        }
        expect_same_reading(text, "corruption " + std::to_string(round));
        if (::testing::Test::HasFailure()) {
            break;  // one corruption that differs tells it
        }
    }
}
