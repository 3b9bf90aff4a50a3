#pragma once

#include "features/family/client/family_records.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Where a child of the parent's home lives in the family service: its family and player id, for
// the link source it was found by, in the session revision it was found in.
class FamilyCardTarget
{
public:
    FamilyCardTarget(FamilySummary family, QString playerId, QJsonObject source);

    const FamilySummary &family() const { return m_family; }
    const QString &playerId() const { return m_playerId; }
    const QJsonObject &source() const { return m_source; }
    int revision() const { return m_revision; }

    // False while the session is not steady; else true exactly in the same session revision for
    // a source with the same entries (key order does not matter).
    bool matches(const QJsonObject &source) const;

private:
    FamilySummary m_family;
    QString m_playerId;
    QJsonObject m_source;
    int m_revision;
};

// The targets found in this session, by the compact JSON text of their source, oldest first, at
// most kCapacity. A change of session revision, or an unsteady session, empties it. GUI thread only.
class FamilyCardTargets
{
public:
    static constexpr int kCapacity = 30;

    // Nothing while the session is not steady; an existing key keeps its place.
    static void remember(const FamilyCardTarget &target);
    static std::optional<FamilyCardTarget> get(const QJsonObject &source);
    static int size();
    static void resetForTesting();

    // The key of a source: its compact JSON text.
    static QString keyOf(const QJsonObject &source);

private:
    static void checkScope();
};
