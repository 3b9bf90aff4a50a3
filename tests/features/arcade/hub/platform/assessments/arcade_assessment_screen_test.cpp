/*
 * Plays a check the way a person would: it clicks buttons by their visible text, stands in for the
 * module pages, and reads the result from labels and from the screen's state. init() builds a
 * fresh navigator host and save recorder, inputs() wires both into callbacks, and open() pushes
 * the screen. The screen then calls the module builder, which keeps the completion callback in
 * m_completion so that report() can hand in a round as the module page would. A test therefore
 * goes through startModule(), report() and leaveModule() in that order for a module. cleanup()
 * waits for background work before it takes the page down.
 */
#include "../arcade_battery_rounds.h"
#include "../arcade_journal_support.h"
#include "check_screen_support.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/assessments/arcade_assessment_screen.h"
#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "core/error_zone.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QApplication>
#include <QTest>
#include <QTimeZone>

using check_screens::Host;

namespace {

// radarRound() names no player, so the default player of the round helper has to agree with this
// id for a capture to be accepted.
const QString kPlayer = QStringLiteral("learner-1");
// Radar rounds start here and Colour Clash rounds two minutes later, so the second module's round
// follows the first.
const ArcadeTime kFirstStart = battery_rounds::moment("2025-03-05T10:00:00Z");

// Held through a shared pointer by the fixture and by the onSave callback, so a test can change
// these fields after the screen is open and the next save sees them.
struct Saves
{
    int calls = 0;
    int failures = 0;
    // While set, a save is counted and then waits here until the test completes the gate.
    std::optional<SharedResult<>> gate;
};

// The pointer is taken by value, so the coroutine's own copy keeps the recorder alive while it is
// suspended. The call is counted first, so waiting and refused saves are included in `calls`.
QCoro::Task<> fakeSave(std::shared_ptr<Saves> saves)
{
    ++saves->calls;
    if (saves->gate)
        co_await *saves->gate;
    // The old value is tested, then lowered. With failures = 1 the first save sees 1 and throws,
    // the second sees 0 and succeeds, and later ones see negative numbers and succeed too.
    if (saves->failures-- > 0)
        throw StateError(QStringLiteral("journal refused"));
}

// Returns a copy of `round` with some JSON fields replaced, which allows rounds that the round
// helper would not build. The argument itself stays as it was.
ArcadeGameSession withField(const ArcadeGameSession &round, const QList<std::pair<QString, QVariant>> &fields)
{
    OrderedJsonObject json = round.toJson();
    for (const auto &[key, value] : fields)
        json.insert(key, value);
    // The edited object is written to text and parsed again, so fromJson() receives values in the
    // types the parser produces and not the raw variants inserted above.
    return ArcadeGameSession::fromJson(ExactJson::parse(ExactJson::write(QVariant::fromValue(json)))->toMap());
}

} // namespace

class ArcadeAssessmentScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    // inputs() copies this pointer into onSave, so init() has to set it before a test asks for
    // inputs.
    std::shared_ptr<Saves> m_saves;
    // Set by open(), which gives up the owning pointer and hands the page to the navigator; the
    // fixture never deletes it.
    ArcadeAssessmentScreen *m_screen = nullptr;
    // Completes with the page's return value when the check closes. It stays empty in tests that
    // never call open().
    std::optional<SharedResult<QVariant>> m_closed;
    // The callback the screen passed with the latest module build. Calling it again later reports
    // another round for that same module.
    ArcadeModuleCompletion m_completion;
    // Game ids in build order, repeats included, so a module that is offered twice shows up twice.
    QStringList m_builtModules;
    // Read by the builder through `this` on each build, so it can be switched while the screen is
    // open.
    bool m_moduleMissing = false;

    ArcadeAssessmentInputs inputs(const QString &check = QStringLiteral("attention_profile"),
                                  const QString &language = QStringLiteral("en"), int difficulty = 3)
    {
        ArcadeAssessmentInputs given;
        // An id the repository does not know still gives inputs, with a definition that has only
        // its id set. The refusal test uses this to pass an unknown check to the factory.
        if (const std::optional<ArcadeAssessmentDefinition> known = ArcadeAssessmentRepository::byId(check))
            given.definition = *known;
        else
            given.definition.id = check;
        given.playerId = kPlayer;
        given.language = language;
        given.difficulty = difficulty;
        // Differs from the "0.1" that one round carries, so a test can tell which version ends up
        // in the saved modules.
        given.appVersion = QStringLiteral("9.9.9");
        given.onSave = [saves = m_saves](ArcadeAssessmentResult) { return fakeSave(saves); };
        given.moduleBuilder = [this](const ArcadeGameDefinition &game, ArcadeModuleCompletion done) {
            m_builtModules.append(game.id);
            m_completion = std::move(done);
            // The completion is stored before this exit. The cast is needed because both returns
            // of the lambda must have the same type, and a bare nullptr would not deduce as
            // QWidget *.
            if (m_moduleMissing)
                return static_cast<QWidget *>(nullptr);
            auto *page = new QWidget;
            // startModule() recognises the open module page by this name.
            page->setObjectName(QStringLiteral("module-page"));
            return page;
        };
        return given;
    }

    void open(ArcadeAssessmentInputs given)
    {
        // create() throws StateError for a check that is not available, in which case nothing is
        // pushed.
        m_screen = ArcadeAssessmentScreen::create(std::move(given)).release();
        m_closed = m_host->push(m_screen);
    }

    ArcadeAssessmentState &state() { return m_screen->state(); }

    // What the module page's save answers: its XP, or the refusal's text.
    QString report(const ArcadeGameSession &round)
    {
        // Success and refusal both come back as text, so a data row can hold either in one column:
        // "0" is an accepted round with no XP, anything else is the message shown. Exceptions that
        // are not AppException pass through.
        try {
            return QString::number(awaitTask(m_completion(round)));
        } catch (const AppException &error) {
            return error.message();
        }
    }

    // The round module `index` of attention_profile plays at difficulty 3.
    static ArcadeGameSession radarRound(int correct = 5, ArcadeTime start = kFirstStart)
    {
        return battery_rounds::moduleRound(QStringLiteral("module"), QStringLiteral("space_radar"), start, 60000,
                                           correct, 3);
    }

    // Usable only when a module page will really appear, since it waits for that page to reach the
    // top of the navigator.
    void startModule(const QString &label)
    {
        QVERIFY(check_screens::click(m_screen, label));
        QTRY_COMPARE(m_host->top()->objectName(), QStringLiteral("module-page"));
    }

    // Closes whatever page is on top, so a module page must be open; otherwise the check itself
    // would be popped. The state learns of the closing later, hence the wait.
    void leaveModule()
    {
        m_host->navigator().pop();
        QTRY_VERIFY(!state().moduleOpen());
    }

    // Reads the label and not the state, so wording, language and difficulty are checked together
    // with the count.
    QString progress() const
    {
        return check_screens::label(m_screen, QStringLiteral("assessment-progress"))->text();
    }

