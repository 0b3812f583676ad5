#pragma once
// Keeping secrets out of diagnostics and off shared disks: the redaction every log line passes
// through, and an owner-only atomic file write.
#include "base/file_result.h"

#include <QString>
#include <string>
#include <string_view>

namespace base {

// Masks bearer tokens, payment-provider secret keys and the values of sensitive keys
// (password, token, api_key, ...). Authorization and cookie values are masked whole: every
// cookie pair and every credential scheme, not only the first word. Never fails.
QString redact_secrets(const QString& text);
std::string redact_secrets_utf8(std::string_view text);

// Writes `content` (UTF-8) to `path` atomically with owner-only permissions, through a temporary
// ".private-*" file in the same folder. On a failure an existing file at `path` stays as it was
// and no temporary file is left behind.
FileResult<> private_write(const QString& path, const QString& content);

}  // namespace base
