#pragma once
// For the tests that check a library is loaded only when first needed: whether a shared library
// is mapped into this process, and a damaged copy of one found first on the library path by the
// fresh runs of the program that a death test starts.
#include "support/scoped_env.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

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

// While it lives, LD_LIBRARY_PATH names a folder holding a file `soname` that is no library.
class DamagedLibraryFirst {
public:
    explicit DamagedLibraryFirst(const char* soname)
    {
        QFile damaged(dir_.filePath(QString::fromLatin1(soname)));
        ready_ = dir_.isValid() && damaged.open(QIODevice::WriteOnly) && damaged.write("not a library") > 0;
        damaged.close();
        env_.set("LD_LIBRARY_PATH", dir_.path());
    }
    bool ready() const { return ready_; }

private:
    QTemporaryDir dir_;
    ScopedEnv env_;
    bool ready_ = false;
};
