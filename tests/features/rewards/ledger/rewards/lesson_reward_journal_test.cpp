/*
 * Exercises the journal that stores a learner's lesson session, original answers, section claims
 * and completion in SQLite until they are settled. Each test gets a fresh database through init(),
 * drives the shared LessonRewardJournal instance by awaiting its tasks, and checks the outcome
 * through the journal or a second connection to the same file. A session has to be saved before
 * answers or claims are accepted, and claims before they can be settled. Other tests start
 * competing writers, make a chosen write fail, or kill a child process midway, and then check that
 * what was committed is whole and can be continued.
 */
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "lesson_journal_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "core/utils/exact_json.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kLjOwner = kJournalOwner;
const QString kLjLearner = kJournalLearner;
const QString kLjSession = kJournalSession;
const QString kLjSpelling = QStringLiteral("spelling");
const QString kLjModule = QStringLiteral("perceptual_spelling");

LessonRewardJournal &ljJournal()
{
    return LessonRewardJournal::instance();
}

// One journal call of a table row. `op`: "answer" (index, text, module), "reading" (text: the
// choices joined by ","; module: another session id when given), "complete" (text: the sections
// joined by ","), "completeSection" (module) or "session" (an answer under the session id `text`).
struct JournalStep
{
    // Selects the journal call in ljRun(). The other fields change meaning with it, so a step is
    // best built with ljAnswer() or ljOp().
    QString op;
    qint64 index = 0;
    QString text;
    QString module;
    // The failure message this step should give, empty for success. ljRun() does not look at it;
    // evidence() compares it with the outcome.
    QString expected;
};
using JournalSteps = QList<JournalStep>;

// The expected message comes before the module here, so a step in another section that should
// succeed passes {} for the message, as in ljAnswer(0, "x", {}, kLjModule).
JournalStep ljAnswer(qint64 index, const QString &text, const QString &expected = QString(), const QString &module = kLjSpelling)
{
    return JournalStep{QStringLiteral("answer"), index, text, module, expected};
}

JournalStep ljOp(const char *op, const QString &text, const QString &expected = QString(), const QString &module = QString())
{
    return JournalStep{QString::fromLatin1(op), 0, text, module, expected};
}

// The message of `task`'s failure, "" when it succeeded.
template<typename T>
QString ljOutcome(QCoro::Task<T> task)
{
    // Takes the task by value and moves it into awaitTask(), so a task can be judged once. The
    // failure is turned into text, which lets a table row describe success and refusal in the same
    // column.
    try {
        awaitTask(std::move(task));
        return QString();
    } catch (const AppException &error) {
        return error.message();
    }
}

QString ljRun(const JournalStep &step)
{
    if (step.op == QLatin1String("answer"))
        return ljOutcome(ljJournal().answer(kLjOwner, kLjLearner, kLjSession, step.index, step.text, step.module));
    // The step's text is the session id in this case, and the answer is a fixed "x" at index 0.
    if (step.op == QLatin1String("session"))
        return ljOutcome(ljJournal().answer(kLjOwner, kLjLearner, step.text, 0, QStringLiteral("x"), kLjSpelling));
    // Splitting keeps empty parts, so ",," means three questions left without a choice and "A,,D"
    // leaves the middle one open. "A,B" gives two parts and tests a round that is too short.
    if (step.op == QLatin1String("reading"))
        return ljOutcome(ljJournal().readingRound(kLjOwner, kLjLearner, step.module.isEmpty() ? kLjSession : step.module,
                                                step.text.split(QLatin1Char(','))));
    if (step.op == QLatin1String("complete"))
        return ljOutcome(ljJournal().complete(kLjOwner, kLjLearner, kLjSession, step.text.split(QLatin1Char(','))));
    if (step.op == QLatin1String("completeSection"))
        return ljOutcome(ljJournal().completeSection(kLjOwner, kLjLearner, kLjSession, step.module));
    // A misspelt operation returns this text, which no row expects, so the row fails instead of
    // silently doing nothing.
    return QStringLiteral("unknown step");
}

