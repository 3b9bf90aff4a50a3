#pragma once

#include "features/family/client/family_repository.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The arcade rewards service as a family-style client: "/app/arcade/home-players-v1" for a
// family's home player, "/app/arcade/students" for a centre learner.
class ChildRewardsRepository : public FamilyRepository
{
public:
    explicit ChildRewardsRepository(bool homePlayer);
    ChildRewardsRepository(bool homePlayer, Options options);

    // GET "/<playerId>/rewards", the id as one encoded segment; the answer as ExactJson reads it,
    // so that RewardAccountSnapshot::fromJson sees its integers as they were sent.
    QCoro::Task<QVariantMap> rewards(QString playerId) const;
};
