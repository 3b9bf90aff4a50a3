#pragma once

#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PlainHttpClient;
class Preferences;

// The family service client of a child's own credential (base path "/player"): the child's home
// and the start of a centre lesson. Everything else is FamilyRepository's.
class PlayerRepository : public FamilyRepository
{
public:
    PlayerRepository();
    explicit PlayerRepository(Options options);

    // GET "/home"; a personal player without its home rewards account is migrated first
    // (POST "/home-rewards-v1" with {}) and the home read once more, unchecked.
    QCoro::Task<QJsonObject> home() const;
    // POST "/lesson/start" with {"assignmentId": id or null}.
    QCoro::Task<QJsonObject> startLesson(std::optional<QString> assignmentId) const;
};

// The secret of a pairing code as typed or scanned: exactly ten digits, or the 64 lowercase hex
// digits after "kestrova-player:v1:"; surrounding white space is ignored. None for anything else.
std::optional<QString> pairingSecret(const QString &text);

struct PairPlayerOptions
{
    // The client of the pair request; a new one (closed afterwards) when none is given.
    std::shared_ptr<PlainHttpClient> client;
    // The local clean-up before pairing; LocalSessionCleanup::clearAuthSession() by default.
    std::function<QCoro::Task<>()> clearLocal;
    std::chrono::milliseconds timeLimit{15000};
};

// Pairs this device to a child with the parent's code: on success the device holds the child's
// player credential as its main token. Every failure is a FamilyRequestException.
QCoro::Task<> pairPlayer(QString code, QString deviceName, PairPlayerOptions options = {});

// "player_home:<tenantId>:<playerId>" of the current child credential; none for any other.
QCoro::Task<std::optional<QString>> playerCacheKey();
// The child home cached under `key`; none when missing or not a JSON object.
std::optional<QJsonObject> cachedPlayerHome(const QString &key, Preferences *preferences = nullptr);
