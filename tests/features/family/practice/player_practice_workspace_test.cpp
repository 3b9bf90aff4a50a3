/*
 * Drives PlayerPracticeWorkspaceState against a fake family service and checks both what the state
 * reports and the exact requests it posts. A typical test seeds a workspace document for player
 * "p1", opens and loads a state, picks games, awaits send(), then compares notices, errors and
 * recorded request bodies. Two workspace sources are covered: the learning workspace route and the
 * older Zori home used when that route is missing. The presentation cache, the clock and the
 * session are shared state, so they are set up and torn down around each test run.
 */
#include "await_task.h"
#include "../fake_reply_rows.h"
#include "family_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "core/clock.h"
#include "features/family/practice/player_practice_workspace_state.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using Workspace = PlayerPracticeWorkspaceState;

namespace {
// Builds one rewardable activity entry. The game goes through serviceGame because the service may
// know it by another id: "hangman" here travels as "diraziru", as the mission tests below check.
QJsonObject activity(const QString &game, int band, const QString &language = QStringLiteral("en"))
{
    return QJsonObject{{"game", Workspace::serviceGame(game)}, {"band", band}, {"language", language}};
}

// A workspace where `paid` games can carry Reduz at their first level in English.
QJsonObject workspaceDocument(const QStringList &paid = {}, QJsonObject extra = {})
{
    // Games outside `paid` get no activity entry, so the state has no Zori option for them. Listed
    // games are offered at their first level alone, which lets a test lose the option by moving up
    // one level.
    QJsonArray activities;
    for (const QString &game : paid)
        activities.append(activity(game, Workspace::levels(game).constFirst()));
    QJsonObject document{{"canManage", true},
                         {"player", QJsonObject{{"language", "en"}}},
                         {"focusPlan", QJsonArray()},
                         {"practiceActivities", activities},
                         {"timeZone", "Africa/Johannesburg"}};
    // QJsonObject::insert replaces an existing key, so `extra` can override a default as well as
    // add to it; passing a "timeZone", for instance, displaces Africa/Johannesburg.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    return document;
}

// The older service's Zori home for player "p1".
QJsonObject zoriHome(const QString &playerId = QStringLiteral("p1"), QJsonObject extra = {})
{
    // Offers hangman at its first level, so a paid pick is possible through the fallback. The
    // player id and `extra` let a test produce a home that belongs to someone else or has another
    // format.
    QJsonObject home{{"format", "zori-home-v1"},
                     {"player", QJsonObject{{"playerId", playerId}}},
                     {"capabilities", QJsonObject{{"create", true}}},
                     {"practiceActivities", QJsonArray{activity("hangman", Workspace::levels("hangman").constFirst())}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        home.insert(it.key(), it.value());
    return home;
}

// Stands in for the confirmation prompt. It is a coroutine because the state's confirm hook is
// asynchronous, and answering true lets send() proceed without anyone at the screen.
QCoro::Task<bool> yes()
{
    co_return true;
}
} // namespace

// Members are destroyed in reverse order of declaration, so the session, which is constructed from
// the service and the secure storage, must stay declared after both of them.
class PlayerPracticeWorkspaceTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;

    // Returns a state whose load() has not been started, for tests that look at the moment before
    // the answer arrives or want to await the load themselves.
    std::unique_ptr<Workspace> open(bool missionMode = false, std::optional<QString> initialGame = std::nullopt,
                                    const QString &playerId = QStringLiteral("p1"))
    {
        auto state = std::make_unique<Workspace>(PracticeWorkspaceInputs{.client = FamilyRepository(),
                                                                         .familyId = "f1",
                                                                         .playerId = playerId,
                                                                         .childName = "Ava",
                                                                         .ownsClient = true,
                                                                         .missionMode = missionMode,
                                                                         .initialGame = initialGame});
        state->confirm = yes;
        return state;
    }

    // Blocks until load() has finished, whether it succeeded or was refused, so callers must still
    // check error() when the outcome matters.
    std::unique_ptr<Workspace> loaded(bool missionMode = false, std::optional<QString> initialGame = std::nullopt)
    {
        auto state = open(missionMode, initialGame);
        awaitTask(state->load());
        return state;
    }

    QList<QJsonObject> missionBodies() const
    {
        // Bodies come back in posting order. The filter leaves out posts to the learning commands
        // route, so an index here counts missions and not the plan that may precede them.
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : m_service.requests("/f1/players/p1/zori/commands", "POST"))
            bodies.append(request.json().toObject());
        return bodies;
    }

