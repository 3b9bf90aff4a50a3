/*
 * Drives EvaluationNotifier against an SQLite database and a fake backend, and compares what an
 * edit does to the state in memory, the stored row and the reported save status. An edit changes
 * the state at once and returns a task that ends with its write, so tests either await that task
 * or launch it and drain later. A second connection reads the database file without going through
 * the notifier. Tests use either a notifier of their own, whose statuses land in a shared list, or
 * the provider handles that share one entry per learner and grade. init and cleanup rebuild the
 * surroundings around each test.
 */
#include "app_config_override.h"
#include "data/database/local_database.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString kLearner = QStringLiteral("kid-7");

// Has whole seconds only, so a time that went through the database can be compared for equality
// with this one.
QDateTime notifierNow()
{
    return QDateTime::fromString(QStringLiteral("2025-05-02T09:30:00"), Qt::ISODate);
}

// Wrapping the list in a call keeps its commas inside parentheses; bare braces in QCOMPARE would
// be split into several macro arguments.
QList<double> reals(std::initializer_list<double> values)
{
    return QList<double>(values);
}

} // namespace

// Needed for the path column in oneMinuteReading_data.
Q_DECLARE_METATYPE(EvaluationPath)

class EvaluationNotifierTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // Filled by notifiers from makeNotifier. Those from the providers report to an
    // EvaluationSaveStatusHolder instead, so this list stays empty in the provider tests.
    QList<EvaluationSaveStatus> m_statuses;

    // A notifier made directly, recording every status it reports.
    std::unique_ptr<EvaluationNotifier> makeNotifier(int grade = 5, const QString &studentId = kLearner)
    {
        // The callback captures the test object, which outlives the notifier, so a status reported
        // by a late write still has a list to go to.
        return std::make_unique<EvaluationNotifier>(
            grade, studentId, EvaluationLocalDb(LocalDatabase::instance()),
            [this](EvaluationSaveStatus status) { m_statuses.append(status); },
            &evaluationSyncServiceProvider());
    }

    // Asks for LocalDatabase::instance() at each call rather than keeping a member, because tests
    // stop and reset the database on the way.
    EvaluationLocalDb store() { return EvaluationLocalDb(LocalDatabase::instance()); }

    // An invalid QVariant also turns into 0, so a count of 0 says that nothing was stored, not
    // that the table exists.
    int rowCount() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM evaluations")).toInt(); }

    EvaluationSession stored(const QString &id)
    {
        const std::optional<EvaluationSession> row = awaitTask(store().loadSession(id));
        // A missing row ends the test here. Returning a default session instead would let
        // comparisons with default values pass.
        if (!row)
            throw std::runtime_error("no stored assessment");
        return *row;
    }

    // Creates the tables, then logs every row write's one-minute score in call order.
    void logWrites()
    {
        // SQLite refuses a trigger on a table that does not exist, so the tables have to come
        // first.
        awaitTask(store().listAll());
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE write_log (n INTEGER PRIMARY KEY AUTOINCREMENT, score)")));
        // Relies on a save running as an INSERT, also for an id already stored; a save done by
        // UPDATE would leave no line in the log. A refused insert is not logged either.
        QVERIFY(m_side->exec(QStringLiteral(
            "CREATE TRIGGER log_write AFTER INSERT ON evaluations "
            "BEGIN INSERT INTO write_log (score) VALUES (NEW.oneMinuteReadingScore); END")));
    }

    QVariantList loggedScores()
    {
        QVariantList scores;
        // Sorted by the autoincrement number, because without ORDER BY SQL promises no order and
        // the order is the very thing tested.
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT score FROM write_log ORDER BY n")))
            scores.append(row.value(QStringLiteral("score")));
        return scores;
    }

    void drainLaunched()
    {
        // Launched tasks have nobody awaiting them, so the event loop is run until none is left. A
        // QVERIFY in a helper returns from the helper only: a timeout marks the test as failed,
        // but the caller carries on.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
    }

