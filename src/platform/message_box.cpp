/*
 * Shows a Windows message box without an owner window; elsewhere it only answers false, so the
 * caller must report the error itself.
 */
#include "platform/message_box.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace platform {

bool show_error_message_box(const QString& title, const QString& text)
{
#if defined(Q_OS_WIN)
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.utf16()), reinterpret_cast<LPCWSTR>(title.utf16()),
                MB_OK | MB_ICONERROR);
    return true;
#else
    Q_UNUSED(title);
    Q_UNUSED(text);
    return false;
#endif
}

}  // namespace platform
