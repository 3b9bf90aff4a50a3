/*
 * Builds reward account documents and the store, word round and memory answers that go with them.
 * A document starts from a complete default account, is changed through chained setters that
 * address fields by dotted path, and is then taken as a map or as JSON text. The setters funnel
 * into one path editor, which works on the document held by the object. Rounds and boards take
 * their ids from an account map or a parsed snapshot, so the account must be finished, policy
 * included, before they are made.
 */
#include "local/reward_docs.h"

#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/exact_json.h"

#include <QStringList>

#include <functional>

const QString RewardDocs::kTenant = QStringLiteral("t1");
const QString RewardDocs::kCentre = QStringLiteral("centre-1");
const QString RewardDocs::kLearner = QStringLiteral("amy");

namespace {
// Gives a value the types it would have after being read from JSON, by writing and parsing it. An
// invalid variant is returned before any write, and a value whose text does not parse is returned
// as it was.
QVariant normalised(const QVariant &value)
{
    if (!value.isValid())
        return value;
    const std::optional<QVariant> parsed = ExactJson::parse(ExactJson::write(value));
    return parsed ? *parsed : value;
}

// Runs `edit` on the map that holds the last key of `path`, creating maps on the way.
void editAt(QVariantMap &map, QStringList keys, const std::function<void(QVariantMap &, const QString &)> &edit)
{
    // `keys` must not be empty here. Splitting a path always gives at least one part, so even an
    // empty path arrives as one empty key.
    const QString key = keys.takeFirst();
    if (keys.isEmpty()) {
        edit(map, key);
        return;
    }
    // toMap() gives a copy, so the edited map has to be inserted again below or the change would
    // be lost. A missing or non-map value on the way becomes an empty map and is replaced, also
    // when removing: remove("a.b") without an "a" leaves an empty "a" behind.
    QVariantMap inner = map.value(key).toMap();
    editAt(inner, keys, edit);
    map.insert(key, inner);
}
} // namespace

QString RewardDocs::homeId(QChar digit)
{
    return QStringLiteral("home_") + hex64(digit);
}

QString RewardDocs::hex64(QChar digit)
{
    // Repeats the one character 64 times without checking it, so the caller must pass a
    // hexadecimal digit.
    return QString(64, digit);
}

