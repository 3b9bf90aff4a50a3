// A child's arcade road through the real program: its own entry in a child process per run,
// offscreen, sharing one HOME and the test keychain across runs, every backend the project's fake on
// loopback. The child walks the screens only as a person does: clicks on controls found by their
// visible text or accessible name, typed keys and the window's close.
#include "road_screen.h"
#include "road_walks.h"

#include "reward_docs.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "arcade/factory/arcade_native_content.h"
#include "arcade/factory/education_digest.h"
#include "core/timer_factory.h"
#include "utils/exact_json.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using namespace Road;

const QString kArcadeEntry = QStringLiteral("Arcade Play");
const QString kLibraryHeading = QStringLiteral("Choose your adventure");
const QString kMeteorMaths = QStringLiteral("Meteor Maths. Solve & soar. Play");
const QString kMemoryGame = QStringLiteral("Memory Grid. Find the matching pairs. Play");
const QString kFirstLearner = QStringLiteral("lin");
const QString kMissionFinish = QStringLiteral("/rewards/missions/finish");
const QString kStoreCommands = QStringLiteral("/rewards/commands");
// The cheapest look in the shop costs 80 Revez; the learner's account holds 79 from earlier rounds,
// and one Meteor Maths round on the road earns the last one (the service's default mission award).
const QString kCheapestLook = QStringLiteral("frame_orbit");
const QString kCheapestLookName = QStringLiteral("Golden orbit");
constexpr qint64 kLookUnits = 80000;
constexpr qint64 kEarlierUnits = 79000;
constexpr qint64 kRoundRevezUnits = 1000;

// What a child who knows the answers picks for each question a mission may show: the factory's
// sums for the learner's grade, and the questions the rewards service issues with a reward round.
QString answerTo(const QString &prompt)
{
    if (prompt == QStringLiteral("12 × 3 = ?"))
        return QStringLiteral("36");
    if (prompt.startsWith(QStringLiteral("Which word comes next?")))
        return QStringLiteral("star");
    return QString();
}

// The factory's eight Meteor Maths trials of level 1, stage 1 for the learner's school grade.
QJsonObject gradeThreeSums()
{
    QVariantList trials;
    for (int i = 0; i < 8; ++i) {
        trials.append(QVariantMap{{"prompt", QStringLiteral("12 × 3 = ?")},
                                  {"options", QStringList{"36", "35", "34", "33"}},
                                  {"answer", "36"},
                                  {"sequence", QVariantList()}});
    }
    const QVariantMap selection{{"game", "meteor_maths"}, {"language", "en"},          {"level", qlonglong(1)},
                                {"stage", qlonglong(1)},  {"gameBankVersion", qlonglong(1)}, {"contentGrade", qlonglong(3)}};
    const QVariantMap written{{"schema", ArcadeNativeContent::kSchema},
                              {"selection", selection},
                              {"audience", QVariantMap{{"age", "8-9"}}},
                              {"payload", QVariantMap{{"kind", "trials"}, {"trials", trials}}}};
    QVariantMap item = ExactJson::parse(QJsonDocument::fromVariant(written).toJson(QJsonDocument::Compact))->toMap();
    item.insert("digest", educationDigest(item));
    item.insert("id", QStringLiteral("arcade_") + QString(40, QLatin1Char('c')));
    item.insert("revision", qlonglong(1));
    return QJsonObject{{"contractVersion", 1}, {"item", QJsonObject::fromVariantMap(item)}};
}

// The first learner's reward account: earning, buying and equipping allowed, no XP, 79 Revez from
// earlier rounds, nothing bought. The second learner has none.
void seedRewards(Backends &backends)
{
    RewardDocs account = RewardDocs::centreLearner(kFirstLearner);
    account.withPolicy()
        .withPurchases({}, 0)
        .withCarried({})
        .set(QStringLiteral("account.scope.centreId"), QStringLiteral("c1"))
        .set(QStringLiteral("account.xp"), QVariantMap{{"total", 0}, {"lesson", 0}, {"arcade", 0}})
        .set(QStringLiteral("account.earnedRevezUnits"), kEarlierUnits)
        .set(QStringLiteral("account.balanceRevezUnits"), kEarlierUnits);
    backends.rewards.setAccount(kFirstLearner, account.map());
    backends.rewards.setItemPrice(kCheapestLook, kLookUnits);
    // The learner's arcade player has moved to the reward account: the player sync is told so and
    // reads the account instead.
    backends.rewards.failRoute(QStringLiteral("/players/cloud-") + kFirstLearner,
                               FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
    backends.backend.route("POST",
                           FakeRewardsService::kArcadePrefix + QStringLiteral("/students/%1/factory/v1/native-content")
                                                                   .arg(kFirstLearner),
                           FakeReply::json(gradeThreeSums()));
}

// The question the shown round asks, as a person hears it read out: the prompt's accessible name
// (a plain board shows it as its label's text).
QString shownQuestion()
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName().startsWith(QLatin1String("mission-prompt-")))
            return accessibleName(widget);
        if (auto *label = qobject_cast<QLabel *>(widget); label && widget->objectName() == QLatin1String("missionPrompt"))
            return label->text();
    }
    return QString();
}

// The shown, enabled option that reads `answer`.
QAbstractButton *shownOption(const QString &answer)
{
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button || !button->isEnabled() || !accessibleName(button).startsWith(QLatin1String("Option ")))
            continue;
        if (button->text().endsWith(QStringLiteral("  ") + answer))
            return button;
        for (QLabel *label : button->findChildren<QLabel *>()) {
            if (label->text() == answer)
                return button;
        }
    }
    return nullptr;
}

