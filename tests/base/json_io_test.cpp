/*
 * Checks how JSON is turned into text, read back and put on disk, down to exact bytes and exact
 * error words. A small journal and its golden text serve both the layout tests and the file tests,
 * so a change to one needs the same change to the other. The reader tests go from accepted texts
 * to the place an error is reported at. Each file test works in its own temporary folder and looks
 * at what is on disk after a write that succeeds or fails, so no test relies on another.
 */
#include "base/json_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_size_limit.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using base::dump_json_canonical;
using base::dump_json_file_text;
using base::dump_json_sorted_compact;
using base::parse_json_text;

namespace {

// A small journal-like document with every tricky value of the file layout.
Json small_journal()
{
    // Keys are added in the order the golden text lists them. They are not sorted, so the
    // comparison also fails if the object type or the file writer reorders members.
    Json trade = Json::object();
    trade["trade_id"] = "a1";
    trade["symbol"] = "AAPL";
    // Holds characters of two, three and four UTF-8 bytes. The last lies beyond U+FFFF, so the
    // ASCII-only output needs a surrogate pair for it. The DEL byte at the end must also come out
    // as an escape.
    trade["notes"] = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x80 \"quoted\" back\\slash\nline\ttab\x7f";
    trade["fees"] = 1e-07;
    // A whole number held as a real must keep its .0 in the text. Written as 100 it would read
    // back as an integer.
    trade["quantity"] = 100.0;
    trade["big"] = 1e16;
    trade["mark"] = std::numeric_limits<double>::quiet_NaN();
    trade["up"] = std::numeric_limits<double>::infinity();
    trade["down"] = -std::numeric_limits<double>::infinity();
    trade["contracts"] = 2;
    trade["price"] = 30.2921085161493;
    trade["flag"] = true;
    trade["none"] = nullptr;
    trade["legs"] = Json::array();
    trade["snapshot"] = Json::object();
    trade["tags"] = Json::array({"x", 0.1});
    Json doc = Json::object();
    doc["version"] = 1;
    doc["updated_at"] = "2025-01-02T03:04:05Z";
    doc["trades"] = Json::array({trade});
    return doc;
}

// What json.dump(doc, f, indent=2, ensure_ascii=True) writes for small_journal().
const char* const kSmallJournalText = R"({
  "version": 1,
  "updated_at": "2025-01-02T03:04:05Z",
  "trades": [
    {
      "trade_id": "a1",
      "symbol": "AAPL",
      "notes": "Caf\u00e9 \u20ac \ud83d\ude80 \"quoted\" back\\slash\nline\ttab\u007f",
      "fees": 1e-07,
      "quantity": 100.0,
      "big": 1e+16,
      "mark": NaN,
      "up": Infinity,
      "down": -Infinity,
      "contracts": 2,
      "price": 30.2921085161493,
      "flag": true,
      "none": null,
      "legs": [],
      "snapshot": {},
      "tags": [
        "x",
        0.1
      ]
    }
  ]
})";

}  // namespace

TEST(JsonIo, FileLayoutMatchesGoldenText)
{
    EXPECT_EQ(dump_json_file_text(small_journal()), kSmallJournalText);
}

