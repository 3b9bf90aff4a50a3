#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RewardAccountSnapshot;

// One store-reward achievement of the journey source document.
struct SourceAchievement
{
    QVariantMap rule;
    qint64 eligibleXp = 0;
    bool unlocked = false;
    // A locked achievement has nothing to present, so it counts as seen.
    bool seen = true;

    QString id() const { return rule.value(QStringLiteral("id")).toString(); }
    // The game's display name, "Lesson XP" or "Global XP".
    QString sourceLabel() const;

    bool operator==(const SourceAchievement &other) const = default;
};

// The service's account of where a learner's XP came from and which achievements it unlocked,
// verified against the learner's reward account.
class SourceAchievements
{
public:
    // Throws FormatException "Source achievements could not be verified." on any fault.
    static SourceAchievements parse(const QVariantMap &document, const RewardAccountSnapshot &account);

    // The whole answer as received.
    const QVariantMap &document() const { return m_document; }
    // In the order of the document's rules.
    const QList<SourceAchievement> &achievements() const { return m_achievements; }

    qint64 globalXp() const { return m_document.value(QStringLiteral("globalXp")).toLongLong(); }
    qint64 lessonXp() const { return m_document.value(QStringLiteral("lessonXp")).toLongLong(); }
    // Arcade XP that no game earned: it counts in the totals, towards no game achievement.
    qint64 unattributed() const;
    // XP earned in each game, by game id.
    QVariantMap games() const;
    // The game ids in the order the collection shows them.
    static QStringList gameIds();

    // The display name of a known game id, or an empty text.
    static QString gameName(const QString &gameId);

private:
    SourceAchievements(QVariantMap document, QList<SourceAchievement> achievements)
        : m_document(std::move(document)), m_achievements(std::move(achievements))
    {
    }

    QVariantMap m_document;
    QList<SourceAchievement> m_achievements;
};
