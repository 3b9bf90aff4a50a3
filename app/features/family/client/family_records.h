#pragma once

#include "core/app_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The family service's answers as small immutable records. Each reader takes one JSON object and
// throws TypeError naming the key when a required key is missing or of the wrong kind.

// A child as the family service knows it.
class FamilyPlayer
{
public:
    static FamilyPlayer fromJson(const QJsonObject &json);

    const QString &playerId() const { return m_playerId; }
    const QString &displayName() const { return m_displayName; }
    const QString &language() const { return m_language; }
    // "student" (a centre learner linked to the family) or "personal" (made by the parent).
    const QString &sourceKind() const { return m_sourceKind; }
    // "" when the service sent none.
    const QString &avatar() const { return m_avatar; }
    const std::optional<QString> &centreId() const { return m_centreId; }
    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &personalLocalId() const { return m_personalLocalId; }
    const std::optional<QJsonObject> &appearance() const { return m_appearance; }
    const QStringList &studentAliases() const { return m_studentAliases; }
    const std::optional<qint64> &zoriStars() const { return m_zoriStars; }
    // 0 (Grade R) to 12, or none.
    const std::optional<int> &schoolGrade() const { return m_schoolGrade; }
    const QJsonObject &progress() const { return m_progress; }

    // The progress comes from the child's reward account.
    bool hasRewards() const;
    // The reward account's XP total; none without a reward account.
    std::optional<qint64> xp() const;
    // Revez in thousandths; none without a reward account.
    std::optional<qint64> balanceUnits() const;
    // "name", "language" and, when known, "school_grade": the seed of the child's arcade profile.
    QVariantMap arcadeProfile() const;

private:
    QString m_playerId;
    QString m_displayName;
    QString m_language;
    QString m_sourceKind;
    QString m_avatar;
    std::optional<QString> m_centreId;
    std::optional<QString> m_studentSlug;
    std::optional<QString> m_personalLocalId;
    std::optional<QJsonObject> m_appearance;
    QStringList m_studentAliases;
    std::optional<qint64> m_zoriStars;
    std::optional<int> m_schoolGrade;
    QJsonObject m_progress;
};

// A family the signed-in parent belongs to.
struct FamilySummary
{
    QString id;
    QString name;
    // The family may link players (its "capabilities"."linkPlayers" is the boolean true).
    bool linkPlayers = false;

    static FamilySummary fromJson(const QJsonObject &json);
};

// A player the parent may link to a family; `source` goes back unchanged as the link's body.
struct FamilyLinkCandidate
{
    QString displayName;
    QJsonObject source;

    static FamilyLinkCandidate fromJson(const QJsonObject &json);
};

namespace family_json {
// "items" must be a list of objects and "nextCursor" text, null or absent; anything else throws.
QList<QJsonObject> pageItems(const QJsonObject &json);
std::optional<QString> pageCursor(const QJsonObject &json);

// Whole answers, returned unchanged once they hold what the app relies on; anything less throws,
// so a caller keeps what it had as it does when no answer came.
// The Zori presentation: "missions", "rewards" and "redemptions" pages, and the "allowance" and
// "earned" objects with an integer "balance".
QJsonObject zoriPresentation(const QJsonObject &json);
// A Zori command's answer: "replayed" a boolean and "item" an object.
QJsonObject zoriCommandAnswer(const QJsonObject &json);
// A child's home: a non-empty "playerId" and a "displayName".
QJsonObject playerHome(const QJsonObject &json);
} // namespace family_json

// One page of a paged list; the caller passes `nextCursor` back as `after` for the next one.
template<typename T>
struct FamilyPage
{
    QList<T> items;
    std::optional<QString> nextCursor;

    static FamilyPage fromJson(const QJsonObject &json, const std::function<T(const QJsonObject &)> &reader = &T::fromJson)
    {
        FamilyPage page;
        for (const QJsonObject &item : family_json::pageItems(json))
            page.items.append(reader(item));
        page.nextCursor = family_json::pageCursor(json);
        return page;
    }
};

// Every failure of a family request: `message` is ready to show. `status` and `code` are set only
// when the service answered (or for the codes this app assigns itself).
class FamilyRequestException : public AppException
{
public:
    explicit FamilyRequestException(QString message, std::optional<int> status = std::nullopt,
                                    std::optional<QString> code = std::nullopt)
        : AppException(std::move(message)), m_status(status), m_code(std::move(code))
    {
    }

    const std::optional<int> &status() const { return m_status; }
    const std::optional<QString> &code() const { return m_code; }
    // The service does not offer this route yet: 404 with "API_ROUTE_UNAVAILABLE".
    bool routeUnavailable() const { return m_status == 404 && m_code == QStringLiteral("API_ROUTE_UNAVAILABLE"); }

private:
    std::optional<int> m_status;
    std::optional<QString> m_code;
};
