/*
 * Reads the family service's JSON into records and checks whole answers. Small helpers fetch one
 * key each and throw through wrongKind(), so a record is returned only once its required keys have
 * been read. Some optional details are read leniently instead: a wrong kind there counts as
 * absent.
 */
#include "features/family/client/family_records.h"

#include "features/arcade/hub/platform/arcade_profile.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Never returns, which lets the callers use the value right after their kind test.
[[noreturn]] void wrongKind(const QString &key, const char *expected)
{
    throw TypeError(QStringLiteral("Family record key \"%1\" is not %2.").arg(key, QLatin1String(expected)));
}

// Empty text passes; a caller that needs content tests for it, as playerHome() does.
QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        wrongKind(key, "text");
    return value.toString();
}

// Null counts as absent, but a value of another kind throws, so a malformed answer is not mistaken
// for a missing one.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongKind(key, "text");
    return value.toString();
}

// A JSON number without a fractional part that fits 64 bits; none otherwise.
std::optional<qint64> integralNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just below 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly, so the cast loses nothing. 12.0 gives 12, while 12.5 and 9.1e15 give none. Negative
    // numbers pass.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Absent or null gives none, while a number that integralNumber() rejects, such as 3.5, throws.
std::optional<qint64> optionalInteger(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<qint64> number = integralNumber(value);
    if (!number)
        wrongKind(key, "an integer");
    return number;
}

QJsonObject requiredObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        wrongKind(key, "an object");
    return value.toObject();
}

// The school grade from "schoolGrade", else "school_grade", with "grade" as the last resort.
std::optional<int> schoolGradeOf(const QJsonObject &json)
{
    QJsonValue grade = json.value(QStringLiteral("schoolGrade"));
    if (grade.isUndefined() || grade.isNull())
        grade = json.value(QStringLiteral("school_grade"));
    // Both spellings are stored under "school_grade", and "grade" goes in beside it.
    // ArcadeProfile::schoolGrade() then decides from this record, so the rule for valid grades
    // stays in one place.
    QVariantMap record;
    if (!grade.isUndefined() && !grade.isNull())
        record.insert(QStringLiteral("school_grade"), grade.toVariant());
    const QJsonValue fallback = json.value(QStringLiteral("grade"));
    if (!fallback.isUndefined() && !fallback.isNull())
        record.insert(QStringLiteral("grade"), fallback.toVariant());
    return ArcadeProfile::schoolGrade(record);
}

} // namespace

FamilyPlayer FamilyPlayer::fromJson(const QJsonObject &json)
{
    FamilyPlayer player;
    player.m_playerId = requiredText(json, QStringLiteral("playerId"));
    player.m_displayName = requiredText(json, QStringLiteral("displayName"));
    player.m_language = requiredText(json, QStringLiteral("language"));
    player.m_sourceKind = requiredText(json, QStringLiteral("sourceKind"));
    player.m_avatar = optionalText(json, QStringLiteral("avatar")).value_or(QString());
    player.m_centreId = optionalText(json, QStringLiteral("centreId"));
    player.m_studentSlug = optionalText(json, QStringLiteral("studentSlug"));
    player.m_personalLocalId = optionalText(json, QStringLiteral("personalLocalId"));
    const QJsonValue appearance = json.value(QStringLiteral("appearance"));
    // An appearance of another kind is dropped without an error, unlike the optional texts above.
    if (appearance.isObject())
        player.m_appearance = appearance.toObject();
    const QJsonValue aliases = json.value(QStringLiteral("studentAliases"));
    if (aliases.isArray()) {
        for (const QJsonValue &alias : aliases.toArray()) {
            // Entries that are not text are skipped, so ["a", 5, "b"] gives "a" and "b". A value
            // that is not a list at all throws.
            if (alias.isString())
                player.m_studentAliases.append(alias.toString());
        }
    } else if (!aliases.isUndefined() && !aliases.isNull()) {
        wrongKind(QStringLiteral("studentAliases"), "a list");
    }
    player.m_zoriStars = optionalInteger(json, QStringLiteral("zoriStars"));
    player.m_schoolGrade = schoolGradeOf(json);
    // The object must be there but may be empty; its content is examined later by hasRewards(),
    // xp() and balanceUnits().
    player.m_progress = requiredObject(json, QStringLiteral("progress"));
    return player;
}