TEST(JsonIo, GoldenTextReadsAndWritesBackByteForByte)
{
    // Starting from the text instead of the document shows that the reader loses nothing the
    // writer needs: member order, the difference between 100.0 and 2, and the non-finite words.
    const Json parsed = parse_json_text(kSmallJournalText);
    EXPECT_EQ(dump_json_file_text(parsed), kSmallJournalText);
    const Json& trade = parsed["trades"][0];
    EXPECT_TRUE(std::isnan(trade["mark"].get<double>()));
    EXPECT_EQ(trade["down"].get<double>(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(trade["quantity"].is_number_float());
    EXPECT_TRUE(trade["contracts"].is_number_integer());
    // Five bytes, not characters: three for the ASCII letters and two for the accented one.
    EXPECT_EQ(trade["notes"].get<std::string>().substr(0, 5), "Caf\xC3\xA9");
}

TEST(JsonIo, CompactFormsSortKeysAtEveryDepth)
{
    const Json payload = {{"shares", 10},
                          {"action", "buy"},
                          {"price", 12.5},
                          {"nested", {{"z", Json::array({1, 2})}, {"a", "\xC3\xA9"}}}};
    // The two compact forms differ in their separators: this one puts a blank after each comma and
    // colon, the canonical one puts none. Sorting must reach the nested object too, where z was
    // added before a.
    EXPECT_EQ(dump_json_sorted_compact(payload),
              R"({"action": "buy", "nested": {"a": "\u00e9", "z": [1, 2]}, "price": 12.5, "shares": 10})");
    EXPECT_EQ(dump_json_canonical(payload),
              R"({"action":"buy","nested":{"a":"\u00e9","z":[1,2]},"price":12.5,"shares":10})");
    EXPECT_EQ(dump_json_canonical(Json{{"size", 7}, {"filename", "a.exe"}}), R"({"filename":"a.exe","size":7})");
    EXPECT_EQ(dump_json_sorted_compact(Json::object()), "{}");
    EXPECT_EQ(dump_json_canonical(Json{{"a", 1e-05}, {"b", Json::array()}}), R"({"a":1e-05,"b":[]})");
}

TEST(JsonIo, ReaderAcceptsAnyLayoutAndNonFiniteWords)
{
    // The escaped slash and the upper-case hex digits are forms the golden text does not contain,
    // yet the reader must take them. A number is a real when it has a fraction or an exponent, so
    // 1E2 reads as 100.0 while -0 stays an integer.
    const Json v = parse_json_text(" \r\n{\"a\" :[ NaN ,Infinity,-Infinity, -0, 1E2, 2.50, \"\\u00E9\\/\"]}\r\n");
    ASSERT_TRUE(v.is_object());
    const Json& a = v["a"];
    EXPECT_TRUE(std::isnan(a[0].get<double>()));
    EXPECT_TRUE(std::isinf(a[1].get<double>()));
    EXPECT_LT(a[2].get<double>(), 0);
    EXPECT_TRUE(a[3].is_number_integer());
    EXPECT_EQ(a[4].get<double>(), 100.0);
    EXPECT_TRUE(a[4].is_number_float());
    EXPECT_EQ(a[6].get<std::string>(), "\xC3\xA9/");
    EXPECT_EQ(parse_json_text("\"\\ud83d\\ude80\"").get<std::string>(), "\xF0\x9F\x9A\x80");
    // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one. Read through a
    // double it would be rounded and lose its last digits.
    EXPECT_EQ(parse_json_text("18446744073709551615").get<std::uint64_t>(), 18446744073709551615ULL);
    EXPECT_EQ(parse_json_text("1e400").get<double>(), std::numeric_limits<double>::infinity());
}

TEST(JsonIo, NumbersBeyondTheRangeOfARealReadAsZeroOrInfinityByTheirSize)
{
    // Both sizes come from the digits as well as the exponent. This text is 1e-401, far below the
    // smallest double, without any exponent. The next one has a negative exponent and is still
    // 1e400 * 1e-10 = 1e390, above the largest double. Judging by the sign of the exponent alone
    // would get both wrong. The last case in the table has an exponent too large for a 64-bit
    // integer.
    const std::string tiny_plain = "0." + std::string(400, '0') + "1";
    const std::string huge_mantissa = "1" + std::string(400, '0') + "e-10";
    const std::pair<std::string, double> cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {tiny_plain, 0.0},
        {"-" + tiny_plain, -0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e+400", -std::numeric_limits<double>::infinity()},
        {huge_mantissa, std::numeric_limits<double>::infinity()},
        {"1" + std::string(400, '0') + ".5", std::numeric_limits<double>::infinity()},
        {"0.001e-999999999999999999999", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        // Some texts run to more than 400 characters, so the trace shows just their start.
        SCOPED_TRACE(text.substr(0, 24));
        const double got = parse_json_text(text).get<double>();
        EXPECT_EQ(got, expected);
        // Zero and minus zero compare equal, so the line above cannot tell them apart. The sign
        // bit is compared on its own.
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
    }
}

TEST(JsonIo, RepeatedKeyKeepsFirstPlaceAndLastValue)
{
    // The canonical text is sorted and so shows just the value, 3 instead of 1. The first place is
    // visible through the iterator, which walks the members in stored order.
    const Json v = parse_json_text(R"({"a": 1, "b": 2, "a": 3})");
    EXPECT_EQ(dump_json_canonical(v), R"({"a":3,"b":2})");
    EXPECT_EQ(v.begin().key(), "a");

    // Same rule in a large object, where members are found through an index.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    // Each pass of the loop leaves a trailing comma and blank, so these two repeats complete the
    // text. They overwrite k3 and k39 in place: the size stays 40, and k3 is still the fourth
    // member instead of moving to the end.
    text += "\"k3\": \"last\", \"k39\": true}";
    const Json big = parse_json_text(text);
    EXPECT_EQ(big.size(), 40u);
    EXPECT_EQ(big["k3"], "last");
    EXPECT_EQ(big["k39"], true);
    EXPECT_EQ(std::next(big.begin(), 3).key(), "k3");
}

TEST(JsonIo, ReaderRejectsMalformedTexts)
{
    const char* const bad[] = {
        "",
        "\xEF\xBB\xBF{}",  // byte-order mark
        "{\"a\": 1,}",     // trailing comma
        "[1 2]",
        "{} {}",            // extra data
        "\"tab\tinside\"",  // raw control character
        "\"\\x\"",          // bad escape
        "\"open",
        "nan",  // only the exact words
        "-NaN",
        "01",
        "1.",
        "{'a': 1}",
        "\"\xC3\x28\"",      // invalid UTF-8
        "\"\xED\xA0\x80\"",  // encoded surrogate
    };
    for (const char* text : bad) {
        EXPECT_THROW(parse_json_text(text), base::JsonParseError) << text;
    }
    // Nesting this deep must end in the ordinary parse error, not in an exhausted stack.
    EXPECT_THROW(parse_json_text(std::string(5000, '[') + std::string(5000, ']')), base::JsonParseError);
}

// The reason a window shows for a file that does not read ("Invalid JSON in <file>: ...") names
// what was expected and where, as Python's json module words it.
TEST(JsonIo, ReaderErrorsNameWhatAndWhere)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "Expecting value: line 1 column 1 (char 0)"},
        {"[1,]", "Expecting value: line 1 column 4 (char 3)"},
        {R"({"a": 1,})", "Expecting property name enclosed in double quotes: line 1 column 9 (char 8)"},
        {R"({"a" 1})", "Expecting ':' delimiter: line 1 column 6 (char 5)"},
        {"[1 2]", "Expecting ',' delimiter: line 1 column 4 (char 3)"},
        {"{} x", "Extra data: line 1 column 4 (char 3)"},
        {"[\"a\tb\"]", "Invalid control character at: line 1 column 4 (char 3)"},
        {std::string("[\"a\0\"]", 6), "Invalid control character at: line 1 column 4 (char 3)"},
        {R"(["a\x"])", R"(Invalid \escape: line 1 column 5 (char 4))"},
        {R"(["\u12g4"])", R"(Invalid \uXXXX escape: line 1 column 5 (char 4))"},
        {R"(["\ud800\uzz00"])", R"(Invalid \uXXXX escape: line 1 column 11 (char 10))"},
        {R"(["open)", "Unterminated string starting at: line 1 column 7 (char 6)"},
        {"[nul]", "Expecting value: line 1 column 2 (char 1)"},
        {"[-NaN]", "Expecting value: line 1 column 2 (char 1)"},
        {"[Inf]", "Expecting value: line 1 column 2 (char 1)"},
        {"[NaNe5]", "Expecting ',' delimiter: line 1 column 5 (char 4)"},
        {"[1.]", "Expecting ',' delimiter: line 1 column 3 (char 2)"},
        {"1e", "Extra data: line 1 column 2 (char 1)"},
        {"\xEF\xBB\xBF{}", "Unexpected UTF-8 BOM: line 1 column 1 (char 0)"},
        {"[1, \"\xC3\x28\"]", "Invalid UTF-8: line 1 column 6 (char 5)"},
        {"{\"a\":\n  [1,\n   tru]}", "Expecting value: line 3 column 4 (char 15)"},
        // After values the reader's library refuses and this reader takes (a number beyond the
        // range of a real, a lone surrogate), the place is still that of the original text.
        {"[1e400, \"\\ud800\",\n x]", "Expecting value: line 2 column 2 (char 19)"},
        {std::string(1002, '[') + std::string(1002, ']'), "Nesting too deep: line 1 column 1002 (char 1001)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        try {
            parse_json_text(text);
            // Reached only when the call above did not throw. Without it a text wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "read without error";
        } catch (const base::JsonParseError& e) {
            EXPECT_STREQ(e.what(), expected);
        }
    }
    // The other side of the depth limit: 1001 open brackets are accepted, and the 1002nd, at char
    // 1001, is the one refused in the table.
    EXPECT_NO_THROW(parse_json_text(std::string(1001, '[') + std::string(1001, ']')));
}

