/*
 * Takes the arcade's entry screen from its arguments to its exit. The argument tests call the
 * static hubInputs() and build no screen; the others put an ArcadeScreen on a Navigator and look
 * at the hub it creates. The current player provider is shared by the whole process, and the
 * screen both reads it and publishes to it, so it is reset before each test. A silent audio
 * service is installed before the first test and taken out after the last.
 */
#include "../../../rewards/ledger/journey_test_case.h"
#include "local/reward_docs.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/arcade/hub/platform/current_arcade_player.h"
#include "core/kestrova_application.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QDialog>
#include <QGuiApplication>
#include <QTest>

#include <memory>

class ArcadeEntryScreenTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    // Null until navigator() is called, so the tests that build no screen run without one;
    // cleanup() resets it in either case.
    std::unique_ptr<Navigator> m_navigator;

    // Makes a new navigator with a plain widget at the bottom, so a screen pushed by open() lies
    // at depth 2 and has a page to go back to. A second call destroys the first navigator, and
    // references to it then dangle.
    Navigator &navigator()
    {
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(1000, 800);
        m_navigator->show();
        return *m_navigator;
    }

    // Pushes the screen and waits up to five seconds for its hub. The push is launched rather than
    // awaited, so that the test can go on while the page is open. A timeout gives null, which
    // callers must check, because QVERIFY cannot be used in a function that returns a value.
    ArcadeScreen *open(ArcadeScreen *screen, const QVariant &arguments = QVariant())
    {
        ErrorZone::launch(m_navigator->push(screen, RouteSettings{QStringLiteral("/arcade"), arguments}));
        if (!QTest::qWaitFor([screen] { return screen->hub() != nullptr; }, 5000))
            return nullptr;
        return screen;
    }

    // Needs a screen whose hub exists, as open() ensures; false means the load was still running
    // after 15 seconds.
    bool settled(ArcadeScreen *screen)
    {
        // The player's cloud watch keeps working while the hub is shown; wait for the load alone.
        return QTest::qWaitFor([screen] { return !screen->hub()->state().loading(); }, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_case.beforeAll();
        // Installed before any screen is made, so the music test can follow loading and activity
        // without sound output.
        ArcadeScreen::setAudioServiceForTesting(
            ArcadeAudioService::create([] { return std::make_shared<SilentAudioPlayer>(); }));
    }
    void cleanupTestCase()
    {
        ArcadeScreen::setAudioServiceForTesting(nullptr);
        m_case.afterAll();
    }
    void init()
    {
        m_case.beforeEach();
        // A player left in the provider would leak into the next test: the wait for a published
        // player would end at once on the old one.
        CurrentArcadePlayer::resetForTesting();
    }
    void cleanup()
    {
        // The navigator and its pages go first, so that no screen is left using the case when
        // afterEach() takes it down.
        m_navigator.reset();
        m_case.afterEach();
    }

    void playerFromArguments_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("library");
        // The key comes from the nested student while the name beside it overrides the nested one:
        // slug "a" with Bea, not Ann.
        QTest::newRow("nested student, top-level name wins")
            << QVariantMap{{"student", QVariantMap{{"slug", "a"}, {"name", "Ann"}}}, {"name", "Bea"}} << "a" << "Bea" << true;
        QTest::newRow("student number trimmed") << QVariantMap{{"studentNumber", " 123 "}} << "123" << "Explorer" << true;
        // A bare id gets a prefix, so 7 becomes "arcade_player:7" and cannot be mistaken for a
        // slug "7".
        QTest::newRow("only an id") << QVariantMap{{"id", 7}} << "arcade_player:7" << "Explorer" << true;
        // A slug of spaces counts as missing and the next spelling of the field is tried; the
        // screen name row does the same for the name.
        QTest::newRow("blank slug") << QVariantMap{{"slug", "  "}, {"student_slug", "b"}} << "b" << "Explorer" << true;
        QTest::newRow("screen name") << QVariantMap{{"slug", "s"}, {"name", " "}, {"screen_name", "Zed"}} << "s" << "Zed" << true;
        QTest::newRow("nothing usable") << QVariantMap{{"slug", ""}, {"avatar", "a.png"}} << "arcade_guest" << "Explorer" << false;
        // The text "true" is not a bool, so this row keeps the library and is no parent view; the
        // next row has a real bool and loses the library.
        QTest::newRow("parent view as text") << QVariantMap{{"slug", "s"}, {"parentView", "true"}} << "s" << "Explorer" << true;
        QTest::newRow("parent view") << QVariantMap{{"slug", "s"}, {"parentView", true}} << "s" << "Explorer" << false;
    }
    void playerFromArguments()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(bool, library);
        const ArcadePlatformInputs inputs = ArcadeScreen::hubInputs(ArcadeScreen::normalizePlayerArgs(arguments),
                                                                     arguments, ArcadeTab::games, {});
        QCOMPARE(inputs.playerKey, key);
        QCOMPARE(inputs.playerName, name);
        QCOMPARE(inputs.studentLibrary, library);
        // Derived from the value's type, not its content. This holds because the one bool in the
        // table is true; a row with parentView set to false would need an expected column of its
        // own.
        QCOMPARE(inputs.parentView, arguments.value("parentView").typeId() == QMetaType::Bool);
        QCOMPARE(inputs.initialTab, std::optional<QString>("games"));
        QVERIFY(!inputs.restricted && !inputs.localPractice && !inputs.childHome && !inputs.missionChoice);
        QVERIFY(!inputs.initialPractice && !inputs.initialPackId && !inputs.walletLoader);
    }

    // The values arrive inside QVariants, and each is taken only if it holds the expected type,
    // without conversion.
    void callbacksOnlyOfTheirTypes()
    {
        int created = 0;
        const QVariantMap typed{{"slug", "s"},
                                {"destinationOnly", true},
                                {"onCreateMission", QVariant::fromValue(ArcadeCreateMission(
                                                        [&created](const ArcadeGameDefinition &) { ++created; }))},
                                {"onRequestProfessionalAssessment", QVariant::fromValue(ArcadeRequestAssessment([] {}))}};
        const ArcadePlatformInputs inputs = ArcadeScreen::hubInputs(typed, typed, ArcadeTab::store, {});
        QVERIFY(inputs.destinationOnly);
        QVERIFY(inputs.onCreateMission);
        QVERIFY(inputs.onRequestProfessionalAssessment);
        inputs.onCreateMission(ArcadeGameDefinition());
        QCOMPARE(created, 1);
        // Each value is a near miss: the number 1 for a bool, text for a callback, and a callback
        // of the other callback's type.
        const QVariantMap wrong{{"slug", "s"}, {"destinationOnly", 1}, {"onCreateMission", "create"},
                                {"onRequestProfessionalAssessment", QVariant::fromValue(ArcadeCreateMission())}};
        const ArcadePlatformInputs ignored = ArcadeScreen::hubInputs(wrong, wrong, ArcadeTab::store, {});
        QVERIFY(!ignored.destinationOnly);
        QVERIFY(!ignored.onCreateMission);
        QVERIFY(!ignored.onRequestProfessionalAssessment);
        // Arguments that are not a map are not read at all.
        QCOMPARE(ArcadeScreen::hubInputs(std::nullopt, QVariant("slug"), ArcadeTab::games, {}).playerKey,
                 QStringLiteral("arcade_guest"));
    }

    void withoutAPlayerTheProviderOrTheGuest()
    {
        navigator();
        // Blank text given to the constructor counts as no player, so the hub starts as the guest.
        ArcadeScreen *screen = open(new ArcadeScreen(QString(" "), QString(), std::nullopt, ArcadeTab::games));
        QVERIFY(screen);
        QCOMPARE(screen->hub()->state().inputs().playerKey, QStringLiteral("arcade_guest"));
        QVERIFY(!screen->hub()->state().inputs().studentLibrary);
        QVERIFY(settled(screen));
        // Lets queued work run first, so that a late publish would be seen by the check below.
        QCoreApplication::processEvents();
        // Nothing of its own to publish.
        QVERIFY(!currentArcadePlayerProvider().state());
        // The provider is watched while the screen has no player.
        currentArcadePlayerProvider().setState(QVariantMap{{"slug", RewardDocs::kLearner}, {"name", "Amy"}});
        // Compared without a wait: the hub has its new inputs by the time setState() returns.
        QCOMPARE(screen->hub()->state().inputs().playerKey, RewardDocs::kLearner);
        QCOMPARE(screen->hub()->state().inputs().playerName, QStringLiteral("Amy"));
        QVERIFY(settled(screen));
        QVERIFY(screen->hub()->state().snapshot());
    }

    void routePlayerPublishedAndTabRead()
    {
        navigator();
        // The route's tab has to win over the games tab given to the constructor.
        const QVariantMap arguments{{"slug", RewardDocs::kLearner}, {"arcadeTab", "store"}};
        ArcadeScreen *screen = open(new ArcadeScreen(ArcadeTab::games), arguments);
        QVERIFY(screen);
        QCOMPARE(screen->tab(), ArcadeTab::store);
        QCOMPARE(screen->hub()->state().page(), ArcadePlatformPage::store);
        QVERIFY(QTest::qWaitFor([] { return currentArcadePlayerProvider().state().has_value(); }, 5000));
        // The map is published as it came, with arcadeTab still in it.
        QCOMPARE(*currentArcadePlayerProvider().state(), arguments);
        QVERIFY(settled(screen));
        QCOMPARE(screen->hub()->presentation(), ArcadePlatformScreen::Presentation::shell);
        QCOMPARE(screen->hub()->shell()->title(), QStringLiteral("Kestrova shop"));
    }

    void exitRules()
    {
        Navigator &nav = navigator();
        auto *only = new ArcadeScreen(ArcadeTab::games);
        nav.replaceAll(only);
        QVERIFY(QTest::qWaitFor([only] { return only->hub() != nullptr; }, 5000));
        // With no page beneath it the screen refuses to leave, and exiting() stays false.
        only->exit();
        QVERIFY(!only->exiting());
        QCOMPARE(nav.depth(), 1);

        nav.replaceAll(new QWidget);
        ArcadeScreen *screen = open(new ArcadeScreen(ArcadeTab::games));
        QVERIFY(screen);
        QPointer<ArcadeScreen> watched(screen);
        QCOMPARE(nav.depth(), 2);
        screen->exit();
        // A second call while the first exit is under way must not pop another page.
        screen->exit();
        QVERIFY(screen->exiting());
        // The audio is already closed when exit() returns, before the wait for the page to go.
        QVERIFY(screen->audio()->isClosed());
        QVERIFY(QTest::qWaitFor([&nav] { return nav.depth() == 1; }, 5000));
        // Waits for the launched tasks to end and then reads the depth again, so that a late
        // second pop would show.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(nav.depth(), 1);
        // The hub's leave button is the same exit.
        ArcadeScreen *again = open(new ArcadeScreen(ArcadeTab::games));
        QVERIFY(again);
        again->hub()->state().inputs().onExit();
        QVERIFY(QTest::qWaitFor([&nav] { return nav.depth() == 1; }, 5000));
    }

    void musicFollowsTheApplication()
    {
        navigator();
        ArcadeScreen *screen = open(new ArcadeScreen(ArcadeTab::games));
        QVERIFY(screen);
        GameAudioController *audio = screen->audio();
        QVERIFY(QTest::qWaitFor([audio] { return audio->isLoaded(); }, 5000));
        QVERIFY(audio->isActive());
        // The signal is emitted by hand in place of a real move to the background. The resumed
        // flag follows at once, the audio a little later, hence the wait.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!screen->resumed());
        QVERIFY(QTest::qWaitFor([audio] { return !audio->isActive(); }, 5000));
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(QTest::qWaitFor([audio] { return audio->isActive(); }, 5000));
        QVERIFY(!ArcadeScreen::isPlaceholder());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeEntryScreenTest)
#include "arcade_entry_screen_test.moc"
