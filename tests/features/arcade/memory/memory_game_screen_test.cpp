/*
 * Drives the memory game's page and its controller through whole rounds against a fake rewards
 * service, a controlled clock and a real progress document, and checks what the player sees, what
 * is saved and what the service was asked. A typical case builds arguments, pushes the page on a
 * fresh navigator, waits for the board, plays it through and then compares labels, callbacks and
 * the stored document. Callbacks are logged as strings in one shared list, and the page's return
 * value lands in a shared optional. Both are reset between cases, so cases must not rely on each
 * other. Account and service failures have to be set up before the page opens, because a free
 * level asks for its round as soon as it is pushed.
 */
#include "memory_page_rig.h"
#include "silent_audio.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/arcade/memory/memory_hud_overlay.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// Default learner key, used for both the progress store and the reward account; cases that need a
// guest pass an empty key instead and read the document under "arcade_guest".
const QString kMgsLearner = QStringLiteral("amy");
const QString kMgsGame = QStringLiteral("memory_match");

// The arcade's stage binding of track 1, level `level`, phase `stage`.
QVariantMap mgstStage(int level = 1, int stage = 1)
{
    // The track is fixed at 1. The stage value is what a timed challenge takes as its phase:
    // mgstStage(1, 2) makes a fresh timed board in resumeTest report phase 2.
    return {{"version", "arcade-stages-v3"}, {"game", "memory_match"}, {"track", 1}, {"level", level}, {"stage", stage}};
}

} // namespace

// Fixture whose init() and cleanup() run around each data row, not just around each test function.
// The members are declared in dependency order, so the default reverse destruction matches the
// order that cleanup() uses.
class MemoryGameScreenTest : public QObject
{
    Q_OBJECT

private:
    // Holds the fake rewards service and the game clock. The page keeps a raw pointer to that
    // clock, so the rig must outlive the navigator.
    MemoryPageRig m_rig;
    // Lives as long as the test object, so prefs.json stays on disk from one case to the next
    // while the Preferences object is rebuilt.
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    // Built on a raw pointer to m_prefs, so it has to be destroyed before it.
    std::unique_ptr<MemoryAudioController> m_audio;
    // Resetting this closes the page that open() pushed; closingTheBoardSavesItOnceMore depends on
    // that.
    std::unique_ptr<Navigator> m_navigator;
    // Empty while the page is open. Once the page closes it holds the returned value, which is an
    // invalid QVariant when the player just left, so "closed" and "closed with a result" are two
    // separate checks.
    std::optional<QVariant> m_closed;
    // Callbacks in the order they arrived, for example "reward 10 1000" and then "completed 1";
    // comparing the whole list checks order and duplicates together.
    QStringList m_calls;

    // Baseline arguments that each case adjusts before opening. The audio and clock pointers and
    // the captured this are borrowed, so the arguments are valid just for the current case.
    MemoryGameScreenArguments arguments(int level = 1, const QString &learner = kMgsLearner)
    {
        MemoryGameScreenArguments arguments;
        arguments.level = level;
        arguments.progressStore = MemoryProgressStore(learner);
        arguments.audio = m_audio.get();
        arguments.timers = m_rig.clock.get();
        // Logs XP first and units second, so a swapped pair would show up as "reward 1000 10".
        arguments.onRewardEarned = [this](qint64 xp, qint64 units) {
            m_calls << QStringLiteral("reward %1 %2").arg(xp).arg(units);
        };
        // A coroutine with nothing to wait for: the entry is logged and the task finishes within
        // the call, so it adds no delay to the completion path.
        arguments.onCompleted = [this](MemoryResult result, QString, MemoryCardMode) -> QCoro::Task<> {
            m_calls << QStringLiteral("completed %1").arg(result.level());
            co_return;
        };
        return arguments;
    }

    // Static and fed by parameters, so the coroutine frame owns the push task and does not depend
    // on a lambda's captures. It stays suspended until the page closes, which is why an open page
    // leaves ErrorZone::running() at 1 when all other work has ended.
    static QCoro::Task<> keep(QCoro::Task<QVariant> push, std::optional<QVariant> *closed)
    {
        *closed = co_await std::move(push);
    }

