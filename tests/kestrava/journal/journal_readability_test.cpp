/*
 * Checks which journal files are reported as unreadable and that the answer does not depend on how
 * the file is laid out. One test writes small texts by hand; the other lets the store write a
 * journal, damages one trade in it and asks again before and after the store has loaded it.
 */
#include "kestrava/journal/journal_readability.h"

#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/trade_store.h"
#include "support/temp_tree.h"

#include <memory>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(JournalReadProblem, OnlyFilesThatExistAndCannotBeReadAsAJournal)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("trade_journal.json");
    EXPECT_FALSE(kestrava::journal_read_problem(path).has_value());  // missing

    struct Case {
        QByteArray content;
        bool problem;
    };
    // A missing or null trades list counts as an empty journal, while any other type is a problem.
    // Inside the list a stray 7 alone is tolerated, but an object with a field of the wrong type
    // is not.
    const Case cases[] = {
        {"{\"version\": 1, \"trades\": []}", false},
        {"{\"version\": 1}", false},
        {"{\"trades\": null}", false},
        {"{\"trades\": [", true},
        {"[1, 2]", true},
        {"{\"trades\": 5}", true},
        {"{\"trades\": {\"a\": 1}}", true},
        {"", true},
        {"{\"trades\": [{\"trade_id\": \"a\"}, 7, {\"trade_id\": \"b\", \"thesis_tags\": 5}]}", true},
        {"{\"trades\": [{\"trade_id\": \"a\", \"option_legs\": []}, 7]}", false},
    };
    for (const Case& c : cases) {
        write_text_file(path, c.content);
        const auto problem = kestrava::journal_read_problem(path);
        EXPECT_EQ(problem.has_value(), c.problem) << c.content.toStdString();
        if (problem) {
            EXPECT_FALSE(problem->isEmpty());
        }
    }
}

TEST(JournalReadProblem, AJournalInTheStoresOwnLayoutIsJudgedAsTheWholeReadJudgesIt)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("trade_journal.json");
    const auto stock = [](const char* id) {
        return trade::TradeRecord::from_dict({{"trade_id", id}, {"symbol", "AAA"}});
    };
    kestrava::TradeStore(path).save_trades({stock("a"), stock("b")});
    QByteArray layout = read_text_file(path);
    // Makes sure the layout reader accepts this text; otherwise the test would not cover the
    // store's own layout.
    ASSERT_TRUE(kestrava::read_journal_file_layout(std::make_shared<const QByteArray>(layout), path).has_value());
    EXPECT_FALSE(kestrava::journal_read_problem(path).has_value());

    // The second trade's legs a number: the store keeps that trade aside, a rewrite would drop it.
    const qsizetype second = layout.lastIndexOf("\"option_legs\": []");
    // Both trades have empty legs. The last match must differ from the first, or the edit would
    // hit the wrong trade.
    ASSERT_GT(second, layout.indexOf("\"option_legs\": []"));
    // 17 is the length of the replaced text, brackets included.
    layout.replace(second, 17, "\"option_legs\": 5");
    write_text_file(path, layout);
    const auto problem = kestrava::journal_read_problem(path);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->startsWith("trade number 2 in it is damaged")) << problem->toStdString();

    // Read by the store, which keeps that trade aside: still named.
    EXPECT_EQ(kestrava::TradeStore(path).load_trades().size(), 1u);
    const auto after_read = kestrava::journal_read_problem(path);
    ASSERT_TRUE(after_read.has_value());
    EXPECT_EQ(*after_read, *problem);
}

}  // namespace
