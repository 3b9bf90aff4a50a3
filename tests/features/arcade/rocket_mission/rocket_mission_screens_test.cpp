/*
 * Flies the rocket mission from its route to its results page on a fresh test database, clicking
 * widgets by their text and moving a manual clock in place of waiting. A flight goes overview,
 * sector list, mission list, run screen, then results, and each page is taken from the top of the
 * navigator once a click has settled. The run's state is read from a controller shared through the
 * mission selections, so it can still be checked after its screen has gone. Saved results are read
 * back from the database file. The remaining tests put a results page, the rocket view or the
 * gauges on screen directly, without a flight.
 */
#include "rocket_test_rig.h"

#include "features/arcade/rocket_mission/mini_mission_screens.h"
#include "features/arcade/rocket_mission/mission_flow_screens.h"
#include "features/arcade/rocket_mission/rocket_mission_overview_screen.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"
#include "features/arcade/rocket_mission/rocket_run_screen.h"
#include "features/arcade/rocket_mission/rocket_view.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "startup/app_routes.h"

#include <QDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace std::chrono_literals;

namespace {
// Launch arguments as a learner's page would pass them. Name, level and language are fixed and
// only slug and story vary, so tests that differ in learner or story differ in nothing else.
QVariantMap pilot(const QString &slug, const QString &story)
{
    return QVariantMap{{"student", QVariantMap{{"name", "Nia"}, {"slug", slug}}}, {"level", 1}, {"language", "ENG"}, {"story", story}};
}

// What `root` shows (labels, buttons, names) that is an English text of the arcade table with an
// Afrikaans wording of its own. A hidden text reads its language again once it is shown.
QStringList englishArcadeTexts(QWidget *root)
{
    // Rows worded the same in both languages are left out, since such a text on an Afrikaans page
    // proves nothing.
    QSet<QString> english;
    for (const ArcadeCopy::Row &row : ArcadeCopy::table()) {
        if (row.english != row.afrikaans)
            english.insert(row.english);
    }
    QStringList found;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to root, so a child hidden on its own account is skipped
        // even though it still holds a text in the earlier language.
        if (!widget->isVisibleTo(root))
            continue;
        // The accessible name is taken from each visible widget, and the visible text only from
        // labels, buttons and line edits, where it is the placeholder that counts and not what was
        // typed.
        QStringList shown{widget->accessibleName()};
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown << button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            shown << field->placeholderText();
        // The whole text has to equal a table entry. A text put together from parts, such as a
        // welcome with a name in it, is not caught here and needs a check of its own.
        for (const QString &text : std::as_const(shown)) {
            if (english.contains(text) && !found.contains(text))
                found << text;
        }
    }
    return found;
}

// JSON that does not parse gives a default mission, so a comparison on the outcome fails with a
// readable message and does not read an empty optional.
RocketMission missionOf(const QJsonValue &value)
{
    return RocketMission::fromJson(value).value_or(RocketMission());
}
} // namespace

class RocketMissionScreensTest : public QObject
{
    Q_OBJECT
private:
    RocketTestRig m_rig;
    // Made anew for each test and each data row, so the row counts checked below never include
    // results saved by an earlier one.
    std::unique_ptr<DatabaseFixture> m_db;

    // Opens "/rocketMission" through the app's own route table.
    RocketMissionOverviewScreen *openOverview(const QVariant &arguments)
    {
        // Going through the route builder tests the argument handling of the real route as well.
        // If the route gives a page of another type, the cast yields null and nothing is pushed.
        const RouteBuilder build = appRoutes().value(QStringLiteral("/rocketMission"));
        auto *page = qobject_cast<RocketMissionOverviewScreen *>(build(RouteSettings{QStringLiteral("/rocketMission"), arguments}));
        if (!page)
            return nullptr;
        return m_rig.push(page);
    }

