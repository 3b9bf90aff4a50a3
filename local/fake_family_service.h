#pragma once

#include "local/fake_backend.h"
#include "local/fake_team_shop.h"
#include "local/fake_zori.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The family service under the gateway ("/v1/families", "/v1/player") over a FakeBackend on
// 127.0.0.1. It keeps families, their players and the link candidates; a migration request gives a
// personal player its home rewards account. Any route can be made to fail, hang or wait with
// failRoute(). Later family routes are added here.
class FakeFamilyService : public QObject
{
    Q_OBJECT

public:
    // The gateway's version prefix under the backend.
    static const QString kGateway;

    explicit FakeFamilyService(QObject *parent = nullptr);

    FakeBackend &backend() { return *m_served; }
    // The origin for AppConfig's cloud API origin.
    QString origin() const { return m_served->baseUrl().toString(); }
    // Serves the family routes on `backend` behind its other routes (one origin for every fake);
    // backend(), origin(), requests() and reset() then work on that backend.
    void serveOn(FakeBackend &backend);
    // Also answers every request under `prefix` (a path ending in "*" as FakeBackend::route takes
    // it) on `backend`, ahead of the routes it had before: for family routes under a base another
    // fake serves there ("/v1/app/arcade/students/*" beside the rewards service).
    void serveRoutesOn(FakeBackend &backend, const QString &prefix);

    // Forgets the requests, failures, families, players and candidates.
    void reset();

    void setFamilies(QList<QJsonObject> families) { m_families = std::move(families); }
    // The players page of a family; `nextCursor` is answered with it.
    void setPlayers(const QString &familyId, QList<QJsonObject> players, std::optional<QString> nextCursor = std::nullopt);
    QList<QJsonObject> players(const QString &familyId) const { return m_players.value(familyId); }
    void setCandidates(QList<QJsonObject> candidates) { m_candidates = std::move(candidates); }
    void setCapabilities(QJsonObject capabilities) { m_capabilities = std::move(capabilities); }
    // The first families page ends with `nextCursor` when given.
    void setFamiliesCursor(std::optional<QString> nextCursor) { m_familiesCursor = std::move(nextCursor); }
    // The first link candidates page ends with `nextCursor` when given.
    void setCandidatesCursor(std::optional<QString> nextCursor) { m_candidatesCursor = std::move(nextCursor); }

    // A later page of any list route: a GET with "after=<cursor>" answers laterPages[cursor] when
    // present (the page as sent: {"items": [...], "nextCursor": ...}).
    QHash<QString, QJsonObject> laterPages;

    // Devices of a child ("/<familyId>/players/<playerId>/devices"): the first page and its cursor.
    // A device revoke removes it from the list.
    void setDevices(const QString &familyId, const QString &playerId, QList<QJsonObject> devices,
                    std::optional<QString> nextCursor = std::nullopt);
    QList<QJsonObject> devices(const QString &familyId, const QString &playerId) const
    {
        return m_devices.value(familyId + QLatin1Char('/') + playerId);
    }
    static QJsonObject device(const QString &sessionId, const QString &deviceName,
                              const QString &status = QStringLiteral("active"));
    // What POST ".../pairing" answers; by default a code valid for ten minutes whose digits are
    // `pairSecret`. `pairingExpiresAt` replaces "expiresAt" when set.
    QJsonObject pairingAnswer() const;
    std::optional<QJsonValue> pairingExpiresAt;
    // The QR text of the code the pairing route issues.
    static QString pairingQr();

    // The key of a player answer holding the source it was linked by (the program reads no such key):
    // a link of that source answers that player. A link of another source adds a player "linked"
    // (or the source's "id"), named "Ava".
    static const QString kLinkSource;
    // A player answer: "personal" with home rewards version 1 and legacy progress unless changed.
    static QJsonObject player(const QString &playerId, const QString &displayName = QStringLiteral("Ava"));

    // The parent profile of each family id ("/<familyId>/parent-profile"): GET answers it, POST lays
    // the body's entries over it and answers the body.
    QHash<QString, QJsonObject> parentProfiles;

