// The road's lesson: Play from the learner's dashboard, the timed reading and the quiz, the finish.
#include "road_screen.h"
#include "road_walks.h"

#include "local/reward_docs.h"

#include "core/timer_factory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

using namespace Road;

const QString kPlayLearner = QStringLiteral("pieter");

// The text shown right after the label `caption` on the screen: a tile's value.
QString playShownAfter(const QString &caption)
{
    bool passed = false;
    for (QWidget *widget : shownWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (!label)
            continue;
        if (passed)
            return label->text();
        passed = label->text() == caption;
    }
    return {};
}

// The start button of the lesson card titled `title`.
QAbstractButton *playCardStart(const QString &title)
{
    for (QLabel *label : allShown<QLabel>(title)) {
        for (QWidget *card = label->parentWidget(); card; card = card->parentWidget()) {
            for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
                const QString text = button->text();
                if (button->isVisible() && (text == QStringLiteral("Let’s go") || text == QStringLiteral("Play again")))
                    return button;
            }
        }
    }
    return nullptr;
}

// Presses the button named `name` once a person could: when it is shown and enabled.
void playClickWhenEnabled(const QString &name)
{
    QAbstractButton *button = nullptr;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     button = shown<QAbstractButton>(name);
                     return button && button->isEnabled();
                 },
                 kScreenLimitMs),
             qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// One row of the program's database, or none.
QVariantList playRow(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(programDatabase());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QVariantList row;
    if (query.exec() && query.next()) {
        for (int column = 0; column < query.record().count(); ++column)
            row.append(query.value(column));
    }
    return row;
}

