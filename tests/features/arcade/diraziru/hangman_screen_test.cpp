/*
 * Runs the hangman screen inside a real navigator, with key clicks, mouse clicks and app state
 * changes, and checks what it shows, what it stores and what it closes with. Pages are pushed by a
 * launched coroutine that ends when the page closes and leaves the returned value in
 * `m_closedWith`; meanwhile the tests turn the event loop until a condition holds. Every test
 * starts on its own database, preferences file and navigator, made in `init` and taken down by
 * `cleanup` in an order that lets running coroutines end first. Time comes from a manual clock and
 * the seed is fixed, so durations can be compared exactly.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "manual_clock.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/arcade/diraziru/diraziru_board.h"
#include "features/arcade/diraziru/diraziru_controller.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "features/arcade/diraziru/word_mystery_backdrop.h"
#include "features/arcade/diraziru/word_mystery_widgets.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/reduced_motion.h"
#include "kit/zori/zori_look.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
// The slug `kid-1` is the key under which the tests later look up saved progress. The default list
// differs from the `HANGL` one that `Launch::read` falls back to, so a test can tell that the path
// came from the arguments.
QVariantMap hsDashboard(const QString &list = QStringLiteral("assets/HANGH/LISTE.TXT"))
{
    return QVariantMap{{"student", QVariantMap{{"slug", "kid-1"}, {"name", "Ana"}}}, {"hangmanPath", list}, {"level", "High School"}};
}

// Matches the whole text, case included. `isVisibleTo(root)` asks whether something between the
// widget and `root` hides it, so the answer does not depend on `root` itself being on screen.
bool hsShows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    // Buttons count by accessible name as well as by text, so one that only paints a picture can
    // still be found.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if ((button->accessibleName() == text || button->text() == text) && button->isVisibleTo(root))
            return true;
    }
    return false;
}

// Returns the first match in child order, or null when none is visible, which lets a wait use the
// pointer as its condition.
QAbstractButton *hsButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if ((button->accessibleName() == text || button->text() == text) && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

// The learner's store, whose checkpoint saves fail while `failSaves` is set.
class HsFlakyStore : public DiraziruProgressStore
{
public:
    // The key is the learner's, as in the base store, so what is saved while `failSaves` is off
    // lands in the same row the screen would use.
    explicit HsFlakyStore(QString key) : DiraziruProgressStore(std::move(key)) {}
    bool failSaves = false;
    QCoro::Task<> saveCheckpoint(QVariantMap checkpoint) const override
    {
        // Read at each save, so a test holding the shared store can break and mend it while the
        // page is using it. The throw happens inside the coroutine and reaches whoever awaits the
        // task, not the plain call.
        if (failSaves)
            throw StateError(QStringLiteral("The disk is full."));
        co_await DiraziruProgressStore::saveCheckpoint(std::move(checkpoint));
    }
};
} // namespace

class HangmanScreenTest : public QObject
{
    Q_OBJECT
private:
    FakeRewardsService m_fake;
    // Optional because it is filled only in `initTestCase`, once the fake service can tell its
    // origin, and emptied in `cleanupTestCase`.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Navigator> m_navigator;
    ManualClock m_clock;
    // What the page closed with.
    std::optional<QVariant> m_closedWith;

    // Ends only when the page has closed, which gives `m_closedWith` three states: empty while the
    // page is open, an invalid variant when it closed with nothing, and a valid one when it
    // returned a result.
    QCoro::Task<> pushAndKeep(QWidget *page, QVariant arguments)
    {
        m_closedWith = co_await m_navigator->push(page, RouteSettings{QStringLiteral("/hangman"), arguments});
    }

    // The screen inside a page of its own, as the arcade's page and a stage's frame hold it.
    HangmanScreen *pushFramed(bool backReachesContent)
    {
        // Cleared before the push, so a value seen later can only come from this page.
        m_closedWith.reset();
        HangmanScreenInputs inputs;
        inputs.preferences = m_preferences.get();
        inputs.stopwatch = m_clock.stopwatch();
        inputs.seed = 11;
        auto *frame = new QWidget;
        // The screen is a child of the frame and the frame is what gets pushed, so the navigator's
        // top page is the frame and never the screen itself.
        auto *page = new HangmanScreen(std::move(inputs), frame);
        (new QVBoxLayout(frame))->addWidget(page);
        // Set before the push, so the frame already has its back behaviour when it becomes the top
        // page.
        Navigator::setBackReachesContent(frame, backReachesContent);
        ErrorZone::launch(pushAndKeep(frame, hsDashboard()));
        return page;
    }

    // The second pass picks up work that handlers of the first left queued, such as a view rebuilt
    // after a signal.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Gives up after 10 seconds and returns false. Conditions that look at the view call
    // `settle()` themselves, so each try sees an updated page.
    static bool waitFor(const std::function<bool()> &condition) { return detail::spinUntil(condition, 10000); }

    // Opens the page and waits until its body shows something other than loading.
    HangmanScreen *open(HangmanScreenInputs inputs, const QVariant &arguments)
    {
        m_closedWith.reset();
        inputs.preferences = m_preferences.get();
        // A stopwatch given by the caller is kept; otherwise play time follows `m_clock` and
        // stands still until a test advances it.
        if (!inputs.stopwatch)
            inputs.stopwatch = m_clock.stopwatch();
        inputs.seed = 11;
        auto *page = new HangmanScreen(std::move(inputs));
        // The push is launched rather than awaited, since awaiting it would block until the page
        // closed.
        ErrorZone::launch(pushAndKeep(page, arguments));
        // `QVERIFY` returns without a value when it fails, which does not compile in a function
        // returning a pointer, so it sits in a lambda of its own. A timeout is recorded as a
        // failure and leaves the lambda only.
        [&] { QVERIFY(waitFor([page] {
            settle();
            const QString view = page->view();
            return view != QLatin1String("starting") && view != QLatin1String("loading");
        })); }();
        settle();
        return page;
    }

    // Types every missing letter of the word in play with key clicks.
    static bool typeWord(HangmanScreen *page)
    {
        DiraziruController *game = page->controller();
        const QString word = game->engine().word();
        for (const QChar character : word) {
            const QString letter(character);
            // Each distinct letter is typed once: for "level" the keys are l, e and v, and the
            // later e and l are skipped as already guessed. Signs that are no letters are passed
            // over, and nothing is typed once the round is over.
            if (!DiraziruController::isLetter(letter) || game->engine().guessedLetters().contains(letter) || game->over())
                continue;
            // The game may still be busy with the letter before, so each key waits until a guess
            // is accepted again.
            if (!waitFor([game] { return game->canGuess(); }))
                return false;
            QTest::keyClicks(page, letter);
            // Waiting for the letter to arrive among the guesses keeps the next turn of the loop
            // from judging by an old set.
            if (!waitFor([game, letter] { return game->engine().guessedLetters().contains(letter); }))
                return false;
        }
        // The result view alone is not enough: `finishing()` must have ended too, so callers can
        // leave or go on right after this returns true.
        return waitFor([page] {
            settle();
            return page->view() == QLatin1String("result") && !page->controller()->finishing();
        });
    }

    // How `area` of `widget` reads in the navigator's picture: its strongest pixel against the
    // median colour of the area, the ground its words stand on.
    double readsOnItsGround(QWidget *widget, const QRect &area) const
    {
        // The whole navigator is grabbed, not the widget, because the ground behind the words may
        // be painted by a parent or the backdrop.
        const QImage picture = m_navigator->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The box is moved into the navigator's coordinates and then used as pixel positions,
        // which holds at a device pixel ratio of 1.
        const QRect box(widget->mapTo(m_navigator.get(), area.topLeft()), area.size());
        QList<int> reds, greens, blues;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                reds.append(qRed(pixel));
                greens.append(qGreen(pixel));
                blues.append(qBlue(pixel));
            }
        }
        // An empty area gives 1, the lowest contrast ratio there is, so a check against 4.5 fails
        // instead of passing on nothing.
        if (reds.isEmpty())
            return 1;
        const auto median = [](QList<int> &values) {
            // `nth_element` puts only the middle value in place, which is enough here and cheaper
            // than a full sort. With four values it takes index 2, the upper of the two middle
            // ones.
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            return values.at(values.size() / 2);
        };
        // Each channel has its own median, so the result is the ground colour as long as the
        // letters cover less than half of the area.
        const QColor ground(median(reds), median(greens), median(blues));
        // The strongest pixel is taken because smoothed letter edges are blends of ink and ground;
        // only the core of a stroke shows the real text colour.
        double strongest = 1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                strongest = std::max(strongest, contrastRatio(QColor(picture.pixel(x, y)), ground));
        }
        return strongest;
    }

    // Plays through the controller instead of the keyboard and awaits each guess. Unlike
    // `typeWord` it does not wait for the round to finish saving, so callers wait for the result
    // or its view themselves.
    static void solve(DiraziruController *game)
    {
        // Loops over a copy of the word, so the loop does not depend on the engine's own string
        // while guesses change the game. Repeated letters are guessed again unless the round has
        // ended.
        for (const QChar character : QString(game->engine().word())) {
            if (!game->over())
                awaitTask(game->guess(QString(character)));
        }
    }

    // The store borrows the preferences of the running test, so pages holding it have to go before
    // `m_preferences` does; `cleanup` keeps that order.
    std::shared_ptr<ArcadeDiraziruPracticeStore> practice(const ArcadeDiraziruSelection &selection)
    {
        return std::make_shared<ArcadeDiraziruPracticeStore>([]() -> QCoro::Task<> { co_return; }, QStringLiteral("stage:1"), selection.key(),
                                                             QStringLiteral("scope"), QStringLiteral("kid-1"), m_preferences.get());
    }

private Q_SLOTS:
    // The app is pointed at the fake service once for all tests; `init` clears the service's own
    // state before each one.
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    // The order matters: the database is opened before the reward session starts, and the
    // preferences exist before any page takes their pointer.
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        // Two seconds is well under the 10 seconds of `waitFor`, so a request that gets no answer
        // ends before the test waiting on it gives up.
        timing.requestLimit = std::chrono::milliseconds(2000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        // The home page lies under whatever a test pushes, so closing the pushed page always
        // leaves a page to return to.
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; }}},
                                                  QStringLiteral("/home"));
        m_navigator->resize(1000, 900);
        // Shown for real, because some tests ask `isVisible()`, send mouse clicks and read painted
        // pixels.
        m_navigator->show();
    }

    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        // The navigator goes first and takes its pages with it, while the preferences and database
        // they use still exist.
        m_navigator.reset();
        // Launched coroutines may still be saving. They have to end before the preferences, folder
        // and database below are destroyed.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_preferences.reset();
        m_dir.reset();
        m_fixture.reset();
        // These objects are shared by the whole process, so anything left in them would reach the
        // next test.
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        ReducedMotion::setForTesting(std::nullopt);
    }

    // Each row gives raw route arguments with the learner key and word list they must turn into.
    // `HANGL/LISTE.TXT` is the list used when none is given.
    void routeArguments_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("list");
        QTest::newRow("not a map") << QVariant(QStringLiteral("kid-1")) << "arcade_guest" << "assets/HANGL/LISTE.TXT";
        // A bare number is no slug, so it gets a prefix: id 42 becomes `arcade_player:42`.
        QTest::newRow("only an id") << QVariant(QVariantMap{{"student", QVariantMap{{"id", 42}}}}) << "arcade_player:42" << "assets/HANGL/LISTE.TXT";
        // Blank counts as missing: the slug of two spaces is skipped, " kid-2 " is used with its
        // spaces cut off, and the path of one space falls back to the default list.
        QTest::newRow("a blank slug passed over")
            << QVariant(QVariantMap{{"student", QVariantMap{{"slug", "  "}, {"student_slug", " kid-2 "}}}, {"hangmanPath", " "}}) << "kid-2"
            << "assets/HANGL/LISTE.TXT";
        // With a slug both on the route and in the student record, the route's wins, and a given
        // list is kept as it is.
        QTest::newRow("the route's slug first")
            << QVariant(QVariantMap{{"studentSlug", "kid-3"}, {"student", QVariantMap{{"slug", "other"}}}, {"hangmanPath", "assets/HANGL/LIST.TXT"}})
            << "kid-3" << "assets/HANGL/LIST.TXT";
        // Here `student` is text and not a map, so the arguments themselves are searched and the
        // student number is taken without a prefix.
        QTest::newRow("the arguments as the record") << QVariant(QVariantMap{{"studentNumber", "S-9"}, {"student", "x"}}) << "S-9"
                                                     << "assets/HANGL/LISTE.TXT";
    }
    void routeArguments()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, learner);
        QFETCH(QString, list);
        const HangmanScreen::Launch launch = HangmanScreen::Launch::read(arguments);
        QCOMPARE(launch.studentKey, learner);
        QCOMPARE(launch.wordList, list);
    }

    void theDashboardsLearnerPlaysByTypedKeys()
    {
        HangmanScreen *page = open({}, hsDashboard());
        QCOMPARE(page->view(), QStringLiteral("board"));
        QCOMPARE(page->hangmanPath(), QStringLiteral("assets/HANGH/LISTE.TXT"));
        QCOMPARE(page->level().toString(), QStringLiteral("High School"));
        QCOMPARE(page->launch().studentKey, QStringLiteral("kid-1"));
        QVERIFY(page->controller()->hasRewards());
        QVERIFY(hsShows(page, QStringLiteral("DOD-UDUVO REDAV")));
        // The light galaxy sky of the mystery's expedition, behind Sen text.
        auto *backdrop = page->findChild<WordMysteryBackdrop *>();
        QVERIFY(backdrop && backdrop->galaxy());
        QVERIFY(backdrop->galaxy()->sky().light());
        QCOMPARE(backdrop->galaxy()->sky().colour(), ZoraluneExpedition::find(QStringLiteral("hangman"))->accent());
        // The stage line exists on the page but stays hidden when no stage was passed in.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("stage-progress"))->isVisibleTo(page));
        QVERIFY(page->hasFocus());
        // Kept before play, since the engine moves on to another word with the next round.
        const QString first = page->controller()->engine().word();
        QVERIFY(typeWord(page));
        QVERIFY(hsShows(page, QStringLiteral("Zaz-velous!")));
        QVERIFY(hsShows(page, first.toUpper()));
        QTest::mouseClick(hsButton(page, QStringLiteral("Next word")), Qt::LeftButton);
        QVERIFY(waitFor([page] {
            settle();
            return page->view() == QLatin1String("board");
        }));
        QVERIFY(page->controller()->engine().guessedLetters().isEmpty() || !page->controller()->over());
    }

    // Only Shift may accompany a letter. The other modifiers belong to shortcuts, and a held key
    // must not guess again and again.
    void typedKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("played");
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false << true;
        QTest::newRow("control") << int(Qt::ControlModifier) << false << false;
        QTest::newRow("meta") << int(Qt::MetaModifier) << false << false;
        QTest::newRow("alt") << int(Qt::AltModifier) << false << false;
        QTest::newRow("auto-repeat") << int(Qt::NoModifier) << true << false;
    }
    void typedKeys()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, played);
        HangmanScreen *page = open({}, hsDashboard());
        DiraziruController *game = page->controller();
        QVERIFY(waitFor([game] { return game->canGuess(); }));
        const QString letter = QStringLiteral("e");
        // Built by hand because the `QTest` key helpers cannot mark a press as auto-repeat, and
        // because the event has to be looked at after delivery.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::KeyboardModifiers(modifiers),
                        modifiers & Qt::ShiftModifier ? QStringLiteral("E") : letter, repeat);
        QApplication::sendEvent(page, &press);
        // An event left unaccepted travels on to the parent widgets, which is how a shortcut still
        // reaches the app.
        QCOMPARE(press.isAccepted(), played);
        settle();
        QVERIFY(waitFor([game] { return !game->finishing() && game->canGuess(); }) || game->over());
        // The guess is stored in lower case, so the "E" sent with Shift is found as "e".
        QCOMPARE(game->engine().guessedLetters().contains(letter), played);
        // A key that is no letter is left to the app.
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QApplication::sendEvent(page, &digit);
        QVERIFY(!digit.isAccepted());
    }

    // A selection with a practice store plays without rewards: the round still reaches a result,
    // but it is marked `practiceOnly` and shows no XP.
    void practiceWithoutRewardsEarnsNothing()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        HangmanScreenInputs inputs;
        inputs.selection = selection;
        inputs.store = practice(selection);
        HangmanScreen *page = open(inputs, QVariantMap{{"arcade", true}, {"studentSlug", "kid-1"}});
        QVERIFY(!page->controller()->hasRewards());
        // Only the end of the line is compared, as the text before it depends on the content
        // chosen.
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("zaz-content"))->text().endsWith(QStringLiteral("Practice only · no Revez rewards")));
        solve(page->controller());
        QVERIFY(waitFor([page] {
            settle();
            return page->view() == QLatin1String("result");
        }));
        QVERIFY(page->controller()->result()->extra.value("practiceOnly").toBool());
        QVERIFY(hsShows(page, QStringLiteral("Practice complete")));
        QVERIFY(hsShows(page, QStringLiteral("XP earned: 0")));
    }

    void leavingSavesAndReturnsTheLastResult()
    {
        // The test keeps its share of the store so it can switch `failSaves` while the page is
        // open.
        auto store = std::make_shared<HsFlakyStore>(QStringLiteral("kid-1"));
        HangmanScreenInputs inputs;
        inputs.store = store;
        HangmanScreen *page = open(inputs, hsDashboard());
        DiraziruController *game = page->controller();
        auto *back = page->findChild<WordMysteryIconButton *>(QStringLiteral("hangman-back"));
        QVERIFY(back->isEnabled());
        const QString word = game->engine().word();

        // A failed save keeps the page, with its message, and the game goes on.
        store->failSaves = true;
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(waitFor([this] { return m_navigator->snackBarMessage() == HangmanScreen::kSaveFailed; }));
        // After the failure the page must be as before: no longer leaving, the game active, still
        // on top and nothing returned.
        QVERIFY(!page->leaving());
        QVERIFY(game->active());
        QCOMPARE(m_navigator->topPage(), page);
        QVERIFY(!m_closedWith);
        store->failSaves = false;

        // While the word is being finished the back move is refused.
        bool sawFinishing = false;
        connect(game, &DiraziruController::changed, this, [&, page, game, back] {
            // Queued so the check runs after the screen's own handlers of `changed` have had their
            // turn and the back button is up to date.
            QMetaObject::invokeMethod(
                this,
                [&, page, game, back] {
                    // By the time the queued call runs the word may already be finished, so such
                    // calls pass without checking. `sawFinishing` then proves that at least one
                    // came in time.
                    if (!game->finishing())
                        return;
                    sawFinishing = true;
                    QVERIFY(!back->isEnabled());
                    m_navigator->maybePop();
                    QCOMPARE(m_navigator->topPage(), page);
                },
                Qt::QueuedConnection);
        });
        QVERIFY(typeWord(page));
        QVERIFY(sawFinishing);
        // The lambda refers to locals of this test, and the leave below may emit `changed` again.
        disconnect(game, nullptr, this, nullptr);

        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(waitFor([this] { return m_closedWith.has_value(); }));
        QVERIFY(m_closedWith->canConvert<ArcadeGameResult>());
        const ArcadeGameResult result = m_closedWith->value<ArcadeGameResult>();
        QVERIFY(result.won);
        // The result is that of the word on the board when the page opened, so the failed save
        // neither lost nor replaced the round.
        QCOMPARE(result.extra.value("word").toString(), word);
    }

    // Inside a page of its own (as an arcade stage's frame holds it), finishing closes that page.
    void finishingInsideAFrameClosesTheFrame()
    {
        HangmanScreen *page = pushFramed(false);
        QWidget *frame = page->parentWidget();
        QVERIFY(waitFor([page] {
            settle();
            const QString view = page->view();
            return view != QLatin1String("starting") && view != QLatin1String("loading");
        }));
        QVERIFY(typeWord(page));
        QAbstractButton *finish = nullptr;
        for (QPushButton *button : page->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Finish playing") && button->isVisible())
                finish = button;
        }
        QVERIFY(finish);
        QTest::mouseClick(finish, Qt::LeftButton);
        QVERIFY(waitFor([this] { return m_closedWith.has_value(); }));
        // The frame may be gone by now, so its address is only compared and never followed.
        QVERIFY(m_navigator->topPage() != frame);
        QVERIFY(m_closedWith->canConvert<ArcadeGameResult>());
        QVERIFY(m_closedWith->value<ArcadeGameResult>().won);
    }

    // Inside the arcade's page around it (a page handing the back move to its content), the
    // window's back move leaves through the game: play stops, the round is saved, the page closes.
    void theWindowsBackInsideAWrappingPageSavesFirst()
    {
        HangmanScreen *page = pushFramed(true);
        // The controller is tested for null first, since this starts right after the push, without
        // the wait that `open` does.
        QVERIFY(waitFor([page] { return page->controller() && page->controller()->canGuess(); }));
        DiraziruController *game = page->controller();
        // The first letter of the word is a right guess, so the round stays open with something
        // worth saving.
        const QString letter(game->engine().word().at(0));
        QTest::keyClicks(page, letter);
        QVERIFY(waitFor([game, letter] { return game->engine().guessedLetters().contains(letter) && game->canGuess(); }));
        QVERIFY(m_navigator->maybePop());
        // Checked straight after the back move, with no events run in between: play stops at once,
        // while the save and the close follow later.
        QVERIFY(!game->active());
        QVERIFY(waitFor([this] { return m_closedWith.has_value(); }));
        const QVariantMap saved = awaitTask(ArcadeRows::getGameProgress(QStringLiteral("kid-1"), DiraziruProgressStore::kGameId));
        QVERIFY(saved.value(QStringLiteral("checkpoint")).toMap().value(QStringLiteral("word")).isValid());
    }

    void leavingWithoutARoundReturnsNothing()
    {
        HangmanScreen *page = open({}, hsDashboard());
        QVERIFY(m_navigator->maybePop());
        QVERIFY(waitFor([this] { return m_closedWith.has_value(); }));
        // The page did close, as the wait above shows, but with an invalid variant, because no
        // round was finished.
        QVERIFY(!m_closedWith->isValid());
        Q_UNUSED(page);
    }

    void theBackgroundStopsTheClockAndSaves()
    {
        HangmanScreen *page = open({}, hsDashboard());
        DiraziruController *game = page->controller();
        QVERIFY(waitFor([game] { return game->canGuess(); }));
        const QString word = game->engine().word();
        QTest::keyClicks(page, QString(word.at(0)));
        QVERIFY(waitFor([game, word] { return game->engine().guessedLetters().contains(QString(word.at(0))) && game->canGuess(); }));
        // Two seconds of play before the pause, 30 while suspended and one after: only 2 + 1
        // count, giving the 3000 ms compared at the end. Typing adds nothing, as the clock moves
        // only here.
        m_clock.advance(std::chrono::seconds(2));
        // Qt's signal is emitted by hand, so the screen reacts as it would to a real change of
        // state while the test process stays in front.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        QVERIFY(!game->active());
        // The clock stops at once but the checkpoint is written in the background, so the row is
        // read again until it holds a word.
        QVERIFY(waitFor([] {
            const QVariantMap saved = awaitTask(ArcadeRows::getGameProgress(QStringLiteral("kid-1"), DiraziruProgressStore::kGameId));
            return saved.value(QStringLiteral("checkpoint")).toMap().value(QStringLiteral("word")).isValid();
        }));
        m_clock.advance(std::chrono::seconds(30));
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(game->active());
        m_clock.advance(std::chrono::seconds(1));
        QVERIFY(typeWord(page));
        QCOMPARE(game->result()->durationMs, 3000);
    }

    // A stage as the kid hub holds it, inside a page of the family look, whose rules for every label
    // (near-white words) and every button (a 48 px minimum, 20 px sides) reach into the mystery: the
    // stage's line reads on the mystery's light sky and the ten keys of a row stand side by side.
    void aStageReadsInsideTheFamilyLook()
    {
        // Built by hand rather than with `open`, because the screen has to sit inside a frame that
        // already carries the family look.
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        HangmanScreenInputs inputs;
        inputs.selection = selection;
        inputs.store = practice(selection);
        inputs.arcadeStage = QVariantMap{{"track", 1}, {"level", 1}};
        inputs.preferences = m_preferences.get();
        inputs.stopwatch = m_clock.stopwatch();
        inputs.seed = 11;
        auto *frame = new QWidget;
        ZoriLook::applyTo(frame);
        auto *page = new HangmanScreen(std::move(inputs), frame);
        (new QVBoxLayout(frame))->addWidget(page);
        ErrorZone::launch(pushAndKeep(frame, QVariantMap{{"arcade", true}, {"studentSlug", "kid-1"}}));
        QVERIFY(waitFor([page] {
            settle();
            return page->view() == QLatin1String("board") && !page->findChildren<WordMysteryKey *>().isEmpty();
        }));
        // Laying out one widget can ask the one around it to lay out again, so several passes let
        // nested layouts reach their final sizes before anything is measured.
        for (int level = 0; level < 5; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        auto *line = page->findChild<QLabel *>(QStringLiteral("stage-progress"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Word 1 / 10"));
        // Only the width the text takes is measured, from the left edge, as the label itself may
        // stretch far beyond its words.
        const QRect words(QPoint(0, 0), QSize(line->fontMetrics().horizontalAdvance(line->text()), line->height()));
        const double stageLine = readsOnItsGround(line, words.intersected(line->rect()));
        // 4.5 : 1 is the contrast that the WCAG asks of normal-sized text at level AA.
        QVERIFY2(stageLine >= 4.5, qPrintable(QStringLiteral("the stage's line reads %1 : 1").arg(stageLine, 0, 'f', 2)));

        const QList<WordMysteryKey *> keys = page->findChildren<WordMysteryKey *>();
        // Starts at the second key so each is compared with the one before it. A key must also lie
        // within its parent, or a row too wide for the page would be cut off without any overlap.
        for (qsizetype at = 1; at < keys.size(); ++at) {
            const QRect before = keys.at(at - 1)->geometry();
            const QRect key = keys.at(at)->geometry();
            QVERIFY2(!before.intersects(key), qPrintable(QStringLiteral("%1 lies over %2").arg(keys.at(at)->text(), keys.at(at - 1)->text())));
            QVERIFY(keys.at(at)->parentWidget()->rect().contains(key));
        }

        // The word's result card: its quiet way out reads on the card's white.
        solve(page->controller());
        QAbstractButton *finish = nullptr;
        QVERIFY(waitFor([&] {
            settle();
            // Looked up anew on each try, since the result card is only there once the word has
            // ended.
            finish = hsButton(page, QStringLiteral("Finish playing"));
            return page->view() == QLatin1String("result") && finish && finish->isVisible();
        }));
        for (int level = 0; level < 5; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double finishing = readsOnItsGround(finish, finish->rect());
        QVERIFY2(finishing >= 4.5, qPrintable(QStringLiteral("\"Finish playing\" reads %1 : 1").arg(finishing, 0, 'f', 2)));
    }

    void aFailedStageReportIsRetriedOnce()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        int reports = 0;
        HangmanScreenInputs inputs;
        inputs.selection = selection;
        inputs.store = practice(selection);
        inputs.arcadeStage = QVariantMap{{"track", 1}, {"level", 1}};
        // Rejects a report that is not a complete stage, fails the first good one and accepts the
        // second, so the retry button has exactly one failure to mend.
        inputs.onComplete = [&reports](ArcadeGameResult result) -> QCoro::Task<> {
            ++reports;
            if (!result.extra.value("stageComplete").toBool())
                throw StateError(QStringLiteral("Not a complete stage."));
            if (reports == 1)
                throw StateError(QStringLiteral("The stage could not be stored."));
            co_return;
        };
        HangmanScreen *page = open(inputs, QVariantMap{{"arcade", true}, {"studentSlug", "kid-1"}});
        DiraziruController *game = page->controller();
        QVERIFY(hsShows(page, QStringLiteral("Word 1 / 10")));
        // Ten words make the stage. A new round follows only the first nine, because the tenth
        // completes the stage and sets off the report.
        for (int word = 0; word < 10; ++word) {
            solve(game);
            // The next round must not start while the last word is still being finished.
            QVERIFY(waitFor([game] { return game->result() && !game->finishing(); }));
            if (word < 9)
                awaitTask(game->newRound());
        }
        QVERIFY(waitFor([page] {
            settle();
            return page->reportError().has_value();
        }));
        QCOMPARE(reports, 1);
        QVERIFY(hsShows(page, HangmanScreen::kReportFailed));
        QVERIFY(hsShows(page, QStringLiteral("Return to stages")));
        QVERIFY(hsShows(page, QStringLiteral("Word 10 / 10")));
        QTest::mouseClick(hsButton(page, QStringLiteral("Retry saving stage")), Qt::LeftButton);
        // One round is noted as reported although the callback ran twice, since the failed attempt
        // does not count.
        QVERIFY(waitFor([page] { return page->reportedRounds().size() == 1; }));
        QCOMPARE(reports, 2);
        // Saving again and pausing and resuming each give the screen a chance to report once more;
        // the count has to stay at 2.
        awaitTask(game->retrySave());
        game->setActive(false);
        game->setActive(true);
        settle();
        QCOMPARE(reports, 2);
        QVERIFY(!hsShows(page, HangmanScreen::kReportFailed));
    }

    // Finishing while the completed stage is still being handed to the opener waits for it: the
    // stage's frame closes only once the report ended, and the report is made once.
    void finishingWaitsForTheStagesReport()
    {
        m_closedWith.reset();
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        // Stays open until `complete()` is called, so the test decides how long the report takes.
        // The callback awaits a copy, which shares the same outcome.
        SharedResult<> held;
        int reports = 0;
        bool reported = false;
        HangmanScreenInputs inputs;
        inputs.preferences = m_preferences.get();
        inputs.stopwatch = m_clock.stopwatch();
        inputs.seed = 11;
        inputs.selection = selection;
        inputs.store = practice(selection);
        inputs.arcadeStage = QVariantMap{{"track", 1}, {"level", 1}};
        inputs.onComplete = [&](ArcadeGameResult) -> QCoro::Task<> {
            ++reports;
            co_await SharedResult<>(held);
            reported = true;
        };
        auto *frame = new QWidget;
        auto *page = new HangmanScreen(std::move(inputs), frame);
        (new QVBoxLayout(frame))->addWidget(page);
        ErrorZone::launch(pushAndKeep(frame, QVariantMap{{"arcade", true}, {"studentSlug", "kid-1"}}));
        QVERIFY(waitFor([page] {
            settle();
            return page->view() == QLatin1String("board");
        }));
        DiraziruController *game = page->controller();
        for (int word = 0; word < 10; ++word) {
            solve(game);
            QVERIFY(waitFor([game] { return game->result() && !game->finishing(); }));
            if (word < 9)
                awaitTask(game->newRound());
        }
        // The count shows that the report has begun; it cannot end yet, as it hangs on `held`.
        QVERIFY(waitFor([page, &reports] {
            settle();
            return reports == 1 && hsButton(page, QStringLiteral("Finish playing"));
        }));
        QTest::mouseClick(hsButton(page, QStringLiteral("Finish playing")), Qt::LeftButton);
        // There is no event to wait for when nothing should happen, so the loop is turned a fixed
        // number of times to give an early close the chance to show itself.
        for (int i = 0; i < 20; ++i)
            settle();
        QVERIFY(!m_closedWith);
        QCOMPARE(m_navigator->topPage(), frame);

        held.complete();
        QVERIFY(waitFor([this] { return m_closedWith.has_value(); }));
        // Set as the callback's last step, so the report ran to its end and was not dropped when
        // the page closed.
        QVERIFY(reported);
        QCOMPARE(reports, 1);
        QVERIFY(m_navigator->topPage() != frame);
        QVERIFY(m_closedWith->value<ArcadeGameResult>().extra.value("stageComplete").toBool());
    }

    void aWordListOutsideTheAssetsIsNotRead()
    {
        // The file exists and can be read, so the retry view comes from where it lies and not from
        // a missing file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("secret\n");
        // Closing flushes the text to disk before the page is opened on this path.
        file.close();
        HangmanScreen *page = open({}, QVariantMap{{"hangmanPath", path}});
        // Reading the arguments keeps the path as given; it is turned down later, when the list is
        // loaded, and the engine is left without a word.
        QCOMPARE(page->launch().wordList, path);
        QCOMPARE(page->view(), QStringLiteral("retry"));
        QVERIFY(page->controller()->engine().word().isEmpty());
        QVERIFY(hsShows(page, QStringLiteral("Try again")));
    }
};

// Supplies `main` for the test class. The `.moc` include has to follow the class, because a
// `Q_OBJECT` class declared in a `.cpp` file needs its generated code compiled into that same
// file.
KESTROVA_WIDGET_TEST_MAIN(HangmanScreenTest)
#include "hangman_screen_test.moc"