    // Encouragement ("/<familyId>/players/<playerId>/engagement" and the child's "/player/family"):
    // GET answers `engagement`; a "message_read" command marks that message read; ".../messages"
    // answers the page of `olderMessages` under its "after" cursor.
    QJsonObject engagement;
    QHash<QString, QJsonObject> olderMessages;

    // Child devices and Kid Mode.
    // The secret the pair route accepts (any other answers 410) and the token it answers.
    QString pairSecret = QStringLiteral("0123456789");
    QString pairToken;
    // What GET /player/home answers; a migration gives it its reward account.
    QJsonObject home;
    // The child's learning upload. GET "/player/learning" answers `learner` (by default learner
    // "learner-1" without aliases). POST "/player/learning/results" keeps every body in
    // `learningUploads` and answers that learner id with every item's "<kind>:<id>" accepted;
    // `editLearningResults` may change the answer before it goes.
    static QJsonObject learnerAnswer(const QStringList &aliases = {}, const QJsonValue &learnerId = QStringLiteral("learner-1"));
    QJsonObject learner = learnerAnswer();
    QList<QJsonObject> learningUploads;
    std::function<void(QJsonObject &answer)> editLearningResults;

    // Shared-device answers: a child credential issued by the bearer's "uid" for the player, with
    // the bearer's "sessionId" as "parentSessionId", "returnProtection" as asked, and
    // "firebaseReturnVersion" 1 when asked. `editSharedDevice` may change an answer before it goes.
    std::function<void(QJsonObject &)> editSharedDevice;
    // The PIN the last entry set; the adult unlock answers 403 for another (unless "none").
    QString parentPin;
    QString returnProtection;
    // Adult unlock and protected return answers may be changed before they go out.
    std::function<void(QJsonObject &)> editUnlock;
    std::function<void(QJsonObject &)> editPrepare;
    std::function<void(QJsonObject &)> editComplete;
    // The custom token the prepare stage hands out.
    QString customToken = QStringLiteral("custom-token-1");
    // The child credential of a shared device for `playerId` of `familyId`, issued by the parent
    // `issuerUid`.
    static QString childToken(const QString &playerId, const QString &issuerUid = QStringLiteral("u1"),
                              const QString &tenantId = QStringLiteral("t1"), const QString &sessionId = QStringLiteral("child-s1"),
                              const QString &familyId = QStringLiteral("f1"));

    // The child's calendar (GET "/player/calendar"): the pages of each section ("team",
    // "learning"; "" for a read without section). A read without "after" answers the first page;
    // "after" = c answers the page after the first page whose "nextCursor" is c. A section with a
    // scripted reply in `calendarReplies` (a hang, a held answer, a refusal) gets that instead.
    // With `calendarSectionsRefused` every sectioned read answers 400.
    QHash<QString, QList<QJsonObject>> calendarPages;
    QHash<QString, FakeReply> calendarReplies;
    bool calendarSectionsRefused = false;
    // Calendar commands (POST "/player/calendar/commands") and scripted Zori commands (POST
    // "/player/zori/commands" while `commandReplies` holds replies for "/zori/commands"; otherwise
    // zori() answers them). Every body is recorded; the next scripted reply of the path
    // ("/calendar/commands" or "/zori/commands") answers it, else 200 {"ok": true}. A command
    // answered 2xx is applied once per "requestId".
    QHash<QString, QList<FakeReply>> commandReplies;
    QList<QJsonObject> commandBodies;
    QStringList appliedRequestIds;

    // A parent's learning routes under "/families/<f>/players/<p>" (ids as single decoded
    // segments), keyed by player id: GET ".../learning/workspace" answers `practiceWorkspaces`, or
    // the HTML "Cannot GET" 404 of a service without the route; POST ".../learning/commands" records
    // its body and answers the next of `learningCommandReplies`, else 200 {"ok": true}.
    QHash<QString, QJsonObject> practiceWorkspaces;
    // Learning documents by their decoded path without "/v1" ("/families/f1/players/p1/learning",
    // "/player/learning/results", "/app/arcade/students/ada/learning/leaderboard"): a GET of that
    // path answers the document.
    QHash<QString, QJsonObject> learningDocuments;
    QList<QJsonObject> learningCommands;
    QList<FakeReply> learningCommandReplies;
    static FakeReply cannotGet(const QString &path);

