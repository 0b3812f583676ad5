/*
 * Turns a Location value into an absolute web address and decides whether a request may go on
 * there. The decision compares scheme, host and port with those of the origin, and each doubt ends
 * in a refusal. The functions keep no state.
 */
#include "net/redirect_policy.h"

#include <QUrl>

namespace net {

namespace {

bool web_scheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int default_port(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

}  // namespace

std::string resolve_redirect(const std::string& current, const std::string& location)
{
    const QUrl base(QString::fromStdString(current));
    const QUrl target = base.resolved(QUrl(QString::fromStdString(location)));
    // A Location may name another scheme, such as ftp, or resolve to no host; both give the empty
    // string.
    if (!target.isValid() || !web_scheme(target.scheme().toLower()) || target.host().isEmpty()) {
        return {};
    }
    return target.toString(QUrl::FullyEncoded).toStdString();
}

bool redirect_allowed(RedirectPolicy policy, const std::string& origin, const std::string& target)
{
    if (policy == RedirectPolicy::none) {
        return false;
    }
    const QUrl from(QString::fromStdString(origin));
    const QUrl to(QString::fromStdString(target));
    const QString from_scheme = from.scheme().toLower();
    const QString to_scheme = to.scheme().toLower();
    if (!to.isValid() || !web_scheme(to_scheme) || !web_scheme(from_scheme)) {
        return false;
    }
    // The empty check comes first because two addresses without a host would otherwise compare as
    // equal.
    if (to.host().isEmpty() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (from_scheme == QLatin1String("https") && to_scheme != QLatin1String("https")) {
        return false;
    }
    // A port left out counts as the scheme's default, so https without a port and https with :443
    // match.
    const int from_port = from.port(default_port(from_scheme));
    const int to_port = to.port(default_port(to_scheme));
    // Reached with differing schemes only for http to https, the opposite step having been refused
    // above. From port 8080 to 443 is refused, from 80 to 443 allowed.
    if (from_scheme != to_scheme) {
        // http to https: only the plain move from the default port to the default TLS port.
        return from_port == 80 && to_port == 443;
    }
    return from_port == to_port;
}

std::string redacted_url(const std::string& url)
{
    return QUrl(QString::fromStdString(url))
        .toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toStdString();
}

}  // namespace net
