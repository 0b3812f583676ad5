#pragma once
// The operating system's certificate trust, as the program's TLS connections use it.
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Makes TLS verification in the process use the operating system's certificate store.
// Returns whether that is in effect. On Linux libcurl and OpenSSL already verify against the
// system store, so there is nothing to inject.
bool inject_os_trust_store();

// Path of a readable PEM bundle of trusted root authorities, or nothing: the first of the places
// Linux systems keep one that holds a file, else the file `library_default` names (the TLS
// library's own default), which is asked only then: asking may load that library.
std::optional<QString> locate_ca_bundle(const std::function<QString()>& library_default = {});

}  // namespace platform
