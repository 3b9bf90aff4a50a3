/*
 * Decides which requests belong to the app's own cloud services and passes the outcome of those to
 * the session authority. observeKestrovaResponse takes the token out of the header, asks
 * isKestrovaProtectedRequest about the address and then makes one report. The reports object and
 * the User-Agent source are process-wide settings kept in function-local statics; while unset, the
 * live singletons are used.
 */
#include "api/kestrova_protected_request.h"

#include "api/client_build_attribution.h"
#include "api/gateway_config.h"
#include "core/app_config.h"
#include "core/session/kestrova_session_auth.h"

#include <QRegularExpression>

namespace {
std::function<std::optional<QString>()> &userAgentSource()
{
    static std::function<std::optional<QString>()> s_source;
    return s_source;
}

std::shared_ptr<KestrovaSessionReports> &sessionReports()
{
    static std::shared_ptr<KestrovaSessionReports> s_reports;
    return s_reports;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Ports are compared as they stand, so both addresses need withExplicitPort first.
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

int defaultPort(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return 443;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return 80;
    return -1;
}

QUrl withExplicitPort(QUrl url)
{
    // QUrl gives -1 for a port that is not written out. Filling it in makes an https address with
    // ":443" equal to the same one without it.
    if (url.port() < 0)
        url.setPort(defaultPort(url));
    return url;
}
} // namespace

bool isKestrovaProtectedRequest(const QUrl &url)
{
    // "auth" has to be a whole path segment, so "/auth/login" is excluded and "/authors" is not.
    // "password" excludes the path wherever it appears, as in "/reset-password".
    static const QRegularExpression s_unprotectedPath(QStringLiteral("/(auth|password)(/|$)|password"));
    const QUrl target = withExplicitPort(url);
    // Parsed afresh on every call: tests and overrides change the configuration.
    const QUrl origins[] = {withExplicitPort(QUrl(AppConfig::cloudApiOrigin())),
                            withExplicitPort(QUrl(GatewayConfig::baseUrl())),
                            withExplicitPort(QUrl(kIdentityBaseUrl()))};
    bool known = false;
    for (const QUrl &origin : origins)
        known = known || sameOrigin(target, origin);
    if (!known)
        return false;
    return !s_unprotectedPath.match(url.path()).hasMatch();
}

std::optional<QString> kestrovaBearer(const QString &authorization)
{
    // The match is case-sensitive and includes the space. "Bearer " with nothing after it gives an
    // empty token, not none.
    const QLatin1String prefix("Bearer ");
    if (!authorization.startsWith(prefix))
        return std::nullopt;
    return authorization.mid(prefix.size()).trimmed();
}

QCoro::Task<> observeKestrovaResponse(QUrl url, QString authorization, std::optional<int> status)
{
    const std::optional<QString> bearer = kestrovaBearer(authorization);
    if (!bearer || !status || !isKestrovaProtectedRequest(url))
        co_return;
    // Held across the wait: a test may swap the reports meanwhile.
    if (const std::shared_ptr<KestrovaSessionReports> reports = sessionReports()) {
        if (*status == 401)
            co_await reports->confirmRejection(*bearer);
        else
            co_await reports->observe(*status, *bearer);
        // Replaced reports stand in for the live authority, which is not told as well.
        co_return;
    }
    if (*status == 401)
        co_await KestrovaSessionAuth::instance().confirmRejection(*bearer);
    else
        co_await KestrovaSessionAuth::instance().observe(*status, *bearer);
}

// Passing null brings the live authority back.
void setKestrovaSessionReportsForTesting(std::shared_ptr<KestrovaSessionReports> reports)
{
    sessionReports() = std::move(reports);
}

std::optional<QString> kestrovaCachedUserAgent()
{
    // A source that is set has the last word: when it returns none, the build attribution is not
    // asked.
    if (const auto &source = userAgentSource())
        return source();
    return ClientBuildAttribution::instance().cachedUserAgent();
}

void setKestrovaUserAgentSource(std::function<std::optional<QString>()> source)
{
    userAgentSource() = std::move(source);
}
