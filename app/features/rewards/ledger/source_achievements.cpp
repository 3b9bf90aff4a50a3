/*
 * Checks a document of XP-based achievements against the learner's account and keeps it with one
 * entry per rule. Parsing first ties the document to the account, then balances the XP totals, and
 * only then uses those totals to recompute what each rule may count. Unlocks are indexed by rule
 * id before the rules are read, so that the two lists can be matched in both directions. The game
 * table decides which game ids are known, both for the XP map and for the rules. One failed check
 * refuses the whole document, and no partial result is returned.
 */
#include "features/rewards/ledger/source_achievements.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "core/utils/exact_json.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// 2^53 - 1, the largest value up to which a double represents every integer exactly.
constexpr qint64 kSourceSafeMax = 9007199254740991LL;

// The order here is the order gameIds returns. An id missing from this table makes parse refuse a
// document that uses it, so a new game has to be entered here before its XP can be read. The table
// is built on the first call and shared by reference afterwards.
const QList<std::pair<QString, QString>> &sourceGameTable()
{
    static const QList<std::pair<QString, QString>> games{
        {QStringLiteral("bee"), QStringLiteral("Spelling Bee")},
        {QStringLiteral("diraziru"), QStringLiteral("Dod-uduvo Redav")},
        {QStringLiteral("memory"), QStringLiteral("Memory Match")},
        {QStringLiteral("word_rocket"), QStringLiteral("Word Rocket")},
        {QStringLiteral("story_detective"), QStringLiteral("Radur Avezereda")},
        {QStringLiteral("space_radar"), QStringLiteral("Space Radar")},
        {QStringLiteral("meteor_maths"), QStringLiteral("Meteor Maths")},
        {QStringLiteral("mission_supplies"), QStringLiteral("Mission Supplies")},
        {QStringLiteral("alien_riddles"), QStringLiteral("Alien Riddles")},
        {QStringLiteral("colour_clash"), QStringLiteral("Colour Clash")},
        {QStringLiteral("cargo_recall"), QStringLiteral("Cargo Recall")},
        {QStringLiteral("space_scan"), QStringLiteral("Space Scan")},
    };
    return games;
}

[[noreturn]] void refuseSource()
{
    throw FormatException(QStringLiteral("Source achievements could not be verified."));
}

// The condition is evaluated before the call, so a type test has to stand before the conversion it
// guards, within the same && chain or in an earlier call.
void requireSource(bool condition)
{
    if (!condition)
        refuseSource();
}

bool sourceIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool sourceIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Bounds are inclusive. With the default `low` zero passes; a required XP is checked with 1 and so
// must be positive.
bool sourceSafe(const QVariant &value, qint64 low = 0)
{
    return ExactJson::isInteger(value) && value.toLongLong() >= low && value.toLongLong() <= kSourceSafeMax;
}

bool sourceIsGame(const QVariant &value)
{
    return sourceIsText(value) && !SourceAchievements::gameName(value.toString()).isEmpty();
}

// A key that is missing and a key holding null count as the same thing for optional fields.
bool sourceAbsentOrNull(const QVariantMap &map, const QString &key)
{
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

} // namespace

// Returns an empty string for an unknown id. The checks in this code use that emptiness as the
// test for a known game, so no table entry may have an empty name.
QString SourceAchievements::gameName(const QString &gameId)
{
    for (const auto &[id, name] : sourceGameTable()) {
        if (id == gameId)
            return name;
    }
    return {};
}

// Parsing admits only the types game, lesson and global, so for a parsed rule the last return
// means global.
QString SourceAchievement::sourceLabel() const
{
    const QVariantMap source = rule.value(QStringLiteral("xpSource")).toMap();
    const QString type = source.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("game"))
        return SourceAchievements::gameName(source.value(QStringLiteral("id")).toString());
    if (type == QLatin1String("lesson"))
        return QStringLiteral("Lesson XP");
    return QStringLiteral("Global XP");
}

