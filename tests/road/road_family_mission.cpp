// Thandi earns the mission's Reduz by playing: the family home → her overview → "Play as kid" →
// Kid Mode without a PIN → the kid hub "My Kestrova" → "Play" → the Arcade → Word Rocket at level 1
// in English, its eight rounds answered (six right) → the rewards service settles the round → back
// on the hub, which confirms "Rocket words" by itself and celebrates it once → "Parent Mode". Later
// the parent's activity history shows both Reduz moves. And the program killed between the settled
// round and the hub's confirmation: the next start confirms the mission once.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace FamilyRoad {
namespace {

using namespace Road;

// The eight rounds of the issued word round, each answered as it shows: "star" (the word that fits
// the clue) in six of them, "moon" in the third and the sixth, so that six of eight are right.
void answerTheRounds()
{
    for (int round = 1; round <= 8; ++round) {
        const QString heading = QStringLiteral("Round %1 / 8").arg(round);
        const QString answer = round == 3 || round == 6 ? QStringLiteral("moon") : QStringLiteral("star");
        QAbstractButton *option = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(textShown(heading) && (option = shownOption(answer)) != nullptr, qPrintable(screenText()),
                                  kScreenLimitMs);
        QTest::mouseClick(option, Qt::LeftButton);
        if (answer != QLatin1String("star")) {
            // A miss shows the right word, and the round goes on with "Next".
            ROAD_TEXT_SHOWN(QStringLiteral("Answer: star"));
            ROAD_CLICK(QStringLiteral("Next"));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(heading) || round == 8, qPrintable(screenText()), kScreenLimitMs);
    }
}

// Kid Mode's hub, once the family service confirmed it.
void enterKidModeConfirmed()
{
    enterKidMode();
    if (QTest::currentTestFailed())
        return;
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Parent Mode"), parentMode);
    Q_UNUSED(parentMode);
    ROAD_TEXT_SHOWN(QStringLiteral("Ready for your next adventure"));
    // …and idle: its own refresh may be tapped again (no read or command under way).
    QAbstractButton *refresh = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((refresh = shown<QAbstractButton>(QStringLiteral("Refresh"))) && refresh->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
}

// The kid hub's "Play" → the Arcade → Word Rocket's first stage, level 1 in English, played
// through; the rewards service settles the round.
void playTheMissionGame()
{
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_CLICK(QStringLiteral("Word Rocket. Match & launch. Play"));
    ROAD_CLICK(QStringLiteral("Stage 1, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("LEVEL 1  /  STAGE 1"));
    ROAD_TEXT_SHOWN(QStringLiteral("8 rounds · Difficulty 1"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    answerTheRounds();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Mission complete!"));
    ROAD_TEXT_SHOWN(QStringLiteral("75%"));
    ROAD_TEXT_SHOWN(QStringLiteral("Reward confirmed and saved."));
}

// Kid Mode on Thandi and her mission game played through; false when a step failed.
bool playTheMissionInKidMode()
{
    enterKidModeConfirmed();
    if (!QTest::currentTestFailed())
        playTheMissionGame();
    return !QTest::currentTestFailed();
}

// On the kid hub: the mission's celebration, once, closed with "Nice!"; then "Parent Mode" → the
// family home, and the window closes.
void celebrateAndReturnToTheParent()
{
    ROAD_TEXT_SHOWN(QStringLiteral("My Kestrova"));
    ROAD_TEXT_SHOWN(QStringLiteral("Challenge done!"));
    ROAD_TEXT_SHOWN(QStringLiteral("+5 Reduz"));
    QCOMPARE(allShown<QAbstractButton>(QStringLiteral("Nice!")).size(), 1);
    ROAD_CLICK(QStringLiteral("Nice!"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Challenge done!")), qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Parent Mode"));
    ROAD_TEXT_SHOWN(kLinkedLearner);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Parent Mode")), qPrintable(screenText()),
                              kScreenLimitMs);
    closeTheWindow();
}

void walkMissionIsPlayedInKidMode()
{
    if (!playTheMissionInKidMode())
        return;
    // Back through the Arcade to the hub, which has confirmed the mission by itself.
    // The stage's result lies over the game's own result panel: its "Back to adventure map" is the
    // way a child has (the panel's "Back to Arcade" beneath it is out of reach).
    ROAD_CLICK(QStringLiteral("Back to adventure map"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 1 stars, playable"), starred);
    Q_UNUSED(starred);
    QAbstractButton *toArcade = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((toArcade = shown<QAbstractButton>(QStringLiteral("Back to Arcade"))) && toArcade->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(toArcade, Qt::LeftButton);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Word Rocket. Match & launch. Play"), library);
    Q_UNUSED(library);
    ROAD_CLICK(QStringLiteral("Back"));
    celebrateAndReturnToTheParent();
}

// The round is settled while the family service holds the hub's confirmation; then the program is
// killed: its process ends at once, with nothing shut down or saved on the way out.
void walkMissionSettledThenKilled()
{
    if (!playTheMissionInKidMode())
        return;
    std::fflush(nullptr);
    std::_Exit(0);
}

// The next start after the kill: Kid Mode on the child's home, whose hub confirms the mission by
// itself and celebrates it once.
void walkHubConfirmsAfterTheKill()
{
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Parent Mode"), parentMode);
    Q_UNUSED(parentMode);
    QVERIFY2(!textShown(kLinkedLearner), qPrintable(screenText()));
    celebrateAndReturnToTheParent();
}

const WalkRegistration missionSettledThenKilledWalk("missionSettledThenKilled", &walkMissionSettledThenKilled);
const WalkRegistration hubConfirmsAfterTheKillWalk("hubConfirmsAfterTheKill", &walkHubConfirmsAfterTheKill);

// The parent's hub after the approval: "More" → "Activity history" shows the mission's 5 Reduz
// earned and the reward's 3 spent, newest first.
void walkActivityHistoryShowsTheMoves()
{
    if (!openFamilyHub())
        return;
    ROAD_CLICK(QStringLiteral("More"));
    ROAD_CLICK(QStringLiteral("Activity history"));
    ROAD_TEXT_SHOWN(QStringLiteral("Ice cream"));
    ROAD_TEXT_SHOWN(QStringLiteral("−3 Reduz"));
    ROAD_TEXT_SHOWN(QStringLiteral("Rocket words"));
    ROAD_TEXT_SHOWN(QStringLiteral("+5 Reduz"));
    closeTheWindow();
}

const WalkRegistration activityHistoryShowsTheMovesWalk("activityHistoryShowsTheMoves", &walkActivityHistoryShowsTheMoves);
const WalkRegistration missionIsPlayedInKidModeWalk("missionIsPlayedInKidMode", &walkMissionIsPlayedInKidMode);

} // namespace
} // namespace FamilyRoad
