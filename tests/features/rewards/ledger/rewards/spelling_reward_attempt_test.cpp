/*
 * Checks one learner's attempt at a section: answers go into the journal, the last one starts the
 * submission, and the issued file supplies the words to play. Most tests build their subject with
 * attempt(), which saves the session document first, and count submissions through the shared
 * m_action. Asynchronous calls are driven to their end by awaitTask, so a test reads as a plain
 * sequence. init() gives each test a new database, a reset journal and a sign-in as u1, and
 * cleanup() waits for running work before that database goes away.
 */
#include "await_task.h"
#include "session_change.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "spelling_attempt_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <memory>

namespace {

// Expected in three places: as the built-in file's text, as the ten words a device-prepared list
// plays, and as the answers restored after the crash.
const QString kSpellingWords = QStringLiteral("cat,dog,sun,hat,map,pen,cup,box,fig,jam");
const QString kLegacyWords = QStringLiteral("ant,bee,cow,deer,elk,fox,gnu,hen,ibis,jay");
// With this issued digest a spelling section must return kLegacyWords instead of the built-in
// file.
const QString kLegacyDigest = QStringLiteral("1c553496624b95e3c3ff6530578d476b6f64b8406b13a56e5fafd4ca9e20e9b1");
// Its legacy entry cannot be decoded as base64, which has to end in kFileDiffers like a digest
// that has no entry.
const QString kBadLegacyDigest = QStringLiteral("93c70f3fc02b5646e1f8ea0f6e865facbc5d89d9752f8e02d4d1e46c3617169d");

// The submission action of the tests: counts its runs, can be held until released, and fails
// while `failing` is set.
struct AttemptAction
{
    // Raised on entry, before the gate and the failure check, so held and failed runs count too.
    int runs = 0;
    bool failing = false;
    // Empty lets a run go straight through. When set, a run stops here until the test calls
    // complete().
    std::optional<SharedResult<>> gate;

    // A static coroutine with a pointer argument: the argument is kept in the coroutine's own
    // frame, whereas captures of a coroutine lambda would live in the lambda object and could be
    // gone after the first suspension.
    static QCoro::Task<SectionRewardFeedback> run(AttemptAction *self)
    {
        ++self->runs;
        if (self->gate) {
            // The local copy shares its state with the member, so complete() on m_action.gate
            // releases it, and it stays alive in the frame while the coroutine is suspended.
            const SharedResult<> gate = *self->gate;
            co_await gate;
        }
        // Read after the gate, so a held run uses the value set at the time of its release.
        if (self->failing)
            throw AppException(QStringLiteral("submit failed"));
        // The 5 comes back as xpAwarded() in lastAnswerSubmitsOnce.
        co_return SectionRewardFeedback::earned(QStringLiteral("Well done"), 5, 2500, true);
    }

    SectionSubmitAction action()
    {
        // Captures this, so the AttemptAction must stay at the same address for as long as an
        // attempt may submit.
        return [this] { return run(this); };
    }
};

// Runs a step and turns its outcome into text that QCOMPARE can check: empty for success,
// kSessionChangedOutcome for a session change, otherwise the exception's message. Other exception
// types pass through. The session change is caught first so that the general handler cannot take
// it and return its message instead.
QString attemptErrorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Qt Test calls init() and cleanup() around each slot and around each data row, so rows share no
// journal state. A slot whose name ends in _data fills the table for the slot named before the
// suffix.
class SpellingRewardAttemptTest : public QObject
{
    Q_OBJECT
private:
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A member and not a local of each test, because the actions handed to attempts point back to
    // it.
    AttemptAction m_action;

    LessonRewardJournal &journal() { return LessonRewardJournal::instance(); }

