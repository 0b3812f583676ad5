#pragma once
// The moment a window's first paint is drawn, for the benches that time a fresh process from its
// start to its first window, and the bare window the windows bench sets our start against. Needs
// nothing but Qt Widgets, so that the bare window's own program is built with it alone.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kestrava::bench {

using PaintClock = std::chrono::steady_clock;

inline double ms_between(PaintClock::time_point from, PaintClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sees the first paint of a window. Its children are painted in the same pass, right after it
// (a few milliseconds not counted); work the window posts for later is not counted either.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window) { window->installEventFilter(this); }
    bool painted = false;
    PaintClock::time_point painted_at;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            painted_at = PaintClock::now();
        }
        return false;
    }
};

// Runs the events until `done`, or for `timeout_ms`; false on the time-out.
inline bool run_until(const std::function<bool()>& done, int timeout_ms = 120000)
{
    const auto start = PaintClock::now();
    while (!done()) {
        if (ms_between(start, PaintClock::now()) > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Shows `window` and returns the moment its first paint has been drawn.
inline PaintClock::time_point show_until_painted(QWidget* window)
{
    PaintWatch watch(window);
    window->show();
    run_until([&] { return watch.painted; });
    return watch.painted_at;
}

// Prints this moment as "`key`=" in nanoseconds on the system's steady clock, which the parent
// that started this process reads too. Buffered: it costs the start it times no system call.
inline void print_moment(const char* key)
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(PaintClock::now().time_since_epoch());
    std::printf("%s=%lld\n", key, static_cast<long long>(now.count()));
}

// The first thing a child's main() does: the moment the program and its libraries were loaded
// and their static objects made, as "main_at_ns".
inline void print_main_reached()
{
    print_moment("main_at_ns");
}

// Shows `window`, prints the moment its first paint pass has ended as "shown_at_ns" and ends the
// process at once: what the parent times is the start to the window on the screen, without the
// process's end.
[[noreturn]] inline void show_painted_and_exit(QWidget* window)
{
    show_until_painted(window);
    print_moment("shown_at_ns");
    std::fflush(stdout);
    std::_Exit(0);
}

// The bare window of the windows bench's reference, shown until painted, then a quick exit;
// `with_text` adds one line of text in Qt's default font.
[[noreturn]] inline void run_bare_window(int argc, char** argv, bool with_text)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 860);
    if (with_text) {
        (new QLabel(QStringLiteral("Journal. Review. Improve."), &window))->move(16, 16);
    }
    show_painted_and_exit(&window);
}

}  // namespace kestrava::bench
