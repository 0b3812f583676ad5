/*
 * Drives the `store_copy` program through its pipes and checks what was left in the data file. A
 * copy is started first and released by a line on its standard input, which lets two copies begin
 * saving close together. The kill scenario instead waits for a copy to report the lock, then ends
 * it while a thread of this process saves.
 */
#include "support/store_copy.h"

#include "base/json_io.h"
#include "support/temp_tree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <future>

namespace test_support {

StoreCopy::StoreCopy(const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("store_copy")), arguments);
    started_ = process_.waitForStarted(10000);
}

StoreCopy::~StoreCopy()
{
    if (process_.state() != QProcess::NotRunning) {
        kill_hard();
    }
}

void StoreCopy::go()
{
    process_.write("go\n");
    process_.waitForBytesWritten(5000);
}

bool StoreCopy::wait_for_line(const QByteArray& line, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    QByteArray seen;
    // Output is read before the state is checked, so a line printed just before the copy ended
    // still counts. It piles up in `seen` because a line can arrive in pieces.
    while (!deadline.hasExpired()) {
        seen += process_.readAllStandardOutput();
        if (seen.split('\n').contains(line)) {
            return true;
        }
        if (process_.state() == QProcess::NotRunning) {
            return false;
        }
        // Waits in slices of 1 to 100 ms: 250 ms left gives 100, 30 gives 30, and 0 gives 1.
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
    }
    return false;
}

bool StoreCopy::finish(int timeout_ms)
{
    // The copy sees end of input on its standard input, so nothing can be sent to it after this.
    process_.closeWriteChannel();
    const bool ended = process_.waitForFinished(timeout_ms);
    errors_ = QString::fromUtf8(process_.readAllStandardError());
    if (!ended) {
        kill_hard();
        errors_ += QStringLiteral("(did not end in time)");
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

void StoreCopy::kill_hard()
{
    const qint64 pid = process_.processId();
    // QProcess gives 0 when no process runs, and kill(0, ...) would signal this test program's own
    // process group.
    if (pid > 0) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    process_.waitForFinished(10000);
}

TwoCopiesRun run_two_copies_at_once(const QStringList& first, const QStringList& second)
{
    TwoCopiesRun run;
    StoreCopy one(first);
    StoreCopy two(second);
    run.started = one.started() && two.started();
    if (!run.started) {
        return run;
    }
    one.go();
    two.go();
    run.first_ok = one.finish();
    run.first_errors = one.errors();
    run.second_ok = two.finish();
    run.second_errors = two.errors();
    return run;
}

std::multimap<std::string, Json> stored_by_id(const QString& path, const char* list, const char* id)
{
    const Json doc = base::parse_json_text(read_text_file(path).toStdString());
    // A multimap keeps records that share an id, so a save stored twice stays visible to the
    // count.
    std::multimap<std::string, Json> by_id;
    for (const Json& record : doc[list]) {
        by_id.emplace(record[id].get<std::string>(), record);
    }
    return by_id;
}

int saves_not_stored_once(const std::multimap<std::string, Json>& by_id, const std::vector<std::string>& prefixes,
                          int count)
{
    int lost = 0;
    for (const std::string& prefix : prefixes) {
        for (int i = 0; i < count; ++i) {
            // With prefix B, count 3 and stored ids B-0, B-1, B-1, the result is 2: B-1 is there
            // twice and B-2 is absent.
            lost += by_id.count(prefix + "-" + std::to_string(i)) == 1 ? 0 : 1;
        }
    }
    return lost;
}

SaveAfterKill save_while_a_killed_copy_holds_the_lock(const QStringList& hold_arguments,
                                                      const std::function<void()>& save)
{
    SaveAfterKill run;
    StoreCopy holder(hold_arguments);
    run.held = holder.wait_for_line("held", 20000);
    if (!run.held) {
        holder.finish(1000);
        run.holder_errors = holder.errors();
        return run;
    }
    QElapsedTimer waited;
    waited.start();
    // std::launch::async forces a thread; a deferred save would not start until get().
    auto saving = std::async(std::launch::async, save);
    run.waited = saving.wait_for(std::chrono::milliseconds(500)) == std::future_status::timeout;
    holder.kill_hard();
    run.ended = saving.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    run.elapsed_ms = waited.elapsed();
    if (run.ended) {
        try {
            saving.get();
        } catch (...) {
            run.error = std::current_exception();
        }
    }
    // The future's destructor joins the thread, so the return waits for the save even when `ended`
    // is false.
    return run;
}

}  // namespace test_support
