// A bare Qt Widgets window in a program of its own, linked with Qt Widgets alone: the reference
// the windows bench sets the program's start over an empty journal against. With --with-text it
// shows one line of text in Qt's default font, to show what starting the font system and drawing
// a first text add to it. Started by windows_bench; it prints nothing and exits once painted.
#include "support/first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool with_text = argc > 1 && std::strcmp(argv[1], "--with-text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 860);
    if (with_text) {
        (new QLabel(QStringLiteral("Journal. Review. Improve."), &window))->move(16, 16);
    }
    kestrava::bench::show_until_painted(&window);
    std::fflush(stdout);
    std::_Exit(0);
}
