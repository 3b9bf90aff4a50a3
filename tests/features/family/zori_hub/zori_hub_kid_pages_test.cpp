/*
 * Checks the kid pages Home, Do, Me and Rewards: which cards and sections the inputs bring up, and
 * what a tap hands to the host or to the navigator. Most tests fill in `kidInputs`, open the hub
 * through `openReady`, move with `go` and search the visible widgets. Host callbacks are mostly
 * coroutines that record their arguments in locals of the test, and a launch shows in the state's
 * `launching` flag, which the tests wait on. Tests about assignments set the route's reply before
 * opening the hub and count the requests made to it.
 */
#include "core/error_zone.h"
#include "zori_hub_fixture.h"

#include "core/async.h"
#include "features/family/learning_plan/kid_learning_shelf.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/kid_home.h"
#include "features/family/kid_space/kid_space_hero.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_views.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Used both to set the fake's reply and to count requests, so the two stay on the same route.
const QString kZkpAssignments = QStringLiteral("/player/learning/assignments-v1");

// One assignment with 1 of 4 rounds done. Its game, difficulty and language are the values
// `anAssignedGameReloadsTheAssignmentsOnce` expects back in the practice callback.
QJsonObject zkpAssignments()
{
    const QJsonObject item{{"id", "as-1"}, {"status", "assigned"}, {"title", "Count the comets"}, {"gameId", "meteor_maths"},
                           {"difficulty", 3}, {"language", "af"}, {"targetRounds", 4}, {"completedRounds", 1}};
    return QJsonObject{{"version", "learning-assignments-v1"}, {"items", QJsonArray{item}}};
}

// Having a lesson is not enough for a card to show: the host must also set `onOpenLesson`.
QVariantMap zkpLesson()
{
    return {{QStringLiteral("available"), true}, {QStringLiteral("isNew"), true}};
}

} // namespace

class ZoriHubKidPagesTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

    // Matches the whole text of a label and ignores buttons. Unlike the fixture's `texts`, it does
    // not draw pending changes first, so a caller needs a wait or a `shown` call before it.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : m_fx.hub->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(m_fx.hub))
                return true;
        return false;
    }
    // Finds a widget by type instead of by name, null when none is visible. It does not draw
    // pending changes either, and a pointer from it may be outdated after the next redraw.
    template<typename T>
    T *shownOf() const
    {
        for (T *found : m_fx.hub->findChildren<T *>())
            if (found->isVisibleTo(m_fx.hub))
                return found;
        return nullptr;
    }
    // Changes the page and waits until its container, such as "hub-page-Do", is on screen. A
    // failed `QVERIFY` returns from this helper alone; the calling test goes on to its next line.
    void go(const QString &page)
    {
        m_fx.state()->_go(page);
        QVERIFY(detail::spinUntil([&] { return m_fx.shown(QStringLiteral("hub-page-") + page) != nullptr; }, 5000));
    }

