/*
 * Composes the logo's path without checking that the file is there.
 */
#include "kestrava/ui/shell/program_logo.h"

#include "shared/legal_texts.h"

namespace kestrava {

QString program_logo_path()
{
    return shared::program_folder() + QStringLiteral("/brelmo_logo_smaller.png");
}

}  // namespace kestrava
