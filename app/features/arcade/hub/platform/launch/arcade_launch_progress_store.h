#pragma once

#include "features/arcade/hub/platform/launch/arcade_launch_progress.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class ArcadeGameSession;

// The launch ladder of one player at one content grade (or none) and challenge tier in one
// language, kept as one journal record per game. Stars never fall and cleared stages never go,
// whether a change comes from a game, from repair or from the server.
class ArcadeLaunchProgressStore
{
public:
    static inline const QString kInvalidGrade = QStringLiteral("Invalid progress content grade");
    static inline const QString kOtherGrade = QStringLiteral("Attempt belongs to another content grade");
    static inline const QString kOtherPhase = QStringLiteral("Memory result belongs to another phase");
    static inline const QString kInvalidOnline = QStringLiteral("Invalid online progress");
    static inline const QString kStageLocked = QStringLiteral("This stage is locked.");

    ArcadeLaunchProgressStore(ArcadePlatformStore journal, std::optional<int> track, int challengeTier,
                              QString language);

    const ArcadePlatformStore &journal() const { return m_journal; }
    std::optional<int> track() const { return m_track; }
    int challengeTier() const { return m_tier; }
    const QString &language() const { return m_language; }

    // "arcade_launch_v3_" + game + "_" + (track, else tier) + "_" + language.
    QString recordName(const QString &gameId) const;
    // Whether a finished game was played at this store's grade, tier and (with a grade) language.
    bool sameGradeAndTier(const ArcadeGameSession &game) const;

    // The stored ladder, repaired from the journal's finished stage games.
    QCoro::Task<ArcadeLaunchProgress> load(QString gameId) const;
    QCoro::Task<ArcadeLaunchProgress> record(ArcadeStage stage, ArcadeGameSession game) const;
    // Merges the server's progression (with "contentGrade" set by the caller) by maximum and union.
    QCoro::Task<> mergeConfirmed(QString gameId, QVariantMap confirmed) const;

private:
    void checkTrack() const;
    void checkRecordable(const ArcadeStage &stage, const ArcadeGameSession &game) const;

    ArcadePlatformStore m_journal;
    std::optional<int> m_track;
    int m_tier;
    QString m_language;
};
