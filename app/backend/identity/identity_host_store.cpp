/*
 * Decides which base address identity calls use. load() reads the saved override into process-wide
 * state, and the address functions at the end test that value on each call, falling back to the
 * cloud API origin when it does not pass. Until load() has run there is no override to see, so it
 * must come before the first address is built.
 */
#include "backend/identity/identity_host_store.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "platform/preferences.h"

#include <QHostAddress>
#include <QUrl>

namespace {

struct HostState
{
    bool loaded = false;
    std::optional<QString> override;
};

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
HostState &state()
{
    static HostState s_state;
    return s_state;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6);
}

// The retired-host test is separate because such a host could still be in the allowed list; its
// old address then gives way to the current origin.
bool honoured(const QString &value)
{
    return !value.trimmed().isEmpty() && !IdentityHostStore::isPreviousProductionHost(value)
        && IdentityHostStore::isAllowedOverride(value);
}

} // namespace

const QString IdentityHostStore::kOverrideKey = QStringLiteral("identity_base_url_override");

QCoro::Task<> IdentityHostStore::load()
{
    HostState &s = state();
    if (s.loaded)
        co_return;
    // Set before the read, so a failed read counts as no override and is not tried again.
    s.loaded = true;
    try {
        s.override = Preferences::instance().getString(kOverrideKey);
    } catch (...) {
        s.override.reset();
    }
    // A blank value is treated as not set and causes no warning.
    if (s.override && !s.override->trimmed().isEmpty() && !honoured(*s.override))
        qCWarning(lcStartup).noquote() << "⚠️ [identity] ignoring the saved identity base-address override";
    co_return;
}

bool IdentityHostStore::isLoaded()
{
    return state().loaded;
}

std::optional<QString> IdentityHostStore::honouredOverride()
{
    const HostState &s = state();
    if (!s.override || !honoured(*s.override))
        return std::nullopt;
    return s.override->trimmed();
}

bool IdentityHostStore::isPreviousProductionHost(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.port() != -1 || parsed.hasQuery()
        || parsed.hasFragment() || !parsed.userInfo().isEmpty())
        return false;
    if (!AppConfig::values().retiredIdentityHosts.contains(parsed.host(), Qt::CaseInsensitive))
        return false;
    const QString path = parsed.path();
    return path.isEmpty() || path == QLatin1String("/") || path == QLatin1String("/v1") || path == QLatin1String("/v1/");
}

bool IdentityHostStore::isAllowedOverride(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty())
        return false;
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    if (isLoopbackHost(parsed.host()))
        return true;
    if (scheme != QLatin1String("https"))
        return false;
    // With no configured hosts, the cloud API's own host is the single one allowed.
    QStringList allowed = AppConfig::values().identityOverrideHosts;
    if (allowed.isEmpty())
        allowed.append(QUrl(AppConfig::cloudApiOrigin()).host());
    return allowed.contains(parsed.host(), Qt::CaseInsensitive);
}

void IdentityHostStore::resetForTesting()
{
    state() = HostState();
}

QString kIdentityBaseUrl()
{
    if (const std::optional<QString> override = IdentityHostStore::honouredOverride())
        return *override;
    return AppConfig::cloudApiOrigin();
}

QString kIdentityOrigin()
{
    QString base = kIdentityBaseUrl().trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/v1")))
        base.chop(3);
    return base;
}
