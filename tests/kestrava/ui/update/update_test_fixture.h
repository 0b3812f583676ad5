/*
 * `SetUp` installs settings and prompts whose callbacks point back into the fixture: they record
 * into `shown` and `launches` and answer with `accept_choice` and `launch_result`. The callbacks
 * read these fields when they are called, so a test can change an answer at any time. `TearDown`
 * replaces both sets before the fixture is destroyed.
 */
#pragma once
// Shared set-up of the update workflow tests: a private data folder, a signing key trusted in
// code, message boxes answered by the test, and the workflow's settings restored afterwards.
#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include "kestrava/ui/update/update_prompts.h"
#include "kestrava/update/update_workflow_config.h"
#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/update_files.h"
#include "upd/version_tokens.h"

namespace update_test {

struct Shown {
    // For a choice the accept button's label is appended, as in "choice:Download Update".
    QString kind;  // "choice", "information", "warning"
    QString title;
    QString text;
};

class UpdateWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        config = kestrava::UpdateWorkflowConfig::standard();
        // Stands in for launching the staged update: it counts the call and returns the result
        // chosen by the test.
        config.launch_pending = [this] {
            ++launches;
            return launch_result;
        };
        kestrava::set_update_workflow_config(config);
        kestrava::UpdatePrompts prompts;
        prompts.choice = [this](QWidget*, const QString& title, const QString& text, const QString& accept,
                                const QString&) {
            shown.push_back({QStringLiteral("choice:") + accept, title, text});
            return accept_choice;
        };
        prompts.information = [this](QWidget*, const QString& title, const QString& text) {
            shown.push_back({QStringLiteral("information"), title, text});
        };
        prompts.warning = [this](QWidget*, const QString& title, const QString& text) {
            shown.push_back({QStringLiteral("warning"), title, text});
        };
        kestrava::set_update_prompts(prompts);
    }

    void TearDown() override
    {
        // The installed callbacks capture `this` and would dangle after the test.
        kestrava::set_update_prompts({});
        kestrava::set_update_workflow_config(kestrava::UpdateWorkflowConfig::standard());
    }

    // Passes edits to `config` on to the workflow; `SetUp` has already handed over the first
    // values.
    void apply_config() { kestrava::set_update_workflow_config(config); }

    // A signed package of `version` staged in the update cache with its pending record.
    QString stage(const QString& version = QStringLiteral("1.1.30"))
    {
        // Version 1.1.30 gives kestrava_linux_0101030.tar.gz.
        const QString name = QStringLiteral("kestrava_linux_%1.tar.gz").arg(upd::version_to_compact(version));
        const QString path = QDir(upd::update_cache_dir()).filePath(name);
        // The order matters: the payload is computed from the file, so the package must exist
        // first, and the pending record comes last, once package and envelope are both in place.
        write_file_checked(path, QByteArray("package ") + version.toUtf8());
        test_support::write_envelope(path, env.key.envelope(test_support::package_payload(path, name, version)));
        const upd::PendingWriteResult r =
            upd::write_pending_update(path, QString(), version, QStringLiteral("kestrava"));
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns a path.
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return path;
    }

    test_support::UpdateTestEnv env;
    kestrava::UpdateWorkflowConfig config;
    std::vector<Shown> shown;
    bool accept_choice = false;
    int launches = 0;
    upd::LaunchResult launch_result;
};

}  // namespace update_test