// A lone surrogate escape has no UTF-8 form: it reads as U+FFFD, beside the values around it.
TEST(JsonIo, LoneSurrogateEscapesReadAsReplacementCharacter)
{
    // In the third string the second escape is a plain A, not the low half of a pair, so the first
    // half is replaced and the A is kept. The fourth is a proper pair and must remain one
    // character. The object shows the same rule for a key, beside a number that overflows to
    // infinity.
    const Json v = parse_json_text(R"(["\ud800", "a\udc00b", "\ud800\u0041", "\ud83d\ude80", {"\udfff": 1e400}])");
    EXPECT_EQ(v[0], "\xEF\xBF\xBD");
    // The literal is split because b is a hex digit and would otherwise be taken into the \xBD
    // escape. The A below is split off for the same reason.
    EXPECT_EQ(v[1], "a\xEF\xBF\xBD"
                    "b");
    EXPECT_EQ(v[2], "\xEF\xBF\xBD"
                    "A");
    EXPECT_EQ(v[3], "\xF0\x9F\x9A\x80");
    EXPECT_EQ(v[4].begin().key(), "\xEF\xBF\xBD");
    EXPECT_EQ(v[4].begin().value().get<double>(), std::numeric_limits<double>::infinity());
}

// A text too large to be copied for reading reads the same, and fails at the same place.
TEST(JsonIo, ALargeTextReadsAsASmallOne)
{
    const std::string small = dump_json_file_text(small_journal());
    // 17 MiB of blanks on each side enlarge the text without changing its value, so the result can
    // be compared with that of the small text.
    const std::string padding(17 * 1024 * 1024, ' ');
    EXPECT_EQ(dump_json_file_text(parse_json_text(padding + small + padding)), small);
    try {
        parse_json_text(padding + "[1 2]");
        ADD_FAILURE() << "read without error";
    } catch (const base::JsonParseError& e) {
        // The offset counts from the start of the whole text, padding included. Within [1 2] the
        // character that should have been a comma is at index 3.
        EXPECT_EQ(e.offset(), padding.size() + 3);
    }
}

