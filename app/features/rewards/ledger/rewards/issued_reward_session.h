#pragma once

#include <QString>
#include <QVariantMap>

// A round the rewards service issued (a word round, a memory board, a mission), as the game
// reward journal keeps it.
class IssuedRewardSession
{
public:
    virtual ~IssuedRewardSession() = default;

    virtual QString id() const = 0;
    // The reward scope key the round belongs to.
    virtual QString ownerScope() const = 0;
    // How many moves the journal keeps for the round.
    virtual int maximumMoves() const = 0;
    // The session document with "ownerScope" added: the journal's stored form.
    virtual QVariantMap toJson() const = 0;

protected:
    IssuedRewardSession() = default;
    IssuedRewardSession(const IssuedRewardSession &) = default;
    IssuedRewardSession &operator=(const IssuedRewardSession &) = default;
};
