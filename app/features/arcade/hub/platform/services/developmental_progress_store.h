#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/models/developmental_progress.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One player's developmental progress under one account scope: a progress row per facet, task
// family, language and protocol, fed from saved rounds and step choices. Every change is one
// read-change-write in the storage key's chain, checked against the owner before the read and, when
// it writes, after the change and after the write; a change started under one account is never
// written or returned after it changed.
class DevelopmentalProgressStore
{
public:
    static constexpr qsizetype maxSeen = 10000;
    static constexpr qsizetype maxHistory = 50;
    static constexpr qsizetype maxEvidenceReferences = 10;

    using OwnerCheck = std::function<QCoro::Task<>()>;

    // `checkOwner` is the player's device journal's owner check. Throws ArgumentError
    // "Invalid progress owner" for an empty scope key or player id.
    DevelopmentalProgressStore(OwnerCheck checkOwner, QString scopeKey, QString playerId);

    // "arcade_development_v1_" + SHA-256 of the compact JSON [scope key, player id].
    const QString &storageKey() const;

    // The rows in stored order; none when nothing is stored.
    QCoro::Task<QList<DevelopmentalProgress>> load() const;
    // Adds the rounds of launchable games as evidence; writes nothing when none was new.
    QCoro::Task<> importSessions(QList<ArcadeGameSession> rounds) const;
    // The same for the rounds of the player's device journal, taking only those whose id was not
    // imported before: the journal never keeps a changed round under a known id, so a hub opening
    // does not digest every saved round again.
    QCoro::Task<> importJournalRounds(QList<ArcadeGameSession> rounds) const;
    // Records the step chosen for a game in a language.
    QCoro::Task<> select(QString gameId, QString language, int step) const;

    struct Owner;

private:
    std::shared_ptr<const Owner> m_owner;
};