    // Picks `games` in order, each with `stars` Reduz.
    static void pickPaid(Workspace &state, const QStringList &games, int stars)
    {
        // The order matters: toggling creates the pick, switching Zori on makes it paid, and the
        // star count is set last. Toggling a game that is already picked would remove it, so
        // callers pass games not yet chosen.
        for (const QString &game : games) {
            state.toggleGame(game);
            state.setZori(game, true);
            state.setStars(game, stars);
        }
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows don't
    // inherit picks, cached documents or a moved clock from the previous one.
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        ZoriPresentationCache::resetForTesting();
        // Freezes time so that computed dates can be compared literally: with this Monday 08:00
        // UTC as now, the mission test expects a due date of 2026-03-09T08:00, seven days later.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC));
    }

    // The cache and the clock are static, so they outlive the test object's states and would
    // otherwise leak a frozen time or an old document into whatever runs next.
    void cleanup()
    {
        m_session.reset();
        ZoriPresentationCache::resetForTesting();
        Clock::reset();
    }

    void theCachedDocumentShowsAtOnceWhileTheLoadRuns()
    {
        // The cached copy differs from the service's in its time zone alone, which is enough to
        // tell which of the two the state is showing before and after the load.
        const QJsonObject cached = workspaceDocument({}, {{"timeZone", "Europe/London"}});
        // The key is "practice-workspace:" followed by the player path. It must match what the
        // state builds from family "f1" and player "p1", or open() would find nothing to show.
        ZoriPresentationCache::remember("practice-workspace:/f1/players/p1", cached.toVariantMap());
        m_service.practiceWorkspaces.insert("p1", workspaceDocument());
        auto state = open();
        // Checked before load() is awaited: the document is already there, yet loading() is true
        // because it has not been confirmed by the service.
        QCOMPARE(state->workspace(), std::optional<QJsonObject>(cached));
        QVERIFY(state->loading());
        awaitTask(state->load());
        QVERIFY(!state->loading());
        QCOMPARE(state->workspace(), std::optional<QJsonObject>(workspaceDocument()));
        // A successful load also writes back to the cache, so the next opening starts from the
        // fresh document instead of the London one.
        QCOMPARE(ZoriPresentationCache::read(state->cacheKey()), std::optional<QVariantMap>(workspaceDocument().toVariantMap()));
    }

    void playerIdsStayOneSegmentOfThePath()
    {
        // An id containing slashes and dots would change the route if pasted in raw, since
        // "x/../p1" resolves to plain "p1". The fake stores the workspace under the decoded id.
        m_service.practiceWorkspaces.insert("x/../p1", workspaceDocument());
        auto state = open(false, std::nullopt, "x/../p1");
        awaitTask(state->load());
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(state->playerPath(), QStringLiteral("/f1/players/x%2F..%2Fp1"));
        // Compares the raw path because a decoded one would show the slashes again and could not
        // prove that they were sent as %2F.
        QCOMPARE(m_service.requests("/learning/workspace").constFirst().rawPath, QByteArray("/v1/families/f1/players/x%2F..%2Fp1/learning/workspace"));
    }

    // The home must name the requested player and carry the expected format; failing either check
    // makes the fallback unusable.
    void aMissingRouteFallsBackToTheZoriHome_data()
    {
        QTest::addColumn<QJsonObject>("home");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("this player") << zoriHome() << true;
        QTest::newRow("another player") << zoriHome("p2") << false;
        QTest::newRow("another format") << zoriHome("p1", {{"format", "zori-home-v2"}}) << false;
    }

