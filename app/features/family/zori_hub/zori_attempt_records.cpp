#include "features/family/zori_hub/zori_attempt_records.h"

#include "platform/auth/jwt_claims.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

const QString ZoriAttemptRecords::kKeyPrefix = QStringLiteral("zori_attempt_recovery_v1:");

const QStringList &ZoriAttemptRecords::missionGames()
{
    static const QStringList games{
        QStringLiteral("word_rocket"),   QStringLiteral("story_detective"), QStringLiteral("space_radar"),
        QStringLiteral("meteor_maths"),  QStringLiteral("mission_supplies"), QStringLiteral("alien_riddles"),
        QStringLiteral("colour_clash"),  QStringLiteral("cargo_recall"),     QStringLiteral("space_scan"),
    };
    return games;
}

namespace ZoriAttemptRecords {

// The one writer of every JSON text this journal hashes, stores or compares.
QString compactText(const QVariant &value)
{
    return QString::fromUtf8(ExactJson::write(value));
}

qint64 occurrence(const QVariantMap &map)
{
    return wholeNumber(map.value(QStringLiteral("occurrence"))).value_or(0);
}

QString text(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool flag(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value.toULongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9007199254740991.0)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

std::optional<QVariantMap> decodedObject(const QVariant &text)
{
    if (!isText(text))
        return std::nullopt;
    const std::optional<QVariant> decoded = ExactJson::parse(text.toString().toUtf8());
    if (!decoded || decoded->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return decoded->toMap();
}

QString recordsText(const QList<QVariantMap> &records)
{
    QVariantList list;
    for (const QVariantMap &record : records)
        list.append(record);
    return compactText(list);
}

} // namespace ZoriAttemptRecords

namespace ZoriAttemptRecords {
namespace {

const QString kZarDiraziru = QStringLiteral("diraziru");
const QStringList &kZarMissionGames = missionGames();

QString zarDigestOf(const QVariantList &list)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(ExactJson::write(list), QCryptographicHash::Sha256).toHex());
}




// A whole number, written as an integer or as an integral double.



bool zarValidRecord(const QVariantMap &record, qint64 nowMs)
{
    const QVariant learner = record.value(QStringLiteral("learnerId"));
    const QVariant source = record.value(QStringLiteral("source"));
    const std::optional<qint64> occurrence = ExactJson::isInteger(record.value(QStringLiteral("occurrence")))
        ? std::optional<qint64>(record.value(QStringLiteral("occurrence")).toLongLong()) : std::nullopt;
    const QVariant recordedAt = record.value(QStringLiteral("recordedAtMs"));
    if (!isText(record.value(QStringLiteral("missionId")))
        || !validId(record.value(QStringLiteral("missionId")).toString()))
        return false;
    if (!isText(learner) || learner.toString().isEmpty() || learner.toString().size() > 200)
        return false;
    if (!occurrence || *occurrence < 0)
        return false;
    if (!isText(record.value(QStringLiteral("sessionId")))
        || !validId(record.value(QStringLiteral("sessionId")).toString()))
        return false;
    if (!isText(source) || (source.toString() != QLatin1String("mission") && source.toString() != QLatin1String("word")))
        return false;
    if (!isText(record.value(QStringLiteral("activity"))))
        return false;
    if (!ExactJson::isInteger(recordedAt))
        return false;
    const qint64 at = recordedAt.toLongLong();
    return at <= nowMs && nowMs - at <= ZoriAttemptRecords::kRecordLifetimeMs;
}


} // namespace
} // namespace ZoriAttemptRecords

bool ZoriAttemptRecords::validId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
    return pattern.match(id).hasMatch();
}

std::optional<ZoriAttemptRecords::OwnerClaims> ZoriAttemptRecords::ownerClaimsOfTokens(const std::optional<QString> &mainToken,
                                                                                     const std::optional<QString> &nodeToken)
{
    for (const std::optional<QString> &token : {mainToken, nodeToken}) {
        if (!token)
            continue;
        // A token without three parts or with undecodable claims passes to the next one.
        const std::optional<QJsonObject> claims = jwt::decodeClaims(*token);
        if (!claims)
            continue;
        // Decoded claims decide: a token that names no valid owner ends the search.
        const QJsonValue sessionId = claims->value(QStringLiteral("sessionId"));
        const QJsonValue user = claims->contains(QStringLiteral("uid")) ? claims->value(QStringLiteral("uid"))
                                                                        : claims->value(QStringLiteral("sub"));
        const QJsonValue tenant = claims->value(QStringLiteral("tenantId"));
        const QJsonValue centre = claims->value(QStringLiteral("centreId"));
        if (!sessionId.isString() || !validId(sessionId.toString()))
            return std::nullopt;
        if (!user.isString() || user.toString().isEmpty() || !tenant.isString() || tenant.toString().isEmpty())
            return std::nullopt;
        if (!centre.isUndefined() && !centre.isNull() && !centre.isString())
            return std::nullopt;
        const std::optional<QString> centreId = centre.isString() ? std::optional<QString>(centre.toString()) : std::nullopt;
        return OwnerClaims{user.toString(), tenant.toString(), centreId, sessionId.toString()};
    }
    return std::nullopt;
}

QList<QVariantMap> ZoriAttemptRecords::recordsOf(const std::optional<QString> &stored, qint64 nowMs)
{
    if (!stored)
        return {};
    const std::optional<QVariant> decoded = ExactJson::parse(stored->toUtf8());
    if (!decoded || decoded->typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = decoded->toList();
    if (list.size() > kMaximumRecords)
        return {};
    QList<QVariantMap> records;
    for (const QVariant &entry : list) {
        if (entry.typeId() == QMetaType::QVariantMap && zarValidRecord(entry.toMap(), nowMs))
            records.append(entry.toMap());
    }
    return records;
}

std::optional<QString> ZoriAttemptRecords::activityKey(const QVariantMap &activity)
{
    const QString kind = activity.value(QStringLiteral("kind")).toString();
    if (!isText(activity.value(QStringLiteral("kind"))))
        return std::nullopt;
    if (kind == QLatin1String("arcade"))
        return zarDigestOf(QVariantList{QStringLiteral("arcade")});
    if (kind != QLatin1String("arcade_practice"))
        return std::nullopt;
    const QVariant game = activity.value(QStringLiteral("game"));
    const QVariant language = activity.value(QStringLiteral("language"));
    const std::optional<qint64> band = wholeNumber(activity.value(QStringLiteral("band")));
    const std::optional<qint64> accuracy = wholeNumber(activity.value(QStringLiteral("minimumAccuracyPercent")));
    if (!isText(game) || (!kZarMissionGames.contains(game.toString()) && game.toString() != kZarDiraziru))
        return std::nullopt;
    if (!isText(language) || (language.toString() != QLatin1String("en") && language.toString() != QLatin1String("af")))
        return std::nullopt;
    if (!band || *band < 1 || *band > 5 || !accuracy || *accuracy < 0 || *accuracy > 100)
        return std::nullopt;
    return zarDigestOf(QVariantList{QStringLiteral("arcade_practice"), game.toString(), language.toString(), *band, *accuracy});
}

QString ZoriAttemptRecords::journalKey(const ZoriAttemptOwner &owner, const QString &playerId)
{
    return kKeyPrefix + zarDigestOf(QVariantList{owner.key, playerId});
}
