// A bare Qt Widgets window in a program of its own, linked with Qt Widgets alone: the reference
// the windows bench sets the program's start over an empty journal against. With --with-text it
// shows one line of text in Qt's default font, to show what starting the font system and drawing
// a first text add to it. Started by windows_bench; it prints the moment its main() began and,
// once painted, the moment its first paint ended, then exits.
#include "support/first_paint.h"

#include <cstring>

int main(int argc, char** argv)
{
    kestrava::bench::print_main_reached();
    kestrava::bench::run_bare_window(argc, argv, argc > 1 && std::strcmp(argv[1], "--with-text") == 0);
}
