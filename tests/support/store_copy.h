#pragma once
// A second copy of the program's stores in a process of its own (support/tools/store_copy_main.cpp,
// built beside the test programs), for tests of two processes writing one data file, and what the
// copies left in the file. Include as "support/store_copy.h".
//
//   test_support::StoreCopy copy({"journal", path, "B", "100"});
//   copy.go();                  // it starts saving
//   EXPECT_TRUE(copy.finish()); // it saved every one
//   const auto by_id = test_support::stored_by_id(path, "trades", "trade_id");
//   EXPECT_EQ(test_support::saves_not_stored_once(by_id, {"B"}, 100), 0);
#include "base/json.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

class StoreCopy {
public:
    // Starts `store_copy` with `arguments`, in this process's environment.
    explicit StoreCopy(const QStringList& arguments);
    ~StoreCopy();
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;

    bool started() const { return started_; }
    // Lets it begin its saves.
    void go();
    // Until it printed `line` on its standard output; false when it ended or `timeout_ms` passed.
    bool wait_for_line(const QByteArray& line, int timeout_ms);
    // Until it ended on its own: true when it ended with 0. What it printed on standard error is in
    // errors().
    bool finish(int timeout_ms = 120000);
    QString errors() const { return errors_; }
    // Kill -9.
    void kill_hard();

private:
    QProcess process_;
    bool started_ = false;
    QString errors_;
};

// Copies started with `first` and `second` at once, let go together and waited for until both
// ended.
struct TwoCopiesRun {
    bool started = false;   // both started (else neither was let go)
    bool first_ok = false;  // it ended with 0: every one of its saves went through
    QString first_errors;   // what it printed on standard error
    bool second_ok = false;
    QString second_errors;
};
TwoCopiesRun run_two_copies_at_once(const QStringList& first, const QStringList& second);

// The records of the data file at `path` by their ids, as stored: the members of its array `list`
// ("trades", "scenarios"), each under its member `id` ("trade_id", "scenario_id").
std::multimap<std::string, Json> stored_by_id(const QString& path, const char* list, const char* id);

// How many of the saves of the copies named `prefixes`, `count` each (the ids <prefix>-0 to
// <prefix>-<count - 1>), are not stored exactly once.
int saves_not_stored_once(const std::multimap<std::string, Json>& by_id, const std::vector<std::string>& prefixes,
                          int count);

// `save` made in this process while a copy started with `hold_arguments` ("hold-journal" or
// "hold-scenarios" and the file) holds the file's write lock in the middle of a write; half a second
// later that copy is killed (-9). The stores' wait for the lock (JournalWriteLock::set_wait) is
// the caller's, and should outlast the kill by far.
struct SaveAfterKill {
    bool held = false;         // the copy said it held the lock (else nothing was saved)
    QString holder_errors;     // what the copy printed on standard error, when it did not
    bool waited = false;       // the save was still waiting when the copy was killed
    bool ended = false;        // the save ended within 10 s of the kill
    std::exception_ptr error;  // what the save threw
    qint64 elapsed_ms = 0;     // from the save's start to its end, or to the end of the 10 s
};
SaveAfterKill save_while_a_killed_copy_holds_the_lock(const QStringList& hold_arguments,
                                                      const std::function<void()>& save);

}  // namespace test_support
