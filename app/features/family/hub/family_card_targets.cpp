/*
 * Keeps the family and player already found for a link source, so that a later lookup with the
 * same source can reuse them. All static methods work on one table; remember() and get() first run
 * checkScope(), which empties it when the session has moved on.
 */
#include "features/family/hub/family_card_targets.h"

#include "backend/session/session_scope_changes.h"

#include <QJsonDocument>

namespace {
struct Table
{
    QList<QPair<QString, FamilyCardTarget>> entries;
    int revision = 0;
};

Table &table()
{
    static Table instance;
    return instance;
}
} // namespace

FamilyCardTarget::FamilyCardTarget(FamilySummary family, QString playerId, QJsonObject source)
    : m_family(std::move(family))
    , m_playerId(std::move(playerId))
    , m_source(std::move(source))
    , m_revision(SessionScopeChanges::revision())
{
}

bool FamilyCardTarget::matches(const QJsonObject &source) const
{
    if (!SessionScopeChanges::steady())
        return false;
    return m_revision == SessionScopeChanges::revision() && m_source == source;
}

QString FamilyCardTargets::keyOf(const QJsonObject &source)
{
    return QString::fromUtf8(QJsonDocument(source).toJson(QJsonDocument::Compact));
}

void FamilyCardTargets::checkScope()
{
    Table &state = table();
    // An unsteady session clears the table even at an unchanged revision.
    if (state.revision != SessionScopeChanges::revision() || !SessionScopeChanges::steady())
    {
        state.entries.clear();
        state.revision = SessionScopeChanges::revision();
    }
}

void FamilyCardTargets::remember(const FamilyCardTarget &target)
{
    checkScope();
    if (!SessionScopeChanges::steady())
        return;
    Table &state = table();
    const QString key = keyOf(target.source());
    for (auto &entry : state.entries)
    {
        if (entry.first == key)
        {
            // Overwriting in place does not make the entry newer, so it is still dropped in its
            // old turn. A 31st key pushes out the first and leaves 30.
            entry.second = target;
            return;
        }
    }
    state.entries.append({key, target});
    while (state.entries.size() > kCapacity)
        state.entries.removeFirst();
}

std::optional<FamilyCardTarget> FamilyCardTargets::get(const QJsonObject &source)
{
    checkScope();
    const QString key = keyOf(source);
    for (const auto &entry : std::as_const(table().entries))
        if (entry.first == key)
            return entry.second;
    return std::nullopt;
}

int FamilyCardTargets::size()
{
    // Counts without checkScope(), so entries of a past revision are included until the next
    // remember() or get().
    return int(table().entries.size());
}

void FamilyCardTargets::resetForTesting()
{
    table().entries.clear();
    table().revision = SessionScopeChanges::revision();
}
