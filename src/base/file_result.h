#pragma once
// What base's file functions answer: the value read (nothing for a write), or the reason the file
// could not be read or written, worded to be shown as it is and naming the file. A read tells a
// file that is not there apart (missing()), since a store starts afresh where its file is missing.
#include <QString>

#include <optional>
#include <utility>

namespace base {

template <typename T = void>
class [[nodiscard]] FileResult {
public:
    FileResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose

    static FileResult failure(QString error) { return FileResult(std::move(error), false); }
    static FileResult not_found(QString error) { return FileResult(std::move(error), true); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    bool missing() const { return missing_; }
    const QString& error() const { return error_; }

    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    T& operator*() & { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

private:
    FileResult(QString error, bool missing) : error_(std::move(error)), missing_(missing) {}

    std::optional<T> value_;
    QString error_;
    bool missing_ = false;
};

template <>
class [[nodiscard]] FileResult<void> {
public:
    FileResult() = default;  // done

    static FileResult failure(QString error) { return FileResult(std::move(error)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    bool missing() const { return false; }
    const QString& error() const { return error_; }

private:
    explicit FileResult(QString error) : ok_(false), error_(std::move(error)) {}

    bool ok_ = true;
    QString error_;
};

}  // namespace base
