/*
 * Turns facts compiled into the program into answers for the rest of it. The list facts are
 * semicolon-separated text, split anew on each call. The packaged answer can be overridden at run
 * time, and the integration switch depends on it, so an override changes both.
 */
#include "shared/release_features.h"

#include "kestrava_build_facts.h"

#include <atomic>

namespace shared {
namespace {

// -1: no override, 0/1: forced answer.
std::atomic<int> g_frozen_override{-1};

// Blank items are dropped: "a; b;;" gives "a" and "b", and an empty text gives an empty list.
QStringList split_fact(const char* text)
{
    QStringList out;
    for (const QString& part : QString::fromUtf8(text).split(QLatin1Char(';'))) {
        const QString item = part.trimmed();
        if (!item.isEmpty()) {
            out.append(item);
        }
    }
    return out;
}

}  // namespace

bool truthy_env(const char* name)
{
    // An unset variable reads as an empty string and so counts as off.
    const QString value = qEnvironmentVariable(name).trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes") ||
           value == QLatin1String("on");
}

bool is_frozen_build()
{
    const int forced = g_frozen_override.load();
    if (forced >= 0) {
        return forced == 1;
    }
    return KESTRAVA_BUILD_PACKAGED != 0;
}

void set_frozen_build_override(std::optional<bool> frozen)
{
    g_frozen_override.store(frozen.has_value() ? (*frozen ? 1 : 0) : -1);
}

bool robinhood_integration_enabled()
{
    // Tested before the environment is read, so the variable has no effect in a packaged build.
    if (is_frozen_build()) {
        return false;
    }
    return truthy_env(ROBINHOOD_INTEGRATION_ENV);
}

QStringList allowed_update_hosts()
{
    QStringList hosts;
    for (const QString& host : split_fact(KESTRAVA_BUILD_ALLOWED_UPDATE_HOSTS)) {
        const QString lower = host.toLower();
        // Compared after lower-casing, so "Host;host" gives one entry; the order of first
        // appearance is kept.
        if (!hosts.contains(lower)) {
            hosts.append(lower);
        }
    }
    return hosts;
}

std::map<QString, QString> trusted_update_keys()
{
    std::map<QString, QString> keys;
    for (const QString& entry : split_fact(KESTRAVA_BUILD_TRUSTED_UPDATE_KEYS)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Skips entries without '=' (-1) and those with an empty id (0). When an id occurs twice,
        // the later entry wins.
        if (eq <= 0) {
            continue;
        }
        // Base64 may itself end in '='; only the first '=' separates the id.
        keys[entry.left(eq).trimmed()] = entry.mid(eq + 1).trimmed();
    }
    return keys;
}

}  // namespace shared
