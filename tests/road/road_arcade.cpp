// The arcade roads' walks: what the child does in each run of the program, and the backends' side
// the roads share (the first learner's programme and reward account).
#include "road_arcade.h"
#include "road_screen.h"

#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "features/arcade/hub/factory/arcade_native_content.h"
#include "features/arcade/hub/factory/education_digest.h"
#include "platform/preferences.h"
#include "core/timer_factory.h"
#include "core/utils/exact_json.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

using namespace Road;

const QString kArcadeEntry = QStringLiteral("Arcade Play");
const QString kLibraryHeading = QStringLiteral("Choose your adventure");
const QString kMeteorMaths = QStringLiteral("Meteor Maths. Solve & soar. Play");
const QString kMemoryGame = QStringLiteral("Memory Grid. Find the matching pairs. Play");
const QString kCheapestLookName = QStringLiteral("Golden orbit");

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

// The factory's answer: its item for `selection` with `payload`, for a learner of eight or nine.
QJsonObject factoryItem(const QVariantMap &selection, const QVariantMap &payload)
{
    const QVariantMap written{{"schema", ArcadeNativeContent::kSchema},
                              {"selection", selection},
                              {"audience", QVariantMap{{"age", "8-9"}}},
                              {"payload", payload}};
    QVariantMap item = ExactJson::parse(QJsonDocument::fromVariant(written).toJson(QJsonDocument::Compact))->toMap();
    item.insert("digest", educationDigest(item));
    item.insert("id", QStringLiteral("arcade_") + QString(40, QLatin1Char('c')));
    item.insert("revision", qlonglong(1));
    return QJsonObject{{"contractVersion", 1}, {"item", QJsonObject::fromVariantMap(item)}};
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
    return factoryItem(selection, QVariantMap{{"kind", "trials"}, {"trials", trials}});
}

// --- The word mystery's words (leg 4) ---------------------------------------------------------

// The factory's ten clued words of the word mystery for the learner's school grade; a reward round
// of a word stage is issued these words, and a child who knows them answers each clue.
struct ClueWord
{
    const char *text;
    const char *clue;
};
constexpr ClueWord kGradeThreeWords[] = {
    {"moon", "It shines in the sky at night."},       {"tree", "A tall plant with a trunk and leaves."},
    {"book", "You read the pages of this."},          {"rain", "Water that falls from the clouds."},
    {"fish", "It swims in the sea and has fins."},    {"bread", "You bake it and make sandwiches with it."},
    {"chair", "You sit on it at the table."},         {"clock", "It tells you the time."},
    {"smile", "You do this with your mouth when you are happy."}, {"river", "Water that flows all the way to the sea."},
};
// The XP a finished word stage earns (its Revez: kWordRevezUnits).
constexpr qint64 kWordXp = 12;
const QString kWordMystery = QStringLiteral("Dod-uduvo Redav. Crack the secret word. Play");

// The factory's words for a word mystery stage of the learner's grade, as the stage asked for them.
QJsonObject gradeThreeWords(const QVariantMap &selection)
{
    QVariantList words;
    for (const ClueWord &word : kGradeThreeWords)
        words.append(QVariantMap{{"text", QString::fromUtf8(word.text)},
                                 {"source", QString()},
                                 {"sentence", QString()},
                                 {"clue", QString::fromUtf8(word.clue)}});
    return factoryItem(selection, QVariantMap{{"kind", "words"}, {"words", words}});
}

// The factory answers each game's stage: the word mystery's stages of the third grade with their
// clued words, any other with Meteor Maths' sums (which the program takes for that stage only).
FakeReply factoryAnswer(const FakeRequest &request)
{
    const std::optional<QVariant> parsed = ExactJson::parse(request.body);
    const QVariantMap asked = parsed ? parsed->toMap() : QVariantMap();
    // The stage's selection, without the device the client names on every request.
    QVariantMap selection;
    for (const char *key : {"game", "language", "level", "stage", "gameBankVersion", "contentGrade"}) {
        if (asked.contains(QLatin1String(key)))
            selection.insert(QLatin1String(key), asked.value(QLatin1String(key)));
    }
    if (selection.value(QStringLiteral("game")) == QStringLiteral("hangman")
        && selection.value(QStringLiteral("contentGrade")).toLongLong() == 3)
        return FakeReply::json(gradeThreeWords(selection));
    return FakeReply::json(gradeThreeSums());
}

