/*
 * Runs the check worker directly on the test's thread with a base address that cannot be used, and
 * collects what its `finished` signal delivers. The failure has to arrive as an ordinary result.
 */
#include "kestrava/update/update_check_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "kestrava/update/update_workflow_config.h"
#include "support/update_test_env.h"

namespace {

// A private data folder and a trusted key; the workflow's settings restored afterwards.
class UpdateCheckWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { kestrava::set_update_workflow_config(kestrava::UpdateWorkflowConfig::standard()); }

    test_support::UpdateTestEnv env;
};

}  // namespace

TEST_F(UpdateCheckWorkerTest, ReportsAFailedCheckAsItsFailureResult)
{
    kestrava::UpdateWorkflowConfig config = kestrava::UpdateWorkflowConfig::standard();
    config.base_url = "no scheme here";
    kestrava::set_update_workflow_config(config);
    // The blanks around the version are there to be trimmed.
    kestrava::UpdateCheckWorker worker(" 1.1.21 ");
    EXPECT_EQ(worker.current_version(), "1.1.21");
    std::vector<upd::UpdateCheckResult> results;
    // A connection to a lambda without a context object is direct, so the result is stored before
    // `run` returns and no event loop is needed.
    QObject::connect(&worker, &kestrava::UpdateCheckWorker::finished,
                     [&](const upd::UpdateCheckResult& r) { results.push_back(r); });
    worker.run();
    // Exactly one result per run; as an ASSERT it also guards the `results[0]` accesses below.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].checked);
    EXPECT_FALSE(results[0].available);
    // The failure says why.
    EXPECT_TRUE(results[0].message.startsWith("Update check failed: ValueError: Invalid path"))
        << results[0].message.toStdString();
    EXPECT_EQ(results[0].detail, "exception");
}
