#pragma once
// A second copy of the program's stores in a process of its own (support/tools/store_copy_main.cpp,
// built beside the test programs), for tests of two processes writing one data file.
// Include as "support/store_copy.h".
//
//   test_support::StoreCopy copy({"journal", path, "B", "100"});
//   copy.go();                  // it starts saving
//   EXPECT_TRUE(copy.finish()); // it saved every one
#include <QProcess>
#include <QString>
#include <QStringList>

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

}  // namespace test_support
