/*
 * Drives the lesson player's overview page through a real navigator, with a fake rewards service,
 * a fixture database and a signed-in test session behind it, and checks what the learner sees and
 * what each control sets off. Most cases build a learner record, open the player with it through
 * openLesson, change progress or state through the page's controller, and read the labels and
 * buttons of the overview. The result of the pushed route lands in a shared variant, which tells
 * whether the player is still open. Set-up and tear-down run around each data row, and tear-down
 * lets background tasks end before it takes the session and the database away. One case builds the
 * view alone over recording hooks, and one opens the player for a learner without a story.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"
#include "shown_texts.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "core/app_config.h"
#include "platform/assets/arcade_audio_player.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_overview_details.h"
#include "features/lessons/player/lesson_overview_view.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/presentation/lesson_earnings_counter.h"
#include "features/lessons/player/presentation/lesson_journey_header.h"
#include "features/lessons/player/presentation/lesson_revez_guide.h"
#include "features/lessons/player/presentation/lesson_step_card.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "startup/app_routes.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"
#include "core/utils/exact_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Spelling stands first here on purpose: the page shows perceptual reading first, so
// headerAndCards can tell the page's fixed order from the order of the selection.
const QStringList kLosSections{QStringLiteral("spelling"), QStringLiteral("perceptual_reading"),
                               QStringLiteral("practice_spelling")};

// Keeps the order of the list, so a comparison also checks the order on the page. The labels are
// dereferenced without a check and must still exist.
QStringList losTexts(const QList<QLabel *> &labels)
{
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    return texts;
}

// Stays suspended until the pushed route closes, then stores what it closed with. The arguments
// are taken by value so that they live in the coroutine, and the shared result stays valid even
// when a later openPlayer has replaced the member that pointed to it.
QCoro::Task<> losPush(Navigator *navigator, QVariantMap arguments, std::shared_ptr<QVariant> result)
{
    *result = co_await navigator->pushNamed(QStringLiteral("/play"), std::move(arguments));
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for its namesake. The helpers above the slots are plain methods, so they are not run as
// tests.
class LessonOverviewScreenTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all the test functions: init points the app's cloud origin at it and resets it.
    FakeRewardsService m_fake;
    // The configuration from before the first test. Each init starts from it again, and
    // cleanupTestCase puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_nav;
    // Holds the text "open" until the player's route closes, then the value it closed with.
    std::shared_ptr<QVariant> m_closedWith;
    // Not reset between tests, so that a slug is not used twice in one run.
    int m_learners = 0;
    int m_sectionPages = 0;
    // The slug of the learner made last, for tests that need it in rows, messages or labels.
    QString m_slug;

    // A learner of this test function only, so that no saved progress carries over.
    QVariantMap learnerRecord(const QVariant &name, const QStringList &sections = kLosSections)
    {
        // The counter goes up before use, so the first learner is los-kid-1 and the next one
        // los-kid-2.
        m_slug = QStringLiteral("los-kid-%1").arg(++m_learners);
        QVariantMap record{{QStringLiteral("slug"), m_slug},
                           {QStringLiteral("online_story"), QStringLiteral("S12")},
                           {QStringLiteral("online_level"), QStringLiteral("3")},
                           {QStringLiteral("online_language"), QStringLiteral("English")},
                           {QStringLiteral("online_lesson_sections"), QVariant(sections)}};
        // An invalid variant leaves the key out altogether, whereas a blank string is a valid
        // value and is stored as it is.
        if (name.isValid())
            record.insert(QStringLiteral("name"), name);
        return record;
    }

    // Reads the top page straight after the launch, so it counts on the push putting the page up
    // before the coroutine first suspends. Returns null when the top page is not a player.
    VaduZizovu *openPlayer(const QVariantMap &arguments)
    {
        // The marker must be in place before the launch, because the coroutine writes its result
        // into this same variant.
        m_closedWith = std::make_shared<QVariant>(QStringLiteral("open"));
        ErrorZone::launch(losPush(m_nav.get(), arguments, m_closedWith));
        return qobject_cast<VaduZizovu *>(m_nav->topPage());
    }

    // The player of `record` with its overview shown and its sound switches loaded.
    VaduZizovu *openLesson(const QVariantMap &record)
    {
        // Returns null when the player does not open, or when its overview or its sound settings
        // take more than five seconds, so callers check the page before they use it.
        VaduZizovu *page = openPlayer({{QStringLiteral("studentId"), record.value(QStringLiteral("slug"))},
                                       {QStringLiteral("student"), record}});
        if (!page)
            return nullptr;
        if (!QTest::qWaitFor([page] { return page->overview() && page->overview()->isVisible(); }, 5000))
            return nullptr;
        // The sound settings load after the page appears. Without this wait a test could find the
        // two sound switches still disabled.
        if (!QTest::qWaitFor([page] { return page->controller().lessonAudio().isLoaded(); }, 5000))
            return nullptr;
        return page;
    }

    // Refers into the open page's controller, so it must not be used once the page has closed.
    // Changes made here go past the buttons and reach the overview through the progress holder.
    static PlayProgressController &progress(VaduZizovu *page) { return *page->controller().steps().progressCtrl(); }

    // Collect the buttons anew after each change of state: a rebuild of the overview may replace
    // the cards they belong to.
    static QList<QPushButton *> startButtons(const LessonOverviewView *view)
    {
        QList<QPushButton *> buttons;
        for (const LessonStepCard *card : view->cards())
            buttons.append(card->startButton());
        return buttons;
    }

    // The flags are plain fields, so writing them tells nobody. The signal is sent by hand for the
    // overview to pick them up, and only after both are set, so that it does not see a
    // half-changed state.
    static void setBusy(VaduZizovu *page, bool launching, bool finishing)
    {
        page->controller().state().launchingSection = launching;
        page->controller().state().finishing = finishing;
        Q_EMIT page->controller().stateChanged();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come first: init later overrides the configuration, and the saved values are what
        // it builds on.
        m_savedConfig = AppConfig::values();
        ReducedMotion::setForTesting(true);
        VaduZizovu::setAudioFactoryForTesting([] {
            return silentAudioService();
        });
    }

    void cleanupTestCase()
    {
        // The empty function replaces the silent factory set in initTestCase.
        VaduZizovu::setAudioFactoryForTesting({});
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        // These cases use the arcade button of a built hub; finishAndArcade asks the hub itself.
        setLessonArcadeHubBuiltForTesting(true);
        // Copied from the saved values instead of the current ones, so that only the cloud origin
        // differs and nothing piles up from test to test.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        m_fake.reset();
        // The database comes before the sign-in. Waiting for it here means that it is open by the
        // time the session and the stores below turn to it.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_manager = signInCentreTestSession(m_secure);
        // The progress provider and the two reward stores outlive a test function. Unless they are
        // reset, they could carry state over from the database of the test before.
        resetPlayProgressProviderForTests();
        RewardAccountStore::instance().resetForTesting();
        LessonRewardJournal::instance().resetForTesting();

        // Starts from the app's own route table, so the player is reached through its real route
        // and only the activity page below is a substitute.
        RouteTable routes = appRoutes();
        m_sectionPages = 0;
        // The section's activity: it closes at once as completed.
        routes.insert(QStringLiteral("/perceptReading"), [this](const RouteSettings &) {
            // The lambda captures this and not the navigator, which is created further down. It
            // looks up m_nav when the route is built, and by then the navigator exists.
            ++m_sectionPages;
            auto *page = new QWidget;
            // The pop waits for the next turn of the event loop, because the page has to be
            // returned and shown before it can be closed. With the page as context, the timer is
            // dropped if the page goes first.
            QTimer::singleShot(0, page, [nav = m_nav.get()] { nav->pop(true); });
            return page;
        });
        m_nav = std::make_unique<Navigator>(routes);
        m_nav->resize(900, 700);
        m_nav->show();
        // A bare page at the bottom of the stack, so that closing the player leaves something
        // underneath it.
        m_nav->replaceAll(new QWidget);
    }

    // The order matters. The navigator goes first and takes its pages along, then the running
    // tasks are waited for, and only after that do the session, its manager and the database go,
    // since a task may still be using them.
    void cleanup()
    {
        // Hands the question back to the hub itself, undoing the answer given in init or in a
        // test.
        setLessonArcadeHubBuiltForTesting(std::nullopt);
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    // The greeting uses the first word of the trimmed name: " Ann Lee " gives "Ann". A name of
    // blanks only counts as no name and gives "Explorer".
    void headerAndCards_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("two names with blanks around") << QVariant(QStringLiteral(" Ann Lee ")) << QStringLiteral("Let’s go, Ann!");
        QTest::newRow("blank name") << QVariant(QStringLiteral("   ")) << QStringLiteral("Let’s go, Explorer!");
    }
    void headerAndCards()
    {
        QFETCH(QVariant, name);
        VaduZizovu *page = openLesson(learnerRecord(name));
        QVERIFY(page);
        LessonOverviewView *view = page->overview();
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("frameTitle"))->text(), QStringLiteral("My lesson"));
        QCOMPARE(view->helpButton()->toolTip(), QStringLiteral("How this lesson works · Ask Zode"));

        LessonJourneyHeader *header = view->header();
        QTEST(header->greetingLabel()->text(), "greeting");
        QCOMPARE(header->storyLabel()->text(), QStringLiteral("S12"));
        QCOMPARE(header->subtitleLabel()->text(), QStringLiteral("English • Level 3"));
        QCOMPARE(header->countLabel()->text(), QStringLiteral("0 of 3 activities complete"));
        // The greeting contains a name from the learner record. As plain text, markup characters
        // in it are shown and not interpreted.
        QCOMPARE(header->greetingLabel()->textFormat(), Qt::PlainText);

        // The fixed order, whatever the order of the selection.
        QList<QLabel *> titles;
        QList<QLabel *> badges;
        QStringList labels;
        for (const LessonStepCard *card : view->cards()) {
            titles.append(card->titleLabel());
            badges.append(card->badgeLabel());
            labels.append(card->startButton()->text());
        }
        QCOMPARE(losTexts(titles), QStringList({QStringLiteral("Perceptual Reading"), QStringLiteral("Spelling"),
                                                QStringLiteral("Practice Spelling")}));
        QCOMPARE(losTexts(badges), QStringList({QStringLiteral("ACTIVITY 1"), QStringLiteral("ACTIVITY 2"),
                                                QStringLiteral("ACTIVITY 3")}));
        // "&&" is a literal ampersand on a button, never a keyboard mnemonic.
        QCOMPARE(labels, QStringList({QStringLiteral("Let’s go"), QStringLiteral("Let’s go"),
                                      QStringLiteral("Adjust && Start")}));

        QVERIFY(!view->finishButton()->isEnabled());
        QCOMPARE(view->finishButton()->text(), QStringLiteral("Complete and submit my lesson"));
        QVERIFY(!view->arcadeButton()->isEnabled());
        QCOMPARE(view->arcadeButton()->toolTip(), QStringLiteral("Complete your activities to unlock the arcade"));

        // Guide targets are kept for the player's life and follow the rebuilt views.
        const CoachmarkTarget headerKey = page->guideKey(QStringLiteral("header"));
        QCOMPARE(headerKey->label(), QStringLiteral("lesson-guide-header"));
        QCOMPARE(headerKey->widget(), view->header());
        // Slot 2 belongs to one of the three chosen sections, so this changes the overview. The
        // key must stay the same object while its widget is the one the view has now, which is why
        // view->header() is asked for again below.
        progress(page).markDone(2);
        QCOMPARE(page->guideKey(QStringLiteral("header")), headerKey);
        QCOMPARE(headerKey->widget(), view->header());
        QCOMPARE(page->guideKey(QStringLiteral("spelling"))->widget(), view->card(LessonSection::spelling));
        QCOMPARE(page->guideKey(QStringLiteral("arcade"))->widget(), view->arcadeButton());
        QCOMPARE(page->guideKey(QStringLiteral("rewards"))->widget(), view->revezGuide());
    }

    // The tooltips say what a click will do and not what is on now. A new learner therefore starts
    // with music off ("Turn lesson music on") and effects on ("Mute lesson sounds").
    void soundSwitches()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        LessonOverviewView *view = page->overview();
        QVERIFY(view->musicButton()->isEnabled());
        QVERIFY(view->effectsButton()->isEnabled());
        QCOMPARE(view->musicButton()->toolTip(), QStringLiteral("Turn lesson music on"));
        QCOMPARE(view->effectsButton()->toolTip(), QStringLiteral("Mute lesson sounds"));

        QTest::mouseClick(view->musicButton(), Qt::LeftButton);
        // The switch is retried because its change may arrive after the click has returned. The
        // setting itself is read only once the tooltip has changed.
        QTRY_COMPARE(view->musicButton()->toolTip(), QStringLiteral("Turn lesson music off"));
        QVERIFY(page->controller().lessonAudio().musicEnabled());
        QTest::mouseClick(view->effectsButton(), Qt::LeftButton);
        QTRY_COMPARE(view->effectsButton()->toolTip(), QStringLiteral("Enable lesson sounds"));
        QVERIFY(!page->controller().lessonAudio().effectsEnabled());
    }

    // Finishing takes at least one completed section. The arcade opens at 180 XP, at two quests or
    // with all chosen sections done, and in each case only if the hub is built. The "one done" row
    // stays just below each limit: 179 XP, 1 quest and 1 of 3 sections, so finishing is possible
    // and the arcade is locked.
    void finishAndArcade_data()
    {
        QTest::addColumn<QList<int>>("doneSlots");
        QTest::addColumn<int>("xp");
        QTest::addColumn<int>("quests");
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<bool>("hubBuilt"); // the arcade hub answers that it is more than its page frame
        QTest::addColumn<bool>("arcadeUnlocked");
        QTest::newRow("nothing done") << QList<int>{} << 0 << 0 << false << true << false;
        QTest::newRow("nothing done at 180 XP") << QList<int>{} << 180 << 0 << false << true << true;
        QTest::newRow("nothing done at two quests") << QList<int>{} << 0 << 2 << false << true << true;
        QTest::newRow("one done") << QList<int>{2} << 179 << 1 << true << true << false;
        QTest::newRow("every chosen section done") << QList<int>{1, 2, 6} << 0 << 0 << true << true << true;
        // A learner is not sent to a blank page: the button stays locked until the hub is built.
        QTest::newRow("every section done, hub not built") << QList<int>{1, 2, 6} << 0 << 0 << true << false << false;
        QTest::newRow("at 180 XP, hub not built") << QList<int>{} << 180 << 0 << false << false << false;
    }
    void finishAndArcade()
    {
        QFETCH(QList<int>, doneSlots);
        QFETCH(int, xp);
        QFETCH(int, quests);
        QFETCH(bool, finishEnabled);
        QFETCH(bool, hubBuilt);
        QFETCH(bool, arcadeUnlocked);
        setLessonArcadeHubBuiltForTesting(hubBuilt);
        // A failing check returns from the function at once; the guard clears the answer on that
        // path too.
        const auto restore = qScopeGuard([] { setLessonArcadeHubBuiltForTesting(std::nullopt); });
        // Unless a test answers for it, the hub does.
        setLessonArcadeHubBuiltForTesting(std::nullopt);
        // Compared with the hub's own answer and not with a fixed value, so it holds whether the
        // hub is built or still a placeholder. The row's answer is set again afterwards, before
        // the player opens.
        QCOMPARE(lessonArcadeHubBuilt(), !ArcadeScreen::isPlaceholder());
        setLessonArcadeHubBuiltForTesting(hubBuilt);
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        // The overview follows the progress record.
        for (int slot : doneSlots)
            progress(page).markDone(slot);
        // The view is read below without waiting, so the progress holder must pass each of these
        // changes on to the overview before its setter returns.
        progress(page).setXpEarned(xp);
        progress(page).setQuestsCompletedToday(quests);
        LessonOverviewView *view = page->overview();
        QCOMPARE(view->finishButton()->isEnabled(), finishEnabled);
        QCOMPARE(view->arcadeButton()->isEnabled(), arcadeUnlocked);
        QCOMPARE(view->arcadeButton()->toolTip(), arcadeUnlocked
                                                      ? QStringLiteral("Save and open arcade")
                                                      : QStringLiteral("Complete your activities to unlock the arcade"));
        // The number of slots equals the number of completed cards only because 1, 2 and 6 are the
        // slots of the chosen sections: {1, 2, 6} gives "3 of 3".
        QCOMPARE(view->header()->countLabel()->text(),
                 QStringLiteral("%1 of 3 activities complete").arg(doneSlots.size()));
    }

    // The counter reads the lesson's journalled rewards for the learner and the record's session.
    void earningsFollowTheLessonRewards()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        // The key of the signed-in account, which owns the reward rows. It is checked before use
        // because it is empty when there is no scope.
        const std::optional<QString> scope = awaitTask(RewardAccountStore::currentScopeKey());
        QVERIFY(scope);
        // The rows are not used. The call makes the journal go to its storage before a second
        // connection writes to the same table.
        awaitTask(LessonRewardJournal::instance().sectionRows(*scope, m_slug));
        SideConnection side(m_fixture->databasePath());
        // The receipt counts Revez in thousandths: 1500 units are shown as 1.5. The XP figure is
        // shown as it stands.
        const QString receipt = QString::fromUtf8(ExactJson::write(
            QVariantMap{{QStringLiteral("xpAwarded"), 12}, {QStringLiteral("revezAwardedUnits"), 1500}}));
        QVERIFY(side.exec(QStringLiteral("INSERT INTO rewards_lesson_sections (owner, slug, session_id, module, receipt, "
                                         "settled) VALUES (?, ?, ?, 'spelling', ?, 1)"),
                          {*scope, m_slug, page->controller().steps().sessionId(), receipt}));
        // Same learner and same receipt, but another session. If the counter took this row in as
        // well, it would reach 24 XP and not 12.
        QVERIFY(side.exec(QStringLiteral("INSERT INTO rewards_lesson_sections (owner, slug, session_id, module, receipt, "
                                         "settled) VALUES (?, ?, 'another-lesson', 'reading', ?, 1)"),
                          {*scope, m_slug, receipt}));
        // The rows were written behind the journal's back, so the change has to be announced. It
        // comes after both inserts, so that the counter finds the foreign row too and has to leave
        // it out.
        ProgressChanges::notify(m_slug);
        QTRY_COMPARE(page->overview()->earnings()->totals().xp, 12);
        QCOMPARE(page->overview()->earnings()->shownText(), QStringLiteral("Earned this lesson 12 XP 1.5 Revez"));
    }

    // A saved list may be shorter than the number of slots. Here slots 0 to 7 are true, which
    // completes the eye section, but the ticket's slot is not among them. It must be read as not
    // done, and with 1 of 2 sections complete the arcade stays locked.
    void eightDoneFlagsLeaveTheTicketOpen()
    {
        QVariantMap record = learnerRecord(QStringLiteral("Ann"), {QStringLiteral("ticket"), QStringLiteral("eye_kinetics")});
        VaduZizovu *page = openLesson(record);
        QVERIFY(page);
        QJsonArray eight;
        for (int slot = 0; slot < 8; ++slot)
            eight.append(true);
        progress(page).hydrateFromPrefs(QJsonObject{{QStringLiteral("done"), eight}});
        LessonOverviewView *view = page->overview();
        QVERIFY(view->card(LessonSection::eyes)->isCompleted());
        QVERIFY(!view->card(LessonSection::ticket)->isCompleted());
        QVERIFY(!view->arcadeButton()->isEnabled());
    }

    // Through the model seam: a lesson without a chosen section.
    void emptySelection()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        LessonOverviewView *view = page->overview();
        // Works on a copy of the model, so nothing changes on the page until setModel. The rules
        // are applied after the steps are cleared, because the button states have to follow from
        // the empty list.
        LessonOverviewModel model = view->model();
        model.steps.clear();
        lessonOverviewApplyRules(model, 0, 1);
        view->setModel(model);
        QVERIFY(view->cards().isEmpty());
        QCOMPARE(view->header()->countLabel()->text(), QStringLiteral("0 of 0 activities complete"));
        // With no sections, "all done" would hold trivially. An empty lesson must still unlock
        // neither the arcade nor the finish.
        QVERIFY(!view->arcadeButton()->isEnabled());
        QVERIFY(!view->finishButton()->isEnabled());
    }

    // Two columns start at a width of 740 with a gap of 16: (740 - 16) / 2 = 362 for each card,
    // and the second begins at 362 + 16 = 378. At 739 a card takes the full width and the second
    // one sits at x 0, below the first.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<int>("secondX");
        QTest::addColumn<bool>("secondBesideFirst");
        QTest::newRow("739: one column") << 739 << 739 << 0 << false;
        QTest::newRow("740: two columns") << 740 << 362 << 378 << true;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, cardWidth);
        QFETCH(int, secondX);
        QFETCH(bool, secondBesideFirst);
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        LessonStepGrid *grid = page->overview()->stepGrid();
        // Sized directly, past the window's layout, so that the width is exact to the pixel. The
        // cards are measured right after it, without a turn of the event loop.
        grid->resize(width, 2000);
        const QList<LessonStepCard *> cards = page->overview()->cards();
        QCOMPARE(cards.size(), 3);
        for (const LessonStepCard *card : cards)
            QCOMPARE(card->width(), cardWidth);
        QCOMPARE(cards.at(1)->x(), secondX);
        // The flag is compared with the outcome, so the one-column row also checks that the two
        // cards are not level.
        QCOMPARE(cards.at(1)->y() == cards.at(0)->y(), secondBesideFirst);
        // The next row starts 16 below the one above.
        const LessonStepCard *above = secondBesideFirst ? cards.at(0) : cards.at(1);
        QCOMPARE(cards.at(2)->y(), above->geometry().bottom() + 1 + 16);
        QCOMPARE(cards.at(2)->x(), 0);
    }

    void busyLocksEveryStart_data()
    {
        QTest::addColumn<bool>("launching");
        QTest::addColumn<bool>("finishing");
        QTest::newRow("during a section") << true << false;
        QTest::newRow("during the finish") << false << true;
    }
    void busyLocksEveryStart()
    {
        QFETCH(bool, launching);
        QFETCH(bool, finishing);
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        // One done section enables the finish and 200 XP, above the limit of 180, enables the
        // arcade. When both are disabled below, the busy flags must be the cause.
        progress(page).markDone(1);
        progress(page).setXpEarned(200);
        LessonOverviewView *view = page->overview();
        QVERIFY(view->finishButton()->isEnabled());
        QVERIFY(view->arcadeButton()->isEnabled());

        setBusy(page, launching, finishing);
        for (QPushButton *start : startButtons(view))
            QVERIFY(!start->isEnabled());
        QVERIFY(!view->finishButton()->isEnabled());
        QVERIFY(!view->arcadeButton()->isEnabled());
        // Both kinds of work lock the same buttons; only the finish changes the text.
        QCOMPARE(view->finishButton()->text(),
                 finishing ? QStringLiteral("Saving…") : QStringLiteral("Complete and submit my lesson"));

        // Clearing the flags must bring the buttons back by itself, with no further change to the
        // progress.
        setBusy(page, false, false);
        for (QPushButton *start : startButtons(view))
            QVERIFY(start->isEnabled());
        QVERIFY(view->finishButton()->isEnabled());
    }

    void backDuringTheFinishDoesNothing()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        setBusy(page, false, true);
        QTest::mouseClick(page->overview()->backButton(), Qt::LeftButton);
        // Returns true although the page stays: the request counts as handled, so the caller has
        // nothing more to do.
        QVERIFY(m_nav->maybePop());
        // Leaving ends at once while the finish runs: nothing is left to wait for.
        QCoreApplication::processEvents();
        QCOMPARE(m_nav->topPage(), page);
        // The marker is still there, so the route has not delivered a result.
        QCOMPARE(*m_closedWith, QVariant(QStringLiteral("open")));
    }

    // Both ways out must behave alike: the button in the title bar and the back request to the
    // navigator.
    void backSavesThenCloses_data()
    {
        QTest::addColumn<bool>("windowBack");
        QTest::newRow("title bar back") << false;
        QTest::newRow("window back") << true;
    }
    void backSavesThenCloses()
    {
        QFETCH(bool, windowBack);
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        // Copied while the page is open, because savedDone is called again after the player has
        // closed.
        const QString key = page->controller().steps().progressKey();
        const auto savedDone = [&key] {
            // Reads the stored text and not the holder in memory. A missing record counts as not
            // done, and a present one is decoded by the progress class itself before slot 2 is
            // looked up.
            const std::optional<QString> saved = Preferences::instance().getString(key);
            if (!saved)
                return false;
            const QJsonObject object = QJsonDocument::fromJson(saved->toUtf8()).object();
            return PlayProgressState::fromJson(object, QStringLiteral("none")).done().at(2);
        };
        // Marked in the holder only: leaving writes it.
        progress(page).markDone(2);
        QVERIFY(!savedDone());
        if (windowBack)
            QVERIFY(m_nav->maybePop());
        else
            QTest::mouseClick(page->overview()->backButton(), Qt::LeftButton);
        // The player closes with false, which differs from the marker "open". The saved record is
        // then checked without waiting, so the save has to be complete before the route delivers
        // its result.
        QTRY_COMPARE(*m_closedWith, QVariant(false));
        QVERIFY(savedDone());
    }

    void cardClickThrough()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        LessonOverviewView *view = page->overview();
        QTest::mouseClick(view->card(LessonSection::perceptReading)->startButton(), Qt::LeftButton);
        QTRY_COMPARE(m_sectionPages, 1);
        QTRY_VERIFY(view->card(LessonSection::perceptReading)->isCompleted());
        // The start buttons stay locked while a section is launching, so the card is examined only
        // after the flag has cleared. It is also fetched anew, since the update may have replaced
        // it.
        QTRY_VERIFY(!page->controller().state().launchingSection);
        LessonStepCard *card = view->card(LessonSection::perceptReading);
        QCOMPARE(card->badgeLabel()->text(), QStringLiteral("✓ COMPLETED"));
        QCOMPARE(card->startButton()->text(), QStringLiteral("Play again"));
        QVERIFY(card->startButton()->isEnabled());
        QCOMPARE(view->header()->countLabel()->text(), QStringLiteral("1 of 3 activities complete"));
        QVERIFY(view->finishButton()->isEnabled());
        QCOMPARE(m_nav->topPage(), page);
    }

    void detailsSheets()
    {
        QVariantMap record = learnerRecord(QStringLiteral("Ann"));
        // The text "null" counts as no score, so the sheet falls back to the previous score and
        // trims it: " 8/10 " becomes "Last score: 8/10".
        record.insert(QStringLiteral("last_spelling_score"), QStringLiteral("null"));
        record.insert(QStringLiteral("spelling_prev_score"), QStringLiteral(" 8/10 "));
        VaduZizovu *page = openLesson(record);
        QVERIFY(page);
        LessonOverviewView *view = page->overview();

        QTest::mouseClick(view->card(LessonSection::spelling)->detailsButton(), Qt::LeftButton);
        QList<OverlaySheet *> sheets = OverlaySheet::openOver(view);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->title(), QStringLiteral("Spelling"));
        QVERIFY(qobject_cast<QScrollArea *>(sheets.first()->content()));
        const QStringList lines = losTexts(sheets.first()->content()->findChildren<QLabel *>(QStringLiteral("lessonStatLine")));
        QCOMPARE(lines.first(), QStringLiteral("Language: English"));
        QVERIFY(lines.contains(QStringLiteral("Last score: 8/10")));
        QVERIFY(lines.contains(QStringLiteral("Story: S12")));
        // Closed before the second sheet opens; otherwise the count of open sheets below would not
        // be 1.
        sheets.first()->dismiss();

        QTest::mouseClick(view->detailsButton(), Qt::LeftButton);
        sheets = OverlaySheet::openOver(view);
        QCOMPARE(sheets.size(), 1);
        const QStringList texts = losTexts(sheets.first()->content()->findChildren<QLabel *>());
        QVERIFY(texts.contains(QStringLiteral("Lesson Setup")));
        QVERIFY(texts.contains(QStringLiteral("Your saved settings for this lesson.")));
        const QStringList pills
            = losTexts(sheets.first()->content()->findChildren<QLabel *>(QStringLiteral("lessonSetupPillText")));
        // Language with level comes first, then the story, then the reading and spelling settings.
        // For the last two only the beginning is checked, and the values behind it are left open.
        QCOMPARE(pills.size(), 4);
        QCOMPARE(pills.at(0), QStringLiteral("English • Level 3"));
        QCOMPARE(pills.at(1), QStringLiteral("S12"));
        QVERIFY(pills.at(2).startsWith(QStringLiteral("Perc Read ")));
        QVERIFY(pills.at(3).startsWith(QStringLiteral("Spell ")));
        sheets.first()->dismiss();
    }

    // The guides, their cards and the section cards in the page's language.
    void helpRunsTheChosenTour_data()
    {
        // The titles are those of the section cards, "guide" is the name of the second card in the
        // help popup, and "step" is the title shown when the spelling tour starts.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("count");
        QTest::newRow("English") << "en_US" << QStringList{"Perceptual Reading", "Spelling", "Practice Spelling"}
                                 << "Perceptual Reading" << "Flash, remember, spell" << "0 of 3 activities complete";
        QTest::newRow("Afrikaans") << "af_ZA" << QStringList{"Perseptuele lees", "Spelling", "Oefenspelling"}
                                   << "Perseptuele lees" << "Flits, onthou, spel" << "0 van 3 aktiwiteite voltooi";
    }

    void helpRunsTheChosenTour()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, titles);
        const bool afrikaans = locale.startsWith(QLatin1String("af"));
        // Set before the player opens, so that the page is first built in this language.
        m_nav->setLocale(QLocale(locale));
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        LessonOverviewView *view = page->overview();
        QList<QLabel *> cardTitles;
        for (const LessonStepCard *card : view->cards())
            cardTitles.append(card->titleLabel());
        QCOMPARE(losTexts(cardTitles), titles);
        QTEST(view->header()->countLabel()->text(), "count");
        QTest::mouseClick(view->helpButton(), Qt::LeftButton);
        YarlaHelpPopup *popup = nullptr;
        QTRY_VERIFY((popup = m_nav->window()->findChild<YarlaHelpPopup *>()) != nullptr);
        QList<YarlaGuideCard *> cards;
        // The search also returns hidden cards, so these are filtered out. The list is emptied on
        // each try, or cards from earlier tries would add up. Four is one more than the three
        // chosen sections, whose guides start at index 1.
        QTRY_VERIFY([&] {
            cards.clear();
            for (YarlaGuideCard *card : popup->findChildren<YarlaGuideCard *>()) {
                if (card->isVisibleTo(popup))
                    cards.append(card);
            }
            return cards.size() == 4;
        }());
        QTEST(cards.at(1)->accessibleName(), "guide");
        if (afrikaans)
            QCOMPARE(englishCopyTexts(shownTexts(popup)), QStringList());

        // The guide of the second chosen section (spelling) points at its card.
        QTest::mouseClick(cards.at(2), Qt::LeftButton);
        CoachmarkOverlay *overlay = nullptr;
        QTRY_VERIFY((overlay = m_nav->window()->findChild<CoachmarkOverlay *>()) != nullptr);
        QTEST(overlay->findChild<QLabel *>(QStringLiteral("zida-guide-title"))->text(), "step");
        if (afrikaans)
            QCOMPARE(englishCopyTexts(shownTexts(overlay)), QStringList());
        // The page may still settle (late content, scrolling): the spotlight follows the card.
        const LessonStepCard *card = view->card(LessonSection::spelling);
        // The card's position is worked out again on each try, in window coordinates, because the
        // page may still move. The target may be empty at first. Overlap is enough, so the
        // spotlight need not match the card's size.
        QTRY_VERIFY(overlay->target().has_value()
                    && overlay->target()->intersects(
                        QRectF(card->mapTo(card->window(), QPointF(0, 0)), QSizeF(card->size()))));
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!m_nav->window()->findChild<CoachmarkOverlay *>());
        // The English row is complete here. What follows switches a page that was built in
        // Afrikaans.
        if (!afrikaans)
            return;
        QCOMPARE(englishCopyTexts(shownTexts(view)), QStringList());
        // A change of the language writes the cards again.
        m_nav->setLocale(QLocale(QStringLiteral("en_US")));
        // Sent to the view by hand and handled before sendEvent returns, so the event can live on
        // the stack and the new texts can be read at once. The old labels are dropped from the
        // list because the cards are written again.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(view, &change);
        cardTitles.clear();
        for (const LessonStepCard *card : view->cards())
            cardTitles.append(card->titleLabel());
        QCOMPARE(losTexts(cardTitles), (QStringList{"Perceptual Reading", "Spelling", "Practice Spelling"}));
        QCOMPARE(view->finishButton()->text(), QStringLiteral("Complete and submit my lesson"));
        QCOMPARE(view->header()->countLabel()->text(), QStringLiteral("0 of 3 activities complete"));
    }

    // A small window and all the sections make the page long enough to scroll.
    void rebuildKeepsTheScrollPosition()
    {
        m_nav->resize(600, 500);
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann"), lessonSectionOrder()));
        QVERIFY(page);
        QScrollBar *bar = page->overview()->scrollArea()->verticalScrollBar();
        // The range grows as the layout settles. A bar whose maximum is below 300 would cut the
        // value set next, and the comparison at the end would fail for the wrong reason.
        QTRY_VERIFY(bar->maximum() > 300);
        bar->setValue(300);
        // Slot 4 is the reading section. The events are processed before the check, so that a late
        // layout has its chance to move the bar.
        progress(page).markDone(4);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 300);
        QVERIFY(page->overview()->card(LessonSection::reading)->isCompleted());
    }

    void tourWaitsForTheOpenPlayer()
    {
        VaduZizovu *page = openLesson(learnerRecord(QStringLiteral("Ann")));
        QVERIFY(page);
        QTest::mouseClick(page->overview()->helpButton(), Qt::LeftButton);
        YarlaHelpPopup *popup = nullptr;
        QTRY_VERIFY((popup = m_nav->window()->findChild<YarlaHelpPopup *>()) != nullptr);
        YarlaGuideCard *first = nullptr;
        QTRY_VERIFY((first = popup->findChild<YarlaGuideCard *>()) != nullptr);
        // Becomes null when the page is deleted, so the test can wait for the real end of the
        // player and not just for its route to leave the stack.
        QPointer<VaduZizovu> watched(page);
        QTest::mouseClick(first, Qt::LeftButton);
        // Closed during the pause before the tour.
        QVERIFY(m_nav->pop(false));
        QTRY_VERIFY(!watched);
        // Nothing announces that a tour did not start, so a fixed time is waited before looking
        // for the overlay.
        QTest::qWait(300);
        QVERIFY(!m_nav->window()->findChild<CoachmarkOverlay *>());
    }

    // The view alone, over hooks that record what its controls ask for.
    void controlsRunTheirHooks()
    {
        // Declared before the hooks and the view, which refer to it, so that it is destroyed after
        // them.
        QStringList calls;
        LessonOverviewHooks hooks;
        // Makes a hook that appends its name when it runs. The name is held as a bare pointer,
        // which is fine for string literals because they last for the whole program.
        const auto record = [&calls](const char *name) { return [&calls, name] { calls.append(QLatin1String(name)); }; };
        hooks.back = record("back");
        hooks.help = record("help");
        hooks.toggleMusic = record("music");
        hooks.toggleEffects = record("effects");
        hooks.finish = record("finish");
        hooks.arcade = record("arcade");
        hooks.start = [&calls](LessonSection section) { calls.append(QStringLiteral("start ") + lessonSectionId(section)); };
        LessonOverviewView view(hooks);
        view.resize(800, 900);
        view.show();
        LessonPlayerState state;
        state.studentId = QStringLiteral("los-view");
        state.story = QStringLiteral("S1");
        state.lessonSections = QStringList{QStringLiteral("reading"), QStringLiteral("eye_kinetics")};
        // Only slot 4 is true, which completes reading and so enables the finish, while 180 XP
        // enables the arcade. Both buttons have to be enabled for their clicks to count.
        QJsonArray done;
        for (int slot = 0; slot < 9; ++slot)
            done.append(slot == 4);
        view.setModel(lessonOverviewModel(
            state, PlayProgressState::fromJson(QJsonObject{{QStringLiteral("done"), done},
                                                           {QStringLiteral("lastXpEarned"), 180}},
                                               QStringLiteral("sid"))));
        // The switches wait for the saved sound settings.
        QVERIFY(!view.musicButton()->isEnabled());
        QVERIFY(!view.effectsButton()->isEnabled());
        view.setAudio({true, true, true});

        QTest::mouseClick(view.card(LessonSection::reading)->startButton(), Qt::LeftButton);
        QTest::mouseClick(view.card(LessonSection::eyes)->startButton(), Qt::LeftButton);
        // The buttons are of different classes, hence the list of their common base. A disabled
        // button ignores a click, so a control that is still locked would be missing from the
        // calls below, which are in the same order.
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
                 view.backButton(), view.helpButton(), view.musicButton(), view.effectsButton(), view.finishButton(),
                 view.arcadeButton()})
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(calls, QStringList({QStringLiteral("start reading"), QStringLiteral("start eye_kinetics"),
                                     QStringLiteral("back"), QStringLiteral("help"), QStringLiteral("music"),
                                     QStringLiteral("effects"), QStringLiteral("finish"), QStringLiteral("arcade")}));
    }

    void blankStoryShowsTheMissingPage()
    {
        // Only a slug is passed, with no student record, so the player finds no story. The shared
        // counter keeps the slug new.
        m_slug = QStringLiteral("los-ghost-%1").arg(++m_learners);
        // Has to be registered before the player opens. Qt Test matches the text exactly and fails
        // the test if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("⚠️ VaduZizovu: story missing for slug=%1 (localStudent=false)").arg(m_slug)));
        // Uses openPlayer because no overview will appear here: openLesson would wait out its five
        // seconds and return null.
        VaduZizovu *page = openPlayer({{QStringLiteral("studentId"), m_slug}});
        QVERIFY(page);
        QTRY_VERIFY(page->missingStoryView() && page->missingStoryView()->isVisible());
        QVERIFY(!page->overview());
        const QStringList texts = losTexts(page->missingStoryView()->findChildren<QLabel *>());
        for (const QString &text : {QStringLiteral("Lesson Journey"), QStringLiteral("Student not set up on this device"),
                                    QStringLiteral("Open Student Dashboard, choose Level/Story/Speed, press Save, then "
                                                   "tap Play again."),
                                    QStringLiteral("Student slug: ") + m_slug})
            QVERIFY2(texts.contains(text), qPrintable(text));
        auto *back = page->missingStoryView()->findChild<QPushButton *>(QStringLiteral("lessonMissingBack"));
        QCOMPARE(back->text(), QStringLiteral("Back"));
        QTest::mouseClick(back, Qt::LeftButton);
        // Any result will do here; what counts is that the route closed and the marker is gone.
        // Below it lies the bare page from init.
        QTRY_VERIFY(*m_closedWith != QVariant(QStringLiteral("open")));
        QVERIFY(m_nav->topPage() != page);
    }
};

// The class is declared in a source file, so its meta-object code has to be included at the end,
// once the class is complete.
KESTROVA_WIDGET_TEST_MAIN(LessonOverviewScreenTest)
#include "lesson_overview_screen_test.moc"