    // Learning assignments under any owner path ("/player", "/families/<f>/players/<p>",
    // "/app/arcade/students/<slug>"), keyed by that path's decoded segments after "v1" joined by "/"
    // ("player", "families/f1/players/p1", "app/arcade/students/ada"). GET ".../learning/assignments-v1"
    // answers `assignmentDocuments` for the key, or the HTML "Cannot GET" 404 without one. POST
    // records its body in `assignmentCommands` and answers the next of `assignmentReplies` (changing
    // nothing), else applies it once per "requestId": "create" adds an "assigned" item with the
    // body's fields, "cancel" sets the named item's status "cancelled"; it answers {"ok": true}.
    QHash<QString, QJsonObject> assignmentDocuments;
    QList<QJsonObject> assignmentCommands;
    QList<FakeReply> assignmentReplies;

    // School records under any records path (".../school-records-v1"). GET answers `schoolRecords`
    // as one page with `schoolCanManage`; POST records its body in `schoolCommands` and answers a
    // save with an attachment "pending-file", any other save "saved" (adding the record) and an
    // archive "archived" (marking the record so), the same answer again for a repeated "requestId"; PUT ".../<id>/file"
    // keeps the bytes in `schoolFiles` and answers {"id", "status": "saved"}, GET answers them.
    // A request on these routes first takes the next of `schoolReplies` under its method ("GET",
    // "POST", "PUT") when there is one.
    QList<QJsonObject> schoolRecords;
    bool schoolCanManage = true;
    QList<QJsonObject> schoolCommands;
    QHash<QString, QByteArray> schoolFiles;
    QHash<QByteArray, QList<FakeReply>> schoolReplies;

    // Every request whose path (without "/v1") ends in `suffix` gets `reply` and changes nothing.
    void failRoute(const QString &suffix, FakeReply reply);
    // A JSON error answer {"code", "message"}.
    static FakeReply refusal(int status, const QString &code, const QString &message = QStringLiteral("Refused."));

    // The Zori routes (missions, rewards and Reduz of each child).
    FakeZori &zori() { return m_zori; }
    // The family's Team shop (parent and child views, commands).
    FakeTeamShop &teamShop() { return m_teamShop; }

    // Requests whose path (without "/v1") ends in `suffix`, of any method when `method` is empty.
    QList<FakeRequest> requests(const QString &suffix, const QByteArray &method = {}) const;
    int requestCount(const QString &suffix, const QByteArray &method = {}) const
    {
        return int(requests(suffix, method).size());
    }

private:
    FakeReply handle(const FakeRequest &request);
    FakeReply families(const FakeRequest &request, const QString &path);
    FakeReply devicesRoute(const FakeRequest &request, const QString &familyId, const QString &playerId,
                           const QStringList &rest);
    FakeReply playerRoute(const FakeRequest &request, const QString &path);
    FakeReply engagementRoute(const FakeRequest &request, const QString &rest);
    FakeReply sharedDevice(const FakeRequest &request, const QString &familyId, const QString &playerId);
    FakeReply sharedDeviceReturn(const FakeRequest &request);
    FakeReply calendarRoute(const FakeRequest &request);
    FakeReply commandRoute(const FakeRequest &request, const QString &path);
    std::optional<FakeReply> learningRoute(const FakeRequest &request);
    std::optional<FakeReply> schoolRoute(const FakeRequest &request);
    std::optional<FakeReply> assignmentsRoute(const FakeRequest &request);
    QHash<QString, QJsonObject> m_schoolAnswers;

    FakeBackend m_backend;
    FakeBackend *m_served = &m_backend;
    QList<QJsonObject> m_families;
    QHash<QString, QList<QJsonObject>> m_players;
    QHash<QString, std::optional<QString>> m_playerCursors;
    QList<QJsonObject> m_candidates;
    QJsonObject m_capabilities;
    std::optional<QString> m_familiesCursor;
    std::optional<QString> m_candidatesCursor;
    QHash<QString, QList<QJsonObject>> m_devices;
    QHash<QString, std::optional<QString>> m_deviceCursors;
    QList<std::pair<QString, FakeReply>> m_failures;
    FakeZori m_zori;
    FakeTeamShop m_teamShop;
};

