#include "kestrava/journal/journal_cache.h"

#include <gtest/gtest.h>

#include <string>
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
