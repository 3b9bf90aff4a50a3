/*
 * Runs FamilyRepository against a local fake service and checks the requests it sends, the message
 * and code it gives for each failure, and when an instance stops serving. Each test signs in a
 * fresh session against the fake, sets the answers for the routes it needs, runs the repository's
 * tasks to their end and then reads back the recorded requests. The fake service is shared by all
 * tests, so it is reset before each one, and again within a test that counts requests in stages.
 * Static session state is cleared after each test, because several tests move the session revision
 * or end the session.
 */
#include "app_config_override.h"
#include "quiet_session_reports.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "../family_failure.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "backend/auth/token_store.h"
#include "features/family/client/family_repository.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {
// The failure a call ended with; none when it succeeded.

const QString kConflictFallback = QStringLiteral("This item has changed. Refresh before trying again.");
} // namespace

// Qt Test calls init and cleanup around each test function and around each data row. The service
// and the secure storage live as long as the class, while the config override and the session
// manager are made anew each time.
class FamilyServiceClientTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    // Declared before the manager, so it is destroyed after the manager that was signed in with
    // it.
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    // Runs the event loop until the service has received `count` requests in all.
    bool waitForRequests(int count)
    {
        // The count covers all routes since the last reset, not just the route a test is
        // interested in. The wait has a limit, so a request that is never sent fails the test and
        // does not hang it.
        return detail::spinUntil([&] { return int(m_service.backend().requests().size()) >= count; }, 10000);
    }

