/*
 * Converts one player's Arcade journal between JSON bytes and a StoredArcadeState. Reading parses
 * the text with its key order kept, insists on schema version 1, takes typed values through
 * JournalReader, checks list sizes, and only then rebuilds the records and checks that each
 * belongs to the given player. A failed check throws, so a caller gets a whole state or an
 * exception, not a half-filled one. Writing emits the keys that reading looks for, with sets
 * sorted and hash maps ordered by key, so equal contents come out in the same order. The two
 * directions share key names and value shapes, so a change to one needs the matching change in the
 * other.
 */
#include "arcade/platform/models/stored_arcade_state.h"

#include "core/app_exception.h"
#include "utils/exact_json.h"
#include "utils/exact_json_order.h"

#include <QVariantList>

#include <algorithm>

namespace {

const QString kJournalUnreadable = QStringLiteral("The saved Arcade journal could not be read.");
const QString kJournalVersion = QStringLiteral("This Arcade journal uses another version.");
const QString kJournalOwner = QStringLiteral("Invalid saved Arcade owner.");
const QString kJournalProgress = QStringLiteral("Invalid saved Arcade progress.");

// Callers use this as a bare statement and then go on to use the value, so it has to throw on
// every call.
[[noreturn]] void wrongJournalType(const QString &key)
{
    throw TypeError(QStringLiteral("The saved Arcade journal holds no valid \"%1\".").arg(key));
}

// The type match is exact: a QVariantMap with the same keys does not count as an object here.
bool isObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<OrderedJsonObject>();
}

// Reads top-level values by key. An absent optional key gives an empty value or 0, but a key that
// is present with the wrong type throws even when it is optional, so damage is not mistaken for an
// older journal without that field.
class JournalReader
{
public:
    explicit JournalReader(OrderedJsonObject document) : m_document(std::move(document)) {}

    bool has(const QString &key) const { return m_document.contains(key); }

    OrderedJsonObject object(const QString &key, bool required) const
    {
        if (!has(key)) {
            if (required)
                wrongJournalType(key);
            return {};
        }
        const QVariant value = m_document.value(key);
        if (!isObject(value))
            wrongJournalType(key);
        return value.value<OrderedJsonObject>();
    }

    QVariantList list(const QString &key, bool required) const
    {
        if (!has(key)) {
            if (required)
                wrongJournalType(key);
            return {};
        }
        const QVariant value = m_document.value(key);
        // The type is tested first because toList() on a value that is no list just returns an
        // empty list, which would hide the damage.
        if (value.typeId() != QMetaType::QVariantList)
            wrongJournalType(key);
        return value.toList();
    }

    // An object of texts.
    template<typename Map>
    Map texts(const QString &key, bool required) const
    {
        Map map;
        for (const auto &[name, value] : object(key, required).entries()) {
            // The error names the outer key, such as "sessionDigests", and not the entry that
            // holds the bad value.
            if (value.typeId() != QMetaType::QString)
                wrongJournalType(key);
            map.insert(name, value.toString());
        }
        return map;
    }

    // The key is required. Repeated texts collapse, so ["a","a"] gives a set of one.
    QSet<QString> textSet(const QString &key) const
    {
        QSet<QString> set;
        for (const QVariant &value : list(key, true)) {
            if (value.typeId() != QMetaType::QString)
                wrongJournalType(key);
            set.insert(value.toString());
        }
        return set;
    }

    // Static so that it can also check values nested below the top level, as in practiceGameDayXp.
    // The integer test comes first because toLongLong() would turn the text "12" into 12. Zero and
    // maxInteger themselves are accepted; anything outside raises the progress error instead of
    // the wrong-type one.
    static qint64 counter(const QVariant &value)
    {
        if (!ExactJson::isInteger(value) || value.toLongLong() < 0
            || value.toLongLong() > ArcadeGameSession::maxInteger)
            throw FormatException(kJournalProgress);
        return value.toLongLong();
    }

    qint64 counter(const QString &key) const { return has(key) ? counter(m_document.value(key)) : 0; }

    // An absent key and a JSON null both mean that there is no day. The text is returned as it
    // stands, with no check that it is a date.
    std::optional<QString> day(const QString &key) const
    {
        if (!has(key) || ExactJson::isNull(m_document.value(key)))
            return std::nullopt;
        if (m_document.value(key).typeId() != QMetaType::QString)
            wrongJournalType(key);
        return m_document.value(key).toString();
    }

private:
    OrderedJsonObject m_document;
};

