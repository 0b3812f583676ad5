// The bare window of bare_window, in a program that first sets up the HTTP and TLS library:
// linked with Qt Widgets and libcurl alone, it shows what loading libcurl and the libraries it
// needs adds to a start. Started by windows_bench; it prints the moment its main() began and, once
// painted, the moment its first paint ended, then exits.
#include "support/first_paint.h"

#include <curl/curl.h>

int main(int argc, char** argv)
{
    kestrava::bench::print_main_reached();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return 1;
    }
    kestrava::bench::run_bare_window(argc, argv, false);
}
