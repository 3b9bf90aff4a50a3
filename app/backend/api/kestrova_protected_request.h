#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Requests to the app's own cloud services: which ones count, and how their answers reach the
// session authority.

// The origin (scheme, host, port) is the cloud API's, the gateway's or the identity service's,
// and the path is no sign-in or password path ("/(auth|password)(/|$)|password").
bool isKestrovaProtectedRequest(const QUrl &url);

// The token of an "Authorization: Bearer <token>" value (trimmed); none for any other value.
std::optional<QString> kestrovaBearer(const QString &authorization);

// Reports the answer of a protected request sent with a bearer to the session authority: a 401
// through confirmRejection, any other status through observe. Nothing without status or bearer.
QCoro::Task<> observeKestrovaResponse(QUrl url, QString authorization, std::optional<int> status);

// Where the reports go: the session authority, unless a test installs its own.
class KestrovaSessionReports
{
public:
    virtual ~KestrovaSessionReports() = default;
    virtual QCoro::Task<> observe(int status, QString credential) = 0;
    virtual QCoro::Task<> confirmRejection(QString credential) = 0;
};
// Null restores the session authority.
void setKestrovaSessionReportsForTesting(std::shared_ptr<KestrovaSessionReports> reports);

// The app's User-Agent for protected requests, as known so far (ClientBuildAttribution's cached
// value); a source set for tests wins while it is set.
std::optional<QString> kestrovaCachedUserAgent();
void setKestrovaUserAgentSource(std::function<std::optional<QString>()> source);
