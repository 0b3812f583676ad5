/*
 * Formats log records into lines and writes them to a file or to standard error. The spdlog base
 * class calls sink_it_ and flush_ with the sink's own mutex held, and the functions ending in
 * _locked rely on that. File sinks also enter themselves in a process-wide registry, through which
 * reopen_all_log_files reaches them. A file that could not be opened again leaves file_ null, and
 * the next record retries.
 */
#include "shared/log_sinks.h"

#include "base/security.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <stdexcept>
#include <vector>

namespace shared {
namespace {

// Guards g_file_sinks. The list does not own the sinks; each one adds itself in its constructor
// and removes itself in its destructor.
std::mutex g_registry_mutex;
std::vector<FileLogSink*> g_file_sinks;

std::string local_timestamp(std::chrono::system_clock::time_point when, bool with_millis)
{
    const std::time_t secs = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#if defined(_WIN32)
    // The Windows function takes its arguments in the opposite order to the POSIX one.
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    if (!with_millis) {
        return buf;
    }
    // The remainder is the part below one second, padded to three digits: 7 ms prints as ",007".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    return fmt::format("{},{:03d}", buf, static_cast<int>(millis));
}

void remove_if_exists(const QString& path)
{
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

}  // namespace

const char* printed_level_name(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::critical:
        return "CRITICAL";
    case spdlog::level::err:
        return "ERROR";
    case spdlog::level::warn:
        return "WARNING";
    case spdlog::level::info:
        return "INFO";
    case spdlog::level::debug:
        return "DEBUG";
    case spdlog::level::trace:
        return "TRACE";
    default:
        return "NOTSET";
    }
}

std::string LogLineFormat::format(const spdlog::details::log_msg& msg) const
{
    std::string line = fmt::format("{} {} [{}] ", local_timestamp(msg.time, with_millis), printed_level_name(msg.level),
                                   std::string_view(msg.logger_name.data(), msg.logger_name.size()));
    line.append(msg.payload.data(), msg.payload.size());
    // Redaction runs on the finished line, so the logger name is covered as well as the message.
    // The sinks add the line break afterwards.
    return redact ? base::redact_secrets_utf8(line) : line;
}

FileLogSink::FileLogSink(QString path, LogLineFormat format, std::int64_t max_bytes, int backup_count)
    : path_(std::move(path)), format_(format), max_bytes_(max_bytes), backup_count_(backup_count)
{
    // Called without the mutex, as no other thread can know the object yet. The folder must
    // already exist; only reopen creates it.
    open_locked();
    if (file_ == nullptr) {
        throw std::runtime_error("Cannot open log file: " + path_.toStdString());
    }
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    // Registered only after the open succeeded: a throwing constructor runs no destructor, so an
    // earlier entry would be left dangling.
    g_file_sinks.push_back(this);
}

FileLogSink::~FileLogSink()
{
    {
        // Leaves the registry before the file is closed; this waits for a running
        // reopen_all_log_files to finish.
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        g_file_sinks.erase(std::remove(g_file_sinks.begin(), g_file_sinks.end(), this), g_file_sinks.end());
    }
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void FileLogSink::open_locked()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    file_ = std::fopen(QFile::encodeName(path_).constData(), "ab");
    size_ = 0;
    if (file_ != nullptr) {
        // The position right after opening for append need not be the end, so it is moved there
        // before it is read. Content from earlier runs thus counts towards the size limit.
        std::fseek(file_, 0, SEEK_END);
        size_ = std::ftell(file_);
    }
}

void FileLogSink::reopen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    open_locked();
}

void FileLogSink::roll_over_locked()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (backup_count_ > 0) {
        // Runs from the highest number down so that no backup overwrites one not yet moved. With
        // backup_count 3: .2 becomes .3, .1 becomes .2, then the current file becomes .1, and the
        // old .3 is gone.
        for (int n = backup_count_ - 1; n >= 1; --n) {
            const QString from = path_ + QStringLiteral(".%1").arg(n);
            if (QFileInfo::exists(from)) {
                const QString to = path_ + QStringLiteral(".%1").arg(n + 1);
                // QFile::rename does not overwrite, so the target has to go first.
                remove_if_exists(to);
                QFile::rename(from, to);
            }
        }
        const QString first = path_ + QStringLiteral(".1");
        remove_if_exists(first);
        QFile::rename(path_, first);
    }
    // Without backups "wb" empties the file. With backups "ab" keeps the content should the rename
    // have failed; the size read below is then still large, and the next record tries the
    // roll-over again.
    file_ = std::fopen(QFile::encodeName(path_).constData(), backup_count_ > 0 ? "ab" : "wb");
    size_ = 0;
    if (file_ != nullptr) {
        std::fseek(file_, 0, SEEK_END);
        size_ = std::ftell(file_);
    }
}

void FileLogSink::sink_it_(const spdlog::details::log_msg& msg)
{
    std::string line = format_.format(msg);
    line.push_back('\n');
    const auto length = static_cast<std::int64_t>(line.size());
    // With a limit of 1000 and 950 bytes written, a line of 50 bytes (line break included) rolls
    // over, one of 49 does not. A line longer than the limit is still written to an empty file.
    if (max_bytes_ > 0 && size_ > 0 && size_ + length >= max_bytes_) {
        roll_over_locked();
    }
    if (file_ == nullptr) {
        open_locked();  // a failed roll-over or reopen: try again with this record
        if (file_ == nullptr) {
            throw spdlog::spdlog_ex("cannot write log file " + path_.toStdString());
        }
    }
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        throw spdlog::spdlog_ex("failed writing log file " + path_.toStdString());
    }
    size_ += length;
}

void FileLogSink::flush_()
{
    if (file_ != nullptr) {
        std::fflush(file_);
    }
}

void StderrLogSink::sink_it_(const spdlog::details::log_msg& msg)
{
    std::string line = format_.format(msg);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void StderrLogSink::flush_()
{
    std::fflush(stderr);
}

// Takes the registry mutex first and each sink's mutex second. Code holding a sink's mutex must
// therefore not take the registry mutex, or the two could deadlock.
void reopen_all_log_files()
{
    // Held throughout so that no sink is destroyed while it is being reopened.
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    for (FileLogSink* sink : g_file_sinks) {
        sink->reopen();
    }
}

}  // namespace shared
