#include "platform/app_user_model.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace platform {

void set_app_user_model_id(const char* id)
{
#if defined(Q_OS_WIN)
    // Looked up at run time: the call does not exist on every Windows version.
    using SetIdFn = HRESULT(WINAPI*)(PCWSTR);
    if (HMODULE shell = LoadLibraryW(L"Shell32.dll")) {
        if (auto fn = reinterpret_cast<SetIdFn>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID"))) {
            fn(reinterpret_cast<PCWSTR>(QString::fromUtf8(id).utf16()));
        }
    }
#else
    Q_UNUSED(id);
#endif
}

}  // namespace platform