private Q_SLOTS:
    // The override comes first, so that the session is set up with the fake's origin in place. The
    // reset empties the request log and the route answers. Sign-in follows the reset and must
    // leave no request behind, since entryRefusals and schoolFiles expect a log of exactly zero.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
    }

    // The static session objects would otherwise carry a moved revision or an ended session into
    // the next test. The runtime is reset before the manager is destroyed, and the config override
    // goes last, so the fake's origin stays in force during the teardown.
    void cleanup()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    // Each row pairs an answer with the sentence the user should see. The choice rests on status,
    // base path, path and code together, so many rows differ from a neighbour in just one of
    // these. The code column is what the exception reports, and stays empty when the body carries
    // no code and the client adds none.
    void errorMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("code");

        const QByteArray json = "application/json";
        const std::optional<QString> none;
        const auto coded = [](const char *code) { return std::optional<QString>(QString::fromLatin1(code)); };
        QTest::newRow("401") << 401 << "/families" << "/f1" << json << QByteArray("{}")
                             << "Your session has expired. Please sign in again." << none;
        QTest::newRow("403") << 403 << "/families" << "/f1" << json << QByteArray(R"({"code":"DENIED"})")
                             << "This Family or Player is no longer available to your account." << coded("DENIED");
        // The HTML body has no code; the client derives API_ROUTE_UNAVAILABLE from the "Cannot
        // GET" text in it. The next two rows mark the limits: the same words in a JSON message do
        // not override the code given there, and HTML without them gets no code at all.
        QTest::newRow("404 html route") << 404 << "/families" << "/f1/zori" << QByteArray("text/html; charset=utf-8")
                                        << QByteArray("<pre>Cannot GET /v1/families/f1/zori</pre>")
                                        << "This feature needs the Kestrova service update. Open the player\u2019s existing tools meanwhile."
                                        << coded("API_ROUTE_UNAVAILABLE");
        QTest::newRow("404 json code") << 404 << "/families" << "/f1/zori" << json
                                       << QByteArray(R"({"code":"NOT_FOUND","message":"Cannot GET /x"})")
                                       << "My Family or this Player is not available yet." << coded("NOT_FOUND");
        QTest::newRow("404 html other text") << 404 << "/families" << "/f1" << QByteArray("text/html") << QByteArray("<p>Gone</p>")
                                             << "My Family or this Player is not available yet." << none;
        // The school path is looked at before the code: ZORI_GRANT_USED gives the school sentence
        // here, but the starter Reduz sentence on the zori path below. The code itself is still
        // reported unchanged.
        QTest::newRow("409 school before zori") << 409 << "/families" << "/f1/zori/school-records-v1/x" << json
                                                << QByteArray(R"({"code":"ZORI_GRANT_USED"})")
                                                << "This school record changed. Refresh before trying again."
                                                << coded("ZORI_GRANT_USED");
        QTest::newRow("422 school") << 422 << "/families" << "/f1/school-records-v1" << json << QByteArray("{}")
                                    << "Check the marks, symbols, dates and original file." << none;
        // The calendar sentences follow the path under both base paths: this row uses /player, the
        // next one /families.
        QTest::newRow("409 calendar") << 409 << "/player" << "/calendar/e1" << json << QByteArray("{}")
                                      << "This calendar item changed or needs review. Refresh before trying again." << none;
        QTest::newRow("400 calendar") << 400 << "/families" << "/f1/calendar" << json << QByteArray("{}")
                                      << "Check the Player, date, times and reminder, then try again." << none;
        QTest::newRow("409 zori code") << 409 << "/families" << "/f1/zori/commands" << json
                                       << QByteArray(R"({"code":"ZORI_GRANT_USED"})")
                                       << "Your family has already received its starter Reduz. Check the parent Zori wallet."
                                       << coded("ZORI_GRANT_USED");
        // A body that is not JSON must not turn the conflict into a parsing failure. It simply
        // yields no code, and so the general conflict sentence.
        QTest::newRow("409 player base not json") << 409 << "/player" << "/home" << QByteArray("text/plain")
                                                  << QByteArray("conflict") << kConflictFallback << none;
        QTest::newRow("409 centre rewards") << 409 << "/centre-rewards" << "/s1/award" << json
                                            << QByteArray(R"({"code":"REWARDS_ACCOUNT_CHANGED"})")
                                            << "The balance changed. Refresh and review the award."
                                            << coded("REWARDS_ACCOUNT_CHANGED");
        // A code missing from the table falls back to the general sentence, yet code() still
        // returns it, so a caller can act on codes that have no text of their own.
        QTest::newRow("409 engagement unknown code") << 409 << "/families" << "/f1/engagement" << json
                                                     << QByteArray(R"({"code":"ELSE"})") << kConflictFallback << coded("ELSE");
        QTest::newRow("409 funding") << 409 << "/families" << "/f1/funding/x" << json
                                     << QByteArray(R"({"code":"FAMILY_FUNDING_UNAVAILABLE"})")
                                     << "Revez approval is not available yet. No balance was changed."
                                     << coded("FAMILY_FUNDING_UNAVAILABLE");
        QTest::newRow("409 parent team shop") << 409 << "/families" << "/f1/team-shop/commands" << json
                                              << QByteArray(R"({"code":"TEAM_CATALOGUE_LIMIT"})")
                                              << "Your Team shop has reached its item limit." << coded("TEAM_CATALOGUE_LIMIT");
        QTest::newRow("409 parent team shop stock") << 409 << "/families" << "/f1/team-shop/commands" << json
                                                    << QByteArray(R"({"code":"TEAM_STOCK_LIMIT"})")
                                                    << "Use the existing stock before adding more of this reward."
                                                    << coded("TEAM_STOCK_LIMIT");
        // Shared device paths have sentences of their own for 400 and 500, in the rows below, but
        // not for 409, which gets the general conflict sentence.
        QTest::newRow("409 shared device") << 409 << "/families" << "/f1/players/p1/shared-device" << json << QByteArray("{}")
                                           << kConflictFallback << none;
        // The link path wins over the code. TEAM_OUT_OF_STOCK has its own sentence in
        // conflictCodes, but talk of sold-out rewards would make no sense when linking a player.
        QTest::newRow("409 link") << 409 << "/families" << "/f1/players/link" << json
                                  << QByteArray(R"({"code":"TEAM_OUT_OF_STOCK"})")
                                  << "This Player link needs review. Please contact your centre." << coded("TEAM_OUT_OF_STOCK");
        QTest::newRow("400 shared device") << 400 << "/families" << "/f1/players/p1/shared-device" << json << QByteArray("{}")
                                           << "Could not start Kid Mode. Try again from your child\u2019s card." << none;
        // Three 422 rows narrow step by step: the deadline code picks the deadline sentence, the
        // same path without a code gives the mission sentence, and a path outside zori and school
        // records gives the general one.
        QTest::newRow("422 deadline") << 422 << "/families" << "/f1/zori/commands" << json
                                      << QByteArray(R"({"code":"ZORI_DEADLINE_INVALID"})")
                                      << "This mission\u2019s deadline has passed. Choose a new deadline."
                                      << coded("ZORI_DEADLINE_INVALID");
        QTest::newRow("422 mission") << 422 << "/families" << "/f1/zori/commands" << json << QByteArray("{}")
                                     << "The mission could not be accepted. Check its game, level and reward, then try again."
                                     << none;
        QTest::newRow("422 elsewhere") << 422 << "/families" << "/f1" << json << QByteArray("{}")
                                       << "My Family could not refresh. Please try again." << none;
        QTest::newRow("429") << 429 << "/families" << "/f1/players" << json << QByteArray("{}")
                             << "Please wait a minute before trying again." << none;
        // The same status on an ordinary players path gives the general refresh sentence in the
        // next row, so the path matters for server errors too.
        QTest::newRow("500 shared device") << 500 << "/families" << "/f1/players/p1/shared-device" << json
                                           << QByteArray("{}") << "Kid Mode could not connect. Please try again." << none;
        QTest::newRow("500") << 500 << "/families" << "/f1/players" << json << QByteArray("{}")
                             << "My Family could not refresh. Please try again." << none;
    }

    void errorMapping()
    {
        QFETCH(int, status);
        QFETCH(QString, basePath);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, code);

        // The answer is registered under base path plus path, while the request is given the path
        // alone. The row therefore also shows that the repository puts its base path in front.
        m_service.failRoute(basePath + path, FakeReply::raw(body, contentType, status));
        const FamilyRepository repository(basePath);
        const std::optional<FamilyRequestException> failure = familyFailureOf(repository.request(path));
        // The message is compared first. A mismatch leaves the function at once, so the lines that
        // look inside the failure are reached only after its message has matched.
        QCOMPARE(familyMessageOf(failure), message);
        QCOMPARE(failure->status(), std::optional<int>(status));
        QCOMPARE(failure->code(), code);
    }

    // Checks the code table on its own, with a base path and path that carry no school, calendar
    // or link wording which could take precedence over the code.
    void conflictCodes()
    {
        // ZORI_REQUEST_CONFLICT and ZORI_ITEM_CONFLICT share one sentence on purpose of the check:
        // both must map, so neither entry can be dropped. The sentences are read as UTF-8 because
        // some contain a typographic apostrophe.
        const QList<std::pair<const char *, const char *>> table{
            {"ZORI_ACTIVITY_UNAVAILABLE", "This game, level or language is no longer available for a Zori mission. Refresh the available games."},
            {"ZORI_ALLOWANCE_INSUFFICIENT", "Your family needs more available Reduz for this reward. Check the parent Zori wallet."},
            {"ZORI_BALANCE_INSUFFICIENT", "There are not enough available Reduz. Pending Team orders may have reserved some."},
            {"TEAM_CATALOGUE_CHANGED", "The reward collection changed. Refresh and review its prices before buying stock."},
            {"TEAM_FIXED_REWARD", "This ready-made reward has a fixed price. Choose Add stock to buy more."},
            {"TEAM_OUT_OF_STOCK", "This reward has sold out. Your parent can add more stock."},
            {"TEAM_OFFER_CHANGED", "This reward changed. Refresh the shop before buying."},
            {"TEAM_ORDER_PENDING", "You already requested this reward. Check your orders below."},
            {"TEAM_ORDER_CLOSED", "This order has already been reviewed. Refresh to see its result."},
            {"TEAM_COMMAND_CONFLICT", "This request was already used. Refresh your shop before trying another action."},
            {"TEAM_STOCK_LIMIT", "Use the existing stock before adding more of this reward."},
            {"TEAM_CATALOGUE_LIMIT", "Your Team shop has reached its item limit."},
            {"ZORI_REQUEST_CONFLICT", "This mission request already exists. Check the player\u2019s missions before sending another."},
            {"ZORI_ITEM_CONFLICT", "This mission request already exists. Check the player\u2019s missions before sending another."},
            {"ZORI_MISSION_EXPIRED", "This mission\u2019s deadline has passed. No Reduz were awarded."},
            {"ZORI_EVIDENCE_PENDING", "A matching completed game has not been confirmed yet. The saved result can be checked again online."},
            {"ZORI_GRANT_USED", "Your family has already received its starter Reduz. Check the parent Zori wallet."},
            {"REWARDS_INSUFFICIENT_FUNDS", "There is not enough Revez for this transfer or reward."},
            {"REWARDS_ACCOUNT_CHANGED", "The balance changed. Refresh and review the award."},
            {"REWARDS_EVENT_CONFLICT", "This request was used for another transfer. Refresh before continuing."},
            {"FUNDING_PLAYER_UNAVAILABLE", "This Player needs a reviewed reward-account migration."},
            {"FAMILY_FUNDING_UNAVAILABLE", "Revez approval is not available yet. No balance was changed."},
            {"FAMILY_EVIDENCE_REQUIRED", "Complete a verified Arcade mission after the challenge was created, then try again."},
            {"FAMILY_EVIDENCE_USED", "That mission already completed a challenge. Complete another mission."},
            {"FAMILY_REDEMPTION_PENDING", "This reward already has a pending request."},
        };
        const FamilyRepository repository(QStringLiteral("/player"));
        for (const auto &[code, message] : table) {
            // The reset removes the previous round's answer, so each code is tested against its
            // own refusal only.
            m_service.reset();
            m_service.failRoute(QStringLiteral("/zori"), FakeFamilyService::refusal(409, QString::fromLatin1(code)));
            QCOMPARE(familyMessageOf(familyFailureOf(repository.request(QStringLiteral("/zori")))), QString::fromUtf8(message));
        }
    }

    void headersMethodsAndPaths()
    {
        m_service.setCapabilities(QJsonObject{{"familyHub", true}});
        const FamilyRepository repository;
        // The repository's default base path is /families, which is why the request below goes to
        // /v1/families/capabilities.
        QVERIFY(awaitTask(repository.enabled()));
        FakeRequest sent = m_service.backend().lastRequest();
        // The expected token is read from the store itself, so the header check compares against
        // whatever sign-in saved. The check that it is not empty keeps a bare "Bearer " from
        // matching.
        const std::optional<QString> token = awaitTask(TokenStore().readToken());
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.rawPath, QByteArray("/v1/families/capabilities"));
        QCOMPARE(sent.header("Authorization"), ("Bearer " + *token).toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("X-Home-Rewards"), QByteArray("1"));
        QCOMPARE(sent.header("X-Family-Features"), QByteArray("zori-v1"));
        // The GET has no body although it carries a JSON content type; the header is the same for
        // reads and writes.
        QVERIFY(sent.body.isEmpty());

        const FamilySummary created = awaitTask(repository.create());
        QCOMPARE(created.id, QStringLiteral("f1"));
        sent = m_service.backend().lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("X-Family-Features"), QByteArray("zori-v1"));
        // Creating a family has no input, yet the POST carries an empty JSON object and not an
        // empty body.
        QCOMPARE(sent.json(), QJsonValue(QJsonObject()));

        // The extra id key stands for anything the service may put into a source. The whole object
        // must come back as the request body, and the display name "Ben" is not sent.
        const QJsonObject source{{"kind", "student"}, {"slug", "s-1"}, {"id", "linked-1"}};
        awaitTask(repository.link(QStringLiteral("f1"), FamilyLinkCandidate{QStringLiteral("Ben"), source}));
        QCOMPARE(m_service.backend().lastRequest().rawPath, QByteArray("/v1/families/f1/players/link"));
        QCOMPARE(m_service.backend().lastRequest().json(), QJsonValue(source));

        // A cursor replaces a written query; without one the written query stays.
        awaitTask(repository.request(QStringLiteral("/linkable-players?after=old&x=1"), QStringLiteral("a b&c/d")));
        FakeRequest paged = m_service.backend().lastRequest();
        // The cursor contains a space, an ampersand and a slash. Unless it is encoded, "a b&c/d"
        // would split at the ampersand into two query items. One decoded item also shows that both
        // after=old and x=1 are gone.
        QCOMPARE(paged.query.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{QStringLiteral("after"), QStringLiteral("a b&c/d")}}));
        awaitTask(repository.request(QStringLiteral("/linkable-players?x=1")));
        QCOMPARE(m_service.backend().lastRequest().query.query(), QStringLiteral("x=1"));

        // Ids stay one segment; an empty or dot segment is refused before anything is sent.
        m_service.failRoute(QStringLiteral("/players"), FakeReply::json(QJsonObject{{"items", QJsonArray()}}));
        awaitTask(repository.players(QStringLiteral("a/b")));
        // The slash is sent as %2F; left as it is, it would split the id into two segments and
        // address another route. The question mark below becomes %3F, as it would otherwise start
        // the query.
        QCOMPARE(m_service.backend().lastRequest().rawPath, QByteArray("/v1/families/a%2Fb/players"));
        awaitTask(repository.players(QStringLiteral("x?y")));
        QCOMPARE(m_service.backend().lastRequest().rawPath, QByteArray("/v1/families/x%3Fy/players"));
        const int before = int(m_service.backend().requests().size());
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.players(QStringLiteral(".."))));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.players(QString())));
        // The player id is held to the same rule as the family id, even when the family id is
        // valid.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.progress(QStringLiteral("f1"), QString())));
        QCOMPARE(int(m_service.backend().requests().size()), before);

        // A success answer that is not an object is a format failure, not a family one.
        m_service.failRoute(QStringLiteral("/list"), FakeReply::json(QJsonArray{1}));
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(repository.request(QStringLiteral("/list"))));
        m_service.failRoute(QStringLiteral("/empty"), FakeReply::empty(200));
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(repository.request(QStringLiteral("/empty"))));
    }

    // The first call ties an instance to the session scope and revision of that moment. After the
    // revision moves, the old instance fails with the session-changed outcome, even though the
    // same account is still signed in.
    void bindingToTheFirstScopeAndRevision()
    {
        m_service.setCapabilities(QJsonObject{{"familyHub", "true"}});
        const FamilyRepository repository;
        // The text "true" is not the flag.
        QVERIFY(!awaitTask(repository.enabled()));

        // Same account, new revision: the instance no longer serves.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(familyMessageOf(familyFailureOf(repository.enabled())), kSessionChangedOutcome);
        // The count is still 1, so the second call was refused before anything was sent. The fresh
        // instance below binds to the new revision and can send again.
        QCOMPARE(m_service.requestCount(QStringLiteral("/capabilities")), 1);
        // A fresh instance does.
        QVERIFY(!awaitTask(FamilyRepository().enabled()));
    }

    // Covers a revision that moves between sending and answering. The answer is a good one, but it
    // belongs to the earlier revision and must not be handed to the caller.
    void revisionMovesWhileAnswerIsHeld()
    {
        m_service.failRoute(QStringLiteral("/capabilities"),
                            FakeReply::json(QJsonObject{{"familyHub", true}}).heldUntilReleased());
        const FamilyRepository repository;
        QCoro::Task<bool> pending = repository.enabled();
        // The change must come after the request has reached the service. Otherwise the call might
        // be stopped before sending, and the check made once the answer arrives would not be
        // exercised.
        QVERIFY(waitForRequests(1));
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QCOMPARE(familyMessageOf(familyFailureOf(std::move(pending))), kSessionChangedOutcome);
    }

    // Copies of a repository share their closed state, so closing the copy also stops the original
    // and the call it has under way. Closing is possible on a const object, and a second close
    // changes nothing.
    void closeStopsEveryCopy()
    {
        m_service.failRoute(QStringLiteral("/capabilities"),
                            FakeReply::json(QJsonObject{{"familyHub", true}}).heldUntilReleased());
        int tokenReads = 0;
        FamilyRepository::Options options;
        // The counter is captured by reference, and a coroutine lambda keeps its captures in the
        // lambda object, not in the coroutine frame. The stored function must therefore outlive
        // any call that is still suspended.
        options.token = [&tokenReads]() -> QCoro::Task<std::optional<QString>> {
            ++tokenReads;
            co_return QStringLiteral("a.b.c");
        };
        const FamilyRepository repository(QStringLiteral("/families"), options);
        const FamilyRepository copy = repository;
        QCoro::Task<bool> pending = repository.enabled();
        QVERIFY(waitForRequests(1));
        QCOMPARE(tokenReads, 1);
        copy.close();
        copy.close();
        m_service.backend().releaseHeld();
        // The two outcomes differ: the call already under way when close came ends as session
        // changed, while a call made afterwards is told to sign in.
        QCOMPARE(familyMessageOf(familyFailureOf(std::move(pending))), kSessionChangedOutcome);
        QVERIFY(repository.isClosed());
        QCOMPARE(familyMessageOf(familyFailureOf(repository.enabled())), FamilyRepository::kSignIn);
        // The read count is still 1, so a closed repository refuses before it asks for a token.
        QCOMPARE(tokenReads, 1);
    }

    // Three states stop a call at the door with the sign-in message: an empty token, no session
    // scope, and a credential change in progress. The final count of zero shows that none of them
    // reached the service.
    void entryRefusals()
    {
        FamilyRepository::Options noToken;
        // The token here is present but empty. It has to be treated like no token, or the request
        // would go out with an empty bearer value.
        noToken.token = []() -> QCoro::Task<std::optional<QString>> { co_return QString(); };
        QCOMPARE(familyMessageOf(familyFailureOf(FamilyRepository(QStringLiteral("/families"), noToken).enabled())),
                 FamilyRepository::kSignIn);
        FamilyRepository::Options noScope;
        noScope.scope = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        QCOMPARE(familyMessageOf(familyFailureOf(FamilyRepository(QStringLiteral("/families"), noScope).enabled())),
                 FamilyRepository::kSignIn);
        // While the change is open even a repository with default options refuses. The matching
        // end call closes the change again, so the static state is balanced before the log is
        // checked.
        SessionScopeChanges::beginCredentialChange();
        QCOMPARE(familyMessageOf(familyFailureOf(FamilyRepository().enabled())), FamilyRepository::kSignIn);
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        QCOMPARE(m_service.backend().requests().size(), 0);
    }

    // A hanging answer and a refused connection give the same offline message. The limits
    // themselves are read through timeLimitFor, so the long ones need not be waited out.
    void timeLimits()
    {
        FamilyRepository::Options options;
        // Shortened from the standard 15 seconds, so the hanging request ends the test quickly.
        options.timeouts.standard = 300ms;
        m_service.failRoute(QStringLiteral("/capabilities"), FakeReply::hang());
        const FamilyRepository repository(QStringLiteral("/families"), options);
        QCOMPARE(familyMessageOf(familyFailureOf(repository.enabled())), FamilyRepository::kOffline);

        const FamilyRepository player(QStringLiteral("/player"));
        // Starting a lesson gets 35 seconds only under /player and only when the path begins with
        // it: /x/lesson/start and the same path under /families stay at 15 seconds. School files
        // get 60 seconds under both base paths.
        QCOMPARE(player.timeLimitFor(QStringLiteral("/lesson/start")), 35000ms);
        QCOMPARE(player.timeLimitFor(QStringLiteral("/x/lesson/start")), 15000ms);
        QCOMPARE(player.timeLimitFor(QStringLiteral("/home")), 15000ms);
        QCOMPARE(player.timeLimitFor(QStringLiteral("/school-records-v1/x/file")), 60000ms);
        const FamilyRepository families;
        QCOMPARE(families.timeLimitFor(QStringLiteral("/lesson/start")), 15000ms);
        QCOMPARE(families.timeLimitFor(QStringLiteral("/f1/school-records-v1/x/file")), 60000ms);

        // A refused connection is the same failure.
        AppConfigOverride refused(FakeBackend::refusedUrl().toString());
        // The repository is created after the second override, so it takes up the refusing
        // address. That override ends with this function, before cleanup removes the outer one.
        QCOMPARE(familyMessageOf(familyFailureOf(FamilyRepository().enabled())), FamilyRepository::kOffline);
    }

    // Reading players may start a migration: a player without a reward account gets a POST to
    // home-rewards-v1, and the page is then read again so that the caller sees the migrated
    // records. The stages cover nothing to migrate, a mixed page, a single player's progress and a
    // failed migration.
    void homeRewardsMigration()
    {
        // Two players who need no migration: one already has the reward account as its source, the
        // other is of kind student. Together they must cost a single read and no POST.
        QJsonObject rewarded = FakeFamilyService::player(QStringLiteral("p0"));
        rewarded.insert("progress", QJsonObject{{"source", "rewards_account"}});
        QJsonObject student = FakeFamilyService::player(QStringLiteral("p3"));
        student.insert("sourceKind", "student");
        m_service.setPlayers(QStringLiteral("f1"), {rewarded, student});
        const FamilyRepository repository;
        QCOMPARE(awaitTask(repository.players(QStringLiteral("f1"))).items.size(), 2);
        QCOMPARE(m_service.requestCount(QStringLiteral("/f1/players"), "GET"), 1);
        QCOMPARE(m_service.requestCount(QStringLiteral("/home-rewards-v1")), 0);

        m_service.reset();
        // p1 and p2 need migrating and the rewarded player sits between them, so exactly two POSTs
        // are expected, in page order, with the middle one skipped.
        m_service.setPlayers(QStringLiteral("f1"),
                             {FakeFamilyService::player(QStringLiteral("p1")), rewarded, FakeFamilyService::player(QStringLiteral("p2"))},
                             QStringLiteral("c2"));
        const FamilyPage<FamilyPlayer> page = awaitTask(repository.players(QStringLiteral("f1"), QStringLiteral("c1")));
        const QList<FakeRequest> migrations = m_service.requests(QStringLiteral("/home-rewards-v1"), "POST");
        QCOMPARE(migrations.size(), 2);
        QCOMPARE(migrations.at(0).path, QStringLiteral("/v1/families/f1/players/p1/home-rewards-v1"));
        QCOMPARE(migrations.at(1).path, QStringLiteral("/v1/families/f1/players/p2/home-rewards-v1"));
        QCOMPARE(migrations.at(0).json(), QJsonValue(QJsonObject()));
        const QList<FakeRequest> reads = m_service.requests(QStringLiteral("/f1/players"), "GET");
        QCOMPARE(reads.size(), 2);
        // The second read must repeat the cursor c1. Without it the caller would get the first
        // page in place of the one asked for.
        QCOMPARE(reads.at(1).queryValue(QStringLiteral("after")), QStringLiteral("c1"));
        QVERIFY(page.items.at(0).hasRewards());
        QVERIFY(page.items.at(2).hasRewards());
        QCOMPARE(page.nextCursor, std::optional<QString>("c2"));

        // The one player's progress migrates the same way.
        m_service.reset();
        m_service.setPlayers(QStringLiteral("f1"), {FakeFamilyService::player(QStringLiteral("p1"))});
        QVERIFY(awaitTask(repository.progress(QStringLiteral("f1"), QStringLiteral("p1"))).hasRewards());
        // Two reads for one call: the first shows that p1 needs migrating, the second fetches the
        // progress after the POST.
        QCOMPARE(m_service.requestCount(QStringLiteral("/p1/progress"), "GET"), 2);

        // A failing migration fails the read.
        m_service.reset();
        m_service.setPlayers(QStringLiteral("f1"), {FakeFamilyService::player(QStringLiteral("p1"))});
        m_service.failRoute(QStringLiteral("/p1/home-rewards-v1"), FakeFamilyService::refusal(500, QStringLiteral("X")));
        const std::optional<FamilyRequestException> failure = familyFailureOf(repository.players(QStringLiteral("f1")));
        QCOMPARE(familyMessageOf(failure), QStringLiteral("My Family could not refresh. Please try again."));
        // The count stays at one: after the refused POST the page is not read again, and the
        // caller gets the failure, not a page with unmigrated players.
        QCOMPARE(m_service.requestCount(QStringLiteral("/f1/players"), "GET"), 1);
    }

    // A school file path is checked in full before use: the id must have the complete form, and a
    // query, a dot segment or anything after /file is refused. Answers are returned as raw bytes,
    // not as JSON.
    void schoolFiles()
    {
        const FamilyRepository repository;
        const QString good = QStringLiteral("/f1/school-records-v1/0123abcd-0000-4000-8000-00000000abcd/file");
        const QStringList refused{QStringLiteral("/f1/school-records-v1/123/file"), good + QStringLiteral("?x=1"),
                                  QStringLiteral("/f1/../school-records-v1/0123abcd-0000-4000-8000-00000000abcd/file"),
                                  good + QStringLiteral("/more")};
        for (const QString &path : refused)
            QCOMPARE(familyMessageOf(familyFailureOf(repository.schoolFile(path))), FamilyRepository::kInvalidSchoolFile);
        // The path is valid here and the body is one byte over the limit, so the size alone causes
        // the refusal.
        QCOMPARE(familyMessageOf(familyFailureOf(repository.schoolFile(good, QByteArray(FamilyRepository::kSchoolFileLimit + 1, 'x'),
                                                           QStringLiteral("application/pdf")))),
                 FamilyRepository::kInvalidSchoolFile);
        // Nothing has been sent so far, so an oversized upload is stopped before its bytes go out.
        QCOMPARE(m_service.backend().requests().size(), 0);

        m_service.failRoute(QStringLiteral("/file"), FakeReply::raw("%PDF", "application/pdf"));
        // Passing a body turns the call into a PUT with the given content type; the bytes that
        // come back are the service's answer, not an echo of the upload.
        QCOMPARE(awaitTask(repository.schoolFile(good, QByteArray("%PDF-upload"), QStringLiteral("application/pdf"))),
                 QByteArray("%PDF"));
        const FakeRequest upload = m_service.backend().lastRequest();
        QCOMPARE(upload.method, QByteArray("PUT"));
        QCOMPARE(upload.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(upload.body, QByteArray("%PDF-upload"));

        m_service.reset();
        // 11 MiB is 11,534,336 bytes. The size of a download shows only in the answer, so this
        // failure comes after a request and has its own message, unlike the refusals above.
        m_service.failRoute(QStringLiteral("/file"), FakeReply::raw(QByteArray(11 * 1024 * 1024, 'x'), "application/pdf"));
        QCOMPARE(familyMessageOf(familyFailureOf(repository.schoolFile(good))), FamilyRepository::kSchoolFileTooLarge);
    }

    void unauthorisedEndsTheSession()
    {
        // The real session authority hears the 401 and confirms it with the gateway.
        setKestrovaSessionReportsForTesting(nullptr);
        // The spy is attached before the call, so a change signalled while the request is still
        // running is counted.
        QSignalSpy ended(&KestrovaSessionAuth::instance(), &KestrovaSessionAuth::changed);
        m_service.failRoute(QStringLiteral("/capabilities"), FakeFamilyService::refusal(401, QStringLiteral("EXPIRED")));
        // The second refusal answers the confirming request. Both routes must return 401 for this
        // test, as the session ends on the confirmed answer and not just on the report.
        m_service.failRoute(QStringLiteral("/app/bootstrap"), FakeFamilyService::refusal(401, QStringLiteral("EXPIRED")));
        const std::optional<FamilyRequestException> failure = familyFailureOf(FamilyRepository().enabled());
        QCOMPARE(familyMessageOf(failure), QStringLiteral("Your session has expired. Please sign in again."));
        // The caller still receives the ordinary 401 failure with its status; ending the session
        // happens beside it and does not replace it.
        QCOMPARE(failure->status(), std::optional<int>(401));
        QVERIFY(KestrovaSessionAuth::instance().sessionEnded());
        // Two 401 answers were given, but listeners must hear of the ended session once.
        QCOMPARE(ended.size(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyServiceClientTest)
#include "family_service_client_test.moc"
