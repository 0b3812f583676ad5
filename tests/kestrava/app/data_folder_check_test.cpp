/*
 * Probes data folders for writing: no value back means files can be stored there, otherwise the
 * returned reason is put into the warning text.
 */
#include "kestrava/app/data_folder_check.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DataFolderCheck, AFolderThatCannotHoldFilesIsNamedWithItsReason)
{
    QTemporaryDir tmp;
    EXPECT_FALSE(kestrava::data_folder_write_problem(tmp.filePath("fresh/data")).has_value());
    // Hidden is in the filter so that a dot file left behind by the probe would fail this.
    EXPECT_TRUE(QDir(tmp.filePath("fresh/data")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    write_text_file(tmp.filePath("blocked"), "a file, not a folder");
    const auto problem = kestrava::data_folder_write_problem(tmp.filePath("blocked"));
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, QStringLiteral("a file stands where the folder should be"));
    // A path below a file fails too; only that a reason exists is checked, not its wording.
    EXPECT_FALSE(kestrava::data_folder_write_problem(tmp.filePath("blocked/data")) == std::nullopt);
    EXPECT_EQ(kestrava::data_folder_warning_text("/x/data", *problem),
              QStringLiteral("Nothing can be saved: the data folder /x/data cannot be written (a file stands where "
                             "the folder should be)."));
}

}  // namespace
