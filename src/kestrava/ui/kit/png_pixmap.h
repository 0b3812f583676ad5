#pragma once
// The program's own pictures (the logo beside the executable) are PNG files. Reading one by its
// name alone makes Qt ask every image-format plugin whether it recognises the data, which loads
// them all, at start-up before the first window shows. These files are PNG by contract, so they
// are read by the built-in PNG reader directly.
#include <QPixmap>
#include <QString>

namespace kestrava {

// The PNG file at `path` as a pixmap; null when the file is missing or is no readable PNG.
QPixmap load_png_pixmap(const QString& path);

}  // namespace kestrava
