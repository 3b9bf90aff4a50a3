/*
 * Turns one player's saved Arcade journal into a state object and back into JSON text. Reading
 * checks the document's shape, version, size limits and owner before returning, and throws at the
 * first problem, so no half-filled state gets out. Writing joins the members by hand and reuses
 * the text of rounds and pending observations that are unchanged since the last write. Whatever
 * the writer emits must stay acceptable to the reader: the same member names, types and schema
 * version.
 */
#include "features/arcade/hub/platform/models/stored_arcade_state.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>

namespace {

const QString kJournalUnreadable = QStringLiteral("The saved Arcade journal could not be read.");
const QString kJournalVersion = QStringLiteral("This Arcade journal uses another version.");
// Also used when a list or digest map exceeds its limit, not just for a wrong player or a missing
// digest.
const QString kJournalOwner = QStringLiteral("Invalid saved Arcade owner.");
const QString kJournalProgress = QStringLiteral("Invalid saved Arcade progress.");

[[noreturn]] void wrongJournalType(const QString &key)
{
    throw TypeError(QStringLiteral("The saved Arcade journal holds no valid \"%1\".").arg(key));
}

// Matches only the order-keeping object type that the parser here produces; a plain QVariantMap
// does not count.
bool isObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<OrderedJsonObject>();
}

// Typed access to the journal's members. A missing member is an error only when required, but a
// member of the wrong type throws even when it is optional. That keeps damaged data from being
// taken for an empty list and then overwritten by the next write.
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
            // The error names the outer member, not the entry inside it that failed.
            if (value.typeId() != QMetaType::QString)
                wrongJournalType(key);
            map.insert(name, value.toString());
        }
        return map;
    }

    // The member must be present, though its list may be empty. Repeated texts collapse into one.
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

    // The integer test comes first, since toLongLong() would turn other values into a number.
    // Accepts 0 up to and including maxInteger; -1 or a fraction is refused.
    static qint64 counter(const QVariant &value)
    {
        if (!ExactJson::isInteger(value) || value.toLongLong() < 0
            || value.toLongLong() > ArcadeGameSession::maxInteger)
            throw FormatException(kJournalProgress);
        return value.toLongLong();
    }

    // A missing counter reads as 0; one that is present must pass the full check.
    qint64 counter(const QString &key) const { return has(key) ? counter(m_document.value(key)) : 0; }

    // Missing and null both mean no day, matching the null that write() stores. The text is not
    // checked to be a date.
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

// The models' fromJson takes a plain map, so member order is given up here. Pending observations
// do not go through this and keep theirs.
QVariantMap plainObject(const QVariant &item, const QString &key)
{
    if (!isObject(item))
        wrongJournalType(key);
    return item.value<OrderedJsonObject>().toVariantMap();
}

// A QSet iterates in no fixed order; sorting makes equal sets produce equal text.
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

QByteArray quoted(const QString &text)
{
    return ExactJson::write(QVariant(text));
}

// A map of texts as a JSON object, its keys in order.
template<typename Map>
QByteArray textObject(const Map &map)
{
    QStringList keys = map.keys();
    // Hash keys come in no fixed order, so they are sorted to give the same bytes for the same
    // content.
    keys.sort();
    QByteArray out;
    out.reserve(keys.size() * 96 + 2);
    out += '{';
    for (const QString &key : std::as_const(keys)) {
        // A size above 1 means something follows the opening brace, so the first entry gets no
        // leading comma: {"a":"x","b":"y"}.
        if (out.size() > 1)
            out += ',';
        out += quoted(key);
        out += ':';
        out += quoted(map.value(key));
    }
    out += '}';
    return out;
}

