/*
 * Runs the parent's learning plan page inside a navigator, against a fake family service, a test
 * database and a signed-in test session. A test puts documents or failing routes into the service,
 * calls open to build and show the page, waits with settle, then presses buttons by object name.
 * It judges the page by the widgets and texts shown, the requests the service counted and the
 * intents the page handed to its callback, which are kept as short strings. init rebuilds the
 * shared state before a test and cleanup takes it down, pages first and the services they use
 * after them.
 */
#include "../../arcade/hub/platform/arcade_practice_rounds.h"
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/learning_story_overview.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "features/family/learning_plan/parent_learning_plan.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_shell.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using practice_rounds::Round;

namespace {

QJsonObject personalChild(const QString &id = QStringLiteral("p1"), const QString &name = QStringLiteral("Ama"))
{
    QJsonObject player = FakeFamilyService::player(id, name);
    // No home rewards migration: the child has no rewards account.
    player.remove("homeRewardsVersion");
    return player;
}

// An empty slug leaves the studentSlug field out altogether instead of sending an empty string,
// which is how a test gets a centre learner whose slug is unknown.
QJsonObject studentChild(const QString &slug = QStringLiteral("ama-k"))
{
    QJsonObject player = personalChild();
    player.insert("sourceKind", "student");
    if (!slug.isEmpty())
        player.insert("studentSlug", slug);
    return player;
}

// Undefined is the mark for "no plan given", so the focusPlan key is then absent. A JSON null is
// not undefined and would still be written into the document.
QJsonObject results(const QJsonValue &focusPlan = QJsonValue::Undefined)
{
    QJsonObject document{{"learnerId", "family_player:p1"}, {"items", QJsonArray()}};
    if (!focusPlan.isUndefined())
        document.insert("focusPlan", focusPlan);
    return document;
}

// Flattens an intent to one string, so a single list comparison checks destination, values and
// order together. A game intent for hangman at step 2 in English becomes "game hangman 2 en", and
// a value that was not set shows up as "?".
QString intentText(const ChildLearningIntent &intent)
{
    switch (intent.destination) {
    case ChildLearningDestination::game:
        return QStringLiteral("game %1 %2 %3").arg(intent.gameId.value_or("?"), intent.difficulty.value_or("?"),
                                                     intent.language.value_or("?"));
    case ChildLearningDestination::store:
        return QStringLiteral("store");
    case ChildLearningDestination::arcade:
        return QStringLiteral("arcade");
    default:
        return QStringLiteral("other");
    }
}

// `count` rounds of `game` in English by `player`, as the journal keeps them.
QList<ArcadeGameSession> roundsOf(const QString &player, const QString &game, int count)
{
    // Ids are the game name plus the index and the times lie a minute apart, so three rounds of
    // alien_riddles are alien_riddles0 to alien_riddles2 at 08:00, 08:01 and 08:02.
    QList<ArcadeGameSession> rounds;
    for (int i = 0; i < count; ++i)
        rounds.append(Round()
                          .id(game + QString::number(i))
                          .player(player)
                          .game(game)
                          .at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(i))
                          .build());
    return rounds;
}
} // namespace

class ParentLearningPlanTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // The page is handed to the navigator, so this pointer does not own it and turns null when the
    // page is destroyed.
    QPointer<ParentLearningPlan> m_plan;
    QStringList m_intents;
    // Optional because the client is built in init, after sign-in, and has to be closed and
    // destroyed in cleanup while the session still exists.
    std::optional<FamilyRepository> m_client;

    static FamilySummary family()
    {
        FamilySummary summary;
        summary.id = QStringLiteral("f1");
        summary.name = QStringLiteral("Mokoena");
        return summary;
    }

    // Lists the child as family f1's one player and gives the same child to the page, so both
    // sides agree at the start. It returns before the first refresh has ended, so a test calls
    // settle before it looks at loaded content. To open a second page in one test, reset
    // m_navigator first, so that the old page is gone before the new one starts.
    ParentLearningPlan *open(const QJsonObject &child, bool resultsFirst = false, std::function<void()> centreWork = {})
    {
        m_service.setPlayers("f1", {child});
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_plan = new ParentLearningPlan(family(), FamilyPlayer::fromJson(child),
                                        [this](const ChildLearningIntent &intent) { m_intents.append(intentText(intent)); },
                                        std::move(centreWork), *m_client, resultsFirst);
        m_navigator->replaceAll(m_plan);
        m_navigator->resize(900, 1400);
        m_navigator->show();
        return m_plan;
    }

    // The plan has finished its refresh and drawn it.
    void settle()
    {
        // The pointer is tested first because the page may have been destroyed meanwhile. On a
        // timeout the macro records the failure and returns from this helper, while the calling
        // test goes on to its next line.
        QTRY_VERIFY(m_plan && !m_plan->loading());
        // The second pass delivers events that were posted while the first one ran, such as layout
        // or redraw work that follows from the finished refresh.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Looks in the top page alone and skips hidden widgets of the same name. The type counts too:
    // without a template argument it finds buttons, and a label needs shown<QLabel>. A null result
    // therefore means absent, hidden or of another type.
    template<typename T = QAbstractButton>
    T *shown(const QString &name) const
    {
        for (T *widget : m_navigator->topPage()->findChildren<T *>(name))
            if (widget->isVisibleTo(m_navigator->topPage()))
                return widget;
        return nullptr;
    }

    // Compares the whole text, so a label reading "Ama · Learning plan" does not count as showing
    // "Ama". Labels and buttons are both searched, on the top page alone.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : m_navigator->topPage()->findChildren<QLabel *>())
            if (label->isVisibleTo(m_navigator->topPage()) && label->text() == text)
                return true;
        for (QAbstractButton *button : m_navigator->topPage()->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_navigator->topPage()) && button->text() == text)
                return true;
        return false;
    }

    void click(const QString &name)
    {
        QAbstractButton *button = nullptr;
        // Waits until the button exists, is visible and is enabled, as it may appear only after a
        // load. If it never does, the macro returns here, before the null pointer could reach
        // mouseClick, and the failure message carries the button's name.
        QTRY_VERIFY2((button = shown(name)) && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Rounds of each game into the child's journal on this computer, and a chosen step.
    void seedJournal(const QString &key, const QList<std::pair<QString, int>> &evidence, std::optional<std::pair<QString, int>> chosen = {})
    {
        // Needs the database and session from init, and has to run before open so that the page's
        // first read finds the rounds.
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(key));
        const DevelopmentalProgressStore progress(store.checkOwner(), store.scope(), key);
        for (const auto &[game, count] : evidence)
            awaitTask(progress.importSessions(roundsOf(key, game, count)));
        if (chosen)
            awaitTask(progress.select(chosen->first, QStringLiteral("en"), chosen->second));
    }

    // Gives the game ids of the visible rows in the order of the object tree, with the name's
    // prefix cut off: "learning-plan-suggestion-hangman" becomes "hangman". Tests compare this
    // order, so rows must be created in the order they are drawn.
    QStringList suggestionRows() const
    {
        QStringList games;
        for (QAbstractButton *row : m_navigator->topPage()->findChildren<QAbstractButton *>())
            if (row->objectName().startsWith("learning-plan-suggestion-") && row->isVisibleTo(m_navigator->topPage()))
                games.append(row->objectName().mid(QStringLiteral("learning-plan-suggestion-").size()));
        return games;
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        ZoriPresentationCache::resetForTesting();
        // Points the app's configuration at the fake service's origin, so it has to be in place
        // before sign-in and before the client is made.
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        // Client paths are relative to this base. "/f1/players/p1/learning" in a test therefore
        // arrives at the service under "/v1/families/f1/players/p1/learning".
        m_client.emplace(QStringLiteral("/families"));
        m_intents.clear();
    }

    // The order matters. The pages go first so that they start nothing new, then held replies are
    // released, since work waiting on them could not end. Once no task is running, the client,
    // session and database can be removed without a late answer still using them.
    void cleanup()
    {
        m_navigator.reset();
        m_service.backend().releaseHeld();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_client->close();
        m_client.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_database.reset();
        m_config.reset();
        Preferences::instance().clear();
        ZoriPresentationCache::resetForTesting();
    }

    void aPersonalChildHasNoCentreSection()
    {
        open(personalChild());
        settle();
        QCOMPARE(m_plan->findChild<ZoriShell *>()->title(), QStringLiteral("Ama · Learning plan"));
        QVERIFY(shown("learning-section-0") && shown("learning-section-1"));
        QVERIFY(!shown("learning-section-2"));
        QVERIFY(shown("learning-plan-school") && shown("learning-plan-next"));
        QVERIFY(!shown("learning-plan-centre"));
        // This child has sections 0 and 1. Asking for section 2 is ignored, not moved to the
        // nearest one, so the page stays at 0 and no assignments are requested.
        m_plan->showSection(2);
        QCOMPARE(m_plan->section(), 0);
        QCOMPARE(m_service.requestCount("/assignments-v1"), 0);

        // "Choose the next adventure" leads to "Practice next".
        click("learning-plan-next");
        QCOMPARE(m_plan->section(), 1);
        QVERIFY(shown<QPushButton>("learning-section-1")->isChecked());
        QVERIFY(shown("learning-plan-explore-games"));
        QVERIFY(!shown("learning-plan-school"));

        // The school records open for this child in parent mode; back returns to the plan.
        click("learning-section-0");
        click("learning-plan-school");
        QTRY_VERIFY(qobject_cast<SchoolProgressScreen *>(m_navigator->topPage()));
        auto *school = qobject_cast<SchoolProgressScreen *>(m_navigator->topPage());
        QCOMPARE(school->recordsPath(), schoolParentPath("f1", "p1"));
        QVERIFY(school->parentMode());
        QTest::mouseClick(school->findChild<ZoriShell *>()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->topPage(), m_plan.data());
    }

    // A language switch draws the plan again in the new language.
    void aLanguageSwitchRedrawsThePlan()
    {
        open(personalChild());
        settle();
        // The language choice is kept in a temporary file, apart from the shared Preferences
        // instance that other tests use.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        KestrovaLanguageScope scope(m_navigator.get(), nullptr, &preferences);
        // Locals are destroyed in reverse order, so this detaches the navigator before the scope
        // goes. A parent widget deletes its children and m_navigator owns the same object, so
        // without this step it could be deleted twice.
        const auto release = qScopeGuard([this] { m_navigator->setParent(nullptr); });
        // Starts from a known language, so that the later change of title can come only from the
        // switch to "af".
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("en"));
        scope.show();
        auto *shell = m_plan->findChild<ZoriShell *>();
        QTRY_COMPARE(shell->title(), QStringLiteral("Ama · Learning plan"));
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("af"));
        const QString afrikaans = QStringLiteral("Ama · ") + FamilyCopy(true).text(QStringLiteral("Learning plan"));
        // Guards the wait below. If the translation were missing, the expected title would equal
        // the English one and the wait would pass without any redraw.
        QVERIFY(afrikaans != QStringLiteral("Ama · Learning plan"));
        QTRY_COMPARE(shell->title(), afrikaans);
        QVERIFY(showsText(FamilyCopy(true).text(QStringLiteral("Learning plan"))));
    }

    void theCentreWorkLoadsOnlyOnceChosenAndAgainAfterEachRefresh()
    {
        // The key here is the player's path without a leading slash, unlike learningDocuments,
        // whose keys start with a slash and run to the end of the route.
        m_service.assignmentDocuments["families/f1/players/p1"] =
            QJsonObject{{"version", "learning-assignments-v1"}, {"items", QJsonArray()}, {"canAssign", false}, {"shared", true}};
        int centreWork = 0;
        open(studentChild(), false, [&centreWork] { ++centreWork; });
        settle();
        QVERIFY(shown("learning-section-2"));
        QVERIFY(shown("learning-plan-centre"));
        // The section is offered, but neither the panel nor its request exists until the parent
        // opens it.
        QVERIFY(!m_plan->assignmentsPanel());
        QCOMPARE(m_service.requestCount("/assignments-v1"), 0);

        click("learning-plan-centre");
        QCOMPARE(m_plan->section(), 2);
        QVERIFY(m_plan->centreOpened());
        // Held as a QPointer so that the test can see this panel being deleted when the refresh
        // replaces it.
        QPointer<LearningAssignmentsPanel> first = m_plan->assignmentsPanel();
        QVERIFY(first);
        QVERIFY(!first->options().assignMode && !first->options().kidMode && first->options().ownsController);
        QCOMPARE(first->options().assignmentsPath, QStringLiteral("/f1/players/p1/learning/assignments-v1"));
        QTRY_COMPARE(m_service.requestCount("/families/f1/players/p1/learning/assignments-v1", "GET"), 1);
        click("learning-plan-centre-work");
        QCOMPARE(centreWork, 1);

        // A successful refresh makes a new panel, which reads the assignments again.
        click("learning-plan-refresh");
        settle();
        QTRY_VERIFY(!first);
        QVERIFY(m_plan->assignmentsPanel());
        // The panel's name carries the results generation, so a panel made after a refresh can be
        // told apart from the one before it.
        QCOMPARE(m_plan->assignmentsPanel()->objectName(), QStringLiteral("assignments-%1").arg(m_plan->resultsGeneration()));
        QTRY_COMPARE(m_service.requestCount("/families/f1/players/p1/learning/assignments-v1", "GET"), 2);
        QCOMPARE(m_plan->section(), 2);

        // Without the centre's own action the plan says where to find it.
        m_navigator.reset();
        open(studentChild());
        settle();
        click("learning-section-2");
        QVERIFY(showsText(ParentLearningPlan::kNoCentreWork));
        QVERIFY(!shown("learning-plan-centre-work"));
    }

    void theLeastPractisedGamesComeFirstAtTheirChosenStep()
    {
        // Checks the test's own precondition. If the catalogue stopped offering step 2 for
        // hangman, the test would stop here and not at the less clear "Level 2" comparison below.
        QVERIFY(DevelopmentalCatalogue::byId("hangman").offersStep(2));
        // alien_riddles gets three rounds, cargo_recall one and the other games none. The rows
        // shown are all games without rounds, so neither of these two may appear. hangman has a
        // chosen step but no rounds, so it still ranks among the first.
        seedJournal(QStringLiteral("family_player:p1"),
                    {{QStringLiteral("alien_riddles"), 3}, {QStringLiteral("cargo_recall"), 1}}, std::pair{QStringLiteral("hangman"), 2});
        open(personalChild());
        settle();
        // The list holds as many entries as there are playable games, although the page draws just
        // the first few as rows.
        QCOMPARE(m_plan->suggestions().size(), ArcadeGameRepository::playable().size());
        click("learning-section-1");
        QCOMPARE(suggestionRows(), (QStringList{"colour_clash", "hangman", "memory_match", "meteor_maths"}));
        const auto *hangman = shown("learning-plan-suggestion-hangman");
        QCOMPARE(hangman->text(), ArcadeGameRepository::byId("hangman")->title);
        QCOMPARE(hangman->accessibleDescription(), QStringLiteral("Explore this skill at your own step · Level 2 · English"));
        click("learning-plan-suggestion-hangman");
        click("learning-plan-explore-games");
        click("learning-plan-store");
        QCOMPARE(m_intents, (QStringList{"game hangman 2 en", "arcade", "store"}));

        // From "Recent results" a suggested game starts at its step, any other at step 1.
        m_plan->openResults();
        QTRY_VERIFY(m_navigator->topPage()->findChild<ParentArcadeInsights *>());
        auto *insights = m_navigator->topPage()->findChild<ParentArcadeInsights *>();
        QCOMPARE(insights->options().familyId, QStringLiteral("f1"));
        QCOMPARE(insights->options().playerId, QStringLiteral("p1"));
        m_intents.clear();
        insights->options().onPlayGame(*ArcadeGameRepository::byId("hangman"));
        insights->options().onPlayGame(*ArcadeGameRepository::byId("quick_reading_check"));
        // A practice row brings its own step and language, so 4 and "af" must pass through
        // unchanged instead of being replaced by a suggestion's values.
        insights->options().onPracticeRow(QJsonObject{{"gameId", "meteor_maths"}, {"difficulty", 4}, {"language", "af"}});
        QCOMPARE(m_intents, (QStringList{"game hangman 2 en", "game quick_reading_check 1 en", "game meteor_maths 4 af"}));
        insights->options().onOpenChecks();
        QTRY_VERIFY(qobject_cast<LearningHubScreen *>(m_navigator->topPage()));
        auto *hub = qobject_cast<LearningHubScreen *>(m_navigator->topPage());
        QCOMPARE(hub->view(), QStringLiteral("checks"));
        QCOMPARE(hub->learnerPath(), QStringLiteral("/f1/players/p1/learning"));
        QVERIFY(hub->options().manageMode && !hub->options().centreMode && !hub->options().kidMode);
        QVERIFY(m_navigator->maybePop());
        // Here the top page is itself the shell, so a cast is enough. The plan and the school page
        // hold their shell as a child and need findChild.
        QTest::mouseClick(qobject_cast<ZoriShell *>(m_navigator->topPage())->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->topPage(), m_plan.data());
    }

    void savedChoicesNameOnlyCatalogueGames()
    {
        // Three kinds of entry are mixed: a game the catalogue does not know, a valid one and a
        // bare 7 that is not an object. The first gets no row and the last must not upset the
        // others, while band 3 of meteor_maths becomes "Level 3" and then step 3 in the intent.
        m_service.learningDocuments["/families/f1/players/p1/learning/results"] =
            results(QJsonArray{QJsonObject{{"gameId", "no_such_game"}, {"band", 2}, {"language", "en"}},
                               QJsonObject{{"gameId", "meteor_maths"}, {"band", 3}, {"language", "af"}}, 7});
        open(personalChild());
        settle();
        QVERIFY(m_plan->storyOverview());
        QCOMPARE(m_plan->storyOverview()->objectName(), QStringLiteral("story-f1-p1"));
        QCOMPARE(m_plan->storyOverview()->inputs().learnerId, QStringLiteral("family_player:p1"));
        QVERIFY(!m_plan->storyOverview()->inputs().refreshing);
        click("learning-section-1");
        QVERIFY(shown<QLabel>("learning-plan-saved-choices"));
        QVERIFY(!shown("learning-plan-choice-no_such_game"));
        QCOMPARE(shown("learning-plan-choice-meteor_maths")->accessibleDescription(), QStringLiteral("Level 3 · af"));
        click("learning-plan-choice-meteor_maths");
        QCOMPARE(m_intents, QStringList{"game meteor_maths 3 af"});
        click("learning-plan-packs");
        QTRY_VERIFY(qobject_cast<LearningHubScreen *>(m_navigator->topPage()));
        QCOMPARE(qobject_cast<LearningHubScreen *>(m_navigator->topPage())->view(), QStringLiteral("packs"));
    }

    void failedResultsLeaveThePlanUsable()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning/results"] = results();
        open(personalChild());
        settle();
        QPointer<LearningStoryOverview> story = m_plan->storyOverview();
        QVERIFY(story && !story->inputs().refreshing);

        // While the next refresh waits, the overview is marked refreshing; then the results fail.
        m_service.failRoute("/learning/results", FakeReply::empty(500).heldUntilReleased());
        click("learning-plan-refresh");
        // The held reply keeps the refresh from ending, so the loading state can be checked
        // without a race.
        QVERIFY(m_plan->loading());
        QTRY_VERIFY(story && story->inputs().refreshing);
        // Waits for the request to arrive and be held, so that the release below has a reply to
        // let go.
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        m_service.backend().releaseHeld();
        settle();
        // Failed results are kept apart from a failed plan: resultsFailed is set while planError
        // stays empty, and the player and suggestions remain. A bad answer for the player's
        // progress gives planError and no loaded player instead.
        QVERIFY(m_plan->resultsFailed());
        QVERIFY(!m_plan->planError());
        QVERIFY(showsText(QStringLiteral("Your game results could not refresh. Your other learning tools are still available.")));
        QVERIFY(shown("learning-plan-retry-results"));
        QVERIFY(m_plan->loadedPlayer());
        QVERIFY(!m_plan->suggestions().isEmpty());
        click("learning-section-1");
        QCOMPARE(suggestionRows().size(), ParentLearningPlan::kShownSuggestions);
        click("learning-plan-explore-games");
        QCOMPARE(m_intents, QStringList{"arcade"});
    }

    void theWalletChips_data()
    {
        QTest::addColumn<QJsonValue>("progress");
        QTest::addColumn<QString>("xp");
        QTest::addColumn<QString>("revez");
        // Without a rewards account the chips show a dash and not a zero, which would read as a
        // real balance.
        QTest::newRow("no rewards account") << QJsonValue(QJsonObject{{"source", "legacy"}}) << "— XP" << "— Revez";
        // The balance arrives in units of a thousandth, so 1500 units are shown as "1.5 Revez".
        // The XP total of 120 is shown as it is.
        QTest::newRow("rewards account")
            << QJsonValue(QJsonObject{{"source", "rewards_account"}, {"xp", QJsonObject{{"total", 120}}}, {"balanceRevezUnits", 1500}})
            << "120 XP" << "1.5 Revez";
    }
    void theWalletChips()
    {
        QFETCH(QJsonValue, progress);
        QFETCH(QString, xp);
        QFETCH(QString, revez);
        QJsonObject child = personalChild();
        child.insert("progress", progress);
        open(child);
        settle();
        // The XP chip is a label, while the Revez chip is a button that leads to the store.
        QCOMPARE(shown<QLabel>("learning-plan-xp")->text(), xp);
        QCOMPARE(shown("learning-plan-revez")->text(), revez);
        click("learning-plan-revez");
        QCOMPARE(m_intents, QStringList{"store"});
    }

    void withoutAnArcadeIdentityTheSuggestionsWait()
    {
        // A centre learner whose slug is unknown has no journal on this computer.
        open(studentChild(QString()));
        settle();
        // The player did load, so the empty suggestions come from the missing slug and not from a
        // failed refresh.
        QVERIFY(m_plan->loadedPlayer());
        QVERIFY(m_plan->suggestions().isEmpty());
        click("learning-section-1");
        QVERIFY(showsText(QStringLiteral("Open Ruvura Vovavu to see your latest suggestions.")));
        QVERIFY(suggestionRows().isEmpty());
        QVERIFY(shown("learning-plan-explore-games") && shown("learning-plan-packs") && shown("learning-plan-store"));
    }

    void anotherChildDuringARefreshShowsOnlyTheNewChild()
    {
        // Holds the first child's progress answer, so that child's refresh is still open when the
        // page is given another child.
        m_service.failRoute("/f1/players/p1/progress", FakeReply::json(personalChild()).heldUntilReleased());
        open(personalChild());
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        const QJsonObject other = personalChild("p2", "Bongi");
        m_service.setPlayers("f1", {personalChild(), other});
        m_plan->setInputs(family(), FamilyPlayer::fromJson(other), *m_client);
        QCOMPARE(m_plan->section(), 0);
        // The page settles for p2 while the answer for p1 is still held, which shows that the new
        // refresh does not wait for the old one.
        settle();
        QCOMPARE(m_plan->loadedPlayer()->playerId(), QStringLiteral("p2"));
        m_service.backend().releaseHeld();
        QTRY_COMPARE(m_service.requestCount("/f1/players/p1/learning/results"), 1);
        // The old refresh must have run to its end before the checks below. While it could still
        // answer, finding p2 on the page would prove nothing about a late answer for p1.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_plan->loadedPlayer()->playerId(), QStringLiteral("p2"));
        QVERIFY(!m_plan->loading());
        QVERIFY(!showsText(QStringLiteral("Ama")));
        QVERIFY(showsText(QStringLiteral("Bongi")));

        // The same child and client again change nothing.
        const int before = int(m_service.backend().requests().size());
        m_plan->setInputs(family(), FamilyPlayer::fromJson(other), *m_client);
        QCoreApplication::processEvents();
        QCOMPARE(int(m_service.backend().requests().size()), before);
    }

    void resultsFirstOpensOnceAfterTheFirstFrame()
    {
        open(personalChild(), true);
        // The results page is not pushed during open. The plan is on top first, and the results
        // follow once events run.
        QCOMPARE(m_navigator->topPage(), m_plan.data());
        QTRY_VERIFY(m_navigator->topPage()->objectName() == QStringLiteral("learning-plan-results"));
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(m_navigator->maybePop());
        settle();
        // Hiding and showing the page gives it a second show event. If the opening were not
        // limited to once, the results would be pushed again and the depth would be 2.
        m_plan->hide();
        m_plan->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_navigator->depth(), 1);
    }

    void anotherPlayersAnswerIsAFailure()
    {
        // The request for p1 succeeds but describes p9. The page must compare the id in the answer
        // with the child it asked for, and keep nothing when they differ.
        m_service.failRoute("/f1/players/p1/progress", FakeReply::json(personalChild("p9")));
        open(personalChild());
        settle();
        QCOMPARE(m_plan->planError(), std::optional<QString>(QStringLiteral("Could not refresh this learning plan. Reconnect and try again.")));
        QVERIFY(!m_plan->loadedPlayer());
        QVERIFY(shown<QLabel>("learning-plan-error"));
        QVERIFY(!shown<QLabel>("learning-plan-xp"));
        click("learning-plan-retry");
        // One request comes from the first load and one from the retry button.
        QTRY_COMPARE(m_service.requestCount("/f1/players/p1/progress"), 2);
    }

    void aSessionChangeLeavesOnlyTheAccountText()
    {
        // Results are supplied so that the story overview exists beforehand, which shows that the
        // session change is what removes the content.
        m_service.learningDocuments["/families/f1/players/p1/learning/results"] = results();
        open(personalChild());
        settle();
        QVERIFY(m_plan->storyOverview());
        SessionScopeChanges::sessionChanged(true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!m_plan->current());
        QVERIFY(!m_plan->loadedPlayer() && !m_plan->results());
        QVERIFY(showsText(QStringLiteral("Your account changed. Reopen this player.")));
        QVERIFY(!showsText(QStringLiteral("Ama")));
        QVERIFY(!shown("learning-section-0"));
        QCOMPARE(m_plan->findChild<ZoriShell *>()->title(), QStringLiteral("Learning plan"));
        const int before = int(m_service.backend().requests().size());
        // After the account change a refresh must still finish, or this wait would hang, but it
        // may not send a request.
        awaitTask(m_plan->refresh());
        QCOMPARE(int(m_service.backend().requests().size()), before);
    }

    void idsStayOneSegment()
    {
        open(personalChild(QStringLiteral("a/b")));
        settle();
        QCOMPARE(m_plan->learnerPath(), QStringLiteral("/f1/players/a%2Fb/learning"));
        QTRY_COMPARE(m_service.requestCount("/learning/results"), 1);
        // The raw path is compared because a decoded one would show "a/b" as two segments. Encoded
        // as "a%2Fb" the id stays one segment, and the route keeps its shape.
        QCOMPARE(m_service.requests("/learning/results").first().rawPath, QByteArray("/v1/families/f1/players/a%2Fb/learning/results"));
        QCOMPARE(m_service.requests("/progress").first().rawPath, QByteArray("/v1/families/f1/players/a%2Fb/progress"));

        // ".." would reach the family's own routes: nothing is sent and the plan says so.
        m_navigator.reset();
        m_service.reset();
        // Percent-encoding does not help here, as dots are left as they are in a URL.
        // "/f1/players/../progress" would be resolved to "/f1/progress", so the id has to be
        // refused before a request is built.
        open(personalChild(QStringLiteral("..")));
        settle();
        QVERIFY(m_plan->planError());
        QCOMPARE(m_service.backend().requests().size(), 0);
        click("learning-section-0");
        click("learning-plan-school");
        // The button can be pressed, but the school page does not open for this id either, so the
        // plan stays on top.
        QCOMPARE(m_navigator->topPage(), m_plan.data());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the generated moc code is included after it. Without
// that include the class's meta-object would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(ParentLearningPlanTest)
#include "parent_learning_plan_test.moc"
