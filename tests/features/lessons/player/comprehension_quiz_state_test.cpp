/*
 * Drives ComprehensionUiController without a screen and checks the state it publishes: answers and
 * cursors held per question index, the current index and the redo flag. Most tests load questions
 * with setQuestions or startRedo, apply a few operations and read state() back. A cursor counts
 * through the options in sorted letter order, not in the order the question lists them, so 0 means
 * A even for "BAC". The remaining tests cover two neighbours of the controller: the lookup of a
 * built-in story's location and the save action carried in route arguments.
 */
#include "test_environment.h"

#include "features/lessons/player/comprehension_quiz_state.h"
#include "features/lessons/player/comprehension_screen.h"
#include "features/lessons/player/section_arguments.h"
#include "await_task.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// A question with options in the given file order ("BAC" lists B, A, C).
BgpQuestion quizQuestion(const QString &prompt, const QString &letters, const QString &answer = QStringLiteral("A"))
{
    BgpQuestion question;
    question.prompt = prompt;
    // The text repeats the prompt, so the same letter reads differently in two questions: "1) Who?
    // B" against "2) Why? B".
    for (const QChar letter : letters)
        question.options << BgpOption{QString(letter), prompt + QLatin1Char(' ') + letter};
    question.answer = answer;
    return question;
}

// Prompts count from 1 while the controller's indexes count from 0, so index 0 holds "1)
// Question". A count of 0 gives an empty list, which the "no questions" row needs.
QList<BgpQuestion> quizQuestions(int count, const QString &letters = QStringLiteral("ABC"))
{
    QList<BgpQuestion> questions;
    for (int i = 0; i < count; ++i)
        questions << quizQuestion(QStringLiteral("%1) Question").arg(i + 1), letters);
    return questions;
}

} // namespace

class ComprehensionQuizStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in _data first, then runs the test of the same name once per
    // row.
    void startingARoundHighlightsTheFirstSortedLetter_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::newRow("first round") << false;
        QTest::newRow("practice round") << true;
    }

    void startingARoundHighlightsTheFirstSortedLetter()
    {
        QFETCH(bool, redo);
        ComprehensionUiController quiz;
        // Leaves an answer at index 4, which neither new question has; starting the round must
        // drop it rather than merge it.
        quiz.selectOption(4, QStringLiteral("C"));
        const QList<BgpQuestion> questions{quizQuestion(QStringLiteral("1) Who?"), QStringLiteral("BAC")),
                                           quizQuestion(QStringLiteral("2) Why?"), QStringLiteral("AB"))};
        if (redo)
            quiz.startRedo(questions);
        else
            quiz.setQuestions(questions);

        const ComprehensionUiState &state = quiz.state();
        QCOMPARE(state.questions, questions);
        QCOMPARE(state.isRedo, redo);
        QVERIFY(state.selectedAnswers.isEmpty());
        // Only the opening question has a cursor. Question 1 gets its own when it is first
        // visited, as movingBetweenQuestions() checks.
        QCOMPARE(state.highlightedOptionIndex, (QHash<int, int>{{0, 0}}));
        QCOMPARE(state.index, 0);
        QCOMPARE(quiz.currentOptionKeys(), QStringList({"A", "B", "C"}));
        QCOMPARE(quiz.currentHighlightedAnswer(), std::optional<QString>(QStringLiteral("A")));
    }

    void choosingStoresTheLetterAsGiven_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("highlight");
        QTest::newRow("an option") << "B" << 1;
        QTest::newRow("lower case") << "a" << 0;
        QTest::newRow("not an option keeps the cursor") << "D" << 2;
    }

    void choosingStoresTheLetterAsGiven()
    {
        QFETCH(QString, letter);
        QFETCH(int, highlight);
        ComprehensionUiController quiz;
        quiz.setQuestions(quizQuestions(2));
        // Wraps from A back to C, index 2, so the expected cursors differ from the starting one: B
        // moves it to 1, "a" matches A regardless of case and gives 0, and D matches nothing and
        // leaves 2.
        quiz.moveHighlight(-1);
        quiz.selectOption(0, letter);
        QCOMPARE(quiz.state().selectedAnswers.value(0), letter);
        QCOMPARE(quiz.state().highlightedOptionIndex.value(0), highlight);

        // Outside the questions the answer is kept and no cursor appears.
        quiz.selectOption(7, letter);
        QCOMPARE(quiz.state().selectedAnswers.value(7), letter);
        QVERIFY(!quiz.state().highlightedOptionIndex.contains(7));
    }

    void movingTheHighlightWraps_data()
    {
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        // Two moves bring the cursor to 2, and the third would make 3, which wraps to 0.
        QTest::newRow("+1 on the last of three") << 2 << 1 << 0;
        QTest::newRow("-1 on the first") << 0 << -1 << 2;
        QTest::newRow("+1 in the middle") << 1 << 1 << 2;
    }

    void movingTheHighlightWraps()
    {
        QFETCH(int, moves);
        QFETCH(int, delta);
        QFETCH(int, expected);
        ComprehensionUiController quiz;
        quiz.setQuestions(quizQuestions(1));
        for (int i = 0; i < moves; ++i)
            quiz.moveHighlight(+1);
        quiz.moveHighlight(delta);
        QCOMPARE(quiz.state().highlightedOptionIndex.value(0), expected);
        QCOMPARE(quiz.currentHighlightedAnswer(), std::optional<QString>(QString(QChar(u'A' + expected))));
    }

    void movingBetweenQuestions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << 3 << 0 << 1 << 1;
        QTest::newRow("next on the last") << 3 << 2 << 1 << 2;
        QTest::newRow("previous on the first") << 3 << 0 << -1 << 0;
        QTest::newRow("no questions") << 0 << 0 << 1 << 0;
    }

    void movingBetweenQuestions()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, expected);
        ComprehensionUiController quiz;
        quiz.setQuestions(quizQuestions(count));
        quiz.setQuestionIndex(start);
        // The spy is attached after setQuestionIndex(), so it counts moveQuestion() alone.
        QSignalSpy changed(&quiz, &ComprehensionUiController::changed);
        quiz.moveQuestion(delta);
        QCOMPARE(quiz.state().index, expected);
        // The signal is sent even when the index stays put at either end; it is silent only when
        // there are no questions.
        QCOMPARE(changed.isEmpty(), count == 0);
        if (count > 0)
            QCOMPARE(quiz.state().highlightedOptionIndex.value(expected, -1), 0);
    }

    // setQuestionIndex() takes an index past the end as given, while moveQuestion() stops at the
    // ends. With index 5 of two questions there are no option keys and no highlighted answer, and
    // moving the highlight must not create a cursor for it.
    void swipedIndexIsNotClamped()
    {
        ComprehensionUiController quiz;
        quiz.setQuestions(quizQuestions(2));
        quiz.setQuestionIndex(5);
        QCOMPARE(quiz.state().index, 5);
        QVERIFY(quiz.currentOptionKeys().isEmpty());
        QCOMPARE(quiz.currentHighlightedAnswer(), std::nullopt);
        quiz.moveHighlight(+1);
        QVERIFY(!quiz.state().highlightedOptionIndex.contains(5));
    }

    void returningToAnAnsweredQuestionHighlightsItsAnswer()
    {
        ComprehensionUiController quiz;
        quiz.setQuestions({quizQuestion(QStringLiteral("1) Who?"), QStringLiteral("BAC")), quizQuestion(QStringLiteral("2) Why?"), QStringLiteral("ABCD"))});
        // The lower-case answer still finds option C. On return, the highlighted answer is read
        // from the option at the cursor, hence "C" and not the stored "c".
        quiz.selectOption(0, QStringLiteral("c"));
        quiz.moveQuestion(+1);
        // The second question has four options, so one step back from 0 lands on 3, which is D.
        quiz.moveHighlight(-1);
        QCOMPARE(quiz.currentHighlightedAnswer(), std::optional<QString>(QStringLiteral("D")));
        quiz.moveQuestion(-1);
        QCOMPARE(quiz.state().highlightedOptionIndex.value(0), 2);
        QCOMPARE(quiz.currentHighlightedAnswer(), std::optional<QString>(QStringLiteral("C")));
        // An earlier cursor without an answer stays where it was.
        quiz.setQuestionIndex(1);
        QCOMPARE(quiz.state().highlightedOptionIndex.value(1), 3);
    }

    void builtInLocations_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("location");
        QTest::newRow("no extension, level 1") << "Moon" << "eng" << "1" << "assets/LEVEL1/MOON.BGP";
        QTest::newRow("extension kept, Afrikaans") << "x.BGP" << "afrikaans" << "2" << "assets/VLAK2/X.BGP";
        QTest::newRow("quotes removed") << "\"Moon\"" << "eng" << "4" << "assets/LEVEL4/MOON.BGP";
        // Only an exact ".BGP" counts as the extension, so ".bgp" gets a second one, and the whole
        // name ends up in upper case.
        QTest::newRow("the extension is case-sensitive") << "moon.bgp" << "eng" << "1" << "assets/LEVEL1/MOON.BGP.BGP";
        // A ".." or a backslash in the story, or a level that would climb out of its folder,
        // yields no location.
        QTest::newRow("parent segment") << "a/../b" << "eng" << "1" << QString();
        QTest::newRow("backslash") << "a\\b" << "eng" << "1" << QString();
        QTest::newRow("level leaves the folder") << "Moon" << "eng" << "../1" << QString();
    }

    void builtInLocations()
    {
        QFETCH(QString, story);
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QString, location);
        const std::optional<QString> found = ComprehensionScreen::builtInBgpLocation(story, language, level);
        // A missing location becomes a null string here, which is what the rejected rows expect.
        QCOMPARE(found.value_or(QString()), location);
    }

    void everyOperationPublishesANewValue()
    {
        ComprehensionUiController quiz;
        quiz.startRedo(quizQuestions(2));
        // Taken by value before the operations, so the checks below fail if an operation changes
        // published state in place.
        const ComprehensionUiState before = quiz.state();
        QSignalSpy changed(&quiz, &ComprehensionUiController::changed);
        quiz.selectOption(0, QStringLiteral("B"));
        quiz.moveHighlight(+1);
        quiz.moveQuestion(+1);
        quiz.setQuestionIndex(0);
        // A lower bound: four calls follow the spy, and an operation may signal more than once.
        QVERIFY(changed.size() >= 4);
        QVERIFY(before.selectedAnswers.isEmpty());
        QCOMPARE(before.index, 0);

        // nullopt keeps a field and a value replaces it, even an empty one: the empty hash clears
        // the answers while the highlights stay.
        const ComprehensionUiState copy = quiz.state().copyWith(QHash<int, QString>{}, std::nullopt, 1);
        QCOMPARE(copy.questions, quiz.state().questions);
        QVERIFY(copy.isRedo);
        QVERIFY(copy.selectedAnswers.isEmpty());
        QCOMPARE(copy.highlightedOptionIndex, quiz.state().highlightedOptionIndex);
        QCOMPARE(copy.index, 1);
    }

    // The lesson player's save travels inside the route arguments and comes out callable; a value
    // of another type under the key, or arguments that went through JSON, give no save.
    void sectionSaveTravelsInTheArguments()
    {
        // The closure holds this counter by reference, so the save has to finish inside this
        // function; awaitTask() sees to that.
        int calls = 0;
        QVariantMap arguments{{QStringLiteral("onSectionCompleted"),
                               sectionCompletedArgument([&calls]() -> QCoro::Task<SectionRewardFeedback> {
                                   ++calls;
                                   co_return SectionRewardFeedback::plain(QStringLiteral("Saved"));
                               })}};
        const SectionSubmitAction save = sectionCompletedOf(sectionArgumentsOf(arguments));
        QVERIFY(bool(save));
        awaitTask(save());
        QCOMPARE(calls, 1);

        QVERIFY(!sectionCompletedOf({{QStringLiteral("onSectionCompleted"), QStringLiteral("save")}}));
        QVERIFY(!sectionCompletedOf({}));
        QVERIFY(!sectionCompletedOf(sectionArgumentsOf(QJsonObject::fromVariantMap(arguments))));
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated moc file has to be included after the
// class.
KESTROVA_GUILESS_TEST_MAIN(ComprehensionQuizStateTest)

#include "comprehension_quiz_state_test.moc"
