#pragma once

#include "features/family/client/family_records.h"
#include "platform/http_types.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class KestrovaAuthenticatedClient;
class PlainHttpClient;

// The client of the family service under a base path: "/families" for parents, "/player" for a
// child's own credential, "/app/arcade" and its sub-paths for arcade learning.
//
// An instance belongs to the account scope and session revision of its first request that passes
// the entry test; after either changes every request fails with SessionChangedError, so a screen that
// outlives an account change makes a new one. Copies share that binding, the closed flag and the
// transport: a copy closed anywhere is closed everywhere. Every failure is a
// FamilyRequestException whose message is ready to show, except a 2xx body that is not a JSON
// object (FormatException) and an id that is empty, "." or ".." (ArgumentError, nothing sent).
class FamilyRepository
{
public:
    using TextProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    using BlockedCheck = std::function<bool()>;

    struct Timeouts
    {
        // Paths ending with "/file".
        std::chrono::milliseconds file{60000};
        // Base path "/player" with the path exactly "/lesson/start".
        std::chrono::milliseconds lessonStart{35000};
        std::chrono::milliseconds standard{15000};
    };

    // Each provider left empty takes its default: the session authority's current token, the
    // current sync scope, and "blocked" while a credential change is in progress, after a sign-out
    // or while a protected return is pending.
    struct Options
    {
        TextProvider token;
        TextProvider scope;
        BlockedCheck blocked;
        Timeouts timeouts;
        // The HTTP client under the transport; a new one when none is given.
        std::shared_ptr<PlainHttpClient> http;
    };

    static const QString kSignIn;
    static const QString kOffline;
    static const QString kInvalidSchoolFile;
    static const QString kSchoolFileTooLarge;
    static constexpr qint64 kSchoolFileLimit = 10485760;

    // The options of a child's own client (its home, its hub, its reward account): without a
    // signed-in session (a paired device, Kid Mode) it is bound to the scope of the stored child
    // credential; with a session its scope stays the session's. A given scope is kept.
    static Options scopedByTheChildCredential(Options options);

    explicit FamilyRepository(QString basePath = QStringLiteral("/families"));
    FamilyRepository(QString basePath, Options options);

    const QString &basePath() const;

    // "/" followed by each segment encoded with encodePathSegment: "/", "?" and "#" stay inside
    // their segment. Throws ArgumentError for "", "." or "..".
    static QString path(const QStringList &segments);

    // GET without a body, POST of the body as JSON with one. `after` replaces the query with
    // exactly "after=<cursor>"; without it a query written into the path stays.
    QCoro::Task<QJsonObject> request(QString path, std::optional<QString> after = std::nullopt,
                                     std::optional<QJsonObject> body = std::nullopt) const;
    // POST of `json` exactly as given, for commands whose text must not change between a send and
    // its retry (key order included); otherwise as request().
    QCoro::Task<QJsonObject> post(QString path, QByteArray json) const;
    QCoro::Task<FamilyPage<FamilySummary>> families(std::optional<QString> after = std::nullopt) const;
    QCoro::Task<FamilySummary> create() const;
    // Personal players that need a home rewards account are migrated first (see below).
    QCoro::Task<FamilyPage<FamilyPlayer>> players(QString familyId, std::optional<QString> after = std::nullopt) const;
    QCoro::Task<FamilyPlayer> progress(QString familyId, QString playerId) const;
    QCoro::Task<FamilyPage<FamilyLinkCandidate>> candidates(std::optional<QString> after = std::nullopt) const;
    // Sends the candidate's source unchanged as the whole body.
    QCoro::Task<> link(QString familyId, FamilyLinkCandidate candidate) const;
    // True only when the service's "familyHub" is the boolean true.
    QCoro::Task<bool> enabled() const;
    // PUT of `bytes` with `contentType` when given, else GET; the answer's bytes. The path must be
    // "/school-records-v1/<uuid>/file"; files are at most kSchoolFileLimit bytes either way.
    QCoro::Task<QByteArray> schoolFile(QString path, std::optional<QByteArray> bytes = std::nullopt,
                                       QString contentType = {}) const;

    // Marks the instance (and every copy) closed and closes its transport; any number of times.
    // Later requests fail with kSignIn without reading the token. One in flight is not cut short:
    // when its answer (or its time-out) arrives it fails with SessionChangedError (an answered 401 with
    // the expired session's message), so a closed instance hands nothing back; what the service did with a
    // command already sent stays done.
    void close() const;
    bool isClosed() const;
    // The same client: a copy of this instance (one binding, closed flag and transport).
    bool sharesStateWith(const FamilyRepository &other) const { return m_state == other.m_state; }

    // The wait for one answer of `path` under this base path.
    std::chrono::milliseconds timeLimitFor(const QString &path) const;
    // The measurement label of a request (path without its query).
    static QString stageLabel(const QString &path, bool withBody);
    // A player answer that still needs its home rewards account.
    static bool needsHomeRewards(const QJsonObject &player);

protected:
    struct Send
    {
        QString path;
        std::optional<QString> after;
        std::optional<QJsonObject> body;
        std::optional<QByteArray> bytes;
        // A JSON body sent as it is written.
        std::optional<QByteArray> json;
        QString contentType;
        // Stage label for the measurement hook; none for school files.
        std::optional<QString> stage;
        std::optional<qint64> maxResponseBytes;
    };

    // The one request routine: entry test, binding, step checks, headers, time-out, error mapping.
    // The raw answer of a 2xx status.
    QCoro::Task<HttpResponse> send(Send request) const;
    // send() for a JSON answer; a 2xx body that is empty or not an object throws FormatException.
    QCoro::Task<QJsonObject> sendForObject(Send request) const;

private:
    struct State;
    static std::chrono::milliseconds limitFor(const State &state, const QString &path);
    static QCoro::Task<HttpResponse> sendWith(std::shared_ptr<State> state, Send request);
    static QCoro::Task<QJsonObject> objectWith(std::shared_ptr<State> state, Send request);
    static QCoro::Task<QJsonObject> migratedWith(std::shared_ptr<State> state, QString readPath,
                                                 std::optional<QString> after, QString familyId, bool page);
    static QCoro::Task<QByteArray> schoolFileWith(std::shared_ptr<State> state, QString path,
                                                  std::optional<QByteArray> bytes, QString contentType);

    std::shared_ptr<State> m_state;
};
