/*
 * Drives the skill pack screen inside an Arcade language scope and checks what it shows and starts
 * for different saved progress. A test first saves rounds to the signed-in device's journal, then
 * calls open(), which builds the screen on a store and waits for its first load, and then reads
 * the widgets by object name. Starting an activity or a check lands in callbacks that record the
 * request in m_plays or m_checks and return finishAction(), whose outcome depends on two flags and
 * the gate. Rounds have to be saved before the screen opens, or before an activity ends and the
 * screen reads the journal again.
 */
#include "../arcade_journal_support.h"
#include "../arcade_practice_rounds.h"
#include "shown_widgets.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/views/skill_pack_screen.h"
#include "core/kestrova_application.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>

using arcade_journal::Device;
using practice_rounds::Round;

namespace {

// Holds a started activity until the test lets it finish.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A request to play an activity, as the callback in open() received it. The index counts from 0
// within the pack, so the default of -1 can't be mistaken for a position.
struct Call
{
    QString game;
    QString run;
    int index = -1;
};

// Returns a copy, so a test can change the games or labels of its pack and leave the shared
// definition alone. The id must name an existing pack, since the lookup result is dereferenced
// directly.
SkillPackDefinition pack(const QString &id)
{
    return *skillPackById(id);
}

// The round the pack `packId` plays at `index` in the run `run`.
Round packRound(const QString &packId, const QString &run, int index)
{
    // Index 2 of "run-1" gives the id "run-12", the pack's third game and the moment 10:02, so the
    // rounds of one run differ in id and follow each other in time. The index must lie within the
    // pack's games.
    return Round()
        .id(run + QString::number(index))
        .game(pack(packId).games.at(index))
        .inPack(packId, run, index)
        .at(practice_rounds::moment("2024-03-01T10:00:00Z") + std::chrono::minutes(index));
}

} // namespace

class SkillPackScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    QList<Call> m_plays;
    QStringList m_checks;
    Gate m_gate;
    // Both flags are read inside finishAction(), so they apply to activities and checks alike and
    // can be set after the screen is open.
    bool m_holdActions = false;
    bool m_failActions = false;

    ArcadePlatformStore journal() const { return Device::open(); }

    void save(const ArcadeGameSession &round) const { awaitTask(journal().saveSession(round)); }
    void saveLanguage(const QString &code) const
    {
        awaitTask(journal().saveProfile(ArcadeProfile(std::nullopt, std::nullopt, code, 1)));
    }

    // Plays the part of the hub running a game or check. The wait comes before the failure, so
    // with both flags set the error would appear only once the gate opens. With neither flag set
    // it completes without suspending.
    QCoro::Task<> finishAction()
    {
        // The signal isn't remembered: an opened() emitted before this wait begins would not end
        // it.
        if (m_holdActions)
            co_await qCoro(&m_gate, &Gate::opened);
        if (m_failActions)
            throw AppException(QStringLiteral("The game could not start."));
    }

    // The screen in an Arcade language scope, shown once its first load answered.
    std::unique_ptr<ArcadeInterfaceLanguage> open(const SkillPackDefinition &shown, const QString &code = "en")
    {
        auto *screen = new SkillPackScreen(
            shown, journal(),
            [this](QString game, QString run, int index) -> QCoro::Task<> {
                // Recorded before finishAction() runs, so a held or failing activity is in the
                // list too.
                m_plays.append({game, run, index});
                // The lambda is no coroutine itself. It passes on the task of a member function,
                // so nothing captured by the lambda is needed after it returns.
                return finishAction();
            },
            [this](QString check) -> QCoro::Task<> {
                m_checks.append(check);
                return finishAction();
            });
        auto scope = std::make_unique<ArcadeInterfaceLanguage>(code, screen);
        scope->resize(800, 1400);
        scope->show();
        // Waits for either outcome, so a load error ends the wait instead of running into the
        // timeout. If neither comes in time the result is null, which the tests catch with
        // QVERIFY(scope) before they touch the screen.
        if (!QTest::qWaitFor([screen] { return screen->state().snapshot() || screen->state().loadFailed(); }))
            return nullptr;
        return scope;
    }

    // The cast isn't checked at run time, so pass only scopes made by open(), whose child is a
    // SkillPackScreen.
    static SkillPackScreen &screenOf(const ArcadeInterfaceLanguage &scope)
    {
        return *static_cast<SkillPackScreen *>(scope.child());
    }

