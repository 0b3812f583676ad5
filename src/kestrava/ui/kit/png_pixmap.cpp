#include "kestrava/ui/kit/png_pixmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace kestrava {

QPixmap load_png_pixmap(const QString& path)
{
    // Missing is an answer of its own, not a read error worth a warning.
    if (!QFile::exists(path)) {
        return QPixmap();
    }
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace kestrava
