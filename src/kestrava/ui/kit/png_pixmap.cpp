#include "kestrava/ui/kit/png_pixmap.h"

#include <QImage>
#include <QImageReader>

namespace kestrava {

QPixmap load_png_pixmap(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace kestrava
