#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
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

// The app's User-Agent for protected requests, as known so far; none until a source is set.
std::optional<QString> kestrovaCachedUserAgent();
void setKestrovaUserAgentSource(std::function<std::optional<QString>()> source);