QString RewardDocs::storeItemId(int n)
{
    // The number is written in base 16 and padded with zeros to 32 places: 26 gives 30 zeros and
    // then "1a".
    return QStringLiteral("store_") + QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

RewardDocs RewardDocs::centreLearner(const QString &learner)
{
    // The numbers depend on each other: 100 + 50 = 150 XP, 1000 - 300 = 700 units of balance, and
    // the one purchase costs the 300 spent. Change one and the others must follow. The scope's
    // student id has a "student-" prefix, unlike the id the document was requested with.
    const QVariantMap account{
        {"scope", QVariantMap{{"tenantId", kTenant}, {"centreId", kCentre}, {"studentId", QStringLiteral("student-") + learner}}},
        {"schemeId", "scheme-1"},
        {"migrationId", hex64(QLatin1Char('b'))},
        {"xp", QVariantMap{{"total", 150}, {"lesson", 100}, {"arcade", 50}}},
        {"earnedRevezUnits", 1000},
        {"spentRevezUnits", 300},
        {"balanceRevezUnits", 700},
        {"carriedCosmeticIds", QVariantList{"title_moon", "frame_orbit"}},
        {"schemePurchases", QVariantList{QVariantMap{{"id", storeItemId(1)}, {"priceUnits", 300}}}},
    };
    const QVariantMap document{
        {"status", "active"},
        {"schemaVersion", 1},
        {"requestedStudentId", learner},
        {"accountId", hex64(QLatin1Char('a'))},
        {"revision", 5},
        {"account", account},
        {"equipped", QVariantMap{{"avatar", "avatar_profile"}, {"frame", "frame_orbit"}}},
        {"capabilities", QVariantMap{{"earn", true}, {"purchase", true}, {"equip", true}}},
    };
    return RewardDocs(document, learner);
}

RewardDocs RewardDocs::homePlayer(const QString &id)
{
    // Reuses the centre learner and changes only the scope: the student id becomes exactly the
    // requested id and the centre is removed. Totals, purchases and capabilities stay the same.
    RewardDocs docs = centreLearner(id);
    docs.set(QStringLiteral("account.scope.studentId"), id);
    docs.remove(QStringLiteral("account.scope.centreId"));
    return docs;
}

QVariantMap RewardDocs::storeItem(int n)
{
    return normalised(QVariantMap{{"id", storeItemId(n)},
                                  {"name", QStringLiteral("Badge %1").arg(n)},
                                  {"description", "A shiny badge."},
                                  {"kind", "badge"},
                                  {"price", 40},
                                  {"available", true},
                                  {"assetPath", QStringLiteral("/store/assets/") + hex64(QLatin1Char('c')) + QStringLiteral(".png")},
                                  {"accentColor", "#12ab34"},
                                  {"collection", "badge"},
                                  {"sortOrder", n},
                                  {"currency", "REVEZ"},
                                  {"acquisitionMode", "PURCHASE_ONLY"}})
        .toMap();
}

QVariantMap RewardDocs::rule(int n)
{
    return normalised(QVariantMap{{"id", QStringLiteral("rule-%1").arg(n)},
                                  {"rewardId", QStringLiteral("reward-%1").arg(n)},
                                  {"xp", 100 * n},
                                  {"order", 0},
                                  {"active", true},
                                  {"celebrate", true},
                                  {"rewardType", "BADGE"},
                                  {"title", "A discovery"},
                                  {"description", ""},
                                  {"popupTitle", "Well done"},
                                  {"popupMessage", "You found it."},
                                  {"artwork", "assets/images/zoralune/lumi.png"}})
        .toMap();
}

QVariantMap RewardDocs::unlocks(int count)
{
    QVariantList list;
    // Counting from 1 makes the even rules seen, so three unlocks give unseen, seen, unseen. A
    // count of 0 gives a valid document with an empty list.
    for (int n = 1; n <= count; ++n)
        list.append(QVariantMap{{"rule", rule(n)}, {"seen", n % 2 == 0}});
    return normalised(QVariantMap{{"schemaVersion", 1}, {"unlocks", list}}).toMap();
}

QVariant RewardDocs::json(const QByteArray &text)
{
    // Text that does not parse gives an invalid variant, which differs from the valid null value
    // that the text "null" gives.
    return ExactJson::parse(text).value_or(QVariant());
}

QVariantMap RewardDocs::beeSelection()
{
    // The level is a plain int here, so this selection is normalised; the two selections below
    // hold only strings and need no such step.
    return normalised(QVariantMap{{"game", "bee"}, {"language", "English"}, {"level", 3}, {"story", "Cat Tale"}, {"expert", false}})
        .toMap();
}

QVariantMap RewardDocs::mysterySelection()
{
    return QVariantMap{{"game", "diraziru"}, {"path", "assets/diraziru/animals.txt"}};
}

QVariantMap RewardDocs::stageSelection()
{
    return QVariantMap{{"game", "diraziru"},
                       {"contentVersion", "arcade-diraziru-v1"},
                       {"language", "English"},
                       {"band", "b2"},
                       {"roundMode", "stage-10-v1"}};
}

QVariantMap RewardDocs::issuedWord(const QString &text)
{
    // The one alternative is the same text in capitals, and the sentence contains the word itself:
    // "moon" gives "MOON" and "The moon is here."
    return QVariantMap{{"text", text},
                       {"source", "story"},
                       {"sentence", QStringLiteral("The ") + text + QStringLiteral(" is here.")},
                       {"clue", ""},
                       {"alternatives", QVariantList{text.toUpper()}},
                       {"audio", QVariantMap{{"path", QStringLiteral("audio/") + text + QStringLiteral(".mp3")}}}};
}

QVariantList RewardDocs::issuedWords(int count)
{
    QVariantList words;
    for (int n = 1; n <= count; ++n)
        words.append(issuedWord(QStringLiteral("word%1").arg(n)));
    return words;
}

QString RewardDocs::wordContentFingerprint(const QVariantMap &selection, const QVariantList &words)
{
    // Whole word entries are hashed, with their sentence and audio path, so editing any field of a
    // word calls for a new fingerprint. The key is "words" here, where a mission hashes "trials".
    return contentHash(QVariantMap{{"selection", selection}, {"words", words}});
}

QVariantMap RewardDocs::issuedWordRound(const QString &sessionId, const QVariantMap &selection, const QVariantList &words,
                                        const QVariantMap &account)
{
    // The ids sit at two depths: accountId and the policy are at the top of the document, while
    // the scheme and migration ids are inside its "account" map.
    const QVariantMap record = account.value("account").toMap();
    return normalised(QVariantMap{{"sessionId", sessionId},
                                  {"accountId", account.value("accountId")},
                                  {"schemeId", record.value("schemeId")},
                                  {"migrationId", record.value("migrationId")},
                                  {"policyFingerprint", account.value("policy").toMap().value("fingerprint")},
                                  {"issuedAtMs", 1000},
                                  {"expiresAtMs", 2000},
                                  {"selection", selection},
                                  {"words", words},
                                  {"contentFingerprint", wordContentFingerprint(selection, words)}})
        .toMap();
}

RewardDocs &RewardDocs::withPolicy()
{
    // The default account has no policy. Add this before making a board, round or receipt from the
    // document, since those copy the fingerprint at that moment.
    return set(QStringLiteral("policy"), QVariantMap{{"id", "policy-1"}, {"fingerprint", hex64(QLatin1Char('d'))}});
}

RewardDocs &RewardDocs::withProgress(int dayStreak, const QStringList &achievements)
{
    return set(QStringLiteral("progress"), QVariantMap{{"dayStreak", dayStreak}, {"achievements", achievements}});
}

RewardDocs &RewardDocs::withStoreItems(int count)
{
    // Keeps the cosmetics already carried and adds the new ids after them. A later withCarried()
    // replaces the whole list, so call that first when both are needed.
    QVariantList items;
    QStringList carried;
    for (const QVariant &id : m_document.value("account").toMap().value("carriedCosmeticIds").toList())
        carried.append(id.toString());
    // The shift by one keeps clear of storeItemId(1), which the default account has bought: a
    // count of 2 makes items 2 and 3.
    for (int n = 1; n <= count; ++n) {
        // Item 1 is the default purchase; the others are carried.
        const int item = n + 1;
        items.append(storeItem(item));
        carried.append(storeItemId(item));
    }
    withCarried(carried);
    return set(QStringLiteral("storeItems"), items);
}

RewardDocs &RewardDocs::withUnlocks(int count)
{
    return set(QStringLiteral("zoralune"), unlocks(count));
}

RewardDocs &RewardDocs::withPurchases(const QStringList &ids, qint64 priceUnits)
{
    QVariantList purchases;
    for (const QString &id : ids)
        purchases.append(QVariantMap{{"id", id}, {"priceUnits", priceUnits}});
    // The balance is fixed at 700 and the earned units are worked out from it, so that earned
    // minus spent still equals the balance. Two ids at 40 units give 80 spent and 780 earned; an
    // empty list gives 0 spent and 700 earned.
    const qint64 spent = priceUnits * ids.size();
    set(QStringLiteral("account.schemePurchases"), purchases);
    set(QStringLiteral("account.spentRevezUnits"), spent);
    set(QStringLiteral("account.earnedRevezUnits"), spent + 700);
    return set(QStringLiteral("account.balanceRevezUnits"), 700);
}

RewardDocs &RewardDocs::withCarried(const QStringList &ids)
{
    return set(QStringLiteral("account.carriedCosmeticIds"), ids);
}

RewardDocs &RewardDocs::set(const QString &path, const QVariant &value)
{
    // The value is normalised before it is stored, so a later read from the document sees parsed
    // types. An invalid variant is stored as it is, which is not the same as removing the key.
    const QVariant stored = normalised(value);
    editAt(m_document, path.split(QLatin1Char('.')), [&](QVariantMap &map, const QString &key) { map.insert(key, stored); });
    return *this;
}

RewardDocs &RewardDocs::remove(const QString &path)
{
    editAt(m_document, path.split(QLatin1Char('.')), [](QVariantMap &map, const QString &key) { map.remove(key); });
    return *this;
}

QVariantMap RewardDocs::map() const
{
    // The whole document is normalised again, because the default account is built from plain ints
    // and only values that went through set() were converted.
    return normalised(m_document).toMap();
}

QByteArray RewardDocs::text() const
{
    return ExactJson::write(m_document);
}

QVariantMap RewardDocs::memoryBoard(const RewardAccountSnapshot &account, int pairs, const QString &sessionId)
{
    // The list holds the pair number of each card, with the second half repeating the first, so
    // the partner of card i in the first half is card i + pairs. Two pairs give 0, 1, 0, 1, with
    // partners at 0 and 2 and at 1 and 3.
    QVariantList board;
    for (int round = 0; round < 2; ++round) {
        for (int pair = 0; pair < pairs; ++pair)
            board.append(pair);
    }
    // The times are far above the int range and need qint64; they lie 600000 ms, or ten minutes,
    // apart. Without a policy the fingerprint falls back to an empty string.
    const QVariantMap answer{
        {"sessionId", sessionId},
        {"level", 3},
        {"cardMode", "pictures"},
        {"accountId", account.accountId()},
        {"schemeId", account.schemeId()},
        {"migrationId", account.migrationId()},
        {"policyFingerprint", account.policyFingerprint().value_or(QString())},
        {"issuedAtMs", qint64(1700000000000)},
        {"expiresAtMs", qint64(1700000600000)},
        {"board", board},
    };
    return normalised(answer).toMap();
}

QVariantMap RewardDocs::timedMemoryBoard(const RewardAccountSnapshot &account, const MemoryTimedChallenge &challenge,
                                         int track, int level, const QString &sessionId)
{
    // The untimed board supplies the ids, times and cards, and the timed fields are added on top.
    // Its "level" stays 3, as `track` and `level` go only into the stage binding.
    QVariantMap answer = memoryBoard(account, challenge.pairs(), sessionId);
    // One symbol for each pair, by the same formula as MissionDocs::pattern, so they differ for up
    // to 144 pairs. Pair 7 gives "cg2:1,1,0,0".
    QVariantList symbols;
    for (int i = 0; i < challenge.pairs(); ++i)
        symbols.append(QStringLiteral("cg2:%1,%2,%3,%4").arg(i % 6).arg(i / 6 % 2).arg(i / 12 % 4).arg(i / 48 % 3));
    answer.insert("challengeVersion", challenge.rulesVersion());
    answer.insert("challenge", challenge.toJson().toVariantMap());
    answer.insert("symbols", symbols);
    answer.insert("arcadeStage", QVariantMap{{"version", "arcade-stages-v3"}, {"game", "memory_match"}, {"track", track},
                                             {"level", level}, {"stage", challenge.phase()}});
    return normalised(answer).toMap();
}

QVariantMap RewardDocs::memoryFinish(const RewardDocs &updated, const QString &sessionId, qint64 xp, qint64 revezUnits,
                                     const std::optional<QVariantMap> &memoryChallenge)
{
    // The receipt's revision, balance and XP totals come from this snapshot, while `xp` and
    // `revezUnits` are copied as given. The caller must raise the account first, or the award and
    // the totals will not fit together.
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(updated.map(), updated.requestedId(), kTenant);
    const QString event = QStringLiteral("memory_") + sessionId;
    // Awarded and proposed units are the same number, so this receipt describes an award paid in
    // full. Event and reference share one id made from the session, such as
    // "memory_memory-session-1".
    const QVariantMap receipt{
        {"xpAwarded", xp},
        {"revezAwardedUnits", revezUnits},
        {"revezProposedUnits", revezUnits},
        {"accountRevision", account.revision()},
        {"balanceRevezUnits", account.balanceRevezUnits()},
        {"totalXp", account.totalXp()},
        {"lessonXp", account.lessonXp()},
        {"arcadeXp", account.arcadeXp()},
        {"revezSpentUnits", 0},
        {"eventId", event},
        {"referenceId", event},
        {"schemaVersion", 1},
        {"kind", "award"},
        {"source", "memory"},
        {"accountId", account.accountId()},
        {"schemeId", account.schemeId()},
        {"migrationId", account.migrationId()},
        {"policyId", account.policyId().value_or(QString())},
        {"policyFingerprint", account.policyFingerprint().value_or(QString())},
        {"reason", "eligible"},
    };
    QVariantMap answer{{"receipt", receipt}, {"rewardAccount", updated.map()}, {"replayed", false}};
    // Without a challenge the key is left out altogether, not set to null.
    if (memoryChallenge)
        answer.insert("memoryChallenge", *memoryChallenge);
    return normalised(answer).toMap();
}

QVariantMap RewardDocs::playedMemoryChallenge(const MemoryTimedChallenge &challenge, int moves, qint64 elapsedMs)
{
    // The stars are worked out by the challenge from the same moves and time that are reported, so
    // the three values agree.
    QVariantMap played{{"version", challenge.rulesVersion()},
                       {"policyFingerprint", challenge.policyFingerprint()},
                       {"step", challenge.step()},
                       {"elapsedMs", elapsedMs},
                       {"moves", moves},
                       {"stars", challenge.stars(moves, elapsedMs)}};
    // The phase is present only for rules that grow by phase; for the others the key is absent.
    if (challenge.growsByPhase())
        played.insert("phase", challenge.phase());
    return normalised(played).toMap();
}