// The part's compact text, taken from `previous` when it was written from an equal value, and
// kept in `next` for the next write.
template<typename Value, typename Write>
QByteArray partText(const QHash<QString, std::pair<Value, QByteArray>> &previous,
                    QHash<QString, std::pair<Value, QByteArray>> &next, const QString &id, const Value &value,
                    Write write)
{
    const auto known = previous.constFind(id);
    // The id alone is not enough: a round changed under the same id compares unequal and is
    // written afresh. Reuse saves the JSON conversion, at the price of one comparison.
    QByteArray text = known != previous.cend() && known->first == value ? known->second : write(value);
    next.insert(id, {value, text});
    return text;
}

// A null variant is written out as JSON null, so the member is present even when there is no day.
QVariant dayValue(const std::optional<QString> &day)
{
    return day ? QVariant(*day) : QVariant::fromValue(nullptr);
}

} // namespace

// Throws FormatException for unreadable text, a wrong version, owner or counter, and TypeError for
// a member of the wrong type; the model parsers called here may add their own errors.
StoredArcadeState StoredArcadeState::read(const QByteArray &text, const QString &playerKey)
{
    const std::optional<QVariant> parsed = exact_json::parseKeepingOrder(text);
    if (!parsed || !isObject(*parsed))
        throw FormatException(kJournalUnreadable);
    const OrderedJsonObject document = parsed->value<OrderedJsonObject>();
    const JournalReader reader(document);
    // The version is checked before any other member, so a journal of another layout is reported
    // as such and not as damaged.
    const QVariant version = document.value(QStringLiteral("schemaVersion"));
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1)
        throw FormatException(kJournalVersion);

    StoredArcadeState state;
    for (const auto &[key, observation] : reader.object(QStringLiteral("learningPending"), false).entries()) {
        if (!isObject(observation))
            wrongJournalType(QStringLiteral("learningPending"));
        // The list keeps the stored order and the key set mirrors it; both must be filled
        // together, as in queueLearning().
        state.learningPending.append({key, observation.value<OrderedJsonObject>()});
        state.learningPendingKeys.insert(key);
    }
    state.learningDigests = reader.texts<QMap<QString, QString>>(QStringLiteral("learningDigests"), false);

    const QVariantList sessions = reader.list(QStringLiteral("sessions"), true);
    state.sessionDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("sessionDigests"), true);
    const QVariantList readingChecks = reader.list(QStringLiteral("assessmentResults"), false);
    state.assessmentDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("assessmentDigests"), false);
    const QVariantList batteryChecks = reader.list(QStringLiteral("batteryResults"), false);
    state.batteryDigests = reader.texts<QHash<QString, QString>>(QStringLiteral("batteryDigests"), false);
    // Limits are tested before the items are decoded, so an oversized journal is refused without
    // building its rounds. Exactly maxSessions rounds still pass.
    if (sessions.size() > maxSessions || readingChecks.size() > maxChecks || batteryChecks.size() > maxChecks
        || state.sessionDigests.size() > maxDigests || state.assessmentDigests.size() > maxDigests
        || state.batteryDigests.size() > maxDigests)
        throw FormatException(kJournalOwner);

    state.sessions.reserve(sessions.size());
    for (const QVariant &item : sessions) {
        ArcadeGameSession round = ArcadeGameSession::fromJson(plainObject(item, QStringLiteral("sessions")));
        // Each kept round needs a digest, but a digest needs no round: rounds s1 with digests s1
        // and s2 pass, rounds s1 and s2 with only s1 do not. The two check lists below follow the
        // same rule.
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
    for (const auto &[game, xp] : reader.object(QStringLiteral("practiceGameDayXp"), false).entries())
        state.practiceGameDayXp.insert(game, JournalReader::counter(xp));
    return state;
}

// Texts from the last write, each stored with the value it was made from so that a later change
// can be noticed. Rounds are found by session id, observations by their queue key.
struct StoredArcadeState::WrittenParts
{
    QHash<QString, std::pair<ArcadeGameSession, QByteArray>> rounds;
    QHash<QString, std::pair<OrderedJsonObject, QByteArray>> observations;
};