    // From the overview to the run of `missionTitle` in `sector`.
    RocketRunScreen *flyTo(const QVariant &arguments, const QString &sector, const QString &missionTitle)
    {
        // Each step checks both the page on top and the click, so a flight that goes astray comes
        // back as null and the caller's QVERIFY stops there. The button texts are English, so this
        // works only while the navigator shows English. The language in the arguments picks the
        // story and does not matter here.
        RocketMissionOverviewScreen *overview = openOverview(arguments);
        if (!overview || !m_rig.click(overview, QStringLiteral("Choose sector (3)")))
            return nullptr;
        auto *sectors = m_rig.top<SectorSelectScreen>();
        if (!sectors || !m_rig.click(sectors, sector))
            return nullptr;
        auto *missions = m_rig.top<MissionMapScreen>();
        if (!missions || !m_rig.click(missions, missionTitle))
            return nullptr;
        return m_rig.top<RocketRunScreen>();
    }

    QDialog *openDialog(QWidget *owner)
    {
        // A dialog that has been closed can still be a child of its owner for a while. The
        // visibility check passes over it, so after "Done" the call finds the question and not the
        // reading dialog before it.
        for (QDialog *dialog : owner->findChildren<QDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    QList<QVariantMap> resultRows()
    {
        // Opens its own connection by path, apart from the app's, so the tests look at what
        // reached the database and not at what a page holds in memory.
        SideConnection side(m_db->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM results ORDER BY id"));
    }

    // Fetched again on each call, because the shared selections are reset before every test and a
    // stored reference would outlive them.
    RocketRunController &run() { return RocketMissionSelections::instance().runController(); }

private Q_SLOTS:
    void init()
    {
        // QtTest calls this before each data row too, not just once per test function.
        m_rig.init();
        m_db = std::make_unique<DatabaseFixture>();
    }
    void cleanup()
    {
        // The rig goes first: its cleanup removes the pages and waits for running tasks to end, so
        // a save still under way finds its database. A failed check in the rig's cleanup only
        // leaves that function, and the database is dropped all the same.
        m_rig.cleanup();
        m_db.reset();
    }

    void launchArguments_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<QString>("missionId");
        QTest::addColumn<QString>("language");
        // The mission id shows what was read from the arguments: kind, level and story joined by
        // dashes. Level 2 in Afrikaans with no story gives "reading-2-BAD", so the default story
        // depends on the language.
        QTest::newRow("level as a number, Afrikaans")
            << QVariant(QVariantMap{{"level", 2}, {"language", "AF"}}) << "Welcome, Pilot" << "reading-2-BAD" << "af";
        QTest::newRow("nothing") << QVariant() << "Welcome, Pilot" << "reading-1-BOB" << "eng";
        QTest::newRow("the other keys") << QVariant(QVariantMap{{"levelId", "3"}, {"languageCode", "Eng"}, {"storyId", "PIP"}})
                                        << "Welcome, Pilot" << "reading-3-PIP" << "eng";
        // An absent level becomes 1, as in the row "nothing", but a level given as an empty string
        // is kept and leaves a gap in the id: "reading--BOB". An empty story is treated like an
        // absent one.
        QTest::newRow("an empty level stays empty, an empty story is the default")
            << QVariant(QVariantMap{{"level", ""}, {"story", ""}, {"student", QVariantMap{{"screen_name", "Zed"}}}}) << "Welcome, Zed"
            << "reading--BOB" << "eng";
        QTest::newRow("a student that is not a map") << QVariant(QVariantMap{{"student", "kid-1"}}) << "Welcome, Pilot" << "reading-1-BOB"
                                                     << "eng";
        QTest::newRow("arguments that are not a map") << QVariant(QStringLiteral("x")) << "Welcome, Pilot" << "reading-1-BOB" << "eng";
    }
    void launchArguments()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, welcome);
        QFETCH(QString, missionId);
        QFETCH(QString, language);
        RocketMissionOverviewScreen *overview = openOverview(arguments);
        QVERIFY(overview);
        QVERIFY(RocketTestRig::shows(overview, welcome));
        // The overview has to be open before this is read, since opening it is what fills the
        // shared list for these arguments.
        const QList<RocketSector> &sectors = RocketMissionSelections::instance().sectors();
        QCOMPARE(sectors.size(), 3);
        QCOMPARE(sectors.first().missions.first().id, missionId);
        QCOMPARE(sectors.first().missions.first().language, language);
        QVERIFY(RocketTestRig::shows(overview, QStringLiteral("Choose sector (3)")));
        // A student that is not a map saves nothing either.
        QCOMPARE(RocketLaunch::read(overview->arguments()).studentSlug, QString());
    }

    void aReadingBoostIsFlownAndSavedOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("correct");
        QTest::addColumn<double>("score");
        // One question is asked, so the score can only be 100 or 0. Skipping counts as a wrong
        // answer and the run is saved either way.
        QTest::newRow("confirm") << "Confirm" << 1 << 100.0;
        QTest::newRow("skip") << "Skip" << 0 << 0.0;
    }
    void aReadingBoostIsFlownAndSavedOnce()
    {
        QFETCH(QString, answer);
        QFETCH(int, correct);
        QFETCH(double, score);
        RocketMissionOverviewScreen *overview = openOverview(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")));
        QVERIFY(overview);
        QVERIFY(m_rig.click(overview, QStringLiteral("Choose sector (3)")));
        auto *sectors = m_rig.top<SectorSelectScreen>();
        QVERIFY(RocketTestRig::shows(sectors, QStringLiteral("2 missions")));
        QVERIFY(RocketTestRig::shows(sectors, QStringLiteral("Target WPM 80.0")));
        QVERIFY(RocketTestRig::shows(sectors, QStringLiteral("Min accuracy 75.0%")));
        QVERIFY(m_rig.click(sectors, QStringLiteral("Earth Orbit")));
        auto *missions = m_rig.top<MissionMapScreen>();
        QVERIFY(RocketTestRig::shows(missions, QStringLiteral("Earth Orbit")));
        QVERIFY(RocketTestRig::shows(missions, QStringLiteral("Level 1 | ENG | PIP")));
        QVERIFY(m_rig.click(missions, QStringLiteral("Reading Boost")));
        auto *screen = m_rig.top<RocketRunScreen>();
        QVERIFY(screen);
        QVERIFY(RocketTestRig::shows(screen, QStringLiteral("Read the real TXT story chunk. Faster WPM = higher thrust.")));
        // The fall starts with the run screen, before any mini-mission has been launched.
        QVERIFY(run().gravityRunning());

        QVERIFY(m_rig.click(screen, QStringLiteral("Launch mini-mission")));
        QDialog *reading = openDialog(screen);
        QVERIFY(reading);
        QVERIFY(RocketTestRig::shows(reading, QStringLiteral("Reading Boost")));
        const QString passage = RocketTestRig::labelNamed(reading, QStringLiteral("reading-passage"));
        // The passage is split at single spaces to count its words. Read in exactly 60 s, the
        // speed in words per minute equals that count, which is what the result is compared with
        // below.
        const int words = int(passage.split(QLatin1Char(' ')).size());
        QVERIFY(passage.startsWith(QStringLiteral("Pip is a little cat")));
        m_rig.advance(60s);
        QVERIFY(m_rig.click(reading, QStringLiteral("Done")));
        QDialog *check = openDialog(screen);
        QVERIFY(check);
        QVERIFY(RocketTestRig::shows(check, QStringLiteral("What was the first word shown?\n\nHint: Pip")));
        QVERIFY(m_rig.click(check, answer));
        // The manual clock has no hold on the work between the answer and the results page, so
        // this polls in real time for up to 5000 ms.
        QVERIFY(detail::spinUntil([this] { return m_rig.top<MissionResultsScreen>() != nullptr; }, 5000));
        auto *results = m_rig.top<MissionResultsScreen>();
        QCOMPARE(results->result().wpm, double(words));
        QVERIFY(RocketTestRig::shows(results, QStringLiteral("Correct / Wrong: %1 / %2").arg(correct).arg(1 - correct)));
        // The run screen gave its place to the results, and its run is gone.
        QCOMPARE(m_rig.navigator->depth(), 5);
        // Depth 5 is home, overview, sectors, missions and results. Had the results been pushed
        // over the run screen it would be 6. Settling then delivers deferred deletes, and only
        // after that is the run expected to have stopped.
        m_rig.settle();
        QVERIFY(!run().gravityRunning());
        QCOMPARE(run().state().rocketHeight, 0.2);

        // Exactly one row is expected: none would mean the result was lost, two that both the
        // mini-mission and the run had saved it.
        const QList<QVariantMap> rows = resultRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("type").toString(), QStringLiteral("reading"));
        QCOMPARE(rows.first().value("correct_answers").toInt(), correct);
        QCOMPARE(rows.first().value("total_questions").toInt(), 1);
        QCOMPARE(rows.first().value("score").toDouble(), score);
        QCOMPARE(rows.first().value("story").toString(), QStringLiteral("PIP"));
    }

    // The default stories ship with the app: Reading Boost reads them and Engine Calibration spells
    // their lists. The mission opens over another page and "Back to sectors" returns there.
    void theDefaultStoriesAreShipped_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("passageStart");
        QTest::addColumn<QString>("firstWord");
        QTest::addColumn<QString>("firstSpelling");
        // The expected start of the passage has no full stop between its sentences, so the text is
        // compared as the dialog shows it and not as prose. The first word is the hint of the
        // question, and the first spelling comes from the story's word list.
        QTest::newRow("English") << "ENG" << "Bob is a big brown dog He lives" << "Bob" << "dog";
        QTest::newRow("Afrikaans") << "af" << "Bobbie is 'n groot bruin hond Hy woon" << "Bobbie" << "hond";
    }
    void theDefaultStoriesAreShipped()
    {
        QFETCH(QString, language);
        QFETCH(QString, passageStart);
        QFETCH(QString, firstWord);
        QFETCH(QString, firstSpelling);
        // No story is given, so the default for the language is taken. The pages around it stay
        // English in the Afrikaans row too, because they follow the navigator's locale, and "Earth
        // Orbit" can be clicked in both.
        const QVariantMap arguments{{"student", QVariantMap{{"name", "Nia"}, {"slug", "kid-1"}}}, {"level", 1}, {"language", language}};
        // A page other than home lies under the mission, so the return can be told apart from one
        // that simply goes back to the start.
        auto *opener = m_rig.push(new QWidget);
        RocketRunScreen *screen = flyTo(arguments, QStringLiteral("Earth Orbit"), QStringLiteral("Reading Boost"));
        QVERIFY(screen);
        QVERIFY(m_rig.click(screen, QStringLiteral("Launch mini-mission")));
        QDialog *reading = openDialog(screen);
        // The navigator's snack bar message is printed on failure, which helps to tell why no
        // reading dialog opened.
        QVERIFY2(reading, qPrintable(m_rig.navigator->snackBarMessage()));
        QVERIFY(RocketTestRig::labelNamed(reading, QStringLiteral("reading-passage")).startsWith(passageStart));
        m_rig.advance(30s);
        QVERIFY(m_rig.click(reading, QStringLiteral("Done")));
        QDialog *check = openDialog(screen);
        QVERIFY(check);
        QVERIFY(RocketTestRig::shows(check, QStringLiteral("What was the first word shown?\n\nHint: ") + firstWord));
        QVERIFY(m_rig.click(check, QStringLiteral("Confirm")));
        QVERIFY(detail::spinUntil([this] { return m_rig.top<MissionResultsScreen>() != nullptr; }, 5000));
        QVERIFY(m_rig.click(m_rig.top<MissionResultsScreen>(), QStringLiteral("Back to sectors")));
        QCOMPARE(m_rig.navigator->topPage(), opener);

        // The opener is on top again, so the second flight starts from a new overview above it.
        screen = flyTo(arguments, QStringLiteral("Earth Orbit"), QStringLiteral("Engine Calibration"));
        QVERIFY(screen);
        QVERIFY(m_rig.click(screen, QStringLiteral("Launch mini-mission")));
        auto *calibration = m_rig.top<EngineCalibrationScreen>();
        QVERIFY(calibration);
        // The words are not there as soon as the page is, so the test waits for the first one
        // before comparing it.
        QVERIFY(detail::spinUntil([calibration] { return !calibration->currentWord().isEmpty(); }, 5000));
        QCOMPARE(calibration->currentWord(), firstSpelling);
        QCOMPARE(RocketTestRig::labelNamed(calibration, QStringLiteral("calibration-progress")), QStringLiteral("Word 1/6"));
    }

    void resultsAtOnceAndAStall()
    {
        RocketRunScreen *screen = flyTo(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")), QStringLiteral("Meteor Field"), QStringLiteral("Oxygen Leak"));
        QVERIFY(screen);
        // After 1.2 s the results page is expected to say 2 s, so neither cutting off the fraction
        // nor rounding to the nearest second would pass.
        m_rig.advance(1200ms);
        QVERIFY(m_rig.click(screen, QStringLiteral("Results")));
        auto *results = m_rig.top<MissionResultsScreen>();
        QVERIFY(results);
        for (const char *line : {"Successful Burn", "WPM: 0.0", "Accuracy: 0.0%", "Correct / Wrong: 0 / 0", "Duration: 2s",
                                 "Reading level: Repeat Level 1 to reinforce."})
            QVERIFY2(RocketTestRig::shows(results, QString::fromUtf8(line)), line);
        // Nothing was answered in this run, so looking at its results must not save any.
        QVERIFY(resultRows().isEmpty());
        // "Repeat mission" goes back to the mission list, where the run starts afresh.
        QVERIFY(m_rig.click(results, QStringLiteral("Repeat mission")));
        auto *missions = m_rig.top<MissionMapScreen>();
        QVERIFY(missions);
        QVERIFY(m_rig.click(missions, QStringLiteral("Oxygen Leak")));
        screen = m_rig.top<RocketRunScreen>();
        QVERIFY(screen);
        QCOMPARE(run().state().elapsed, 0ms);
        // Left alone for 14 s the run ends in a stall. The launch button is then disabled, while
        // "Results" still works as the way out.
        m_rig.advance(14s);
        QVERIFY(run().state().isGameOver);
        QVERIFY(!RocketTestRig::button(screen, QStringLiteral("Launch mini-mission"))->isEnabled());
        QVERIFY(RocketTestRig::shows(screen, QStringLiteral("Engine stalled. Review results to relaunch.")));
        QVERIFY(m_rig.click(screen, QStringLiteral("Results")));
        results = m_rig.top<MissionResultsScreen>();
        QVERIFY(RocketTestRig::shows(results, QStringLiteral("Stalled")));
        QVERIFY(m_rig.click(results, QStringLiteral("Back to sectors")));
        // Only home is left: "Back to sectors" takes the overview off as well and ends on the page
        // the mission was opened from.
        QCOMPARE(m_rig.navigator->depth(), 1);
    }

    // Under an Afrikaans page every page of a flight reads Afrikaans once placed (each is built
    // before it is), the learner's name and the story's words aside; the mission keeps its English
    // name for the saved results.
    void aFlightReadsItsPagesLanguage()
    {
        m_rig.navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        // A failed check returns from the test at once. The guard puts the locale back on that
        // path too.
        const auto restore = qScopeGuard([this] { m_rig.navigator->setLocale(QLocale(QStringLiteral("en_US"))); });
        RocketMissionOverviewScreen *overview = openOverview(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")));
        QVERIFY(overview);
        QVERIFY(RocketTestRig::shows(overview, QStringLiteral("Welkom, Nia")));
        // The texts found are joined into one string, so a failure names those still in English
        // and not merely how many there were.
        QCOMPARE(englishArcadeTexts(overview).join(QLatin1Char('|')), QString());
        QVERIFY(m_rig.click(overview, QString::fromUtf8("Kies ’n sektor (3)")));
        auto *sectors = m_rig.top<SectorSelectScreen>();
        QVERIFY(sectors);
        QVERIFY(RocketTestRig::shows(sectors, QStringLiteral("Teiken-WPM 90.0")));
        QCOMPARE(englishArcadeTexts(sectors).join(QLatin1Char('|')), QString());
        QVERIFY(m_rig.click(sectors, QStringLiteral("Meteoorveld")));
        auto *missions = m_rig.top<MissionMapScreen>();
        QVERIFY(missions);
        QCOMPARE(englishArcadeTexts(missions).join(QLatin1Char('|')), QString());
        QVERIFY(m_rig.click(missions, QStringLiteral("Suurstoflek")));
        auto *screen = m_rig.top<RocketRunScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->mission()->title, QStringLiteral("Oxygen Leak"));
        QCOMPARE(englishArcadeTexts(screen).join(QLatin1Char('|')), QString());
        QVERIFY(m_rig.click(screen, QStringLiteral("Uitslae")));
        auto *results = m_rig.top<MissionResultsScreen>();
        QVERIFY(results);
        // The level number stands inside the sentence, so the table search cannot match this line
        // and it is compared in full.
        QVERIFY(RocketTestRig::shows(results, QString::fromUtf8("Leesvlak: Herhaal vlak 1 om dit vas te lê.")));
        QCOMPARE(englishArcadeTexts(results).join(QLatin1Char('|')), QString());
    }

    void engineCalibrationLeftWithBackKeepsItsAnswers()
    {
        RocketRunScreen *screen = flyTo(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")), QStringLiteral("Earth Orbit"),
                                        QStringLiteral("Engine Calibration"));
        QVERIFY(screen);
        QVERIFY(m_rig.click(screen, QStringLiteral("Launch mini-mission")));
        auto *calibration = m_rig.top<EngineCalibrationScreen>();
        QVERIFY(calibration);
        QVERIFY(detail::spinUntil([calibration] { return !calibration->currentWord().isEmpty(); }, 5000));
        // The list belongs to the story in the arguments: PIP starts with "cat", the default
        // English story with "dog".
        QCOMPARE(calibration->words().first(), QStringLiteral("cat"));
        // Return moves on to the next word, so asking for the current word on each pass types two
        // different right answers.
        for (int i = 0; i < 2; ++i) {
            calibration->answerField()->clear();
            QTest::keyClicks(calibration->answerField(), calibration->currentWord());
            QTest::keyClick(calibration->answerField(), Qt::Key_Return);
        }
        // Taken while the calibration page is still on top. Clicking moves no time, so the run
        // must come back with nearly the same height, which shows that leaving did not reset it.
        const double height = run().state().rocketHeight;
        QVERIFY(m_rig.click(calibration, QStringLiteral("Back")));
        QCOMPARE(m_rig.top<RocketRunScreen>(), screen);
        QCOMPARE(run().state().correctCount, 2);
        QVERIFY(run().state().rocketHeight > 0.5);
        QVERIFY(qAbs(run().state().rocketHeight - height) < 0.01);
        QVERIFY(!run().state().isMissionComplete);
        // Two right answers stay in the run, but the mission is not complete, so no row is written
        // yet.
        QVERIFY(resultRows().isEmpty());
    }

    void aFinishedMiniMissionIsSavedByTheRun()
    {
        RocketRunScreen *screen = flyTo(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")), QStringLiteral("Meteor Field"),
                                        QStringLiteral("Percept Meteor Strike"));
        QVERIFY(screen);
        QVERIFY(m_rig.click(screen, QStringLiteral("Launch mini-mission")));
        auto *meteors = m_rig.top<PerceptMeteorScreen>();
        QVERIFY(meteors);
        // The first round is answered correctly and the next five are left to run out, 4 s each,
        // which gives 1 correct and 5 wrong. The expected 24 s equals six rounds of 4 s, though
        // the clock moves only 20 s here.
        QVERIFY(m_rig.click(meteors, meteors->target()));
        for (int i = 0; i < 5; ++i)
            m_rig.advance(4s);
        QVERIFY(detail::spinUntil([this] { return m_rig.top<MissionResultsScreen>() != nullptr; }, 5000));
        auto *results = m_rig.top<MissionResultsScreen>();
        QVERIFY(RocketTestRig::shows(results, QStringLiteral("Correct / Wrong: 1 / 5")));
        QVERIFY(RocketTestRig::shows(results, QStringLiteral("Duration: 24s")));
        QVERIFY(RocketTestRig::shows(results, QStringLiteral("Reading level: Repeat Level 1 to reinforce.")));
        const QList<QVariantMap> rows = resultRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("type").toString(), QStringLiteral("percept_reading"));
        // The total counts unanswered rounds too: 1 + 5 = 6.
        QCOMPARE(rows.first().value("total_questions").toInt(), 6);
    }

    void levelAdvice_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<double>("wpm");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<QString>("advice");
        QTest::newRow("fast and accurate") << "1" << 130.0 << 1.0 << "Consider trying Level 2";
        QTest::newRow("steady") << "1" << 100.0 << 1.0 << "";
        // Level R has no number to add one to: the step up from it goes to Level 2, while
        // repeating it keeps the letter.
        QTest::newRow("R fast") << "R" << 130.0 << 0.9 << "Consider trying Level 2";
        QTest::newRow("R slow") << "R" << 40.0 << 0.9 << "Repeat Level R to reinforce.";
        // A speed of 0 leads to repeating even at full accuracy.
        QTest::newRow("a mini-mission") << "3" << 0.0 << 1.0 << "Repeat Level 3 to reinforce.";
        // Speed 70 with accuracy 0.65 still gets no advice, which pins the edge: a change from a
        // strict to an inclusive comparison there would show up in this row.
        QTest::newRow("at the lines") << "2" << 70.0 << 0.65 << "";
    }
    void levelAdvice()
    {
        QFETCH(QString, level);
        QFETCH(double, wpm);
        QFETCH(double, accuracy);
        QFETCH(QString, advice);
        // The page is built straight from JSON, so speeds and accuracies can be tried that would
        // be awkward to reach by flying.
        RocketMission mission = buildDefaultSectors(QStringLiteral("eng"), level, QStringLiteral("PIP")).first().missions.first();
        RocketMissionResult result;
        result.wpm = wpm;
        result.accuracy = accuracy;
        auto *screen = m_rig.push(new MissionResultsScreen(QJsonObject{{"mission", mission.toJson()}, {"result", result.toJson()}}));
        if (advice.isEmpty()) {
            // Hidden labels are searched as well, so with no advice the line must not exist with
            // any text.
            for (QLabel *label : screen->findChildren<QLabel *>())
                QVERIFY(!label->text().startsWith(QStringLiteral("Reading level")));
        } else {
            QVERIFY(RocketTestRig::shows(screen, QStringLiteral("Reading level: ") + advice));
        }
    }

    void theRocketClimbsOnScreenAsItLosesHeight_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("offset");
        // For a view 400 high these values fit (1 - height) * 400, held at 320 so that 80 stay
        // free at the top: 0.25 gives 300, and 0 would give 400 but stops at 320. A height of -2
        // counts as 0.
        QTest::newRow("full height on the bottom edge") << 1.0 << 0.0;
        QTest::newRow("run start three quarters up") << 0.25 << 300.0;
        QTest::newRow("no height 80 below the top") << 0.0 << 320.0;
        QTest::newRow("out of range is clamped") << -2.0 << 320.0;
    }
    void theRocketClimbsOnScreenAsItLosesHeight()
    {
        QFETCH(double, height);
        QFETCH(double, offset);
        rocket_mission::RocketView view;
        view.resize(300, 400);
        view.show();
        view.setState(height, false);
        QCOMPARE(view.targetBottomOffset(), offset);
        // With reduced motion the sprite is there at once and a stall does not shake it.
        QCOMPARE(view.bottomOffset(), offset);
        view.setState(height, true);
        QVERIFY(!view.isShaking());
        // The rig switches reduced motion on for each test, so it has to be turned off here to see
        // the shaking. The rig's cleanup lifts the override again.
        ReducedMotion::setForTesting(false);
        // The view was left stalled above. Going back to not stalled first makes the next call a
        // real change into a stall.
        view.setState(height, false);
        view.setState(height, true);
        QVERIFY(view.isShaking());
        view.setState(height, false);
        QVERIFY(!view.isShaking());

        RocketHud hud;
        // Fuel and oxygen outside 0 to 1 are held at the ends of the gauge, so 1.4 shows as 1.0
        // and -0.2 as 0.0. The speed is rounded to a whole number: 119.6 becomes 120.
        hud.setState(RocketRunState::runStart().copyWith({.fuel = 1.4, .oxygen = -0.2, .currentWpm = 119.6}), QStringLiteral("Oxygen Leak"));
        QCOMPARE(hud.fuelShown(), 1.0);
        QCOMPARE(hud.oxygenShown(), 0.0);
        QVERIFY(RocketTestRig::shows(&hud, QStringLiteral("⏲ 120 WPM")));
        QCOMPARE(hud.gaugeLabels(), (QStringList{"Fuel", "Oxygen", "Accuracy"}));
        // A change of locale alone must reword the gauges, as no new state is set afterwards.
        hud.setLocale(QLocale(QStringLiteral("af_ZA")));
        QCOMPARE(hud.gaugeLabels(), (QStringList{"Brandstof", "Suurstof", "Akkuraatheid"}));
    }

    void aSecondLearnerFliesTheirOwnStory()
    {
        RocketMissionOverviewScreen *first = openOverview(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")));
        QVERIFY(m_rig.click(first, QStringLiteral("Choose sector (3)")));
        QVERIFY(m_rig.click(m_rig.top<SectorSelectScreen>(), QStringLiteral("Earth Orbit")));
        QVERIFY(m_rig.click(m_rig.top<MissionMapScreen>(), QStringLiteral("Reading Boost")));
        QCOMPARE(RocketMissionSelections::instance().selectedMission()->storyId, QStringLiteral("PIP"));
        // Pops back to home but leaves the shared selections alone, so what the first learner
        // chose is still there when the overview opens again.
        while (m_rig.navigator->depth() > 1)
            m_rig.navigator->pop();
        m_rig.settle();

        // The same arguments keep the list; another learner's build it again.
        const QList<RocketSector> kept = RocketMissionSelections::instance().sectors();
        openOverview(pilot(QStringLiteral("kid-1"), QStringLiteral("PIP")));
        QCOMPARE(RocketMissionSelections::instance().sectors().first().missions.first(), kept.first().missions.first());
        // With the same arguments the chosen mission survives as well as the list. For another
        // learner, below, it must be gone, or the second would start on the first one's story.
        QVERIFY(RocketMissionSelections::instance().selectedMission());
        m_rig.navigator->pop();
        m_rig.settle();

        RocketMissionOverviewScreen *second = openOverview(pilot(QStringLiteral("kid-2"), QStringLiteral("SAMSKITE")));
        QVERIFY(!RocketMissionSelections::instance().selectedMission());
        QVERIFY(m_rig.click(second, QStringLiteral("Choose sector (3)")));
        QVERIFY(m_rig.click(m_rig.top<SectorSelectScreen>(), QStringLiteral("Meteor Field")));
        auto *missions = m_rig.top<MissionMapScreen>();
        QVERIFY(RocketTestRig::shows(missions, QStringLiteral("Level 1 | ENG | SAMSKITE")));
        QVERIFY(m_rig.click(missions, QStringLiteral("Oxygen Leak")));
        auto *screen = m_rig.top<RocketRunScreen>();
        QCOMPARE(screen->mission()->id, QStringLiteral("oxygen-1-SAMSKITE"));
        // Writes the mission to JSON and reads it back, since pages can be handed a mission in
        // that form. The story must survive the trip.
        QCOMPARE(missionOf(screen->mission()->toJson()).storyId, QStringLiteral("SAMSKITE"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code is included here,
// below the full class.
KESTROVA_WIDGET_TEST_MAIN(RocketMissionScreensTest)
#include "rocket_mission_screens_test.moc"
