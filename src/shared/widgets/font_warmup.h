#pragma once
// The font system started on threads of their own while the program starts. The first text the
// first window measures otherwise waits on the GUI thread while the system's font configuration
// is read and every installed font is listed, about a tenth of the start on a fast machine.
// Both steps fill process-wide caches that are safe to fill from any thread: the font
// configuration's own, and the application's font database, which Qt guards with a lock.
#include <QFont>
#include <QList>
#include <QObject>
#include <QTimer>

#include <future>

class QEvent;
class QWidget;

namespace shared {

struct AppStyleFontSizes;

// Reads the system's font configuration (no application object needed). The last copy of the
// returned future waits for the read as it ends.
[[nodiscard]] std::shared_future<void> start_font_configuration();

// Lists the installed fonts into the application's font database once `configuration` (when
// valid) is read, so the two never read it twice side by side, then looks up the fallback
// families of the style sheet's fonts and the application's, which the database keeps too. Call once the QGuiApplication
// exists; the returned future must end (its destructor waits) before the application does.
[[nodiscard]] std::future<void> start_font_database(std::shared_future<void> configuration);

// Loads the glyphs of the printable ASCII characters in the style sheet's fonts (each of its sizes,
// regular, semibold and bold, in the families the sheet gives `window`) on the calling thread,
// their shapes and their cached pictures, once `window` has painted for the first time and its
// content is in (content_ready()): one font and start per turn of the event loop, so that no
// input waits for more than a few milliseconds, and none of it beside the work the user waits
// for first. The windows opened afterwards measure and draw their first texts without loading
// each glyph from the font file as they go, which is about a tenth of opening a window full of
// text. Font engines and their glyph caches belong to the thread that uses them: make it on the
// GUI thread. A child of `window`; it deletes itself when done.
class GlyphWarmUp : public QObject {
public:
    GlyphWarmUp(QWidget* window, const AppStyleFontSizes& sizes);

    // The window shows what its user waits for.
    void content_ready();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start_when_ready();
    void next();

    QWidget* window_;  // the parent
    QList<int> points_;
    QList<QFont> fonts_;
    qsizetype step_ = 0;  // the font and the start drawn next, fonts_ times the starts
    QTimer timer_;
    bool painted_ = false;
    bool content_ready_ = false;
};

}  // namespace shared