// The rewards service issues a word stage the factory's words and pays a finished stage its award.
void seedWordRounds(Backends &backends)
{
    QVariantList issued;
    for (const ClueWord &word : kGradeThreeWords) {
        QVariantMap map = RewardDocs::issuedWord(QString::fromUtf8(word.text));
        map.insert(QStringLiteral("clue"), QString::fromUtf8(word.clue));
        issued.append(map);
    }
    backends.rewards.setIssuedWords(issued);
    backends.rewards.setAward(QStringLiteral("word"), kWordXp, kWordRevezUnits);
}

// --- end of the word mystery's words ------------------------------------------------------------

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

void leaveTheLibraryForTheDashboardWearingTheLook();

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
    leaveTheLibraryForTheDashboardWearingTheLook();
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

// The word a shown clue stands for (a child who knows the factory's words).
QString wordForClue(const QString &shownContent)
{
    const QStringList lines = shownContent.split(QLatin1Char('\n'));
    for (const ClueWord &word : kGradeThreeWords) {
        if (lines.contains(QString::fromUtf8(word.clue)))
            return QString::fromUtf8(word.text);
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
// The game keyboard's key for one letter, tapped once it can be.
void tapTheLetter(QChar letter)
{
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

void solveTheShownWord(const QString &word)
{
    QString tapped;
    for (const QChar letter : word.toLower()) {
        if (tapped.contains(letter))
            continue;
        tapped.append(letter);
        tapTheLetter(letter);
        if (QTest::currentTestFailed())
            return;
        // The letter counts once the keyboard marks it found (a reward round journals it first).
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (QWidget *widget : shownWidgets()) {
                    if (widget->objectName() == QStringLiteral("key-") + letter
                        && accessibleName(widget).endsWith(QLatin1String(", correct")))
                        return true;
                }
                return false;
            }() || textShown(QStringLiteral("Zaz-velous!")),
            qPrintable(screenText()), kScreenLimitMs);
    }
}

// The account XP the word mystery shows: on its board ("XP earned" chip, or the narrow board's
// "N XP earned · …" line) and on its result card ("XP earned: N").
std::optional<qint64> shownWordXp()
{
    static const QRegularExpression chip(QStringLiteral("^XP earned: (\\d+)$"));
    static const QRegularExpression line(QStringLiteral("^(\\d+) XP earned"));
    for (QWidget *widget : shownWidgets()) {
        QRegularExpressionMatch match = chip.match(accessibleName(widget));
        if (auto *label = qobject_cast<QLabel *>(widget); !match.hasMatch() && label)
            match = label->objectName() == QLatin1String("zaz-facts") ? line.match(label->text()) : chip.match(label->text());
        if (match.hasMatch())
            return match.captured(1).toLongLong();
    }
    return std::nullopt;
}

// The rows of the program's word reward journal, as "slug:complete:settled".
QStringList wordJournal()
{
    QSqlDatabase database = programDatabase();
    QSqlQuery rounds(database);
    if (!rounds.exec(QStringLiteral("SELECT slug, complete, settled FROM rewards_word_journal ORDER BY rowid")))
        return {QStringLiteral("unreadable")};
    QStringList rows;
    while (rounds.next())
        rows.append(QStringLiteral("%1:%2:%3").arg(rounds.value(0).toString(), rounds.value(1).toString(), rounds.value(2).toString()));
    return rows;
}

// The finished rounds of `gameId` the arcade's journals (in the preferences file) hold.
int journalledRounds(const QString &gameId)
{
    int rounds = 0;
    Preferences &preferences = Preferences::instance();
    for (const QString &key : preferences.keys()) {
        if (!key.startsWith(QLatin1String("arcade_platform_v1_")) || key.contains(QLatin1String("_factory_v1_")))
            continue;
        const QJsonObject journal = QJsonDocument::fromJson(preferences.getString(key).value_or(QString()).toUtf8()).object();
        for (const QJsonValue &round : journal.value(QStringLiteral("sessions")).toArray())
            rounds += round.toObject().value(QStringLiteral("gameId")).toString() == gameId ? 1 : 0;
    }
    return rounds;
}

// From the learner's dashboard: the word mystery's `stage` opened, its ten words cracked one after
// the other (each clue read, its word's letters tapped, "Next word" after each but the last);
// `startXp` is the account XP the board showed at the start.
void crackTheWordStage(const QString &stage, qint64 &startXp)
{
    ROAD_CLICK(kWordMystery);
    ROAD_CLICK(stage);
    QString previous;
    for (int number = 1; number <= 10; ++number) {
        ROAD_TEXT_SHOWN(QStringLiteral("Word %1 / 10").arg(number));
        QString word;
        QTRY_VERIFY2_WITH_TIMEOUT(!(word = wordForClue(shownWordContent())).isEmpty() && word != previous,
                                  qPrintable(screenText()), kScreenLimitMs);
        // A reward round: the issued words, not practice.
        QVERIFY2(!shownWordContent().contains(QStringLiteral("Practice only")), qPrintable(shownWordContent()));
        if (number == 1) {
            QTRY_VERIFY2_WITH_TIMEOUT(shownWordXp().has_value(), qPrintable(screenText()), kScreenLimitMs);
            startXp = *shownWordXp();
        }
        solveTheShownWord(word);
        if (QTest::currentTestFailed() || number == 10)
            return;
        ROAD_TEXT_SHOWN(QStringLiteral("Zaz-velous!"));
        ROAD_TEXT_SHOWN(word.toUpper());
        ROAD_CLICK(QStringLiteral("Next word"));
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Zaz-velous!")), qPrintable(screenText()), kScreenLimitMs);
        previous = word;
    }
}

// The word mystery from the library, a reward round: the first stage's ten words cracked from
// their clues; "Zaz-velous!" with the confirmed reward, the XP shown up by the award once;
// "Finish playing" leaves the stage for the levels; the journals hold the round, and the shop's
// wallet has gained the award's Revez once.
void walkWordMystery()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    shopShows(QStringLiteral("1 Revez in your existing wallet"), QStringLiteral("Equipped"));
    if (QTest::currentTestFailed())
        return;
    qint64 startXp = -1;
    crackTheWordStage(QStringLiteral("Stage 1, 0 stars, playable"), startXp);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Zaz-velous!"));
    ROAD_TEXT_SHOWN(QStringLiteral("Reward confirmed and saved."));
    ROAD_SHOWN(QWidget, QStringLiteral("Words solved: 10 / 10"), solved);
    ROAD_TEXT_SHOWN(QStringLiteral("XP earned: %1").arg(startXp + kWordXp));
    // The reward round is journalled once, complete and settled.
    QCOMPARE(wordJournal(), QStringList{QStringLiteral("lin:1:1")});
    // Finished at once: the stage is kept with its stars and the next one opens.
    ROAD_CLICK(QStringLiteral("Finish playing"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Zaz-velous!")), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 1, 3 stars, playable"), starred);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Stage 2, 0 stars, playable"), opened);
    QVERIFY(opened->isEnabled());
    // The arcade's journal holds the finished word mystery round.
    QCOMPARE(journalledRounds(QStringLiteral("hangman")), 1);
    leaveTheLevelsForTheDashboard(QStringLiteral("2 Revez in your existing wallet"), QStringLiteral("Equipped"));
}

