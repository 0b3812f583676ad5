#pragma once
// A file's bytes read into memory of their own, for as long as the records read from them hold
// parts of them as text (the journal's and the "What IF?" scenarios' stores). The copy is made
// with read(2) (a large file in a few parts read side by side), into memory that faults in large
// pages where the system offers them (a large file otherwise costs one page fault per 4 KB). The
// file itself is never mapped: another program truncating it would fault the reader.
#include "base/file_result.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>

namespace base {

class FileBytes {
public:
    // The whole content of the file at `path` as it is now, or the reason it could not be read
    // ("Cannot read <path>: <why>").
    static FileResult<std::shared_ptr<const FileBytes>> read(const QString& path);

    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view text() const { return {data_, size_}; }

private:
    // Room for at least `capacity` bytes, keeping the first `keep` of the present room.
    bool reserve(size_t capacity, size_t keep);
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mapped_ = 0;  // bytes mapped at data_ (0: data_ came from new[])
};

}  // namespace base