private Q_SLOTS:
    void init()
    {
        m_host = std::make_unique<Host>();
        m_saves = std::make_shared<Saves>();
        m_builtModules.clear();
        m_completion = {};
        m_moduleMissing = false;
    }

    void cleanup()
    {
        // Background tasks have to end first, because they may still use the screen that goes away
        // with the host below.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_closed.reset();
        m_host.reset();
        m_completion = {};
    }

    void afrikaansStartPage()
    {
        // Game names stay as they are in Afrikaans, while the progress line and the buttons are
        // translated. Buttons are matched by their whole text, so a half translated label would
        // not be found.
        open(inputs(QStringLiteral("attention_profile"), QStringLiteral("af"), 3));
        QCOMPARE(progress(), QStringLiteral("0 van 2 aktiwiteite voltooi · Moeilikheid 3"));
        const QStringList shown = check_screens::texts(m_screen);
        QVERIFY(shown.contains(QStringLiteral("Space Radar")));
        QVERIFY(shown.contains(QStringLiteral("Colour Clash")));
        // Catalogue texts stay English.
        QVERIFY(shown.contains(QStringLiteral("Attention & Executive Skills")));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Begin toets")));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Terug na Arcade")));
    }

    void anUnfinishedModuleIsOfferedAgain()
    {
        open(inputs());
        startModule(QStringLiteral("Start check"));
        QVERIFY(state().moduleOpen());
        // The page closes without a call to m_completion, so nothing was captured and the same
        // module must be offered again.
        leaveModule();
        QCOMPARE(progress(), QStringLiteral("0 of 2 activities completed · Difficulty 3"));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Start check"))->isEnabled());

        startModule(QStringLiteral("Start check"));
        QCOMPARE(report(radarRound()), QStringLiteral("0"));
        leaveModule();
        QCOMPARE(progress(), QStringLiteral("1 of 2 activities completed · Difficulty 3"));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Next activity")));
        // The first build was abandoned and the second completed. Both are module 0, as the check
        // moves on only after a capture.
        QCOMPARE(m_builtModules, (QStringList{QStringLiteral("space_radar"), QStringLiteral("space_radar")}));
    }

    void aModuleThatCannotOpenSaysSo()
    {
        open(inputs());
        m_moduleMissing = true;
        // startModule() cannot be used here, because it waits for a module page that never comes.
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Start check")));
        QTRY_VERIFY(!state().moduleOpen());
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("assessment-save-error"))->text(),
                 QStringLiteral("This module could not be recorded. Return to Arcade and start a fresh check."));
        // The check page stays on top, so the person can read the message and try again.
        QCOMPARE(m_host->top(), m_screen);

        // The next try clears the message.
        m_moduleMissing = false;
        startModule(QStringLiteral("Start check"));
        QVERIFY(!state().error());
        leaveModule();
    }

    void capturesKeepToTheCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        // The first text answers a round from the wrong setting (difficulty, XP, player), the
        // second a round whose play breaks the protocol (attempts, duration, measurement version).
        const QString mismatch = QStringLiteral("This module does not match the check.");
        const QString protocol = QStringLiteral("This module does not match the check protocol.");
        QTest::newRow("difficulty 4") << QStringLiteral("difficulty") << mismatch;
        QTest::newRow("practice XP") << QStringLiteral("practiceXp") << mismatch;
        QTest::newRow("another player") << QStringLiteral("player") << mismatch;
        QTest::newRow("7 attempts") << QStringLiteral("attempts") << protocol;
        // This row and the next fix the limit: a duration may exceed the time between start and
        // completion by exactly 1000 ms, but not by 1001.
        QTest::newRow("1001 ms over its span") << QStringLiteral("duration+1001") << protocol;
        QTest::newRow("1000 ms over its span") << QStringLiteral("duration+1000") << QStringLiteral("0");
        QTest::newRow("an adaptive round") << QStringLiteral("adaptive") << protocol;
    }

    void capturesKeepToTheCheck()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        const ArcadeGameSession good = radarRound();
        ArcadeGameSession round = good;
        // Taken from the two timestamps and not from the stored duration, because the duration
        // rows are measured against this span.
        const qint64 span = ArcadeTimeText::wholeMilliseconds(good.startedAt(), good.completedAt());
        // A name that matches no branch leaves the good round in place, which answers "0". The
        // attempts row changes three fields together, 5 right and 2 wrong of 7 with accuracy 5/7,
        // so the round agrees with itself and only its attempt count is off. "duration+" has nine
        // characters, so mid(9) of "duration+1001" gives 1001.
        if (change == QLatin1String("difficulty"))
            round = battery_rounds::moduleRound(QStringLiteral("module"), QStringLiteral("space_radar"), kFirstStart,
                                                60000, 5, 4);
        else if (change == QLatin1String("practiceXp"))
            round = good.withPracticeXp(5);
        else if (change == QLatin1String("player"))
            round = withField(good, {{QStringLiteral("playerId"), QStringLiteral("learner-2")}});
        else if (change == QLatin1String("attempts"))
            round = withField(good, {{QStringLiteral("attempts"), qlonglong(7)},
                                     {QStringLiteral("incorrect"), qlonglong(2)},
                                     {QStringLiteral("accuracy"), 5.0 / 7.0}});
        else if (change.startsWith(QLatin1String("duration+")))
            round = withField(good, {{QStringLiteral("durationMs"), qlonglong(span + change.mid(9).toLongLong())}});
        else if (change == QLatin1String("adaptive"))
            round = withField(good, {{QStringLiteral("measurementVersion"), QStringLiteral("arcade-cognitive-v2")}});

        open(inputs());
        startModule(QStringLiteral("Start check"));
        QCOMPARE(report(round), answer);
        leaveModule();
        // A refused round must leave no trace in the check.
        QCOMPARE(state().modules().size(), answer == QLatin1String("0") ? 1 : 0);
    }

    void aModuleIsCapturedOnceAndInOrder()
    {
        open(inputs());
        // Module 1 before module 0.
        startModule(QStringLiteral("Start check"));
        const ArcadeGameSession clash = battery_rounds::moduleRound(
            QStringLiteral("module"), QStringLiteral("colour_clash"), kFirstStart + std::chrono::minutes(2), 60000, 5, 3);
        // m_completion belongs to module 0, so the state is called directly to offer a round for
        // index 1 while module 0 is still missing.
        try {
            state().capture(clash, 1);
            QFAIL("captured out of order");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Complete these check modules in order."));
        }

        // An equal round reported twice is accepted twice but stored once. A different round for
        // the same module, 6 right and not 5, is refused and the first one is kept.
        QCOMPARE(report(radarRound()), QStringLiteral("0"));
        QCOMPARE(report(radarRound()), QStringLiteral("0"));
        QCOMPARE(state().modules().size(), 1);
        QCOMPARE(report(radarRound(6)), QStringLiteral("This check module was already completed."));
        QCOMPARE(state().modules().constFirst().correct(), 5);
        leaveModule();
    }

    void aFinishedCheckIsSavedOnce()
    {
        // Makes the first save fail, so the same check goes through both the refusal and the
        // retry.
        m_saves->failures = 1;
        open(inputs());
        startModule(QStringLiteral("Start check"));
        QCOMPARE(report(radarRound(7)), QStringLiteral("0"));
        leaveModule();
        startModule(QStringLiteral("Next activity"));
        // Another app version and session id from the module page are replaced.
        const ArcadeGameSession clash = withField(
            battery_rounds::moduleRound(QStringLiteral("elsewhere"), QStringLiteral("colour_clash"),
                                        kFirstStart + std::chrono::minutes(2), 60000, 4, 3),
            {{QStringLiteral("appVersion"), QStringLiteral("0.1")}});
        QCOMPARE(report(clash), QStringLiteral("0"));
        leaveModule();

        // The result exists as soon as the last module is captured, before anything is saved.
        QVERIFY(state().result());
        QCOMPARE(progress(), QStringLiteral("2 of 2 activities completed · Difficulty 3"));
        const QStringList shown = check_screens::texts(m_screen);
        // Seven right of eight is 87.5%, shown as 88%; four of eight gives the 50% below.
        QVERIFY(shown.contains(QStringLiteral("Focus: 88%")));
        QVERIFY(shown.contains(QStringLiteral("Switching rules: 50%")));
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Save my check")));
        QTRY_VERIFY(!state().saving());
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("assessment-save-error"))->text(),
                 QStringLiteral("Could not save your check. Your completed modules are still here. Try again."));
        // A failed save keeps the modules, so the retry needs no replay.
        QCOMPARE(state().modules().size(), 2);

        // The retry now stops inside the save, which holds the screen in its saving state long
        // enough to look at it.
        m_saves->gate = SharedResult<>();
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Retry save")));
        QVERIFY(state().saving());
        QVERIFY(!check_screens::button(m_screen, QStringLiteral("Saving your check…"))->isEnabled());
        QVERIFY(!check_screens::named(m_screen, QStringLiteral("assessment-back"))->isEnabled());
        // While a save runs, the system back must not close the page either.
        QVERIFY(!m_host->navigator().maybePop());
        m_saves->gate->complete();
        QTRY_VERIFY(state().saved());
        // One refused save and one that succeeded; finishing the check adds no save of its own.
        QCOMPARE(m_saves->calls, 2);
        QVERIFY(check_screens::texts(m_screen).contains(QStringLiteral("Your check is saved")));
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Back to Arcade")));
        QTRY_VERIFY(m_closed->isDone());

        // The type must match what the screen stored, optional included; for another type QVariant
        // would return an empty optional and the next line would fail.
        const auto result = m_closed->get().value<std::optional<ArcadeAssessmentResult>>();
        QVERIFY(result);
        QCOMPARE(result->resultId(), state().resultId());
        QCOMPARE(QUuid::fromString(result->resultId()).version(), QUuid::Random);
        // The check ends when its last module ended, not when it was saved.
        QCOMPARE(result->completedAt(), clash.completedAt());
        for (const ArcadeGameSession &module : result->modules()) {
            // The ids "module" and "elsewhere" from the rounds are replaced, for example by the
            // result id followed by ":space_radar".
            QCOMPARE(module.sessionId(), result->resultId() + QLatin1Char(':') + module.gameId());
            QCOMPARE(module.appVersion(), QStringLiteral("9.9.9"));
            QVERIFY(module.extraMetricIs(QStringLiteral("assessmentModule"), 1));
        }
    }

    void anotherPlayerFreezesTheCheck()
    {
        open(inputs());
        startModule(QStringLiteral("Start check"));
        // The player changes while a module is open, so the round that comes back belongs to a
        // check that is no longer valid.
        m_screen->updateInputs(QStringLiteral("learner-2"), QStringLiteral("attention_profile"), QStringLiteral("en"), 3);
        QCOMPARE(report(radarRound()), QStringLiteral("This Arcade player changed. Reopen the check."));
        leaveModule();
        // The whole list is compared, so the progress line and the module names must have gone as
        // well.
        QCOMPARE(check_screens::texts(m_screen),
                 (QStringList{QStringLiteral("Attention & Executive Skills"),
                              QStringLiteral("Your player changed. Reopen this check from Arcade.")}));
        QVERIFY(!check_screens::button(m_screen, QStringLiteral("Start check")));
        QVERIFY(state().modules().isEmpty());
    }

    void theFactoryRefusesUnavailableChecks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("player");
        QTest::newRow("planned") << QStringLiteral("full_reading_profile") << QStringLiteral("en") << 3 << kPlayer;
        QTest::newRow("no modules") << QStringLiteral("quick_reading_check") << QStringLiteral("en") << 3 << kPlayer;
        QTest::newRow("unknown") << QStringLiteral("mystery_check") << QStringLiteral("en") << 3 << kPlayer;
        // The memory_check rows each spoil one input. That check opens with "en" and difficulty 2
        // in the last test, so the spoiled value is what causes the refusal.
        QTest::newRow("difficulty 6") << QStringLiteral("memory_check") << QStringLiteral("en") << 6 << kPlayer;
        QTest::newRow("difficulty 0") << QStringLiteral("memory_check") << QStringLiteral("en") << 0 << kPlayer;
        QTest::newRow("language de") << QStringLiteral("memory_check") << QStringLiteral("de") << 3 << kPlayer;
        QTest::newRow("no player") << QStringLiteral("memory_check") << QStringLiteral("en") << 3 << QString();
    }

    void theFactoryRefusesUnavailableChecks()
    {
        QFETCH(QString, check);
        QFETCH(QString, language);
        QFETCH(int, difficulty);
        QFETCH(QString, player);
        ArcadeAssessmentInputs given = inputs(check, language, difficulty);
        given.playerId = player;
        // Counted before and after, because a refused check must not leave a partly built widget
        // behind.
        const qsizetype widgets = QApplication::allWidgets().size();
        try {
            ArcadeAssessmentScreen::create(given);
            QFAIL("created");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("This Arcade check is not available."));
        }
        QCOMPARE(QApplication::allWidgets().size(), widgets);
    }

    void aMemoryCheckOutlivesTheApp()
    {
        arcade_journal::Device device;
        // An hour after kFirstStart, so the round is already over when the check is saved.
        Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(11, 0), Qt::UTC));
        // The store, the inputs and the round have to name the same player, or the capture would
        // be refused as a mismatch.
        const QString guest = QStringLiteral("arcade_guest");
        const ArcadePlatformStore store = arcade_journal::Device::open(guest);
        ArcadeAssessmentInputs given = inputs(QStringLiteral("memory_check"), QStringLiteral("en"), 2);
        given.playerId = guest;
        given.onSave = [store](ArcadeAssessmentResult result) -> QCoro::Task<> {
            co_await store.saveBatteryAssessment(result);
        };
        open(given);
        startModule(QStringLiteral("Start check"));
        QCOMPARE(report(battery_rounds::moduleRound(QStringLiteral("module"), QStringLiteral("cargo_recall"), kFirstStart,
                                                    90000, 6, 2, QStringLiteral("en"), guest)),
                 QStringLiteral("0"));
        leaveModule();
        // This check has a single module, so the save button follows directly after the first
        // capture.
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Save my check")));
        QTRY_VERIFY(state().saved());

        // Loads through a newly opened store, so the values come from what was written and not
        // from the store the screen used.
        const ArcadePlatformSnapshot reopened = awaitTask(arcade_journal::Device::open(guest).load());
        QCOMPARE(reopened.batteryResults().size(), 1);
        QCOMPARE(reopened.batteryResults().constFirst().resultId(), state().resultId());
        QCOMPARE(reopened.batteryResults().constFirst().modules().constFirst().sessionId(),
                 state().resultId() + QStringLiteral(":cargo_recall"));
    }
};

// Supplies the program's main(). The .moc file is included below because a class with Q_OBJECT is
// defined in this source file and its meta-object code needs to see that class.
KESTROVA_WIDGET_TEST_MAIN(ArcadeAssessmentScreenTest)
#include "arcade_assessment_screen_test.moc"