const WalkRegistration wordMysteryWalk("wordMystery", &walkWordMystery);

// The next stage's ten words cracked while the service applies the award and never answers: the
// game waits on the reward with the round journalled complete and unsettled, and the program is
// closed by its window during the wait.
void walkWordAwardHeld()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    qint64 startXp = -1;
    crackTheWordStage(QStringLiteral("Stage 2, 0 stars, playable"), startXp);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(QDir::home().filePath(kWordFinishHeld)), qPrintable(screenText()), kScreenLimitMs);
    QVERIFY2(!textShown(QStringLiteral("Zaz-velous!")), qPrintable(screenText()));
    QCOMPARE(wordJournal(), (QStringList{QStringLiteral("lin:1:1"), QStringLiteral("lin:1:0")}));
    closeTheWindow();
}

const WalkRegistration wordAwardHeldWalk("wordAwardHeld", &walkWordAwardHeld);

// The next run settles the held round by itself: the journal's round is settled and the wallet
// shows the award's Revez once.
void walkWordAwardRecovered()
{
    openTheLibrary();
    if (QTest::currentTestFailed())
        return;
    shopShows(QStringLiteral("3 Revez in your existing wallet"), QStringLiteral("Equipped"));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(wordJournal(), (QStringList{QStringLiteral("lin:1:1"), QStringLiteral("lin:1:1")}), kScreenLimitMs);
    leaveTheLibraryForTheDashboard();
}

