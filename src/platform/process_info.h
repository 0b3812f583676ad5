#pragma once
// Facts about the running process that the operating system provides.
#include <QString>

namespace platform {

// Absolute path of the running executable with links resolved; empty when unknown.
// Works before any Qt application object exists.
QString executable_path();

// The user's home folder. Throws std::runtime_error when it cannot be determined.
QString home_dir();

// Home folder of the named user; empty when there is no such user.
QString home_dir_of(const QString& user);

}  // namespace platform
