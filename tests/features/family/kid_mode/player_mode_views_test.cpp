/*
 * Checks what a child's home screen shows for different home payloads, kid mode states, an offline
 * start and a change of session. A typical test builds a home object with PlayerHomeFixture::home,
 * hands it to open(), waits for the hub or the simple view, then clicks buttons by object name and
 * inspects the page on top of the navigator. init() and cleanup() start and stop the fixture
 * around every data row. Whatever the screen reads on opening, such as a token, the kid mode vault
 * or a failing route, has to be arranged before the screen is created.
 */
#include "kid_mode_vault.h"
#include "player_home_fixture.h"
#include "test_environment.h"

#include "features/family/hub/family_engagement_screen.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "features/family/zori_hub/zori_hub.h"
#include "kit/zori/zori_shell.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Looks a button up by object name and returns the first one not hidden below root, or nullptr
// when there is none. That lets a test assert absence by negating the result, whether the button
// was removed or merely hidden.
QAbstractButton *viewsButton(QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>(name)) {
        // isVisibleTo() asks about hiding between the button and root only, so the answer does not
        // depend on root itself being on display.
        if (button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

// The whole text has to match, punctuation included, and a label inside a hidden subtree does not
// count.
bool viewsShowsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}
} // namespace

class PlayerModeViewsTest : public QObject
{
    Q_OBJECT

    PlayerHomeFixture m_fixture;