private Q_SLOTS:
    // Qt Test runs the tests and their data rows on one object, so what an earlier one recorded or
    // switched on has to be reset here.
    void init()
    {
        m_device = std::make_unique<Device>();
        m_device->signIn();
        m_plays.clear();
        m_checks.clear();
        m_holdActions = false;
        m_failActions = false;
    }

    // Drops the device before the next init(). There make_unique builds the new device before the
    // old pointer is replaced, so without this two would exist at once.
    void cleanup() { m_device.reset(); }

    void noRoundsYet_data()
    {
        QTest::addColumn<QString>("packId");
        // Takes the rows from the pack list itself, so a new pack is covered without a change
        // here.
        for (const SkillPackDefinition &each : skillPacks())
            QTest::newRow(qPrintable(each.id)) << each.id;
    }

    void noRoundsYet()
    {
        QFETCH(QString, packId);
        const auto scope = open(pack(packId));
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        QCOMPARE(shownTexts(&screen, "skill-pack-session"), QStringList{"Session 1"});
        QCOMPARE(screen.progressBar()->value(), 0);
        const QStringList notes = shownTexts(&screen, "skill-pack-activity-note");
        QCOMPARE(notes.size(), pack(packId).games.size());
        for (const QString &note : notes)
            QCOMPARE(note, QStringLiteral("Complete one round, then return here"));
        QCOMPARE(screen.startButton()->text(), QStringLiteral("Start session"));
        QVERIFY(screen.startButton()->isEnabled());
        QCOMPARE(shownTexts(&screen, "skill-pack-trend"), QStringList{"Keep practising to build a trend"});
        QVERIFY(shownTexts(&screen, "skill-pack-accuracy").isEmpty());
        // Only the reading pack offers its check.
        const bool reading = packId == QLatin1String("reading_booster");
        QCOMPARE(screen.checkButton() != nullptr, reading);
        QCOMPARE(shownTexts(&screen, "skill-pack-check-note").size(), reading ? 1 : 0);
        if (reading) {
            QCOMPARE(screen.checkButton()->text(), QStringLiteral("Skill Check · Before or after practice"));
            QTest::mouseClick(screen.checkButton(), Qt::LeftButton);
            QCOMPARE(m_checks, QStringList{"quick_reading_check"});
        }
    }

    void continuesTheCurrentRun()
    {
        save(packRound("reading_booster", "run-1", 0));
        save(packRound("reading_booster", "run-1", 1));
        const auto scope = open(pack("reading_booster"));
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        // Two of four activities are saved, so the bar stands at half. Doubling the value checks
        // that without fixing the bar's maximum.
        QCOMPARE(screen.progressBar()->value() * 2, screen.progressBar()->maximum());
        QList<bool> saved;
        for (const QWidget *row : screen.body()->findChildren<QWidget *>("skill-pack-activity"))
            saved.append(row->property("saved").toBool());
        QCOMPARE(saved, QList<bool>({true, true, false, false}));
        QCOMPARE(shownTexts(&screen, "skill-pack-activity-note"),
                 QStringList({"Saved", "Saved", "Complete one round, then return here",
                              "Complete one round, then return here"}));
        QCOMPARE(shownTexts(&screen, "skill-pack-activity-title").at(2), QStringLiteral("3. Dod-uduvo Redav"));
        QCOMPARE(screen.startButton()->text(), QStringLiteral("Continue session"));

        // Set before the click, because finishAction() reads the flag as soon as the activity
        // starts.
        m_holdActions = true;
        QTest::mouseClick(screen.startButton(), Qt::LeftButton);
        QCOMPARE(m_plays.size(), 1);
        QCOMPARE(m_plays.at(0).game, QStringLiteral("hangman"));
        QCOMPARE(m_plays.at(0).run, QStringLiteral("run-1"));
        // Index 2 is the first activity without a saved round, the one titled with number 3.
        QCOMPARE(m_plays.at(0).index, 2);
        // While the activity runs the buttons wait and a second start does nothing.
        QVERIFY(screen.state().busy());
        QCOMPARE(screen.startButton()->text(), QStringLiteral("Saving progress…"));
        QVERIFY(!screen.startButton()->isEnabled());
        QVERIFY(!screen.checkButton()->isEnabled());
        // Called directly, because a click on a disabled button would not reach these methods.
        // Both tasks have to finish while the gate is still closed, which shows that they didn't
        // start another activity.
        awaitTask(screen.state().play());
        awaitTask(screen.state().check());
        QCOMPARE(m_plays.size(), 1);
        QVERIFY(m_checks.isEmpty());

        // The hub saved the third round; the screen reads it on return.
        save(packRound("reading_booster", "run-1", 2));
        // The third round must be in the journal before this signal, because ending the activity
        // makes the screen load again, and only then can doneCount() reach 3.
        emit m_gate.opened();
        QVERIFY(QTest::qWaitFor([&screen] { return !screen.state().busy(); }));
        QCOMPARE(screen.state().doneCount(), 3);
        QCOMPARE(screen.startButton()->text(), QStringLiteral("Continue session"));
    }

    void aFailedActivityKeepsTheSnapshot()
    {
        save(packRound("memory_booster", "run-1", 0));
        const auto scope = open(pack("memory_booster"));
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        const std::optional<ArcadePlatformSnapshot> before = screen.state().snapshot();
        m_failActions = true;
        // The error reaches the caller of play(), yet busy() is cleared and the loaded progress
        // stays, so the player can try again.
        QCOMPARE(arcade_journal::failureOf(screen.state().play()), QStringLiteral("The game could not start."));
        QVERIFY(!screen.state().busy());
        QCOMPARE(screen.state().snapshot(), before);
        QVERIFY(screen.startButton()->isEnabled());
    }

    void anEnglishRunIsNotContinuedInAfrikaans()
    {
        save(packRound("reading_booster", "run-1", 0));
        // The language is set in two places, the stored profile and the scope around the screen,
        // and both get the same code here.
        saveLanguage("af");
        const auto scope = open(pack("reading_booster"), "af");
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        QCOMPARE(screen.startButton()->text(), QStringLiteral("Begin sessie"));
        QCOMPARE(shownTexts(&screen, "skill-pack-session"), QStringList{"Sessie 1"});
        QCOMPARE(shownTexts(&screen, "skill-pack-skill"),
                 QStringList({"Woordherkenning", "Woordeskat", "Spelling", "Begrip"}));
        QTest::mouseClick(screen.startButton(), Qt::LeftButton);
        QCOMPARE(m_plays.size(), 1);
        QCOMPARE(m_plays.at(0).game, QStringLiteral("word_rocket"));
        QCOMPARE(m_plays.at(0).index, 0);
        QVERIFY(m_plays.at(0).run != QLatin1String("run-1"));
        // The fresh run key must be a random UUID. QUuid also parses text with braces, so turning
        // the key back into a string without them checks its exact form.
        const QUuid key(m_plays.at(0).run);
        QCOMPARE(key.version(), QUuid::Random);
        QCOMPARE(m_plays.at(0).run, key.toString(QUuid::WithoutBraces));
    }

    void memoryBoosterPlaysCargoRecallTwice()
    {
        save(packRound("memory_booster", "run-1", 0));
        save(packRound("memory_booster", "run-1", 1));
        const auto scope = open(pack("memory_booster"));
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        const QStringList titles = shownTexts(&screen, "skill-pack-activity-title");
        QCOMPARE(titles.size(), 3);
        // Cuts the three characters of the numbering, as in "3. ", so the first and third
        // activities compare by title alone.
        QCOMPARE(titles.at(2).mid(3), titles.at(0).mid(3));
        QTest::mouseClick(screen.startButton(), Qt::LeftButton);
        QCOMPARE(m_plays.size(), 1);
        QCOMPARE(m_plays.at(0).game, QStringLiteral("cargo_recall"));
        // The game name can't tell the two turns apart, so the index has to.
        QCOMPARE(m_plays.at(0).index, 2);
    }

    void unplayablePacksCannotStart_data()
    {
        QTest::addColumn<QStringList>("games");
        // The first game is playable in both rows, so a single unplayable game is enough to block
        // the whole pack.
        QTest::newRow("a planned game") << QStringList{"word_rocket", "echo_mission"};
        QTest::newRow("an unknown game") << QStringList{"word_rocket", "no_such_game"};
    }

    void unplayablePacksCannotStart()
    {
        QFETCH(QStringList, games);
        SkillPackDefinition unplayable = pack("reading_booster");
        unplayable.games = games;
        const auto scope = open(unplayable);
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        QVERIFY(!screen.startButton()->isEnabled());
        // Goes past the disabled button to show that play() itself starts nothing.
        awaitTask(screen.state().play());
        QVERIFY(m_plays.isEmpty());
        QCOMPARE(shownTexts(&screen, "skill-pack-activity-title").at(1).left(3), QStringLiteral("2. "));
    }

    void trendOfMatchingRounds_data()
    {
        QTest::addColumn<double>("baseline");
        QTest::addColumn<double>("latest");
        QTest::addColumn<QString>("trend");
        QTest::addColumn<QString>("accuracy");
        QTest::newRow("0.55 to 0.80") << 0.55 << 0.80 << "Improving across matching rounds"
                                      << "Matching activity accuracy: 55% → 80%";
        // The gain of 3 points from 0.75 counts as steady, while the 5 points from 0.5 below get
        // the advice to practise, so a bigger gain alone doesn't earn the better text.
        QTest::newRow("0.75 to 0.78") << 0.75 << 0.78 << "Steady across matching rounds"
                                      << "Matching activity accuracy: 75% → 78%";
        QTest::newRow("0.5 to 0.55") << 0.5 << 0.55 << "More practice in this activity may help"
                                     << "Matching activity accuracy: 50% → 55%";
        // The percentages are rounded, not cut off: 0.604 shows as 60% and 0.705 as 71%.
        QTest::newRow("0.604 to 0.705") << 0.604 << 0.705 << "Improving across matching rounds"
                                        << "Matching activity accuracy: 60% → 71%";
        // In binary floating point 0.7 - 0.6 comes out slightly below 0.1, so this row fails if
        // the gain is compared with exactly 0.1 and no tolerance.
        QTest::newRow("0.6 to 0.7") << 0.6 << 0.7 << "Improving across matching rounds"
                                    << "Matching activity accuracy: 60% → 70%";
    }

    void trendOfMatchingRounds()
    {
        QFETCH(double, baseline);
        QFETCH(double, latest);
        // Two rounds at each level: in the first row the earlier pair averages 0.55 and the later
        // pair 0.80.
        const QList<double> accuracies = {baseline, baseline, latest, latest};
        for (int i = 0; i < accuracies.size(); ++i) {
            // The rounds belong to four runs but share index 0, for which packRound() gives the
            // same moment each time. The hourly times put them in a definite order.
            save(packRound("reading_booster", QStringLiteral("run-%1").arg(i), 0)
                     .accurate(accuracies.at(i))
                     .at(practice_rounds::moment("2024-03-01T10:00:00Z") + std::chrono::hours(i)));
        }
        const auto scope = open(pack("reading_booster"));
        QVERIFY(scope);
        SkillPackScreen &screen = screenOf(*scope);
        QTEST(shownTexts(&screen, "skill-pack-trend").value(0), "trend");
        QTEST(shownTexts(&screen, "skill-pack-accuracy").value(0), "accuracy");
        // One activity from each of four runs completes no session. The rounds lie between 10:00
        // and 13:00 UTC on one date, hence a single practice day.
        QCOMPARE(shownTexts(&screen, "skill-pack-totals"), QStringList{"0 sessions completed · 4 minutes"});
        QCOMPARE(shownTexts(&screen, "skill-pack-days"), QStringList{"1 practice days"});
    }

    void unknownSkillLabelsStayEnglish()
    {
        SkillPackDefinition labelled = pack("maths_booster");
        // "Spelling" reads the same in Afrikaans, while "Star gazing" is not a label of the pack
        // and has to come through unchanged.
        labelled.skillLabels = {QStringLiteral("Spelling"), QStringLiteral("Star gazing")};
        saveLanguage("af");
        const auto scope = open(labelled, "af");
        QVERIFY(scope);
        QCOMPARE(shownTexts(&screenOf(*scope), "skill-pack-skill"), QStringList({"Spelling", "Star gazing"}));
    }

    void aFailedLoadShowsOnlyItsError()
    {
        // The store is opened while the device is signed in and the sign-out follows, so the load
        // is what fails. open() can't be used here, since it opens its own store when called.
        const ArcadePlatformStore opened = journal();
        m_device->signOut();
        auto *screen = new SkillPackScreen(
            pack("reading_booster"), opened, [](QString, QString, int) -> QCoro::Task<> { co_return; },
            [](QString) -> QCoro::Task<> { co_return; });
        ArcadeInterfaceLanguage scope(QStringLiteral("en"), screen);
        scope.show();
        QVERIFY(QTest::qWaitFor([screen] { return screen->state().loadFailed(); }));
        QCOMPARE(shownTexts(screen, "skill-pack-error"),
                 QStringList{"Could not load Skill Set progress. Reopen Arcade and try again."});
        QVERIFY(!screen->startButton());
        QVERIFY(shownTexts(screen, "skill-pack-summary").isEmpty());
    }
};

// The moc output is included below because Gate and the test class declare Q_OBJECT in this source
// file.
KESTROVA_WIDGET_TEST_MAIN(SkillPackScreenTest)
#include "skill_pack_screen_test.moc"