    // Only the user varies between calls, so signing in as u2 after u1 is purely an account
    // change.
    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, QStringLiteral("t1"), QStringLiteral("centre-1"))));
    }

    // Saves the session document before building the attempt, so that the journal knows the
    // session when answers arrive. Tests that need an unsaved session, or a stored one that
    // differs from the attempt's, construct SpellingRewardAttempt themselves. Without a loader the
    // files come from the test bundle.
    SpellingRewardAttempt attempt(const AttemptIssue &issue, SpellingRewardAttempt::AssetLoader loader = {})
    {
        const LessonRewardSession session = attemptSession(issue);
        awaitTask(journal().save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
        return SpellingRewardAttempt(journal(), m_action.action(), session, kAttemptLearner, issue.section, std::move(loader));
    }

    // Reads the journal directly and not through the attempt, so it shows what was stored and not
    // what the attempt remembers.
    QStringList storedAnswers(const QString &module = QStringLiteral("spelling"))
    {
        return awaitTask(journal().answers(attemptOwner(), kAttemptLearner, kAttemptSession, module));
    }

private Q_SLOTS:
    void init()
    {
        // Points asset reads at the test bundle. cleanup() sets the root back to empty.
        AssetManifestCache::setBundleRootForTesting(kAttemptBundle);
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the new database before the journal and session state are reset and used.
        awaitTask(LocalDatabase::instance().database());
        journal().resetForTesting();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        // Both tokens are removed before the sign-in, so no token from an earlier test decides who
        // is signed in.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        signIn(QStringLiteral("u1"));
        // Clears the count, the failure flag and the gate by assigning in place, which keeps the
        // address that actions point to.
        m_action = AttemptAction();
    }

    void cleanup()
    {
        // Waits up to five seconds for work still running in an ErrorZone. Such work could
        // otherwise use the database that the next line destroys.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_fixture.reset();
        AssetManifestCache::setBundleRootForTesting({});
    }

    // --- answers and the one submission ------------------------------------------------------------

    void lastAnswerSubmitsOnce()
    {
        // The loader serves the very bytes the digest was made from, so the file check passes and
        // the test is about the answers alone.
        SpellingRewardAttempt subject = attempt({.questionCount = 3, .digest = attemptDigest("a\nb\nc\n")},
                                                [](const QString &) { return QByteArray("a\nb\nc\n"); });
        awaitTask(subject.record(0, QStringLiteral("a")));
        awaitTask(subject.record(1, QStringLiteral("b")));
        // Two of three answers are in, which must not start a submission yet.
        QCOMPARE(m_action.runs, 0);
        QVERIFY(!subject.feedback());
        awaitTask(subject.record(2, QStringLiteral("c")));
        QCOMPARE(m_action.runs, 1);
        QVERIFY(subject.isSubmitted());
        QCOMPARE(subject.feedback()->xpAwarded(), qint64(5));
        // The same last answer again is accepted and submits nothing more.
        awaitTask(subject.record(2, QStringLiteral("c")));
        QCOMPARE(m_action.runs, 1);
        // Repeating the last answer leaves three entries, not four.
        QCOMPARE(storedAnswers(), QStringList({"a", "b", "c"}));
    }

    void concurrentSubmissionsShareOneRun()
    {
        SpellingRewardAttempt subject = attempt({});
        // With the gate set the first run stays open, so the second call arrives while a
        // submission is still under way.
        m_action.gate = SharedResult<>();
        QCoro::Task<> first = subject.submitOriginal();
        QCoro::Task<> second = subject.submitOriginal();
        // Waits for the run to begin before releasing it. If the second call started a run of its
        // own, the count at the end would be 2.
        QVERIFY(detail::spinUntil([this] { return m_action.runs == 1; }, 5000));
        m_action.gate->complete();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // A call after completion must not run the action either.
        awaitTask(subject.submitOriginal());
        QCOMPARE(m_action.runs, 1);
    }

    void failedSubmissionRunsAgain()
    {
        SpellingRewardAttempt subject = attempt({.questionCount = 1, .digest = attemptDigest("a\n")},
                                                [](const QString &) { return QByteArray("a\n"); });
        m_action.failing = true;
        // The action's own error reaches the caller of record().
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.record(0, QStringLiteral("a"))); }), QStringLiteral("submit failed"));
        QVERIFY(!subject.isSubmitted());
        // The answer is kept although the submission failed, so a retry does not depend on asking
        // the question again.
        QCOMPARE(storedAnswers(), QStringList({"a"}));
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.submitOriginal()); }), QStringLiteral("submit failed"));
        m_action.failing = false;
        // The same last answer again submits again.
        awaitTask(subject.record(0, QStringLiteral("a")));
        // Run 1 came from the first record(), run 2 from the failed submitOriginal() and run 3
        // from the repeated answer.
        QCOMPARE(m_action.runs, 3);
        QVERIFY(subject.isSubmitted());
    }

    void firstScopeFailureStays()
    {
        // The attempt is created while u1 is signed in, which makes u1 the account it belongs to.
        SpellingRewardAttempt subject = attempt({});
        signIn(QStringLiteral("u2"));
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.submitOriginal()); }), kSessionChangedOutcome);
        signIn(QStringLiteral("u1"));
        // Returning to u1 does not revive the attempt: once refused for a changed account it keeps
        // refusing, and the action is never reached.
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.submitOriginal()); }), kSessionChangedOutcome);
        QCOMPARE(m_action.runs, 0);
    }

    void accountChangeBetweenAnswersWritesNothing()
    {
        SpellingRewardAttempt subject = attempt({});
        awaitTask(subject.record(0, QStringLiteral("cat")));
        signIn(QStringLiteral("u2"));
        // The refused answer must not appear under either account's attempt, and the test then
        // looks for it in u1's journal.
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.record(1, QStringLiteral("dog"))); }),
                 kSessionChangedOutcome);
        // Back to u1 before reading, so the journal is asked as the account that stored "cat".
        signIn(QStringLiteral("u1"));
        QCOMPARE(storedAnswers(), QStringList({"cat"}));
    }

    void restore_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("error");
        // Columns are the answers stored, the questions issued, the expected submissions and the
        // expected error. Restoring a full set submits it, as 3 of 3 gives one run, while 2 of 3
        // only hands the answers back.
        QTest::newRow("all answers submit") << 3 << 3 << 1 << "";
        QTest::newRow("fewer only return") << 2 << 3 << 0 << "";
        QTest::newRow("none") << 0 << 3 << 0 << "";
        // Three stored answers against two issued questions are refused as a whole, not cut to
        // two.
        QTest::newRow("more than issued") << 3 << 2 << 0 << "Invalid original answers.";
    }

    void restore()
    {
        QFETCH(int, stored);
        QFETCH(int, count);
        QFETCH(int, runs);
        QFETCH(QString, error);
        const QStringList answers{"a", "b", "c"};
        // Stored under a session issuing three questions; the attempt may be issued fewer.
        SpellingRewardAttempt writer = attempt({.questionCount = 3});
        // Answers go straight into the journal, past record(), so storing the third one does not
        // submit by itself and a counted run can only come from restore().
        for (int i = 0; i < stored; ++i)
            awaitTask(journal().answer(attemptOwner(), kAttemptLearner, kAttemptSession, i, answers.at(i), "spelling"));
        // Built without attempt(), which would save the session again with this row's question
        // count.
        SpellingRewardAttempt subject(journal(), m_action.action(), attemptSession({.questionCount = count}), kAttemptLearner);
        QStringList restored;
        QCOMPARE(attemptErrorOf([&] { restored = awaitTask(subject.restore()); }), error);
        if (error.isEmpty())
            QCOMPARE(restored, answers.mid(0, stored));
        QCOMPARE(m_action.runs, runs);
    }

    void readingRound()
    {
        // Never saved: the refusal comes before any journal call.
        SpellingRewardAttempt spelling(journal(), m_action.action(), attemptSession({}), kAttemptLearner);
        // A reading round given to a spelling attempt is refused.
        QCOMPARE(attemptErrorOf([&] { awaitTask(spelling.recordReadingRound({"A", "B"})); }),
                 QStringLiteral("Unexpected assessment."));
        QVERIFY(storedAnswers(QStringLiteral("reading")).isEmpty());

        SpellingRewardAttempt reading = attempt({.section = "reading", .questionCount = 2});
        QVERIFY(awaitTask(reading.loadText()).startsWith(QStringLiteral("1) Who sat?")));
        // A reading round arrives in one call. The empty second answer still counts, so two
        // answers meet the two questions and the submission runs.
        awaitTask(reading.recordReadingRound({"A", ""}));
        QCOMPARE(m_action.runs, 1);
        QCOMPARE(storedAnswers(QStringLiteral("reading")), QStringList({"A", ""}));
        // The same round again is accepted without another submission.
        awaitTask(reading.recordReadingRound({"A", ""}));
        QCOMPARE(m_action.runs, 1);
    }

    // --- the issued file ---------------------------------------------------------------------------

    void issuedFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("expected"); // the words, or the error
        // With no issued digest the built-in file is taken as it is.
        QTest::newRow("the built-in file") << "spelling" << "" << kSpellingWords;
        QTest::newRow("a legacy version under the issued digest") << "spelling" << kLegacyDigest << kLegacyWords;
        // A digest that matches neither the built-in file nor a legacy entry.
        QTest::newRow("no legacy version") << "spelling" << RewardDocs::hex64(QLatin1Char('7'))
                                           << SpellingRewardAttempt::kFileDiffers;
        QTest::newRow("bad base64 in the legacy file") << "spelling" << kBadLegacyDigest << SpellingRewardAttempt::kFileDiffers;
        // Uses the digest that works for spelling, so the refusal shows that the section decides
        // whether legacy files are consulted.
        QTest::newRow("a comprehension file never looks there") << "reading" << kLegacyDigest << SpellingRewardAttempt::kFileDiffers;
    }

    void issuedFile()
    {
        QFETCH(QString, section);
        QFETCH(QString, digest);
        QFETCH(QString, expected);
        QStringList requested;
        // The loader notes each key and then reads the real bundle, so the test sees which files
        // were asked for without changing their content.
        SpellingRewardAttempt subject = attempt({.section = section, .questionCount = 2, .digest = digest},
                                                [&requested](const QString &key) {
                                                    requested << key;
                                                    return AssetManifestCache::loadAsset(key);
                                                });
        QString text;
        const QString error = attemptErrorOf([&] { text = awaitTask(subject.loadText()); });
        // Error rows compare the message. Word rows compare the lines joined by commas, where
        // SkipEmptyParts drops the empty piece after a final line break.
        if (expected == SpellingRewardAttempt::kFileDiffers)
            QCOMPARE(error, expected);
        else
            QCOMPARE(text.split(u'\n', Qt::SkipEmptyParts).join(u','), expected);
        // The legacy assets are requested exactly when a spelling section has an issued digest.
        // The row with an empty digest and the reading row must not touch them.
        QCOMPARE(requested.contains(SpellingRewardAttempt::kLegacyAssetsKey), section == QLatin1String("spelling") && !digest.isEmpty());
    }

    void unsafeIssuedPathDiffers()
    {
        // The story climbs out of its folder and the loader throws "read". The caller must see
        // kFileDiffers and not the loader's message.
        SpellingRewardAttempt subject = attempt({.story = "../S", .questionCount = 2, .digest = RewardDocs::hex64(QLatin1Char('3'))},
                                                [](const QString &) -> QByteArray { throw AppException("read"); });
        QCOMPARE(attemptErrorOf([&] { awaitTask(subject.loadText()); }), SpellingRewardAttempt::kFileDiffers);
    }

    void malformedUtf8Fails()
    {
        // Ends in 0xC3, the first byte of a two-byte UTF-8 sequence, with no second byte. The
        // digest is made from these same bytes, so it matches and the failure comes from decoding.
        const QByteArray bytes("caf\xc3");
        SpellingRewardAttempt subject = attempt({.questionCount = 1, .digest = attemptDigest(bytes)},
                                                [bytes](const QString &) { return bytes; });
        QVERIFY(!attemptErrorOf([&] { awaitTask(subject.loadText()); }).isEmpty());
    }

    // --- the words to play -------------------------------------------------------------------------

    void words_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QByteArray>("file");     // served in place of the bundle's file; empty: the bundle's
        QTest::addColumn<QString>("expected");    // the words joined by ",", or the error
        // The upper-case letters are returned as the file has them, not folded to lower case.
        QTest::newRow("ticket group 3 in the file's case")
            << "ticket" << "S" << "3" << false << 6 << QStringList() << QByteArray() << "D,H,C,P,G,K";
        QTest::newRow("ticket group 1 trimmed")
            << "ticket" << "S" << "1" << false << 6 << QStringList() << QByteArray() << "t,a,r,s,e,n";
        // Paired with the next row: group 6 is refused when the service issued the session, but a
        // device-prepared one may use it and brings its own letters.
        QTest::newRow("service-issued group 6")
            << "ticket" << "S" << "6" << false << 6 << QStringList() << QByteArray() << "Invalid Ticket group.";
        QTest::newRow("device group 6 letters of the file")
            << "ticket" << "S" << "6" << true << 6 << QStringList{"t", "l", "d", "w", "q", "x"} << QByteArray() << "t,l,d,w,q,x";
        // The letters a, g, m, s and y occur in the served file but z does not, and one unknown
        // letter refuses the whole selection.
        QTest::newRow("device group 6 with a letter not in the file")
            << "ticket" << "S" << "6" << true << 6 << QStringList{"a", "g", "m", "s", "y", "z"}
            << QByteArray("abcdef\nghijkl\nmnopqr\nstuvwx\nyyyyyy\n") << "Invalid Ticket selection.";
        // Group 2 would have a line of its own here, yet the file is refused for having four
        // lines.
        QTest::newRow("a groups file with four lines")
            << "ticket" << "S" << "2" << false << 6 << QStringList() << QByteArray("abcdef\nghijkl\nmnopqr\nstuvwx\n")
            << "Invalid Ticket group.";
        // A ticket group gives six letters, so five issued questions do not fit.
        QTest::newRow("ticket count differs")
            << "ticket" << "S" << "2" << false << 5 << QStringList() << QByteArray() << "The assessment question count changed.";
        QTest::newRow("service list of eleven against ten")
            << "spelling" << "ELEVEN" << "1" << false << 10 << QStringList() << QByteArray()
            << "The assessment question count changed.";
        // "cat" and "Cat" both stay, so the list has 13 entries and must be issued with 13
        // questions.
        QTest::newRow("service list keeps repeats")
            << "spelling" << "TWELVE" << "1" << false << 13 << QStringList() << QByteArray()
            << "cat,dog,sun,Cat,hat,map,pen,cup,box,fig,jam,kit,log";
        // The same story prepared on the device: the repeated "Cat" is dropped and the list ends
        // after ten words, leaving out "kit" and "log".
        QTest::newRow("device list plays the ten it hashed")
            << "spelling" << "TWELVE" << "1" << true << 10 << QStringList() << QByteArray() << kSpellingWords;
    }

    void words()
    {
        QFETCH(QString, section);
        QFETCH(QString, story);
        QFETCH(QString, group);
        QFETCH(bool, prepared);
        QFETCH(int, count);
        QFETCH(QStringList, letters);
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        // A served file gets a digest of its own bytes, so it passes the file check and the row
        // reaches the rule it is meant for.
        AttemptIssue issue{.section = section, .story = story, .ticketGroup = group, .questionCount = count,
                           .digest = file.isEmpty() ? QString() : attemptDigest(file), .prepared = prepared,
                           .ticketLetters = letters};
        SpellingRewardAttempt::AssetLoader loader;
        if (!file.isEmpty())
            loader = [file](const QString &) { return file; };
        SpellingRewardAttempt subject = attempt(issue, loader);
        QStringList words;
        const QString error = attemptErrorOf([&] { words = awaitTask(subject.loadWords()); });
        // One comparison covers both kinds of row: the message if loading failed, the joined words
        // otherwise.
        QCOMPARE(error.isEmpty() ? words.join(u',') : error, expected);
    }

    // --- a crash between the last answer and the submission ----------------------------------------

    void crashBeforeTheClaimIsSubmittedOnRestore()
    {
        // The child process works in this fixture's directory, so what it stored before crashing
        // can be read here.
        CrashChild child(CrashChild::programBeside("spelling_attempt_child"), m_fixture->directory(), {});
        QVERIFY(child.waitForEnd().crashed);
        // Shows that the child got as far as storing the last answer, so the crash fell after it.
        QVERIFY(child.lines().contains(QStringLiteral("last answer stored")));
        QCOMPARE(storedAnswers().size(), 10);
        // All ten answers are there but no section row is, which is the state a restart has to
        // recover from.
        QVERIFY(awaitTask(journal().sectionRows(attemptOwner(), kAttemptLearner)).isEmpty());

        // Needs its own action because AttemptAction writes nothing to the journal, while this
        // test also checks the section row that a submission leaves.
        SpellingRewardAttempt subject(journal(), [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++m_action.runs;
            co_await journal().completeSection(attemptOwner(), kAttemptLearner, kAttemptSession, QStringLiteral("spelling"));
            co_return SectionRewardFeedback::plain(QStringLiteral("Saved"));
        }, attemptSession({}), kAttemptLearner);
        QCOMPARE(awaitTask(subject.restore()), kSpellingWords.split(u','));
        QCOMPARE(m_action.runs, 1);
        // One run leaves one row for the section.
        QCOMPARE(awaitTask(journal().sectionRows(attemptOwner(), kAttemptLearner)).size(), 1);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
KESTROVA_GUILESS_TEST_MAIN(SpellingRewardAttemptTest)
#include "spelling_reward_attempt_test.moc"