private Q_SLOTS:
    void init() { m_fx.start(); }
    void cleanup()
    {
        // `aFailedAssignmentsLoadShowsItsLine` installs a handler that refers to one of its
        // locals. It has to go before `stop` tears the hub down, because an error reported then
        // would reach a dead variable.
        ErrorZone::resetHandler();
        m_fx.stop();
    }

    // The lesson itself is given in all three rows; the rows vary whether the host can open it and
    // whether it comes from a centre, which decides the section's heading.
    void theLessonOnlyWithHomeLessons_data()
    {
        QTest::addColumn<bool>("lessons");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("section");
        QTest::newRow("no home lessons") << false << false << "";
        QTest::newRow("centre lesson") << true << true << "Your centre lesson";
        QTest::newRow("reading lesson") << true << false << "Your reading lesson";
    }
    void theLessonOnlyWithHomeLessons()
    {
        QFETCH(bool, lessons);
        QFETCH(bool, centre);
        QFETCH(QString, section);
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.centreLearning = centre;
        inputs.homeLesson = zkpLesson();
        // Without this callback the card must be missing on both Home and Do, even though
        // `homeLesson` says a lesson is available.
        if (lessons)
            inputs.onOpenLesson = []() -> QCoro::Task<> { co_return; };
        m_fx.openReady(inputs);
        QVERIFY(m_fx.shown("hub-page-Home"));
        QCOMPARE(shownOf<HomeLessonCard>() != nullptr, lessons);
        go(QStringLiteral("Do"));
        QCOMPARE(shownOf<HomeLessonCard>() != nullptr, lessons);
        QStringList sections;
        for (ZoriSection *heading : m_fx.hub->findChildren<ZoriSection *>())
            if (heading->isVisibleTo(m_fx.hub))
                sections << heading->heading()->text();
        // Where there is a lesson its section leads the page. Without one, the adventure section
        // moves up to first place instead of leaving an empty heading.
        QCOMPARE(sections.first(), section.isEmpty() ? QStringLiteral("Choose your own adventure") : section);
    }

    // Either a centre or a connected learning world is enough for the assignments panel; with
    // neither, the page shows its empty state.
    void assignmentsOrTheEmptyState_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::addColumn<bool>("world");
        QTest::addColumn<bool>("panel");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("centre") << true << false << true;
        QTest::newRow("connected world") << false << true << true;
    }
    void assignmentsOrTheEmptyState()
    {
        QFETCH(bool, centre);
        QFETCH(bool, world);
        QFETCH(bool, panel);
        // `failRoute` sets a fixed reply for the route, here a successful one. It must be set
        // before the Do page makes its first request.
        m_fx.service().failRoute(kZkpAssignments, FakeReply::json(zkpAssignments()));
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.centreLearning = centre;
        if (world)
            inputs.learningWorld = LearningWorld{.name = QStringLiteral("Bright Minds")};
        m_fx.openReady(inputs);
        // Still on Home, so no assignments controller exists yet. It is made when Do is shown, and
        // not at all when the panel is not needed.
        QVERIFY(!m_fx.state()->_assignments);
        go(QStringLiteral("Do"));
        QCOMPARE(shownOf<LearningAssignmentsPanel>() != nullptr, panel);
        QCOMPARE(showsText(QStringLiteral("No centre missions yet")), !panel);
        QCOMPARE(m_fx.state()->_assignments != nullptr, panel);
        QVERIFY(showsText(QStringLiteral("Choose your own adventure")));
        QVERIFY(m_fx.shown("kid-picked"));
        QVERIFY(m_fx.shown("kid-do-galaxy"));
        // The kid pages show no Zori balance.
        QVERIFY(!m_fx.shown("player-zori-wallet"));
        if (panel) {
            // Made on first use and loaded once; without an assigned-practice action nothing plays.
            QVERIFY(detail::spinUntil([&] { return m_fx.hub->findChild<QWidget *>(QStringLiteral("assignment-as-1")) != nullptr; }, 5000));
            QCOMPARE(m_fx.service().requestCount(kZkpAssignments), 1);
            QVERIFY(!m_fx.hub->findChild<QWidget *>(QStringLiteral("assignment-as-1"))->findChild<QAbstractButton *>(
                QStringLiteral("assignmentPlay")));
        }
    }

    // Plays an assigned game and follows the request count: 1 after the page loads, 2 after the
    // game, 3 after a kid refresh.
    void anAssignedGameReloadsTheAssignmentsOnce()
    {
        m_fx.service().failRoute(kZkpAssignments, FakeReply::json(zkpAssignments()));
        QList<QStringList> played;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.centreLearning = true;
        inputs.onAssignedPractice = [&](QString game, int level, QString language) -> QCoro::Task<> {
            played.append({game, QString::number(level), language});
            co_return;
        };
        ZoriHubState *state = m_fx.openReady(inputs);
        go(QStringLiteral("Do"));
        // Looked up again right before the click: the wait delivers what the load posted on its way
        // out, which may draw the page anew.
        const auto playButton = [&]() -> QAbstractButton * {
            QWidget *row = m_fx.shown(QStringLiteral("assignment-as-1"));
            return row ? row->findChild<QAbstractButton *>(QStringLiteral("assignmentPlay")) : nullptr;
        };
        QVERIFY(detail::spinUntil([&] { return playButton() != nullptr; }, 5000));
        QCOMPARE(m_fx.service().requestCount(kZkpAssignments), 1);
        QAbstractButton *play = playButton();
        QVERIFY(play);
        QTest::mouseClick(play, Qt::LeftButton);
        // The reload comes after the game, so the wait asks for both the end of the launch and the
        // second request.
        QVERIFY(detail::spinUntil([&] { return !state->launching && m_fx.service().requestCount(kZkpAssignments) == 2; }, 5000));
        // The arguments come from the assignment: difficulty 3 arrives as the level, next to the
        // game id and the language "af".
        QCOMPARE(played, (QList<QStringList>{{"meteor_maths", "3", "af"}}));
        // Gives a surplus reload the chance to run before the count is checked again; without this
        // turn of the event loop it could go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(m_fx.service().requestCount(kZkpAssignments), 2);

        // The kid refresh reads them again too.
        awaitTask(state->_refreshKidView());
        QCOMPARE(m_fx.service().requestCount(kZkpAssignments), 3);

        // Closing the hub disposes them.
        const QPointer<LearningAssignmentController> assignments(state->_assignments);
        QVERIFY(m_fx.navigator->pop());
        QVERIFY(detail::spinUntil([&] { return !assignments || !assignments->current(); }, 5000));
    }

    void aFailedAssignmentsLoadShowsItsLine()
    {
        m_fx.service().failRoute(kZkpAssignments, FakeReply::empty(503));
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.centreLearning = true;
        ZoriHubState *state = m_fx.openReady(inputs);
        int failures = 0;
        // Counts the errors that reach the zone. A failed load has to end as a message on the
        // page, so the count must still be 0 at the end, after the refresh has failed too.
        ErrorZone::setHandler([&failures](std::exception_ptr) { ++failures; });
        go(QStringLiteral("Do"));
        // Waits first for the controller's message and then for a label with that text, because
        // the page is drawn after the message is set.
        QVERIFY(detail::spinUntil([&] { return state->_assignments && state->_assignments->message(); }, 5000));
        QVERIFY(detail::spinUntil([&] { return showsText(*state->_assignments->message()); }, 5000));
        // The kid refresh reads them again and still only shows the line.
        awaitTask(state->_refreshKidView());
        // One request from opening the page and one from the refresh.
        QCOMPARE(m_fx.service().requestCount(kZkpAssignments), 2);
        QCOMPARE(failures, 0);
    }

    // Holds a lesson launch open to look at the card meanwhile: button disabled, spinner on, and a
    // second launch refused.
    void aLaunchMakesTheLessonCardBusy()
    {
        SharedResult<> gate;
        int opens = 0;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.homeLesson = zkpLesson();
        inputs.onOpenLesson = [&]() -> QCoro::Task<> {
            ++opens;
            // Waits on a copy that shares its result with `gate`, so the launch stays unfinished
            // until the test calls `gate.complete()`.
            co_await SharedResult<>(gate);
        };
        ZoriHubState *state = m_fx.openReady(inputs);
        QPushButton *start = shownOf<HomeLessonCard>()->playButton();
        QVERIFY(start && start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        // Fetches the card again for every condition, since the change to busy can redraw the page
        // and leave `start` pointing into an old frame.
        QVERIFY(detail::spinUntil([&] { return state->launching && shownOf<HomeLessonCard>()->playButton()
                                                   && !shownOf<HomeLessonCard>()->playButton()->isEnabled()
                                                   && shownOf<HomeLessonCard>()->showsSpinner(); },
                                  5000));
        // A second open while the first runs does nothing.
        ErrorZone::launch(state->_openCurrentLesson(), state);
        QCOMPARE(opens, 1);
        gate.complete();
        QVERIFY(detail::spinUntil([&] { return !state->launching && shownOf<HomeLessonCard>()->playButton()->isEnabled(); }, 5000));
        // Still 1 after the first launch has ended: the second open was dropped, not queued for
        // later.
        QCOMPARE(opens, 1);
    }

    void theHomeBeforeAndAfterConfirmation_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("not confirmed") << false;
    }
    // Opens the same Home with and without an answer from the service. The page must appear either
    // way, with another status line and with the wallet marked as saved when nothing was
    // confirmed.
    void theHomeBeforeAndAfterConfirmation()
    {
        QFETCH(bool, confirmed);
        // The 503 keeps the presentation from being confirmed. That is why this row waits below
        // for a request made and loading ended, and not for `confirmed`, which would run into its
        // time limit.
        if (!confirmed)
            m_fx.service().failRoute(QStringLiteral("/player/zori"), FakeReply::empty(503));
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // Units are thousandths: 1500 / 1000 gives the "1.5" expected in the wallet below.
        inputs.revezUnits = 1500;
        inputs.xp = 40;
        // 0 is a real grade, shown as "Grade R", and must not be taken for "no grade given".
        inputs.schoolGrade = 0;
        // Installed ahead of the calendar tap further down, which is recorded as a route.
        m_fx.recordPages();
        m_fx.open(inputs);
        if (confirmed)
            QVERIFY(m_fx.confirmed());
        else
            QVERIFY(detail::spinUntil([&] { return m_fx.service().requestCount(QStringLiteral("/player/zori")) > 0 && !m_fx.state()->c->loading; }, 5000));
        QVERIFY(detail::spinUntil([&] { return shownOf<KidHome>() != nullptr; }, 5000));
        const QString status = confirmed ? QStringLiteral("Ready for your next adventure") : QStringLiteral("See what’s ready for you");
        QVERIFY(showsText(status));
        auto *wallet = shownOf<KidWallet>();
        QVERIFY(wallet);
        QCOMPARE(wallet->options().saved, !confirmed);
        QCOMPARE(wallet->options().revez, std::optional<QString>(QStringLiteral("1.5")));
        QVERIFY(showsText(QStringLiteral("School grade: Grade R")));
        // The presentation names no avatar: the hero still draws its portrait.
        QVERIFY(shownOf<KidSpaceHero>()->portrait());
        // The schedule way always shows, and it opens the calendar.
        QVERIFY(!m_fx.shown("kid-worlds"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-calendar"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
        // Leaves the calendar, so that the tap on the hero is made with the hub on top again.
        QVERIFY(m_fx.navigator->pop());
        // The hero leads to "Me", missions to "Do".
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-space-hero"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.state()->_tab == QLatin1String("Me"); }, 5000));
    }

    void fromHomeOnlyWithFamilyMessages_data()
    {
        QTest::addColumn<bool>("messages");
        QTest::newRow("with") << true;
        QTest::newRow("without") << false;
    }
    // The host's callback decides whether the "from home" entry is there, but the tap does not
    // call it: the hub opens its own encouragement route, and `hostMessages` stays 0.
    void fromHomeOnlyWithFamilyMessages()
    {
        QFETCH(bool, messages);
        int hostMessages = 0;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        if (messages)
            inputs.onFamilyMessages = [&] { ++hostMessages; };
        inputs.onMyStuff = [] {};
        m_fx.openReady(inputs);
        m_fx.recordPages();
        go(QStringLiteral("Me"));
        QVERIFY(m_fx.shown("family-identity"));
        QVERIFY(showsText(QStringLiteral("Your Zoralune")));
        QVERIFY(m_fx.shown("kid-progress"));
        QVERIFY(m_fx.shown("kid-my-stuff"));
        QCOMPARE(m_fx.shown("kid-from-home") != nullptr, messages);
        if (messages) {
            QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-from-home"), Qt::LeftButton);
            QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
            QCOMPARE(m_fx.opened.first().first, QStringLiteral("/family/encouragement"));
            QCOMPARE(hostMessages, 0);
        }
    }

    void theLearningShelf_data()
    {
        QTest::addColumn<bool>("packs");
        QTest::addColumn<bool>("checks");
        QTest::newRow("neither") << false << false;
        QTest::newRow("packs") << true << false;
        QTest::newRow("checks") << false << true;
    }
    // The shelf appears as soon as the host handles packs or checks, and each "all" button is
    // enabled by its own callback.
    void theLearningShelf()
    {
        QFETCH(bool, packs);
        QFETCH(bool, checks);
        QList<QStringList> calls;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // The presentation holds no learning map: the hub's own is shown.
        inputs.learning = QVariantMap{
            {"focusPlan", QVariantList{QVariantMap{{"gameId", "meteor_maths"}, {"band", 2}, {"language", "af"}}, 7}},
            {"activated", QVariantList{"pk1"}},
            {"catalogue", QVariantList{QVariantMap{{"id", "pk1"}, {"kind", "pack"}, {"title", "Star sums"}},
                                       QVariantMap{{"id", "pk2"}, {"kind", "pack"}, {"title", "Not turned on"}}}}};
        if (packs)
            inputs.onPacks = [&] { calls.append({"packs"}); };
        if (checks)
            inputs.onChecks = [&] { calls.append({"checks"}); };
        inputs.onOpenArcadeItem = [&](QString kind, QString id) -> QCoro::Task<> {
            calls.append({kind, id});
            co_return;
        };
        inputs.onSavedPractice = [&](QString game, int level, QString language) -> QCoro::Task<> {
            calls.append({game, QString::number(level), language});
            co_return;
        };
        ZoriHubState *state = m_fx.openReady(inputs);
        QCOMPARE(shownOf<KidLearningShelf>() != nullptr, packs || checks);
        if (!packs && !checks)
            return;
        QVERIFY(!m_fx.shown("kid-shelf-item-pk2"));
        QCOMPARE(m_fx.shown<QAbstractButton>("kid-shelf-all-pack")->isEnabled(), packs);
        QCOMPARE(m_fx.shown<QAbstractButton>("kid-shelf-all-check")->isEnabled(), checks);
        QVERIFY(showsText(QStringLiteral("Ask your parent to add an adventure for you.")));
        // Taps a pack and then a focus pick. They go to different callbacks: the pack to
        // `onOpenArcadeItem` as kind and id, the pick to `onSavedPractice`, where its band 2
        // becomes the level.
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-shelf-item-pk1"), Qt::LeftButton);
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-shelf-pick-meteor_maths"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return calls.size() == 2 && !state->launching; }, 5000));
        QCOMPARE(calls, (QList<QStringList>{{"pack", "pk1"}, {"meteor_maths", "2", "af"}}));
        QCOMPARE(KidLearningShelf::pickSubtitle(2, QStringLiteral("af")), QStringLiteral("Level 2 · Afrikaans · practice"));
    }

    // Opens the hub inside a language scope set to Afrikaans and looks for translated text on all
    // four kid pages. In places it also checks that the English wording is gone.
    void afrikaans()
    {
        // Keeps the language choice in a temporary file, away from any real settings. The
        // directory is declared first and therefore outlives the preferences and the scope that
        // use it.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("kid-pages.ini")));
        auto scope = std::make_unique<KestrovaLanguageScope>(m_fx.navigator.get(), nullptr, &preferences);
        // Selected before the hub opens, so its first frame is already built in Afrikaans.
        KestrovaLanguageScope::select(m_fx.navigator.get(), QStringLiteral("af"));
        scope->resize(700, 1000);
        scope->show();
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.onOpenLesson = []() -> QCoro::Task<> { co_return; };
        inputs.centreLearning = true;
        m_fx.openReady(inputs);
        QVERIFY(detail::spinUntil([&] { return showsText(QStringLiteral("Gereed vir jou volgende avontuur")); }, 5000));
        QVERIFY(showsText(QStringLiteral("Rooster")));
        QVERIFY(showsText(QStringLiteral("My leersterrestelsel")));
        QVERIFY(!showsText(QStringLiteral("My learning galaxy")));
        go(QStringLiteral("Do"));
        for (const QString &text : {QStringLiteral("Jou sentrumles"), QStringLiteral("Missies van jou sentrum"),
                                    QStringLiteral("Kies jou eie avontuur"), QStringLiteral("Vir jou gekies")})
            QVERIFY2(showsText(text), qPrintable(text));
        go(QStringLiteral("Me"));
        QVERIFY(showsText(QStringLiteral("Jou Zoralune")));
        QVERIFY(showsText(QStringLiteral("My vordering")));
        QVERIFY(showsText(QStringLiteral("Sien hoe ver jy gekom het")));
        QVERIFY(!showsText(QStringLiteral("My progress")));
        go(QStringLiteral("Rewards"));
        QVERIFY(showsText(QStringLiteral("Revez-voorkomste en XP-ontdekkings. Kom verken!")));
        QVERIFY(!showsText(QStringLiteral("Revez looks and XP discoveries. Come explore!")));
        // The fixture owns the navigator through a `unique_ptr`, and a Qt parent deletes its
        // children. Taking the navigator out of the scope before the scope ends keeps it from
        // being deleted twice.
        m_fx.navigator->setParent(nullptr);
    }

    // Opens the learning galaxy from Home and checks that it is set up for this child, and that
    // replaying a round there comes back to the host as saved practice.
    void theLearningGalaxy()
    {
        QList<QStringList> played;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.onSavedPractice = [&](QString game, int level, QString language) -> QCoro::Task<> {
            played.append({game, QString::number(level), language});
            co_return;
        };
        m_fx.openReady(inputs);
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-learning-galaxy"), Qt::LeftButton);
        LearningHubScreen *galaxy = nullptr;
        // The cast gives null until the galaxy is the top page, so the same expression serves as
        // the wait and sets the pointer.
        QVERIFY(detail::spinUntil([&] { return (galaxy = qobject_cast<LearningHubScreen *>(m_fx.navigator->topPage())); }, 5000));
        QCOMPARE(galaxy->view(), QStringLiteral("insights"));
        QCOMPARE(galaxy->learnerPath(), QStringLiteral("/learning"));
        QVERIFY(galaxy->options().kidMode);
        QCOMPARE(galaxy->options().kidPlayerId, QStringLiteral("p1"));
        // Calls the replay callback directly instead of clicking through a round. The round's
        // difficulty 2 must reach `onSavedPractice` as level 2.
        ErrorZone::launch(galaxy->options().onReplayRound(QJsonObject{{"gameId", "meteor_maths"}, {"difficulty", 2}, {"language", "en"}}));
        QVERIFY(detail::spinUntil([&] { return !played.isEmpty() && !m_fx.state()->launching; }, 5000));
        QCOMPARE(played, (QList<QStringList>{{"meteor_maths", "2", "en"}}));
        QVERIFY(m_fx.navigator->pop());
    }

    // Rewards leads to two shops by different ways: the candy shop calls the host's `onOpenStore`,
    // and the Team shop opens a route with arguments for the child's view.
    void theRewardsPage()
    {
        int store = 0;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.revezUnits = 2000;
        inputs.arcadeId = QStringLiteral("ava");
        inputs.xp = 40;
        inputs.onOpenStore = [&]() -> QCoro::Task<> {
            ++store;
            co_return;
        };
        m_fx.openReady(inputs);
        go(QStringLiteral("Rewards"));
        auto *wallet = shownOf<KidWallet>();
        QVERIFY(wallet);
        // On this page the wallet is shown in full and does not react to taps.
        QVERIFY(!wallet->options().compact);
        QVERIFY(!wallet->tappable());
        QVERIFY(!m_fx.shown("player-zori-wallet"));
        QVERIFY(!m_fx.shown("kid-rewards-stuff"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-candyshop"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return store == 1; }, 5000));

        // The family's Team shop, in the child's view: its own path, kid mode, XP and arcade id.
        m_fx.recordPages();
        QTest::mouseClick(m_fx.shown<QAbstractButton>("kid-team-shop"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
        QCOMPARE(m_fx.opened.first().first, QStringLiteral("/family/team-shop"));
        const QVariantMap shop = m_fx.opened.first().second;
        QCOMPARE(shop.value("path").toString(), QStringLiteral("/team-shop"));
        QCOMPARE(shop.value("kidMode").toBool(), true);
        QCOMPARE(shop.value("parent").toBool(), false);
        QCOMPARE(shop.value("arcadeId").toString(), QStringLiteral("ava"));
        QCOMPARE(shop.value("xp").toLongLong(), 40);
        // The Team shop tap must not have gone to the host's store as well.
        QCOMPARE(store, 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubKidPagesTest)
#include "zori_hub_kid_pages_test.moc"
