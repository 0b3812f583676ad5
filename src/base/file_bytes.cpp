#include "base/file_bytes.h"

#include "base/parallel_slices.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace base {
namespace {

constexpr size_t LARGE_PAGE = size_t{2} * 1024 * 1024;
// Smaller files are read into ordinary memory: a large page for a small journal wastes more
// than its faults cost.
constexpr size_t LARGE_FILE = size_t{4} * 1024 * 1024;
// A large file is read in a few parts side by side: most of a read's time is the kernel filling
// fresh memory page by page, which several threads do at once.
constexpr unsigned MAX_READERS = 4;

#if defined(Q_OS_UNIX)
// Anonymous memory of at least `length` bytes (rounded up to whole large pages, `length` set to
// it) starting on a large-page boundary, so that every page of it can be a large one; null when
// the system refuses.
char* map_large_pages(size_t& length)
{
    const size_t rounded = (length + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void* raw = ::mmap(nullptr, rounded + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + LARGE_PAGE - 1) & ~(std::uintptr_t{LARGE_PAGE} - 1);
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const std::uintptr_t end = start + rounded + LARGE_PAGE;
    if (end > aligned + rounded) {
        ::munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    }
#if defined(MADV_HUGEPAGE)
    // Only a hint: without large pages the memory is still good, in small pages. The last, partly
    // filled large page stays in small ones: as a large page it would be resident whole, up to
    // two megabytes the file does not fill.
    if (const size_t whole = length / LARGE_PAGE * LARGE_PAGE; whole > 0) {
        ::madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    }
#endif
    length = rounded;
    return reinterpret_cast<char*>(aligned);
}

// Fills out[0, size) from the file at offset 0 in a few parts read side by side. False when any
// part came short (the file shrank or a read failed): the content is then incomplete.
bool read_in_parts(int fd, char* out, size_t size)
{
    const unsigned parts = base::text_slices(size, LARGE_FILE, MAX_READERS);
    std::vector<size_t> bounds(parts + 1, size);
    for (unsigned i = 0; i < parts; ++i) {
        // Parts meet on large-page boundaries, so no two threads fill one page.
        bounds[i] = size / parts * i / LARGE_PAGE * LARGE_PAGE;
    }
    std::atomic<bool> whole = true;
    base::run_slices(parts, [&](size_t i) {
        size_t at = bounds[i];
        while (at < bounds[i + 1] && whole.load(std::memory_order_relaxed)) {
            const ssize_t n = ::pread(fd, out + at, bounds[i + 1] - at, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                whole = false;
                return;
            }
            at += static_cast<size_t>(n);
        }
    });
    return whole;
}
#endif

// A stretch of memory, freed when its last keeper goes.
struct Stretch {
    char* data = nullptr;
    size_t length = 0;
    bool mapped = false;  // else from new[]

    Stretch(char* d, size_t l, bool m) : data(d), length(l), mapped(m) {}
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;
    ~Stretch()
    {
#if defined(Q_OS_UNIX)
        if (mapped) {
            ::munmap(data, length);
            return;
        }
#endif
        delete[] data;
    }
};

}  // namespace

FileBytes::~FileBytes()
{
    if (stretches_.empty()) {
        release();
    }
}

void FileBytes::hold_in_stretches()
{
    if (mapped_ == 0) {
        stretches_.push_back(std::make_shared<const Stretch>(data_, capacity_, false));
        return;
    }
    // The mapping is whole large pages from a large-page boundary: each stretch is one of them.
    stretches_.reserve(mapped_ / LARGE_PAGE);
    for (size_t at = 0; at < mapped_; at += LARGE_PAGE) {
        stretches_.push_back(std::make_shared<const Stretch>(data_ + at, std::min(LARGE_PAGE, mapped_ - at), true));
    }
}

std::shared_ptr<const void> FileBytes::keeper(std::string_view part) const
{
    if (stretches_.size() <= 1) {
        return stretches_.empty() ? nullptr : stretches_.front();
    }
    const auto place = [this](const char* at) {
        return std::min(static_cast<size_t>(at - data_) / LARGE_PAGE, stretches_.size() - 1);
    };
    const size_t first = place(part.data());
    const size_t last = part.empty() ? first : place(part.data() + part.size() - 1);
    if (first == last) {
        return stretches_[first];
    }
    // A part across a boundary keeps both sides.
    return std::make_shared<const std::vector<std::shared_ptr<const void>>>(stretches_.begin() + first,
                                                                            stretches_.begin() + last + 1);
}

TextStretches::TextStretches(size_t size) : size_(size) {}

TextStretches::Written TextStretches::write(const std::vector<std::string_view>& pieces)
{
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        length += piece.size();
    }
    if (length > room_) {
        // A new stretch: a large page while much is still to come (or the room a longer text
        // needs), else what is still to come, in ordinary memory. The room a text does not fill
        // at the end of a stretch is never touched, so it costs no memory.
        size_t room = size_ >= LARGE_FILE ? std::max(length, LARGE_PAGE) : std::max(length, size_);
        char* data = nullptr;
#if defined(Q_OS_UNIX)
        if (size_ >= LARGE_FILE) {
            data = map_large_pages(room);
        }
#endif
        const bool mapped = data != nullptr;
        if (!data) {
            data = new char[room];
        }
        stretch_ = std::make_shared<const Stretch>(data, room, mapped);
        next_ = data;
        room_ = room;
    }
    size_ -= std::min(size_, length);
    char* const begin = next_;
    for (const std::string_view piece : pieces) {
        if (!piece.empty()) {
            std::memcpy(next_, piece.data(), piece.size());
            next_ += piece.size();
        }
    }
    room_ -= length;
    return {std::string_view(begin, length), stretch_};
}

