#pragma once

#include <QString>
#include <QVariantMap>

// The game reward journal's view of a round the rewards service issued: a word round, a memory
// board or a mission.
class IssuedRewardSession
{
public:
    virtual ~IssuedRewardSession() = default;

    virtual QString id() const = 0;
    // The reward scope key of the account the round was issued to.
    virtual QString ownerScope() const = 0;
    // How many moves the journal accepts for the round.
    virtual int maximumMoves() const = 0;
    // The session document with "ownerScope" added: the journal's stored form.
    virtual QVariantMap toJson() const = 0;

protected:
    IssuedRewardSession() = default;
    IssuedRewardSession(const IssuedRewardSession &) = default;
    IssuedRewardSession &operator=(const IssuedRewardSession &) = default;
};
