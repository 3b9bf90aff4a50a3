#pragma once

#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"
#include "features/arcade/hub/platform/models/arcade_time.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// One series of comparable practice rounds: the same game, language, level, content, protocol,
// number of attempts and play mode.
class LearningProgressGroup
{
public:
    LearningProgressGroup(QString key, QList<QJsonObject> rows, std::optional<ArcadeActivityEvidence> evidence);

    // The JSON array text of the seven values the rows share.
    const QString &key() const { return m_key; }
    // Newest first; never empty.
    const QList<QJsonObject> &rows() const { return m_rows; }
    const QJsonObject &newest() const { return m_rows.constFirst(); }
    QString gameId() const;
    const std::optional<ArcadeActivityEvidence> &evidence() const { return m_evidence; }

    // The catalogue title, else the game id.
    QString title() const;
    // None for a game outside the catalogue.
    std::optional<DevelopmentalSection> section() const;
    // The newest round was played at a fixed level and the arcade agrees.
    bool comparable() const;
    std::optional<double> trend() const;
    // Up to the six newest comparable rows, oldest first.
    QList<QJsonObject> chartRows() const;
    // The newest round's game, language and level can be played again.
    bool canPractice() const;

private:
    QString m_key;
    QList<QJsonObject> m_rows;
    std::optional<ArcadeActivityEvidence> m_evidence;
};

// One learning-results answer of the family service, checked and grouped for the progress views.
// The answer comes from other devices: every row is checked, conflicting copies are dropped, and
// nothing of a row is used but for display and grouping.
class LearningProgressSummary
{
public:
    // Throws ArgumentError("Learner scope is required") for a blank `learnerId`. `days`: the
    // period ending today (none for every received row).
    static LearningProgressSummary fromResponse(const QJsonObject &answer, const QString &learnerId,
                                                std::optional<int> days, const QDateTime &now);

    // Valid rows of the period, all kinds, newest first.
    const QList<QJsonObject> &rows() const { return m_rows; }
    const QList<LearningProgressGroup> &groups() const { return m_groups; }
    int rejected() const { return m_rejected; }
    bool hasMore() const { return m_hasMore; }

    QList<QJsonObject> practice() const;
    int checks() const;
    // Distinct games among the practice rows, unknown games included.
    int games() const;
    // Distinct local calendar days among the practice rows.
    int activeDays() const;
    // The newest row's completion in local time.
    std::optional<QDateTime> latest() const;
    // Practice rows per primary section of their game; unknown games add nothing.
    QMap<DevelopmentalSection, int> coverage() const;
    // Today and the six days before it, oldest first, with the practice rounds of each.
    QList<std::pair<QDate, int>> week(const QDateTime &now) const;

    // "2025-3-5": a local calendar day as a key, never shown.
    static QString day(const QDateTime &time);

private:
    LearningProgressSummary() = default;

    QList<QJsonObject> m_rows;
    // The rows' completions, in the same order.
    QList<ArcadeTime> m_completed;
    QList<LearningProgressGroup> m_groups;
    int m_rejected = 0;
    bool m_hasMore = false;
};

// One slice of the practice mix: a section's practice rounds, or the rounds outside the catalogue.
struct PracticeSlice
{
    // The seven sections' colours by position, then the colour of other practice.
    static constexpr std::array<QRgb, 8> palette{0xFF91DDFF, 0xFFBCABFF, 0xFFAEE6A3, 0xFFFFD18D,
                                                 0xFFFFA6C5, 0xFF88DED2, 0xFFCBD1FF, 0xFFB6BAC9};

    std::optional<DevelopmentalSection> section;
    int count = 0;
    QColor color;

    bool operator==(const PracticeSlice &) const = default;

    static QColor colourOf(std::optional<DevelopmentalSection> section);
    // Sections in their fixed order, then other practice; the counts add up to the practice rows.
    static QList<PracticeSlice> fromReport(const LearningProgressSummary &summary);
};
