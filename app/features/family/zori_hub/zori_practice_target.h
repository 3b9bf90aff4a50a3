#pragma once

#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// An assigned Arcade practice of a Family mission, checked before anything opens: the family
// service's activity is trusted only as far as fromActivity() checks it, and the Arcade's own check
// of game, language and level runs at once. Widget-free.
class ZoriPracticeTarget
{
public:
    static const QString kUnavailable; // "This Family learning activity is unavailable."
    static const QString kNoProducer;  // "This game has no verified Zori mission producer."

    // Throws FormatException with kUnavailable or kNoProducer, or the Arcade's own refusal.
    static ZoriPracticeTarget fromActivity(const QVariantMap &activity);

    const QString &studentId() const { return m_studentId; }
    const std::optional<QString> &centreId() const { return m_centreId; }
    const QString &game() const { return m_game; }
    const QString &language() const { return m_language; }
    int band() const { return m_band; }
    int minimumAccuracyPercent() const { return m_minimumAccuracyPercent; }

    // The Arcade's id of the game ("diraziru" is played as "hangman").
    QString localGameId() const;
    bool isDiraziru() const { return m_game == QLatin1String("diraziru"); }
    QString targetLabel() const;
    // How many of 8 answers an accuracy goal of `percent` asks for: percent × 8 / 100, rounded up.
    static qint64 correctOfEight(qint64 percent) { return (percent * 8 + 99) / 100; }
    // The practice request with its note; ArgumentError naming "stars" when negative.
    ArcadePracticeLaunch launch(int stars) const;

private:
    ZoriPracticeTarget() = default;

    QString m_studentId;
    std::optional<QString> m_centreId;
    QString m_game;
    QString m_language;
    int m_band = 0;
    int m_minimumAccuracyPercent = 0;
};
