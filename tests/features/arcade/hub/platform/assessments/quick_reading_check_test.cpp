/*
 * Follows a reading check from answering to storage: an engine takes answers for one passage in
 * question order, a result scores them and writes a JSON document, and the reader rebuilds a
 * result from such a document. Most cases start from busCheck(), a fixed round of five answers,
 * and busDocument() lays changed keys over its stored form so that a row can alter one detail. The
 * engine gives a result once the last question is answered. The reader trusts the recorded inputs
 * and times but works out flags, scores and speed again, which is why altered totals still compare
 * equal to the original.
 */
#include "../arcade_json_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
// The parse result is dereferenced unchecked, so text must be a timestamp that ArcadeTimeText
// accepts, such as "2024-05-01T10:00:00Z".
ArcadeTime readingAt(const char *text)
{
    return *ArcadeTimeText::parse(QString::fromLatin1(text));
}

// An empty history makes current() pick the first English level 1 entry, check-v2-en-1-bus. The
// expected numbers in this suite rest on that choice: 14 words and five questions.
ArcadeReadingPassage busPassage()
{
    return ArcadeReadingPassage::current(1, QStringLiteral("en"), {});
}

// "Red", "Dad", "Bag", "bag", "but" on the bus passage: three right, two wrong.
QuickReadingCheckResult busCheck(std::chrono::microseconds reading = 7s)
{
    // Inputs carry no question id; the engine judges each against its current question, so the
    // order of this list matters. "Dad" meets the question answered by "Mum", and "but" meets the
    // one answered by "bus".
    QuickReadingCheckEngine engine(busPassage());
    for (const char *input : {"Red", "Dad", "Bag", "bag", "but"})
        engine.answer(QString::fromLatin1(input), 3000);
    // 60000 ms agrees with the minute between the two times. It is also the ceiling the reader
    // applies to the reading time and to an answer's elapsed time, hence the 60001 rows further
    // down.
    return engine.result(readingAt("2024-05-01T10:00:00Z"), readingAt("2024-05-01T10:01:00Z"), 60000,
                         QStringLiteral("learner-1"), QStringLiteral("check-1"), QStringLiteral("desktop"), reading);
}

QVariantMap documentOf(const QuickReadingCheckResult &result)
{
    return arcade_json::storedForm(result.toJson());
}

// The bus document with `top` over its keys, `session` over its round's keys and `answer` over
// the answer at `answerIndex`.
QVariantMap busDocument(const QByteArray &top, const QByteArray &session = "{}", int answerIndex = 0,
                        const QByteArray &answer = "{}")
{
    // The order of the merges matters. The session and one answer are changed first and top goes
    // over the whole document last, so a top such as {"session":[]} replaces the finished session
    // outright. answerIndex must lie in 0 to 4, because the fixture holds five answers.
    QVariantMap document = documentOf(busCheck());
    document.insert(QStringLiteral("session"),
                    arcade_json::merged(document.value(QStringLiteral("session")).toMap(), session));
    QVariantList answers = document.value(QStringLiteral("answers")).toList();
    answers[answerIndex] = arcade_json::merged(answers.at(answerIndex).toMap(), answer);
    document.insert(QStringLiteral("answers"), answers);
    return arcade_json::merged(document, top);
}

// Folds success and failure into one string: the reader's error message, or an empty string when
// the document is accepted.
QString readError(const QVariantMap &document)
{
    return arcade_json::formatErrorOf([&] { QuickReadingCheckResult::fromJson(document); });
}
} // namespace

