#pragma once
// A file's bytes read into memory of their own, for as long as the records read from them hold
// parts of them as text (the journal's and the "What IF?" scenarios' stores). The copy is made
// with read(2) (a large file in a few parts read side by side), into memory that faults in large
// pages where the system offers them (a large file otherwise costs one page fault per 4 KB). The
// file itself is never mapped: another program truncating it would fault the reader.
// A large file's memory is held in stretches of two megabytes, each of which a value viewing part
// of it may keep alive alone (keeper()): once the FileBytes and every keeper of a stretch are gone,
// that stretch goes back to the system, so that a store moving its records off the bytes one after
// another frees them as it goes instead of holding the whole file to the end.
#include "base/file_result.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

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
    // What keeps `part`, a stretch of text(), alive: the memory holding it, without the rest of
    // a large file.
    std::shared_ptr<const void> keeper(std::string_view part) const;

private:
    // Room for at least `capacity` bytes, keeping the first `keep` of the present room.
    bool reserve(size_t capacity, size_t keep);
    void release();
    // Hands the memory over to stretches of its own, once the bytes are all in.
    void hold_in_stretches();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mapped_ = 0;                                   // bytes mapped at data_ (0: data_ came from new[])
    std::vector<std::shared_ptr<const void>> stretches_;  // once the bytes are all in: they own the memory
};

// Texts written one after another into memory held as a large file's bytes are: in stretches of
// large pages, each going back to the system once every value viewing into it has let go. A
// store writes the texts of its records there anew, each record moving from the memory it viewed
// before, so that the old memory goes stretch by stretch as the new fills.
class TextStretches {
public:
    // `size`: about how many bytes all the texts take (the last few megabytes of them go to
    // ordinary memory).
    explicit TextStretches(size_t size);

    // `pieces` joined, written after the texts before: where they stand, and what keeps them alive.
    struct Written {
        std::string_view text;
        std::shared_ptr<const void> keeper;
    };
    Written write(const std::vector<std::string_view>& pieces);

private:
    size_t size_;           // bytes still to come
    char* next_ = nullptr;  // where the next text goes in the present stretch
    size_t room_ = 0;       // bytes left there
    std::shared_ptr<const void> stretch_;
};

// What keeps a text alive for the values that view parts of it (base::SharedJson::from_file_text,
// a record's text): one holder of the whole text, or a file's bytes, which keep each part alive on
// its own (FileBytes::keeper).
class TextKeeper {
public:
    TextKeeper() = default;
    TextKeeper(std::nullptr_t) {}  // NOLINT: implicit, as a null holder converts
    TextKeeper(std::shared_ptr<const FileBytes> bytes) : bytes_(bytes.get()), whole_(std::move(bytes)) {}  // NOLINT
    // One holder for the whole text.
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, FileBytes>>>
    TextKeeper(std::shared_ptr<T> whole) : whole_(std::move(whole))  // NOLINT: implicit on purpose
    {}

    // What keeps `part`, a stretch of the text, alive.
    std::shared_ptr<const void> of(std::string_view part) const { return bytes_ ? bytes_->keeper(part) : whole_; }

private:
    const FileBytes* bytes_ = nullptr;
    std::shared_ptr<const void> whole_;
};

}  // namespace base
