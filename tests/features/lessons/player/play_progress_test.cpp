/*
 * Checks how a learner's lesson progress is parsed, held, saved and restored, from one JSON record
 * up to the store that joins preferences, player state and controller. The first tests work on
 * PlayProgressState alone, the next on PlayProgressController and its change signal, and the later
 * ones on LessonProgressStore. The store derives a scope from the player state, takes the
 * controller for that scope from a shared provider, and reads or writes one preferences text under
 * the scope's key. Since the provider outlives a single test, it is reset before each one, and
 * store tasks are run to their end with awaitTask before results are compared.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/state/play_progress_state.h"
#include "core/app_exception.h"
#include "platform/preferences.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

namespace {

// Text that is not JSON, or whose root is not an object, gives an empty object rather than an
// error, so a mistyped row shows up as a failed comparison.
QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// QUuid::fromString accepts the text with or without braces, so the brace check is needed to pin
// the bare form. A null id means that the text could not be parsed.
bool isUuidV4(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull() && uuid.version() == QUuid::Random && !text.startsWith(QLatin1Char('{'));
}

// Slots must lie in 0 to 8, since the list has nine entries and the index is not checked here. For
// example {1, 4} gives true at the second and fifth place, and an empty list gives nine times
// false.
QList<bool> flagsAt(std::initializer_list<int> doneSlots)
{
    QList<bool> flags(9, false);
    for (int slot : doneSlots)
        flags[slot] = true;
    return flags;
}

// This is also the key of a learner with neither slug nor student id (row "nobody" in
// scopeAndKey), so for that learner the old key and the own key are one and the same.
const QString kLegacyKey = QStringLiteral("play_progress_unknown");

} // namespace

class PlayProgressTest : public QObject
{
    Q_OBJECT

private:
    // The directory and the preferences files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;

    // The counter is raised before use, so the first name is prefs-1.ini. Data rows call this
    // anew, which keeps one row from finding the records of the row before.
    QString freshPrefsPath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)); }

    // An empty slug leaves the entry out of the student map instead of storing an empty text, so
    // such rows exercise a missing slug.
    static LessonPlayerState learner(const QString &slug)
    {
        LessonPlayerState state;
        if (!slug.isEmpty())
            state.student.insert(QStringLiteral("slug"), slug);
        return state;
    }

private slots:
    // Qt Test runs this before each test function and before each data row. Without it the
    // controller for "kid" would carry its flags and session id from one test into the next.
    void init() { resetPlayProgressProviderForTests(); }

    void fromJsonReadsTolerantly_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");

        // The two counters are written even when the saved record lacks them, whereas optional
        // values such as flash times are left out when absent. The rows with both counters at zero
        // share this tail.
        const QString zeros = QStringLiteral("\"lastXpEarned\":0,\"questsCompletedToday\":0");
        QTest::newRow("five flags padded")
            << QStringLiteral("{\"done\":[true,false,true,false,true],\"sessionId\":\"s\"}")
            << QStringLiteral("{\"done\":[true,false,true,false,true,false,false,false,false],\"sessionId\":\"s\",") + zeros + "}";
        // Index 8 is the last flag kept; the three true values after it are dropped.
        QTest::newRow("twelve flags cut")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,true,true,true,true],\"sessionId\":\"s\"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,true],\"sessionId\":\"s\",") + zeros + "}";
        // The text "true" and the number 1 count as false but still take up their places, so the
        // real true stays at index 2.
        QTest::newRow("only boolean true counts")
            << QStringLiteral("{\"done\":[\"true\",1,true,null],\"sessionId\":\"s\"}")
            << QStringLiteral("{\"done\":[false,false,true,false,false,false,false,false,false],\"sessionId\":\"s\",") + zeros + "}";
        // A session id of blanks is trimmed to nothing and gives way to the fallback argument. A
        // missing done list means nine times false, unlike a done entry of the wrong type, which
        // is refused.
        QTest::newRow("no done, blank session")
            << QStringLiteral("{\"sessionId\":\"   \"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"fallback\",") + zeros + "}";
        // 12.7 rounds to 13, the text "15" is read as the number 15, and the session id loses its
        // outer blanks.
        QTest::newRow("numbers rounded, text read, junk zero")
            << QStringLiteral("{\"sessionId\":\" s \",\"lastXpEarned\":12.7,\"questsCompletedToday\":\"15\"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"s\",\"lastXpEarned\":13,\"questsCompletedToday\":15}");
        // -2.5 must become -3. Rounding halves upwards would give -2, so this row tells the two
        // apart.
        QTest::newRow("half away from zero, junk text")
            << QStringLiteral("{\"sessionId\":\"s\",\"lastXpEarned\":\"x\",\"questsCompletedToday\":-2.5}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"s\",\"lastXpEarned\":0,\"questsCompletedToday\":-3}");
        // An unreadable optional time is dropped, while an unreadable lastXpEarned in the row
        // above turns into 0. Blanks around a number are tolerated: " 700 " is read as 700.
        QTest::newRow("unreadable flash time omitted")
            << QStringLiteral("{\"sessionId\":\"s\",\"practiceSpellingMs\":\"x\",\"perceptSpellingAdvMs\":\" 700 \"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"s\",") + zeros
                   + ",\"perceptSpellingAdvMs\":700}";
        QTest::newRow("camel case wins over snake case")
            << QStringLiteral("{\"session_id\":\"snake\",\"sessionId\":\"camel\",\"last_xp_earned\":4,\"lastXpEarned\":5}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"camel\",\"lastXpEarned\":5,\"questsCompletedToday\":0}");
        // Snake case is accepted on reading only; writing turns these names into camel case.
        QTest::newRow("snake case alone")
            << QStringLiteral("{\"session_id\":\"snake\",\"quests_completed_today\":2,\"practice_spelling_ms\":600,"
                              "\"percept_spelling_adv_ms\":800,\"percept_spelling_adv_file\":\" DE2 \"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"snake\",\"lastXpEarned\":0,"
                              "\"questsCompletedToday\":2,\"practiceSpellingMs\":600,\"perceptSpellingAdvMs\":800,\"perceptSpellingAdvFile\":\"DE2\"}");
        QTest::newRow("blank file is none")
            << QStringLiteral("{\"sessionId\":\"s\",\"perceptSpellingAdvFile\":\"   \"}")
            << QStringLiteral("{\"done\":[false,false,false,false,false,false,false,false,false],\"sessionId\":\"s\",") + zeros + "}";
    }

    void fromJsonReadsTolerantly()
    {
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        // The fallback given here differs from the one used for reading back below, so a session
        // id lost by toJson would surface as "other".
        const PlayProgressState state = PlayProgressState::fromJson(objectOf(saved), QStringLiteral("fallback"));
        // Parsed objects are compared, so the order of keys and the spacing in the table texts do
        // not matter.
        QCOMPARE(state.toJson(), objectOf(expected));
        QCOMPARE(state.done().size(), 9);
        // What toJson writes reads back as the same record.
        QCOMPARE(PlayProgressState::fromJson(state.toJson(), QStringLiteral("other")), state);
    }

    // A done entry that is present but not a list is an error, even when it is an explicit null.
    // The last row shows that a list written inside a text is not unpacked.
    void fromJsonRefusesDoneThatIsNoList_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::newRow("map") << QStringLiteral("{\"done\":{},\"sessionId\":\"s\"}");
        QTest::newRow("null") << QStringLiteral("{\"done\":null}");
        QTest::newRow("text") << QStringLiteral("{\"done\":\"[true]\"}");
    }

    // The same kind of record reaches loadProgress in unreadableRecordIsLoggedAndKept, where this
    // exception ends as a log entry and the state stays as it was.
    void fromJsonRefusesDoneThatIsNoList()
    {
        QFETCH(QString, saved);
        QVERIFY_THROWS_EXCEPTION(FormatException, PlayProgressState::fromJson(objectOf(saved), QStringLiteral("f")));
    }

    // copyWith returns a new state and leaves its source alone. Fields not named in the braces are
    // unset optionals, which mean "keep the current value".
    void copyWithKeepsOrReplaces()
    {
        const PlayProgressState start = PlayProgressState::initial(QStringLiteral("s"));
        QCOMPARE(start.done(), QList<bool>(9, false));
        QCOMPARE(start.copyWith({}), start);

        const PlayProgressState withFile = start.copyWith({.perceptSpellingAdvFile = QStringLiteral("DE1")});
        QCOMPARE(withFile.perceptSpellingAdvFile(), std::optional<QString>(QStringLiteral("DE1")));
        QCOMPARE(withFile.sessionId(), QStringLiteral("s"));
        // The clear flag wins over a file given with it; an empty file is none.
        const PlayProgressState cleared = withFile.copyWith(
            {.perceptSpellingAdvFile = QStringLiteral("DE2"), .clearPerceptSpellingAdvFile = true});
        QCOMPARE(cleared.perceptSpellingAdvFile(), std::nullopt);
        // A given but empty file differs from one not given: the first clears the file, the second
        // would keep DE1. withFile still holds DE1 here because the copy above did not change it.
        QCOMPARE(withFile.copyWith({.perceptSpellingAdvFile = QString()}).perceptSpellingAdvFile(), std::nullopt);
    }

    // Rejected input is dropped silently, so listeners hear only of accepted changes. Out-of-range
    // slots on both sides and an empty session id are tried.
    void controllerIgnoresBadInputWithoutSignal()
    {
        PlayProgressController controller(PlayProgressState::initial(QStringLiteral("s")));
        QSignalSpy spy(&controller, &PlayProgressController::changed);
        const PlayProgressState before = controller.state();
        controller.markDone(9);
        controller.markDone(-1);
        controller.setSessionId(QString());
        QCOMPARE(controller.state(), before);
        QCOMPARE(spy.count(), 0);

        // 8 is the last valid slot of nine. The signal it sends also proves that the spy was
        // connected, so the zero count above means something.
        controller.markDone(8);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(controller.state().done(), flagsAt({8}));
    }

    void controllerSightWordChoice()
    {
        PlayProgressController controller(PlayProgressState::initial(QStringLiteral("s")));
        QSignalSpy spy(&controller, &PlayProgressController::changed);
        // The setter keeps the file text as given, outer blanks included; trimming happens when a
        // record is read by fromJson. A text of blanks alone, as in the second call, clears the
        // file.
        controller.setPerceptSpellingAdvLaunchSettings(QStringLiteral(" DE2 "), 700);
        QCOMPARE(controller.state().perceptSpellingAdvFile(), std::optional<QString>(QStringLiteral(" DE2 ")));
        controller.setPerceptSpellingAdvLaunchSettings(QStringLiteral("  "), 800);
        QCOMPARE(controller.state().perceptSpellingAdvFile(), std::nullopt);
        QCOMPARE(controller.state().perceptSpellingAdvMs(), std::optional<qint64>(800));
        // One call sets both the file and the time but sends a single signal, so two calls make
        // two.
        QCOMPARE(spy.count(), 2);

        controller.reset();
        QVERIFY(isUuidV4(controller.state().sessionId()));
        QCOMPARE(controller.state().perceptSpellingAdvMs(), std::nullopt);

        // The blank session id in the record is replaced by a newly made one, and the one-entry
        // done list is padded to nine flags.
        controller.hydrateFromPrefs(objectOf(QStringLiteral("{\"sessionId\":\"  \",\"done\":[true]}")));
        QVERIFY(isUuidV4(controller.state().sessionId()));
        QCOMPARE(controller.state().done(), flagsAt({0}));
    }

    // Scopes are matched as whole texts: "kid" and "kid:home:T1" share a beginning but get
    // separate controllers with separate session ids. Asking again for a known scope returns the
    // same object.
    void providerKeepsOneHolderPerScope()
    {
        PlayProgressController *a = playProgressProvider(QStringLiteral("kid"));
        QCOMPARE(playProgressProvider(QStringLiteral("kid")), a);
        PlayProgressController *b = playProgressProvider(QStringLiteral("kid:home:T1"));
        QVERIFY(a != b);
        QVERIFY(isUuidV4(a->state().sessionId()));
        QVERIFY(a->state().sessionId() != b->state().sessionId());
        QCOMPARE(a->state().done(), QList<bool>(9, false));
    }

    // The rows fix the precedence. For the person it is slug, then student id, then "unknown"; for
    // the lesson it is home task, then section selection, then nothing.
    void scopeAndKey_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("homeTask");
        QTest::addColumn<std::optional<QStringList>>("sections");
        QTest::addColumn<QString>("key");

        const std::optional<QStringList> selection = QStringList{"eye_kinetics", "reading"};
        // Slug, student id, home task and selection are all set, so each lower choice has to lose.
        // The home task id is trimmed: " T7 " becomes T7 in the key.
        QTest::newRow("home task wins over selection")
            << "kid" << "S1" << " T7 " << selection << "play_progress_kid:home:T7";
        QTest::newRow("selection") << "kid" << "" << "" << selection << "play_progress_kid:lesson:eye_kinetics,reading";
        // The key lists sections in a fixed order, whatever order they were picked in. Otherwise
        // the same lesson could end up with two separate records.
        QTest::newRow("selection in section order")
            << "kid" << "" << "" << std::optional<QStringList>(QStringList{"reading", "eye_kinetics"})
            << "play_progress_kid:lesson:eye_kinetics,reading";
        QTest::newRow("blank home task") << "kid" << "" << "   " << std::optional<QStringList>() << "play_progress_kid";
        QTest::newRow("student id stands in") << "" << "S12" << "" << std::optional<QStringList>() << "play_progress_S12";
        QTest::newRow("nobody") << "" << "" << "" << std::optional<QStringList>() << "play_progress_unknown";
    }

    void scopeAndKey()
    {
        QFETCH(QString, slug);
        QFETCH(QString, studentId);
        QFETCH(QString, homeTask);
        QFETCH(std::optional<QStringList>, sections);
        QFETCH(QString, key);

        LessonPlayerState state = learner(slug);
        state.studentId = studentId;
        // An empty table value leaves the home task unset. The row with blanks does set it, and so
        // tests that blanks count as no home task.
        if (!homeTask.isEmpty())
            state.homeTaskId = homeTask;
        state.lessonSections = sections;
        Preferences prefs(freshPrefsPath());
        LessonProgressStore steps(state, prefs);
        QCOMPARE(steps.progressKey(), key);
        // The store does not make a controller of its own; it hands out the one the provider keeps
        // for its scope, so two stores of one scope share their progress.
        QCOMPARE(steps.progressCtrl(), playProgressProvider(steps.progressScope()));
    }

    // An empty expectedSession means that the load must leave the session id as it was. legacyLeft
    // tells whether the old key still exists afterwards.
    void legacyRecordMigration_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("homeTask");
        QTest::addColumn<bool>("ownSaved");
        QTest::addColumn<QString>("expectedSession");
        QTest::addColumn<bool>("legacyLeft");

        QTest::newRow("moved when own key is empty") << "kid" << "" << false << "legacy" << false;
        // The learner's own record wins, and the old one is deleted all the same, so it cannot
        // come back in a later load.
        QTest::newRow("deleted when own key holds a record") << "kid" << "" << true << "own" << false;
        QTest::newRow("home task: no migration") << "kid" << "T1" << false << "" << true;
        // Here the old key is the learner's own key, so the record is simply loaded from it.
        // Deleting it as migrated would lose the progress just read.
        QTest::newRow("unknown learner: no migration") << "" << "" << false << "legacy" << true;
    }

    void legacyRecordMigration()
    {
        QFETCH(QString, slug);
        QFETCH(QString, homeTask);
        QFETCH(bool, ownSaved);
        QFETCH(QString, expectedSession);
        QFETCH(bool, legacyLeft);

        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(slug);
        if (!homeTask.isEmpty())
            state.homeTaskId = homeTask;
        LessonProgressStore steps(state, prefs);
        // The starting session id is made at random and cannot stand in the table, so it is noted
        // before the load for the row that expects no change.
        const QString untouched = steps.sessionId();
        prefs.setString(kLegacyKey, QStringLiteral("{\"done\":[true],\"sessionId\":\"legacy\"}"));
        if (ownSaved)
            prefs.setString(steps.progressKey(), QStringLiteral("{\"done\":[],\"sessionId\":\"own\"}"));

        awaitTask(steps.loadProgress());
        QCOMPARE(steps.sessionId(), expectedSession.isEmpty() ? untouched : expectedSession);
        QCOMPARE(prefs.contains(kLegacyKey), legacyLeft);
        // A migrated record must also be stored under the own key, not just held in memory. The
        // home task row saves nothing there, so the optional must not be dereferenced for it.
        if (!expectedSession.isEmpty())
            QCOMPARE(objectOf(*prefs.getString(steps.progressKey())).value(QStringLiteral("sessionId")).toString(), expectedSession);
    }

    void restartResumesSavedProgress()
    {
        const QString path = freshPrefsPath();
        {
            // This inner block ends the first store, state and preferences before the same path is
            // opened again, so the file has to carry the progress across.
            Preferences prefs(path);
            LessonPlayerState state = learner(QStringLiteral("kid"));
            LessonProgressStore steps(state, prefs);
            steps.progressCtrl()->setSessionId(QStringLiteral("s-1"));
            steps.progressCtrl()->markDone(1);
            steps.progressCtrl()->markDone(4);
            LogCapture log;
            awaitTask(steps.saveProgress());
            // QTRY_VERIFY keeps the event loop running while it waits, so a log line that arrives
            // shortly after the task has ended still counts.
            QTRY_VERIFY(log.contains(QStringLiteral("Play progress saved for play_progress_kid (session=s-1)")));
        }
        // Stands for the end of the process. Without it the provider would hand back the
        // controller that still holds s-1, and the check for a different session id before loading
        // would fail.
        resetPlayProgressProviderForTests();

        Preferences prefs(path);
        LessonPlayerState state = learner(QStringLiteral("kid"));
        LessonProgressStore steps(state, prefs);
        PlayProgressController *controller = steps.progressCtrl();
        QSignalSpy spy(controller, &PlayProgressController::changed);
        QVERIFY(steps.sessionId() != QStringLiteral("s-1"));
        awaitTask(steps.loadProgress());
        QCOMPARE(steps.sessionId(), QStringLiteral("s-1"));
        QCOMPARE(steps.progressRead().done(), flagsAt({1, 4}));
        // The record is applied as one change: session id and both flags arrive with a single
        // signal, so listeners never see a half-restored state.
        QCOMPARE(spy.count(), 1);
    }

    // Two lessons of one learner and selection in one run, launched as the player launches them:
    // the session id is set and saved, then the saved progress loaded. The second starts clean;
    // reopening the same lesson keeps its progress.
    void newSessionIdStartsTheLessonClean()
    {
        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        LessonProgressStore steps(state, prefs);
        // The save must come before the load. Loading replaces the session id with the stored one,
        // so without the save the second lesson would get s-1 back from the old record.
        const auto launch = [&steps](const QString &sessionId) {
            steps.progressCtrl()->setSessionId(sessionId);
            awaitTask(steps.saveProgress());
            awaitTask(steps.loadProgress());
        };
        launch(QStringLiteral("s-1"));
        steps.progressCtrl()->markDone(1);
        steps.progressCtrl()->markDone(4);
        steps.progressCtrl()->setPracticeSpellingMs(900);
        awaitTask(steps.saveProgress());

        launch(QStringLiteral("s-1"));
        QCOMPARE(steps.progressRead().done(), flagsAt({1, 4}));

        // At this point slots 1 and 4 are set both in memory and in the file. Both copies must be
        // cleared, or the load at the end of the launch would bring the flags back.
        launch(QStringLiteral("s-2"));
        QCOMPARE(steps.sessionId(), QStringLiteral("s-2"));
        QCOMPARE(steps.progressRead().done(), flagsAt({}));
        // The learner's launch choices are not the lesson's progress.
        QCOMPARE(steps.progressRead().practiceSpellingMs(), std::optional<qint64>(900));
        QCOMPARE(objectOf(*prefs.getString(steps.progressKey())).value(QStringLiteral("sessionId")).toString(),
                 QStringLiteral("s-2"));
    }

    // The expected values are read against the starting values 500, 400 and DA1 that the test puts
    // into the player state. Only times above zero and a given file replace them.
    void restoredLaunchChoices_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("practiceMs");
        QTest::addColumn<int>("sightWordMs");
        QTest::addColumn<QString>("sightWordFile");

        QTest::newRow("zero keeps the player's values")
            << QStringLiteral("{\"practiceSpellingMs\":0,\"perceptSpellingAdvMs\":0}") << 500 << 400 << "DA1";
        QTest::newRow("positive values replace")
            << QStringLiteral("{\"practiceSpellingMs\":900,\"perceptSpellingAdvMs\":750}") << 900 << 750 << "DA1";
        // The record has no times and no session id, and is still accepted: the missing times
        // leave 500 and 400 in place.
        QTest::newRow("file replaces") << QStringLiteral("{\"perceptSpellingAdvFile\":\"DE2\"}") << 500 << 400 << "DE2";
        QTest::newRow("negative ignored") << QStringLiteral("{\"practiceSpellingMs\":-5}") << 500 << 400 << "DA1";
    }

    void restoredLaunchChoices()
    {
        QFETCH(QString, saved);
        QFETCH(int, practiceMs);
        QFETCH(int, sightWordMs);
        QFETCH(QString, sightWordFile);

        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        state.practiceSpellingMs = 500;
        state.perceptSpellingAdvMs = 400;
        state.perceptSpellingAdvFile = QStringLiteral("DA1");
        // The store works on the caller's state object rather than a copy: loadProgress writes the
        // restored choices into it, as the comparisons below read. State and preferences must
        // therefore outlive the store.
        LessonProgressStore steps(state, prefs);
        prefs.setString(steps.progressKey(), saved);
        awaitTask(steps.loadProgress());
        QCOMPARE(state.practiceSpellingMs, practiceMs);
        QCOMPARE(state.perceptSpellingAdvMs, sightWordMs);
        QCOMPARE(state.perceptSpellingAdvFile, std::optional<QString>(sightWordFile));
    }

    // Broken JSON and a done entry of the wrong type are logged. A valid JSON list is passed over
    // without a log entry, yet changes the state just as little.
    void unreadableRecordIsLoggedAndKept_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("logged");
        QTest::newRow("not JSON") << QStringLiteral("{oops") << true;
        QTest::newRow("done is a map") << QStringLiteral("{\"done\":{},\"sessionId\":\"x\"}") << true;
        QTest::newRow("JSON list") << QStringLiteral("[1,2]") << false;
    }

    void unreadableRecordIsLoggedAndKept()
    {
        QFETCH(QString, saved);
        QFETCH(bool, logged);

        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        LessonProgressStore steps(state, prefs);
        // Marking a slot makes the state differ from a new one, so a load that wrongly reset the
        // progress would be noticed.
        steps.progressCtrl()->markDone(2);
        const PlayProgressState before = steps.progressRead();
        prefs.setString(steps.progressKey(), saved);

        // The capture has to exist before the load starts in order to catch its entry.
        LogCapture log;
        awaitTask(steps.loadProgress());
        QCOMPARE(log.contains(QStringLiteral("_loadProgress failed: ")), logged);
        QCOMPARE(steps.progressRead(), before);
        // Loading leaves a corrupt record for the next save to overwrite.
        QCOMPARE(prefs.getString(steps.progressKey()), std::optional<QString>(saved));
        awaitTask(steps.saveProgress());
        QCOMPARE(objectOf(*prefs.getString(steps.progressKey())), before.toJson());
    }

    void failingStoreIsLoggedAndRecordKept()
    {
        // A directory is made at the path where the preferences file belongs, so writing the file
        // fails.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
        QVERIFY(QDir().mkpath(blocked));
        Preferences prefs(blocked);
        LessonPlayerState state = learner(QStringLiteral("kid"));
        LessonProgressStore steps(state, prefs);
        steps.progressCtrl()->markDone(3);
        const PlayProgressState before = steps.progressRead();

        LogCapture log;
        awaitTask(steps.saveProgress());
        QTRY_VERIFY(log.contains(QStringLiteral("_saveProgress failed: ")));
        // A successful save logs the session id in this form, as restartResumesSavedProgress
        // shows. Its absence proves that the failed save is not also reported as done.
        QVERIFY(!log.contains(QStringLiteral("(session=%1)").arg(before.sessionId())));
        // The marked slot stays in memory, so the progress is still there for a later save.
        QCOMPARE(steps.progressRead(), before);
    }

    // The old key must go as well: a later load for the learner without home task or selection
    // would otherwise move that record into the empty own key.
    void clearForgetsBothKeys()
    {
        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        state.lessonSections = QStringList{"reading"};
        LessonProgressStore steps(state, prefs);
        steps.progressCtrl()->markDone(4);
        const QString oldSession = steps.sessionId();
        awaitTask(steps.saveProgress());
        prefs.setString(kLegacyKey, QStringLiteral("{}"));

        LogCapture log;
        awaitTask(steps.clearProgress());
        QVERIFY(log.contains(QStringLiteral("Cleared play progress for play_progress_kid:lesson:reading")));
        QVERIFY(!prefs.contains(steps.progressKey()));
        QVERIFY(!prefs.contains(kLegacyKey));
        // Clearing also resets the controller in memory. If only the keys were removed, the next
        // save would write the old flags again.
        QCOMPARE(steps.progressRead().done(), QList<bool>(9, false));
        QVERIFY(isUuidV4(steps.sessionId()));
        QVERIFY(steps.sessionId() != oldSession);
    }

    void ensureSessionId()
    {
        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        LessonProgressStore steps(state, prefs);

        // A usable session id is returned trimmed and nothing is stored, which the missing key
        // confirms.
        steps.progressCtrl()->setSessionId(QStringLiteral(" s-2 "));
        QCOMPARE(awaitTask(steps.ensureSessionId()), QStringLiteral("s-2"));
        QVERIFY(!prefs.contains(steps.progressKey()));

        // The controller refuses an empty id but takes one of blanks. ensureSessionId treats that
        // as none, makes a new id and saves it at once, so the id survives a restart.
        steps.progressCtrl()->setSessionId(QStringLiteral("   "));
        const QString fresh = awaitTask(steps.ensureSessionId());
        QVERIFY(isUuidV4(fresh));
        QCOMPARE(steps.sessionId(), fresh);
        QCOMPARE(objectOf(*prefs.getString(steps.progressKey())).value(QStringLiteral("sessionId")).toString(), fresh);
    }

    // The indices come in lesson order, not by number. Comparing the first two rows shows that the
    // ticket is slot 8 and stands before slot 4.
    void requiredSectionsAndCompletion_data()
    {
        QTest::addColumn<std::optional<QStringList>>("sections");
        QTest::addColumn<bool>("ticketSelected");
        QTest::addColumn<QList<int>>("required");

        QTest::newRow("no selection, no ticket") << std::optional<QStringList>() << false << QList<int>{0, 1, 5, 3, 2, 4, 6, 7};
        QTest::newRow("no selection, ticket") << std::optional<QStringList>() << true << QList<int>{0, 1, 5, 3, 2, 8, 4, 6, 7};
        // With a selection the list alone decides: the ticket is required although its flag is
        // false. The result follows the lesson order, 8 before 4, not the order of picking.
        QTest::newRow("selection ignores the ticket flag")
            << std::optional<QStringList>(QStringList{"reading", "ticket"}) << false << QList<int>{8, 4};
    }

    void requiredSectionsAndCompletion()
    {
        QFETCH(std::optional<QStringList>, sections);
        QFETCH(bool, ticketSelected);
        QFETCH(QList<int>, required);

        Preferences prefs(freshPrefsPath());
        LessonPlayerState state = learner(QStringLiteral("kid"));
        state.lessonSections = sections;
        state.ticketSelected = ticketSelected;
        LessonProgressStore steps(state, prefs);
        QCOMPARE(steps.requiredProgressIndices(), required);
        // Completion is checked before each mark, so a lesson reported complete with one required
        // slot still open fails here. Slots outside the list stay unmarked and must not hold
        // completion back.
        for (int slot : required) {
            QVERIFY(!steps.lessonComplete());
            steps.progressCtrl()->markDone(slot);
        }
        QVERIFY(steps.lessonComplete());
    }
};

KESTROVA_GUILESS_TEST_MAIN(PlayProgressTest)

#include "play_progress_test.moc"