// Answers a started mission's eight rounds right, one after the other as each is shown.
void answerEveryRoundRight()
{
    for (int round = 1; round <= 8; ++round) {
        const QString heading = QStringLiteral("Round %1 / 8").arg(round);
        ROAD_TEXT_SHOWN(heading);
        QAbstractButton *option = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(
            textShown(heading) && !answerTo(shownQuestion()).isEmpty()
                && (option = shownOption(answerTo(shownQuestion()))) != nullptr,
            qPrintable(screenText()), kScreenLimitMs);
        QTest::mouseClick(option, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(heading) || round == 8, qPrintable(screenText()), kScreenLimitMs);
    }
}

// From the dashboard of the learner at `learner` in kLearners into the library of the arcade.
void openTheLibrary(int learner = 0)
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(learner), kLearners.at(learner));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kArcadeEntry);
    ROAD_TEXT_SHOWN(kLibraryHeading);
}

// From the levels page back to the library.
void leaveTheLevels()
{
    QTRY_VERIFY2_WITH_TIMEOUT(shown<QAbstractButton>(QStringLiteral("Back to Arcade"))
                                  && shown<QAbstractButton>(QStringLiteral("Back to Arcade"))->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Back to Arcade"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
}

// The shop of the library shows the wallet's Revez; "Play" returns to the games.
void shopShows(const QString &wallet, const QString &cheapest)
{
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(wallet);
    ROAD_SHOWN(QAbstractButton, cheapest, item);
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
}

// The action button on the shop's card of the look named `name`.
QAbstractButton *lookAction(const QString &name)
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName() != QLatin1String("store-item-card"))
            continue;
        bool named = false;
        for (QLabel *label : widget->findChildren<QLabel *>())
            named = named || label->text() == name;
        if (!named)
            continue;
        for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                return button;
        }
    }
    return nullptr;
}

// From the library, its back to the learner's dashboard; the window closes.
void leaveTheLibraryForTheDashboard()
{
    ROAD_CLICK(QStringLiteral("Back"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLibraryHeading), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
    closeTheWindow();
}

// From the levels page to the library, the shop's wallet and a look's action checked when given,
// then back to the learner's dashboard; the window closes.
void leaveTheLevelsForTheDashboard(const QString &wallet = QString(), const QString &lookAction = QString())
{
    leaveTheLevels();
    if (QTest::currentTestFailed())
        return;
    if (!wallet.isEmpty()) {
        shopShows(wallet, lookAction);
        if (QTest::currentTestFailed())
            return;
    }
    leaveTheLibraryForTheDashboard();
}

// From the learner's dashboard to Meteor Maths' levels.
void openMeteorMaths()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kMeteorMaths);
}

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

