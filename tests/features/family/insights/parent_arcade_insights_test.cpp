/*
 * Runs the parent insights view against a fake family service, a test database and a signed-in
 * test session. The view has two sides chosen by chips: a synced hub fed by the service, and a
 * device side that settles which local journal belongs to the player and takes a snapshot of it.
 * Tests set players, documents and failures on the service, open the view and usually press the
 * device chip, then check the journal, the texts or the requests made. The tests share one
 * service, so init() resets it and cleanup() waits for running work before taking the session and
 * database away.
 */
#include "../../arcade/hub/platform/arcade_practice_rounds.h"
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/views/arcade_skill_insights.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_shell.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using practice_rounds::Round;

namespace {
// Two different ids of the same form, so a document can name one home, the same home several
// times, or two homes that contradict each other.
const QString kHomeA = QStringLiteral("home_") + QString(64, QLatin1Char('a'));
const QString kHomeB = QStringLiteral("home_") + QString(64, QLatin1Char('b'));
const QString kLearner = QStringLiteral("family_player:p1");
// The text for a refused identity. It is also compared with the text after a server failure, which
// has to be a different one.
const QString kGeneric = QStringLiteral("Saved insights could not open. Your existing history is preserved.");

// The aliases go in unchecked, duplicates and wrong types included, so that tests can build
// documents that have to be refused.
QJsonObject identity(const QJsonArray &aliases)
{
    return QJsonObject{{"version", "arcade-learning-v1"}, {"playerId", "p1"}, {"learnerId", kLearner}, {"learnerAliases", aliases}};
}

// The view accepts a caller's arcade id for this player when the caller's local id equals
// personalLocalId, so "local-1" is the matching value in the rows below.
QJsonObject personal()
{
    QJsonObject player = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ama"));
    player.insert("personalLocalId", "local-1");
    return player;
}

// Gives the student two ids a journal may be kept under. A caller's id equal to the alias is used
// as it is, while an unknown one falls back to the slug.
QJsonObject student()
{
    QJsonObject player = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ama"));
    player.insert("sourceKind", "student");
    player.insert("studentSlug", "ama-k");
    player.insert("studentAliases", QJsonArray{"ama-old"});
    return player;
}
} // namespace

class ParentArcadeInsightsTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<ParentArcadeInsights> m_view;
    // Ids of the games that got through to onPlayGame, emptied by init() before each test.
    QList<QString> m_played;

    // The defaults leave both caller ids empty, so a personal player's journal has to be found
    // through the identity document. The playerId parameter is there for ids that are awkward
    // inside a URL.
    ParentArcadeInsights *open(const QString &arcadeId = {}, const QString &localId = {}, const QString &playerId = QStringLiteral("p1"))
    {
        ParentArcadeInsights::Options options;
        options.client = FamilyRepository(QStringLiteral("/families"));
        options.familyId = QStringLiteral("f1");
        options.playerId = playerId;
        options.arcadePlayerId = arcadeId;
        options.localPlayerId = localId;
        options.onPlayGame = [this](const ArcadeGameDefinition &game) { m_played.append(game.id); };
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_view = new ParentArcadeInsights(options);
        m_navigator->replaceAll(m_view);
        m_navigator->resize(900, 1200);
        m_navigator->show();
        QCoreApplication::processEvents();
        return m_view;
    }

    // Switches to the device side and waits for the load to end. The two event passes then run
    // what the end of loading queued, and what that queued in turn. It returns void because
    // QTRY_VERIFY leaves its function with a plain return on failure.
    void device()
    {
        QTest::mouseClick(m_view->findChild<QPushButton *>("insights-device-chip"), Qt::LeftButton);
        QTRY_VERIFY(!m_view->loading());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Leaves out empty labels and those hidden within the view, so a test can compare the whole
    // list with the one text that should remain.
    QStringList texts() const
    {
        QStringList found;
        for (QLabel *label : m_view->findChildren<QLabel *>())
            if (label->isVisibleTo(m_view) && !label->text().isEmpty())
                found.append(label->text());
        return found;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test and each data row, so neither stored preferences nor cached
        // presentations carry over from the one before.
        Preferences::instance().clear();
        ZoriPresentationCache::resetForTesting();
        // The app is pointed at the fake service and a new database is opened before the sign-in
        // and before a test can save a session.
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        m_played.clear();
    }

    void cleanup()
    {
        // The order matters. The view goes first, then held replies are released so that tasks
        // waiting for them can finish. Session, database and configuration follow once nothing is
        // running, because a task still under way could otherwise reach for them.
        m_navigator.reset();
        m_service.backend().releaseHeld();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_database.reset();
        m_config.reset();
        Preferences::instance().clear();
        ZoriPresentationCache::resetForTesting();
    }

    void theIdentityDocumentIsChecked_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QString>("identity");
        // Fills up to 32 entries by repeating one home id. Repeats count towards the limit on
        // entries but not as further homes, so 32 are accepted with kHomeA as the result and 33
        // are refused.
        QJsonArray full{kLearner, kHomeA};
        while (full.size() < 32)
            full.append(kHomeA);
        QJsonArray over = full;
        over.append(kHomeA);
        QJsonObject wrongVersion = identity({kLearner});
        wrongVersion.insert("version", "arcade-learning-v2");
        // The second value is the expected journal id: the home alias if there is one, otherwise
        // the learner id. An empty string marks a document that must be refused.
        QTest::newRow("no home alias") << identity({kLearner}) << kLearner;
        QTest::newRow("one home alias") << identity({kLearner, kHomeA, kHomeA}) << kHomeA;
        QTest::newRow("32 aliases") << identity(full) << kHomeA;
        QTest::newRow("33 aliases") << identity(over) << QString();
        QTest::newRow("two home ids") << identity({kLearner, kHomeA, kHomeB}) << QString();
        QTest::newRow("learner missing") << identity({kHomeA}) << QString();
        QTest::newRow("another alias") << identity({kLearner, "arcade_player:4"}) << QString();
        QTest::newRow("not a text") << identity({kLearner, 4}) << QString();
        QTest::newRow("another version") << wrongVersion << QString();
    }

    void theIdentityDocumentIsChecked()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QString, identity);
        // A refusal arrives as a FormatException, which passes just for the rows with an empty
        // expected id. The fetched identity hides the helper function of the same name here.
        try {
            QCOMPARE(ParentArcadeInsights::identityFromDocument(document, QStringLiteral("p1")), identity);
        } catch (const FormatException &) {
            QVERIFY(identity.isEmpty());
        }
    }

    void thePersonalJournalOpensOnce()
    {
        m_service.setPlayers("f1", {personal()});
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner});
        // The round is saved under the learner id before the view opens. The identity document
        // names no home, so the view must arrive at this same journal and find exactly one
        // session.
        const ArcadePlatformStore journal = awaitTask(ArcadePlatformStore::forPlayer(kLearner));
        awaitTask(journal.saveSession(Round().id("r1").player(kLearner)));
        open();
        QVERIFY(m_view->synced());
        device();
        QCOMPARE(m_view->errorText(), std::optional<QString>());
        QCOMPARE(m_view->journalPlayer(), kLearner);
        QVERIFY(m_view->snapshot() && m_view->snapshot()->sessions().size() == 1);
        QTRY_VERIFY(m_view->findChild<ArcadeSkillInsights *>());
        QTRY_VERIFY(texts().contains("Check results"));
        // The count is taken after the first load. Going to the synced side and back must not
        // raise it, which shows that the existing snapshot is used again.
        const int reads = m_service.requestCount("/players/p1/progress");
        QTest::mouseClick(m_view->findChild<QPushButton *>("insights-synced-chip"), Qt::LeftButton);
        device();
        QCOMPARE(m_service.requestCount("/players/p1/progress"), reads);
        QVERIFY(m_view->snapshot());
    }

    // Where the learning plan shows them ("Recent results", a desktop window), the original insights
    // stand inside their area, a scroll bar included: nothing reaches past its right edge.
    void theOriginalInsightsFitTheirArea_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("empty journal") << 0;
        QTest::newRow("twelve rounds") << 12;
    }
    void theOriginalInsightsFitTheirArea()
    {
        QFETCH(int, rounds);
        m_service.setPlayers("f1", {personal()});
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner});
        const ArcadePlatformStore journal = awaitTask(ArcadePlatformStore::forPlayer(kLearner));
        for (int i = 0; i < rounds; ++i)
            awaitTask(journal.saveSession(Round().id(QStringLiteral("r%1").arg(i)).player(kLearner)));
        ParentArcadeInsights::Options options;
        options.client = FamilyRepository(QStringLiteral("/families"));
        options.familyId = QStringLiteral("f1");
        options.playerId = QStringLiteral("p1");
        m_view = new ParentArcadeInsights(options);
        // Builds its own window instead of calling open(), because the width left for the view
        // depends on the shell, these margins and the 1280 px window.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(20, 16, 20, 16);
        column->addWidget(m_view, 1);
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->replaceAll(new ZoriShell(QStringLiteral("Recent results"), body));
        m_navigator->resize(1280, 800);
        m_navigator->show();
        // Sizes are final once the window is exposed and laid out, so the measuring waits for
        // that, and again after the device side has been filled.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        device();
        QTRY_VERIFY(m_view->findChild<QScrollArea *>("insights-device"));
        auto *scroll = m_view->findChild<QScrollArea *>("insights-device");
        QTest::qWait(50);
        QCoreApplication::processEvents();
        // Gathers the visible widgets whose right edge, mapped into the content, lies beyond the
        // viewport. The list feeds the failure message and decides nothing itself.
        QString wide;
        for (QWidget *child : scroll->widget()->findChildren<QWidget *>()) {
            if (child->isVisibleTo(scroll) && child->mapTo(scroll->widget(), QPoint(child->width(), 0)).x() > scroll->viewport()->width())
                wide += QStringLiteral("%1 %2 %3\n").arg(QString::fromLatin1(child->metaObject()->className()), child->objectName()).arg(child->minimumSizeHint().width());
        }
        // The viewport is what remains beside a vertical scroll bar, so with twelve rounds the
        // content has to fit the narrower space. A horizontal range of 0 confirms that there is
        // nothing to scroll sideways.
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2\n").arg(scroll->widget()->width()).arg(scroll->viewport()->width()) + wide));
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }

    void theCallersIdsChooseTheJournal_data()
    {
        QTest::addColumn<QJsonObject>("player");
        QTest::addColumn<QString>("arcadeId");
        QTest::addColumn<QString>("localId");
        QTest::addColumn<QString>("journal");
        // How often the identity document is fetched: 0 when the caller's ids or the student
        // record settle the journal, 1 when the view has to fall back to the document.
        QTest::addColumn<int>("identityReads");
        QTest::newRow("student alias given") << student() << "ama-old" << "" << "ama-old" << 0;
        QTest::newRow("student, another id") << student() << "someone-else" << "" << "ama-k" << 0;
        // A personal player's arcade id needs both a matching local id and a number after the
        // colon. The two rows below break one condition each and end at kLearner through the
        // document.
        QTest::newRow("matching local ids") << personal() << "arcade_player:7" << "local-1" << "arcade_player:7" << 0;
        QTest::newRow("another local id") << personal() << "arcade_player:7" << "local-2" << kLearner << 1;
        QTest::newRow("not an arcade player id") << personal() << "arcade_player:x" << "local-1" << kLearner << 1;
    }

    void theCallersIdsChooseTheJournal()
    {
        QFETCH(QJsonObject, player);
        QFETCH(QString, arcadeId);
        QFETCH(QString, localId);
        QFETCH(QString, journal);
        QFETCH(int, identityReads);
        m_service.setPlayers("f1", {player});
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner});
        open(arcadeId, localId);
        device();
        QCOMPARE(m_view->errorText(), std::optional<QString>());
        QCOMPARE(m_view->journalPlayer(), journal);
        QCOMPARE(m_service.requestCount("/players/p1/learning", "GET"), identityReads);
    }

    void anAmbiguousIdentityShowsTheGenericText()
    {
        m_service.setPlayers("f1", {personal()});
        // Two different homes leave no single journal to choose. The view must show the generic
        // text with a retry button and take no snapshot, instead of picking one of them.
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner, kHomeA, kHomeB});
        open();
        device();
        QCOMPARE(m_view->errorText(), std::optional<QString>(kGeneric));
        QVERIFY(!m_view->snapshot());
        QVERIFY(m_view->findChild<QPushButton *>("insights-retry"));
    }

    void aFailedProgressOffersARetry()
    {
        m_service.setPlayers("f1", {personal()});
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner});
        // The 500 hits the progress request and not the identity, so the text shown has to differ
        // from kGeneric.
        m_service.failRoute("/players/p1/progress", FakeFamilyService::refusal(500, "BROKEN"));
        open();
        device();
        QVERIFY(m_view->errorText() && *m_view->errorText() != kGeneric && !m_view->errorText()->isEmpty());
        QVERIFY(texts().contains(*m_view->errorText()));
        // Assigned inside the polled condition, because the button may not exist or be visible yet
        // on the first try.
        QPushButton *retry = nullptr;
        QTRY_VERIFY((retry = m_view->findChild<QPushButton *>("insights-retry")) && retry->isVisibleTo(m_view));
        // The reset removes the failing route together with the player and the identity document,
        // so both are set again before the retry.
        m_service.reset();
        m_service.setPlayers("f1", {personal()});
        m_service.learningDocuments["/families/f1/players/p1/learning"] = identity({kLearner});
        retry->click();
        QTRY_VERIFY(!m_view->loading() && m_view->snapshot());
        QCOMPARE(m_view->errorText(), std::optional<QString>());
    }

    void aRevisionChangeLeavesOnlyTheAccountText()
    {
        m_service.setPlayers("f1", {personal()});
        m_service.failRoute("/players/p1/progress", FakeReply::json(personal()).heldUntilReleased());
        open();
        // Clicks the chip directly, since device() would wait for a load that cannot end while its
        // reply is held.
        QTest::mouseClick(m_view->findChild<QPushButton *>("insights-device-chip"), Qt::LeftButton);
        // Waiting until the reply is held makes sure that the session changes while the request is
        // under way. The release comes after the change, so a complete and valid answer reaches a
        // view that must no longer use it.
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QTRY_COMPARE(texts(), QStringList{"Your account changed. Reopen this player."});
        // The late answer has arrived and been dropped.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!m_view->snapshot());
        QCOMPARE(texts(), QStringList{"Your account changed. Reopen this player."});
    }

    void syncedPracticePlaysOnlyPlayableGames()
    {
        open();
        LearningHubScreen *hub = nullptr;
        QTRY_VERIFY((hub = m_view->syncedHub()));
        QCOMPARE(hub->learnerPath(), QStringLiteral("/f1/players/p1/learning"));
        QVERIFY(hub->options().manageMode && hub->options().embedded && !hub->options().closeClientOnDispose);
        // Checks the precondition of the loop below: echo_mission is known to the repository but
        // merely planned. It is therefore turned down for being planned, unlike no_such_game,
        // which has no entry.
        QVERIFY(ArcadeGameRepository::byId("echo_mission") && ArcadeGameRepository::byId("echo_mission")->planned);
        // Calls the hub's callback directly, as a practice button would. Of the four ids just
        // meteor_maths may reach onPlayGame.
        for (const QString game : {"quick_reading_check", "echo_mission", "no_such_game", "meteor_maths"})
            hub->options().onPracticeGame(game);
        QCOMPARE(m_played, QList<QString>{"meteor_maths"});
        // Each visit to the synced view opens a new hub.
        const QPointer<LearningHubScreen> first(hub);
        QTest::mouseClick(m_view->findChild<QPushButton *>("insights-device-chip"), Qt::LeftButton);
        QTRY_VERIFY(!m_view->syncedHub());
        // A null pointer shows that the hub was destroyed on leaving the synced side, not merely
        // hidden.
        QVERIFY(!first);
        QTest::mouseClick(m_view->findChild<QPushButton *>("insights-synced-chip"), Qt::LeftButton);
        QTRY_VERIFY(m_view->syncedHub());
    }

    void idsStayOneSegment()
    {
        open({}, {}, QStringLiteral("a/b"));
        QTRY_VERIFY(m_view->syncedHub());
        QTRY_COMPARE(m_service.requestCount("/learning/results"), 1);
        // The raw path is compared because a decoded one would show a/b as two segments. With %2F
        // the id stays one segment and cannot address another route.
        QCOMPARE(m_service.requests("/learning/results").first().rawPath, QByteArray("/v1/families/f1/players/a%2Fb/learning/results"));
        // The first view is destroyed before the service forgets its requests, so the count of 0
        // below concerns the second view alone.
        m_navigator.reset();
        m_service.reset();
        // Escaping cannot help with "..": dots are left as they are in a URL, and the segment
        // would mean the parent path. The view has to open no hub and send no request at all.
        open({}, {}, QStringLiteral(".."));
        // Whatever was started has ended, so a request would have reached the service.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QVERIFY(!m_view->syncedHub());
        QCOMPARE(m_service.backend().requests().size(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentArcadeInsightsTest)
#include "parent_arcade_insights_test.moc"