const WalkRegistration wordAwardRecoveredWalk("wordAwardRecovered", &walkWordAwardRecovered);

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
    // His library speaks his language from its first draw.
    ROAD_TEXT_SHOWN(QStringLiteral("Kies jou avontuur"));
    ROAD_TEXT_SHOWN(kLearners.at(1));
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
    // The shop says the learner's reward account is in use before the board is started: its start
    // is a reward round only once the player's sync has told the program she has moved to it.
    ROAD_CLICK(QStringLiteral("Shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("Confirmed purchases and your equipped look are saved to this rewards account."));
    ROAD_CLICK(QStringLiteral("Play"));
    ROAD_TEXT_SHOWN(kLibraryHeading);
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
    // The network is back; the child retries until the board is confirmed.
    QFile back(QDir::home().filePath(kMemoryNetworkBack));
    QVERIFY(back.open(QIODevice::WriteOnly));
    back.close();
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

// ---- The look on the dashboard and the second learner's own purchase ----------------------------

// The golden ring the "Golden orbit" look draws round a learner's picture.
const QColor kGoldenRing = QColor::fromRgb(0xFF, 0xD7, 0x82);

// The learner's pictures as a person sees them: the innermost controls named "<name>’s avatar".
QList<QWidget *> picturesOf(const QString &learner)
{
    const QList<QWidget *> named = allShownNamed(learner + QStringLiteral("\u2019s avatar"));
    QList<QWidget *> pictures;
    for (QWidget *widget : named) {
        const bool holder = std::any_of(named.cbegin(), named.cend(), [widget](QWidget *other) {
            return other != widget && widget->isAncestorOf(other);
        });
        if (!holder)
            pictures.append(widget);
    }
    return pictures;
}

// Whether the round picture's ring, the band along its edge, is painted in `colour` all round.
bool ringedIn(QWidget *picture, const QColor &colour)
{
    const QImage image = picture->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const qreal side = std::min(picture->width(), picture->height());
    const QPointF centre(side / 2, side / 2);
    const qreal radius = side / 2 - 2;
    int painted = 0;
    for (int step = 0; step < 16; ++step) {
        const qreal angle = step * 3.14159265358979 / 8;
        const QPoint at = ((centre + QPointF(std::cos(angle), std::sin(angle)) * radius) * scale).toPoint();
        const QColor seen = image.pixelColor(at);
        if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                + std::abs(seen.blue() - colour.blue())
            <= 60)
            ++painted;
    }
    return painted >= 14;
}

// Both pictures of the learner on the dashboard (the hero's and the name card's) wear the golden
// ring, or neither does.
bool everyPictureRinged(const QString &learner, bool golden)
{
    const QList<QWidget *> pictures = picturesOf(learner);
    return pictures.size() >= 2 && std::all_of(pictures.cbegin(), pictures.cend(), [golden](QWidget *picture) {
        return ringedIn(picture, kGoldenRing) == golden;
    });
}

// A number the rewards service wrote into a stored account (a whole number, or its text).
qint64 storedNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString().toLongLong() : value.toLongLong();
}

// The learner's reward account as this computer keeps it.
QVariantMap keptRewardAccount(const QString &slug)
{
    QSqlDatabase database = programDatabase();
    QSqlQuery row(database);
    row.prepare(QStringLiteral("SELECT payload FROM rewards_account_cache WHERE student_slug = ?"));
    row.addBindValue(slug);
    if (!row.exec() || !row.next())
        return {};
    return QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object().toVariantMap();
}

// The texts of the dashboard's tile or panel named `objectName`, each label's own.
QStringList textsOf(const QString &objectName)
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName() != objectName)
            continue;
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }
    return {};
}

