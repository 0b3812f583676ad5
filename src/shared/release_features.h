#pragma once
// Build facts shared by every package: whether this is the packaged program, the on/off rule of
// environment switches, and the update trust fixed at build time.
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace shared {

inline constexpr char ROBINHOOD_INTEGRATION_ENV[] = "VANTRELAPP_ENABLE_ROBINHOOD_INTEGRATION";

// True when the variable, trimmed and lower-cased, is "1", "true", "yes" or "on".
bool truthy_env(const char* name);

// True for the packaged program; false for a development build run against its source tree.
bool is_frozen_build();

// Tests only: force is_frozen_build() to an answer (std::nullopt restores the build's own).
void set_frozen_build_override(std::optional<bool> frozen);

// A packaged build never offers the broker integration; a development build follows the switch.
bool robinhood_integration_enabled();

// Host names (lower case) that may serve update packages; empty when the build names none.
QStringList allowed_update_hosts();

// Trusted update signing keys: key id -> base64 of a raw 32-byte Ed25519 public key.
std::map<QString, QString> trusted_update_keys();

}  // namespace shared