    // Returns a pointer that is valid until the page is popped or the navigator is reset. Calling
    // it again replaces the navigator, so a case can have one page open at a time.
    MemoryGameScreen *open(MemoryGameScreenArguments arguments)
    {
        // The blank home page gives the pushed screen something to sit on, so a back action has a
        // page to return to.
        m_navigator = std::make_unique<Navigator>(
            RouteTable{{QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; }}}, QStringLiteral("/home"));
        m_navigator->resize(900, 900);
        m_navigator->show();
        auto *screen = new MemoryGameScreen(std::move(arguments));
        // Must come before the push, or a value left by an earlier page would read as this page
        // having closed already.
        m_closed.reset();
        ErrorZone::launch(keep(m_navigator->push(screen), &m_closed));
        // Lets already queued events run once, so callers can look up widgets right away. It does
        // not wait for the board; cases use boardReady or until for that.
        QCoreApplication::processEvents();
        return screen;
    }

    // Reads the stored document afresh through the database, so it shows what was really written
    // rather than what the controller holds in memory.
    QVariantMap document(const QString &learner = kMgsLearner)
    {
        return awaitTask(ArcadeRows::getGameProgress(learner, kMgsGame));
    }

    // A missing label gives an empty string instead of a crash, so a comparison with the expected
    // text fails with a readable message.
    QString label(QWidget *root, const QString &name)
    {
        auto *found = root->findChild<QLabel *>(name);
        return found ? found->text() : QString();
    }

    // Matches the exact text and skips buttons hidden below root, since the page can hold overlays
    // that are not shown. Returns null when nothing matches; pass the results overlay as root to
    // search there alone.
    QAbstractButton *button(QWidget *root, const QString &text)
    {
        for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>())
            if (candidate->text() == text && candidate->isVisibleTo(root))
                return candidate;
        return nullptr;
    }