// The record classes parse from a QVariantMap, so the object is converted here and its saved key
// order is given up.
QVariantMap plainObject(const QVariant &item, const QString &key)
{
    if (!isObject(item))
        wrongJournalType(key);
    return item.value<OrderedJsonObject>().toVariantMap();
}

// QSet iteration order can differ between runs, so the texts are sorted to make the same set give
// the same list.
QVariantList sortedTexts(const QSet<QString> &set)
{
    QStringList texts(set.cbegin(), set.cend());
    texts.sort();
    QVariantList list;
    list.reserve(texts.size());
    for (const QString &text : std::as_const(texts))
        list.append(text);
    return list;
}

// QVariantMap orders by key, so digests held in a QHash are also written in a fixed order.
template<typename Map>
QVariantMap textObject(const Map &map)
{
    QVariantMap object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// No day is stored as an explicit null, so the key stays in the document and day() reads it back
// as none.
QVariant dayValue(const std::optional<QString> &day)
{
    return day ? QVariant(*day) : QVariant::fromValue(nullptr);
}

} // namespace

// Throws FormatException for unreadable text, another version, broken limits, foreign records or
// bad counters, and TypeError for a value of the wrong type. The record classes' own fromJson may
// stop the read as well.
StoredArcadeState StoredArcadeState::read(const QByteArray &text, const QString &playerKey)
{
    const std::optional<QVariant> parsed = exact_json::parseKeepingOrder(text);
    if (!parsed || !isObject(*parsed))
        throw FormatException(kJournalUnreadable);
    const OrderedJsonObject document = parsed->value<OrderedJsonObject>();
    const JournalReader reader(document);
    // The version is settled before any other field is read, so a journal with a different layout
    // is refused for its version and not for whichever field happens to differ.
    const QVariant version = document.value(QStringLiteral("schemaVersion"));
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1)
        throw FormatException(kJournalVersion);

    StoredArcadeState state;
    // The list keeps the saved order and the key set mirrors it for lookup, so both are filled
    // together. Unlike queueLearning(), loading does not raise learningChanged.
    for (const auto &[key, observation] : reader.object(QStringLiteral("learningPending"), false).entries()) {
        if (!isObject(observation))
            wrongJournalType(QStringLiteral("learningPending"));
        state.learningPending.append({key, observation.value<OrderedJsonObject>()});
        state.learningPendingKeys.insert(key);
    }
    state.learningDigests = reader.texts<QMap<QString, QString>>(QStringLiteral("learningDigests"), false);

    // Rounds and their digests are required, while the two kinds of checks and their digests may
    // be absent. The pairs still depend on each other: one entry in batteryResults with no
    // batteryDigests key reads as an empty digest map and fails the owner check below.
    const QVariantList sessions = reader.list(QStringLiteral("sessions"), true);
    state.sessionDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("sessionDigests"), true);
    const QVariantList readingChecks = reader.list(QStringLiteral("assessmentResults"), false);
    state.assessmentDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("assessmentDigests"), false);
    const QVariantList batteryChecks = reader.list(QStringLiteral("batteryResults"), false);
    state.batteryDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("batteryDigests"), false);
    // Sizes are tested before any record is rebuilt, so an oversized journal is refused without
    // parsing its records. A size equal to its limit passes.
    if (sessions.size() > maxSessions || readingChecks.size() > maxChecks || batteryChecks.size() > maxChecks
        || state.sessionDigests.size() > maxDigests || state.assessmentDigests.size() > maxDigests
        || state.batteryDigests.size() > maxDigests)
        throw FormatException(kJournalOwner);

    state.sessions.reserve(sessions.size());
    for (const QVariant &item : sessions) {
        ArcadeGameSession round = ArcadeGameSession::fromJson(plainObject(item, QStringLiteral("sessions")));
        // A record needs this player's key and a digest under its id. The reverse is not required:
        // a digest whose round is no longer in the list is accepted, which is why digests have a
        // limit of their own.
        if (round.playerId() != playerKey || !state.sessionDigests.contains(round.sessionId()))
            throw FormatException(kJournalOwner);
        state.sessions.append(std::move(round));
    }
    for (const QVariant &item : readingChecks) {
        QuickReadingCheckResult check =
            QuickReadingCheckResult::fromJson(plainObject(item, QStringLiteral("assessmentResults")));
        if (check.session().playerId() != playerKey || !state.assessmentDigests.contains(check.session().sessionId()))
            throw FormatException(kJournalOwner);
        state.assessmentResults.append(std::move(check));
    }
    for (const QVariant &item : batteryChecks) {
        ArcadeAssessmentResult check = ArcadeAssessmentResult::fromJson(plainObject(item, QStringLiteral("batteryResults")));
        // Battery results are matched to digests by result id, where the two lists above use a
        // session id.
        if (check.playerId() != playerKey || !state.batteryDigests.contains(check.resultId()))
            throw FormatException(kJournalOwner);
        state.batteryResults.append(std::move(check));
    }

    state.profile = ArcadeProfile::fromJson(reader.object(QStringLiteral("profile"), true).toVariantMap());
    state.practiceXp = reader.counter(QStringLiteral("practiceXp"));
    state.currentStreak = reader.counter(QStringLiteral("currentStreak"));
    state.bestStreak = reader.counter(QStringLiteral("bestStreak"));
    state.practiceDayXp = reader.counter(QStringLiteral("practiceDayXp"));
    state.achievements = reader.textSet(QStringLiteral("achievements"));
    state.claimedChallenges = reader.textSet(QStringLiteral("claimedChallenges"));
    state.lastPlayDay = reader.day(QStringLiteral("lastPlayDay"));
    state.practiceDay = reader.day(QStringLiteral("practiceDay"));
    // The nested values go through the same range check as the top-level counters, so one bad game
    // entry refuses the whole journal.
    for (const auto &[game, xp] : reader.object(QStringLiteral("practiceGameDayXp"), false).entries())
        state.practiceGameDayXp.insert(game, JournalReader::counter(xp));
    return state;
}

