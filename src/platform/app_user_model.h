#pragma once
// The taskbar identity that groups the program's windows (Windows only; elsewhere a no-op).

namespace platform {

void set_app_user_model_id(const char* id);

}  // namespace platform