// With the factory's trials for the learner's grade and a reward account, Meteor Maths' first
// stage is played through: every round right, a perfect stage with three stars and the reward
// summary; back on the adventure map the first stage holds its stars and the second is open.
void walkMeteorMathsPlayedThrough()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    // One Revez short of the cheapest look.
    shopShows(QStringLiteral("79 Revez in your existing wallet"), QStringLiteral("1 more REVEZ needed"));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kMeteorMaths);
    ROAD_CLICK(QStringLiteral("Stage 1, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("LEVEL 1  /  STAGE 1"));
    ROAD_TEXT_SHOWN(QStringLiteral("Grade 3 activities"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    answerEveryRoundRight();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Perfect stage!"));
    ROAD_TEXT_SHOWN(QStringLiteral("100%   ·   3/3 stars"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Play next stage"), playNext);
    // The round's reward settled: the journal holds it as settled, not waiting to be sent again.
    {
        QSqlDatabase database = programDatabase();
        QSqlQuery rounds(database);
        QVERIFY(rounds.exec(QStringLiteral("SELECT slug, complete, settled FROM rewards_mission_journal")));
        QStringList journalled;
        while (rounds.next())
            journalled.append(QStringLiteral("%1:%2:%3").arg(rounds.value(0).toString(), rounds.value(1).toString(), rounds.value(2).toString()));
        QCOMPARE(journalled, QStringList{QStringLiteral("lin:1:1")});
    }
    ROAD_CLICK(QStringLiteral("Back to adventure map"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), opened);
    QVERIFY(opened->isEnabled());
    // The round's Revez reached the wallet.
    leaveTheLevelsForTheDashboard(QStringLiteral("80 Revez in your existing wallet"), QStringLiteral("Get · 80 REVEZ"));
}

const WalkRegistration meteorMathsPlayedThroughWalk("meteorMathsPlayedThrough", &walkMeteorMathsPlayedThrough);

// A later run of the program in the same home: the stage's stars and the opened next stage are
// still on the adventure map; the Revez the round earned buy the cheapest look.
void walkStarsKeptOnTheNextRun()
{
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), opened);
    QVERIFY(opened->isEnabled());
    leaveTheLevels();
    if (QTest::currentTestFailed())
        return;
    // The earned Revez buy the cheapest look, which the learner then wears; the wallet is empty and
    // the look's card cannot be bought again.
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("80 Revez in your existing wallet"));
    QAbstractButton *get = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((get = lookAction(kCheapestLookName)) && get->text() == QStringLiteral("Get · 80 REVEZ"),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(get, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    QAbstractButton *owned = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((owned = lookAction(kCheapestLookName)) && owned->text() != QStringLiteral("Get · 80 REVEZ"),
                              qPrintable(screenText()), kScreenLimitMs);
    QCOMPARE(owned->text(), QStringLiteral("Equipped"));
    QVERIFY(!owned->isEnabled());
    // A second tap on the worn look buys nothing.
    QTest::mouseClick(owned, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
    leaveTheLibraryForTheDashboard();
}

const WalkRegistration starsKeptOnTheNextRunWalk("starsKeptOnTheNextRun", &walkStarsKeptOnTheNextRun);

// Another run: the learner's dashboard counts the earned Revez; the look is still worn and the
// wallet still empty.
void walkPurchaseKept()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(0), kLearners.at(0));
    if (QTest::currentTestFailed())
        return;
    // The learner's dashboard counts the Revez the account earned: the 79 before and the road's one.
    QTRY_VERIFY2_WITH_TIMEOUT(
        [] {
            for (QWidget *widget : shownWidgets()) {
                if (widget->objectName() != QLatin1String("identity-revez"))
                    continue;
                QStringList texts;
                for (QLabel *label : widget->findChildren<QLabel *>())
                    texts.append(label->text());
                return texts.contains(QStringLiteral("REVEZ EARNED")) && texts.contains(QStringLiteral("80"));
            }
            return false;
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(kArcadeEntry);
    ROAD_TEXT_SHOWN(kLibraryHeading);
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    QAbstractButton *worn = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((worn = lookAction(kCheapestLookName)) && worn->text() == QStringLiteral("Equipped"),
                              qPrintable(screenText()), kScreenLimitMs);
    QVERIFY(!worn->isEnabled());
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
    leaveTheLibraryForTheDashboard();
}

const WalkRegistration purchaseKeptWalk("purchaseKept", &walkPurchaseKept);

// The stage is played again while the rewards service drops the finish's answer: the stars stand,
// the game says the round waits to be confirmed, and the wallet holds nothing new.
void walkMissionFinishDropped()
{
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Stage 1, 3 stars, playable"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    answerEveryRoundRight();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Perfect stage!"));
    ROAD_TEXT_SHOWN(QStringLiteral("Reward confirmation pending. Your saved round will retry when connected."));
    ROAD_CLICK(QStringLiteral("Back to adventure map"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    leaveTheLevelsForTheDashboard(QStringLiteral("0 Revez in your existing wallet"), QStringLiteral("Equipped"));
}

const WalkRegistration missionFinishDroppedWalk("missionFinishDropped", &walkMissionFinishDropped);

// The service answers again: the next run settles the waiting round, and its Revez reach the
// wallet once.
void walkMissionFinishSettles()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    shopShows(QStringLiteral("1 Revez in your existing wallet"), QStringLiteral("Equipped"));
    if (QTest::currentTestFailed())
        return;
    leaveTheLibraryForTheDashboard();
}

const WalkRegistration missionFinishSettlesWalk("missionFinishSettles", &walkMissionFinishSettles);

// The first option of the shown round, whatever it reads.
QAbstractButton *firstOption()
{
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && button->isEnabled() && accessibleName(button) == QLatin1String("Option 1"))
            return button;
    }
    return nullptr;
}

// Plays a started mission's eight rounds, each on the option `choose` picks once the round is shown,
// up to the stage's result.
void playEveryRound(QAbstractButton *(*choose)())
{
    for (int round = 1; round <= 8; ++round) {
        const QString heading = QStringLiteral("Round %1 / 8").arg(round);
        ROAD_TEXT_SHOWN(heading);
        QAbstractButton *option = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(textShown(heading) && (option = choose()) != nullptr, qPrintable(screenText()),
                                  kScreenLimitMs);
        QTest::mouseClick(option, Qt::LeftButton);
        // A right answer moves on by itself; after a wrong one the child reads the feedback first.
        const QString following = QStringLiteral("Round %1 / 8").arg(round + 1);
        QTRY_VERIFY2_WITH_TIMEOUT(shown<QAbstractButton>(QStringLiteral("Next"))
                                      || (round < 8 ? textShown(following)
                                                    : shown<QAbstractButton>(QStringLiteral("Back to adventure map")) != nullptr),
                                  qPrintable(screenText()), kScreenLimitMs);
        if (QAbstractButton *next = shown<QAbstractButton>(QStringLiteral("Next")))
            QTest::mouseClick(next, Qt::LeftButton);
    }
}

// The content factory cannot be reached: the next stage opens on the game's own trials with the
// not-published line, and is played through without a reward round.
void walkFactoryUnreachable()
{
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Stage 2, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("LEVEL 1  /  STAGE 2"));
    ROAD_TEXT_SHOWN(QStringLiteral("General practice · Grade 3 is not published yet"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    playEveryRound(&firstOption);
    if (QTest::currentTestFailed())
        return;
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Back to adventure map"), map);
    QTest::mouseClick(map, Qt::LeftButton);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration factoryUnreachableWalk("factoryUnreachable", &walkFactoryUnreachable);

// The word a clue of the shipped word mystery list stands for (a child who knows the answer).
QString wordForClue(const QString &shownContent)
{
    QFile file(QStringLiteral(":/assets/data/diraziru_arcade_v1.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonArray bands = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("bands")).toArray();
    for (const QJsonValue &band : bands) {
        for (const QJsonValue &word : band.toObject().value(QStringLiteral("words")).toArray()) {
            const QString clue = word.toObject().value(QStringLiteral("clue")).toString();
            if (!clue.isEmpty() && shownContent.split(QLatin1Char('\n')).contains(clue))
                return word.toObject().value(QStringLiteral("text")).toString();
        }
    }
    return QString();
}

QString shownWordContent()
{
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && widget->objectName() == QLatin1String("zaz-content"))
            return label->text();
    }
    return QString();
}

// Taps the letters of the shown word's answer on the game's keyboard.
void solveTheShownWord(const QString &word)
{
    QString tapped;
    for (const QChar letter : word.toLower()) {
        if (tapped.contains(letter))
            continue;
        tapped.append(letter);
        QAbstractButton *key = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (QWidget *widget : shownWidgets()) {
                    if (widget->objectName() == QStringLiteral("key-") + letter && widget->isEnabled())
                        key = qobject_cast<QAbstractButton *>(widget);
                }
                return key != nullptr;
            }(),
            qPrintable(screenText()), kScreenLimitMs);
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

// The word mystery from the library: its first stage (practice, as the factory has no words for the
// learner's grade), the first word's clue read, the word found in the shipped list and its letters
// tapped on the game's keyboard; the word is cracked, and "Finish playing" leaves the stage for the
// levels, whose back returns to the library.
void walkWordMystery()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Dod-uduvo Redav. Crack the secret word. Play"));
    ROAD_CLICK(QStringLiteral("Stage 1, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("Word 1 / 10"));
    QString word;
    QTRY_VERIFY2_WITH_TIMEOUT(!(word = wordForClue(shownWordContent())).isEmpty(), qPrintable(screenText()), kScreenLimitMs);
    // The factory has no words for the learner's grade: the stage is practice.
    QVERIFY2(shownWordContent().contains(QStringLiteral("Practice only · no Revez rewards")), qPrintable(shownWordContent()));
    solveTheShownWord(word);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Zaz-velous!"));
    ROAD_TEXT_SHOWN(word.toUpper());
    ROAD_CLICK(QStringLiteral("Finish playing"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Zaz-velous!")), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 0 stars, playable"), stageAgain);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration wordMysteryWalk("wordMystery", &walkWordMystery);

// The second learner, without a reward account, has only the Revez this computer counts for him:
// none, so the cheapest look stays out of reach.
void walkSecondLearnerShop()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(1), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kArcadeEntry);
    ROAD_TEXT_SHOWN(kLibraryHeading);
    ROAD_TEXT_SHOWN(kLearners.at(1));
    // His library speaks his language.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Speel"), play);
    ROAD_CLICK(QStringLiteral("Winkel"));
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    QAbstractButton *look = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((look = lookAction(kCheapestLookName)) && look->text() == QStringLiteral("80 more REVEZ needed"),
                              qPrintable(screenText()), kScreenLimitMs);
    QVERIFY(!look->isEnabled());
    ROAD_CLICK(QStringLiteral("Speel"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("0 Revez in your existing wallet")), qPrintable(screenText()),
                              kScreenLimitMs);
    leaveTheLibraryForTheDashboard();
}

const WalkRegistration secondLearnerShopWalk("secondLearnerShop", &walkSecondLearnerShop);

// The rewards service refuses the credential when a stage game asks for its reward round: the game
// does not start, says so, and the stage is left as it was.
void walkCredentialRefused()
{
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Stage 1, 3 stars, playable"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    ROAD_TEXT_SHOWN(QStringLiteral("Could not start this reward mission. Connect and retry."));
    QVERIFY2(!textShown(QStringLiteral("Round 1 / 8")), qPrintable(screenText()));
    ROAD_CLICK(QStringLiteral("Back to levels"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration credentialRefusedWalk("credentialRefused", &walkCredentialRefused);

// The memory board as a person sees it: the board's picture, taken while its cards show their
// faces and again once they are turned down; the cards are where the two differ.
QWidget *memoryBoard()
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName() == QLatin1String("memory-board"))
            return widget;
    }
    return nullptr;
}

QImage boardPicture()
{
    QWidget *board = memoryBoard();
    return board ? board->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The shown label whose text is exactly `text` (the HUD's figures are short).
bool labelReads(const QString &objectName, const QString &text)
{
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && widget->objectName() == objectName)
            return label->text() == text;
    }
    return false;
}

// Runs of indices along one side where `differs` holds, short breaks inside a card bridged.
QList<std::pair<int, int>> differingRuns(int length, const std::function<bool(int)> &differs)
{
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < length; ++i) {
        if (!differs(i))
            continue;
        if (!runs.isEmpty() && i - runs.last().second <= 4)
            runs.last().second = i;
        else
            runs.append({i, i});
    }
    // A card is more than a few pixels wide.
    runs.removeIf([](const std::pair<int, int> &run) { return run.second - run.first < 8; });
    return runs;
}

// The cards' places on the board: the rows and columns where the face-up and face-down pictures differ.
QList<QRect> cardPlaces(const QImage &faces, const QImage &backs)
{
    if (faces.size() != backs.size() || faces.isNull())
        return {};
    const auto differsAt = [&](int x, int y) { return faces.pixel(x, y) != backs.pixel(x, y); };
    const QList<std::pair<int, int>> columns = differingRuns(faces.width(), [&](int x) {
        for (int y = 0; y < faces.height(); ++y) {
            if (differsAt(x, y))
                return true;
        }
        return false;
    });
    const QList<std::pair<int, int>> rows = differingRuns(faces.height(), [&](int y) {
        for (int x = 0; x < faces.width(); ++x) {
            if (differsAt(x, y))
                return true;
        }
        return false;
    });
    QList<QRect> places;
    for (const auto &row : rows) {
        for (const auto &column : columns)
            places.append(QRect(QPoint(column.first, row.first), QPoint(column.second, row.second)));
    }
    return places;
}

// How unlike two cards' faces look (0 for the same face).
double faceDistance(const QImage &faces, const QRect &a, const QRect &b)
{
    const QSize size(std::min(a.width(), b.width()), std::min(a.height(), b.height()));
    const QImage first = faces.copy(QRect(a.topLeft(), size));
    const QImage second = faces.copy(QRect(b.topLeft(), size));
    double total = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / std::max(1, size.width() * size.height());
}

// The pairs a person remembers: each card with the unpaired card whose face looks most like it.
QList<std::pair<QRect, QRect>> rememberedPairs(const QImage &faces, QList<QRect> places)
{
    QList<std::pair<QRect, QRect>> pairs;
    while (places.size() >= 2) {
        const QRect card = places.takeFirst();
        int nearest = 0;
        for (int i = 1; i < places.size(); ++i) {
            if (faceDistance(faces, card, places.at(i)) < faceDistance(faces, card, places.at(nearest)))
                nearest = i;
        }
        pairs.append({card, places.takeAt(nearest)});
    }
    return pairs;
}

// Looks at the board while its faces are shown, waits for them to turn down, and works out where
// the pairs lie.
void lookAtTheBoard(QList<std::pair<QRect, QRect>> &remembered)
{
    QImage faces;
    QTRY_VERIFY2_WITH_TIMEOUT(memoryBoard() && textShown(QStringLiteral("Take a peek! 2s")), qPrintable(screenText()),
                              kScreenLimitMs);
    faces = boardPicture();
    // The cards turn down; the picture settles once they lie still.
    QImage backs;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            if (!textShown(QStringLiteral("Find a matching")))
                return false;
            const QImage now = boardPicture();
            const bool still = now == backs;
            backs = now;
            return still;
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    const QList<QRect> places = cardPlaces(faces, backs);
    // As many cards as the pairs figure counts twice.
    QVERIFY2(places.size() >= 4 && labelReads(QStringLiteral("memory-hud-pairs"), QStringLiteral("0/%1").arg(places.size() / 2)),
             qPrintable(QStringLiteral("%1 cards seen; %2").arg(places.size()).arg(screenText())));
    remembered = rememberedPairs(faces, places);
}

// Taps both cards of a remembered pair where they lie; the pairs figure counts it.
void tapThePair(const std::pair<QRect, QRect> &pair, int found, int pairs)
{
    QWidget *board = memoryBoard();
    QVERIFY(board);
    QTest::mouseClick(board, Qt::LeftButton, {}, pair.first.center());
    QTest::mouseClick(board, Qt::LeftButton, {}, pair.second.center());
    const QString figure = QStringLiteral("%1/%2").arg(found).arg(pairs);
    QTRY_VERIFY2_WITH_TIMEOUT(labelReads(QStringLiteral("memory-hud-pairs"), figure), qPrintable(screenText()),
                              kScreenLimitMs);
}

// From the learner's dashboard: memory's first stage (shown as `stage`) played by sight, its
// board remembered while the faces show and every pair tapped.
void playTheFirstMemoryStage(const QString &stage)
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kMemoryGame);
    ROAD_CLICK(stage);
    ROAD_CLICK(QStringLiteral("Start timed challenge"));
    QList<std::pair<QRect, QRect>> pairs;
    lookAtTheBoard(pairs);
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < pairs.size(); ++i) {
        tapThePair(pairs.at(i), i + 1, int(pairs.size()));
        if (QTest::currentTestFailed())
            return;
    }
}