// Qt Test runs the private slots and feeds a slot from the one with the same name plus _data. No
// slot keeps state in the object; engines and results are local, so the order of slots does not
// matter.
class QuickReadingCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selfTimedSpeed_data()
    {
        // Microseconds let a row sit just under the five second limit. A wpm of -1 stands for no
        // speed at all, not for a speed to compare.
        QTest::addColumn<qint64>("readingUs");
        QTest::addColumn<int>("wpm");
        QTest::newRow("4.999 s") << qint64(4999000) << -1;
        // Rounding to the nearest millisecond would lift this to 5000 ms and wrongly yield a
        // speed. It has to stay below the limit and be stored as 4999 ms.
        QTest::newRow("4.999999 s") << qint64(4999999) << -1;
        // The limit itself counts: 14 words in 5 s is 14 * 60 / 5 = 168 words a minute. The 7 s
        // row gives 14 * 60 / 7 = 120.
        QTest::newRow("5.000 s") << qint64(5000000) << 168;
        QTest::newRow("7 s") << qint64(7000000) << 120;
    }
    void selfTimedSpeed()
    {
        QFETCH(qint64, readingUs);
        QFETCH(int, wpm);
        const QuickReadingCheckResult result = busCheck(std::chrono::microseconds(readingUs));
        const OrderedJsonObject json = result.toJson();
        const QVariant metric = result.session().extraMetric(QStringLiteral("selfTimedReadingWpm"));
        if (wpm < 0) {
            QCOMPARE(result.selfTimedWpm(), std::nullopt);
            // A missing speed shows up in two ways: the document keeps its key with a null value,
            // while the round leaves the metric out, so looking it up gives an invalid QVariant.
            QVERIFY(ExactJson::isNull(json.value(QStringLiteral("selfTimedWpm"))));
            QVERIFY(!metric.isValid());
        } else {
            QCOMPARE(result.selfTimedWpm(), std::optional<int>(wpm));
            QCOMPARE(json.value(QStringLiteral("selfTimedWpm")).toLongLong(), wpm);
            QCOMPARE(metric.toLongLong(), wpm);
        }
        // Integer division drops the part below a millisecond, so 4999999 us is expected as 4999.
        QCOMPARE(json.value(QStringLiteral("readingDurationMs")).toLongLong(), readingUs / 1000);
    }

    void scoresTheAnswers()
    {
        const QuickReadingCheckResult result = busCheck();
        const ArcadeGameSession &round = result.session();
        QCOMPARE(round.correct(), 3);
        QCOMPARE(round.incorrect(), 2);
        QCOMPARE(round.attempts(), 5);
        // Three right answers out of five give 300 points and an accuracy of 3 / 5 = 0.6; the two
        // wrong ones take nothing off the score.
        QCOMPARE(round.score(), std::optional<qint64>(300));
        QCOMPARE(round.accuracy(), std::optional<double>(0.6));
        // Accuracy is kept per skill: one of two comprehension answers, the single vocabulary
        // answer, and one of two recognition answers are right.
        QCOMPARE(result.accuracyFor(QStringLiteral("comprehension")), 0.5);
        QCOMPARE(result.accuracyFor(QStringLiteral("vocabulary")), 1.0);
        QCOMPARE(result.accuracyFor(QStringLiteral("word_recognition")), 0.5);
        // A skill without questions in the passage reads as 0.0 here, yet it gets no entry in
        // skillResults(). A caller that must tell "none asked" from "none right" needs the latter.
        QCOMPARE(result.accuracyFor(QStringLiteral("spelling")), 0.0);
        QCOMPARE(round.skillResults(), ArcadeSkillResults({{QStringLiteral("comprehension"), 0.5},
                                                           {QStringLiteral("word_recognition"), 0.5},
                                                           {QStringLiteral("vocabulary"), 1.0}}));
        QStringList metricNames;
        for (const auto &metric : round.extraMetrics())
            metricNames.append(metric.first);
        // Compared as a list, so the order of the metrics is fixed along with their names.
        QCOMPARE(metricNames, QStringList({"readingDurationMs", "wordsRead", "selfTimedReadingWpm",
                                           "comprehensionAccuracy", "wordRecognitionAccuracy"}));
        QCOMPARE(round.extraMetric(QStringLiteral("wordsRead")).toLongLong(), 14);
        QCOMPARE(round.gameId(), QStringLiteral("quick_reading_check"));
        QCOMPARE(round.difficulty(), 1);
        // The measurement version is the content version, a colon and the scoring scheme. The
        // reader refuses a round whose versions do not fit its passage.
        QCOMPARE(round.measurementVersion(), QStringLiteral("check-v2-en-1-bus:arcade-reading-v1"));
        QCOMPARE(round.contentVersion(), QStringLiteral("check-v2-en-1-bus"));
        QCOMPARE(round.language(), QStringLiteral("en"));
        QCOMPARE(round.appVersion(), QString());
        QCOMPARE(round.deviceType(), QStringLiteral("desktop"));
        QCOMPARE(round.practiceXp() + round.xpEarned() + round.revezEarnedUnits(), 0);
        QVERIFY(!round.level() && !round.pack() && !round.highestStreak() && !round.reactionTimeMean());
        QCOMPARE(result.answers().at(1), (ArcadeReadingAnswer{QStringLiteral("question-1"), QStringLiteral("Dad"),
                                                              false, 3000}));

        // The earlier moon story has no vocabulary question: no vocabulary result.
        QuickReadingCheckEngine moon(ArcadeReadingPassage::select(1, QStringLiteral("en")));
        // Zero elapsed time, zero duration and equal start and end times are all valid, so this
        // round sits on the lower bound of each.
        for (const char *input : {"The moon", "One", "A star", "rocket", "book", "star"})
            moon.answer(QString::fromLatin1(input), 0);
        const QuickReadingCheckResult moonResult = moon.result(readingAt("2024-05-01T10:00:00Z"),
                                                               readingAt("2024-05-01T10:00:00Z"), 0, "p", "s", "", 0us);
        // The count of two shows that an unasked skill is left out rather than reported as 0,
        // which would look like a failed skill.
        QCOMPARE(moonResult.session().skillResults().size(), 2);
        QCOMPARE(moonResult.session().accuracy(), std::optional<double>(1.0));
    }

    void writesItsDocumentInOrder()
    {
        const OrderedJsonObject json = busCheck().toJson();
        QCOMPARE(arcade_json::keysOf(json), QStringList({"version", "session", "passageId", "language", "readingDurationMs",
                                            "selfTimedWpm", "comprehensionAccuracy", "wordRecognitionAccuracy",
                                            "answers"}));
        const QVariantList answers = json.value(QStringLiteral("answers")).toList();
        QCOMPARE(answers.size(), 5);
        const OrderedJsonObject first = answers.at(0).value<OrderedJsonObject>();
        QCOMPARE(arcade_json::keysOf(first), QStringList({"questionId", "input", "correct", "elapsedMs"}));
        // Comparing the bytes pins the key order and the number form as well: 3000 must not become
        // 3000.0, since the reader refuses an elapsedMs written as a fraction.
        QCOMPARE(ExactJson::write(QVariant::fromValue(first)),
                 QByteArray(R"({"questionId":"question-0","input":"Red","correct":true,"elapsedMs":3000})"));
    }

    void engineRefusesOutOfTurn()
    {
        QuickReadingCheckEngine engine(busPassage());
        QCOMPARE(engine.current()->id, QStringLiteral("question-0"));
        QVERIFY_THROWS_EXCEPTION(StateError, engine.result(readingAt("2024-05-01T10:00:00Z"),
                                                           readingAt("2024-05-01T10:00:00Z"), 0, "p", "s", "", 0us));
        // Returns the message of a refused answer, or an empty string when the answer is taken. An
        // accepted call moves the engine on to the next question; a StateError is not caught here.
        const auto argumentError = [&](const char *input, qint64 elapsedMs) {
            try {
                engine.answer(QString::fromLatin1(input), elapsedMs);
            } catch (const ArgumentError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(argumentError("Purple", 10), QStringLiteral("Invalid reading answer."));
        // Options are matched with case: the choice is "Red", so "red" is refused outright instead
        // of being recorded as wrong.
        QCOMPARE(argumentError("red", 10), QStringLiteral("Invalid reading answer."));
        QCOMPARE(argumentError("Red", -1), QStringLiteral("Invalid reading answer."));
        // A refused answer leaves nothing behind and the question stays open, which is why "Red"
        // can still be given next.
        QVERIFY(engine.answers().isEmpty());
        QCOMPARE(argumentError("Red", 0), QString());
        QList<ArcadeReadingAnswer> copy = engine.answers();
        copy.clear();
        QCOMPARE(engine.answers().size(), 1);
        // A wrong choice moves on too. With "Red" already in, these four fill the remaining places
        // although "Bus", "big" and "bun" are wrong.
        for (const char *input : {"Mum", "Bus", "big", "bun"})
            engine.answer(QString::fromLatin1(input), 1);
        QVERIFY(engine.complete());
        QVERIFY(!engine.current());
        try {
            engine.answer(QStringLiteral("bus"), 1);
            QFAIL("answered past the last question");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Reading check is complete."));
        }
        try {
            QuickReadingCheckEngine(busPassage()).result(readingAt("2024-05-01T10:00:00Z"),
                                                         readingAt("2024-05-01T10:00:00Z"), 0, "p", "s", "", 0us);
            QFAIL("saved before every answer");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Finish all questions before saving."));
        }
    }

    void reading_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("error");
        // One message per stage of reading, so a row shows which check refused the document and
        // not merely that one did.
        const QString unsupported = QStringLiteral("Unsupported Arcade reading result.");
        const QString timing = QStringLiteral("Invalid Arcade reading timing.");
        const QString unknownPassage = QStringLiteral("Unknown Arcade reading passage.");
        const QString incomplete = QStringLiteral("Incomplete Arcade reading result.");
        const QString badAnswer = QStringLiteral("Invalid original Arcade reading answer.");

        QTest::newRow("as written") << busDocument("{}") << QString();
        QTest::newRow("version 2") << busDocument(R"({"version":2})") << unsupported;
        // The number type counts as well as its value: 1.0 equals 1 but is not an integer, as in
        // the rows for 7000.0 and an elapsedMs of 1.0.
        QTest::newRow("version 1.0") << busDocument(R"({"version":1.0})") << unsupported;
        QTest::newRow("session a list") << busDocument(R"({"session":[]})") << unsupported;
        QTest::newRow("answers a map") << busDocument(R"({"answers":{}})") << unsupported;
        QTest::newRow("language de") << busDocument(R"({"language":"de"})") << unsupported;
        QTest::newRow("round reader's own error") << busDocument("{}", R"({"difficulty":0})")
                                                  << "Invalid Arcade session counts.";
        QTest::newRow("another game") << busDocument("{}", R"({"gameId":"word_rocket"})") << timing;
        QTest::newRow("readingDurationMs 7.0") << busDocument(R"({"readingDurationMs":7000.0})") << timing;
        QTest::newRow("readingDurationMs above durationMs") << busDocument(R"({"readingDurationMs":60001})")
                                                            << timing;
        // The limit is inclusive: reading may fill the whole 60000 ms, and one millisecond more is
        // refused in the row before.
        QTest::newRow("readingDurationMs equal to durationMs") << busDocument(R"({"readingDurationMs":60000})")
                                                               << QString();
        QTest::newRow("readingDurationMs negative") << busDocument(R"({"readingDurationMs":-1})") << timing;
        QTest::newRow("unknown passage id") << busDocument(R"({"passageId":"check-v2-en-1-cat"})")
                                            << "Unknown Reading Check content.";
        QTest::newRow("passage id a number") << busDocument(R"({"passageId":7})") << "Unknown Reading Check content.";
        // The hen passage exists in the catalogue, but the document's passageId still says bus.
        // The two must name the same content.
        QTest::newRow("another content version") << busDocument("{}", R"({"contentVersion":"check-v2-en-1-hen"})")
                                                 << unknownPassage;
        QTest::newRow("another measurement version")
            << busDocument("{}", R"({"measurementVersion":"arcade-reading-v1"})") << unknownPassage;
        QTest::newRow("round in another language") << busDocument("{}", R"({"language":"af"})") << unknownPassage;
        // These four are valid and in order, so the missing fifth is the one thing that can be
        // refused.
        QTest::newRow("four answers")
            << busDocument(R"({"answers":[{"questionId":"question-0","input":"Red","correct":true,"elapsedMs":1},
                {"questionId":"question-1","input":"Dad","correct":false,"elapsedMs":1},
                {"questionId":"question-2","input":"Bag","correct":true,"elapsedMs":1},
                {"questionId":"match-0","input":"bag","correct":true,"elapsedMs":1}]})")
            << incomplete;
        QTest::newRow("input outside the options") << busDocument("{}", "{}", 1, R"({"input":"Gran"})") << badAnswer;
        QTest::newRow("input a number") << busDocument("{}", "{}", 1, R"({"input":3})") << badAnswer;
        QTest::newRow("elapsedMs above durationMs") << busDocument("{}", "{}", 4, R"({"elapsedMs":60001})")
                                                    << badAnswer;
        QTest::newRow("elapsedMs 1.0") << busDocument("{}", "{}", 4, R"({"elapsedMs":1.0})") << badAnswer;
        QTest::newRow("answers out of order") << busDocument("{}", "{}", 0, R"({"questionId":"question-1"})")
                                              << badAnswer;
        // Five entries keep the count right, so the document gets past the completeness check and
        // fails on the first entry's type.
        QTest::newRow("answer a list")
            << busDocument(R"({"answers":[[],{},{},{},{}]})") << badAnswer;
    }
    void reading()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QString, error);
        QCOMPARE(readError(document), error);
    }

    void readingReplaysTheAnswers()
    {
        const QuickReadingCheckResult original = busCheck();
        QCOMPARE(QuickReadingCheckResult::fromJson(documentOf(original)), original);

        // Altered flags, scores and counts read back as computed from the answers.
        const QuickReadingCheckResult tampered = QuickReadingCheckResult::fromJson(
            busDocument(R"({"comprehensionAccuracy":1.0,"wordRecognitionAccuracy":1.0,"selfTimedWpm":400})",
                        R"({"correct":5,"incorrect":0,"accuracy":1.0,"score":500,"skillResults":{"comprehension":1},
                            "extraMetrics":{"wordsRead":99}})",
                        1, R"({"correct":true})"));
        // Equality covers the recomputed values: the stored 400 gives way to 120, worked out from
        // 7000 ms, and the score returns to 300.
        QCOMPARE(tampered, original);
        QCOMPARE(tampered.answers().at(1).correct, false);

        // Only the awarded practice XP and the app version come back from the stored round.
        const QuickReadingCheckResult saved = QuickReadingCheckResult::fromJson(busDocument(
            "{}", R"({"practiceXp":30,"appVersion":"3.1.0","xpEarned":50,"revezEarnedUnits":2000,"level":2,
                      "highestStreak":4,"packId":"reading_booster","packSessionId":"run","packActivityIndex":0})"));
        QCOMPARE(saved.session().practiceXp(), 30);
        QCOMPARE(saved.session().appVersion(), QStringLiteral("3.1.0"));
        QCOMPARE(saved.session().xpEarned(), 0);
        QCOMPARE(saved.session().revezEarnedUnits(), 0);
        QVERIFY(!saved.session().level() && !saved.session().highestStreak() && !saved.session().pack());
        // Replacing the practice XP must carry the app version along, because both were restored
        // from the stored round.
        QCOMPARE(saved.session().withPracticeXp(0).toJson().value(QStringLiteral("appVersion")).toString(),
                 QStringLiteral("3.1.0"));
    }

    void earlierGardenStoryReadsBackAtItsOwnLevel()
    {
        QuickReadingCheckEngine engine(ArcadeReadingPassage::select(3, QStringLiteral("af")));
        for (const char *input : {"In die ruimtestasie", "Die grond was droog", "Om die bemanning te help",
                                  "ontdekking", "ruimtestasie", "bemande"})
            engine.answer(QString::fromUtf8(input), 2000);
        const QuickReadingCheckResult result =
            engine.result(readingAt("2024-05-01T10:00:00Z"), readingAt("2024-05-01T10:02:00Z"), 120000, "learner-1",
                          "check-2", "", 20s);
        QVariantMap document = documentOf(result);
        // value() returns a copy, so the changed round has to be put back into the document. The
        // level goes in as qlonglong to keep it an integer.
        QVariantMap round = document.value(QStringLiteral("session")).toMap();
        round.insert(QStringLiteral("difficulty"), qlonglong(4));
        document.insert(QStringLiteral("session"), round);
        const QuickReadingCheckResult read = QuickReadingCheckResult::fromJson(document);
        // The garden story is accepted for level 4 but is itself a level 3 passage. The rebuilt
        // round takes the passage's level, so the stored 4 leaves no trace and the results compare
        // equal.
        QCOMPARE(read.session().difficulty(), 3);
        QCOMPARE(read.passage().passageId, QStringLiteral("yarla-garden-af-v1"));
        QCOMPARE(read.session().correct(), 5);
        QCOMPARE(read, result);
    }
};

KESTROVA_GUILESS_TEST_MAIN(QuickReadingCheckTest)
#include "quick_reading_check_test.moc"