    void aMissingRouteFallsBackToTheZoriHome()
    {
        QFETCH(QJsonObject, home);
        QFETCH(bool, accepted);
        // No learning workspace is stored for "p1", which is what sends the load to the older
        // route. Here failRoute installs a normal JSON answer for that route and not a refusal.
        m_service.failRoute("/f1/players/p1/zori", FakeReply::json(home));
        auto state = loaded();
        QCOMPARE(m_service.requestCount("/learning/workspace"), 1);
        // A home that doesn't fit is reported as a connection problem, not as lost access, so the
        // player isn't treated as removed because of an odd answer.
        if (!accepted) {
            QCOMPARE(state->error(), std::optional<QString>(Workspace::kConnectText));
            QVERIFY(!state->accessLost());
            return;
        }
        QCOMPARE(state->error(), std::nullopt);
        QVERIFY(state->olderService());
        QVERIFY(state->canManage());

        // A pick without stars is practice only, and the older service has no way to take a
        // practice plan. The send must end in a notice with nothing posted.
        state->toggleGame("word_rocket");
        awaitTask(state->send());
        QCOMPARE(state->notice(), std::optional<QString>("Practice-only plans need the service update. Zori missions can still be sent for eligible games."));
        QCOMPARE(m_service.requestCount("/commands", "POST"), 0);

        // The second toggle removes word_rocket again, leaving a paid pick alone in the plan. That
        // one can be sent, as a Zori command, without touching the learning commands route.
        state->toggleGame("word_rocket");
        pickPaid(*state, {"hangman"}, 2);
        awaitTask(state->send());
        QCOMPARE(state->notice(), std::optional<QString>("Plan sent. 1 Zori mission confirmed."));
        QCOMPARE(m_service.requestCount("/learning/commands"), 0);
        QCOMPARE(m_service.zori().child("p1").missions.size(), 1);
    }

