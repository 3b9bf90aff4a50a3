/*
 * Drives a GuessingGameEngine with lists of guesses and checks the letters it records, its count
 * of wrong ones and its win and lose flags. A table feeds the guesses() test, with a fresh engine
 * for each row; two further tests cover a word with a leading space and the reuse of one engine
 * through reset(). The order of guesses matters, because a won or lost game records no more of
 * them.
 */
#include "test_environment.h"

#include "features/services/game_kit/common/guessing_game_engine.h"

#include <QTest>

class GuessingGameEngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guesses_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("guesses");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("won");
        QTest::addColumn<bool>("lost");
        // "Zaz" is stored as "zaz": M and o miss, which gives 2 wrong, z covers both of its
        // places, and a completes the word.
        QTest::newRow("a capital guess is right, the last letter wins")
            << "Zaz" << QStringList{"M", "z", "o", "a"} << QStringList{"m", "z", "o", "a"} << 2 << true << false;
        QTest::newRow("six wrong letters lose, a seventh is ignored")
            << "cat" << QStringList{"b", "d", "e", "f", "g", "h", "i"} << QStringList{"b", "d", "e", "f", "g", "h"} << 6
            << false << true;
        QTest::newRow("a repeated wrong letter counts once")
            << "cat" << QStringList{"x", "X", "x"} << QStringList{"x"} << 1 << false << false;
        QTest::newRow("nothing is recorded after a win")
            << "ox" << QStringList{"o", "x", "q"} << QStringList{"o", "x"} << 0 << true << false;
        QTest::newRow("an empty guess changes nothing") << "cat" << QStringList{""} << QStringList{} << 0 << false << false;
        QTest::newRow("a space is a character to guess")
            << "ice cream" << QStringList{"i", "c", "e", "r", "a", "m"} << QStringList{"i", "c", "e", "r", "a", "m"} << 0
            << false << false;
        QTest::newRow("the space completes it")
            << "ice cream" << QStringList{"i", "c", "e", "r", "a", "m", " "} << QStringList{"i", "c", "e", "r", "a", "m", " "}
            << 0 << true << false;
        // The guess is recorded as the single entry "ab", so neither a nor b counts as guessed by
        // itself.
        QTest::newRow("a longer guess found inside the word is right but wins nothing")
            << "ab" << QStringList{"ab"} << QStringList{"ab"} << 0 << false << false;
        // With no win and no loss to stop them, all eight guesses are recorded, yet the wrong
        // count stays at 6.
        QTest::newRow("the empty word counts wrongs and is never over")
            << "" << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << 6
            << false << false;
    }

    void guesses()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, guesses);
        GuessingGameEngine engine(word);
        QCOMPARE(engine.word(), word.toLower());
        for (const QString &guess : std::as_const(guesses))
            engine.guessLetter(guess);
        // QTEST compares the value with the named column of the current row.
        QTEST(engine.guessedLetters(), "recorded");
        QTEST(engine.wrongGuesses(), "wrong");
        QTEST(engine.isWin(), "won");
        QTEST(engine.isLose(), "lost");
    }

    void wordIsNotTrimmed()
    {
        GuessingGameEngine engine(QStringLiteral(" Ox"));
        QCOMPARE(engine.word(), QStringLiteral(" ox"));
        engine.guessLetter(QStringLiteral("o"));
        engine.guessLetter(QStringLiteral("x"));
        QVERIFY(!engine.isWin());
    }

    void resetAfterALossStartsAfresh()
    {
        GuessingGameEngine engine(QStringLiteral("cat"));
        for (const QString &letter : {"b", "d", "e", "f", "g", "h"})
            engine.guessLetter(letter);
        QVERIFY(engine.isLose());
        // Refers to the engine's own list, not to a copy. A copy would keep the six old letters,
        // and both checks on view below would fail.
        const QStringList &view = engine.guessedLetters();
        engine.reset(QStringLiteral("Dog"));
        QCOMPARE(engine.word(), QStringLiteral("dog"));
        QVERIFY(view.isEmpty());
        QCOMPARE(engine.wrongGuesses(), 0);
        QVERIFY(!engine.isLose());
        engine.guessLetter(QStringLiteral("d"));
        QCOMPARE(view, QStringList{QStringLiteral("d")});
    }
};

KESTROVA_GUILESS_TEST_MAIN(GuessingGameEngineTest)
#include "guessing_game_engine_test.moc"