// From Pieter's dashboard: Play, the story read at his pace and its quiz answered right, back in
// the lesson overview with the reading done, and the lesson submitted; `submitted` is the
// summary's line. `sessionId` is the lesson's session. Pieter learns in Afrikaans: the
// celebration speaks it.
void playReadingLesson(const QString &submitted, QString &sessionId)
{
    playTheLessonsReading(kPieterLesson);
    if (QTest::currentTestFailed())
        return;
    playClickWhenEnabled(QStringLiteral("Complete and submit my lesson"));
    ROAD_TEXT_SHOWN(submitted);
    ROAD_TEXT_SHOWN(QStringLiteral("100% akkuraatheid"));
    ROAD_CLICK(QStringLiteral("Wonderlik!"));
    // The player closes and the learner's dashboard shows the lesson.
    QVERIFY2(QTest::qWaitFor([] { return textShown(QStringLiteral("Missions completed")) && !textShown(QStringLiteral("My lesson")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    const QVariantList newest = playRow(QStringLiteral("SELECT session_id FROM results WHERE student_slug = ? AND type = 'comprehension' "
                                                       "ORDER BY id DESC LIMIT 1"),
                                        {kPlayLearner});
    QVERIFY2(!newest.isEmpty(), "no comprehension row");
    sessionId = newest.value(0).toString();
    // The dashboard can start the next lesson.
    QTRY_VERIFY_WITH_TIMEOUT(shown<QAbstractButton>(QStringLiteral("Join Play Journey"))
                                 && shown<QAbstractButton>(QStringLiteral("Join Play Journey"))->isEnabled(),
                             kScreenLimitMs);

}

// The lesson's result rows are the learner's alone: its reading at his pace and his full marks.
void playCheckResultRows(const QString &sessionId)
{
    QCOMPARE(playRow(QStringLiteral("SELECT COUNT(*) FROM results WHERE session_id = ? AND student_slug <> ?"), {sessionId, kPlayLearner}),
             QVariantList{0});
    const QVariantList reading = playRow(QStringLiteral("SELECT reading_wpm, story FROM results WHERE session_id = ? AND type = 'reading'"),
                                         {sessionId});
    QCOMPARE(reading.value(0).toInt(), 85);
    QCOMPARE(reading.value(1).toString(), kStory);
    const QVariantList comprehension = playRow(
        QStringLiteral("SELECT correct_answers, total_questions FROM results WHERE session_id = ? AND type = 'comprehension'"), {sessionId});
    QCOMPARE(comprehension, (QVariantList{4, 4}));
    // One of the nine chosen activities was done: the lesson is recorded as partial.
    QCOMPARE(playRow(QStringLiteral("SELECT student_slug, lesson_status FROM results WHERE session_id = ? AND type = 'lesson_done'"),
                     {sessionId}),
             (QVariantList{kPlayLearner, QStringLiteral("partial")}));
}

void walkPlayTheLesson()
{
    // The story runs at the learner's 85 words a minute, thirty times faster.
    TimerFactory::setLessonPacingSpeedForTesting(30);
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kPlayLearner, kLearners.at(1));
    ROAD_TEXT_SHOWN(QStringLiteral("Your first adventure starts here"));
    QString sessionId;
    playReadingLesson(QStringLiteral("Les ingedien!"), sessionId);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(playShownAfter(QStringLiteral("Missions completed")), QStringLiteral("1"), kScreenLimitMs);
    QCOMPARE(playShownAfter(QStringLiteral("Reading (WPM)")), QStringLiteral("85"));
    QCOMPARE(playShownAfter(QStringLiteral("Comprehension")), QStringLiteral("100%"));
    QVERIFY(!textShown(QStringLiteral("Your first adventure starts here")));
    playCheckResultRows(sessionId);
    QCOMPARE(playRow(QStringLiteral("SELECT COUNT(*) FROM results WHERE student_slug <> ?"), {kPlayLearner}), QVariantList{0});
    // The reading section's claim is settled in the reward journal with the service's receipt,
    // and the lesson's completion reached the node API.
    QTRY_COMPARE_WITH_TIMEOUT(playRow(QStringLiteral("SELECT settled, receipt IS NOT NULL FROM rewards_lesson_sections "
                                                     "WHERE slug = ? AND module = 'reading'"),
                                      {kPlayLearner}),
                              (QVariantList{1, 1}), kScreenLimitMs);
    QCOMPARE(playRow(QStringLiteral("SELECT status FROM sync_queue WHERE op = 'LESSON_COMPLETED' AND entity_id = ?"),
                     {kPlayLearner + QLatin1Char(':') + sessionId}),
             QVariantList{QStringLiteral("done")});
    closeTheWindow();
}

// After the road's sign-out: sign in again and play the lesson while the network is down for
// everything the lesson sends. The lesson is kept on the device and waits.
void walkLessonFinishWhileOffline()
{
    TimerFactory::setLessonPacingSpeedForTesting(30);
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(kPlayLearner, kLearners.at(1));
    QTRY_COMPARE_WITH_TIMEOUT(playShownAfter(QStringLiteral("Missions completed")), QStringLiteral("1"), kScreenLimitMs);
    QString sessionId;
    playReadingLesson(QStringLiteral("Les op hierdie toestel gestoor"), sessionId);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(playShownAfter(QStringLiteral("Missions completed")), QStringLiteral("2"), kScreenLimitMs);
    playCheckResultRows(sessionId);
    // The claim of the reading section waits in the reward journal, the completion in the outbox.
    QCOMPARE(playRow(QStringLiteral("SELECT settled FROM rewards_lesson_sections WHERE slug = ? AND session_id = ? "
                                    "AND module = 'reading'"),
                     {kPlayLearner, sessionId}),
             QVariantList{0});
    QCOMPARE(playRow(QStringLiteral("SELECT status FROM sync_queue WHERE op = 'LESSON_COMPLETED' AND entity_id = ?"),
                     {kPlayLearner + QLatin1Char(':') + sessionId}),
             QVariantList{QStringLiteral("pending")});
    closeTheWindow();
}

// The next run, with the network back: the waiting completion is sent and the claim settled
// without anyone opening the lesson again; the result rows are still there.
void walkLessonSettlesOnline()
{
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    QTRY_COMPARE_WITH_TIMEOUT(playRow(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'LESSON_COMPLETED' "
                                                     "AND status <> 'done'")),
                              QVariantList{0}, kScreenLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(playRow(QStringLiteral("SELECT COUNT(*), SUM(settled = 1 AND receipt IS NOT NULL) "
                                                     "FROM rewards_lesson_sections WHERE slug = ?"),
                                      {kPlayLearner}),
                              (QVariantList{2, 2}), kScreenLimitMs);
    QCOMPARE(playRow(QStringLiteral("SELECT COUNT(*) FROM results r JOIN sync_queue q ON q.op = 'LESSON_COMPLETED' "
                                    "AND q.entity_id = r.student_slug || ':' || r.session_id "
                                    "WHERE r.student_slug = ? AND r.type = 'comprehension'"),
                     {kPlayLearner}),
             QVariantList{2});
    closeTheWindow();
}

const WalkRegistration playWalk("playTheLesson", &walkPlayTheLesson);
const WalkRegistration playOfflineWalk("lessonFinishWhileOffline", &walkLessonFinishWhileOffline);
const WalkRegistration playOnlineAgainWalk("lessonSettlesOnline", &walkLessonSettlesOnline);

const QString kPlaySectionClaim = QStringLiteral("/rewards/lessons/offline/sections/finish");
const QString kPlayCompletions = QStringLiteral("/v1/app/students/pieter/lesson-completions");
// While set, the network drops every lesson completion the program sends.
bool playNetworkDown = false;

// The learner has moved to the rewards scheme: the arcade player's read and sync say so.
void playMovedToRewards(FakeRewardsService &rewards)
{
    for (const QString &route : {QStringLiteral("/players/cloud-pieter"), QStringLiteral("/players/cloud-pieter/sync")})
        rewards.failRoute(route, FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
}

QList<FakeRequest> playCompletions(Backends &backends)
{
    QList<FakeRequest> found;
    for (const FakeRequest &request : backends.backend.requests()) {
        if (request.method == "POST" && request.path.endsWith(QStringLiteral("/lesson-completions")))
            found.append(request);
    }
    return found;
}

qint64 playAccountXp(const FakeRewardsService &rewards)
{
    return FakeRewardsService::wireInteger(rewards.account(kPlayLearner).value(QStringLiteral("account")).toMap()
                                               .value(QStringLiteral("xp")).toMap(),
                                           QStringLiteral("total"));
}

} // namespace

namespace Road {

void playTheLessonsReading(const LessonProgramme &programme)
{
    // The learner's rewards account has arrived from the rewards service.
    ROAD_TEXT_SHOWN(QStringLiteral("REVEZ EARNED"));
    ROAD_CLICK(QStringLiteral("Join Play Journey"));
    ROAD_TEXT_SHOWN(QStringLiteral("My lesson"));
    ROAD_TEXT_SHOWN(programme.story);
    ROAD_TEXT_SHOWN(programme.subtitle);
    // Nothing done yet: the arcade stays locked.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Complete your activities to unlock the arcade"), locked);
    QVERIFY(!locked->isEnabled());

    QAbstractButton *reading = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (reading = playCardStart(QStringLiteral("Reading & Comprehension"))); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    QTest::mouseClick(reading, Qt::LeftButton);
    readTheStoryAndAnswerItsQuiz(programme);
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(programme.afrikaans ? QStringLiteral("Terug na les") : QStringLiteral("Back to lesson"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 of %1 activities complete").arg(programme.activities));
}

void seedPlay(Backends &backends)
{
    FakeRewardsService &rewards = backends.rewards;
    rewards.setAccount(kPlayLearner, RewardDocs::centreLearner(kPlayLearner).withPolicy().withProgress().map());
    playMovedToRewards(rewards);
    backends.backend.route("POST", kPlayCompletions, [](const FakeRequest &) {
        return playNetworkDown ? FakeReply::dropped() : FakeReply::json(QJsonObject{{"ok", true}});
    });
}

void playTheLesson(Backends &backends)
{
    FakeRewardsService &rewards = backends.rewards;
    const int awardsBefore = rewards.totalAwards();
    const qint64 xpBefore = playAccountXp(rewards);
    const qsizetype claimsBefore = rewards.requests(kPlaySectionClaim).size();
    const qsizetype completionsBefore = playCompletions(backends).size();
    runProgramPhase(backends, "playTheLesson");
    if (QTest::currentTestFailed())
        return;

    // The reading section was claimed once for Pieter with his first answers, and paid once.
    const QList<FakeRequest> claims = rewards.requests(kPlaySectionClaim).mid(claimsBefore);
    QCOMPARE(claims.size(), 1);
    QCOMPARE(claims.first().path, FakeRewardsService::kArcadePrefix + QStringLiteral("/students/pieter") + kPlaySectionClaim);
    const QJsonObject claim = claims.first().json().toObject();
    QCOMPARE(claim.value("completedSections").toArray(), QJsonArray{"reading"});
    QStringList answers;
    for (const QJsonValue &answer : claim.value("assessments").toObject().value("reading").toObject().value("answers").toArray())
        answers << answer.toObject().value("value").toString();
    QCOMPARE(answers, (QStringList{"A", "B", "C", "A"}));
    QCOMPARE(rewards.totalAwards(), awardsBefore + 1);
    QCOMPARE(playAccountXp(rewards), xpBefore + 5);

    // The lesson's completion reached the node API once, for Pieter alone.
    const QList<FakeRequest> completions = playCompletions(backends).mid(completionsBefore);
    QCOMPARE(completions.size(), 1);
    QCOMPARE(completions.first().path, kPlayCompletions);
    const QJsonObject result = completions.first().json().toObject().value("result").toObject();
    QCOMPARE(result.value("correctAnswers").toInt(), 4);
    QCOMPARE(result.value("language").toString(), QStringLiteral("Afrikaans"));
}

void lessonFinishWhileOffline(Backends &backends)
{
    FakeRewardsService &rewards = backends.rewards;
    const int awardsBefore = rewards.totalAwards();
    const qint64 xpBefore = playAccountXp(rewards);
    const qsizetype claimsBefore = rewards.requests(kPlaySectionClaim).size();
    const qsizetype completionsBefore = playCompletions(backends).size();

    // The network drops for what the lesson sends: its section claims and its completion.
    playNetworkDown = true;
    rewards.failRoute(QStringLiteral("/sections/finish"), FakeReply::dropped());
    rewards.failRoute(QStringLiteral("/lessons/finish"), FakeReply::dropped());
    runProgramPhase(backends, "lessonFinishWhileOffline");
    playNetworkDown = false;
    rewards.clearFailures();
    playMovedToRewards(rewards);
    if (QTest::currentTestFailed())
        return;
    // The program tried; nothing was paid.
    QVERIFY(rewards.requests(kPlaySectionClaim).size() > claimsBefore);
    QVERIFY(playCompletions(backends).size() > completionsBefore);
    QCOMPARE(rewards.totalAwards(), awardsBefore);

    // The network is back: the next run sends the completion and settles the claim, once.
    const qsizetype sentBefore = playCompletions(backends).size();
    runProgramPhase(backends, "lessonSettlesOnline");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rewards.totalAwards(), awardsBefore + 1);
    QCOMPARE(playAccountXp(rewards), xpBefore + 5);
    const QList<FakeRequest> sent = playCompletions(backends).mid(sentBefore);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, kPlayCompletions);
}

} // namespace Road