private Q_SLOTS:
    // Set once for the whole run so that waits do not depend on animations; cleanupTestCase
    // removes the override again.
    void initTestCase() { ReducedMotion::setForTesting(true); }
    void cleanupTestCase() { ReducedMotion::setForTesting(std::nullopt); }

    // Preferences must exist before the audio controller, which takes a pointer to them.
    void init()
    {
        m_rig.init();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_audio = std::make_unique<MemoryAudioController>(silentAudioService(), m_prefs.get());
        // A fixed wall clock makes saved start times predictable:
        // timedClockCountsFromTheFirstStart stores now - 10000 and expects exact elapsed values.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1'750'000'000'000));
        m_calls.clear();
    }

    // The navigator goes first because its page still points to the rig's clock and to the audio
    // controller; audio goes before the preferences it reads.
    void cleanup()
    {
        m_navigator.reset();
        m_rig.cleanup();
        m_audio.reset();
        m_prefs.reset();
        Clock::reset();
    }

    void resumeTest_data()
    {
        // An empty optional means free play, a number means the timed step being opened.
        QTest::addColumn<std::optional<int>>("timedStep");
        QTest::addColumn<QVariantMap>("checkpoint");
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("phase");
        // A typed empty optional is needed because Qt Test checks that each value's type matches
        // its column, and std::nullopt has a type of its own.
        const std::optional<int> free;
        const QVariantMap saved{{"level", 3}, {"card_mode", "pictures"}, {"session_id", "memory_3_77"}, {"seed", 5}};
        // Copies the saved board and overrides single keys: with({{"level", 4}}) keeps the mode,
        // session id and seed and changes the level alone, so a row differs from a resumable board
        // in one respect.
        auto with = [&saved](const QVariantMap &more) {
            QVariantMap map = saved;
            for (auto it = more.begin(); it != more.end(); ++it)
                map.insert(it.key(), it.value());
            return map;
        };
        // The test always opens level 3, so this board fits, while the next two rows differ in
        // level or card mode and must start afresh.
        QTest::newRow("free, same") << free << saved << true << QString() << 0;
        QTest::newRow("free, other level") << free << with({{"level", 4}}) << false << QString() << 0;
        QTest::newRow("free, other mode") << free << with({{"card_mode", "letters"}}) << false << QString() << 0;
        const QVariantMap timed = with({{"timed_step", 6}, {"timed_version", "memory-timed-v3"}, {"timed_phase", 2}});
        // The stage passed by the test has phase 2, as does this checkpoint, so the board resumes;
        // the next two rows fail on the step (7 against 6) and on the phase (3 against 2).
        QTest::newRow("timed, same phase") << std::optional(6) << timed << true << "memory-timed-v3" << 2;
        QTest::newRow("timed, other step") << std::optional(7) << timed << false << "memory-timed-v3" << 2;
        QTest::newRow("timed, other phase") << std::optional(6) << with({{"timed_step", 6}, {"timed_version", "memory-timed-v3"}, {"timed_phase", 3}})
                                            << false << "memory-timed-v3" << 2;
        // A timed checkpoint without a version still resumes and keeps the first rules: version 1
        // and phase 1, even though the stage says phase 2. Changing this would switch the targets
        // of a board already in play.
        QTest::newRow("timed, no version") << std::optional(6) << with({{"timed_step", 6}}) << true << "memory-timed-v1" << 1;
        // The empty map stands for no checkpoint at all; the rules and the phase then come from
        // the stage.
        QTest::newRow("timed, fresh") << std::optional(6) << QVariantMap() << false << "memory-timed-v3" << 2;
    }
    // Works on the controller without a page and in local practice, so the resume decision is
    // tested apart from widgets and the rewards service.
    void resumeTest()
    {
        QFETCH(std::optional<int>, timedStep);
        QFETCH(QVariantMap, checkpoint);
        QFETCH(bool, resumed);
        QFETCH(QString, version);
        QFETCH(int, phase);
        MemoryGameScreenArguments args = arguments(3);
        args.localPracticeOnly = true;
        args.timedStep = timedStep;
        args.arcadeStage = mgstStage(1, 2);
        if (!checkpoint.isEmpty())
            args.checkpoint = checkpoint;
        // The arguments are moved away here, so later checks use the fetched row values and not
        // args.
        MemoryGameScreenController controller(std::move(args));
        controller.open();
        QCOMPARE(controller.resume().has_value(), resumed);
        // A resumed board keeps its stored id. A fresh one gets "memory_", the level and sixteen
        // digits, so level 3 must give "memory_3_" followed by exactly sixteen.
        if (resumed)
            QCOMPARE(controller.sessionId(), QStringLiteral("memory_3_77"));
        else
            QVERIFY2(QRegularExpression(QStringLiteral("^memory_3_\\d{16}$")).match(controller.sessionId()).hasMatch(),
                     qPrintable(controller.sessionId()));
        // Free rows have no challenge, so their version and phase columns are just fillers.
        if (timedStep) {
            QCOMPARE(controller.challenge()->rulesVersion(), version);
            QCOMPARE(controller.challenge()->phase(), phase);
        }
        // Fresh ids are never issued twice.
        MemoryGameScreenController other(arguments(3));
        // Opened while the first controller is still alive. The check matters most in the fresh
        // rows, where both ids are generated for the same level.
        other.open();
        QVERIFY(other.sessionId() != controller.sessionId());
        controller.dispose();
        other.dispose();
    }

    // The full earning path: one start request, a played board, one finish request, one award, and
    // then the callbacks and the document.
    void rewardRoundPlayedThrough()
    {
        m_rig.storeAccount(kMgsLearner);
        QList<int> journalledBeforeWrite;
        MemoryGameScreen *screen = open(arguments(1));
        // Reward state is read after this wait, because the round is requested asynchronously and
        // the board is ready once the answer has been handled.
        QVERIFY(m_rig.boardReady(screen));
        MemoryGameScreenController *c = screen->controller();
        QVERIFY(c->rewardSession());
        QVERIFY(!c->practice());
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/start")), 1);
        QVERIFY(m_rig.playThrough(screen, true));
        QVERIFY(m_rig.resultShown(screen));
        QVERIFY(screen->resultsOverlay()->summary());
        // The reward is announced before the completion, and each exactly once.
        QCOMPARE(m_calls, (QStringList{"reward 10 1000", "completed 1"}));
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        const QVariantMap saved = document();
        // Results are keyed by the level as a string, so level 1 is found under "1".
        QCOMPARE(saved.value("best_by_level").toMap().value("1").toMap().value("xp").toInt(), 10);
        // The 10 XP appear in the level's best result but not in total_xp, so the locally counted
        // total must not include XP awarded by the service.
        QCOMPARE(saved.value("total_xp").toLongLong(), 0);
        // The board's checkpoint carried its round and its turns.
        const QList<FakeRequest> finishes = m_rig.fake.requests(QStringLiteral("/rewards/memory/finish"));
        QCOMPARE(finishes.size(), 1);
        QVERIFY(finishes.first().body.contains("turns"));
        QTRY_COMPARE(m_calls.size(), 2);
    }

    // Three ways to end up in practice with a working service, each with its own note on the
    // results overlay.
    void practiceNotes_data()
    {
        QTest::addColumn<int>("account"); // 0 none, 1 no policy, 2 may earn
        QTest::addColumn<bool>("resumeWithoutRound");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<QString>("noteShown");
        // The controller gives no note here, so the overlay shows the earned total instead; the
        // row holds just the text before the number.
        QTest::newRow("guest") << 0 << false << std::optional<QString>() << "Memory REVEZ earned: ";
        QTest::newRow("no policy") << 1 << false
                                   << std::optional<QString>("Practice mode — rewards are not enabled for this learner yet.")
                                   << "Practice mode — rewards are not enabled for this learner yet.";
        // The account may earn, but the checkpoint carries no reward session, so the board must
        // not start a round now.
        QTest::newRow("older board") << 2 << true
                                     << std::optional<QString>("Practice board — previous-scheme saves do not earn new rewards.")
                                     << "Practice board — previous-scheme saves do not earn new rewards.";
    }
    void practiceNotes()
    {
        QFETCH(int, account);
        QFETCH(bool, resumeWithoutRound);
        QFETCH(std::optional<QString>, note);
        QFETCH(QString, noteShown);
        // Account 0 stores nothing; 1 and 2 both store an account, and the second argument is true
        // for 2 alone.
        if (account)
            m_rig.storeAccount(kMgsLearner, account == 2);
        MemoryGameScreenArguments args = arguments(1);
        if (resumeWithoutRound)
            args.checkpoint = QVariantMap{{"level", 1}, {"card_mode", "pictures"}, {"session_id", "memory_1_5"}, {"seed", 9}};
        MemoryGameScreen *screen = open(std::move(args));
        QVERIFY(m_rig.boardReady(screen));
        MemoryGameScreenController *c = screen->controller();
        // The board became ready without asking the service for a round.
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/start")), 0);
        QVERIFY(!c->rewardSession());
        QCOMPARE(c->rewardNote(), note);
        // Tells "no account" from "account without a policy", which rewardSession() alone cannot,
        // as it is empty in both.
        QCOMPARE(c->hasRewardAccount(), account != 0);
        QVERIFY(m_rig.playThrough(screen));
        QVERIFY(m_rig.resultShown(screen));
        const QString shown = label(screen->resultsOverlay(), QStringLiteral("memory-results-note"));
        // A prefix test, because the guest text ends in a total that is worked out during play;
        // the exact text is checked next. With a total of 40 it would be "Memory REVEZ earned:
        // 40".
        QVERIFY2(shown.startsWith(noteShown), qPrintable(shown));
        if (!account)
            QCOMPARE(shown, noteShown + QString::number(c->update()->totalXp));
        QCOMPARE(m_rig.fake.totalAwards(), 0);
    }

    // Decides when a failed start may fall back to practice: a new stage that is offline or locked
    // may, while a free level, another refusal or a resumed reward board must show the start
    // error.
    void offlineStart_data()
    {
        QTest::addColumn<bool>("stage");
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<QString>("code"); // empty: the connection drops
        QTest::addColumn<bool>("practice");
        QTest::newRow("free level offline") << false << false << QString() << false;
        QTest::newRow("stage offline") << true << false << QString() << true;
        QTest::newRow("stage locked") << true << false << "REWARDS_STAGE_LOCKED" << true;
        QTest::newRow("stage refused otherwise") << true << false << "REWARDS_POLICY_CHANGED" << false;
        // The checkpoint already belongs to a reward round, so dropping to practice would give up
        // that round; the page offers "Retry" instead.
        QTest::newRow("resumed stage offline") << true << true << QString() << false;
    }
    void offlineStart()
    {
        QFETCH(bool, stage);
        QFETCH(bool, resumed);
        QFETCH(QString, code);
        QFETCH(bool, practice);
        m_rig.storeAccount(kMgsLearner);
        // An empty code drops the connection; otherwise the service answers 409 with that code, so
        // the two kinds of failure stay distinct.
        if (code.isEmpty())
            m_rig.fake.failRoute(QStringLiteral("/rewards/memory/start"), FakeReply::dropped());
        else
            m_rig.fake.failRoute(QStringLiteral("/rewards/memory/start"), FakeRewardsService::refusal(409, code));
        MemoryGameScreenArguments args = arguments(1);
        if (stage) {
            args.timedStep = 1;
            args.arcadeStage = mgstStage();
        }
        // The reward session names the same session id as the board and the stored account's
        // scope, so the checkpoint counts as this learner's own round.
        const QVariantMap saved{{"level", 1}, {"card_mode", "pictures"}, {"session_id", "memory_1_5"}, {"seed", 9},
                                {"timed_step", 1}, {"timed_version", "memory-timed-v3"}, {"timed_phase", 1},
                                {"reward_session", QVariantMap{{"sessionId", "memory_1_5"}, {"ownerScope", MemoryPageRig::scope()}}}};
        // The board goes both into the arguments and into the database, so the last check can tell
        // whether the failed start overwrote the stored copy.
        if (resumed) {
            args.checkpoint = saved;
            awaitTask(MemoryProgressStore(kMgsLearner).saveCheckpoint(saved));
        }
        MemoryGameScreen *screen = open(std::move(args));
        MemoryGameScreenController *c = screen->controller();
        // A timed stage waits on its intro until it is begun, while a free level starts by itself
        // when the page opens.
        if (stage)
            ErrorZone::launch(c->beginTimed(), c);
        // An error counts as final once starting() is false as well, so the wait does not end in
        // the middle of an attempt.
        QVERIFY(m_rig.until([c] { return c->ready() || (c->startError() && !c->starting()); }));
        if (practice) {
            QVERIFY(c->ready());
            QCOMPARE(c->rewardNote(), std::optional<QString>("Offline practice. Connect and replay this stage to earn its reward."));
            QVERIFY(c->practice());
        } else {
            QCOMPARE(c->startError(), std::optional<QString>(MemoryGameScreenController::kStartError));
            QCOMPARE(label(screen, QStringLiteral("memory-start-error")), MemoryGameScreenController::kStartError);
            QVERIFY(button(screen, QStringLiteral("Retry")));
        }
        if (stage) { // A failed start keeps the clock; "Retry" does not restart it.
            QVERIFY(c->timedBegun());
            QVERIFY(c->tickerRunning());
            const std::optional<qint64> startedAt = c->timedStartedAt();
            if (!practice) {
                // Taken before the clock moves, so the retry can be shown to keep counting from
                // the first start.
                const qint64 before = c->challengeElapsedMs();
                m_rig.clock->advance(milliseconds(4000));
                ErrorZone::launch(c->startGame(), c);
                QCOMPARE(c->timedStartedAt(), startedAt);
                // Zero is allowed because time within the preview counts as zero: with 4 seconds
                // gone and a longer preview, nothing has elapsed yet.
                QVERIFY(c->challengeElapsedMs() >= before + 4000 || c->challengeElapsedMs() == 0);
            }
        }
        if (resumed) // The saved board is left as it was.
            QCOMPARE(document().value("checkpoints").toMap().value("pictures").toMap().value("session_id").toString(),
                     QStringLiteral("memory_1_5"));
    }

    // A click on "Retry" followed at once by a direct start must still lead to a single start
    // request.
    void twoQuickRetriesStartOneRound()
    {
        m_rig.storeAccount(kMgsLearner);
        m_rig.fake.failRoute(QStringLiteral("/rewards/memory/start"), FakeReply::empty(503));
        MemoryGameScreen *screen = open(arguments(1));
        MemoryGameScreenController *c = screen->controller();
        QVERIFY(m_rig.until([c] { return c->startError() && !c->starting(); }));
        // Read before the reset, which starts the request count again; this proves that the first
        // failure really reached the service.
        const int before = m_rig.fake.requestCount(QStringLiteral("/rewards/memory/start"));
        // Removes the planned failure along with the account, so the account is stored again
        // before retrying.
        m_rig.fake.reset();
        m_rig.storeAccount(kMgsLearner);
        QAbstractButton *retry = button(screen, QStringLiteral("Retry"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        // The button has to vanish within the click itself, before any answer arrives, so a second
        // click finds nothing to press.
        QVERIFY(!retry->isVisible());
        ErrorZone::launch(c->startGame(), c);
        QVERIFY(m_rig.boardReady(screen));
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/start")), 1);
        QVERIFY(before >= 1);
    }

    // Each row lists title, step, phase, targets and button text in that order; the test reads
    // them by index.
    void timedIntroTexts_data()
    {
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << false
                                 << QStringList{"Memory Grid", "Timed challenge 1 / 25", "Phase 1 of 3 · the board grows each phase",
                                                "Match all 2 pairs within 28.0 seconds, using at most 2 moves.",
                                                "Start timed challenge"};
        QTest::newRow("Afrikaans") << true
                                   << QStringList{"Geheuerooster", "Tyduitdaging 1 / 25", "Fase 1 van 3 · die rooster groei met elke fase",
                                                  "Pas al 2 pare binne 28.0 sekondes, met hoogstens 2 skuiwe.",
                                                  "Begin tyduitdaging"};
    }
    void timedIntroTexts()
    {
        QFETCH(bool, afrikaans);
        QFETCH(QStringList, texts);
        MemoryGameScreenArguments args = arguments(1);
        args.timedStep = 1;
        args.arcadeStage = mgstStage();
        args.afrikaans = afrikaans;
        MemoryGameScreen *screen = open(std::move(args));
        QCOMPARE(label(screen, QStringLiteral("memory-intro-title")), texts.at(0));
        QCOMPARE(label(screen, QStringLiteral("memory-intro-step")), texts.at(1));
        QCOMPARE(label(screen, QStringLiteral("memory-intro-phase")), texts.at(2));
        // The move limit comes from the rules class, so the row's "at most 2" is a pattern to be
        // filled in: a limit of 5 would make it "at most 5". The seconds and pairs are compared as
        // written.
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        QString targets = texts.at(3);
        // Each row contains one of the two phrases, so the replacement for the other language
        // changes nothing.
        targets.replace(QStringLiteral("at most 2"), QStringLiteral("at most ") + QString::number(challenge.maximumPassingMoves()));
        targets.replace(QStringLiteral("hoogstens 2"), QStringLiteral("hoogstens ") + QString::number(challenge.maximumPassingMoves()));
        QCOMPARE(label(screen, QStringLiteral("memory-intro-targets")), targets);
        QVERIFY(button(screen, texts.at(4)));
        // Nothing is prepared before the button.
        QVERIFY(!screen->controller()->starting() && !screen->controller()->ready());
    }

    // A resumed challenge counts from the start time in its checkpoint, so closing and reopening
    // the page cannot win back time.
    void timedClockCountsFromTheFirstStart()
    {
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        MemoryGameScreenArguments args = arguments(1);
        args.localPracticeOnly = true;
        args.timedStep = 1;
        args.arcadeStage = mgstStage();
        const qint64 now = Clock::nowMs();
        args.checkpoint = QVariantMap{{"level", 1}, {"card_mode", "pictures"}, {"session_id", "memory_1_9"}, {"seed", 9},
                                      {"timed_step", 1}, {"timed_version", "memory-timed-v3"}, {"timed_phase", 1},
                                      {"timed_started_at", now - 10000}};
        MemoryGameScreen *screen = open(std::move(args));
        MemoryGameScreenController *c = screen->controller();
        // The button's wording depends on the checkpoint; a new challenge shows "Start timed
        // challenge" in the same place.
        QVERIFY(button(screen, QStringLiteral("Resume timed challenge")));
        QTest::mouseClick(button(screen, QStringLiteral("Resume timed challenge")), Qt::LeftButton);
        QVERIFY(c->timedBegun());
        QCOMPARE(c->timedStartedAt(), std::optional<qint64>(now - 10000));
        // The preview is taken off and the result is held at zero. With a 3000 ms preview, 10000
        // ms since the start would count as 7000, and as 8500 after the next 1500.
        QCOMPARE(c->challengeElapsedMs(), std::max<qint64>(0, 10000 - challenge.previewMs()));
        m_rig.clock->advance(milliseconds(1500));
        QCOMPARE(c->challengeElapsedMs(), std::max<qint64>(0, 11500 - challenge.previewMs()));
        QVERIFY(m_rig.boardReady(screen));
        // Past the target the status line says so.
        m_rig.clock->advance(milliseconds(challenge.targetMs()));
        QCOMPARE(screen->statusLine()->text(), QStringLiteral("Time target passed · finish for practice"));
    }

    // When the service reports a time for a round, that time decides the stars and the next step,
    // even though this board is played quickly.
    void serviceTimeDecidesTheStars()
    {
        m_rig.storeAccount(kMgsLearner);
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        // Far past the target: no star, whatever the local clock said.
        m_rig.fake.setMemoryElapsedMs(challenge.targetMs() + 60000);
        // Matches the slow time: the finish succeeds but awards neither XP nor units.
        m_rig.fake.setMemoryAward(0, 0);
        MemoryGameScreenArguments args = arguments(1);
        args.timedStep = 1;
        args.arcadeStage = mgstStage();
        MemoryGameScreen *screen = open(std::move(args));
        MemoryGameScreenController *c = screen->controller();
        ErrorZone::launch(c->beginTimed(), c);
        QVERIFY(m_rig.boardReady(screen));
        QVERIFY(c->rewardSession());
        QVERIFY(m_rig.playThrough(screen));
        QVERIFY(m_rig.resultShown(screen));
        // The result carries exactly the service's figure, which shows that the locally measured
        // time was replaced.
        QCOMPARE(c->result()->challengeElapsedMs(), std::optional<qint64>(challenge.targetMs() + 60000));
        QCOMPARE(c->result()->timedStars(), std::optional<int>(0));
        // Zero stars do not pass the step, so the overlay asks for another try and offers no next
        // one.
        QVERIFY(!c->canPlayNext());
        QCOMPARE(label(screen->resultsOverlay(), QStringLiteral("memory-results-title")),
                 QStringLiteral("Try the time and accuracy targets again"));
        QVERIFY(!c->tickerRunning());
    }

    // Separates a failure worth retrying from final refusals. The server error keeps the result
    // waiting for another save, while the two refusals end the round as practice with a note.
    void completionFailures_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::newRow("server error") << QString() << "Your board is saved. Connect and retry to confirm XP and Revez."
                                      << std::optional<QString>();
        QTest::newRow("expired") << "REWARDS_SESSION_EXPIRED" << QString()
                                 << std::optional<QString>("Reward session expired. Your practice result is saved without XP or Revez.");
        QTest::newRow("paused") << "REWARDS_ACTION_UNAVAILABLE" << QString()
                                << std::optional<QString>("Rewards are paused. Your practice result is saved without XP or Revez.");
    }
    void completionFailures()
    {
        QFETCH(QString, code);
        QFETCH(QString, snack);
        QFETCH(std::optional<QString>, note);
        m_rig.storeAccount(kMgsLearner);
        const QString finish = QStringLiteral("/rewards/memory/finish");
        // The empty code stands for a bare 500 here, unlike in offlineStart, where it means a
        // dropped connection.
        m_rig.fake.failRoute(finish, code.isEmpty() ? FakeReply::empty(500) : FakeRewardsService::refusal(409, code));
        MemoryGameScreen *screen = open(arguments(1));
        MemoryGameScreenController *c = screen->controller();
        QVERIFY(m_rig.boardReady(screen));
        QVERIFY(m_rig.playThrough(screen));
        // The message column also chooses the path: rows with a message must go through "Retry
        // saving", the others reach the results on their own.
        if (!snack.isEmpty()) {
            QVERIFY(m_rig.until([c] { return c->failedResult().has_value() && !c->saving(); }));
            QCOMPARE(m_navigator->snackBarMessage(), snack);
            QVERIFY(button(screen, QStringLiteral("Retry saving")));
            // Neither callback may run before the result is saved, or the caller would hear of a
            // reward that is not confirmed.
            QVERIFY(m_calls.isEmpty());
            m_rig.fake.reset();
            m_rig.storeAccount(kMgsLearner);
            // The service forgot nothing it issued in this test: re-issue through the fake.
            m_rig.fake.knowMemoryBoard(c->rewardSession()->document());
            QTest::mouseClick(button(screen, QStringLiteral("Retry saving")), Qt::LeftButton);
        }
        QVERIFY(m_rig.resultShown(screen));
        QCOMPARE(c->rewardNote(), note);
        // One award after a successful retry, none after a refusal.
        QCOMPARE(m_rig.fake.totalAwards(), snack.isEmpty() ? 0 : 1);
        if (note)
            QCOMPARE(label(screen->resultsOverlay(), QStringLiteral("memory-results-note")), *note);
    }

    // Covers the gap between the two stores: the service has the finish, but the local write
    // fails. The retry must send the same round again without earning twice.
    void progressWriteFailsAfterTheFinish()
    {
        m_rig.storeAccount(kMgsLearner);
        // The failure is armed when the finish request arrives, so the earlier checkpoint writes
        // are not affected and the next write after it fails.
        m_rig.fake.beforeAnswer([](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/rewards/memory/finish")))
                SqliteWorker::failWriteForTesting(1);
        });
        MemoryGameScreen *screen = open(arguments(1));
        MemoryGameScreenController *c = screen->controller();
        QVERIFY(m_rig.boardReady(screen));
        QVERIFY(m_rig.playThrough(screen));
        QVERIFY(m_rig.until([c] { return c->failedResult().has_value() && !c->saving(); }));
        // Removed before retrying, because the second finish would otherwise arm another failure.
        m_rig.fake.beforeAnswer({});
        QTest::mouseClick(button(screen, QStringLiteral("Retry saving")), Qt::LeftButton);
        QVERIFY(m_rig.resultShown(screen));
        // Two finish requests but one award: repeating a finish for the same session must not pay
        // again.
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/finish")), 2);
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        const QVariantMap saved = document();
        QCOMPARE(saved.value("best_by_level").toMap().value("1").toMap().value("xp").toInt(), 10);
        QTRY_COMPARE(m_calls, (QStringList{"reward 10 1000", "completed 1"}));
    }

    // Leaving in mid-game waits for the save. A failed save keeps the player on the page, and a
    // successful one closes it without a result.
    void leavingMidGameSavesAndReturnsNothing()
    {
        MemoryGameScreen *screen = open(arguments(1, QString()));
        // The controller may go away with the page, so a guarded pointer turns null instead of
        // dangling.
        QPointer<MemoryGameScreenController> c = screen->controller();
        QVERIFY(m_rig.boardReady(screen));
        // No frames from here on, so no checkpoint of the board's own falls due; earlier ones end first
        // (the one task left is the test's wait for the page's result).
        QVERIFY2(detail::spinUntil([] { return ErrorZone::running() == 1; }, 10000), qPrintable(QString::number(ErrorZone::running())));
        // A failed save keeps the page with its message.
        SqliteWorker::failWriteForTesting(1);
        QTest::mouseClick(screen->hud()->backButton(), Qt::LeftButton);
        // If the page had closed after all, the pointer would be null and this wait would time
        // out, so it also proves that the page survived.
        QVERIFY(detail::spinUntil([c] { return c && !c->exiting(); }, 10000));
        QCOMPARE(m_navigator->snackBarMessage(), MemoryGameScreenController::kLeaveFailed);
        QCOMPARE(m_navigator->topPage(), screen);
        QVERIFY(c->saveFailed());
        // The system back runs the same save, which now goes through.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(m_rig.until([this] { return m_closed.has_value(); }));
        // An invalid value tells the caller that no next level was asked for, unlike
        // nextLevelAfterAGuestBoard.
        QVERIFY(!m_closed->isValid());
        const QVariantMap board = document(QStringLiteral("arcade_guest")).value("checkpoints").toMap().value("pictures").toMap();
        QCOMPARE(board.value("level").toInt(), 1);
        QVERIFY(board.value("session_id").toString().startsWith(QStringLiteral("memory_1_")));
    }

    // A guest has no reward round, yet a finished board still unlocks the next level, and the page
    // closes with level 1 + 1 = 2 as its result.
    void nextLevelAfterAGuestBoard()
    {
        MemoryGameScreen *screen = open(arguments(1, QString()));
        QVERIFY(m_rig.boardReady(screen));
        QVERIFY(m_rig.playThrough(screen));
        QVERIFY(m_rig.resultShown(screen));
        QVERIFY(screen->controller()->canPlayNext());
        QTest::mouseClick(button(screen->resultsOverlay(), QStringLiteral("Next level")), Qt::LeftButton);
        QVERIFY(m_rig.until([this] { return m_closed.has_value(); }));
        QCOMPARE(m_closed->value<MemoryGameScreenResult>().nextLevel, std::optional<int>(2));
    }

    // Destroying the page without going through the back button must still write the board.
    void closingTheBoardSavesItOnceMore()
    {
        MemoryGameScreen *screen = open(arguments(1, QString()));
        QVERIFY(m_rig.boardReady(screen));
        const QString sessionId = screen->controller()->sessionId();
        // The board's own saves so far end first; then the document is emptied.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 1; }, 10000));
        // With the document emptied, a board found later can have come from nowhere but the save
        // made on closing.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("arcade_guest"), kMgsGame,
                                                          [](const QVariantMap &) { return QVariantMap(); }));
        m_navigator.reset();
        // Zero rather than one, because the push ends with the navigator; the closing save has to
        // finish before the document is read.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        const QVariantMap board = document(QStringLiteral("arcade_guest")).value("checkpoints").toMap().value("pictures").toMap();
        QCOMPARE(board.value("session_id").toString(), sessionId);
    }

    void leavingTheForegroundPausesAndSaves()
    {
        MemoryGameScreen *screen = open(arguments(1, QString()));
        QVERIFY(m_rig.boardReady(screen));
        // Turns a card first, so the round is under way when the app goes inactive.
        m_rig.tap(screen, 0);
        // Emitting the signal drives the page's handler directly, with no need for a real window
        // change.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(screen->boardSurface()->isPaused());
        // Polls the document because the save runs in the background after the pause.
        QVERIFY(m_rig.until([this] { return !document(QStringLiteral("arcade_guest")).value("checkpoints").toMap().isEmpty(); }));
        const double elapsed = screen->controller()->game()->elapsed();
        m_rig.clock->advance(milliseconds(3000));
        // Three seconds pass on the clock while paused and the game time must not move, so time
        // away is not counted.
        QCOMPARE(screen->controller()->game()->elapsed(), elapsed);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!screen->boardSurface()->isPaused());
    }

    // A learner key with slashes and dots must stay one path segment, or the request would address
    // another learner's path.
    void learnerKeyTravelsAsOneSegment()
    {
        const QString learner = QStringLiteral("a/../b");
        m_rig.storeAccount(learner);
        MemoryGameScreen *screen = open(arguments(1, learner));
        MemoryGameScreenController *c = screen->controller();
        // Either outcome will do, since the request is what matters here and not whether the board
        // opens.
        QVERIFY(m_rig.until([c] { return c->ready() || (c->startError() && !c->starting()); }));
        const QList<FakeRequest> starts = m_rig.fake.requests(QStringLiteral("/rewards/memory/start"));
        QCOMPARE(starts.size(), 1);
        // The raw path is checked because a decoded one would show plain slashes, and the
        // difference between "a%2F..%2Fb" and "a/../b" would be lost.
        QVERIFY2(starts.first().rawPath.contains("a%2F..%2Fb"), starts.first().rawPath.constData());
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it for the test slots to be found.
KESTROVA_WIDGET_TEST_MAIN(MemoryGameScreenTest)

#include "memory_game_screen_test.moc"
