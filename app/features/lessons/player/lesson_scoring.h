#pragma once

#include "data/database/db_records.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_completion_records.h"
#include "features/lessons/player/lesson_summary.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class VaduZizovuController;

// What the finish hands the scoring of its results stage.
struct LessonScoringInputs
{
    QString slug;
    QString sessionId;
    QString progressSessionId;          // the saved progress record's session id
    QList<int> requiredIndices;
    bool allDone = false;
    std::optional<RewardAccountState> accountState;
    qint64 receiptXp = 0;
    QDateTime now;
    QString dateText;                   // "yyyy-MM-dd"
};

// Scores a finished lesson from the rows its sections wrote and, for a learner without a reward
// account who did every section, records the lesson XP with quests, streak, rank, story unlock and
// achievements, queues "XP_ADD" and mirrors the XP to the cloud.
class LessonScoring
{
public:
    explicit LessonScoring(VaduZizovuController &player);
    // Fills `figures` (accuracy, sessionRows, readingPace, perceptReadingPace, sectionScoreMaps,
    // previousAccuracy, xpEarned) and `outcome` (statisticsRows, bonusRows, achievements, streak,
    // newTotalXp, rank, unlock, xpEarned) as the steps go, so a failure part-way leaves what was
    // computed before it. The caller sets both xpEarned to the receipt XP before the call (the
    // default) and keeps `figures` and `outcome` alive until the task ends. Failures propagate.
    QCoro::Task<> run(LessonScoringInputs inputs, LessonFinishFigures &figures, LessonScoringOutcome &outcome);

    // The session's scores as its section rows give them.
    struct SessionScores
    {
        QList<LessonSectionScore> sections;
        double comprehensionAccuracy = 0.0;
        double spellingAccuracy = 0.0;
    };
    // The reading part of `run`: fills the accuracy, session rows, paces, section score maps and
    // previous accuracy of `figures` as it goes. Writes nothing.
    static QCoro::Task<SessionScores> scoreSession(QString slug, QString sessionId, LessonFinishFigures &figures);

private:
    VaduZizovuController &m_player;
};

// "new baseline" without a previous accuracy, else "+<d>%" or "no gain" for the rounded gain of
// the accuracy (both clamped to 0..100) over the previous one.
QString formatImprovementLabel(std::optional<double> previousAccuracyPercent, double accuracyPercent);

// The display label of a stored section type ("eye_kinetics" -> "Eye Kinetics").
QString lessonSectionLabel(const QString &type);

// Adds a locally recorded lesson award to the learner's cloud progress document, once per lesson
// session (one transaction over the award document and the progress document). Never fails:
// failures, refused ids included, are logged and dropped.
QCoro::Task<> mirrorLessonXpToFirestore(int xp, std::optional<double> previousAccuracyPercent, QString sessionId,
                                        QString studentSlug, double accuracyPercent);