void FileBytes::release()
{
#if defined(Q_OS_UNIX)
    if (mapped_ != 0) {
        ::munmap(data_, mapped_);
        data_ = nullptr;
        mapped_ = 0;
        return;
    }
#endif
    delete[] data_;
    data_ = nullptr;
}

bool FileBytes::reserve(size_t capacity, size_t keep)
{
    char* room = nullptr;
    size_t mapped = 0;
#if defined(Q_OS_UNIX)
    if (capacity >= LARGE_FILE) {
        mapped = capacity;
        room = map_large_pages(mapped);
        capacity = room ? mapped : capacity;
        mapped = room ? mapped : 0;
    }
#endif
    if (!room) {
        room = new (std::nothrow) char[capacity];
        if (!room) {
            return false;
        }
    }
    if (keep > 0) {
        std::memcpy(room, data_, keep);
    }
    release();
    data_ = room;
    capacity_ = capacity;
    mapped_ = mapped;
    return true;
}

FileResult<std::shared_ptr<const FileBytes>> FileBytes::read(const QString& path)
{
    using Read = FileResult<std::shared_ptr<const FileBytes>>;
    const auto fail = [&](const QString& why) {
        return Read::failure(QStringLiteral("Cannot read %1: %2").arg(path, why));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return fail(file.errorString());
    }
    auto bytes = std::make_shared<FileBytes>();
    // One byte more than the file holds now shows the end without a second pass; a file that
    // grew while it was read gets more room.
    const qint64 expected = file.size();
    if (!bytes->reserve(static_cast<size_t>(expected > 0 ? expected : 0) + 1, 0)) {
        return fail(QStringLiteral("not enough memory"));
    }
#if defined(Q_OS_UNIX)
    // The rest (a file that grew meanwhile) and the end are found by the loop below; a file that
    // shrank is read again from its start there.
    if (static_cast<size_t>(expected) >= LARGE_FILE &&
        read_in_parts(file.handle(), bytes->data_, static_cast<size_t>(expected))) {
        bytes->size_ = static_cast<size_t>(expected);
    }
    if (!file.seek(static_cast<qint64>(bytes->size_))) {
        return fail(file.errorString());
    }
#endif
    while (true) {
        if (bytes->size_ == bytes->capacity_ && !bytes->reserve(bytes->capacity_ * 2, bytes->size_)) {
            return fail(QStringLiteral("not enough memory"));
        }
        const qint64 n = file.read(bytes->data_ + bytes->size_, static_cast<qint64>(bytes->capacity_ - bytes->size_));
        if (n < 0) {
            return fail(file.errorString());
        }
        if (n == 0) {
            break;
        }
        bytes->size_ += static_cast<size_t>(n);
    }
    bytes->hold_in_stretches();
    return Read(std::move(bytes));
}

}  // namespace base