SourceAchievements SourceAchievements::parse(const QVariantMap &document, const RewardAccountSnapshot &account)
{
    // Anchoring makes the whole string match, so extra text before or after an id is refused, as
    // are upper-case hex digits.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("store_[a-f0-9]{32}")));
    static const QRegularExpression artworkPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/store/assets/[a-f0-9]{64}\\.(png|jpeg|webp)")));

    // Applied twice, to the document and to its nested source, so neither part can come from
    // another account, migration or contract version.
    auto sameIdentity = [&](const QVariantMap &map) {
        return ExactJson::isInteger(map.value(QStringLiteral("contractVersion")))
               && map.value(QStringLiteral("contractVersion")).toLongLong() == 2
               && sourceIsText(map.value(QStringLiteral("accountId")))
               && map.value(QStringLiteral("accountId")).toString() == account.accountId()
               && sourceIsText(map.value(QStringLiteral("migrationId")))
               && map.value(QStringLiteral("migrationId")).toString() == account.migrationId();
    };
    requireSource(sameIdentity(document));
    const QVariant sourceValue = document.value(QStringLiteral("source"));
    requireSource(sourceIsMap(sourceValue) && sameIdentity(sourceValue.toMap()));
    const QVariantMap source = sourceValue.toMap();

    const QVariant revision = document.value(QStringLiteral("revision"));
    // A document may be older than the account snapshot but not newer.
    requireSource(sourceSafe(revision) && revision.toLongLong() <= account.revision());
    const QVariant global = document.value(QStringLiteral("globalXp"));
    const QVariant lesson = document.value(QStringLiteral("lessonXp"));
    const QVariant arcade = document.value(QStringLiteral("arcadeXp"));
    // Lesson 120 and arcade 80 require global 200. Two values of at most 2^53 - 1 add up well
    // within qint64.
    requireSource(sourceSafe(global) && sourceSafe(lesson) && sourceSafe(arcade)
                  && global.toLongLong() == lesson.toLongLong() + arcade.toLongLong());
    const qint64 globalXp = global.toLongLong();
    const qint64 lessonXp = lesson.toLongLong();
    const qint64 arcadeXp = arcade.toLongLong();
    requireSource(sourceIsMap(source.value(QStringLiteral("games"))));
    const QVariantMap games = source.value(QStringLiteral("games")).toMap();
    // An older document may lag behind the account but not exceed it. With the account at revision
    // 9 and 200 XP in total, a document of revision 8 may say 180, while one of revision 9 must
    // say 200.
    requireSource(globalXp <= account.totalXp() && lessonXp <= account.lessonXp() && arcadeXp <= account.arcadeXp());
    if (revision.toLongLong() == account.revision())
        requireSource(globalXp == account.totalXp() && lessonXp == account.lessonXp() && arcadeXp == account.arcadeXp());
    // Runs before the sum below: map keys are unique, so allowing only known games limits how many
    // terms are added.
    for (auto it = games.cbegin(); it != games.cend(); ++it)
        requireSource(!gameName(it.key()).isEmpty());
    const QVariant observed = source.value(QStringLiteral("observedArcadeXp"));
    requireSource(sourceSafe(observed) && observed.toLongLong() == arcadeXp);
    // Each term is at most 2^53 - 1, so the sum of 13 terms cannot overflow.
    qint64 attributed = 0;
    for (const QVariant &xp : games) {
        requireSource(sourceSafe(xp));
        attributed += xp.toLongLong();
    }
    const QVariant unattributed = source.value(QStringLiteral("unattributedArcadeXp"));
    // XP that belongs to no game must be stated rather than dropped: bee 50 and memory 20 with
    // arcade 80 require 10 unattributed.
    requireSource(sourceSafe(unattributed) && attributed + unattributed.toLongLong() == arcadeXp);

    const QVariant rulesValue = document.value(QStringLiteral("rules"));
    const QVariant unlocksValue = document.value(QStringLiteral("unlocks"));
    requireSource(rulesValue.typeId() == QMetaType::QVariantList && rulesValue.toList().size() <= 500
                  && unlocksValue.typeId() == QMetaType::QVariantList && unlocksValue.toList().size() <= 500);

    // Maps the rule id of each unlock to its seen flag. A repeated id is refused, since inserting
    // it again would overwrite the first flag.
    QHash<QString, bool> unlocked;
    for (const QVariant &entry : unlocksValue.toList()) {
        requireSource(sourceIsMap(entry));
        const QVariantMap unlock = entry.toMap();
        const QVariant rule = unlock.value(QStringLiteral("rule"));
        requireSource(sourceIsMap(rule) && sourceIsText(rule.toMap().value(QStringLiteral("id")))
                      && unlock.value(QStringLiteral("seen")).typeId() == QMetaType::Bool);
        const QString id = rule.toMap().value(QStringLiteral("id")).toString();
        requireSource(!unlocked.contains(id));
        unlocked.insert(id, unlock.value(QStringLiteral("seen")).toBool());
    }

    const QStringList owned = account.ownedCosmeticIds();
    QSet<QString> ruleIds;
    QList<SourceAchievement> achievements;
    for (const QVariant &entry : rulesValue.toList()) {
        requireSource(sourceIsMap(entry));
        const QVariantMap item = entry.toMap();
        const QVariant ruleValue = item.value(QStringLiteral("rule"));
        requireSource(sourceIsMap(ruleValue) && item.value(QStringLiteral("unlocked")).typeId() == QMetaType::Bool);
        const QVariantMap rule = ruleValue.toMap();
        const QVariant id = rule.value(QStringLiteral("id"));
        requireSource(sourceIsText(id) && idPattern.match(id.toString()).hasMatch() && !ruleIds.contains(id.toString()));
        ruleIds.insert(id.toString());
        requireSource(sourceIsText(rule.value(QStringLiteral("title"))));
        const QVariant xpSource = rule.value(QStringLiteral("xpSource"));
        requireSource(sourceIsMap(xpSource));
        const QVariantMap from = xpSource.toMap();
        // A type that is not text becomes an empty string, which the next check refuses.
        const QString type = sourceIsText(from.value(QStringLiteral("type"))) ? from.value(QStringLiteral("type")).toString()
                                                                               : QString();
        requireSource(type == QLatin1String("game") || type == QLatin1String("global") || type == QLatin1String("lesson"));
        requireSource(sourceSafe(rule.value(QStringLiteral("requiredXp")), 1));
        // A game rule must name a known game; a global or lesson rule must not carry an id at all.
        if (type == QLatin1String("game"))
            requireSource(sourceIsGame(from.value(QStringLiteral("id"))));
        else
            requireSource(sourceAbsentOrNull(from, QStringLiteral("id")));
        if (!sourceAbsentOrNull(rule, QStringLiteral("artwork"))) {
            const QVariant artwork = rule.value(QStringLiteral("artwork"));
            requireSource(sourceIsText(artwork) && artworkPattern.match(artwork.toString()).hasMatch());
        }

        // Recomputes the XP this rule counts from the balanced totals, and the stated eligibleXp
        // must equal it. A known game without an entry in the map counts as 0.
        qint64 sourceXp = globalXp;
        if (type == QLatin1String("lesson"))
            sourceXp = lessonXp;
        else if (type == QLatin1String("game"))
            sourceXp = games.value(from.value(QStringLiteral("id")).toString(), qint64(0)).toLongLong();
        const QVariant eligible = item.value(QStringLiteral("eligibleXp"));
        requireSource(sourceSafe(eligible) && eligible.toLongLong() == sourceXp);

        const bool isUnlocked = item.value(QStringLiteral("unlocked")).toBool();
        // The rule's own flag and the unlock list must agree, whichever of the two claims the
        // unlock.
        requireSource(isUnlocked == unlocked.contains(id.toString()));
        if (isUnlocked) {
            const QVariant reward = rule.value(QStringLiteral("rewardId"));
            // An unlocked rule also needs its reward among the cosmetics the account owns.
            requireSource(sourceIsText(reward) && owned.contains(reward.toString()));
        }
        // A locked rule has no seen flag to look up, so it is entered as true and does not appear
        // as a new unlock.
        achievements.append(SourceAchievement{rule, eligible.toLongLong(), isUnlocked,
                                              isUnlocked ? unlocked.value(id.toString()) : true});
    }
    // The reverse direction: an unlock whose rule is not in the list refuses the document.
    for (auto it = unlocked.cbegin(); it != unlocked.cend(); ++it)
        requireSource(ruleIds.contains(it.key()));
    return SourceAchievements(document, std::move(achievements));
}

qint64 SourceAchievements::unattributed() const
{
    return m_document.value(QStringLiteral("source")).toMap().value(QStringLiteral("unattributedArcadeXp")).toLongLong();
}

// Holds only the games the document listed; a known game may be absent, which parse treats as 0
// XP.
QVariantMap SourceAchievements::games() const
{
    return m_document.value(QStringLiteral("source")).toMap().value(QStringLiteral("games")).toMap();
}

QStringList SourceAchievements::gameIds()
{
    QStringList ids;
    for (const auto &[id, name] : sourceGameTable())
        ids.append(id);
    return ids;
}
