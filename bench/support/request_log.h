#pragma once
// The file a bench's loopback quote service appends its requests to: made empty and unique under
// /tmp, removed when the bench ends. POSIX only, as the benches are.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace kestrava::bench {

class RequestLog {
public:
    // None when no file could be made; `prefix` names the bench in the file's name.
    static std::optional<RequestLog> make(const std::string& prefix)
    {
        std::string name = "/tmp/" + prefix + "_requests_XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            return std::nullopt;
        }
        ::close(fd);
        return RequestLog(std::move(name));
    }
    RequestLog(RequestLog&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;
    RequestLog& operator=(RequestLog&&) = delete;
    ~RequestLog()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    const std::string& path() const { return path_; }

private:
    explicit RequestLog(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace kestrava::bench