// Memory from the library, played by sight on its adventure map: the first stage's timed board
// remembered while its faces show and every pair tapped, a perfect stage with three stars; the
// next stage opened, one pair found and the board saved; back on the map the first stage holds its
// stars and the second is open.
void walkMemoryBySight()
{
    playTheFirstMemoryStage(QStringLiteral("Stage 1, 0 stars, playable"));
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Timed challenge passed!"));
    ROAD_TEXT_SHOWN(QStringLiteral("Perfect stage!"));
    ROAD_TEXT_SHOWN(QStringLiteral("100%   ·   3/3 stars"));
    // The service confirmed the board's reward.
    ROAD_TEXT_SHOWN(QStringLiteral("Reward confirmed and saved."));
    ROAD_CLICK(QStringLiteral("Play next stage"));
    ROAD_TEXT_SHOWN(QStringLiteral("LEVEL 1  /  STAGE 2"));
    ROAD_CLICK(QStringLiteral("Start timed challenge"));
    QList<std::pair<QRect, QRect>> next;
    lookAtTheBoard(next);
    if (QTest::currentTestFailed())
        return;
    tapThePair(next.first(), 1, int(next.size()));
    if (QTest::currentTestFailed())
        return;
    // The half-played board is saved; the adventure map holds the first stage's stars.
    ROAD_CLICK(QStringLiteral("Save and return to levels"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), saved);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration memoryBySightWalk("memoryBySight", &walkMemoryBySight);

// The next run: the saved board of the second stage resumes with its found pair still turned up.
void walkMemoryBoardKept()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kMemoryGame);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_CLICK(QStringLiteral("Stage 2, 0 stars, playable"));
    ROAD_CLICK(QStringLiteral("Resume timed challenge"));
    QTRY_VERIFY2_WITH_TIMEOUT(memoryBoard() && [] {
        for (QWidget *widget : shownWidgets()) {
            if (auto *label = qobject_cast<QLabel *>(widget); label && widget->objectName() == QLatin1String("memory-hud-pairs"))
                return label->text().startsWith(QStringLiteral("1/"));
        }
        return false;
    }(), qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Save and return to levels"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), saved);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration memoryBoardKeptWalk("memoryBoardKept", &walkMemoryBoardKept);

// The first stage's board played again while the network drops its finish: the board is saved and
// the game offers to retry; with the service back, "Retry" confirms it.
void walkMemoryFinishRetried()
{
    playTheFirstMemoryStage(QStringLiteral("Stage 1, 3 stars, playable"));
    if (QTest::currentTestFailed())
        return;
    const QString saved = QStringLiteral("Your board is saved. Connect and retry to confirm XP and Revez.");
    const QString confirmed = QStringLiteral("Reward confirmed and saved.");
    ROAD_TEXT_SHOWN(saved);
    QVERIFY2(!textShown(confirmed), qPrintable(screenText()));
    // The child retries until the network is back.
    for (int tries = 0; tries < 3 && !textShown(confirmed); ++tries) {
        ROAD_CLICK(QStringLiteral("Retry"));
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(saved), qPrintable(screenText()), kScreenLimitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(textShown(saved) || textShown(confirmed), qPrintable(screenText()), kScreenLimitMs);
    }
    ROAD_TEXT_SHOWN(confirmed);
    ROAD_TEXT_SHOWN(QStringLiteral("Perfect stage!"));
    ROAD_CLICK(QStringLiteral("Back to adventure map"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration memoryFinishRetriedWalk("memoryFinishRetried", &walkMemoryFinishRetried);

// The credential is refused when a stage game asks for its round, and the sign-in is confirmed
// ended: the game gives way to the changed-player page, then the sign-in form says the session
// expired; signed in as another of the centre's users, the open game's round is nowhere.
void walkSignInEnded()
{
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Stage 1, 3 stars, playable"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    ROAD_TEXT_SHOWN(QStringLiteral("Your player changed"));
    QVERIFY2(!textShown(QStringLiteral("Round 1 / 8")), qPrintable(screenText()));
    // The sign-in has ended: another of the centre's users signs in.
    ROAD_TEXT_SHOWN(QStringLiteral("Your session has expired. Please sign in again."));
    openMeteorMaths();
    if (QTest::currentTestFailed())
        return;
    // The ladder is kept for each signed-in account: under the new one, no round of the open
    // game has landed.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 0 stars, playable"), fresh);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, locked"), locked);
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration signInEndedWalk("signInEnded", &walkSignInEnded);

// ---- Leg 1 from the lesson, and a tier game played on its own trials ----------------------------

// The first learner's programme as the centre set it: the English story at her pace, and the
// reading its only chosen activity, so that one lesson does every activity it holds.
const LessonProgramme kFirstLearnersLesson{kFirstLearner, QStringLiteral("English • Level 2"), QStringLiteral("BEANPOT"), 85,
                                           {QStringLiteral("On the window sill"), QStringLiteral("The fourth day"),
                                            QStringLiteral("Long green pods")},
                                           false, 1};

// The centre has set the first learner's programme: her story at her pace, the reading her one
// activity.
void seedFirstLearnersProgramme(Backends &backends)
{
    backends.backend.route("POST", QStringLiteral("/v1/app/students/%1/lesson-completions").arg(kFirstLearner),
                           FakeReply::json(QJsonObject{{"ok", true}}));
    setLearnerProgramme(backends, QJsonObject{{"slug", kFirstLearner},
                                              {"online_story", kFirstLearnersLesson.story},
                                              {"online_reading_speed", QString::number(kFirstLearnersLesson.wordsPerMinute)},
                                              {"online_lesson_sections", QJsonArray{"reading"}}});
}

// The lesson played to its finish unlocks the arcade; "Save and open arcade" saves it and opens the
// hub of the same learner.
void walkLessonOpensTheArcade()
{
    TimerFactory::setLessonPacingSpeedForTesting(30);
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(0), kLearners.at(0));
    if (QTest::currentTestFailed())
        return;
    playTheLessonsReading(kFirstLearnersLesson);
    if (QTest::currentTestFailed())
        return;
    QAbstractButton *arcade = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((arcade = shown<QAbstractButton>(QStringLiteral("Save and open arcade"))) && arcade->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(arcade, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Lesson submitted!"));
    ROAD_CLICK(QStringLiteral("Awesome!"));
    // Her arcade: her name, her practice XP, her wallet and the look she bought.
    ROAD_TEXT_SHOWN(kLibraryHeading);
    ROAD_TEXT_SHOWN(kLearners.at(0));
    ROAD_CLICK(QStringLiteral("My Progress"));
    ROAD_TEXT_SHOWN(QStringLiteral("20 practice XP · 480 to your next practice level"));
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("0 Revez in your existing wallet"));
    QAbstractButton *worn = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((worn = lookAction(kCheapestLookName)) && worn->text() == QStringLiteral("Equipped"),
                              qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
    // Her arcade closes onto the lesson, saved; its back leads to her dashboard.
    ROAD_CLICK(QStringLiteral("Back"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLibraryHeading) && shown<QAbstractButton>(QStringLiteral("Complete and submit my lesson")),
                              qPrintable(screenText()), kScreenLimitMs);
    pressBack();
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
    // The lesson is hers, whole: her story's quiz in full marks, every chosen activity done.
    QSqlQuery rows(programDatabase());
    QVERIFY(rows.exec(QStringLiteral("SELECT student_slug, type, story, correct_answers, lesson_status FROM results "
                                     "WHERE type IN ('comprehension', 'lesson_done') ORDER BY type")));
    QStringList recorded;
    while (rows.next()) {
        QStringList row;
        for (int column = 0; column < 5; ++column)
            row.append(rows.value(column).toString());
        recorded.append(row.join(QLatin1Char('|')));
    }
    QCOMPARE(recorded, (QStringList{QStringLiteral("lin|comprehension|BEANPOT|3|completed"),
                                    QStringLiteral("lin|lesson_done|BEANPOT|0|completed")}));
    closeTheWindow();
}

const WalkRegistration lessonOpensTheArcadeWalk("lessonOpensTheArcade", &walkLessonOpensTheArcade);

// The option whose shape a person, told what the shown shape looks like, finds to be the same: the
// prompt's and the options' pictures are read out by their accessible names.
QAbstractButton *matchingShape()
{
    QString shape;
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName().startsWith(QLatin1String("cognitive-prompt-")))
            shape = accessibleName(widget);
    }
    if (shape.isEmpty())
        return nullptr;
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button || !button->isEnabled() || !accessibleName(button).startsWith(QLatin1String("Option ")))
            continue;
        for (QWidget *picture : button->findChildren<QWidget *>()) {
            if (accessibleName(picture) == shape)
                return button;
        }
    }
    return nullptr;
}

// A learner without a reward account plays a tier game the factory has nothing for: the stage runs
// on the trials the game ships with and is saved on the adventure map.
void walkSpaceScanOnItsOwnTrials()
{
    openTheLibrary(2);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(kLearners.at(2));
    ROAD_CLICK(QStringLiteral("Space Scan. Find the matching shape. Play"));
    ROAD_TEXT_SHOWN(QStringLiteral("DIFFICULTY 1"));
    ROAD_CLICK(QStringLiteral("Stage 1, 0 stars, playable"));
    ROAD_TEXT_SHOWN(QStringLiteral("Included activities"));
    ROAD_CLICK(QStringLiteral("Start mission"));
    playEveryRound(&matchingShape);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Perfect stage!"));
    ROAD_TEXT_SHOWN(QStringLiteral("100%   ·   3/3 stars"));
    // Saved: the adventure map reads the stage back with its stars and the next stage open.
    ROAD_CLICK(QStringLiteral("Back to adventure map"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), opened);
    QVERIFY(opened->isEnabled());
    leaveTheLevelsForTheDashboard();
}

const WalkRegistration spaceScanOnItsOwnTrialsWalk("spaceScanOnItsOwnTrials", &walkSpaceScanOnItsOwnTrials);


} // namespace

class ArcadeRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        seedFirstLearnersProgramme(m_backends);
    }

    void arcadeFromTheDashboard()
    {
        runProgramPhase(m_backends, "arcadeFromTheDashboard");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }

    // The stage played with a reward round: one round issued, one finish, one award paid into the
    // learner's account; a later run pays nothing again.
    void meteorMathsPlayedThrough()
    {
        seedRewards(m_backends);
        runProgramPhase(m_backends, "meteorMathsPlayedThrough");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), 1);
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), 1);
        const QVariantMap account = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        const qint64 earned = FakeRewardsService::wireInteger(account, QStringLiteral("earnedRevezUnits"));

        QCOMPARE(earned, kEarlierUnits + kRoundRevezUnits);

        // The next run buys the look with them: one purchase, the whole balance spent.
        runProgramPhase(m_backends, "starsKeptOnTheNextRun");
        QVariantMap later = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("earnedRevezUnits")), earned);
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("spentRevezUnits")), kLookUnits);
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("balanceRevezUnits")), 0);
        QCOMPARE(later.value(QStringLiteral("schemePurchases")).toList().size(), 1);
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), 1);

        // And a run after that pays and buys nothing again.
        runProgramPhase(m_backends, "purchaseKept");
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), 1);
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), 1);
        later = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("earnedRevezUnits")), earned);
        QCOMPARE(later.value(QStringLiteral("schemePurchases")).toList().size(), 1);
    }

    // The lesson from the learner's dashboard, played to its finish, opens her arcade: the lesson's
    // reading is claimed and paid once, and nothing lands under another learner.
    void lessonOpensTheArcade()
    {
        FakeRewardsService &rewards = m_backends.rewards;
        // The lesson's reading earns XP and no Revez, so that the wallet's figures stay the
        // arcade's own.
        rewards.setAward(QStringLiteral("reading"), 5, 0);
        const QString claim = QStringLiteral("/students/%1/rewards/lessons/offline/sections/finish").arg(kFirstLearner);
        const QString completions = QStringLiteral("/v1/app/students/%1/lesson-completions").arg(kFirstLearner);
        const int claims = rewards.requestCount(claim);
        const int sent = m_backends.backend.requestCount("POST", completions);
        const int awards = rewards.totalAwards();
        const QVariantMap before = rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        const qsizetype requestsBefore = m_backends.backend.requests().size();
        runProgramPhase(m_backends, "lessonOpensTheArcade");
        if (QTest::currentTestFailed())
            return;

        // The reading was claimed and paid once, in XP alone; the lesson reached the node API once.
        QCOMPARE(rewards.requestCount(claim), claims + 1);
        QCOMPARE(rewards.totalAwards(), awards + 1);
        const QVariantMap after = rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(after.value(QStringLiteral("xp")).toMap(), QStringLiteral("total")),
                 FakeRewardsService::wireInteger(before.value(QStringLiteral("xp")).toMap(), QStringLiteral("total")) + 5);
        QCOMPARE(FakeRewardsService::wireInteger(after, QStringLiteral("earnedRevezUnits")),
                 FakeRewardsService::wireInteger(before, QStringLiteral("earnedRevezUnits")));
        QCOMPARE(m_backends.backend.requestCount("POST", completions), sent + 1);
        // The lesson and the arcade it opened asked the rewards service about her alone.
        for (const FakeRequest &request : m_backends.backend.requests().mid(requestsBefore)) {
            if (!request.path.startsWith(FakeRewardsService::kArcadePrefix))
                continue;
            for (const QString &other : {kLearnerSlugs.at(1), kLearnerSlugs.at(2)})
                QVERIFY2(!request.path.contains(other), qPrintable(request.path));
        }
    }

    // A tier game on the trials it ships with, by a learner without a reward account: no reward
    // round is asked for and nothing is paid.
    void spaceScanOnItsOwnTrials()
    {
        const int starts = m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start"));
        const int awards = m_backends.rewards.totalAwards();
        runProgramPhase(m_backends, "spaceScanOnItsOwnTrials");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), starts);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);
    }

    // The finish's answer is lost on the way: nothing is paid while it is lost, and once the service
    // answers again the round is paid exactly once.
    void missionFinishDropped()
    {
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        const int awards = m_backends.rewards.totalAwards();
        m_backends.rewards.failRoute(kMissionFinish, FakeReply::dropped());
        runProgramPhase(m_backends, "missionFinishDropped");
        QVERIFY(m_backends.rewards.requestCount(kMissionFinish) > finishes);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);

        m_backends.rewards.clearFailures();
        m_backends.rewards.failRoute(QStringLiteral("/players/cloud-") + kFirstLearner,
                                     FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
        runProgramPhase(m_backends, "missionFinishSettles");
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);
    }

    // The word mystery's practice stage asks for no word round and is paid nothing.
    void wordMystery()
    {
        const int awards = m_backends.rewards.totalAwards();
        runProgramPhase(m_backends, "wordMystery");
        QCOMPARE(m_backends.rewards.issuedWordRounds(), 0);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/words/finish")), 0);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);
    }

    // The second learner's shop: nothing bought, nothing asked of the rewards service for him.
    void secondLearnerShop()
    {
        const int commands = m_backends.rewards.requestCount(kStoreCommands);
        runProgramPhase(m_backends, "secondLearnerShop");
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), commands);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/students/pieter/rewards/commands")), 0);
    }

    // A refused credential at the round's start: no round is played or finished.
    void credentialRefused()
    {
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        m_backends.rewards.failRoute(QStringLiteral("/rewards/missions/start"),
                                     FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED")));
        runProgramPhase(m_backends, "credentialRefused");
        m_backends.rewards.clearFailures();
        m_backends.rewards.failRoute(QStringLiteral("/players/cloud-") + kFirstLearner,
                                     FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), finishes);
    }

    // Without the factory the stage is practice: no reward round is asked for and nothing is paid.
    void factoryUnreachable()
    {
        const int starts = m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start"));
        const int awards = m_backends.rewards.totalAwards();
        m_backends.rewards.failRoute(QStringLiteral("/factory/v1/native-content"), FakeReply::dropped());
        runProgramPhase(m_backends, "factoryUnreachable");
        m_backends.rewards.clearFailures();
        QVERIFY(m_backends.rewards.requestCount(QStringLiteral("/factory/v1/native-content")) > 0);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), starts);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);
    }

    // Memory by sight: the first stage's board started, finished and paid once, the second's
    // started and saved half-played; the next run resumes it and pays nothing again.
    void memoryBySight()
    {
        const int awards = m_backends.rewards.totalAwards();
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        // A quick child: the service times the board well inside the target.
        m_backends.rewards.setMemoryElapsedMs(2000);
        runProgramPhase(m_backends, "memoryBySight");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/start")), 2);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/finish")), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);

        runProgramPhase(m_backends, "memoryBoardKept");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/start")), 2);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/finish")), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
    }

    // The network drops the first answer to a board's finish; the next, asked for by "Retry", goes
    // through: one award for the board, its Revez once.
    void memoryFinishDropped()
    {
        const QString finish = QStringLiteral("/rewards/memory/finish");
        const int awards = m_backends.rewards.totalAwards();
        const int finishes = m_backends.rewards.requestCount(finish);
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        m_backends.rewards.failRoute(finish, FakeReply::dropped());
        int seen = 0;
        m_backends.rewards.beforeAnswer([&](const FakeRequest &request) {
            // The first try and the network stack's own second attempt at it are lost.
            if (!request.path.endsWith(finish) || ++seen < 3)
                return;
            // The network is back for the second try.
            m_backends.rewards.clearFailures();
            m_backends.rewards.failRoute(QStringLiteral("/players/cloud-") + kFirstLearner,
                                         FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
        });
        runProgramPhase(m_backends, "memoryFinishRetried");
        m_backends.rewards.beforeAnswer({});
        QVERIFY(m_backends.rewards.requestCount(finish) >= finishes + 3);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);
    }

    // The rewards service refuses the credential at a round's start and the gateway confirms it is
    // no longer good: the sign-in ends; no round is played or finished.
    void signInEnded()
    {
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        bool refused = false;
        // The gateway confirms the refusal once; a new sign-in is good again.
        m_backends.backend.route("GET", QStringLiteral("/v1/app/bootstrap"), [&refused](const FakeRequest &) {
            return std::exchange(refused, false)
                       ? FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Session expired"))
                       : FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                         {"role", "teacher"},
                                                         {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                         {"institutionAccess", QJsonObject{{"accountType", "institution_user"},
                                                                                           {"centreId", "c1"}}}});
        });
        m_backends.rewards.failRoute(QStringLiteral("/rewards/missions/start"),
                                     FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED")));
        m_backends.rewards.beforeAnswer([&refused](const FakeRequest &request) {
            refused = refused || request.path.endsWith(QStringLiteral("/rewards/missions/start"));
        });
        // Whoever signs in next is another of the centre's users.
        const QJsonObject another{{"kestrovaJwt", identityJwt(QStringLiteral("staff-2"), QStringLiteral("t1"))},
                                  {"role", "teacher"},
                                  {"franchise_slug", "c1"},
                                  {"franchise_name", "North"},
                                  {"user_slug", "staff-2"},
                                  {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
        m_backends.backend.route("POST", QStringLiteral("/v1/auth/login"), FakeReply::json(another));
        const int logins = m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login"));
        runProgramPhase(m_backends, "signInEnded");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login")), logins + 1);
        m_backends.rewards.beforeAnswer({});
        refused = false;
        m_backends.rewards.clearFailures();
        m_backends.rewards.failRoute(QStringLiteral("/players/cloud-") + kFirstLearner,
                                     FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), finishes);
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
