/*
 * Carries a request from its defaults and checks to a final answer, following redirects one hop at
 * a time. A request goes either to the newest transport override or, through the calling thread's
 * network manager, to sendOnce, once per hop. Limits are filled in first because the exchange
 * reads them without testing for absence. Managers are shared per thread, and those of the
 * application thread are also listed so they can be torn down before the application object.
 */
#include "platform/http_types.h"

#include "core/logging.h"
#include "platform/http_client_exchange.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <utility>

// ---- transport ----

namespace {
// The application thread's shared managers. They go, their replies aborted, while the application
// object still exists: left to its destructor, a manager's network thread outlives what it calls
// into and the program can crash as it quits.
QList<QPointer<QNetworkAccessManager>> &applicationThreadNetworks()
{
    // Weak pointers, so a manager deleted elsewhere reads as null here instead of dangling.
    static QList<QPointer<QNetworkAccessManager>> s_networks;
    return s_networks;
}

void releaseApplicationThreadNetworks()
{
    // Emptying the list first makes a second run harmless: both quit hooks may call this, and the
    // later one finds only managers created in between.
    const QList<QPointer<QNetworkAccessManager>> networks = std::exchange(applicationThreadNetworks(), {});
    for (const QPointer<QNetworkAccessManager> &network : networks) {
        if (!network)
            continue;
        // Their waiters resume later, through the event loop, with a cancellation.
        for (QNetworkReply *reply : network->findChildren<QNetworkReply *>()) {
            if (reply->isRunning())
                reply->abort();
        }
        // Deleting it here also removes it from the application's children, so it is not deleted
        // twice.
        delete network.data();
    }
}

void releaseBeforeTheApplication(QCoreApplication *app, QNetworkAccessManager *network)
{
    applicationThreadNetworks().append(network);
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &releaseApplicationThreadNetworks);
    // Programs that never run the event loop (tests) reach this at the start of its destructor.
    qAddPostRoutine(&releaseApplicationThreadNetworks);
}
} // namespace

QNetworkAccessManager *detail::threadNetworkAccessManager()
{
    // One manager per thread, since a manager may only be used in the thread it lives in. Once its
    // owner has deleted it the pointer is null, and the next call creates another.
    static thread_local QPointer<QNetworkAccessManager> network;
    if (!network) {
        auto *created = new QNetworkAccessManager;
        QThread *thread = QThread::currentThread();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == thread) {
            created->setParent(app);
            releaseBeforeTheApplication(app, created);
        } else {
            // The direct connection runs deleteLater in the ending thread itself, where Qt still
            // carries out deferred deletions after finished().
            QObject::connect(thread, &QThread::finished, created, &QObject::deleteLater, Qt::DirectConnection);
        }
        network = created;
    }
    return network;
}

namespace {
QList<std::shared_ptr<HttpTransportOverride::Transport>> &transportOverrides()
{
    static QList<std::shared_ptr<HttpTransportOverride::Transport>> s_overrides;
    return s_overrides;
}
} // namespace

HttpTransportOverride::HttpTransportOverride(Transport transport)
    : m_transport(std::make_shared<Transport>(std::move(transport)))
{
    transportOverrides().append(m_transport);
}

HttpTransportOverride::~HttpTransportOverride()
{
    // Removed by pointer identity, not by position, so nested scopes may end in any order without
    // dropping another's transport.
    transportOverrides().removeOne(m_transport);
}

HttpTransportOverride::Transport HttpTransportOverride::current()
{
    // The newest override wins: with A then B installed, B is used, and A again once B ends. With
    // none, the empty Transport tests false in the dispatcher.
    return transportOverrides().isEmpty() ? Transport() : *transportOverrides().constLast();
}