TEST(JsonIo, InvalidUtf8IsWrittenAsReplacementCharacter)
{
    // The byte FF cannot occur in UTF-8. The writer replaces it and carries on instead of
    // throwing, and the b after it must survive.
    EXPECT_EQ(dump_json_canonical(Json("a\xFF"
                                       "b")),
              R"("a\ufffdb")");
}

TEST(JsonIo, AtomicWriteCreatesFoldersAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither of the two folders exists yet, so the write has to create both before it can place
    // the file.
    const QString path = dir.filePath("sub/deeper/journal.json");
    const base::FileResult<> written = base::write_json_file_atomic(path, small_journal());
    ASSERT_TRUE(written) << written.error().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read with QFile rather than the JSON reader, so the bytes on disk are compared before the
    // reader comes into play.
    EXPECT_EQ(file.readAll().toStdString(), kSmallJournalText);
    file.close();
    const auto read = base::read_json_file(path);
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(dump_json_file_text(*read), kSmallJournalText);
    // Only the final file is left behind.
    EXPECT_EQ(QDir(dir.filePath("sub/deeper")).entryList(QDir::Files), QStringList{"journal.json"});
}

TEST(JsonIo, ReadTellsMissingFromUnreadable)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.json");
    // A caller may treat an absent file as a normal first start, so missing() has to be true here
    // and false for the other failures below, where something does stand at the path.
    const auto none = base::read_json_file(missing);
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.missing());
    EXPECT_EQ(none.error(), QStringLiteral("File not found: %1").arg(missing));

    const QString corrupt = dir.filePath("bad.json");
    QFile f(corrupt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The object after the byte-order mark is valid, so the mark alone causes the refusal, and the
    // message has to name it.
    f.write("\xEF\xBB\xBF{\"version\": 1}");
    f.close();
    const auto read = base::read_json_file(corrupt);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.missing());
    EXPECT_TRUE(read.error().contains("BOM"));

    // A folder exists at this path but cannot be read as a file. That must be reported as a read
    // error, not as missing.
    const auto folder = base::read_json_file(dir.path());
    EXPECT_FALSE(folder);
    EXPECT_FALSE(folder.missing());
    EXPECT_TRUE(folder.error().startsWith(QStringLiteral("Cannot read "))) << folder.error().toStdString();
}

