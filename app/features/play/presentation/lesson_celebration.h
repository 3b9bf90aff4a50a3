#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

// What the lesson-complete dialog shows.
struct LessonCelebrationContent
{
    // The lesson reached the centre (else it waits on this device).
    bool submitted = false;
    qint64 lessonXp = 0;
    double accuracy = 0.0;
    // The lesson reward's outcome: "newScheme", "awardedUnits", "status", "awarded", "eligible",
    // "base", "accuracyBonus", "levelBonus", "capped", "pendingXp", "pendingRevezUnits",
    // "pendingSections", "completionOnly".
    std::optional<QVariantMap> rewardStatus;
    std::optional<QString> unlockMessage;
    QList<std::pair<QString, QString>> resultRows;
    QStringList achievements;
};

// The dialog that ends a submitted lesson: whether the results reached the centre, the lesson's
// Revez and XP with the reward service's verdict, new stories, achievements and the figures.
class LessonCelebration : public QDialog
{
    Q_OBJECT

public:
    LessonCelebration(LessonCelebrationContent content, std::function<void()> closeAction, QWidget *parent = nullptr);

    // The verdict of the current reward scheme for a "status" value (absent: none).
    static QString verdictLine(const QVariant &status);

    const LessonCelebrationContent &content() const { return m_content; }

private:
    LessonCelebrationContent m_content;
};
