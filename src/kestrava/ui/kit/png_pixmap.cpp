#include "kestrava/ui/kit/png_pixmap.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

namespace kestrava {
namespace {

// A QImage, unlike a pixmap, may be made on any thread.
QImage read_png_image(const QString& path)
{
    // Missing is an answer of its own, not a read error worth a warning.
    if (!QFile::exists(path)) {
        return QImage();
    }
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

struct ReadsAhead {
    std::mutex mutex;
    QHash<QString, std::shared_future<QImage>> by_path;
};

ReadsAhead& reads_ahead()
{
    static ReadsAhead reads;
    return reads;
}

std::optional<std::shared_future<QImage>> read_ahead_of(const QString& path)
{
    ReadsAhead& reads = reads_ahead();
    const std::lock_guard<std::mutex> lock(reads.mutex);
    const auto found = reads.by_path.constFind(path);
    if (found == reads.by_path.cend()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace

QPixmap load_png_pixmap(const QString& path)
{
    const std::optional<std::shared_future<QImage>> ahead = read_ahead_of(path);
    const QImage image = ahead ? ahead->get() : read_png_image(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

PngReadAhead::PngReadAhead(const QString& path) : path_(path)
{
    std::shared_future<QImage> read;
    try {
        read = std::async(std::launch::async, read_png_image, path).share();
    } catch (const std::system_error&) {
        return;  // no thread to spare: the picture is read when it is asked for
    }
    ReadsAhead& reads = reads_ahead();
    const std::lock_guard<std::mutex> lock(reads.mutex);
    reads.by_path.insert(path_, std::move(read));
}

PngReadAhead::~PngReadAhead()
{
    std::shared_future<QImage> read;
    {
        ReadsAhead& reads = reads_ahead();
        const std::lock_guard<std::mutex> lock(reads.mutex);
        read = reads.by_path.take(path_);
    }
    if (read.valid()) {
        read.wait();
    }
}

}  // namespace kestrava
