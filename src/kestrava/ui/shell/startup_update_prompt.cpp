#include "kestrava/ui/shell/startup_update_prompt.h"

namespace kestrava {

bool prompt_pending_update_startup(QWidget* /*parent*/)
{
    return true;  // nothing is staged without the self-update workflow
}

}  // namespace kestrava
