#pragma once
// The sinks of the program's log: a file sink (append; rotating when given a size limit) and a
// standard-error sink. Each formats its own lines as
//   "YYYY-MM-DD HH:MM:SS LEVEL [logger] message"
// (optionally with ",mmm" milliseconds) and, when asked, redacts secrets from the whole text.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>

namespace shared {

struct LogLineFormat {
    bool with_millis = false;  // "2025-03-04 09:15:02,417" instead of "2025-03-04 09:15:02"
    bool redact = true;        // pass the whole record through redact_secrets

    std::string format(const spdlog::details::log_msg& msg) const;
};

// Printed level names: CRITICAL, ERROR, WARNING, INFO, DEBUG.
const char* printed_level_name(spdlog::level::level_enum level);

class FileLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Opens (creating when missing) `path` for appending; throws std::runtime_error when it
    // cannot. With max_bytes > 0 the file rolls over to path.1 ... path.<backup_count> before a
    // record that would bring it to max_bytes or more; an empty file never rolls over.
    FileLogSink(QString path, LogLineFormat format, std::int64_t max_bytes = 0, int backup_count = 0);
    ~FileLogSink() override;

    const QString& path() const { return path_; }
    bool rotating() const { return max_bytes_ > 0; }

    // Closes and opens the file again (re-creating its folder), e.g. after the folder was removed.
    void reopen();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void open_locked();
    void roll_over_locked();

    QString path_;
    LogLineFormat format_;
    std::int64_t max_bytes_;
    int backup_count_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
};

class StderrLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit StderrLogSink(LogLineFormat format) : format_(format) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    LogLineFormat format_;
};

// Reopens every file sink of the process (see FileLogSink::reopen).
void reopen_all_log_files();

}  // namespace shared
