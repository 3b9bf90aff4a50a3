/*
 * Opens a hub on a real navigator and checks what surrounds its pages: titles, back button, bars,
 * child switcher, session panel, star celebration and error panel. A test builds its inputs, opens
 * the hub, waits for a confirmed presentation where the check depends on one, and then reads
 * widgets through `shown`, which draws pending changes first. Some tests send commands or clicks
 * through the whole hub, while others write fields of the controller `c` directly and look at the
 * result. Frames from earlier draws stay as hidden children, so the lookups here filter on
 * visibility.
 */
#include "zori_hub_fixture.h"

#include "kit/family/family_copy.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "features/family/zori_hub/family_star_celebration.h"
#include "features/family/zori_hub/zori_controller.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/clamped_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

class ZoriHubFrameTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

    // Goes through the fixture's hub, so it may be called only after `open`.
    ZoriShell *shell() const { return m_fx.hub->shell(); }

private Q_SLOTS:
    // QTest runs `init` and `cleanup` around every data row too, so each row gets a fresh
    // navigator and fake service state.
    void init() { m_fx.start(); }
    // Runs after a failed check as well, which matters because `stop` clears the static hooks of
    // `ZoriHubState`. A page maker left behind would carry on into the next test.
    void cleanup() { m_fx.stop(); }

    // The first and third rows differ only in `focused`: the same Rewards page is titled "Family
    // Rewards" when focused and "My Team" when not. The bottom bar goes with the unfocused parent
    // row alone.
    void titlesAndNavigation_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("parentBar");
        QTest::newRow("focused rewards") << false << true << "Rewards" << "Family Rewards" << false;
        QTest::newRow("focused missions") << false << true << "Missions" << "Missions" << false;
        QTest::newRow("unfocused rewards") << false << false << "Rewards" << "My Team" << true;
        QTest::newRow("kid home") << true << false << "Home" << "My Kestrova" << false;
        QTest::newRow("kid do") << true << false << "Do" << "My learning missions" << false;
        QTest::newRow("kid me") << true << false << "Me" << "Me" << false;
    }

    // Checks the frame straight after opening, without waiting for a confirmed presentation, so
    // title and bars must come from the inputs alone.
    void titlesAndNavigation()
    {
        QFETCH(bool, kidMode);
        QFETCH(bool, focused);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(bool, parentBar);
        ZoriHubInputs inputs = kidMode ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs();
        inputs.focused = focused;
        inputs.initialTab = page;
        m_fx.open(inputs);
        QCOMPARE(shell()->title(), title);
        QCOMPARE(m_fx.shown("hub-bottom-bar") != nullptr, parentBar);
        // A missing back button counts as a hidden one. The three parent rows expect it visible;
        // the kid rows, none of them focused, expect it absent.
        QCOMPARE(shell()->backButton() && shell()->backButton()->isVisibleTo(shell()), !kidMode || focused);
        // The scroll area's name holds both the child's id and the page, for example
        // "family-scroll-p1-Rewards", so finding it proves that the right page is drawn for the
        // right child.
        QCOMPARE(m_fx.shown<QScrollArea>("family-scroll-p1-" + page) != nullptr, true);
        if (kidMode)
            QVERIFY(m_fx.shown("hub-kid-bar"));
        if (parentBar) {
            // The bar's items in order, the current page checked; a tap changes the page.
            QStringList labels;
            for (QToolButton *item : m_fx.shown("hub-bottom-bar")->findChildren<QToolButton *>())
                labels.append(item->text());
            QCOMPARE(labels, (QStringList{"Home", "Missions", "Rewards", "More"}));
            QVERIFY(m_fx.shown<QToolButton>("hub-nav-Rewards")->isChecked());
            QTest::mouseClick(m_fx.shown<QToolButton>("hub-nav-More"), Qt::LeftButton);
            // The page may change after the click returns, so the test waits for `_tab` before it
            // reads the title, which stays "My Team" on an unfocused page.
            QVERIFY(detail::spinUntil([&] { return m_fx.state()->_tab == "More"; }, 5000));
            QCOMPARE(shell()->title(), QStringLiteral("My Team"));
        }
        // The Afrikaans wording comes from the family copy table.
        const FamilyCopy afrikaans(true);
        // `titleFor` returns the English wording, which then serves as the key into the copy
        // table. A title reworded in one place but not the other would fail here.
        QCOMPARE(afrikaans.text(ZoriHub::titleFor(false, false, "Home")), QStringLiteral("My Span"));
        QCOMPARE(afrikaans.text(ZoriHub::titleFor(true, false, "Do")), QStringLiteral("My leermissies"));
        QCOMPARE(afrikaans.text("More"), QStringLiteral("Meer"));
    }

    void theSwitcherShowsForTwoChildrenAndKeepsPageAndScroll_data()
    {
        QTest::addColumn<int>("children");
        QTest::newRow("one child") << 1;
        QTest::newRow("two children") << 2;
    }

    // With one child the orb row must be absent. With two, the test switches from Ava to Ben and
    // back, and checks that the page stays while the scroll offset belongs to the child.
    void theSwitcherShowsForTwoChildrenAndKeepsPageAndScroll()
    {
        QFETCH(int, children);
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.children = ZoriHubFixture::family(children);
        inputs.initialTab = QStringLiteral("Missions");
        m_fx.open(inputs);
        QVERIFY(m_fx.confirmed());
        auto *managing = m_fx.shown<ClampedLabel>("hub-managing");
        QVERIFY(managing);
        QCOMPARE(managing->fullText(), QStringLiteral("Managing Ava"));
        QWidget *row = m_fx.shown("family-child-orbs");
        QCOMPARE(row != nullptr, children == 2);
        // The rest needs Ben's orb, which does not exist for a single child.
        if (children == 1)
            return;
        QWidget *cell = m_fx.shown("child-orb-p2");
        QCOMPARE(cell->width(), ZoriHub::kOrbCellWidth);
        QCOMPARE(m_fx.shown("child-orb-p1")->findChild<QAbstractButton *>()->accessibleName(), QStringLiteral("Switch to Ava"));
        // `QRect::right()` is the last pixel inside the rectangle, hence the extra 1. With a first
        // cell at x 0 and 60 wide, `right()` is 59; a second cell at x 68 gives 68 - 59 - 1 = 8
        // pixels of spacing.
        QCOMPARE(cell->x() - m_fx.shown("child-orb-p1")->geometry().right() - 1, ZoriHub::kOrbSpacing);

        ZoriHubState *state = m_fx.state();
        // Set while Ava's Missions page is showing. Ben's page must then start at 0, and Ava's
        // must be back at 120 on return.
        state->setScrollOffset(120);
        QTest::mouseClick(m_fx.shown<QAbstractButton>("child-orb-button-p2"), Qt::LeftButton);
        // Waits for the id and the confirmation together, so that the checks below read Ben's
        // confirmed presentation and not a half-finished switch.
        QVERIFY(detail::spinUntil([&] { return state->c->playerId == "p2" && state->c->confirmed; }, 10000));
        QCOMPARE(state->_tab, QStringLiteral("Missions"));
        QVERIFY(m_fx.shown("family-scroll-p2-Missions"));
        QCOMPARE(state->scrollOffset(), 0);
        QCOMPARE(m_fx.shown<ClampedLabel>("hub-managing")->fullText(), QStringLiteral("Managing Ben"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("child-orb-button-p1"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return state->c->playerId == "p1"; }, 10000));
        QCOMPARE(state->scrollOffset(), 120);
    }

    // Puts a dialog and a sheet over a confirmed hub, then changes the session. Both must close,
    // and the family's content must give way to the session panel.
    void aSessionChangeLeavesOnlyTheSessionPanel()
    {
        int signOuts = 0;
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.children = ZoriHubFixture::family();
        inputs.onSignOut = [&] { ++signOuts; };
        m_fx.open(inputs);
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        QVERIFY(m_fx.shown("hub-bottom-bar"));
        QVERIFY(m_fx.shown("hub-new-mission"));

        auto *dialog = new QDialog(m_fx.hub);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        auto *sheet = new QWidget(m_fx.hub, Qt::Window);
        sheet->show();
        // With `WA_DeleteOnClose` the dialog may already be deleted when it is checked, so a
        // guarded pointer is used, and either gone or hidden passes.
        const QPointer<QDialog> dialogAlive(dialog);
        state->setOpenDialog(dialog);
        state->setOpenSheet(sheet);

        // No wait follows: the lock and the closing of dialog and sheet must have happened by the
        // time this call returns.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(state->c->locked);
        QVERIFY(!dialogAlive || !dialogAlive->isVisible());
        QVERIFY(!sheet->isVisible());
        QVERIFY(!state->openDialog() && !state->openSheet());

        QVERIFY(m_fx.shown("hub-session-changed"));
        const QStringList texts = m_fx.texts();
        QVERIFY(texts.contains("Your session changed"));
        QVERIFY(texts.contains("Open Family again after signing in."));
        QVERIFY(!texts.contains("Managing Ava"));
        QVERIFY(!m_fx.shown("hub-page-Home"));
        QVERIFY(!m_fx.shown("hub-bottom-bar"));
        QVERIFY(!m_fx.shown("family-child-orbs"));
        QVERIFY(!m_fx.shown("hub-new-mission"));
        auto *refresh = m_fx.shown<QToolButton>("hub-refresh");
        // The refresh button stays on screen but disabled, and the device help stays too; the
        // other hub controls checked above are gone.
        QVERIFY(refresh && !refresh->isEnabled());
        QVERIFY(m_fx.shown("hub-device-help"));
    }

    void anApprovedAwardIsCelebratedOnce()
    {
        // Replaces the fixture's mission of 5 stars before the hub opens and reads it. The
        // allowance equals the award of 1000, so the approval is exactly covered.
        m_fx.zori().child("p1").missions = {FakeZori::mission("m1", 1000, "PENDING")};
        m_fx.zori().child("p1").allowance = 1000;
        m_fx.open(ZoriHubFixture::parentInputs());
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        QVERIFY(!m_fx.shown("family-star-celebration"));
        // Sends the approval through the controller to the fake service and runs it to its end, so
        // the celebration comes from a real answer and not from fields set by hand.
        QVERIFY(awaitTask(state->c->send(
            QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}})));
        QVERIFY(m_fx.confirmed());
        auto *celebration = m_fx.shown<FamilyStarCelebration>("family-star-celebration");
        QVERIFY(celebration);
        int celebrations = 0;
        // Counts the visible ones, because `findChildren` also returns celebrations that belong to
        // hidden earlier frames.
        for (FamilyStarCelebration *shown : m_fx.hub->findChildren<FamilyStarCelebration *>())
            celebrations += shown->isVisibleTo(m_fx.hub) ? 1 : 0;
        QCOMPARE(celebrations, 1);
        QVERIFY(m_fx.texts().contains("+1000 Reduz"));
        QVERIFY(m_fx.texts().contains("Challenge done!"));
        QTest::mouseClick(celebration->doneButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_fx.shown("family-star-celebration"); }, 5000));
        // Once dismissed, the award must stay dismissed through both a plain redraw and a new read
        // from the service.
        state->_changed();
        awaitTask(state->c->refresh(true));
        QVERIFY(!m_fx.shown("family-star-celebration"));
    }

    // Each row pairs a command with an answer, and 0 stars means no celebration. An approval or a
    // verification counts; a "not yet", a replayed answer, or stars outside the accepted range
    // does not.
    void onlyARealAwardIsCelebrated_data()
    {
        QTest::addColumn<QVariantMap>("command");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<int>("stars");
        const QVariantMap approve{{"requestId", "r1"}, {"kind", "mission_review"}, {"decision", "approve"}};
        // An invalid `replayed` leaves the key out of the reply altogether. That makes a missing
        // flag a case of its own, and the hub treats it like a replay, not like `false`.
        const auto answer = [](const QVariant &stars, const QVariant &replayed) {
            QVariantMap reply{{"item", QVariantMap{{"status", "APPROVED"}, {"stars", stars}}}};
            if (replayed.isValid())
                reply.insert("replayed", replayed);
            return reply;
        };
        // Numbers as the service's JSON reads them.
        const auto n = [](qint64 value) { return QVariant::fromValue(value); };
        QTest::newRow("approved") << approve << answer(n(7), false) << 7;
        QTest::newRow("verified") << QVariantMap{{"requestId", "r1"}, {"kind", "mission_verify"}} << answer(n(1), false) << 1;
        QTest::newRow("not yet") << QVariantMap{{"requestId", "r1"}, {"kind", "mission_review"}, {"decision", "not_yet"}}
                                 << answer(n(7), false) << 0;
        QTest::newRow("replayed") << approve << answer(n(7), true) << 0;
        QTest::newRow("replayed missing") << approve << answer(n(7), QVariant()) << 0;
        QTest::newRow("no stars") << approve << answer(n(0), false) << 0;
        // 1001 is one more than the 1000 that `anApprovedAwardIsCelebratedOnce` sees celebrated,
        // so the two tests together pin the upper limit.
        QTest::newRow("too many") << approve << answer(n(1001), false) << 0;
    }

    // Writes the last command and answer straight into the controller, so the rule is tested
    // without sending anything.
    void onlyARealAwardIsCelebrated()
    {
        QFETCH(QVariantMap, command);
        QFETCH(QVariantMap, answer);
        QFETCH(int, stars);
        m_fx.open(ZoriHubFixture::parentInputs());
        ZoriHubState *state = m_fx.state();
        state->c->lastCommand = command;
        state->c->lastAnswer = answer;
        // `value_or(0)` folds "no award" into 0, which is how the data rows state it.
        QCOMPARE(state->celebrationStars().value_or(0), stars);
        // Acknowledging must leave nothing to celebrate, also in the rows where there was nothing
        // before.
        state->acknowledgeCelebration();
        QVERIFY(!state->celebrationStars());
    }

    void theErrorPanelIsTitledByTheCode_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("allowance") << false << "ZORI_ALLOWANCE_INSUFFICIENT" << "Zori bonus waiting";
        QTest::newRow("other") << false << "ZORI_ITEM_CONFLICT" << "Couldn’t confirm yet";
        QTest::newRow("no code") << false << "" << "Couldn’t confirm yet";
        // The title is empty because a kid sees no error panel at all; the test returns before it
        // would read one.
        QTest::newRow("kid") << true << "ZORI_ALLOWANCE_INSUFFICIENT" << "";
    }

    void theErrorPanelIsTitledByTheCode()
    {
        QFETCH(bool, kidMode);
        QFETCH(QString, code);
        QFETCH(QString, title);
        m_fx.open(kidMode ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs());
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        state->c->error = QStringLiteral("Something went wrong.");
        // For the row without a code, `errorCode` is left as it was instead of being set to an
        // empty string.
        if (!code.isEmpty())
            state->c->errorCode = code;
        // The fields were written behind the hub's back, so it has to be told to draw them.
        state->_changed();
        QWidget *panel = m_fx.shown("hub-error");
        QCOMPARE(panel != nullptr, !kidMode);
        QCOMPARE(m_fx.shown("hub-try-again") != nullptr, !kidMode);
        if (kidMode)
            return;
        QCOMPARE(panel->findChild<QLabel *>("zori-empty-title")->text(), title);
        QVERIFY(m_fx.texts().contains("Something went wrong."));
        // Page content sits between the panel and "Try again".
        auto *column = m_fx.shown("hub-body");
        QVERIFY(panel->y() < m_fx.shown("hub-page-Home")->y());
        QVERIFY(m_fx.shown("hub-page-Home")->y() < m_fx.shown("hub-try-again")->y());
        Q_UNUSED(column);
    }

    // Some entries of the kid bar are actions and some are pages. Play calls the host and Schedule
    // opens a route, both leaving `_tab` at Home, while Do really changes the page.
    void kidNavigationAndTheParentModeHeader()
    {
        int opened = 0;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.onOpenLearning = [&]() -> QCoro::Task<> {
            ++opened;
            co_return;
        };
        m_fx.open(inputs);
        ZoriHubState *state = m_fx.state();
        // The page maker must be in place before the Schedule tap, since that tap is what asks it
        // for a page.
        m_fx.recordPages();
        QVERIFY(m_fx.shown("hub-header"));
        QVERIFY(!m_fx.shown("hub-parent-mode"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("family-nav-Play"), Qt::LeftButton);
        // Waits for the launch to end as well as to start, so the next tap does not fall into a
        // launch still running.
        QVERIFY(detail::spinUntil([&] { return opened == 1 && !state->launching; }, 5000));
        QCOMPARE(state->_tab, QStringLiteral("Home"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("family-nav-Schedule"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 1; }, 5000));
        QCOMPARE(m_fx.opened.first().first, QStringLiteral("/family/centre-schedule"));
        QCOMPARE(state->_tab, QStringLiteral("Home"));
        // Goes back to the hub, so that the next tap is made with the hub on top again.
        QVERIFY(m_fx.navigator->pop());
        QVERIFY(!m_fx.shown("hub-my-space"));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("family-nav-Do"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return state->_tab == "Do"; }, 5000));
        QVERIFY(m_fx.shown("hub-my-space"));
    }

    // The hub offers its own "Parent Mode" button only while the surrounding
    // `SharedPhoneReturnScope` is hidden. The test hides the scope, uses the button, then shows
    // the scope and expects the button to go.
    void theParentModeButtonOnlyWhereTheScopeHidesItsOwn()
    {
        int parentMode = 0;
        NavigatorKey key(QStringLiteral("hub-test"));
        // A second navigator is needed here because the hub must sit inside the boundary. This hub
        // is not the fixture's, so `shown` cannot search it and the test brings its own lookup.
        auto *navigator = new Navigator(RouteTable{{"/", [](const RouteSettings &) { return new QWidget; }}}, "/");
        SharedPhoneBoundary boundary(key, navigator);
        boundary.resize(700, 1000);
        boundary.show();
        SharedPhoneReturnScope *scope = boundary.findChild<SharedPhoneReturnScope *>();
        QVERIFY(scope);
        scope->setVisible(false);
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.onParentMode = [&] { ++parentMode; };
        auto *hub = new ZoriHub(inputs);
        ErrorZone::launch(navigator->push(hub));
        // Searches afresh on every call, since a redraw can replace the button and leave the old
        // one hidden.
        const auto parentButton = [&]() -> QAbstractButton * {
            for (QAbstractButton *button : hub->findChildren<QAbstractButton *>("hub-parent-mode"))
                if (button->isVisibleTo(hub))
                    return button;
            return nullptr;
        };
        QVERIFY(detail::spinUntil([&] { return parentButton() != nullptr; }, 5000));
        QCOMPARE(parentButton()->text(), QStringLiteral("Parent Mode"));
        QTest::mouseClick(parentButton(), Qt::LeftButton);
        QCOMPARE(parentMode, 1);
        scope->setVisible(true);
        // Waits until the hub has drawn the change; otherwise the check could still meet the
        // earlier frame with its button.
        QVERIFY(detail::spinUntil([&] { return hub->settled(); }, 5000));
        QVERIFY(!parentButton());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubFrameTest)
#include "zori_hub_frame_test.moc"
