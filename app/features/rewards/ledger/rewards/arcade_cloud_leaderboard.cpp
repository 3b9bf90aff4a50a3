// The leaderboard reads of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_leaderboards.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace {

// Every value is percent-encoded first, so "&", "#", "+" and "%" reach the service as data.
QString leaderboardQuery(const QList<std::pair<QString, QString>> &items)
{
    // Keys go in as they are and only the values are encoded, so keys must be plain names. The
    // result carries its own question mark and is appended straight to a path.
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // FullyEncoded keeps the escapes made above: a scope of "week" and a playerId of "a&b" give
    // "?scope=week&playerId=a%26b".
    return QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}
} // namespace

QCoro::Task<QVariantMap> ArcadeCloudLeaderboards::leaderboard(QString scope, QString learnerKey)
{
    if (!learnerKey.startsWith(arcade_player_keys::personalPrefix()))
        co_return co_await rewardsLeaderboard(scope, learnerKey);
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Sign in to view the leaderboards."));
    // The sync suspends, and this object can be destroyed with the service meanwhile; the pointer
    // is tested before m_cloud is touched again.
    QPointer<ArcadeCloudLeaderboards> self(this);
    // A player without a cloud id is no failure: the board is then requested by scope alone.
    const std::optional<QString> playerId = co_await m_cloud.players().syncPlayer(learnerKey);
    if (!self)
        throw ArcadeCloudException(QStringLiteral("Sign in to view the leaderboards."));
    QList<std::pair<QString, QString>> items{{QStringLiteral("scope"), scope}};
    if (playerId && !playerId->isEmpty())
        items.append({QStringLiteral("playerId"), *playerId});
    co_return co_await m_cloud.request(*cloud, QStringLiteral("/leaderboard") + leaderboardQuery(items));
}

QCoro::Task<QVariantMap> ArcadeCloudLeaderboards::rewardsLeaderboard(QString scope, std::optional<QString> studentSlug)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Sign in to view your centre leaderboard."));
    QList<std::pair<QString, QString>> items{{QStringLiteral("scope"), scope}};
    if (studentSlug)
        items.append({QStringLiteral("studentSlug"), *studentSlug});
    // Taken before the request, because afterwards even reading m_cloud needs this object alive.
    QPointer<ArcadeCloudLeaderboards> self(this);
    QVariantMap answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_cloud.request(*cloud, QStringLiteral("/rewards/leaderboard") + leaderboardQuery(items));
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the failure is kept here and the account
        // check runs after the block.
        failure = std::current_exception();
    }
    if (!self)
        throw SessionChangedError();
    // A switch while the board loaded is told as such, whatever else went wrong.
    co_await m_cloud.checkAccount(*cloud);
    // Reached only when the account is unchanged, so the request's own error is then the one the
    // caller sees.
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

ArcadeCloudLeaderboards::ArcadeCloudLeaderboards(ArcadeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
}

ArcadeCloudLeaderboards::~ArcadeCloudLeaderboards() = default;

#include "moc_arcade_cloud_leaderboards.cpp"
