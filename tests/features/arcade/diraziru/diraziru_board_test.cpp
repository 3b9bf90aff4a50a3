/*
 * Builds the word game's widgets around real controllers and checks the texts, sizes and button
 * states they show. A controller is loaded from a one-word list in the test's resource bundle,
 * guesses are awaited on it, and a board is then built from its state. Result cards need no
 * controller, since they take a plain input structure. Widgets are found by object name or by
 * shown text, so renaming either one breaks these tests. The bundle root, the reduced-motion
 * switch and the database are set up anew for each test and cleared afterwards.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/arcade/diraziru/diraziru_board.h"
#include "features/arcade/diraziru/diraziru_controller.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/arcade/diraziru/word_mystery_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/preferences.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
ArcadeGameResult boardResult(bool won, int wrong, QVariantMap extra = {}, qint64 durationMs = 12000)
{
    ArcadeGameResult result;
    result.won = won;
    result.wrongGuesses = wrong;
    result.durationMs = durationMs;
    // Inserted last, so the word is comet even if the caller's map has another; the cards show it
    // in capitals.
    extra.insert(QStringLiteral("word"), QStringLiteral("comet"));
    result.extra = extra;
    return result;
}

// Matches whole texts, not parts of them. Buttons also match by accessible name, and whether the
// widget is visible on screen plays no part.
bool boardShows(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == text || button->text() == text)
            return true;
    }
    return false;
}

// What `root` shows (labels, buttons and their names) that is an English text of the arcade table.
QStringList englishArcadeTexts(QWidget *root)
{
    QSet<QString> english;
    for (const ArcadeCopy::Row &row : ArcadeCopy::table()) {
        // A text that is the same in both languages says nothing about which one is shown, so it
        // is left out and cannot cause a false hit.
        if (row.english != row.afrikaans)
            english.insert(row.english);
    }
    QStringList shown;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        shown << widget->accessibleName();
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown << button->text();
    }
    QStringList found;
    for (const QString &text : std::as_const(shown)) {
        // The comparison is exact, so a text with numbers filled in does not match its table
        // entry. Such lines need their own checks.
        if (english.contains(text) && !found.contains(text))
            found << text;
    }
    return found;
}

QString statValue(QWidget *root, const QString &label)
{
    for (WordMysteryStat *stat : root->findChildren<WordMysteryStat *>()) {
        if (stat->label() == label)
            return stat->value();
    }
    // Differs from an empty value, so a stat that is absent fails the comparison with a clear
    // text.
    return QStringLiteral("<none>");
}
} // namespace

class DiraziruBoardTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_db;
    ManualClock m_clock;

    // A word-list game over a one-word list of the test bundle, loaded.
    std::unique_ptr<DiraziruController> game(const QString &list)
    {
        // The generator has a fixed seed and the stopwatch comes from the manual clock, so neither
        // chance nor real time affects a run. For "MOON" the list path is assets/HANGL/MOON.TXT.
        auto controller = std::make_unique<DiraziruController>(
            std::nullopt, std::nullopt, [](const QString &) {}, std::nullopt, false,
            std::make_shared<DiraziruProgressStore>(QStringLiteral("kid-1")),
            QStringLiteral("assets/HANGL/") + list + QStringLiteral(".TXT"), m_clock.stopwatch(), QRandomGenerator(3));
        // Loading is asynchronous; waiting here means callers can read the word or guess at once.
        awaitTask(controller->load());
        return controller;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<DatabaseFixture>();
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/diraziru_board"));
        // Widgets skip their entrance animation, so sizes and states can be checked right after
        // construction.
        ReducedMotion::setForTesting(true);
    }
    void cleanup()
    {
        // Background work may still be running when a test ends. It has to finish before the
        // bundle root and the database below are taken away; after ten seconds the test fails
        // instead.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        AssetManifestCache::setBundleRootForTesting({});
        ReducedMotion::setForTesting(std::nullopt);
        m_db.reset();
    }

    void marksShowFromTheStartAndCountForNothing()
    {
        auto controller = game(QStringLiteral("MARKS"));
        // The word has 14 characters, of which the hyphen in slot 4 and the apostrophe in slot 6
        // are no letters. That leaves the 12 that the count and the progress line use.
        QCOMPARE(controller->engine().word(), QStringLiteral("jack-o'lantern"));
        DiraziruGameContent board(*controller, 1000);
        board.resize(1000, 900);
        QVERIFY(board.wide());
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("letter-count"))->text(), QStringLiteral("12 letters"));
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("word-slot-4"))->text(), QStringLiteral("-"));
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("word-slot-6"))->text(), QStringLiteral("'"));
        // Slots are numbered from 0 in object names but from 1 in the text read aloud.
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("word-slot-0"))->accessibleName(), QStringLiteral("Hidden letter 1"));
        QCOMPARE(board.findChild<QProgressBar *>(QStringLiteral("found-bar"))->value(), 0);
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("found-line"))->text(), QStringLiteral("0 of 12 letters found"));
        QCOMPARE(statValue(&board, QStringLiteral("Guesses")), QStringLiteral("0"));
        QVERIFY(boardShows(&board, QStringLiteral("You can also type on your keyboard.")));

        awaitTask(controller->guess(QStringLiteral("a")));
        // A new board built after the guess must show it, so the state comes from the controller.
        // The letter a stands in slots 1 and 8, hence 2 of 12 after a single guess.
        DiraziruGameContent after(*controller, 600);
        QVERIFY(!after.wide());
        QCOMPARE(after.findChild<QLabel *>(QStringLiteral("word-slot-1"))->text(), QStringLiteral("A"));
        QCOMPARE(after.findChild<QLabel *>(QStringLiteral("found-line"))->text(), QStringLiteral("2 of 12 letters found"));
        QCOMPARE(after.findChild<QLabel *>(QStringLiteral("zaz-facts"))->text(), QStringLiteral("0 XP earned  ·  1 guesses"));
        QVERIFY(boardShows(&after, QStringLiteral("Green: found it!  ·  Peach: already tried")));
        QVERIFY(after.findChild<QLabel *>(QStringLiteral("zaz-content"))->text().startsWith(QStringLiteral("English · Primary school")));
    }

    void keysFollowTheWord()
    {
        QCOMPARE(WordMysteryKeyboard::keysFor(QStringLiteral("wêreldë")).mid(26), (QStringList{"ê", "ë"}));
        // The accented letters follow the 26 plain ones in a fixed order: this word has ë before
        // ê, yet the keys are the same as above. Each one adds a key, so two of them make 28.
        QCOMPARE(WordMysteryKeyboard::keysFor(QStringLiteral("ëêa")).mid(26), (QStringList{"ê", "ë"}));
        QCOMPARE(WordMysteryKeyboard::keysFor(QStringLiteral("moon")).size(), 26);
        auto controller = game(QStringLiteral("ACCENT"));
        WordMysteryKeyboard keyboard(*controller);
        QCOMPARE(keyboard.keys().size(), 28);
        QCOMPARE(keyboard.keys().last()->accessibleName(), QStringLiteral("Ë"));
    }

    void keyboardColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The widths come in pairs on both sides of each step: 540 still fits ten columns and 539
        // drops to seven, then 380 and 379, and 285 and 284.
        for (const auto &[width, columns] : {std::pair{540, 10}, {539, 7}, {380, 7}, {379, 6}, {285, 6}, {284, 5}})
            QTest::addRow("%d", width) << width << columns;
    }
    void keyboardColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        auto controller = game(QStringLiteral("MOON"));
        WordMysteryKeyboard keyboard(*controller);
        keyboard.resize(width, 400);
        keyboard.show();
        QCOMPARE(keyboard.columns(), columns);
    }

    void tilesFitTheWidth()
    {
        auto longWord = game(QStringLiteral("LONG"));
        WordMysteryWordSlots tiles(*longWord);
        // The widget computes its own height for a given width, so it gets that height here, as a
        // layout would give it. The long word needs two lines of 30-wide tiles, while three
        // letters fit on one line at 54.
        tiles.resize(400, tiles.heightForWidth(400));
        tiles.show();
        QCOMPARE(tiles.tileWidth(), 30.0);
        QCOMPARE(tiles.lineCount(), 2);
        QCOMPARE(tiles.findChild<QLabel *>(QStringLiteral("word-slot-0"))->height(), 35);
        auto shortWord = game(QStringLiteral("CAT"));
        WordMysteryWordSlots three(*shortWord);
        three.resize(400, three.heightForWidth(400));
        QCOMPARE(three.tileWidth(), 54.0);
        QCOMPARE(three.lineCount(), 1);
    }

    void sixWrongGuessesEndTheChances()
    {
        auto controller = game(QStringLiteral("MOON"));
        // None of these letters is in "moon", so each one costs a chance and the sixth ends the
        // round.
        for (const QString letter : {"a", "b", "c", "d", "e", "f"})
            awaitTask(controller->guess(letter));
        QVERIFY(controller->over());
        DiraziruGameContent board(*controller, 1000);
        QCOMPARE(board.findChildren<QLabel *>(QStringLiteral("heart-outline")).size(), 6);
        QCOMPARE(board.findChildren<QLabel *>(QStringLiteral("heart-filled")).size(), 0);
        QCOMPARE(board.findChild<QLabel *>(QStringLiteral("zaz-chances"))->text(), QStringLiteral("0 chances left"));
        QCOMPARE(board.findChild<QWidget *>(QStringLiteral("zaz-hearts"))->accessibleName(), QStringLiteral("0 of 6 chances left"));
        for (WordMysteryKey *key : board.keyboard()->keys())
            QVERIFY(!key->isEnabled());
        QCOMPARE(board.keyboard()->findChild<WordMysteryKey *>(QStringLiteral("key-a"))->accessibleName(), QStringLiteral("A, already tried"));
    }

    void resultCards_data()
    {
        QTest::addColumn<ArcadeGameResult>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("chipValue");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("next");
        // The card gets 42 XP as input in each case, yet the reward line reads 14, 35 or 30 XP.
        // That line follows the result, while 42 appears in its own text.
        QTest::newRow("lost with 6 wrong") << boardResult(false, 6) << "Keep exploring!" << "+14 XP" << "Chances used" << "6 / 6" << "12"
                                           << "Next word";
        // A round of one millisecond must show 1 second and not 0, while 12000 ms gives 12.
        QTest::newRow("won with 0 wrong, 1 ms") << boardResult(true, 0, {}, 1) << "Zaz-velous!" << "+35 XP" << "Chances used" << "0 / 6" << "1"
                                                << "Next word";
        QTest::newRow("won with 5 wrong, a minute") << boardResult(true, 5, {}, 60000) << "Zaz-velous!" << "+30 XP" << "Chances used" << "5 / 6"
                                                    << "60" << "Next word";
        // Inside an unfinished stage the reward line reports progress instead of XP, even with
        // practiceOnly set. The chip still counts wrong guesses, here 1 of 6.
        QTest::newRow("word 5 of a stage")
            << boardResult(true, 1, {{"stageWordCount", 10}, {"stageWordNumber", 5}, {"stageComplete", false}, {"practiceOnly", true}})
            << "Zaz-velous!" << "Word 5 of 10 saved. Continue to finish the stage." << "Chances used" << "1 / 6" << "12" << "Next word";
        // A finished stage changes the chip from chances to words solved, 8 of 10, and the next
        // button leads back to the stages.
        QTest::newRow("a complete stage")
            << boardResult(true, 0, {{"stageWordCount", 10}, {"stageComplete", true}, {"wordsSolved", 8}, {"practiceOnly", true}})
            << "Zaz-velous!" << "Practice complete" << "Words solved" << "8 / 10" << "12" << "Return to stages";
    }
    void resultCards()
    {
        QFETCH(ArcadeGameResult, result);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, chip);
        QFETCH(QString, chipValue);
        QFETCH(QString, seconds);
        QFETCH(QString, next);
        int nexts = 0;
        int finishes = 0;
        WordMysteryResultCardInputs inputs;
        inputs.result = result;
        inputs.xp = 42;
        inputs.onNext = [&nexts] { ++nexts; };
        inputs.onFinish = [&finishes] { ++finishes; };
        WordMysteryResultCard card(inputs);
        QVERIFY(boardShows(&card, title));
        QVERIFY(boardShows(&card, QStringLiteral("COMET")));
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("reward-line"))->text(), line);
        QCOMPARE(statValue(&card, chip), chipValue);
        QCOMPARE(statValue(&card, QStringLiteral("Seconds")), seconds);
        QVERIFY(boardShows(&card, QStringLiteral("XP earned: 42")));
        // No retry callback was given, so the card must not offer that button.
        QVERIFY(!boardShows(&card, QStringLiteral("Retry saving stage")));
        // Both buttons are found in one pass, the first by its accessible name and the other by
        // its text. The counts of exactly one afterwards show that each callback is tied to a
        // single button.
        for (QAbstractButton *button : card.findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == next || button->text() == QStringLiteral("Finish playing"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(nexts, 1);
        QCOMPARE(finishes, 1);
        QVERIFY(!card.scalingIn());
    }

    // On an Afrikaans device the board, wide and narrow, and the result card read Afrikaans.
    void theBoardAndItsCardReadTheirLanguage()
    {
        const QLocale before;
        // Set before the widgets are built, because they take their texts while being constructed.
        // The guard above the game setup restores the default on an early return too.
        QLocale::setDefault(QLocale(QStringLiteral("af_ZA")));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        auto controller = game(QStringLiteral("MARKS"));
        awaitTask(controller->guess(QStringLiteral("a")));
        for (const int width : {1000, 600}) {
            DiraziruGameContent board(*controller, width);
            QCOMPARE(board.findChild<QLabel *>(QStringLiteral("found-line"))->text(), QStringLiteral("2 van 12 letters gevind"));
            QCOMPARE(board.findChild<QLabel *>(QStringLiteral("zaz-chances"))->text(), QStringLiteral("6 kanse oor"));
            QCOMPARE(board.findChild<QLabel *>(QStringLiteral("word-slot-0"))->accessibleName(), QStringLiteral("Versteekte letter 1"));
            QCOMPARE(board.findChild<QLabel *>(QStringLiteral("zaz-status"))->text(), QStringLiteral("Mooi leidraad! Hou so aan."));
            // Catches leftovers that the checks above do not name, in labels, buttons and
            // accessible names alike.
            QCOMPARE(englishArcadeTexts(&board), QStringList());
        }
        WordMysteryResultCardInputs inputs;
        inputs.result = boardResult(true, 1, {{"stageWordCount", 10}, {"stageWordNumber", 5}, {"stageComplete", false}});
        inputs.xp = 42;
        inputs.onRetryReport = [] {};
        // Kept in English by the controller, shown in the card's language.
        inputs.message = DiraziruController::kRoundFailed;
        WordMysteryResultCard card(inputs);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("result-message"))->text(),
                 QStringLiteral("Hierdie rondte kon nie gestoor word nie. Tik om weer te probeer."));
        QVERIFY(boardShows(&card, QStringLiteral("Zaz-wonderlik!")));
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("reward-line"))->text(),
                 QStringLiteral("Woord 5 van 10 gestoor. Gaan voort om die vlak klaar te maak."));
        QCOMPARE(statValue(&card, QStringLiteral("Kanse gebruik")), QStringLiteral("1 / 6"));
        QCOMPARE(englishArcadeTexts(&card), QStringList());
    }

    void aNewRewardShowsTheSummaryInTheRoundsLanguage()
    {
        WordMysteryResultCardInputs inputs;
        // The language travels with the result: the device locale is not changed here, but the
        // reward summary must come out in Afrikaans. The message and the retry button stay in
        // English, so the two sources are kept apart.
        inputs.result = boardResult(true, 0, {{"newRewards", true}, {"sessionId", "s-1"}, {"rewardPending", true}, {"language", "af"}});
        inputs.message = QStringLiteral("Your words are saved. Retry saving the stage result.");
        inputs.onRetryReport = [] {};
        // Overrides what init() set, as the card scales in just when motion is allowed; cleanup()
        // clears the override.
        ReducedMotion::setForTesting(false);
        WordMysteryResultCard card(inputs);
        QVERIFY(card.scalingIn());
        auto *summary = card.findChild<ArcadeRewardSummary *>();
        QVERIFY(summary);
        QCOMPARE(summary->controller()->arguments().roundKey, QStringLiteral("s-1"));
        QVERIFY(summary->controller()->arguments().afrikaans);
        QVERIFY(summary->statusLabel()->text().startsWith(QStringLiteral("Beloning wag op bevestiging")));
        QVERIFY(boardShows(&card, QStringLiteral("Retry saving stage")));
        QVERIFY(boardShows(&card, *inputs.message));
    }

    void audioButtonsWaitForTheSwitches()
    {
        QTemporaryDir dir;
        // Declared before the audio controller that holds a pointer to it. Locals are destroyed in
        // reverse order, so the buttons go first, then the controller, then the preferences.
        Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
        const auto nothing = []() -> QCoro::Task<> { co_return; };
        GameAudioController audio(QStringLiteral("diraziru.audio"), nothing, nothing, [](const QString &) {}, true, &preferences);
        WordMysteryAudioButtons buttons(&audio);
        QVERIFY(!buttons.musicButton()->isEnabled());
        QVERIFY(!buttons.effectsButton()->isEnabled());
        awaitTask(audio.load());
        QVERIFY(buttons.musicButton()->isEnabled());
        // The tip names what a click will do, so "off" here means that music is on.
        QCOMPARE(buttons.musicButton()->toolTip(), QStringLiteral("Turn music off"));
        QTest::mouseClick(buttons.effectsButton(), Qt::LeftButton);
        // The switch takes effect some time after the click, so the test waits up to five seconds
        // before it reads the button.
        QVERIFY(detail::spinUntil([&audio] { return !audio.effectsEnabled(); }, 5000));
        QCOMPARE(buttons.effectsButton()->toolTip(), QStringLiteral("Turn sound effects on"));
        QVERIFY(!buttons.effectsButton()->isActive());
    }
};

KESTROVA_WIDGET_TEST_MAIN(DiraziruBoardTest)
#include "diraziru_board_test.moc"