// Nothing is validated here, yet read() refuses more than maxSessions rounds, maxChecks checks of
// either kind or maxDigests digests per map. Whoever fills these containers must keep to those
// limits, or the written journal cannot be loaded again.
QByteArray StoredArcadeState::write() const
{
    OrderedJsonObject pending;
    // Pending observations are written in queue order, which the order-keeping parse restores on
    // the next load.
    for (const auto &[key, observation] : learningPending)
        pending.appendNew(key, QVariant::fromValue(observation));
    QVariantList rounds;
    rounds.reserve(sessions.size());
    for (const ArcadeGameSession &round : sessions)
        rounds.append(QVariant::fromValue(round.toJson()));
    QVariantMap gameDayXp;
    for (auto it = practiceGameDayXp.cbegin(); it != practiceGameDayXp.cend(); ++it)
        gameDayXp.insert(it.key(), qlonglong(it.value()));
    QVariantList readingChecks;
    for (const QuickReadingCheckResult &check : assessmentResults)
        readingChecks.append(QVariant::fromValue(check.toJson()));
    QVariantList batteryChecks;
    for (const ArcadeAssessmentResult &check : batteryResults)
        batteryChecks.append(QVariant::fromValue(check.toJson()));

    OrderedJsonObject document;
    // Has to equal the version that read() accepts.
    document.insert(QStringLiteral("schemaVersion"), qlonglong(1));
    document.insert(QStringLiteral("learningPending"), QVariant::fromValue(pending));
    document.insert(QStringLiteral("learningDigests"), textObject(learningDigests));
    document.insert(QStringLiteral("profile"), QVariant::fromValue(profile.toJson()));
    document.insert(QStringLiteral("sessions"), rounds);
    document.insert(QStringLiteral("sessionDigests"), textObject(sessionDigests));
    document.insert(QStringLiteral("practiceXp"), qlonglong(practiceXp));
    document.insert(QStringLiteral("achievements"), sortedTexts(achievements));
    document.insert(QStringLiteral("claimedChallenges"), sortedTexts(claimedChallenges));
    document.insert(QStringLiteral("currentStreak"), qlonglong(currentStreak));
    document.insert(QStringLiteral("bestStreak"), qlonglong(bestStreak));
    document.insert(QStringLiteral("lastPlayDay"), dayValue(lastPlayDay));
    document.insert(QStringLiteral("practiceDay"), dayValue(practiceDay));
    document.insert(QStringLiteral("practiceDayXp"), qlonglong(practiceDayXp));
    document.insert(QStringLiteral("practiceGameDayXp"), gameDayXp);
    document.insert(QStringLiteral("assessmentResults"), readingChecks);
    document.insert(QStringLiteral("assessmentDigests"), textObject(assessmentDigests));
    document.insert(QStringLiteral("batteryResults"), batteryChecks);
    document.insert(QStringLiteral("batteryDigests"), textObject(batteryDigests));
    return ExactJson::write(QVariant::fromValue(document));
}

// Updates the list, its key set and the changed flag together. A key that is already queued gets a
// second list entry while the set stays the same, so a caller that wants one entry per key must
// look in learningPendingKeys first.
void StoredArcadeState::queueLearning(const QString &key, const OrderedJsonObject &observation)
{
    learningPending.append({key, observation});
    learningPendingKeys.insert(key);
    learningChanged = true;
}