private Q_SLOTS:
    // QTest calls init and cleanup around each test function and around each data row, so no row
    // sees the database or the statuses of the one before.
    void init()
    {
        // Comes before the sign-in, so that the session is set up against the address of the fake
        // backend.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is opened and awaited before the second connection, which then finds the
        // file already set up.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // QTest runs the slots on one object, so members keep their content between tests unless
        // emptied here.
        m_statuses.clear();
        Clock::setNow(notifierNow());
    }

    // Takes things down from the users to what they use. It also runs after a failed test, so it
    // may not assume that the test got to its end.
    void cleanup()
    {
        // First of all, because launched writes still need the database and the session that are
        // removed below.
        drainLaunched();
        // Disarms a planned write failure that the test did not use up, which would otherwise hit
        // a write of the next test.
        SqliteWorker::failWriteForTesting(0);
        EvaluationProviders::resetForTesting();
        // Closes the second connection before the fixture that owns the database file goes.
        m_side.reset();
        m_fixture.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
    }

    // A normal quit stops the database worker from aboutToQuit: the edits made just before it are
    // on disk, also the ones queued behind a write still under way.
    void editsRightBeforeQuitAreWritten()
    {
        const auto notifier = makeNotifier();
        // Awaited so that table and row exist; the two launched edits are then the writes pending
        // at the stop.
        awaitTask(notifier->saveToLocal());
        const QString id = notifier->state().id;
        ErrorZone::launch(notifier->updateOneMinuteReading(31));
        ErrorZone::launch(notifier->updateOneMinuteReading(37));
        // Has to finish both queued writes before it returns. Dropping the queue would leave 31,
        // or the score from before the edits, on disk.
        SqliteWorker::stop();
        // Read before the event loop runs again: after a quit it never does.
        const int onDisk =
            m_side->value(QStringLiteral("SELECT oneMinuteReadingScore FROM evaluations WHERE id = ?"), {id}).toInt();
        const int rows = rowCount();
        // The values are held in locals and compared after the restart of the database. A failing
        // QCOMPARE returns at once and would otherwise leave the worker stopped for cleanup.
        LocalDatabase::initializeFactory();
        drainLaunched();
        QCOMPARE(onDisk, 37);
        QCOMPARE(rows, 1);
    }

    void initialState()
    {
        const auto notifier = makeNotifier(4);
        const EvaluationSession &state = notifier->state();
        // 36 characters are a UUID as 32 hex digits and 4 hyphens; QUuid's default text with
        // braces would have 38.
        QCOMPARE(state.id.size(), 36);
        QVERIFY(!state.id.startsWith(QLatin1Char('{')));
        QCOMPARE(state.studentId, kLearner);
        QCOMPARE(state.grade, 4);
        QCOMPARE(state.language, AppLanguage::af);
        // Making a notifier stores nothing, so opening and leaving an evaluation leaves no empty
        // row behind.
        QCOMPARE(rowCount(), 0);
        QVERIFY(makeNotifier(4)->state().id != state.id);
    }

    // --- one-minute reading ----------------------------------------------------------------------

    void oneMinuteReading_data()
    {
        // The score is rounded and limited to 0 to 200, and the path is chosen from the result:
        // from 38 on it is scientific in these cases. So 37.5 becomes 38 and crosses over, while
        // 37.4 becomes 37 and does not.
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("score");
        QTest::addColumn<EvaluationPath>("path");
        QTest::newRow("above the range") << 250.0 << 200 << EvaluationPath::scientific;
        QTest::newRow("below zero") << -5.0 << 0 << EvaluationPath::basicSkills;
        QTest::newRow("half rounds up to 38") << 37.5 << 38 << EvaluationPath::scientific;
        QTest::newRow("37.4 stays basic") << 37.4 << 37 << EvaluationPath::basicSkills;
    }

    void oneMinuteReading()
    {
        QFETCH(double, typed);
        QFETCH(int, score);
        QFETCH(EvaluationPath, path);
        const auto notifier = makeNotifier();
        QSignalSpy changed(notifier.get(), &EvaluationNotifier::stateChanged);
        // Kept without awaiting, so the checks below see what the call did before its write could
        // end.
        QCoro::Task<> write = notifier->updateInput(typed);
        // The state changes before anything is awaited.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(notifier->state().oneMinuteReadingScore, score);
        awaitTask(std::move(write));

        const EvaluationSession row = stored(notifier->state().id);
        QCOMPARE(row.oneMinuteReadingScore, score);
        QCOMPARE(row.path, path);
        const EvaluationSectionData section = row.sections.value(EvaluationSectionType::oneMinuteReading);
        // The section holds the limited score and not the typed number: 250 is stored as 200.
        QCOMPARE(section.inputs, reals({double(score)}));
        QCOMPARE(section.total, double(score));
        QVERIFY(section.completed);
        QCOMPARE(row.lastUpdated, notifierNow());
    }

    // A bad index is ignored as a whole: no change, no row, no status. 8 is one past the eight
    // auditory items of grade 5, and for grade 3 index 1 is already outside the sequence items.
    void outOfRangeIndexesWriteNothing()
    {
        const auto older = makeNotifier(5);
        // A copy, not a reference, so the later comparison really is between before and after.
        const EvaluationSession before = older->state();
        awaitTask(older->updateAuditoryInput(8, 2));
        const auto younger = makeNotifier(3);
        awaitTask(younger->updateSequenceInput(1, 4));
        awaitTask(younger->updateFormPerceptionInput(-1, 1));
        QCOMPARE(older->state(), before);
        QCOMPARE(younger->state().sequenceInputs, QList<int>());
        QCOMPARE(rowCount(), 0);
        QVERIFY(m_statuses.isEmpty());
    }

    // --- the four domains ------------------------------------------------------------------------

    void domainTotalsAndBands()
    {
        const auto young = makeNotifier(2);
        // For grade 2 the total is limited to 14. Overriding a total completes the section but
        // invents no items, so the inputs stay empty.
        awaitTask(young->overrideFormPerceptionTotal(30));
        QCOMPARE(young->state().formPerceptionTotal, 14);
        QCOMPARE(young->state().formPerceptionBand, 4);
        QVERIFY(young->state().sections.value(EvaluationSectionType::formPerception).completed);
        QCOMPARE(young->state().formPerceptionInputs, QList<int>());

        const auto older = makeNotifier(5);
        awaitTask(older->overrideFormPerceptionTotal(9));
        QCOMPARE(older->state().formPerceptionBand, 2);
        awaitTask(older->overrideSequenceTotal(-3));
        QCOMPARE(older->state().sequenceTotal, 0);

        // The typed 9 is limited to 3 for this item. The first edit also fills the list up to its
        // eight entries with zeros, and that is enough to complete the section.
        awaitTask(older->updateAuditoryInput(0, 9));
        QCOMPARE(older->state().auditoryInputs, (QList<int>{3, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(older->state().auditoryTotal, 3);
        const EvaluationSectionData auditory = older->state().sections.value(EvaluationSectionType::auditory);
        QCOMPARE(auditory.inputs, reals({3, 0, 0, 0, 0, 0, 0, 0}));
        QVERIFY(auditory.completed);

        // An item change recomputes the form-perception total from the items and its band.
        awaitTask(older->updateFormPerceptionInput(0, 10));
        // The overridden 9 from above no longer counts. The typed 10 and 5 would add up to 15; the
        // 11 shows that limits apply here as well.
        awaitTask(older->updateFormPerceptionInput(11, 5));
        QCOMPARE(older->state().formPerceptionTotal, 11);
        QCOMPARE(older->state().formPerceptionBand, 2);
        QCOMPARE(stored(older->state().id).formPerceptionInputs.size(), 12);
    }

    // A saved band may come without items behind it. Editing an item makes the band of its own
    // domain outdated, but says nothing about the others, so those must stay.
    void storedBandsClearOnlyTheirOwn()
    {
        EvaluationSession saved = EvaluationSession::initial(QStringLiteral("band-1"), kLearner, 5)
                                      .copyWith({.sequenceBand = 3, .auditoryBand = 2});
        awaitTask(store().saveSession(saved));
        const auto notifier = makeNotifier(5);
        awaitTask(notifier->loadExistingSession(QStringLiteral("band-1")));
        awaitTask(notifier->updateFormPerceptionInput(1, 1));
        QCOMPARE(notifier->state().sequenceBand, 3);
        QCOMPARE(notifier->state().auditoryBand, 2);
        awaitTask(notifier->updateSequenceInput(2, 4));
        // The sequence band is emptied rather than recomputed from the items.
        QCOMPARE(notifier->state().sequenceBand, std::nullopt);
        QCOMPARE(notifier->state().auditoryBand, 2);
        // The empty band has to reach the row too; otherwise the 3 would return at the next load.
        QCOMPARE(stored(QStringLiteral("band-1")).sequenceBand, std::nullopt);
    }

    // --- observations ----------------------------------------------------------------------------

    void dominanceNeedsANote()
    {
        const auto notifier = makeNotifier();
        // The inputs encode the choices as numbers: R is 1, L is 2 and a cross dominance of false
        // is 2. Eye R, ear L, hand R and false therefore give 1, 2, 1, 2.
        awaitTask(notifier->updateDominanceSelections({.dominantEye = QStringLiteral("R"),
                                                       .dominantEar = QStringLiteral("L"),
                                                       .dominantHand = QStringLiteral("R"),
                                                       .crossDominance = false}));
        // A blank note does not complete the section, even with the four choices made, yet it is
        // stored as typed, without trimming.
        awaitTask(notifier->updateEyeMovementNote(QStringLiteral("   ")));
        EvaluationSectionData section = notifier->state().sections.value(EvaluationSectionType::dominanceEyeMovement);
        QVERIFY(!section.completed);
        QCOMPARE(section.inputs, reals({1, 2, 1, 2}));
        QCOMPARE(notifier->state().eyeMovementNote, QStringLiteral("   "));

        awaitTask(notifier->updateEyeMovementNote(QStringLiteral("x")));
        section = notifier->state().sections.value(EvaluationSectionType::dominanceEyeMovement);
        QVERIFY(section.completed);
        QCOMPARE(section.inputs, reals({1, 2, 1, 2}));
        // An omitted value keeps the stored one.
        awaitTask(notifier->updateDominanceSelections({.dominantHand = QStringLiteral("L")}));
        QCOMPARE(notifier->state().dominantEye, QStringLiteral("R"));
        QCOMPARE(notifier->state().sections.value(EvaluationSectionType::dominanceEyeMovement).inputs,
                 reals({1, 2, 2, 2}));
    }

    // The numbers say whether a field was given: grade and term count 1 each, and the Wilkins
    // answer is 0 while open. The leading blank in " 4" is kept.
    void spellingNeedsWilkins()
    {
        const auto notifier = makeNotifier();
        awaitTask(notifier->updateSpellingInfo({.spellingGrade = QStringLiteral(" 4"), .spellingTerm = QStringLiteral("2")}));
        EvaluationSectionData section = notifier->state().sections.value(EvaluationSectionType::spelling);
        QCOMPARE(section.inputs, reals({1, 1, 0}));
        QVERIFY(!section.completed);
        QCOMPARE(notifier->state().spellingGrade, QStringLiteral(" 4"));
        // Answering false counts as an answer. It is encoded as 2, apart from the 0 for no answer,
        // and completes the section.
        awaitTask(notifier->updateSpellingInfo({.wilkinsTest = false}));
        section = notifier->state().sections.value(EvaluationSectionType::spelling);
        QCOMPARE(section.inputs, reals({1, 1, 2}));
        QVERIFY(section.completed);
    }

    void markSectionCompletedDropsTheReport()
    {
        const auto notifier = makeNotifier();
        awaitTask(notifier->updateReadingResult({.speedWpm = 90, .comprehensionPercentage = 70, .levelUsed = 3}));
        // Builds a session that looks reported and synced and stores it directly, so that no
        // backend is needed. Loading it afterwards brings the notifier to the same state.
        EvaluationSession reported = notifier->state().copyWith(
            {.syncStatus = QStringLiteral("synced"), .report = notifier->generateReportForState(), .reportGenerated = true});
        awaitTask(store().saveSession(reported));
        awaitTask(notifier->loadExistingSession(reported.id));
        QVERIFY(notifier->state().reportGenerated);

        // A change after the report makes the report outdated, so it is dropped and the row goes
        // back to pending for another sync. The answers of other sections are untouched.
        awaitTask(notifier->markSectionCompleted(EvaluationSectionType::spelling));
        const EvaluationSession row = stored(reported.id);
        QVERIFY(!row.reportGenerated);
        QVERIFY(!row.report);
        QCOMPARE(row.syncStatus, QStringLiteral("pending"));
        QVERIFY(row.sections.value(EvaluationSectionType::spelling).completed);
        QCOMPARE(row.sections.value(EvaluationSectionType::reading).inputs, reals({90, 70}));
        QCOMPARE(row.readingLevelUsed, 3);
    }

    // --- the save chain --------------------------------------------------------------------------

    void writesRunInCallOrder()
    {
        logWrites();
        const auto notifier = makeNotifier();
        // Both edits are started before either is awaited, so the second is requested while the
        // first is still to be written.
        QCoro::Task<> first = notifier->updateOneMinuteReading(40);
        QCoro::Task<> second = notifier->updateOneMinuteReading(55);
        QCOMPARE(notifier->state().oneMinuteReadingScore, 55);
        QCOMPARE(m_statuses, (QList<EvaluationSaveStatus>{EvaluationSaveStatus::saving, EvaluationSaveStatus::saving}));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // Each write carries the state at the time of its own call. If the first read the state
        // when its turn came, the log would show 55 twice.
        QCOMPARE(loggedScores(), (QVariantList{40, 55}));
        // Saving from the first request; saved only once the last write has ended.
        QCOMPARE(m_statuses, (QList<EvaluationSaveStatus>{EvaluationSaveStatus::saving, EvaluationSaveStatus::saving,
                                                          EvaluationSaveStatus::saved}));
        QCOMPARE(stored(notifier->state().id).oneMinuteReadingScore, 55);
    }

    // Writes queued behind a running one go to the disk together; a refused one still fails alone.
    void queuedWritesKeepOrderAndOwnOutcomes()
    {
        logWrites();
        // RAISE(ABORT) undoes the one statement and leaves the surrounding transaction open, so
        // neighbours written in the same transaction can survive.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_13 BEFORE INSERT ON evaluations "
                                            "WHEN NEW.oneMinuteReadingScore = 13 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const auto notifier = makeNotifier();
        // QCoro tasks can be moved but not copied, which QList does not support; hence std::vector
        // and the std::move below.
        std::vector<QCoro::Task<>> edits;
        for (int score : {40, 41, 42, 43})
            edits.push_back(notifier->updateOneMinuteReading(score));
        for (QCoro::Task<> &edit : edits)
            awaitTask(std::move(edit));
        QCOMPARE(loggedScores(), (QVariantList{40, 41, 42, 43}));
        // Four writes but one "saved": the status does not flicker while more writes are waiting.
        QCOMPARE(m_statuses.count(EvaluationSaveStatus::saved), 1);
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::saved);

        // The four calls are queued before the first is awaited, so good and refused writes can
        // share one trip to the disk.
        QCoro::Task<> before = notifier->updateOneMinuteReading(50);
        QCoro::Task<> refused = notifier->updateOneMinuteReading(13);
        // Called while the score is still 13, so it ends in the same refusal. Unlike an edit, it
        // throws to its caller.
        QCoro::Task<> flush = notifier->flushToLocal();
        QCoro::Task<> after = notifier->updateOneMinuteReading(51);
        awaitTask(std::move(before));
        awaitTask(std::move(refused)); // never fails: the error is only held
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(std::move(flush)));
        awaitTask(std::move(after));
        // Neither the refused edit nor the flush left a 13, and 50 and 51 on either side of them
        // are kept.
        QCOMPARE(loggedScores(), (QVariantList{40, 41, 42, 43, 50, 51}));
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::saved);
        QCOMPARE(stored(notifier->state().id).oneMinuteReadingScore, 51);
    }

    void aGoodWriteClearsAnEarlierFailure()
    {
        // Creates the tables first, so that the planned failure hits the edit and not the set-up
        // of the database.
        awaitTask(store().listAll());
        const auto notifier = makeNotifier();
        SqliteWorker::failWriteForTesting(1);
        QCoro::Task<> failing = notifier->updateOneMinuteReading(40);
        QCoro::Task<> good = notifier->updateOneMinuteReading(41);
        awaitTask(std::move(failing)); // never fails: the error is only held
        awaitTask(std::move(good));
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::saved);
        // Passes because the good write cleared the held error; a leftover one would be thrown
        // here.
        awaitTask(notifier->flushToLocal());

        SqliteWorker::failWriteForTesting(1);
        // Here the flush's own write fails, which shows that it writes and does not merely wait
        // for the queue.
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(notifier->flushToLocal()));
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::failed);
        awaitTask(notifier->saveToLocal());
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::saved);
    }

    void aReleasedEntryStillWrites()
    {
        const EvaluationSessionArgs args{kLearner, 5};
        EvaluationNotifierHandle handle = evaluationNotifierProvider(args);
        // Held weakly: a handle would keep the entry alive, and the test is about its release. The
        // spy keeps its count even if the holder is gone.
        QPointer<EvaluationSaveStatusHolder> status = handle.saveStatus();
        QCOMPARE(status->value(), EvaluationSaveStatus::saved);
        QSignalSpy statusSpy(status.data(), &EvaluationSaveStatusHolder::changed);
        const QString id = handle->state().id;
        ErrorZone::launch(handle->updateOneMinuteReading(60));
        QCOMPARE(statusSpy.count(), 1);
        QCOMPARE(status->value(), EvaluationSaveStatus::saving);
        // Gives up the last handle while the write is still under way. The edit must reach the
        // disk all the same.
        handle.reset();
        QVERIFY(!evaluationNotifierProvider(args)->state().id.isEmpty()); // a fresh entry, dropped at once
        drainLaunched();
        QCOMPARE(stored(id).oneMinuteReadingScore, 60);
        // The count stays at the one "saving": after the release the write still ends, but no
        // further status is reported.
        QCOMPARE(statusSpy.count(), 1);
    }

    // --- providers -------------------------------------------------------------------------------

    void handlesShareOneNotifier()
    {
        const EvaluationSessionArgs args{kLearner, 3};
        EvaluationNotifierHandle first = evaluationNotifierProvider(args);
        EvaluationNotifierHandle second = evaluationNotifierProvider(args);
        EvaluationSaveStatusHandle status = evaluationSaveStatusProvider(args);
        QCOMPARE(first.get(), second.get());
        QCOMPARE(status.get(), first.saveStatus());
        // The grade is part of the key, so the same learner in grade 4 gets a separate notifier.
        QVERIFY(evaluationNotifierProvider({kLearner, 4}).get() != first.get());
        QCOMPARE(&evaluationLocalDbProvider(), &evaluationLocalDbProvider());
        const QString id = first->state().id;
        QCOMPARE(first->state().grade, 3);

        // Letting go of both notifier handles is not the end of the entry, since the status handle
        // belongs to the same one.
        first.reset();
        second.reset();
        QCOMPARE(status->value(), EvaluationSaveStatus::saved);
        QCOMPARE(evaluationNotifierProvider(args)->state().id, id); // the status handle keeps it
        // Assigning an empty handle releases the last hold. The next request builds a new
        // notifier, recognisable by its new id.
        status = EvaluationSaveStatusHandle();
        QVERIFY(evaluationNotifierProvider(args)->state().id != id);
    }

    // --- resuming and loading --------------------------------------------------------------------

    void resumeStartsOverAfterAReport()
    {
        EvaluationSession reported = EvaluationSession::initial(QStringLiteral("old-1"), kLearner, 5)
                                         .copyWith({.reportGenerated = true});
        awaitTask(store().saveSession(reported));
        Clock::advance(2000); // the store orders by whole seconds
        const auto notifier = makeNotifier();
        // False means that nothing was resumed and a new session was made; true, further down,
        // means that a stored one was taken up.
        QVERIFY(!awaitTask(notifier->resumeOrCreateSession()));
        const QString id = notifier->state().id;
        QVERIFY(id != QStringLiteral("old-1"));
        // The start mark is already in the stored row when the call ends, so it does not wait for
        // a first edit.
        QCOMPARE(stored(id).infoExtras.value(QStringLiteral("_kestrova_started_at")), Clock::localTimestamp());
        QCOMPARE(rowCount(), 2);

        // The new one has no report: a second notifier resumes it.
        const auto again = makeNotifier();
        QVERIFY(awaitTask(again->resumeOrCreateSession()));
        QCOMPARE(again->state().id, id);
    }

    void loadingUnknownAndMissing()
    {
        const auto notifier = makeNotifier();
        const EvaluationSession before = notifier->state();
        // Written as try and catch because the message is checked as well as the type. QFAIL makes
        // sure that a load without an exception does not pass.
        try {
            awaitTask(notifier->loadExistingSession(QStringLiteral("nope")));
            QFAIL("an unknown id loaded");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("The selected evaluation could not be found."));
        }
        // A failed load leaves the session in memory as it was and stores nothing.
        QCOMPARE(notifier->state(), before);
        QCOMPARE(rowCount(), 0);

        // No id means staying with the current session, which is then written: one row, under the
        // id it had before.
        awaitTask(notifier->loadExistingSession(std::nullopt));
        QCOMPARE(rowCount(), 1);
        QCOMPARE(stored(before.id).id, before.id);
    }

    void aFailedFirstWriteFailsANewSession()
    {
        awaitTask(store().listAll());
        const auto notifier = makeNotifier();
        SqliteWorker::failWriteForTesting(1);
        // Starting a session reports a failed write to its caller, whereas an edit just holds the
        // error.
        QVERIFY_THROWS_EXCEPTION(SqliteException,
                                 awaitTask(notifier->initializeNewSession(2, kLearner, AppLanguage::en, QStringLiteral("Mia"))));
        // The state was changed before the write, so the new name stays in memory although nothing
        // reached the disk.
        QCOMPARE(notifier->state().studentName, QStringLiteral("Mia"));
        QCOMPARE(m_statuses.last(), EvaluationSaveStatus::failed);
    }

    void aRestartResumesTheSameAssessment()
    {
        QString id;
        {
            EvaluationNotifierHandle handle = evaluationNotifierProvider({kLearner, 5});
            QVERIFY(!awaitTask(handle->resumeOrCreateSession()));
            id = handle->state().id;
            // The 4 comes back below as readingLevelUsed.
            awaitTask(handle->setStudentProfile(AppLanguage::en, 4, QStringLiteral("Ana")));
            ErrorZone::launch(handle->updateOneMinuteReading(48));
            ErrorZone::launch(handle->updateSpacialRelationsInput(3, 1));
            // The two edits before it are launched and this last one is awaited; since writes run
            // in call order, they are done by then. The handle is released at the end of the
            // block.
            awaitTask(handle->updateEyeMovementNote(QStringLiteral("steady")));
        }
        drainLaunched();
        // Stands for a restart: the providers forget their entries and the database is closed and
        // opened again, so what follows can come from the file alone.
        EvaluationProviders::resetForTesting();
        awaitTask(LocalDatabase::resetForTesting());
        awaitTask(LocalDatabase::instance().database());

        EvaluationNotifierHandle fresh = evaluationNotifierProvider({kLearner, 5});
        // The fresh entry starts with an id of its own. That the old id is back after resuming
        // proves the session was loaded and not still in memory.
        QVERIFY(fresh->state().id != id);
        QVERIFY(awaitTask(fresh->resumeOrCreateSession()));
        const EvaluationSession &state = fresh->state();
        QCOMPARE(state.id, id);
        QCOMPARE(state.studentName, QStringLiteral("Ana"));
        QCOMPARE(state.language, AppLanguage::en);
        QCOMPARE(state.readingLevelUsed, 4);
        QCOMPARE(state.oneMinuteReadingScore, 48);
        QCOMPARE(state.spacialRelationsTotal, 1);
        QCOMPARE(state.eyeMovementNote, QStringLiteral("steady"));
    }

    // --- the report ------------------------------------------------------------------------------

    void generateReportPublishesAfterTheWrite()
    {
        // The reply says "fully_synced", while the notifier is expected to show "synced", so the
        // backend's word is translated and not copied.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/students/*"),
                              FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "eval-9"}, {"syncStatus", "fully_synced"}}));
        EvaluationNotifierHandle handle = evaluationNotifierProvider({kLearner, 5});
        awaitTask(handle->initializeNewSession(5, kLearner, AppLanguage::en, QStringLiteral("Ana")));
        awaitTask(handle->updateOneMinuteReading(60));
        awaitTask(handle->generateReport());
        QCOMPARE(handle->state().syncStatus, QStringLiteral("synced"));
        QCOMPARE(handle->state().remoteEvaluationSlug, QStringLiteral("eval-9"));
        QVERIFY(handle->state().reportGenerated);
        QVERIFY(handle->state().report);
        QVERIFY(!handle->syncFailure());
    }

    void aFailedFlushPublishesNothing()
    {
        EvaluationNotifierHandle handle = evaluationNotifierProvider({kLearner, 5});
        awaitTask(handle->initializeNewSession(5, kLearner, AppLanguage::en, QStringLiteral("Ana")));
        // Set after the session was stored, so the failure hits the first write of generateReport.
        SqliteWorker::failWriteForTesting(1);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(handle->generateReport()));
        // In memory the report already exists, but the row does not have it and no request was
        // sent. Publishing waits for the local write, so the backend cannot hold a report that the
        // device lost.
        QVERIFY(handle->state().reportGenerated);
        QVERIFY(m_cloud.requests().isEmpty());
        QVERIFY(!stored(handle->state().id).reportGenerated);
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationNotifierTest)
#include "evaluation_notifier_test.moc"
