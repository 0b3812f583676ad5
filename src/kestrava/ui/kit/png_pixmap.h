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

// The first PNG read of a process also sets the image reader up, which took about a tenth of the
// main window's making on the GUI thread. This reads the picture at `path` on a thread of its
// own, from its making on, while the program starts. While it lives, load_png_pixmap(path) takes
// that picture (waiting for the read if it has not ended) instead of reading the file again; where
// no thread can be started it reads nothing, and load_png_pixmap reads the file as usual. Its end
// waits for the read, so the read never outlives it: make it once the application exists, one per
// path at a time, and end it before the application ends.
class PngReadAhead {
public:
    explicit PngReadAhead(const QString& path);
    ~PngReadAhead();
    PngReadAhead(const PngReadAhead&) = delete;
    PngReadAhead& operator=(const PngReadAhead&) = delete;

private:
    QString path_;
};

}  // namespace kestrava