// Const for the state itself; only the cache of written parts changes.
QByteArray StoredArcadeState::write() const
{
    if (!written)
        written = std::make_shared<WrittenParts>();
    // Filled afresh on each write, so rounds and observations that left the state also leave the
    // cache. It replaces the old cache only at the end, so an exception on the way leaves the
    // earlier texts in place.
    WrittenParts next;
    next.rounds.reserve(sessions.size());
    next.observations.reserve(learningPending.size());

    QByteArray pending = "{";
    // Written in queue order and not sorted, since read() restores the queue in the order of the
    // members.
    for (const auto &[key, observation] : learningPending) {
        if (pending.size() > 1)
            pending += ',';
        pending += quoted(key);
        pending += ':';
        pending += partText(written->observations, next.observations, key, observation, [](const OrderedJsonObject &item) {
            return ExactJson::write(QVariant::fromValue(item));
        });
    }
    pending += '}';
    QByteArray rounds = "[";
    for (const ArcadeGameSession &round : sessions) {
        if (rounds.size() > 1)
            rounds += ',';
        rounds += partText(written->rounds, next.rounds, round.sessionId(), round, [](const ArcadeGameSession &item) {
            return ExactJson::write(QVariant::fromValue(item.toJson()));
        });
    }
    rounds += ']';
    const QByteArray roundDigests = textObject(sessionDigests);
    // QVariantMap keeps its keys sorted, which gives this object a fixed member order too.
    QVariantMap gameDayXp;
    for (auto it = practiceGameDayXp.cbegin(); it != practiceGameDayXp.cend(); ++it)
        gameDayXp.insert(it.key(), qlonglong(it.value()));
    QVariantList readingChecks;
    for (const QuickReadingCheckResult &check : assessmentResults)
        readingChecks.append(QVariant::fromValue(check.toJson()));
    QVariantList batteryChecks;
    for (const ArcadeAssessmentResult &check : batteryResults)
        batteryChecks.append(QVariant::fromValue(check.toJson()));

    // The document's members in their stored order; written by hand so the large parts are joined
    // as texts instead of being built into one value first.
    QByteArray out;
    // The extra 65536 bytes are room for the smaller members, not a limit; the array grows if they
    // need more.
    out.reserve(pending.size() + rounds.size() + roundDigests.size() + 65536);
    out += '{';
    // The name goes in without escaping, so it must be a plain literal; the text must already be
    // valid JSON.
    const auto member = [&out](const char *key, const QByteArray &text) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        out += text;
    };
    const auto number = [](qint64 value) { return QByteArray::number(value); };
    // Must match the version that read() accepts, or the journal just written could not be loaded
    // again.
    member("schemaVersion", "1");
    member("learningPending", pending);
    member("learningDigests", textObject(learningDigests));
    member("profile", ExactJson::write(QVariant::fromValue(profile.toJson())));
    member("sessions", rounds);
    member("sessionDigests", roundDigests);
    member("practiceXp", number(practiceXp));
    member("achievements", ExactJson::write(sortedTexts(achievements)));
    member("claimedChallenges", ExactJson::write(sortedTexts(claimedChallenges)));
    member("currentStreak", number(currentStreak));
    member("bestStreak", number(bestStreak));
    member("lastPlayDay", ExactJson::write(dayValue(lastPlayDay)));
    member("practiceDay", ExactJson::write(dayValue(practiceDay)));
    member("practiceDayXp", number(practiceDayXp));
    member("practiceGameDayXp", ExactJson::write(gameDayXp));
    member("assessmentResults", ExactJson::write(readingChecks));
    member("assessmentDigests", textObject(assessmentDigests));
    member("batteryResults", ExactJson::write(batteryChecks));
    member("batteryDigests", textObject(batteryDigests));
    out += '}';
    *written = std::move(next);
    return out;
}

// The key must not be queued yet: nothing here checks, and a repeat would put the same member name
// twice into the written object. learningPendingKeys answers that question without a walk through
// the list.
void StoredArcadeState::queueLearning(const QString &key, const OrderedJsonObject &observation)
{
    learningPending.append({key, observation});
    learningPendingKeys.insert(key);
    learningChanged = true;
}
