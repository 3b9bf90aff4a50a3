/*
 * Checks how the Arcade hub starts, reloads, locks and starts over, on ArcadePlatformScreenState
 * alone where that is enough and inside an ArcadePlatformScreen where the visible result matters.
 * The usual path is hubInputsFor() for the inputs, start() or showing the screen to begin the
 * load, and hubSettled() before results are read. Tests about timing pass a wallet loader that
 * stops at a HubGate, so that a second load or a session change falls at a known point of the
 * first load. The reward store and the fake session are shared state, put back after each test.
 */
#include "../../../rewards/ledger/journey_test_case.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/kestrova_application.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_scope_changes.h"
#include "local/unsigned_jwt.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <tuple>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

// Holds a wallet loader until opened.
class HubGate : public QObject
{
    Q_OBJECT
public:
    // A signal is not remembered: opening the gate before a loader has reached its co_await wakes
    // nobody, and that loader would then wait forever. Tests therefore wait until the loader has
    // been entered before they call this.
    void open() { emit opened(); }
Q_SIGNALS:
    void opened();
};

// Without a student there is no record at all, which is not the same input as an empty map, a
// record that names no language.
ArcadePlatformInputs hubInputsFor(const QString &player, const std::optional<QVariantMap> &student = std::nullopt)
{
    ArcadePlatformInputs inputs;
    inputs.playerKey = player;
    inputs.student = student;
    return inputs;
}

// Builds a new launch on each call, from the first catalogue step of the game. Two calls give
// separate objects with equal contents, which configurationChange() needs to show that practices
// are compared by value.
ArcadePracticeLaunch hubPractice()
{
    return ArcadePracticeLaunch("hangman", DevelopmentalCatalogue::byId("hangman").steps.first(), "en", "Practise");
}

// Runs the event loop for up to 15 seconds and returns false if that was not enough. Both
// conditions count, since launched tasks can still be running when loading() has already turned
// false.
bool hubSettled(const ArcadePlatformScreenState &state)
{
    return QTest::qWaitFor([&state] { return !state.loading() && ErrorZone::running() == 0; }, 15000);
}

} // namespace

class ArcadeHubStateTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_learner = RewardDocs::kLearner;

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        // One test hands the store a scope reader that refers to its own local variables, so the
        // store is reset before anything else runs.
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    void initialPage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("childHome");
        QTest::addColumn<QString>("page");
        QTest::newRow("games, child home") << "games" << true << "play";
        QTest::newRow("games elsewhere") << "games" << false << "home";
        QTest::newRow("packs") << "packs" << false << "skillPacks";
        QTest::newRow("checks") << "checks" << true << "assess";
        QTest::newRow("stats") << "stats" << false << "stats";
        QTest::newRow("store") << "store" << false << "store";
        QTest::newRow("unknown") << "badges" << false << "home";
        QTest::newRow("none") << QString() << true << "home";
    }
    // The child home matters for the games tab only: there it opens on play, elsewhere on home. An
    // unknown tab such as "badges" falls back to home, and so does no tab at all, which the data
    // row writes as a null string.
    void initialPage()
    {
        QFETCH(QString, tab);
        QFETCH(bool, childHome);
        QFETCH(QString, page);
        const std::optional<QString> initial = tab.isNull() ? std::nullopt : std::optional<QString>(tab);
        QCOMPARE(arcadePlatformPageName(ArcadePlatformScreenState::initialPage(initial, childHome)), page);
    }

    void languageSeeding_data()
    {
        QTest::addColumn<QVariantMap>("student");
        QTest::addColumn<bool>("practice");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("page");
        QTest::newRow("Afrikaans with a blank") << QVariantMap{{"learning_language", "Afrikaans "}} << false << "af" << true << "";
        QTest::newRow("language key, af-ZA") << QVariantMap{{"language", "AF-za"}} << false << "af" << true << "";
        QTest::newRow("learning language wins") << QVariantMap{{"learning_language", "af"}, {"language", "en"}} << false << "af" << true << "";
        QTest::newRow("zu seeds nothing") << QVariantMap{{"learning_language", "zu"}} << false << "en" << false << "";
        QTest::newRow("same as the profile") << QVariantMap{{"language", "English"}} << false << "en" << false << "";
        QTest::newRow("not with a practice") << QVariantMap{{"learning_language", "af"}} << true << "en" << false << "";
        // A record without a language of its own takes the language of the page the hub opens on.
        QTest::newRow("none on record: the page's") << QVariantMap{} << false << "af" << true << "af";
        QTest::newRow("zu on record: the page's") << QVariantMap{{"learning_language", "zu"}} << false << "af" << true << "af";
        QTest::newRow("the record wins over the page") << QVariantMap{{"learning_language", "en"}} << false << "en" << false << "af";
        QTest::newRow("the page's, not with a practice") << QVariantMap{} << true << "en" << false << "af";
    }
    // The student's language is matched without regard to case, outer blanks or region, so "AF-za"
    // and "Afrikaans " both give af. A language the Arcade does not take, such as zu, counts as
    // none, and the page's language is used if there is one. A profile is saved only when the
    // result differs from the en it starts with: an English record on an af page gives en and
    // saves nothing. With an initial practice nothing is seeded.
    void languageSeeding()
    {
        QFETCH(QVariantMap, student);
        QFETCH(bool, practice);
        QFETCH(QString, language);
        QFETCH(bool, saved);
        QFETCH(QString, page);
        ArcadePlatformInputs inputs = hubInputsFor(m_learner, student);
        if (!page.isEmpty())
            inputs.pageLanguage = page;
        if (practice)
            inputs.initialPractice = hubPractice();
        ArcadePlatformScreenState state(inputs);
        state.start();
        QVERIFY(hubSettled(state));
        QVERIFY(!state.message());
        QCOMPARE(state.snapshot()->profile().language(), language);
        // A store opened separately for the same player shows what was written to the device, not
        // what the state holds in memory.
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        QCOMPARE(awaitTask(store.hasSavedProfile()), saved);
    }

    void onlyTheLatestLoadApplies()
    {
        HubGate gate;
        int calls = 0;
        ArcadePlatformInputs inputs = hubInputsFor(m_learner);
        inputs.walletLoader = [&calls, &gate]() -> QCoro::Task<RevezWallet> {
            // Each call keeps its own number. By the time the first call resumes, calls is already
            // 2, and reading it then would make the late wallet look like the new one.
            const int call = ++calls;
            if (call == 1)
                co_await qCoro(&gate, &HubGate::opened);
            RevezWallet wallet;
            wallet.legacyEarned = call;
            co_return wallet;
        };
        ArcadePlatformScreenState state(inputs);
        state.start();
        QVERIFY(QTest::qWaitFor([&calls] { return calls == 1; }, 15000));
        ErrorZone::launch(state.load());
        QVERIFY(QTest::qWaitFor([&state] { return state.wallet().legacyEarned == 2; }, 15000));
        // The second load has already applied its wallet, numbered 2. Opening the gate now lets
        // the first load finish late with wallet 1, which must be dropped because the generation
        // has moved on to 2.
        gate.open();
        QVERIFY(hubSettled(state));
        QCOMPARE(state.wallet().legacyEarned, 2);
        QCOMPARE(state.generation(), 2);
        // A wallet loader keeps the account XP at 0 and never refreshes the reward display.
        QCOMPARE(state.arcadeXp(), 0);
        QCOMPARE(state.rewardRefreshCount(), 0);
        QVERIFY(!state.rewardsPending());
    }

    void refreshWithAMovedScopeAppliesNothing()
    {
        ArcadePlatformScreenState state(hubInputsFor(m_learner));
        state.start();
        QVERIFY(hubSettled(state));
        QSignalSpy redraws(&state, &ArcadePlatformScreenState::changed);
        // An ordinary refresh redraws once. This shows that the spy works, so the unchanged count
        // after the second refresh means something.
        awaitTask(state.refreshRewardDisplay());
        QCOMPARE(redraws.size(), 1);

        // The account changes while the refresh reads the reward account.
        const std::optional<QString> before = awaitTask(RewardAccountStore::currentScopeKey());
        int reads = 0;
        SecureStorage *secure = &m_case.secure;
        RewardAccountStore::instance().resetForTesting([&reads, before, secure]() -> QCoro::Task<std::optional<QString>> {
            ++reads;
            // The new account's token is written before the old scope key is returned. The refresh
            // thus starts under the scope it expects, while the device already belongs to u2 when
            // it comes to apply its result; it must notice this and leave the display alone.
            co_await secure->write(TokenStore::kMainTokenKey, identityJwt("u2", RewardDocs::kTenant, RewardDocs::kCentre));
            co_return before;
        });
        awaitTask(state.refreshRewardDisplay());
        QVERIFY(reads >= 1);
        QVERIFY(awaitTask(RewardAccountStore::currentScopeKey()) != before);
        QVERIFY(!state.locked());
        QCOMPARE(redraws.size(), 1);
        // One refresh came from the load and two were asked for here; the one that applied nothing
        // is counted too.
        QCOMPARE(state.rewardRefreshCount(), 3);
    }

    void revisionChangeDuringALoadLocksTheHub()
    {
        // The gate, the counter and the flags are declared ahead of the screen, so they outlive
        // the loader and the exit hook that refer to them.
        HubGate gate;
        int exits = 0;
        ArcadePlatformInputs inputs = hubInputsFor("arcade_guest");
        inputs.onExit = [&exits] { ++exits; };
        bool gated = true;
        bool reached = false;
        inputs.walletLoader = [&gate, &gated, &reached]() -> QCoro::Task<RevezWallet> {
            reached = true;
            if (gated)
                co_await qCoro(&gate, &HubGate::opened);
            co_return RevezWallet();
        };
        ArcadePlatformScreen screen(inputs);
        screen.resize(900, 700);
        screen.show();
        ArcadePlatformScreenState &state = screen.state();
        QCOMPARE(screen.presentation(), ArcadePlatformScreen::Presentation::full);
        // A child device is assumed until the load answers.
        QVERIFY(state.restricted());
        // The session has to change while the load is held at the gate. Waiting for the loader to
        // be entered makes sure of that, and that the gate has someone to wake.
        QVERIFY(QTest::qWaitFor([&reached] { return reached; }, 15000));
        const int identity = state.identityRevision()->value();
        SessionScopeChanges::sessionChanged(true);
        gate.open();
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
        QVERIFY(state.locked());
        QVERIFY(!state.snapshot());
        QCOMPARE(state.identityRevision()->value(), identity + 1);
        QCOMPARE(screen.messageButton()->text(), ArcadePlatformScreenState::kScopeChanged);
        QVERIFY(screen.messageButton()->isVisible());
        // No reload from here: the button leaves the Arcade.
        gated = false;
        QTest::mouseClick(screen.messageButton(), Qt::LeftButton);
        QCOMPARE(exits, 1);
        // A load on a locked hub still counts as a new generation, 2 after the first, but brings
        // no snapshot back and leaves the hub restricted. The gate is off by now, so a loader that
        // did run could not hang.
        awaitTask(state.load());
        QCOMPARE(state.generation(), 2);
        QVERIFY(!state.snapshot());
        QVERIFY(state.restricted());
    }

    // Before the load the hub is restricted whatever the inputs say. Afterwards the device
    // decides, and here it is not a child's, so the limit is lifted; a restriction given in the
    // inputs stays even then.
    void restrictedFollowsTheDeviceAfterTheLoad()
    {
        ArcadePlatformScreenState state(hubInputsFor(m_learner));
        QVERIFY(state.restricted());
        state.start();
        QVERIFY(hubSettled(state));
        QVERIFY(!state.childDevice());
        QVERIFY(!state.restricted());
        ArcadePlatformInputs restricted = hubInputsFor(m_learner);
        restricted.restricted = true;
        ArcadePlatformScreenState held(restricted);
        held.start();
        QVERIFY(hubSettled(held));
        QVERIFY(held.restricted());
    }

    void refusedLanguageSavesNothing()
    {
        ArcadePlatformScreenState state(hubInputsFor(m_learner));
        state.start();
        QVERIFY(hubSettled(state));
        // The refusal arrives as an exception and must come before any write. The same store later
        // reports a saved profile for af, which shows that the first check was not false for some
        // other reason.
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(state.changeArcadeLanguage("fr")));
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        QVERIFY(!awaitTask(store.hasSavedProfile()));
        awaitTask(state.changeArcadeLanguage("af"));
        QCOMPARE(state.language(), QStringLiteral("af"));
        QVERIFY(awaitTask(store.hasSavedProfile()));
    }

    void packAndPracticeOpenOnlyThePack()
    {
        ArcadePlatformInputs inputs = hubInputsFor(m_learner);
        inputs.initialPackId = "reading_booster";
        inputs.initialPractice = hubPractice();
        int packs = 0;
        int practices = 0;
        ArcadePlatformScreenState state(inputs);
        state.openInitialContent = [&packs] { ++packs; };
        state.openInitialPractice = [&practices] { ++practices; };
        state.start();
        QVERIFY(hubSettled(state));
        // The opening may follow the end of the load, so a settled hub is not yet proof that the
        // pack was opened.
        QVERIFY(QTest::qWaitFor([&packs] { return packs == 1; }, 5000));
        QVERIFY(state.initialOpeningDone());
        // A second load opens nothing more.
        awaitTask(state.load());
        // Gives an opening queued by the second load the chance to run; without this the count
        // could be read too early.
        QCoreApplication::processEvents();
        QCOMPARE(packs, 1);
        QCOMPARE(practices, 0);
    }

    void configurationChange()
    {
        ArcadePlatformInputs inputs = hubInputsFor(m_learner);
        inputs.initialPractice = hubPractice();
        ArcadePlatformScreenState state(inputs);
        state.start();
        QVERIFY(hubSettled(state));
        const int generation = state.generation();
        const int identity = state.identityRevision()->value();
        // An equal practice (by value) keeps everything.
        ArcadePlatformInputs same = hubInputsFor(m_learner);
        same.initialPractice = hubPractice();
        state.updateInputs(same);
        QCOMPARE(state.generation(), generation);
        QVERIFY(state.snapshot());
        QVERIFY(state.initialOpeningDone());
        // Another player starts over, unlocked and loading, without a message, as its first change
        // says: with everything at hand its load may already have ended when updateInputs returns.
        ArcadePlatformInputs other = hubInputsFor("arcade_guest");
        std::optional<std::tuple<bool, bool, bool, bool>> startedOver;
        // Connected before updateInputs(), because the first change can be emitted inside that
        // call. Only this first one is recorded; later changes would already show the new load's
        // progress.
        const QMetaObject::Connection watching = connect(&state, &ArcadePlatformScreenState::changed, this, [&] {
            if (!startedOver)
                startedOver.emplace(state.loading(), state.snapshot().has_value(), state.initialOpeningDone(), state.locked());
        });
        state.updateInputs(other);
        // The handler writes to startedOver, which is declared after the state and so destroyed
        // before it. Cutting the connection keeps a later change from reaching a variable that is
        // gone.
        disconnect(watching);
        QVERIFY(startedOver);
        // In order: loading, has a snapshot, initial opening done, locked.
        QCOMPARE(*startedOver, std::make_tuple(true, false, false, false));
        QCOMPARE(state.identityRevision()->value(), identity + 1);
        QVERIFY(hubSettled(state));
        QVERIFY(state.snapshot());
        QVERIFY(!state.locked());
    }

    void openingScreensInTheChildHome_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("practice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::newRow("pack") << "reading_booster" << QString() << false << "Reading Booster" << "Opening your adventure…";
        QTest::newRow("check") << QString() << "quick_reading_check" << false << "Quick Reading Check"
                               << "Opening your adventure…";
        QTest::newRow("unknown pack") << "no_such_pack" << QString() << false << "Your adventure" << "Opening your adventure…";
        QTest::newRow("practice") << QString() << QString() << true << "Hangman" << "Opening your activity…";
    }
    void openingScreensInTheChildHome()
    {
        QFETCH(QString, pack);
        QFETCH(QString, check);
        QFETCH(bool, practice);
        QFETCH(QString, title);
        QFETCH(QString, status);
        ArcadePlatformInputs inputs = hubInputsFor(m_learner);
        inputs.childHome = true;
        // A null string in the row leaves the input unset, so a row passes a pack, a check or a
        // practice, never two of them. An unknown pack still gets an opening screen, under the
        // general title "Your adventure".
        if (!pack.isNull())
            inputs.initialPackId = pack;
        if (!check.isNull())
            inputs.initialCheckId = check;
        if (practice)
            inputs.initialPractice = hubPractice();
        ArcadePlatformScreen screen(inputs);
        screen.resize(900, 700);
        screen.show();
        // Looked at before the wait at the end lets the load finish, because the opening screen
        // stands in only until the content is ready.
        QCOMPARE(screen.presentation(), practice ? ArcadePlatformScreen::Presentation::openingPractice
                                                 : ArcadePlatformScreen::Presentation::openingContent);
        auto *shell = screen.findChild<ZoriShell *>();
        QVERIFY(shell);
        if (practice)
            QCOMPARE(shell->title(), ArcadeCopy(false).game(*ArcadeGameRepository::byId("hangman")));
        else
            QCOMPARE(shell->title(), title);
        QCOMPARE(screen.findChild<QLabel *>("hub-opening-status")->text(), status);
        QVERIFY(hubSettled(screen.state()));
    }

    void identityMovesAfterTheFrameAndOnDisposal()
    {
        auto state = std::make_unique<ArcadePlatformScreenState>(hubInputsFor("arcade_guest"));
        // The notifier is held by plain pointer and used after the state is gone, so it has to
        // outlive the state that hands it out.
        IntNotifier *revision = state->identityRevision();
        QSignalSpy moves(revision, &IntNotifier::changed);
        state->invalidateIdentity();
        QCOMPARE(revision->value(), 1);
        // During a redraw the increment waits for the frame to end.
        state->setBuilding(true);
        state->invalidateIdentity();
        state->setBuilding(false);
        QCOMPARE(revision->value(), 1);
        // The revision goes from 1 to 2 only once the event loop runs; right after
        // setBuilding(false) it is still 1. Moving it during a redraw would notify listeners in
        // the middle of that redraw.
        QVERIFY(QTest::qWaitFor([&moves] { return moves.size() == 2; }, 5000));
        // Disposal moves it once more, after the last frame, for pages still guarded by it.
        state.reset();
        QCOMPARE(moves.size(), 2);
        QVERIFY(QTest::qWaitFor([&moves] { return moves.size() == 3; }, 5000));
        QCOMPARE(moves.last().first().toInt(), 3);
    }

    void learnerGetsTheLibraryShell()
    {
        ArcadePlatformInputs learner = hubInputsFor(m_learner);
        learner.studentLibrary = true;
        // Markup in a name must appear as typed, so the eyebrow is expected to return the tags
        // unchanged.
        learner.playerName = "<b>Amy</b>";
        ArcadePlatformScreen screen(learner);
        screen.resize(1000, 800);
        screen.show();
        QVERIFY(hubSettled(screen.state()));
        QCOMPARE(screen.presentation(), ArcadePlatformScreen::Presentation::shell);
        QVERIFY(screen.shell());
        QCOMPARE(screen.shell()->title(), QStringLiteral("Kestrova Arcade"));
        QCOMPARE(screen.shell()->eyebrowText(), QStringLiteral("<b>Amy</b>"));
        QVERIFY(screen.library());
        QCOMPARE(screen.shell()->body(), screen.library());
        QVERIFY(screen.library()->tiles().first()->isEnabled());
        screen.state().go(ArcadePlatformPage::stats);
        QCOMPARE(screen.shell()->title(), QStringLiteral("Learning progress"));
        QVERIFY(screen.shell()->body() != screen.library());

        ArcadePlatformScreen guest(hubInputsFor("arcade_guest"));
        guest.resize(1000, 800);
        guest.show();
        QVERIFY(hubSettled(guest.state()));
        QCOMPARE(guest.presentation(), ArcadePlatformScreen::Presentation::full);
        QVERIFY(!guest.library());
        QStringList labels;
        for (const QAbstractButton *entry : guest.navigation())
            labels.append(entry->text());
        // The guest's navigation has no store entry. The positions used below follow this order: 2
        // is Skill Sets and 4 is My Progress.
        QCOMPARE(labels, (QStringList{"Home", "Play", "Skill Sets", "Skill Checks", "My Progress"}));
        QVERIFY(guest.navigation()[0]->isChecked());
        QTest::mouseClick(guest.navigation()[2], Qt::LeftButton);
        QCOMPARE(guest.state().page(), ArcadePlatformPage::skillPacks);
        QVERIFY(guest.navigation()[2]->isChecked());
        // Achievements has no entry of its own in the navigation, so My Progress is the one marked
        // while that page is open.
        guest.state().go(ArcadePlatformPage::achievements);
        QVERIFY(guest.navigation()[4]->isChecked());
        QCOMPARE(guest.pageScroll()->verticalScrollBar()->value(), 0);

        // The language button shows the profile's language and saves a pick.
        ArcadeLanguageButton *button = guest.languageButton();
        QVERIFY(button);
        QCOMPARE(button->code(), QStringLiteral("en"));
        QVERIFY(button->isEnabled());
        button->languageMenu()->actions().last()->trigger();
        QVERIFY(QTest::qWaitFor([&guest] { return guest.state().language() == QLatin1String("af"); }, 5000));
        // The button is asked for again, since the redraw after a language change may have
        // replaced the one clicked. The navigation text shows that the whole page follows the
        // pick.
        QCOMPARE(guest.languageButton()->code(), QStringLiteral("af"));
        QCOMPARE(guest.navigation()[0]->text(), QStringLiteral("Tuis"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubStateTest)
#include "arcade_hub_state_test.moc"