// From the library back to the learner's dashboard after the look was bought: the learner's
// pictures wear the golden ring, the Revez panel counts the account's earned Revez and its empty
// balance, and the game summary its XP, as this computer keeps the account; the window closes.
void leaveTheLibraryForTheDashboardWearingTheLook()
{
    ROAD_CLICK(QStringLiteral("Back"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLibraryHeading), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
    QTRY_VERIFY2_WITH_TIMEOUT(everyPictureRinged(kLearners.at(0), true),
                              qPrintable(QStringLiteral("%1 pictures, not all ringed in gold")
                                             .arg(picturesOf(kLearners.at(0)).size())),
                              kScreenLimitMs);
    const QVariantMap account = keptRewardAccount(kFirstLearner).value(QStringLiteral("account")).toMap();
    QVERIFY2(!account.isEmpty(), "no reward account kept for the learner");
    const QString earned = QString::number(storedNumber(account.value(QStringLiteral("earnedRevezUnits"))) / 1000);
    const QString balance = QString::number(storedNumber(account.value(QStringLiteral("balanceRevezUnits"))) / 1000);
    const QString xp = QString::number(storedNumber(account.value(QStringLiteral("xp")).toMap().value(QStringLiteral("total"))));
    QCOMPARE(balance, QStringLiteral("0"));
    QTRY_VERIFY2_WITH_TIMEOUT(textsOf(QStringLiteral("identity-revez")).contains(QStringLiteral("REVEZ EARNED"))
                                  && textsOf(QStringLiteral("identity-revez")).contains(earned)
                                  && textsOf(QStringLiteral("identity-revez"))
                                         .contains(balance + QStringLiteral(" balance · Store preview")),
                              qPrintable(textsOf(QStringLiteral("identity-revez")).join(QStringLiteral(" | "))),
                              kScreenLimitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(textsOf(QStringLiteral("xp")).contains(QStringLiteral("Total XP"))
                                  && textsOf(QStringLiteral("xp")).contains(xp),
                              qPrintable(textsOf(QStringLiteral("xp")).join(QStringLiteral(" | ")) + QStringLiteral(" / ") + xp),
                              kScreenLimitMs);
    closeTheWindow();
}

// The dashboard's word rescue list at primary level in Afrikaans, as shipped (a child who knows it).
QStringList wordRescueWords()
{
    QFile file(QStringLiteral(":/assets/HANGL/LIST.TXT"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList words;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            words.append(line.trimmed().toLower());
    }
    return words;
}

// The word on the board as a person sees it: each slot's letter, "•" where it is still hidden.
QStringList shownSlots()
{
    QMap<int, QString> board;
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && widget->objectName().startsWith(QLatin1String("word-slot-")))
            board.insert(widget->objectName().mid(10).toInt(), label->text().toLower());
    }
    return board.values();
}

// Guesses the hidden word letter by letter: of the listed words that fit what the board shows,
// the letter most of them hold is tapped next, until no slot is hidden.
void rescueTheShownWord(const QStringList &words)
{
    QString tried;
    for (int guess = 0; guess < 26; ++guess) {
        QStringList board;
        QTRY_VERIFY2_WITH_TIMEOUT(!(board = shownSlots()).isEmpty(), qPrintable(screenText()), kScreenLimitMs);
        if (!board.contains(QStringLiteral("•")))
            return;
        QStringList fitting;
        for (const QString &word : words) {
            if (word.size() != board.size())
                continue;
            bool fits = true;
            for (int i = 0; i < word.size() && fits; ++i) {
                const QString letter(word.at(i));
                fits = board.at(i) == QStringLiteral("•") ? !tried.contains(letter) : board.at(i) == letter;
            }
            if (fits)
                fitting.append(word);
        }
        QVERIFY2(!fitting.isEmpty(), qPrintable(board.join(QString())));
        QHash<QChar, int> counts;
        for (const QString &word : std::as_const(fitting)) {
            QString seen;
            for (const QChar letter : word) {
                if (!tried.contains(letter) && !seen.contains(letter)) {
                    seen.append(letter);
                    ++counts[letter];
                }
            }
        }
        QChar next;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (next.isNull() || it.value() > counts.value(next) || (it.value() == counts.value(next) && it.key() < next))
                next = it.key();
        }
        QVERIFY2(!next.isNull(), qPrintable(fitting.join(QLatin1Char(','))));
        tried.append(next);
        // The letter's key; it is spent once the guess counts, found in the word or not.
        tapTheLetter(next);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (QWidget *widget : shownWidgets()) {
                    if (widget->objectName() == QStringLiteral("key-") + next)
                        return !widget->isEnabled();
                }
                return true;
            }(),
            qPrintable(screenText()), kScreenLimitMs);
    }
    QFAIL("the word was not found");
}

// The XP a finished word paid, as its result card reads ("+35 XP").
int paidForTheWord()
{
    static const QRegularExpression paid(QStringLiteral("^\\+(\\d+) XP$"));
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (const QRegularExpressionMatch match = paid.match(label->text()); match.hasMatch())
                return match.captured(1).toInt();
        }
    }
    return 0;
}

