/*
 * Reads a player's rewards account through FamilyRepository, which supplies the session checks,
 * time limits and error messages. The constructor's flag picks the base path, and the scope falls
 * back to one resolved on demand.
 */
#include "features/family/client/child_rewards_repository.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

namespace {
QString rewardsBase(bool homePlayer)
{
    return homePlayer ? QStringLiteral("/app/arcade/home-players-v1") : QStringLiteral("/app/arcade/students");
}
} // namespace

ChildRewardsRepository::ChildRewardsRepository(bool homePlayer) : ChildRewardsRepository(homePlayer, Options()) {}

ChildRewardsRepository::ChildRewardsRepository(bool homePlayer, Options options)
    : FamilyRepository(rewardsBase(homePlayer), scopedByTheChildCredential(std::move(options)))
{
}

QCoro::Task<QVariantMap> ChildRewardsRepository::rewards(QString playerId) const
{
    Send request;
    request.path = path({playerId, QStringLiteral("rewards")});
    request.stage = stageLabel(request.path, false);
    const HttpResponse response = co_await send(std::move(request));
    const std::optional<QVariant> parsed = ExactJson::parse(response.body);
    // Unreadable JSON and valid JSON that is not an object, such as a list, both end in this
    // error.
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("The rewards account could not be verified."));
    co_return parsed->toMap();
}