TEST(JsonIo, FailedWriteLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    ASSERT_TRUE(base::write_json_file_atomic(path, Json{{"version", 1}}));
    Json bad = Json::object();
    // JSON has no form for binary data, so this document cannot be written. The refusal must carry
    // a message and must leave the version 1 file written above in place.
    bad["blob"] = Json::binary({1, 2, 3});
    const base::FileResult<> refused = base::write_json_file_atomic(path, bad);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());
    const auto read = base::read_json_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(dump_json_canonical(*read), R"({"version":1})");
}

TEST(JsonIo, AFullDiskIsReportedWithTheSystemsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    ASSERT_TRUE(base::write_file_atomic(path, "small"));
    const QByteArray big(64 * 1024, 'x');
    // Both writers must meet the same demands. The second pass relies on the first having left the
    // small file untouched.
    for (auto write : {&base::write_file_atomic, &base::write_file_replacing}) {
        QString error;
        {
            // The limit covers the write alone and ends with this block, before the checks. The
            // message is kept in a variable declared outside so that it outlives the block. 64 KiB
            // against 4096 bytes makes the write fail part of the way through.
            ScopedFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            const base::FileResult<> written = write(path, big);
            EXPECT_FALSE(written);
            error = written.error();
        }
        // The expected words are taken from strerror at run time, since they differ between
        // systems.
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
        EXPECT_FALSE(error.contains("Unknown error")) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("small"));
    }
    // Hidden files are counted too, because a temporary whose name starts with a dot would
    // otherwise be overlooked.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST(JsonIo, ReplacingWriteNeverWritesThroughALink)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside/precious.txt");
    QDir().mkpath(dir.filePath("outside"));
    ASSERT_TRUE(base::write_file_atomic(outside, "precious"));
    const QString planted = dir.filePath("exports/kestrava_trades.csv");
    QDir().mkpath(dir.filePath("exports"));
    // The path to be written is a link to a file in another folder. A writer that opened it and
    // followed the link would overwrite the text there.
    ASSERT_TRUE(QFile::link(outside, planted));

    ASSERT_TRUE(base::write_file_replacing(planted, "a,b\r\n"));
    // The link itself must be gone and an ordinary file must stand in its place. The checks below
    // then confirm that the new text is here and the old text is still at the target.
    EXPECT_FALSE(QFileInfo(planted).isSymLink());
    QFile written(planted);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a,b\r\n"));
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("precious"));
}

