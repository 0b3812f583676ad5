#pragma once
// The operating system's own error box, for failures before any window of ours can exist.
#include <QString>

namespace platform {

// Shows a blocking error box with an OK button. Returns false when the platform has no such
// facility (Linux: the caller writes the message to standard error instead).
bool show_error_message_box(const QString& title, const QString& text);

}  // namespace platform