    // Refusals fall into two groups: 403 and 404 mean that the player is gone for this account and
    // the stored document must go too, while a server error or unreadable answer is temporary and
    // keeps it.
    void refusedLoads_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("accessLost");
        QTest::addColumn<bool>("documentKept");
        QTest::newRow("403") << FakeFamilyService::refusal(403, "FORBIDDEN")
                             << "This Family or Player is no longer available to your account." << true << false;
        QTest::newRow("404") << FakeFamilyService::refusal(404, "PLAYER_MISSING") << "My Family or this Player is not available yet."
                             << true << false;
        QTest::newRow("500") << FakeFamilyService::refusal(500, "BROKEN") << "My Family could not refresh. Please try again."
                             << false << true;
        // "[1]" is valid JSON but an array, so it parses and still can't serve as a workspace
        // document.
        QTest::newRow("unreadable") << FakeReply::raw("[1]", "application/json") << Workspace::kConnectText << false << true;
    }

    void refusedLoads()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(bool, accessLost);
        QFETCH(bool, documentKept);
        // Primes the cache so there is a document to keep or drop. Without it the rows expecting
        // `documentKept` would have nothing to retain after a failed load.
        ZoriPresentationCache::remember("practice-workspace:/f1/players/p1", workspaceDocument().toVariantMap());
        m_service.failRoute("/learning/workspace", reply);
        auto state = loaded();
        QCOMPARE(state->error(), std::optional<QString>(error));
        QCOMPARE(state->accessLost(), accessLost);
        QCOMPARE(state->workspace().has_value(), documentKept);
        // The cache has to agree with the state: if a 403 cleared the screen alone, the next
        // opening would show the refused player's document again.
        QCOMPARE(ZoriPresentationCache::read(state->cacheKey()).has_value(), documentKept);
        QVERIFY(!state->loading());
        // With access lost, edits are ignored, so no pick can be built for a player the account
        // can't reach.
        if (accessLost) {
            state->toggleGame("word_rocket");
            QVERIFY(state->picks().isEmpty());
        }
    }

    void missionModeSendsOneMissionWithoutAPlan()
    {
        // The focus plan holds word_rocket on purpose. Mission mode must not seed from it, so the
        // single pick below can come from the initial game alone.
        m_service.practiceWorkspaces.insert(
            "p1", workspaceDocument({"hangman"}, {{"focusPlan", QJsonArray{QJsonObject{{"gameId", "word_rocket"}, {"band", 1}, {"language", "en"}}}}}));
        // The initial game is given by its service id, "diraziru", and must be mapped back to the
        // local "hangman" before it becomes a pick.
        auto state = loaded(true, QStringLiteral("diraziru"));
        QCOMPARE(state->tab(), 1);
        QCOMPARE(state->picks().size(), 1);
        QCOMPARE(state->picks().constFirst().game, QStringLiteral("hangman"));
        // Switching Zori on gives one star by default, which is where the 1 in the expected body
        // comes from, as setStars is never called here.
        state->setZori("hangman", true);
        state->setTarget("hangman", 90);
        // The target of 90 is not taken up for this pick; it stays 0 and goes out as
        // minimumAccuracyPercent 0.
        QCOMPARE(state->picks().constFirst().minimumAccuracy, 0);
        awaitTask(state->send());
        QCOMPARE(m_service.learningCommands.size(), 0);
        const QList<QJsonObject> bodies = missionBodies();
        QCOMPARE(bodies.size(), 1);
        // The whole object is compared, so an added, missing or renamed field fails the test. The
        // request id is read from the pick because it differs from run to run.
        const QJsonObject expected{
            {"kind", "mission_create"},
            {"requestId", state->picks().constFirst().requestId},
            {"title", "Practise Dod-uduvo Redav"},
            {"description", "Your parent chose this game for you. Complete the stated target."},
            {"stars", 1},
            {"activity", QJsonObject{{"kind", "arcade_practice"}, {"game", "diraziru"}, {"language", "en"},
                                     {"band", Workspace::levels("hangman").constFirst()}, {"minimumAccuracyPercent", 0}}},
            {"repeatDays", QJsonValue::Null},
            {"timeZone", "Africa/Johannesburg"},
            {"dueAt", "2026-03-09T08:00:00.000Z"},
            {"bonus", false}};
        QCOMPARE(bodies.constFirst(), expected);
        QVERIFY(state->sent());
        QVERIFY(state->picks().constFirst().confirmed);
    }

    // Both picks are paid, so neither belongs in the practice plan, yet the plan is still posted
    // with no entries before the missions go out.
    void aPaidOnlyPracticePlanPostsAnEmptyPlanFirst()
    {
        m_service.practiceWorkspaces.insert("p1", workspaceDocument({"hangman", "word_rocket"}));
        auto state = loaded();
        pickPaid(*state, {"word_rocket", "hangman"}, 5);
        state->setTarget("word_rocket", 75);
        awaitTask(state->send());
        QCOMPARE(m_service.learningCommands, (QList<QJsonObject>{QJsonObject{{"kind", "focus-plan"}, {"entries", QJsonArray()}}}));
        const QList<FakeRequest> posts = m_service.requests("/commands", "POST");
        // One plan plus two missions. This check also guards the indexing below, since QCOMPARE
        // leaves the function when it fails.
        QCOMPARE(posts.size(), 3);
        QVERIFY(posts[0].path.endsWith("/learning/commands"));
        const QList<QJsonObject> bodies = missionBodies();
        // Missions follow the order of picking, word_rocket before hangman, and the target of 75
        // travels with the pick it was set on.
        QCOMPARE(bodies[0].value("activity").toObject().value("game"), QJsonValue("word_rocket"));
        QCOMPARE(bodies[0].value("activity").toObject().value("minimumAccuracyPercent"), QJsonValue(75));
        QCOMPARE(bodies[1].value("activity").toObject().value("game"), QJsonValue("diraziru"));
        QCOMPARE(state->notice(), std::optional<QString>("Plan sent. 2 Zori missions confirmed."));
    }

    // The rows cover different ways for the second mission to stay unconfirmed. In the "answer
    // lost" row the service has already applied it, so a resend under a new id would create a
    // duplicate.
    void aFailedMissionIsResentUnchangedAndNeverTwice_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("refused") << false << QJsonObject();
        QTest::newRow("applied, answer lost") << true << QJsonObject();
        // A 200 that does not name the mission confirms nothing.
        QTest::newRow("answered {}") << false << QJsonObject{{"status", "queued"}};
        // Here the answer has the expected keys with the wrong types, a string for "ok" and a
        // number for the id, and must not count as confirmation either.
        QTest::newRow("answered without the mission's id") << false << QJsonObject{{"ok", "no"}, {"item", QJsonObject{{"id", 5}}}};
    }

    void aFailedMissionIsResentUnchangedAndNeverTwice()
    {
        QFETCH(bool, dropped);
        QFETCH(QJsonObject, answer);
        const QStringList games{"word_rocket", "hangman", "meteor_maths"};
        m_service.practiceWorkspaces.insert("p1", workspaceDocument(games));
        auto state = loaded();
        // space_radar carries no stars, so it goes into the practice plan. The three paid games
        // then become missions in order, with hangman second.
        state->toggleGame("space_radar");
        pickPaid(*state, games, 3);
        const QString second = state->pick("hangman")->requestId;
        bool failing = true;
        // Captures `failing` by reference, so clearing that flag later opens the route for the
        // same request without replacing the installed hook.
        const auto isSecond = [&](const QJsonObject &body) { return failing && body.value("requestId").toString() == second; };
        if (dropped)
            m_service.zori().dropAnswer = isSecond;
        else
            m_service.zori().refuseCommand = [&](const QJsonObject &body) -> std::optional<FakeReply> {
                if (!isSecond(body))
                    return std::nullopt;
                // An empty `answer` selects the 503 refusal; otherwise the row's JSON is returned
                // as a successful reply.
                return answer.isEmpty() ? FakeFamilyService::refusal(503, "BUSY") : FakeReply::json(answer);
            };
        awaitTask(state->send());
        QVERIFY(state->error());
        // The count covers word_rocket alone. Sending stops at the hangman failure, so
        // meteor_maths has not been tried at this point.
        QVERIFY2(state->error()->startsWith("Practice picks saved; 1 Zori missions confirmed in this send. "), qPrintable(*state->error()));
        QVERIFY(state->error()->endsWith(" Retry keeps the same mission IDs."));
        if (!dropped && answer.isEmpty())
            QVERIFY(state->error()->contains(" My Family could not refresh. Please try again. "));
        if (!answer.isEmpty())
            QVERIFY(state->error()->contains(" The next mission was not confirmed. "));
        QVERIFY(state->pick("word_rocket")->confirmed);
        QVERIFY(!state->pick("hangman")->confirmed);
        // Snapshot of the two mission posts made so far; its size marks where the retry's requests
        // begin in the full list.
        const QList<FakeRequest> first = m_service.requests("/zori/commands", "POST");

        state->setStars("hangman", 20); // blocked while the error shows
        // An accepted edit would have given the pick a new id, and the retry could then no longer
        // be matched to a mission the service may already hold.
        QCOMPARE(state->pick("hangman")->requestId, second);
        failing = false;
        awaitTask(state->refreshAndRetry());
        QCOMPARE(state->error(), std::nullopt);
        // Counts this send alone: hangman and meteor_maths. word_rocket was confirmed in the first
        // send and is not posted again, which gives three missions in total.
        QCOMPARE(state->notice(), std::optional<QString>("Plan sent. 2 Zori missions confirmed."));
        const QList<FakeRequest> all = m_service.requests("/zori/commands", "POST");
        const QList<FakeRequest> retried = all.mid(first.size());
        QCOMPARE(retried.size(), 2);
        // The bodies are compared as raw bytes, so the retry must repeat the whole request and not
        // just its id.
        QCOMPARE(retried[0].body, first.constLast().body);
        QCOMPARE(retried[1].json().toObject().value("activity").toObject().value("game"), QJsonValue("meteor_maths"));
        QCOMPARE(m_service.zori().child("p1").missions.size(), 3);
        // Holds in the lost-answer row as well, where hangman is posted twice: the repeated id
        // lets the service recognise the mission and apply it once.
        QCOMPARE(m_service.zori().applications(second), 1);
    }

    // A request id stands for one exact version of a mission. Changing the level must therefore
    // replace the id, and the stars are dropped because the new level may not be rewardable.
    void changesToAPickStartANewVersion()
    {
        m_service.practiceWorkspaces.insert("p1", workspaceDocument({"hangman"}));
        auto state = loaded();
        pickPaid(*state, {"hangman"}, 3);
        const QString before = state->pick("hangman")->requestId;
        QCOMPARE(state->pick("hangman")->stars, 3);
        // The second level, which has no activity entry since workspaceDocument offers the first
        // one alone.
        const int next = Workspace::levels("hangman").value(1);
        state->setLevel("hangman", next);
        QCOMPARE(state->pick("hangman")->band, next);
        QCOMPARE(state->pick("hangman")->stars, 0);
        QVERIFY(state->pick("hangman")->requestId != before);
        QVERIFY(state->edited());
        // No Zori option at that level: the switch stays off.
        state->setZori("hangman", true);
        QCOMPARE(state->pick("hangman")->stars, 0);
        QCOMPARE(state->zoriAvailabilityText(*state->pick("hangman")),
                 QStringLiteral("Zori rewards are not available for this game, level and language. Choose another target or send practice without Reduz."));
    }

    void onlyPlayableFocusPlanGamesAreSeeded()
    {
        // Collects ids that exist in the catalogue but must not be seeded: an assessment, and a
        // game marked as planned. The loop has no break, so the last planned game that isn't a
        // check is used.
        const QString check = ArcadeGameRepository::assessments().constFirst().id;
        QString planned;
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
            if (game.planned && !game.isCheck)
                planned = game.id;
        QVERIFY(!planned.isEmpty());
        const int band = Workspace::levels("hangman").constLast();
        // The plan mixes a check, a planned game, a bare string, an unknown id and two hangman
        // entries in different languages. Just one pick may result, the English hangman at its
        // last level.
        m_service.practiceWorkspaces.insert(
            "p1", workspaceDocument({}, {{"player", QJsonObject{{"language", "Afrikaans"}}},
                                         {"focusPlan", QJsonArray{QJsonObject{{"gameId", check}, {"band", 1}, {"language", "en"}},
                                                                  QJsonObject{{"gameId", planned}, {"band", 1}, {"language", "en"}},
                                                                  "word_rocket",
                                                                  QJsonObject{{"gameId", "no_such_game"}, {"band", 1}},
                                                                  QJsonObject{{"gameId", "hangman"}, {"band", 1}, {"language", "af"}},
                                                                  QJsonObject{{"gameId", "hangman"}, {"band", band}, {"language", "en"}}}}}));
        auto state = loaded();
        QCOMPARE(state->picks().size(), 1);
        QCOMPARE(state->pick("hangman")->band, band);
        QCOMPARE(state->pick("hangman")->language, QStringLiteral("en"));
        // Seeding from the stored plan is not an edit by the user, so the state starts out
        // unchanged.
        QVERIFY(!state->edited());
        state->toggleGame("word_rocket");
        // A game added by hand takes the player's own language: "Afrikaans" in the document
        // becomes "af" on the pick.
        QCOMPARE(state->pick("word_rocket")->language, QStringLiteral("af"));
        state->pickPracticeRow("meteor_maths", 99, "af");
        QCOMPARE(state->tab(), 1);
        // Level 99 doesn't exist, so the row falls back to the game's last level.
        QCOMPARE(state->pick("meteor_maths")->band, Workspace::levels("meteor_maths").constLast());
        QCOMPARE(state->picks().constLast().game, QStringLiteral("meteor_maths"));
    }

    // The rows also fix the order of precedence: not loaded and older service come first, then an
    // available option, then games without reward support, and the service's reason last.
    void availabilityTexts_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading") << false << false << "hangman" << "" << "Checking Zori rewards for this player…";
        QTest::newRow("older service") << true << true << "hangman" << ""
                                       << "Zori game rewards need the Kestrova service update. Your saved missions are unchanged.";
        // hangman has an option in the document, so the reason given by the service is ignored.
        QTest::newRow("options") << true << false << "hangman" << "ARCADE_MISSIONS_UNAVAILABLE"
                                 << "A one-time mission. Existing Revez rules still apply.";
        for (const char *game : {"spelling_bee", "memory_match"})
            QTest::newRow(game) << true << false << game << "ARCADE_MISSIONS_UNAVAILABLE"
                                << "This game supports practice plans. Automatically checked Zori rewards are not supported yet.";
        // Same reason as the rows above, but word_rocket does support rewards and has no option
        // here, so now the reason decides the text.
        QTest::newRow("paused") << true << false << "word_rocket" << "ARCADE_MISSIONS_UNAVAILABLE"
                                << "Zori game rewards are paused for this learner. Dod-uduvo Redav may still be available below.";
        QTest::newRow("source") << true << false << "word_rocket" << "PLAYER_SOURCE_UNSUPPORTED"
                                << "Automatically checked Zori game rewards currently need a linked learner. This player can still receive practice plans and Home tasks.";
        QTest::newRow("account") << true << false << "word_rocket" << "REWARDS_ACCOUNT_UNAVAILABLE"
                                 << "This learner’s reward account is not ready for verified game rewards. Practice plans remain available.";
        QTest::newRow("earning") << true << false << "word_rocket" << "REWARDS_EARNING_UNAVAILABLE"
                                 << "Game rewards are paused for this learner. Practice plans remain available.";
        // An unknown reason falls through to the general text instead of showing the code to the
        // parent.
        QTest::newRow("other") << true << false << "word_rocket" << "SOMETHING_ELSE"
                               << "Zori rewards are not available for this game, level and language. Choose another target or send practice without Reduz.";
    }

    void availabilityTexts()
    {
        QFETCH(bool, load);
        QFETCH(bool, older);
        QFETCH(QString, game);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        if (older) {
            QJsonObject home = zoriHome();
            // Without this list the home gives no sign of game rewards, which leads to the update
            // text; the fallback test keeps the list and can send a paid pick.
            home.remove("practiceActivities");
            m_service.failRoute("/f1/players/p1/zori", FakeReply::json(home));
        } else {
            m_service.practiceWorkspaces.insert("p1", workspaceDocument({"hangman"}, {{"practiceAvailability", QJsonObject{{"reason", reason}}}}));
        }
        auto state = load ? loaded() : open();
        // The pick is built directly because the text depends on the game, level and language
        // passed in, not on what has been chosen in the state.
        const PracticePick pick{.game = game, .band = Workspace::levels(game).constFirst()};
        QCOMPARE(state->zoriAvailabilityText(pick), text);
    }

    void anAccountChangeDuringASendConfirmsNothing()
    {
        m_service.practiceWorkspaces.insert("p1", workspaceDocument({"hangman"}));
        auto state = loaded();
        pickPaid(*state, {"hangman"}, 2);
        // The held answer is a successful one, so if the state clears its picks and reports no
        // send, the account change must be the cause.
        m_service.failRoute("/zori/commands", FakeReply::json(QJsonObject{{"ok", true}}).heldUntilReleased());
        QCoro::Task<> sending = state->send();
        // Waits until the mission request has really reached the backend; changing the account
        // earlier would test a send that had not got that far.
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        // The session must change before the answer is released, so that the reply arrives for an
        // account that is no longer current.
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        // The task is moved because the coroutine handle has a single owner; awaiting it lets
        // send() run to its end before the state is examined.
        awaitTask(std::move(sending));
        QVERIFY(!state->current());
        QCOMPARE(state->error(), std::optional<QString>(Workspace::kAccountChanged));
        // Everything tied to the former account is gone, picks and workspace alike, and neither
        // sent() nor a notice claims success.
        QVERIFY(state->picks().isEmpty());
        QVERIFY(!state->sent());
        QCOMPARE(state->notice(), std::nullopt);
        QVERIFY(!state->workspace());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the meta-object code for the test slots would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(PlayerPracticeWorkspaceTest)
#include "player_practice_workspace_test.moc"
