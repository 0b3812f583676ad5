#pragma once
// Whether a shared library is mapped into this process, for the tests that check a library is
// loaded only when first needed.
#include <fstream>
#include <string>

// `name` is the start of the library's file name, such as "libcurl" or "libssl.so".
inline bool library_mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/" + name) != std::string::npos) {
            return true;
        }
    }
    return false;
}
