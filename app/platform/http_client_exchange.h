#pragma once

// The wire below detail::dispatchHttpRequest (http_client_dispatch.cpp), which decides the
// redirects: one request and its answer (http_client_exchange.cpp).

#include "platform/http_types.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace detail {
inline bool isHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// One exchange on the wire, redirects left to the caller.
QCoro::Task<HttpResponse> sendOnce(QPointer<QNetworkAccessManager> network, HttpRequestOptions request);
} // namespace detail
