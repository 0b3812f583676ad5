#pragma once
// The program's logo: the picture the launch gate's header and the home screen's hero show.
#include <QString>

namespace kestrava {

// <program folder>/brelmo_logo_smaller.png, installed beside the executable.
QString program_logo_path();

}  // namespace kestrava