namespace {
void applyDefaultLimits(HttpRequestOptions &request)
{
    if (!request.connectTimeout)
        request.connectTimeout = HttpDefaults::connectTimeout;
    if (!request.sendTimeout)
        request.sendTimeout = HttpDefaults::sendTimeout;
    if (!request.receiveTimeout)
        request.receiveTimeout = HttpDefaults::receiveTimeout;
    // Unlike the other limits, a total of zero or less counts as unset. An explicit zero elsewhere
    // is kept, and the exchange takes it as no limit.
    if (!request.totalTimeout || *request.totalTimeout <= std::chrono::milliseconds(0))
        request.totalTimeout = HttpDefaults::totalTimeout;
    if (!request.maxResponseBytes)
        request.maxResponseBytes = HttpDefaults::maxResponseBytes;
}

bool hasSafeHeaders(const HttpRequestOptions &request)
{
    if (!isSafeHeaderText(request.contentType))
        return false;
    for (const auto &[name, value] : request.headers.entries()) {
        if (!isSafeHeaderText(name) || !isSafeHeaderText(value))
            return false;
    }
    return true;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void dropBody(HttpRequestOptions &request)
{
    // Value and both sources of the content type go together; otherwise sendOnce would still
    // announce a type for a body that is gone.
    request.data = QVariant();
    request.contentType.clear();
    request.headers.remove(QStringLiteral("Content-Type"));
}
} // namespace

QCoro::Task<HttpResponse> detail::dispatchHttpRequest(QPointer<QNetworkAccessManager> network, HttpRequestOptions request)
{
    applyDefaultLimits(request);
    if (!hasSafeHeaders(request))
        throw HttpException(HttpErrorKind::unknown, request, std::nullopt,
                            QStringLiteral("A request header holds a line break or NUL; nothing was sent"));
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpException(HttpErrorKind::cancel, request, std::nullopt, request.cancelToken->reason());
    // Copied: the scope may end while the request runs.
    if (const HttpTransportOverride::Transport replacement = HttpTransportOverride::current())
        co_return co_await replacement(std::move(request));
    if (!network)
        network = threadNetworkAccessManager();

    const bool follow = request.followRedirects.value_or(false);
    const std::chrono::milliseconds total = *request.totalTimeout;
    QElapsedTimer clock;
    clock.start();
    // `hop` changes with each redirect while `request` stays as the caller made it, for errors and
    // for the answer's `request`.
    HttpRequestOptions hop = request;
    for (int redirects = 0;; ++redirects) {
        if (redirects > 0) {
            if (request.cancelToken && request.cancelToken->isCancelled())
                throw HttpException(HttpErrorKind::cancel, request, std::nullopt, request.cancelToken->reason());
            if (total > std::chrono::milliseconds(0)) {
                // All hops share one time budget: with a total of 30000 ms and 12000 ms used, the
                // next hop gets 18000. A remainder of zero must throw here, because the exchange
                // would set no total timer for it.
                const std::chrono::milliseconds left = total - std::chrono::milliseconds(clock.elapsed());
                if (left <= std::chrono::milliseconds(0))
                    throw HttpException(HttpErrorKind::receiveTimeout, request, std::nullopt,
                                        QStringLiteral("The whole request took longer than %1 ms").arg(total.count()));
                hop.totalTimeout = left;
            }
        }
        HttpResponse answer;
        try {
            answer = co_await sendOnce(network, hop);
        } catch (const HttpException &e) {
            if (redirects == 0)
                throw;
            // Reported against the request the caller made, whose headers an interceptor may retry with.
            throw HttpException(e.kind(), request, std::nullopt, e.errorMessage(), e.cause());
        }

        const QString location = answer.headers.value(QStringLiteral("Location"));
        const QUrl from = answer.url.isValid() ? answer.url : hop.url();
        // Resolves a relative Location against the address that answered: from /a/b, "c" leads to
        // /a/c.
        const QUrl target = from.resolved(QUrl(location, QUrl::TolerantMode));
        // Downgrades and other schemes are not followed: the caller gets the redirect itself.
        const bool followable = follow && isRedirectStatus(answer.statusCode) && !location.isEmpty() && target.isValid()
            && isHttpScheme(target) && !target.host().isEmpty()
            && !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                 && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
        if (!followable) {
            answer.request = request;
            co_return answer;
        }
        // `redirects` counts those already followed. Were the maximum 5, six requests could go
        // out, and a sixth redirect would throw.
        if (redirects >= HttpDefaults::maxRedirects)
            throw HttpException(HttpErrorKind::unknown, request, std::nullopt, QStringLiteral("Too many redirects"));

        // Built from the previous hop, not from `request`, so credentials dropped on leaving an
        // origin stay dropped even if a later redirect leads back to it.
        HttpRequestOptions next = hop;
        next.path = target.toString(QUrl::FullyEncoded);
        // The target is already a full address with its own query, so the old base and query must
        // not be applied to it.
        next.baseUrl.clear();
        next.query.clear();
        // A 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST: a PUT
        // stays a PUT. 307 and 308 keep method and body.
        if ((answer.statusCode == 303 && next.method != "HEAD")
            || ((answer.statusCode == 301 || answer.statusCode == 302) && next.method == "POST")) {
            next.method = "GET";
            dropBody(next);
        }
        if (!isSameHttpOrigin(from, target)) {
            // Credentials and what the caller wrote were meant for the first origin only.
            for (const char *name : {"Authorization", "Proxy-Authorization", "Cookie"})
                next.headers.remove(QLatin1String(name));
            // The method is left alone here, so a POST redirected by 307 to another origin goes
            // out as a POST with an empty body.
            dropBody(next);
        }
        qCDebug(lcPlatform).noquote() << "[http]" << hop.method << detail::loggablePath(hop.path) << "redirected ->"
                                      << detail::loggablePath(next.path);
        hop = std::move(next);
    }
}
