#include "kestrava/journal/journal_readability.h"

#include "support/temp_tree.h"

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

}  // namespace