// From the learner's dashboard, the word rescue station's game at primary level: `words` words
// rescued one after the other; `earned` gains the Revez they paid (one for each XP on this computer).
void rescueWordsFromTheDashboard(int words, int &earned)
{
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Word rescue settings"), station);
    if (!shown<QComboBox>(QStringLiteral("Primary School")))
        QTest::mouseClick(station, Qt::LeftButton);
    ROAD_SHOWN(QComboBox, QStringLiteral("Primary School"), level);
    ROAD_CLICK(QStringLiteral("Play word rescue"));
    for (int word = 1; word <= words; ++word) {
        if (word > 1)
            ROAD_CLICK(QStringLiteral("Next word"));
        rescueTheShownWord(wordRescueWords());
        if (QTest::currentTestFailed())
            return;
        ROAD_TEXT_SHOWN(QStringLiteral("Zaz-velous!"));
        int paid = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((paid = paidForTheWord()) > 0, qPrintable(screenText()), kScreenLimitMs);
        earned += paid;
    }
    ROAD_CLICK(QStringLiteral("Finish playing"));
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
}

// The second learner's shop in his library reads `revez` in the wallet and the cheapest look's
// card `action`, bound to `look`.
void secondLearnerShopReads(int revez, const QString &action, QAbstractButton *&look)
{
    ROAD_CLICK(kArcadeEntry);
    ROAD_CLICK(QStringLiteral("Winkel"));
    ROAD_TEXT_SHOWN(QStringLiteral("%1 Revez in your existing wallet").arg(revez));
    QTRY_VERIFY2_WITH_TIMEOUT((look = lookAction(kCheapestLookName)) && look->text() == action, qPrintable(screenText()),
                              kScreenLimitMs);
}

// Back from the shop to the learner's dashboard.
void leaveTheShopForTheDashboard()
{
    ROAD_CLICK(QStringLiteral("Speel"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Revez in your existing wallet")), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Back"));
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Winkel")), qPrintable(screenText()), kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, kArcadeEntry, entry);
}