void ljSave(const QString &owner = kLjOwner, const QString &slug = kLjLearner, const QString &session = kLjSession)
{
    // Saving the same document again for the same key is accepted, which failedWrites() relies on
    // when it repeats the call.
    awaitTask(ljJournal().save(owner, slug, session, journalSessionDocument(session)));
}

QStringList ljAnswers(const QString &module, const QString &owner = kLjOwner, const QString &slug = kLjLearner)
{
    return awaitTask(ljJournal().answers(owner, slug, kLjSession, module));
}

QVariantMap ljSectionRow(const QString &module)
{
    // Searches the learner's claims for this session and returns an empty map when the section has
    // none, so value("settled").toInt() would then read 0, just like a pending claim.
    for (const QVariantMap &row : awaitTask(ljJournal().sectionRows(kLjOwner, kLjLearner, kLjSession))) {
        if (row.value("module").toString() == module)
            return row;
    }
    return {};
}
} // namespace

// Qt Test stores table columns as QVariant, so addColumn() and QFETCH need the list type declared.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(JournalSteps)

class LessonRewardJournalTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        // A new database for each test keeps rows apart. The journal is one shared instance for
        // the whole run, so it is reset as well, or state from the previous test's database could
        // carry over.
        m_fixture = std::make_unique<DatabaseFixture>();
        ljJournal().resetForTesting();
    }

    void cleanup()
    {
        // Disarms a write failure that may still be set: a failed comparison in failedWrites()
        // returns from the test early, and the next test would otherwise inherit the failure.
        SqliteWorker::failWriteForTesting(0);
        m_fixture.reset();
    }

    void tables()
    {
        ljSave();
        // A second connection reads the same file, so it sees what the journal has committed and
        // not what it merely holds in memory.
        SideConnection side(m_fixture->databasePath());
        QCOMPARE(side.columns("rewards_lesson_journal"),
                 QStringList({"owner", "slug", "session_id", "session", "completion", "settled"}));
        QCOMPARE(side.columns("rewards_lesson_answers"), QStringList({"owner", "slug", "session_id", "question_id", "answer"}));
        QCOMPARE(side.columns("rewards_lesson_module_answers"),
                 QStringList({"owner", "slug", "session_id", "module", "question_id", "answer"}));
        QCOMPARE(side.columns("rewards_lesson_sections"),
                 QStringList({"owner", "slug", "session_id", "module", "receipt", "settled"}));
        QCOMPARE(side.columnDefault("rewards_lesson_sections", "settled").toString(), QStringLiteral("0"));
        // SQLite makes the sqlite_autoindex entries itself for primary keys and unique
        // constraints. Leaving them out, the count of 0 says that no further index was created.
        QCOMPARE(side.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name LIKE 'rewards_lesson%' "
                            "AND name NOT LIKE 'sqlite_autoindex%'")
                     .toInt(),
                 0);
        // Stored as first given, in the writer's canonical text.
        QCOMPARE(side.value("SELECT session FROM rewards_lesson_journal").toString().toUtf8(),
                 ExactJson::write(journalSessionDocument()));
        QCOMPARE(awaitTask(ljJournal().read(kLjOwner, kLjLearner, kLjSession)), std::optional<QVariantMap>(journalSessionDocument()));
        // A session that was never saved is an empty optional and not an error. The error is kept
        // for a row whose text cannot be read.
        QCOMPARE(awaitTask(ljJournal().read(kLjOwner, kLjLearner, "s-2")), std::optional<QVariantMap>());
    }

    void unreadableSession()
    {
        ljSave();
        SideConnection side(m_fixture->databasePath());
        // Cuts the stored JSON off in the middle. Both reading the session and recording an answer
        // need it, so both must report it instead of taking the session for empty.
        QVERIFY(side.exec("UPDATE rewards_lesson_journal SET session = '{\"a\":'"));
        QCOMPARE(ljOutcome(ljJournal().read(kLjOwner, kLjLearner, kLjSession)), QStringLiteral("The saved lesson session could not be read."));
        QCOMPARE(ljOutcome(ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 0, "cat", kLjSpelling)),
                 QStringLiteral("The saved lesson session could not be read."));
        // The session text is still broken at this point, yet complete() is expected to name the
        // completion, so that message takes precedence.
        QVERIFY(side.exec("UPDATE rewards_lesson_journal SET completion = '[\"reading\"'"));
        QCOMPARE(ljOutcome(ljJournal().complete(kLjOwner, kLjLearner, kLjSession, {"reading"})),
                 QStringLiteral("The saved lesson completion could not be read."));
    }

    void evidence_data()
    {
        QTest::addColumn<JournalSteps>("steps");
        // Module → the answers stored at the end.
        QTest::addColumn<QVariantMap>("stored");

        const QString changed = QStringLiteral("Original answers cannot be changed.");
        const QString order = QStringLiteral("Original answers must be recorded in order.");
        const QString invalid = QStringLiteral("Invalid original spelling answer.");
        const QString choices = QStringLiteral("Invalid original choices.");
        const QString long4096(4096, QLatin1Char('w'));
        // Fills in all three modules even where a row names one, so evidence() also checks that
        // the others stayed empty.
        auto stored = [](const QStringList &spelling, const QStringList &module = {}, const QStringList &reading = {}) {
            return QVariantMap{{"spelling", spelling}, {"perceptual_spelling", module}, {"reading", reading}};
        };

        // Sending an answer again must succeed, because a caller may not know whether its first
        // try was stored. Only a different text for a recorded question is refused.
        QTest::newRow("same answer twice") << JournalSteps{ljAnswer(0, "cat"), ljAnswer(0, "cat")} << stored({"cat"});
        QTest::newRow("changed answer") << JournalSteps{ljAnswer(0, "cat"), ljAnswer(0, "dog", changed)} << stored({"cat"});
        QTest::newRow("case counts") << JournalSteps{ljAnswer(0, "cat"), ljAnswer(0, "Cat", changed)} << stored({"cat"});
        // After indexes 0 and 1 the next new one must be 2, so 3 is refused. The refusal leaves no
        // trace, and 2 is then accepted.
        QTest::newRow("gap, then in order")
            << JournalSteps{ljAnswer(0, "a"), ljAnswer(1, "b"), ljAnswer(3, "d", order), ljAnswer(2, "c")} << stored({"a", "b", "c"});
        // The longest accepted answer has 4096 characters; the next row adds one and is refused.
        QTest::newRow("4096 characters") << JournalSteps{ljAnswer(0, long4096)} << stored({long4096});
        QTest::newRow("4097 characters") << JournalSteps{ljAnswer(0, long4096 + "w", invalid)} << stored({});
        QTest::newRow("index -1") << JournalSteps{ljAnswer(-1, "a", invalid)} << stored({});
        // Spelling has five questions in this session, so the indexes run from 0 to 4. Index 5
        // would be next in order, and the bound is what refuses it.
        QTest::newRow("index = count")
            << JournalSteps{ljAnswer(0, "a"), ljAnswer(1, "b"), ljAnswer(2, "c"), ljAnswer(3, "d"), ljAnswer(4, "e"), ljAnswer(5, "f", invalid)}
            << stored({"a", "b", "c", "d", "e"});
        QTest::newRow("section without assessment") << JournalSteps{ljAnswer(0, "a", invalid, "writing"), ljAnswer(0, "a", invalid, "ticket")}
                                                    << stored({});
        // The order is counted within a section: spelling starts at 0 although perceptual_spelling
        // already has an answer, and perceptual_spelling continues at 1 afterwards.
        QTest::newRow("sections apart")
            << JournalSteps{ljAnswer(0, "x", {}, kLjModule), ljAnswer(0, "y"), ljAnswer(1, "z", {}, kLjModule)} << stored({"y"}, {"x", "z"});
        QTest::newRow("no session") << JournalSteps{ljOp("session", "s-2", "Missing reward session."),
                                                    ljOp("reading", ",,", "Missing reward lesson.", "s-2")}
                                    << stored({});
        // Completion closes the evidence for new entries, but repeating answer 0 still succeeds. A
        // new answer gets the order message, while a new reading round is told that the lesson is
        // completed.
        QTest::newRow("after completion")
            << JournalSteps{ljAnswer(0, "a"), ljOp("complete", "spelling"), ljAnswer(0, "a"), ljAnswer(1, "b", order),
                            ljOp("reading", "A,B,C", "Lesson already completed.")}
            << stored({"a"});
        // An open question is stored as empty text, so the round still has an entry for each of
        // its three questions.
        QTest::newRow("empty choices") << JournalSteps{ljOp("reading", ",,")} << stored({}, {}, {"", "", ""});
        QTest::newRow("round repeated") << JournalSteps{ljOp("reading", "A,,D"), ljOp("reading", "A,,D")} << stored({}, {}, {"A", "", "D"});
        QTest::newRow("round changed") << JournalSteps{ljOp("reading", "A,,D"), ljOp("reading", "A,B,D", "Original choices cannot be changed.")}
                                       << stored({}, {}, {"A", "", "D"});
        // This row and the next two refuse a lower-case letter, the letter E and a round with two
        // choices. In each case nothing at all is stored, not even the valid choices.
        QTest::newRow("lower-case choice") << JournalSteps{ljOp("reading", "a,B,C", choices)} << stored({});
        QTest::newRow("choice E") << JournalSteps{ljOp("reading", "E,B,C", choices)} << stored({});
        QTest::newRow("choices short") << JournalSteps{ljOp("reading", "A,B", choices)} << stored({});
        // As with single answers, the same round may be sent again after completion; the stored
        // round is compared before the completion can refuse it.
        QTest::newRow("round after completion keeps its repeat")
            << JournalSteps{ljOp("reading", "A,B,C"), ljOp("complete", "reading"), ljOp("reading", "A,B,C")} << stored({}, {}, {"A", "B", "C"});
    }

    void evidence()
    {
        QFETCH(JournalSteps, steps);
        QFETCH(QVariantMap, stored);
        ljSave();
        // Steps run in order on one journal, so a refused step also tests that the following ones
        // still see the earlier state.
        for (const JournalStep &step : steps)
            QCOMPARE(ljRun(step), step.expected);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(ljAnswers(it.key()), it.value().toStringList());
    }

    void incompleteJournal()
    {
        ljSave();
        SideConnection side(m_fixture->databasePath());
        // Writes question 1 without question 0, which the journal's own calls would refuse.
        // Reading must report the gap, because a plain list would hand out "b" as the answer to
        // question 0.
        QVERIFY(side.exec("INSERT INTO rewards_lesson_answers VALUES (?, ?, ?, 1, 'b')", {kLjOwner, kLjLearner, kLjSession}));
        QCOMPARE(ljOutcome(ljJournal().answers(kLjOwner, kLjLearner, kLjSession, kLjSpelling)),
                 QStringLiteral("Incomplete original answer journal."));
    }

    void completeSection()
    {
        ljSave();
        // Counts the change notices. They may arrive after the awaited task has ended, so the
        // counts below are polled instead of read once.
        QSignalSpy notices(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        QCOMPARE(ljRun(ljOp("completeSection", {}, {}, "eye_kinetics")), QString());
        QCOMPARE(ljRun(ljOp("completeSection", {}, "Missing assigned section.", "ticket")), QString("Missing assigned section."));
        QCOMPARE(ljOutcome(ljJournal().completeSection(kLjOwner, kLjLearner, "s-2", "eye_kinetics")), QString("Missing assigned section."));
        // Spelling is assessed, so it can be claimed only with its five answers recorded.
        // eye_kinetics above has no answers to wait for and could be claimed at once.
        QCOMPARE(ljRun(ljOp("completeSection", {}, {}, kLjSpelling)),
                 QString("Complete every original assessment before claiming rewards."));
        for (int i = 0; i < 5; ++i)
            awaitTask(ljJournal().answer(kLjOwner, kLjLearner, kLjSession, i, "w", kLjSpelling));
        QCOMPARE(ljRun(ljOp("completeSection", {}, {}, kLjSpelling)), QString());
        // Two claims succeeded and three were refused, and a refused claim sends no notice.
        QTRY_COMPARE(notices.count(), 2);

        awaitTask(ljJournal().settleSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics", false, QVariantMap{{"xpAwarded", 1}}));
        // Claiming a settled section again is accepted and must not reopen it: the row still has
        // settled 1 and its receipt below. The settling and this repeat bring the notices from 2
        // to 4.
        QCOMPARE(ljRun(ljOp("completeSection", {}, {}, "eye_kinetics")), QString());
        QTRY_COMPARE(notices.count(), 4);
        QCOMPARE(notices.last().first().toString(), kLjLearner);
        // Without a session id the call covers the learner's claims in general. The rows come back
        // by module, eye_kinetics before spelling.
        const QList<QVariantMap> rows = awaitTask(ljJournal().sectionRows(kLjOwner, kLjLearner));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("module").toString(), QStringLiteral("eye_kinetics"));
        QCOMPARE(rows.at(0).value("settled").toInt(), 1);
        QCOMPARE(rows.at(0).value("receipt").toString(), QStringLiteral("{\"xpAwarded\":1}"));
        QCOMPARE(rows.at(1).value("module").toString(), kLjSpelling);
        QCOMPARE(rows.at(1).value("settled").toInt(), 0);
        // A pending claim has a NULL receipt, which reads as an invalid QVariant, but the key is
        // present in the row all the same.
        QVERIFY(!rows.at(1).value("receipt").isValid());
        QCOMPARE(rows.at(1).keys(), QStringList({"module", "owner", "receipt", "session_id", "settled", "slug"}));
    }

    void complete()
    {
        QCOMPARE(ljRun(ljOp("complete", "reading")), QString("The reward lesson has not been saved."));
        ljSave();
        // No completion yet: nothing to settle.
        awaitTask(ljJournal().settle(kLjOwner, kLjLearner, kLjSession));
        QVERIFY(awaitTask(ljJournal().pending(kLjOwner, kLjLearner)).isEmpty());
        QCOMPARE(ljRun(ljOp("complete", "spelling,eye_kinetics")), QString());
        // The sections are stored sorted, so the same set in another order is a repeat and
        // succeeds. A larger set is refused in the next line, because a recorded completion must
        // not change.
        QCOMPARE(ljRun(ljOp("complete", "eye_kinetics,spelling")), QString());
        QCOMPARE(ljRun(ljOp("complete", "eye_kinetics,reading,spelling")), QString("The completed activities changed."));
        const QList<QVariantMap> pending = awaitTask(ljJournal().pending(kLjOwner, kLjLearner));
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().value("completion").toString(), QStringLiteral("[\"eye_kinetics\",\"spelling\"]"));
        QCOMPARE(pending.first().value("settled").toInt(), 0);
        // The six entries are the columns of rewards_lesson_journal, so a pending lesson brings
        // its session along with the completion.
        QCOMPARE(pending.first().size(), 6);
        awaitTask(ljJournal().settle(kLjOwner, kLjLearner, kLjSession));
        QVERIFY(awaitTask(ljJournal().pending(kLjOwner, kLjLearner)).isEmpty());
    }

    void ownersAndPendingLearners()
    {
        const QString other = QStringLiteral("[\"u2\",\"t1\",null]");
        ljSave();
        // The same learner and session id under another owner is a separate lesson. The answers
        // "cat" and "dog" to the same question can therefore both stand.
        ljSave(other);
        awaitTask(ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 0, "cat", kLjSpelling));
        awaitTask(ljJournal().answer(other, kLjLearner, kLjSession, 0, "dog", kLjSpelling));
        QCOMPARE(ljAnswers(kLjSpelling), QStringList{"cat"});
        QCOMPARE(ljAnswers(kLjSpelling, other), QStringList{"dog"});

        // "bo" claims a section first; "amy" then has both a section claim and a completion.
        ljSave(kLjOwner, "bo");
        awaitTask(ljJournal().completeSection(kLjOwner, "bo", kLjSession, "eye_kinetics"));
        awaitTask(ljJournal().completeSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics"));
        awaitTask(ljJournal().complete(kLjOwner, kLjLearner, kLjSession, {"eye_kinetics"}));
        // Two open items list "amy" once, and the names come sorted although "bo" claimed first.
        QCOMPARE(awaitTask(ljJournal().pendingStudents(kLjOwner)), QStringList({"amy", "bo"}));
        // The other owner has a saved session and an answer, but neither makes a learner pending
        // without a claim or a completion.
        QCOMPARE(awaitTask(ljJournal().pendingStudents(other)), QStringList());
        awaitTask(ljJournal().settle(kLjOwner, kLjLearner, kLjSession));
        // Both of amy's items have to be closed before she leaves the list. Declining the section
        // claim closes it just as a receipt would.
        awaitTask(ljJournal().settleSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics", true));
        QCOMPARE(awaitTask(ljJournal().pendingStudents(kLjOwner)), QStringList({"bo"}));
        QCOMPARE(awaitTask(ljJournal().sectionRows(other, kLjLearner)).size(), 0);
    }

    void settling_data()
    {
        QTest::addColumn<bool>("lesson");
        // Each step: "receipt" or "decline".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("settled");
        QTest::addColumn<bool>("hasReceipt");

        // Section claims and whole lessons follow the same rule: 0 is pending, -1 declined and 1
        // settled with a receipt. A receipt replaces a decline, but a later decline does not
        // replace a receipt. Only section rows have a receipt column, hence !lesson.
        for (const bool lesson : {false, true}) {
            const QByteArray prefix = lesson ? "lesson: " : "section: ";
            QTest::newRow(prefix + "decline of a pending claim") << lesson << QStringList{"decline"} << -1 << false;
            QTest::newRow(prefix + "receipt") << lesson << QStringList{"receipt"} << 1 << !lesson;
            QTest::newRow(prefix + "late decline after a receipt") << lesson << QStringList{"receipt", "decline"} << 1 << !lesson;
            QTest::newRow(prefix + "receipt after a decline") << lesson << QStringList{"decline", "receipt"} << 1 << !lesson;
        }
    }

    void settling()
    {
        QFETCH(bool, lesson);
        QFETCH(QStringList, steps);
        QFETCH(int, settled);
        QFETCH(bool, hasReceipt);
        ljSave();
        // Makes both kinds of claim in either case, so the settling call finds its row whichever
        // kind the table row tests.
        awaitTask(ljJournal().completeSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics"));
        awaitTask(ljJournal().complete(kLjOwner, kLjLearner, kLjSession, {"eye_kinetics"}));
        const QVariantMap receipt{{"xpAwarded", 1}};
        for (const QString &step : steps) {
            const bool declined = step == QLatin1String("decline");
            if (lesson)
                awaitTask(ljJournal().settle(kLjOwner, kLjLearner, kLjSession, declined));
            else
                awaitTask(ljJournal().settleSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics", declined,
                                                  declined ? std::nullopt : std::optional<QVariantMap>(receipt)));
        }
        SideConnection side(m_fixture->databasePath());
        if (lesson) {
            // Read by SQL because pending() lists open lessons and would not show the value. The
            // query needs no condition, as the fresh database has this one lesson.
            QCOMPARE(side.value("SELECT settled FROM rewards_lesson_journal").toInt(), settled);
        } else {
            QCOMPARE(ljSectionRow("eye_kinetics").value("settled").toInt(), settled);
            QCOMPARE(ljSectionRow("eye_kinetics").value("receipt").isValid(), hasReceipt);
        }
    }

    void settleWithoutRow()
    {
        QSignalSpy notices(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        // No session was saved, so there is no row for either call to change. Both must succeed
        // without creating one, and together they give a single notice.
        awaitTask(ljJournal().settleSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics", true));
        awaitTask(ljJournal().settle(kLjOwner, kLjLearner, kLjSession, true));
        QVERIFY(awaitTask(ljJournal().sectionRows(kLjOwner, kLjLearner)).isEmpty());
        QTRY_COMPARE(notices.count(), 1);
    }

    void concurrentWriters()
    {
        ljSave();
        // Tasks start at once: both checks run before either awaits its result.
        QCoro::Task<> first = ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 0, "cat", kLjSpelling);
        // Both tasks are held in variables before either is awaited, so that they overlap.
        // Awaiting each one as it is made would turn this into the plain "changed answer" case.
        QCoro::Task<> second = ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 0, "dog", kLjSpelling);
        QStringList outcomes{ljOutcome(std::move(first)), ljOutcome(std::move(second))};
        // Either writer may win, so the outcomes are sorted and the test asks only for one success
        // and one refusal. The empty string sorts first.
        outcomes.sort();
        QCOMPARE(outcomes, QStringList({"", "Original answers cannot be changed."}));
        QCOMPARE(ljAnswers(kLjSpelling).size(), 1);

        // The two documents differ in the number passed last, so the second save to arrive is a
        // change and not a repeat, and is refused.
        QCoro::Task<> saveA = ljJournal().save(kLjOwner, kLjLearner, "s-2", journalSessionDocument("s-2", 1000));
        QCoro::Task<> saveB = ljJournal().save(kLjOwner, kLjLearner, "s-2", journalSessionDocument("s-2", 2000));
        outcomes = QStringList{ljOutcome(std::move(saveA)), ljOutcome(std::move(saveB))};
        outcomes.sort();
        QCOMPARE(outcomes, QStringList({"", "The saved lesson session changed."}));
    }

    void failedWrites_data()
    {
        QTest::addColumn<QString>("operation");
        // Which data-changing statement fails.
        QTest::addColumn<int>("failAt");
        QTest::newRow("save") << "save" << 1;
        QTest::newRow("answer") << "answer" << 1;
        QTest::newRow("reading round, first row") << "reading" << 1;
        // A round writes three rows. Failing at the third shows that the two before it are rolled
        // back too, since the count below must be 0.
        QTest::newRow("reading round, last row") << "reading" << 3;
        QTest::newRow("complete") << "complete" << 1;
    }

    void failedWrites()
    {
        QFETCH(QString, operation);
        QFETCH(int, failAt);
        // Opened first, so that only the journal's own statements count.
        awaitTask(dbHandle());
        // The other operations need a saved session. It is written before the failure is armed, so
        // it does not use up the counted statement.
        if (operation != QLatin1String("save"))
            ljSave();
        // Each call of run() starts a new task for the same operation with the same values, first
        // to fail and later twice to repeat it.
        auto run = [&]() -> QCoro::Task<> {
            if (operation == QLatin1String("save"))
                return ljJournal().save(kLjOwner, kLjLearner, kLjSession, journalSessionDocument());
            if (operation == QLatin1String("answer"))
                return ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 0, "cat", kLjSpelling);
            if (operation == QLatin1String("reading"))
                return ljJournal().readingRound(kLjOwner, kLjLearner, kLjSession, {"A", "B", "C"});
            return ljJournal().complete(kLjOwner, kLjLearner, kLjSession, {"reading"});
        };
        SqliteWorker::failWriteForTesting(failAt);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(run()));
        // Switched off before anything else, so that the repeats further down can write.
        SqliteWorker::failWriteForTesting(0);
        SideConnection side(m_fixture->databasePath());
        auto count = [&](const char *sql) { return side.value(QString::fromLatin1(sql)).toInt(); };
        // After a failed save there is no lesson at all; for the other operations the row saved
        // beforehand must still be there.
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_journal"), operation == QLatin1String("save") ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_answers") + count("SELECT COUNT(*) FROM rewards_lesson_module_answers"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_journal WHERE completion IS NOT NULL"), 0);

        // The first call shows that the failure left nothing behind that blocks a retry, and the
        // second that a repeat adds no rows. The counts below would be 2 or 6 if it did.
        awaitTask(run());
        awaitTask(run());
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_journal"), 1);
        // Spelling answers go to this table, while the three choices of a reading round go to
        // rewards_lesson_module_answers.
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_answers"), operation == QLatin1String("answer") ? 1 : 0);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_module_answers"), operation == QLatin1String("reading") ? 3 : 0);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_lesson_journal WHERE completion IS NOT NULL"),
                 operation == QLatin1String("complete") ? 1 : 0);
    }

    void childKilledBeforeItsFourthAnswer()
    {
        // The child works on this fixture's database and dies before its fourth answer, so indexes
        // 0 to 2 are committed and index 3 is not.
        CrashChild child(CrashChild::programBeside("lesson_journal_child"), m_fixture->directory(), {"answers", "4"});
        const CrashChild::End end = child.waitForEnd();
        QVERIFY(end.crashed);
        QVERIFY(child.lines().contains("answer 2 committed"));
        QVERIFY(!child.lines().contains("answer 3 committed"));
        QCOMPARE(ljAnswers(kLjSpelling), QStringList({journalChildAnswer(0), journalChildAnswer(1), journalChildAnswer(2)}));
        // The journal goes on where the child stopped: index 3 is the next in order and is
        // accepted, which it would not be if one of the earlier answers were missing.
        awaitTask(ljJournal().answer(kLjOwner, kLjLearner, kLjSession, 3, journalChildAnswer(3), kLjSpelling));
        QCOMPARE(ljAnswers(kLjSpelling).size(), 4);
    }

    void childKilledByTheParent()
    {
        CrashChild child(CrashChild::programBeside("lesson_journal_child"), m_fixture->directory(), {"answers", "0"});
        // Waiting for this line guarantees that three answers are committed before the kill, which
        // is why at least three are expected below.
        QVERIFY(child.waitForLine("answer 2 committed"));
        child.kill();
        QVERIFY(child.waitForEnd().crashed);
        // The child may have gone on a little before the kill landed; what it committed is whole.
        const QStringList stored = ljAnswers(kLjSpelling);
        QVERIFY2(stored.size() >= 3, qPrintable(stored.join(',')));
        // The number stored depends on timing, so the test checks that what is there is an
        // unbroken run from answer 0 with the right texts.
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(stored.at(i), journalChildAnswer(i));
    }

    void childKilledBeforeItsClaim()
    {
        CrashChild child(CrashChild::programBeside("lesson_journal_child"), m_fixture->directory(), {"section"});
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(child.lines().contains("session saved"));
        QVERIFY(awaitTask(ljJournal().sectionRows(kLjOwner, kLjLearner)).isEmpty());
        // Nothing is saved here by the parent. The claim succeeds because the session the child
        // committed before it died is enough to claim against.
        awaitTask(ljJournal().completeSection(kLjOwner, kLjLearner, kLjSession, "eye_kinetics"));
        QCOMPARE(awaitTask(ljJournal().sectionRows(kLjOwner, kLjLearner)).size(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonRewardJournalTest)
#include "lesson_reward_journal_test.moc"
