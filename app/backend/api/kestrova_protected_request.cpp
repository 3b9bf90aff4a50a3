#include "backend/api/kestrova_protected_request.h"

#include "backend/api/client_build_attribution.h"
#include "backend/api/gateway_config.h"
#include "core/app_config.h"
#include "backend/identity/identity_host_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "platform/http_types.h"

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

} // namespace

namespace {
// The services' addresses as last parsed on this thread. Every request asks twice (as it goes and
// as it is answered); the texts are read each time, as tests and overrides change them, and parsed
// again only when they did.
struct KnownOrigins
{
    QString texts[3];
    QUrl urls[3];
};

const QUrl *knownOrigins()
{
    thread_local KnownOrigins s_known;
    const QString texts[] = {AppConfig::cloudApiOrigin(), GatewayConfig::baseUrl(), kIdentityBaseUrl()};
    for (int i = 0; i < 3; ++i) {
        if (s_known.texts[i] != texts[i]) {
            s_known.texts[i] = texts[i];
            s_known.urls[i] = QUrl(texts[i]);
        }
    }
    return s_known.urls;
}
} // namespace

bool isKestrovaProtectedRequest(const QUrl &url)
{
    static const QRegularExpression s_unprotectedPath(QStringLiteral("/(auth|password)(/|$)|password"));
    const QUrl *origins = knownOrigins();
    bool known = false;
    for (int i = 0; i < 3; ++i)
        known = known || isSameHttpOrigin(url, origins[i]);
    if (!known)
        return false;
    return !s_unprotectedPath.match(url.path()).hasMatch();
}

std::optional<QString> kestrovaBearer(const QString &authorization)
{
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
        co_return;
    }
    if (*status == 401)
        co_await KestrovaSessionAuth::instance().confirmRejection(*bearer);
    else
        co_await KestrovaSessionAuth::instance().observe(*status, *bearer);
}

void setKestrovaSessionReportsForTesting(std::shared_ptr<KestrovaSessionReports> reports)
{
    sessionReports() = std::move(reports);
}

std::optional<QString> kestrovaCachedUserAgent()
{
    if (const auto &source = userAgentSource())
        return source();
    return ClientBuildAttribution::instance().cachedUserAgent();
}

void setKestrovaUserAgentSource(std::function<std::optional<QString>()> source)
{
    userAgentSource() = std::move(source);
}