// The second learner, without a reward account, earns Revez on this computer with the dashboard's
// word rescue: two words leave him short of the cheapest look, whose card says how many more he
// needs and stays disabled; a third word makes up the price, the look is bought with those Revez
// and worn at once, a second tap buys nothing, and his pictures on the dashboard wear it.
void walkSecondLearnerEarnsLocally()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kLearnerSlugs.at(1), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(everyPictureRinged(kLearners.at(1), false), "a picture of the learner is ringed in gold",
                              kScreenLimitMs);
    const int price = 80;
    int earned = 0;
    rescueWordsFromTheDashboard(2, earned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(earned < price, qPrintable(QString::number(earned)));
    QAbstractButton *outOfReach = nullptr;
    secondLearnerShopReads(earned, QStringLiteral("%1 more REVEZ needed").arg(price - earned), outOfReach);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!outOfReach->isEnabled());
    leaveTheShopForTheDashboard();
    if (QTest::currentTestFailed())
        return;

    rescueWordsFromTheDashboard(1, earned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(earned >= price, qPrintable(QString::number(earned)));
    QAbstractButton *get = nullptr;
    secondLearnerShopReads(earned, QStringLiteral("Get · %1 REVEZ").arg(price), get);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(get->isEnabled());
    QTest::mouseClick(get, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("%1 Revez in your existing wallet").arg(earned - price));
    QAbstractButton *worn = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((worn = lookAction(kCheapestLookName)) && worn->text() == QStringLiteral("Equipped"),
                              qPrintable(screenText()), kScreenLimitMs);
    QVERIFY(!worn->isEnabled());
    // A second tap on the worn look buys nothing.
    QTest::mouseClick(worn, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("%1 Revez in your existing wallet").arg(earned - price));
    // The learner's cosmetics record holds the purchase once, worn.
    {
        QSqlDatabase database = programDatabase();
        QSqlQuery row(database);
        row.prepare(QStringLiteral("SELECT data_json FROM arcade_game_progress WHERE student_slug = ? AND game_id = ?"));
        row.addBindValue(kLearnerSlugs.at(1));
        row.addBindValue(QStringLiteral("arcade_cosmetics"));
        QVERIFY(row.exec() && row.next());
        const QVariantMap record = QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object().toVariantMap();
        QCOMPARE(record.value(QStringLiteral("purchases")).toMap().keys(), QStringList{kCheapestLook});
        QCOMPARE(record.value(QStringLiteral("purchases")).toMap().value(kCheapestLook).toMap().value(QStringLiteral("price")).toInt(),
                 price);
        QCOMPARE(record.value(QStringLiteral("equipped")).toMap().value(QStringLiteral("frame")).toString(), kCheapestLook);
    }
    leaveTheShopForTheDashboard();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(everyPictureRinged(kLearners.at(1), true),
                              qPrintable(QStringLiteral("%1 pictures, not all ringed in gold")
                                             .arg(picturesOf(kLearners.at(1)).size())),
                              kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration secondLearnerEarnsLocallyWalk("secondLearnerEarnsLocally", &walkSecondLearnerEarnsLocally);
// ---- Leg 1 from the lesson, and a tier game played on its own trials ----------------------------

// The first learner's programme as the centre set it: the English story at her pace, and the
// reading its only chosen activity, so that one lesson does every activity it holds.
const LessonProgramme kFirstLearnersLesson{kFirstLearner, QStringLiteral("English • Level 2"), QStringLiteral("BEANPOT"), 85,
                                           {QStringLiteral("On the window sill"), QStringLiteral("The fourth day"),
                                            QStringLiteral("Long green pods")},
                                           false, 1};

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


// The first learner's reward account: earning, buying and equipping allowed, no XP, the looks
// `bought` at the cheapest look's price, and the Revez given.
QVariantMap firstLearnersAccount(const QStringList &bought, qint64 earnedUnits, qint64 balanceUnits)
{
    RewardDocs account = RewardDocs::centreLearner(kFirstLearner);
    account.withPolicy()
        .withPurchases(bought, kLookUnits)
        .withCarried({})
        .set(QStringLiteral("account.scope.centreId"), QStringLiteral("c1"))
        .set(QStringLiteral("account.xp"), QVariantMap{{"total", 0}, {"lesson", 0}, {"arcade", 0}})
        .set(QStringLiteral("account.earnedRevezUnits"), earnedUnits)
        .set(QStringLiteral("account.balanceRevezUnits"), balanceUnits);
    return account.map();
}

} // namespace

namespace Road {

void seedFirstLearnersProgramme(Backends &backends)
{
    backends.backend.route("POST", QStringLiteral("/v1/app/students/%1/lesson-completions").arg(kFirstLearner),
                           FakeReply::json(QJsonObject{{"ok", true}}));
    setLearnerProgramme(backends, QJsonObject{{"slug", kFirstLearner},
                                              {"online_story", kFirstLearnersLesson.story},
                                              {"online_reading_speed", QString::number(kFirstLearnersLesson.wordsPerMinute)},
                                              {"online_lesson_sections", QJsonArray{"reading"}}});
}

void seedRewards(Backends &backends)
{
    backends.rewards.setAccount(kFirstLearner, firstLearnersAccount({}, kEarlierUnits, kEarlierUnits));
    backends.rewards.setItemPrice(kCheapestLook, kLookUnits);
    // The learner's arcade player has moved to the reward account: the player sync is told so and
    // reads the account instead.
    rewardsAnswerAgain(backends);
    backends.backend.route("POST",
                           FakeRewardsService::kArcadePrefix + QStringLiteral("/students/%1/factory/v1/native-content")
                                                                   .arg(kFirstLearner),
                           &factoryAnswer);
    seedWordRounds(backends);
}

void seedRewardsWithTheLookBought(Backends &backends, qint64 balanceUnits)
{
    seedRewards(backends);
    backends.rewards.setAccount(kFirstLearner, firstLearnersAccount({kCheapestLook}, kLookUnits + balanceUnits, balanceUnits));
}

void rewardsAnswerAgain(Backends &backends)
{
    backends.rewards.clearFailures();
    // Both the player's read and its sync are refused: a run that ended before its sync leaves
    // operations queued, and the next run sends them first.
    const QString player = QStringLiteral("/players/cloud-") + kFirstLearner;
    for (const QString &route : {player, player + QStringLiteral("/sync")})
        backends.rewards.failRoute(route, FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
}

void firstRun(Backends &backends)
{
    runProgramPhase(backends, "arcadeFromTheDashboard");
}

void playAndBuyTheLook(Backends &backends)
{
    runProgramPhase(backends, "meteorMathsPlayedThrough");
    if (QTest::currentTestFailed())
        return;
    runProgramPhase(backends, "starsKeptOnTheNextRun");
}

} // namespace Road