bool FamilyPlayer::hasRewards() const
{
    return m_progress.value(QStringLiteral("source")) == QLatin1String("rewards_account");
}

std::optional<qint64> FamilyPlayer::xp() const
{
    if (!hasRewards())
        return std::nullopt;
    // A missing or wrongly shaped "xp" becomes an empty object, so the result is none rather than
    // an exception.
    return integralNumber(m_progress.value(QStringLiteral("xp")).toObject().value(QStringLiteral("total")));
}

std::optional<qint64> FamilyPlayer::balanceUnits() const
{
    if (!hasRewards())
        return std::nullopt;
    // The number stays in units: 2500 is returned as 2500, which stands for 2.5 Revez.
    return integralNumber(m_progress.value(QStringLiteral("balanceRevezUnits")));
}

QVariantMap FamilyPlayer::arcadeProfile() const
{
    QVariantMap profile{{QStringLiteral("name"), m_displayName}, {QStringLiteral("language"), m_language}};
    if (m_schoolGrade)
        profile.insert(QStringLiteral("school_grade"), *m_schoolGrade);
    return profile;
}

FamilySummary FamilySummary::fromJson(const QJsonObject &json)
{
    FamilySummary family;
    family.id = requiredText(json, QStringLiteral("id"));
    family.name = requiredText(json, QStringLiteral("name"));
    // Only the boolean true counts. The text "true", the number 1 or missing capabilities all give
    // false.
    family.linkPlayers =
        json.value(QStringLiteral("capabilities")).toObject().value(QStringLiteral("linkPlayers")) == QJsonValue(true);
    return family;
}

FamilyLinkCandidate FamilyLinkCandidate::fromJson(const QJsonObject &json)
{
    return FamilyLinkCandidate{requiredText(json, QStringLiteral("displayName")),
                               requiredObject(json, QStringLiteral("source"))};
}

QList<QJsonObject> family_json::pageItems(const QJsonObject &json)
{
    const QJsonValue items = json.value(QStringLiteral("items"));
    if (!items.isArray())
        wrongKind(QStringLiteral("items"), "a list");
    QList<QJsonObject> objects;
    for (const QJsonValue &item : items.toArray()) {
        // One bad entry fails the whole page, so a caller never gets a list with silent gaps. An
        // empty list is valid.
        if (!item.isObject())
            wrongKind(QStringLiteral("items"), "a list of objects");
        objects.append(item.toObject());
    }
    return objects;
}

std::optional<QString> family_json::pageCursor(const QJsonObject &json)
{
    return optionalText(json, QStringLiteral("nextCursor"));
}

QJsonObject family_json::zoriPresentation(const QJsonObject &json)
{
    for (const char *section : {"missions", "rewards", "redemptions"}) {
        const QJsonObject page = requiredObject(json, QLatin1String(section));
        // Called for their exceptions alone; the results are dropped because the whole answer is
        // returned as it came.
        pageItems(page);
        pageCursor(page);
    }
    for (const char *balance : {"allowance", "earned"}) {
        // The error names the nested key, for example "allowance.balance", since integralNumber()
        // itself reports nothing.
        if (!integralNumber(requiredObject(json, QLatin1String(balance)).value(QStringLiteral("balance"))))
            wrongKind(QLatin1String(balance) + QStringLiteral(".balance"), "an integer");
    }
    return json;
}

QJsonObject family_json::zoriCommandAnswer(const QJsonObject &json)
{
    if (!json.value(QStringLiteral("replayed")).isBool())
        wrongKind(QStringLiteral("replayed"), "a boolean");
    requiredObject(json, QStringLiteral("item"));
    return json;
}

QJsonObject family_json::playerHome(const QJsonObject &json)
{
    // requiredText() lets empty text through, so emptiness is tested here. "displayName" may be
    // empty.
    if (requiredText(json, QStringLiteral("playerId")).isEmpty())
        wrongKind(QStringLiteral("playerId"), "a non-empty text");
    requiredText(json, QStringLiteral("displayName"));
    return json;
}