TEST(JsonIo, ListFileTextInPartsIsTheWholeObjectsFileText)
{
    const Json head = {{"version", 1}, {"updated_at", "2025-01-01T00:00:00Z"}};
    const std::vector<Json> elements = {Json{{"id", "a"}, {"n", 1.5}}, Json::array({1, "\u00e9"}), Json::object()};
    // Starts at zero elements because an empty list is laid out differently: it is [] on one line,
    // with no indented lines inside.
    for (size_t count = 0; count <= elements.size(); ++count) {
        Json whole = head;
        whole["trades"] = Json::array();
        std::vector<std::string> texts;
        for (size_t i = 0; i < count; ++i) {
            whole["trades"].push_back(elements[i]);
            // Depth 2 because each element sits inside the list, which sits inside the outer
            // object. At two blanks a level its own lines start from four blanks, as in the golden
            // text.
            texts.push_back(base::dump_json_file_text_at(elements[i], 2));
        }
        // The views are taken after the last push_back. Growing the vector moves its strings, and
        // views taken earlier could be left dangling. The strings must also outlive the views.
        const std::vector<std::string_view> items(texts.begin(), texts.end());
        const base::JsonListFileText text(head, "trades", items);
        std::string joined;
        for (const std::string_view part : text.parts()) {
            joined += part;
        }
        EXPECT_EQ(joined, base::dump_json_file_text(whole)) << count;
        EXPECT_EQ(text.joined(), joined);
        EXPECT_EQ(text.size(), joined.size());
        EXPECT_EQ(base::dump_json_file_text_with_list(head, "trades", items), joined);
    }
}

TEST(JsonIo, AtomicWriteOfPartsWritesThemOneAfterAnother)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("parts.json");
    // Small parts gathered across block ends, a part larger than a block, an empty part.
    const std::string small(1000, 'a');
    const std::string large(300 * 1024, 'b');
    std::vector<std::string> numbers;
    for (int i = 0; i < 200; ++i) {
        numbers.push_back(std::to_string(i));
    }
    std::vector<std::string_view> parts;
    std::string expected;
    // The numbers between the equal runs make each position distinct, so a part that is lost,
    // repeated or swapped changes the text. The views point into the vector filled above, which
    // must not grow from here on.
    for (const std::string& number : numbers) {
        parts.emplace_back(small);
        expected += small;
        parts.emplace_back(number);
        expected += number;
    }
    parts.emplace_back(large);
    expected += large;
    parts.emplace_back("");
    parts.emplace_back("end");
    expected += "end";
    ASSERT_TRUE(base::write_file_atomic(path, parts));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string written = f.readAll().toStdString();
    EXPECT_EQ(written.size(), expected.size());
    // Compared as a bool so that a failure does not print two texts of about half a megabyte.
    EXPECT_TRUE(written == expected);
    f.close();

    // A write that stops short leaves the file as it was.
    QString error;
    {
        // The whole text is 507,693 bytes and the limit 153,600, so the write is cut off among the
        // small parts, after some data has already been accepted.
        ScopedFileSizeLimit limit(150 * 1024);
        ASSERT_TRUE(limit.active());
        const base::FileResult<> refused = base::write_file_atomic(path, parts);
        EXPECT_FALSE(refused);
        error = refused.error();
    }
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The full old length shows that the failed write neither shortened nor replaced the file.
    EXPECT_EQ(f.readAll().size(), static_cast<qsizetype>(expected.size()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A write over an existing file holds the old one open across the rename and lets it go later;
// whatever stands at the path, the write neither waits on it nor leaves anything but the new text.
TEST(JsonIo, AtomicWriteOverAnythingStandingAtThePathEndsWithTheNewText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    const std::string large(3 * 1024 * 1024, 'x');
    // The first pass writes to an empty path and the second replaces a file of more than 3 MiB.
    // The differing ends show which text is in place.
    for (const char* text : {"first", "second"}) {
        ASSERT_TRUE(base::write_file_atomic(path, {std::string_view(large), std::string_view(text)}));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().endsWith(text));
    }
#if defined(Q_OS_UNIX)
    // A pipe at the path: opening it to hold it must not wait for a writer.
    const QString pipe = dir.filePath("pipe.json");
    // Opening a pipe for reading normally blocks until another process opens it for writing, and
    // nothing here does that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A writer of its own, left behind should it hang, so that the test fails instead of waiting.
    auto done = std::make_shared<std::promise<bool>>();
    // The promise is shared and the path copied into the thread, so both stay valid if the test
    // ends first. A future from std::async would wait for the task in its destructor and hang the
    // test after all.
    std::future<bool> write = done->get_future();
    std::thread([done, pipe] { done->set_value(base::write_file_atomic(pipe, QByteArray("{}")).ok()); }).detach();
    ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    write.get();  // replaced or refused, as the file layer decides; never a hang
#endif
}