    // Asked afresh on every call, so a QTRY_ macro polling it notices a page that is pushed a
    // little later.
    QWidget *topPage() const { return m_fixture.navigator->topPage(); }

private Q_SLOTS:
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.stop(); }

    void theViewFollowsTheHome_data()
    {
        QTest::addColumn<bool>("zori");
        QTest::addColumn<bool>("ended");
        QTest::newRow("zori on") << true << false;
        QTest::newRow("zori off") << false << false;
        // The home still carries "zori" here, so the row shows that an ended session wins over the
        // hub.
        QTest::newRow("ended") << true << true;
    }
    void theViewFollowsTheHome()
    {
        QFETCH(bool, zori);
        QFETCH(bool, ended);
        // The token has to be replaced before open(), because the screen is expected to have ended
        // already when open() returns.
        if (ended)
            awaitTask(TokenStore().saveToken(QStringLiteral("not-a-player")));
        PlayerModeScreen &screen =
            m_fixture.open(PlayerHomeFixture::home(zori ? QStringList{QStringLiteral("zori")} : QStringList()));
        if (ended) {
            // Asserted without waiting, unlike the views below, which may need a few turns of the
            // event loop.
            QVERIFY(screen.state().ended());
            QVERIFY(!screen.showsSimpleView());
            QVERIFY(viewsShowsLabel(&screen, QStringLiteral("Let’s connect again")));
            QVERIFY(!viewsButton(&screen, QStringLiteral("playerHomeRefresh")));
        } else {
            // A "zori" home shows the family hub, any other the simple view.
            const auto showsItsView = [&] { return zori ? screen.showsHub() : screen.showsSimpleView(); };
            QTRY_VERIFY(showsItsView());
            QCOMPARE(screen.currentView()->objectName(), zori ? QStringLiteral("zori-hub") : QStringLiteral("playerHomeSimpleView"));
            // A quiet reload bringing nothing new keeps the same view.
            const QPointer<QWidget> shown = screen.currentView();
            // Sampled before the reload starts; only then does a larger value prove that this
            // reload went through.
            const int tick = screen.state().refreshTick().value();
            awaitTask(screen.state().refreshLesson());
            QTRY_VERIFY(screen.state().refreshTick().value() > tick);
            // Let the rebuild the reload queued run.
            QCoreApplication::processEvents();
            QVERIFY(showsItsView());
            QCOMPARE(screen.currentView(), shown.data());
        }
        // Checked for every row: Back is blocked on an ended screen as well as on a running one.
        QVERIFY(Navigator::blocksBack(&screen));
    }

    // The family hub in kid mode gets the home's figures and the launches the home allows; its "Play"
    // opens the arcade of the child's home.
    void aZoriHomeShowsTheHubWithTheChildsInputs_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("kidMode");
        QTest::newRow("everything, Kid Mode") << QStringList{"zori", "homeLessons", "familyMessages", "arcade"} << true;
        // Without a vault the screen is unlocked, and with "zori" alone the hub must get neither
        // the lesson nor the messages launch.
        QTest::newRow("hub only, paired device") << QStringList{"zori"} << false;
    }
    void aZoriHomeShowsTheHubWithTheChildsInputs()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, kidMode);
        // Written before the screen opens, so that the screen finds the lock when it starts.
        if (kidMode)
            writeKidModeVault(m_fixture.secure);
        QJsonObject home = PlayerHomeFixture::home(flags);
        home.insert(QStringLiteral("schoolGrade"), 3);
        PlayerModeScreen &screen = m_fixture.open(home);
        QTRY_VERIFY(screen.showsHub());
        QTRY_COMPARE(screen.state().kidModeLocked(), kidMode);
        auto *hub = qobject_cast<ZoriHub *>(screen.currentView());
        QVERIFY(hub);
        // onParentMode is a callback, and being set is what counts. The wait allows for the lock
        // reaching the hub's inputs after the hub is first shown; the inputs are read only
        // afterwards.
        QTRY_VERIFY(bool(hub->state()->inputs().onParentMode) == kidMode);
        const ZoriHubInputs &inputs = hub->state()->inputs();
        // True in both rows: the hub runs in its kid mode on a paired device too, and only the way
        // to parent mode depends on the lock.
        QVERIFY(inputs.kidMode);
        QCOMPARE(inputs.initialTab, QStringLiteral("Home"));
        QCOMPARE(inputs.playerId, QStringLiteral("p1"));
        QCOMPARE(inputs.playerName, QStringLiteral("Ama"));
        QCOMPARE(inputs.arcadeId, std::optional<QString>("ama-1"));
        QCOMPARE(inputs.schoolGrade, std::optional<int>(3));
        QVERIFY(inputs.centreLearning && inputs.learningWorld);
        QCOMPARE(inputs.homeLesson.value_or(QVariantMap()).value("assignmentId").toString(), QStringLiteral("a1"));
        // These ten launches have to be set whatever the flags say. Only the lesson and message
        // launches below follow a capability.
        for (bool set : {bool(inputs.onOpenLearning), bool(inputs.onOpenStore), bool(inputs.onPacks), bool(inputs.onChecks),
                         bool(inputs.onLeaderboard), bool(inputs.onSavedPractice), bool(inputs.onAssignedPractice),
                         bool(inputs.onOpenArcadeItem), bool(inputs.onMyStuff), bool(inputs.onSignOut)})
            QVERIFY(set);
        QCOMPARE(bool(inputs.onOpenLesson), flags.contains("homeLessons"));
        QCOMPARE(bool(inputs.onFamilyMessages), flags.contains("familyMessages"));
        if (flags.contains("arcade")) {
            QAbstractButton *play = nullptr;
            // The single = is deliberate: every poll searches again, and play is left holding the
            // button once it appears.
            QTRY_VERIFY(play = viewsButton(hub, QStringLiteral("family-nav-Play")));
            QTest::mouseClick(play, Qt::LeftButton);
            QTRY_COMPARE(m_fixture.navigator->topSettings().name, PlayerModeScreen::kArcadeRoute);
        }
        if (kidMode)
            awaitTask(SharedPhoneVault().clear());
    }

    void capabilitiesDecideWhatShows_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("worlds");
        // The worlds column names what the worlds page should hold: "bubbles" stands for a
        // LearningWorldBubbles widget, "kidReadingLesson" is a button's object name, and any other
        // text is a label to find.
        QTest::newRow("everything") << QStringList{"homeLessons", "arcade"} << true << "bubbles";
        QTest::newRow("no lessons, centre") << QStringList{"arcade"} << true << "bubbles";
        QTest::newRow("lessons, personal") << QStringList{"homeLessons"} << false << "kidReadingLesson";
        QTest::newRow("nothing, personal") << QStringList{} << false << "No Vuvivovo Dered connected";
    }
    void capabilitiesDecideWhatShows()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, centre);
        QFETCH(QString, worlds);
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home(flags, centre));
        QTRY_VERIFY(screen.showsSimpleView());
        // Used for all four clicks below, so the simple view has to survive the pages pushed over
        // it and popped again.
        QWidget *view = screen.currentView();
        const bool lessons = flags.contains("homeLessons");
        const bool arcade = flags.contains("arcade");
        QCOMPARE(view->findChildren<HomeLessonCard *>().size(), lessons ? 1 : 0);
        // Without the arcade the button stays in place and is only disabled, so it must be found
        // in every row.
        QCOMPARE(viewsButton(view, QStringLiteral("kid-play"))->isEnabled(), arcade);
        QVERIFY(viewsButton(view, QStringLiteral("kid-learning-galaxy")));

        QTest::mouseClick(viewsButton(view, QStringLiteral("kid-rewards")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        QCOMPARE(viewsButton(topPage(), QStringLiteral("kidRewardsCard"))->isEnabled(), arcade);
        // Popping brings the simple view back on top. It also matters for the next wait: all these
        // pages are named "kidPage", so a page left open would satisfy it at once.
        QVERIFY(m_fixture.navigator->pop());

        QTest::mouseClick(viewsButton(view, QStringLiteral("kid-do")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        QCOMPARE(viewsButton(topPage(), QStringLiteral("kidPickedCard"))->isEnabled(), arcade);
        // The page shows its own lesson card under the same rule as the simple view: one with
        // "homeLessons", none without.
        QCOMPARE(topPage()->findChildren<HomeLessonCard *>().size(), lessons ? 1 : 0);
        QVERIFY(m_fixture.navigator->pop());

        QTest::mouseClick(viewsButton(view, QStringLiteral("kid-worlds")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        if (worlds == QLatin1String("bubbles"))
            QVERIFY(topPage()->findChild<LearningWorldBubbles *>());
        else if (worlds == QLatin1String("kidReadingLesson"))
            QVERIFY(viewsButton(topPage(), worlds));
        else
            QVERIFY(viewsShowsLabel(topPage(), worlds));
    }

    void parentModeControls_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<bool>("boundary");
        // Of the three rows only the middle one expects a parent mode button: there is no kid mode
        // to leave in the first, and in the third the boundary's bar is shown.
        QTest::newRow("paired device") << false << false;
        QTest::newRow("kid mode without the bar") << true << false;
        QTest::newRow("kid mode under the bar") << true << true;
    }
    void parentModeControls()
    {
        QFETCH(bool, kidMode);
        QFETCH(bool, boundary);
        if (kidMode)
            writeKidModeVault(m_fixture.secure);
        // This test does not go through open(), since the navigator may have to sit inside a
        // SharedPhoneBoundary, so it gives the service its home directly.
        m_fixture.service.home = PlayerHomeFixture::home({});
        NavigatorKey key(QStringLiteral("views"));
        auto *navigator = new Navigator(RouteTable{});
        std::unique_ptr<SharedPhoneBoundary> frame;
        if (boundary) {
            // The key is attached before the boundary is built from that same key and navigator.
            key.attach(navigator);
            frame = std::make_unique<SharedPhoneBoundary>(key, navigator);
            frame->resize(480, 900);
            frame->show();
            // The bar must be up before the screen is added, because the expectations below depend
            // on it.
            QTRY_VERIFY(frame->barShown());
        } else {
            // Without a boundary the fixture takes ownership of the navigator, replacing the one
            // it held.
            m_fixture.navigator.reset(navigator);
            navigator->resize(480, 900);
            navigator->show();
        }
        auto *screen = new PlayerModeScreen;
        navigator->replaceAll(screen);
        QTRY_VERIFY(screen->showsSimpleView());
        QTRY_COMPARE(screen->state().kidModeLocked(), kidMode);
        // Compares presence with the expected rule, so the same line waits for the button to
        // appear in one row and for it to be absent in the others.
        QTRY_COMPARE(viewsButton(screen->currentView(), QStringLiteral("parentModeButton")) != nullptr, kidMode && !boundary);
        QVERIFY(viewsButton(screen->currentView(), QStringLiteral("deviceHelpButton")));
        if (kidMode && !boundary) {
            screen->state().setExitingKidMode(true);
            // The button is looked up again on each poll, so the check also holds if the view is
            // rebuilt when the exit begins.
            QTRY_VERIFY(!viewsButton(screen->currentView(), QStringLiteral("parentModeButton"))->isEnabled());
        }
        // The fallback view follows the same rule for "Exit Kid Mode".
        QCOMPARE(!screen->findChild<QWidget *>(QStringLiteral("exitKidModeButton"))->isHidden(), kidMode && !boundary);
        awaitTask(SharedPhoneVault().clear());
        if (frame) {
            // The order matters: the screen is replaced first, then the test waits until
            // ErrorZone::running() is back at 0, and only then is the boundary destroyed.
            navigator->replaceAll(new QWidget);
            QTRY_COMPARE(ErrorZone::running(), 0);
            frame.reset();
        }
    }

    void offlineRewardsAreLastConfirmed()
    {
        m_fixture.cacheHome(PlayerHomeFixture::home({}));
        // The cached home and the refused route are both in place before open(), so the screen has
        // the stored copy to show and gets a 503 when it asks for a fresh one.
        m_fixture.service.failRoute(QStringLiteral("/player/home"), FakeFamilyService::refusal(503, QStringLiteral("DOWN")));
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({}));
        QTRY_VERIFY(screen.state().offline());
        QTRY_VERIFY(screen.showsSimpleView());
        QTRY_VERIFY(viewsShowsLabel(screen.currentView(), QStringLiteral("You’re offline")));
        QTest::mouseClick(viewsButton(screen.currentView(), QStringLiteral("kid-rewards")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        // The wording is checked through the accessible description, which must say that the
        // figure is only the last confirmed one.
        QCOMPARE(viewsButton(topPage(), QStringLiteral("kidRewardsCard"))->accessibleDescription(),
                 QStringLiteral("— Revez · last confirmed"));
    }

    void familyMessagesOpenOnAPageTitledFamily()
    {
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("familyMessages")}));
        QTRY_VERIFY(screen.showsSimpleView());
        // The route to the messages takes two steps: the hero opens the child's page, and the
        // family card on that page opens the messages.
        QTest::mouseClick(viewsButton(screen.currentView(), QStringLiteral("kid-space-hero")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        QTest::mouseClick(viewsButton(topPage(), QStringLiteral("kidFamilyCard")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("familyMessagesPage"));
        // The cast doubles as a check that the page is a ZoriShell, the type that supplies the
        // title read below.
        auto *page = qobject_cast<ZoriShell *>(topPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Family"));
        QVERIFY(page->findChild<FamilyEngagementScreen *>());
    }

    void aKidPageAfterASessionChange()
    {
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("familyMessages")}));
        QTRY_VERIFY(screen.showsSimpleView());
        QTest::mouseClick(viewsButton(screen.currentView(), QStringLiteral("kid-space-hero")), Qt::LeftButton);
        QTRY_COMPARE(topPage()->objectName(), QStringLiteral("kidPage"));
        QVERIFY(viewsButton(topPage(), QStringLiteral("kidFamilyCard")));
        // The change is announced as a begin and end pair while the kid page is open. The child
        // counts as signed in afterwards, yet the page must still stop showing what belonged to
        // the earlier session.
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        // The text ends in a full stop, unlike the heading of the ended screen in
        // theViewFollowsTheHome; the exact match keeps the two apart.
        QTRY_VERIFY(viewsShowsLabel(topPage(), QStringLiteral("Let’s connect again.")));
        QVERIFY(!viewsButton(topPage(), QStringLiteral("kidFamilyCard")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerModeViewsTest)
#include "player_mode_views_test.moc"
