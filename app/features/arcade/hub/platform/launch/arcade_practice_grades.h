#pragma once

#include "features/arcade/hub/platform/launch/arcade_launch_progress_store.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class ArcadeGameSession;
class FactoryCatalogueApi;

// Which content grade or challenge tier a player plays a launch game at, per game and language:
// the school grade, a higher grade the server confirmed, or one chosen among those unlocked; a
// tier only the server raises. Keeps its records in the player's journal and no state of its own.
class ArcadePracticeGrades
{
public:
    static inline const QString kChoiceRefused = QStringLiteral("Complete and review this grade before trying the next one.");
    static inline const QString kInvalidProgression = QStringLiteral("Invalid game progression");
    static inline const QString kInvalidTrack = QStringLiteral("Invalid confirmed track");
    static constexpr std::chrono::milliseconds kSyncLimit{5000};
    static constexpr qsizetype kSeenKept = 64;
    static constexpr qsizetype kRecentKept = 2;

    ArcadePracticeGrades(ArcadePlatformStore journal, QVariantMap studentRecord);

    const ArcadePlatformStore &journal() const { return m_journal; }

    static QString confirmedName(const QString &gameId);
    static QString choiceName(const QString &gameId, const QString &language);
    static QString evidenceName(const QString &gameId, const QString &language, int grade);
    static QString availabilityName(const QString &gameId, const QString &language, int grade);

    // The school grade 1..10 for grade games; none for grade R, no grade and tier games.
    std::optional<int> baseGrade(const QString &gameId) const;
    QCoro::Task<std::optional<int>> earningGrade(QString gameId) const;
    QCoro::Task<int> challengeTier(QString gameId) const;
    QCoro::Task<std::optional<int>> selected(QString gameId, QString language) const;
    QCoro::Task<QList<int>> choices(QString gameId, QString language) const;
    // No next-grade offer is made.
    std::optional<int> offer() const { return std::nullopt; }
    QCoro::Task<ArcadeLaunchProgressStore> progress(QString gameId, QString language) const;

    QCoro::Task<> availability(QString gameId, QString language, int grade, bool available) const;
    // Evidence of a finished stage game; games that do not qualify are ignored.
    QCoro::Task<> record(ArcadeGameSession game) const;
    // Fetches the server's progression of the game and merges it into the local ladder.
    QCoro::Task<> syncConfirmed(QString gameId, QString language, FactoryCatalogueApi api) const;
    // StateError "Complete and review this grade before trying the next one." outside `choices`.
    QCoro::Task<> choose(QString gameId, QString language, int grade) const;
    QCoro::Task<> keepPractising(QString gameId, QString language) const;

private:
    QCoro::Task<std::optional<int>> confirmedTrack(QString gameId) const;
    QCoro::Task<QVariantMap> choiceRecord(std::optional<int> base, QString gameId, int grade, QString language) const;

    ArcadePlatformStore m_journal;
    QVariantMap m_studentRecord;
};
