// A child's arcade road through the real program: its own entry in a child process per run,
// offscreen, sharing one HOME and the test keychain across runs, every backend the project's fake on
// loopback. The child walks the screens only as a person does: clicks on controls found by their
// visible text or accessible name, typed keys and the window's close.
#include "road_screen.h"
#include "road_walks.h"

#include "test_environment.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace Road;

const QString kArcadeEntry = QStringLiteral("Arcade Play");
const QString kLibraryHeading = QStringLiteral("Choose your adventure");

// From a stage's mission back to the levels, then from the levels back to the library.
void leaveTheStageForTheLibrary()
{
    ROAD_CLICK(QStringLiteral("Back to levels"));
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Start mission")), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 0 stars, playable"), stageAgain);
    // The levels read the ladder again on return; their back answers once that is done.
    QTRY_VERIFY2_WITH_TIMEOUT(shown<QAbstractButton>(QStringLiteral("Back to Arcade"))
                                  && shown<QAbstractButton>(QStringLiteral("Back to Arcade"))->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Back to Arcade"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Back to Arcade")), qPrintable(screenText()),
                              kScreenLimitMs);
}

// The centre signs in and opens the first learner's dashboard; its Arcade entry opens the hub in
// the learner's library under the learner's name, with no XP and no Revez; a stage game and a tier
// game open their levels and first stage and close again; back returns to the dashboard.
void walkArcadeFromTheDashboard()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(0), kLearners.at(0));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kArcadeEntry);
    // The learner's library: the games to choose from under the learner's name.
    ROAD_TEXT_SHOWN(kLibraryHeading);
    ROAD_TEXT_SHOWN(kLearners.at(0));
    // No XP yet, and no Revez: the cheapest look in the shop is out of reach.
    ROAD_CLICK(QStringLiteral("My Progress"));
    ROAD_TEXT_SHOWN(QStringLiteral("0 practice XP · 500 to your next practice level"));
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("80 more REVEZ needed"), outOfReach);
    QVERIFY(!outOfReach->isEnabled());
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Meteor Maths. Solve & soar. Play"), meteorMaths);

    // A stage game opens its levels: level 1's first stage playable, its second locked.
    QTest::mouseClick(meteorMaths, Qt::LeftButton);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 0 stars, playable"), firstStage);
    QVERIFY(firstStage->isEnabled());
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, locked"), secondStage);
    QVERIFY(!secondStage->isEnabled());
    QVERIFY2(!shown<QAbstractButton>(QStringLiteral("Stage 2, 0 stars, playable")), qPrintable(screenText()));
    // Its first stage opens the mission in the stage frame; the factory has no trials for the
    // learner's grade, so the frame says so and the mission waits on the game's own.
    QTest::mouseClick(firstStage, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("LEVEL 1  /  STAGE 1"));
    ROAD_TEXT_SHOWN(QStringLiteral("General practice · Grade 3 is not published yet"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Start mission"), start);
    leaveTheStageForTheLibrary();
    if (QTest::currentTestFailed())
        return;

    // A tier game the factory has nothing for plays on the trials it ships with.
    ROAD_CLICK(QStringLiteral("Space Scan. Find the matching shape. Play"));
    ROAD_TEXT_SHOWN(QStringLiteral("DIFFICULTY 1"));
    ROAD_CLICK(QStringLiteral("Stage 1, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("Included activities"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Start mission"), startScan);
    leaveTheStageForTheLibrary();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Back"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLibraryHeading), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
    closeTheWindow();
}

const WalkRegistration arcadeFromTheDashboardWalk("arcadeFromTheDashboard", &walkArcadeFromTheDashboard);

} // namespace

class ArcadeRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase() { seedCentre(m_backends); }

    void arcadeFromTheDashboard()
    {
        runProgramPhase(m_backends, "arcadeFromTheDashboard");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }
};

int runArcadeRoad(int argc, char **argv, const char *testName)
{
    if (isProgramRun())
        return runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, ArcadeRoadTest, testName)
}

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
static const TestBundleEntry arcadeRoadEntry(__FILE__, &runArcadeRoad);
#else
int main(int argc, char **argv)
{
    return runArcadeRoad(argc, argv, KESTROVA_TEST_NAME);
}
#endif

#include "arcade_road_test.moc"
