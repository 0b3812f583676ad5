#include "kestrava/journal/journal_cache.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace kestrava;

TEST(JournalDigest, EqualForEqualTextsHoweverSplitAndDifferentForOneChangedByte)
{
    // Longer than a few digest blocks, so splits fall inside and across them; the longer text's
    // blocks are hashed on several threads.
    for (const size_t length : {size_t(300 * 1024), size_t(5 * 1024 * 1024 + 12345)}) {
        std::string text;
        for (int i = 0; text.size() < length; ++i) {
            text += "{\"trade_id\": \"" + std::to_string(i) + "\"},\n";
        }
        const JournalDigest whole = journal_digest({text});
        const std::string_view view(text);
        for (const size_t cut : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(100000), text.size()}) {
            EXPECT_EQ(journal_digest({view.substr(0, cut), view.substr(cut)}), whole) << cut;
        }
        std::vector<std::string_view> small_parts;
        for (size_t at = 0; at < text.size(); at += length / 40 + 7) {
            small_parts.push_back(view.substr(at, length / 40 + 7));
        }
        EXPECT_EQ(journal_digest(small_parts), whole);
        // Empty parts anywhere change nothing.
        EXPECT_EQ(journal_digest({view.substr(0, 65536), {}, {}, view.substr(65536, 10), {}, view.substr(65546), {}}),
                  whole);
        // Parts of seven bytes for the first 300 KB, then the rest in one.
        std::vector<std::string_view> tiny_parts;
        size_t next = 0;
        for (; next + 7 <= 300 * 1024; next += 7) {
            tiny_parts.push_back(view.substr(next, 7));
        }
        tiny_parts.push_back(view.substr(next));
        EXPECT_EQ(journal_digest(tiny_parts), whole);

        for (const size_t at : {size_t(0), size_t(70000), text.size() / 2, text.size() - 1}) {
            std::string changed = text;
            changed[at] = changed[at] == 'x' ? 'y' : 'x';
            EXPECT_NE(journal_digest({changed}), whole) << at;
        }
        // Two blocks swapped: the same blocks in another order.
        std::string swapped = text.substr(65536, 65536) + text.substr(0, 65536) + text.substr(2 * 65536);
        EXPECT_NE(journal_digest({swapped}), whole);
        EXPECT_NE(journal_digest({text + " "}), whole);
        EXPECT_NE(journal_digest({}), whole);
    }
}

// A version keeps a digest of its bytes, and so must read the file again to be checked, only when
// its last change came within one step of the file system's time stamps before its read began:
// two seconds where the change time holds whole seconds, else 20 ms. A version without a digest
// is current while its identity is; one with a digest is not while its file cannot be read.
TEST(FileVersion, KeepsADigestOnlyForAChangeWithinOneTimeStampStepOfTheRead)
{
    const qint64 now = file_clock_ns();
    const qint64 whole_second = now / 1'000'000'000 * 1'000'000'000;
    struct Case {
        const char* what;
        qint64 changed_ns;
        qint64 read_began_ns;
        bool checks_bytes;
    };
    const Case cases[] = {
        {"fine time stamps, changed 5 ms before", now - 5'000'000 - 1, now, true},
        {"fine time stamps, changed 200 ms before", now - 200'000'000 - 1, now, false},
        {"fine time stamps, changed an hour before", now - 3'600'000'000'000 - 1, now, false},
        {"fine time stamps, a change 200 ms ago and a read begun 5 ms after it", now - 200'000'000 - 1,
         now - 195'000'000 - 1, true},
        {"whole seconds, changed a second before", whole_second - 1'000'000'000, whole_second, true},
        {"whole seconds, changed three seconds before", whole_second - 3'000'000'000, now, false},
    };
    const QString missing = QStringLiteral("/nonexistent/kestrava/trade_journal.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalFileIdentity identity;
        identity.size = 4;
        identity.mtime_ns = c.changed_ns;
        identity.ctime_ns = c.changed_ns;
        identity.inode = 7;
        FileVersion version(identity, {std::string_view("text")}, c.read_began_ns);
        EXPECT_EQ(version.current(missing, identity), !c.checks_bytes);
        JournalFileIdentity other = identity;
        other.size = 5;
        EXPECT_FALSE(version.current(missing, other));
    }
}
