#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The three lists the hub sorts missions into.
enum class ZoriMissionGroup { running, incomplete, completed };

// "ZoriMissionGroup.running" and so on.
QString toString(ZoriMissionGroup group);

// What the hub reads off one mission of the family service: its group, the Reduz it paid and when
// it was completed. Widget-free; the mission map is kept as given.
class ZoriMissionPresentation
{
public:
    explicit ZoriMissionPresentation(QVariantMap mission) : m_mission(std::move(mission)) {}

    const QVariantMap &mission() const { return m_mission; }
    // "ACTIVE" is running, "APPROVED" completed, any other status incomplete.
    ZoriMissionGroup group() const;
    // The stars of an approved mission when they are a whole number of at least 0.
    std::optional<qint64> awardedReduz() const;
    // "completedAtMs", or "approvedAtMs" only when "completedAtMs" is absent: a finite number of at
    // least 0 (its fraction dropped) up to the largest date, as local time.
    std::optional<QDateTime> completedAt() const;

    // Both lists without repeats, keyed by id and occurrence (absent = 0): the first map seen
    // wins, in the order first seen.
    static QList<QVariantMap> merge(const QList<QVariantMap> &first, const QList<QVariantMap> &second);

private:
    QVariantMap m_mission;
};
