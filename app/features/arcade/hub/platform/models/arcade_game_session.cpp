/*
 * Turns finished rounds into JSON and back, and answers questions about one round. Reading goes
 * through a helper that checks JSON types and ranges and throws at the first broken rule, so the
 * order of the checks decides which message a caller sees. The constructor removes repeated map
 * keys, and the equality test relies on that. Writing puts unknown numbers out as null, which
 * reading takes as absent. The constructor itself checks no ranges; only the JSON path does.
 */
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <algorithm>
#include <cmath>

namespace {

// Each sentence is shared by several checks, so the text alone does not tell which field failed.
const QString kRoundIncompletePack = QStringLiteral("Incomplete Skill Pack activity.");
const QString kRoundInvalidMetric = QStringLiteral("Invalid Arcade session metric.");
const QString kRoundInvalidContent = QStringLiteral("Invalid Arcade content language or version.");
const QString kRoundInvalidChronology = QStringLiteral("Invalid Arcade session chronology or accuracy.");
const QString kRoundInvalidIndicators = QStringLiteral("Invalid Arcade skill indicators.");
const QString kRoundInvalidCounts = QStringLiteral("Invalid Arcade session counts.");
const QString kRoundInvalidIdentity = QStringLiteral("Invalid Arcade session identity.");

// Typed access to one JSON object. The static tests only answer yes or no, while the reading
// methods throw FormatException, so fromJson() can choose its own message where a field needs one.
class ArcadeRoundReader
{
public:
    explicit ArcadeRoundReader(const QVariantMap &map) : m_map(map) {}

    // Missing, JSON null, or a value of no type at all.
    bool absent(const QString &key) const
    {
        // All three cases count as absent so that a null written by toJson() for an unknown number
        // reads back as no value rather than as a wrong type.
        const auto it = m_map.constFind(key);
        return it == m_map.cend() || !it->isValid() || ExactJson::isNull(*it);
    }

    // A missing key gives an invalid QVariant, which fails the type tests below; required fields
    // can therefore be tested without calling absent() first.
    QVariant value(const QString &key) const { return m_map.value(key); }

    static bool isNumber(const QVariant &value)
    {
        if (ExactJson::isInteger(value))
            return true;
        // Infinity and NaN are refused, because they would slip past or distort the range
        // comparisons made later.
        return value.typeId() == QMetaType::Double && std::isfinite(value.toDouble());
    }

    static bool isWholeNumber(const QVariant &value)
    {
        // A real is refused even when it has no fraction, so 3.0 held as a double is not a whole
        // number here. Both 0 and maxInteger are accepted.
        if (!ExactJson::isInteger(value))
            return false;
        const qint64 number = value.toLongLong();
        return number >= 0 && number <= ArcadeGameSession::maxInteger;
    }

    static bool isTextOfLength(const QVariant &value, qsizetype longest)
    {
        // The type is tested before toString(), since QVariant would also convert a number to
        // text. The length counts UTF-16 units, and an empty text fails.
        if (value.typeId() != QMetaType::QString)
            return false;
        const qsizetype length = value.toString().size();
        return length >= 1 && length <= longest;
    }

    ArcadeTime time(const QString &key) const
    {
        // Times have no fallback: a missing key, a value that is not text and a text the parser
        // rejects all end in the same exception, which names the key.
        const QVariant text = value(key);
        std::optional<ArcadeTime> moment;
        if (text.typeId() == QMetaType::QString)
            moment = ArcadeTimeText::parse(text.toString());
        if (!moment)
            throw FormatException(QStringLiteral("Invalid date format: ") + key);
        return *moment;
    }

    // A whole number in range, or `fallback` when absent; anything else breaks `message`.
    qint64 wholeNumber(const QString &key, qint64 fallback, const QString &message) const
    {
        // Only absence leads to the fallback. A value that is present but negative, too large or
        // of another type throws instead of being replaced, and the fallback itself is not
        // range-checked.
        if (absent(key))
            return fallback;
        const QVariant number = value(key);
        if (!isWholeNumber(number))
            throw FormatException(message);
        return number.toLongLong();
    }

    std::optional<qint64> optionalWholeNumber(const QString &key) const
    {
        if (absent(key))
            return std::nullopt;
        // The 0 is never returned, because absence was handled just above; it only fills the
        // parameter.
        return wholeNumber(key, 0, kRoundInvalidMetric);
    }

    std::optional<double> optionalNonNegative(const QString &key) const
    {
        if (absent(key))
            return std::nullopt;
        const QVariant number = value(key);
        // Integers and reals are both accepted and end up as a double. There is no upper limit
        // here, so a caller that needs one, as accuracy does, must test it.
        if (!isNumber(number) || number.toDouble() < 0)
            throw FormatException(kRoundInvalidMetric);
        return number.toDouble();
    }

    // A text, or `fallback` when absent; any other value breaks `message`.
    QString text(const QString &key, const QString &fallback, const QString &message) const
    {
        // An empty text that is present is kept as it is; the fallback does not replace it.
        if (absent(key))
            return fallback;
        if (value(key).typeId() != QMetaType::QString)
            throw FormatException(message);
        return value(key).toString();
    }

    // An object of at most 40 finite numbers; the checked values in the map's order.
    QVariantMap indicators(const QString &key) const
    {
        // An absent object counts as an empty one. Values are only tested for being finite
        // numbers, so negative ones pass; the 0 to 1 range of skill results is tested in
        // fromJson().
        if (absent(key))
            return {};
        const QVariant object = value(key);
        if (object.typeId() != QMetaType::QVariantMap)
            throw FormatException(kRoundInvalidIndicators);
        const QVariantMap map = object.toMap();
        if (map.size() > ArcadeGameSession::maxMapEntries)
            throw FormatException(kRoundInvalidIndicators);
        for (const QVariant &entry : map) {
            if (!isNumber(entry))
                throw FormatException(kRoundInvalidIndicators);
        }
        return map;
    }

private:
    // A reference, not a copy: the map must outlive the reader. In fromJson() the reader is a
    // local and the map is the caller's argument, so this holds.
    const QVariantMap &m_map;
};

// Gives JSON null for an unknown number, so that it stays distinct from a measured 0. The cast
// picks the 64-bit integer type QVariant stores, keeping the value an integer in the output.
QVariant jsonNumber(const std::optional<qint64> &value)
{
    return value ? QVariant(static_cast<qlonglong>(*value)) : QVariant::fromValue(nullptr);
}

QVariant jsonNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

// Compares each entry with those after it and folds later duplicates into the first one. For
// example, (a,1), (b,2), (a,3) becomes (a,3), (b,2). The cost is quadratic, which stays small for
// maps within the reader's limit of 40 entries.
template<typename Value>
QList<std::pair<QString, Value>> withUniqueKeys(QList<std::pair<QString, Value>> entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        for (qsizetype j = i + 1; j < entries.size();) {
            if (entries.at(j).first == entries.at(i).first) {
                entries[i].second = entries.at(j).second;
                // After a removal the next entry slides into position j, so j must not advance or
                // that entry would be skipped.
                entries.removeAt(j);
            } else {
                ++j;
            }
        }
    }
    return entries;
}

// The types are compared first, so an integer 1 and a real 1.0 differ. Integers are then compared
// as 64-bit values, not through double, which could make two large neighbours look equal.
bool sameMetric(const QVariant &left, const QVariant &right)
{
    if (left.typeId() != right.typeId())
        return false;
    return ExactJson::isInteger(left) ? left.toLongLong() == right.toLongLong() : left.toDouble() == right.toDouble();
}

// Looks up every left entry on the right, ignoring order. Equal sizes make the one-way search
// sufficient only because keys are unique on both sides, as the constructor ensures; with repeated
// keys, unequal lists could match.
template<typename Value, typename Same>
bool sameEntries(const QList<std::pair<QString, Value>> &left, const QList<std::pair<QString, Value>> &right,
                 Same same)
{
    if (left.size() != right.size())
        return false;
    for (const auto &entry : left) {
        const auto match =
            std::find_if(right.cbegin(), right.cend(), [&](const auto &other) { return other.first == entry.first; });
        if (match == right.cend() || !same(entry.second, match->second))
            return false;
    }
    return true;
}

} // namespace

// Stores the values as given, without range checks; callers that build a round directly answer for
// its ranges. Only the two maps are altered, by merging repeated keys, which sameEntries() depends
// on. The initialisers follow the declaration order of the fields.
ArcadeGameSession::ArcadeGameSession(QString sessionId, QString playerId, QString gameId,
                                     std::optional<ArcadePackActivity> pack, ArcadeTime startedAt,
                                     ArcadeTime completedAt, qint64 durationMs, int difficulty, qint64 correct,
                                     qint64 incorrect, qint64 attempts, std::optional<qint64> level,
                                     std::optional<qint64> score, std::optional<qint64> omissionErrors,
                                     std::optional<qint64> commissionErrors, std::optional<qint64> highestStreak,
                                     std::optional<double> accuracy, std::optional<double> reactionTimeMean,
                                     std::optional<double> reactionTimeMedian,
                                     std::optional<double> reactionTimeVariability, qint64 practiceXp,
                                     qint64 xpEarned, qint64 revezEarnedUnits, ArcadeSkillResults skillResults,
                                     ArcadeExtraMetrics extraMetrics, QString appVersion, QString deviceType,
                                     QString measurementVersion, QString language, QString contentVersion)
    : m_sessionId(std::move(sessionId))
    , m_playerId(std::move(playerId))
    , m_gameId(std::move(gameId))
    , m_pack(std::move(pack))
    , m_startedAt(startedAt)
    , m_completedAt(completedAt)
    , m_durationMs(durationMs)
    , m_difficulty(difficulty)
    , m_correct(correct)
    , m_incorrect(incorrect)
    , m_attempts(attempts)
    , m_level(level)
    , m_score(score)
    , m_omissionErrors(omissionErrors)
    , m_commissionErrors(commissionErrors)
    , m_highestStreak(highestStreak)
    , m_accuracy(accuracy)
    , m_reactionTimeMean(reactionTimeMean)
    , m_reactionTimeMedian(reactionTimeMedian)
    , m_reactionTimeVariability(reactionTimeVariability)
    , m_practiceXp(practiceXp)
    , m_xpEarned(xpEarned)
    , m_revezEarnedUnits(revezEarnedUnits)
    , m_skillResults(withUniqueKeys(std::move(skillResults)))
    , m_extraMetrics(withUniqueKeys(std::move(extraMetrics)))
    , m_appVersion(std::move(appVersion))
    , m_deviceType(std::move(deviceType))
    , m_measurementVersion(std::move(measurementVersion))
    , m_language(std::move(language))
    , m_contentVersion(std::move(contentVersion))
{
}

// This and the next two accessors read the same optional, so for one round they all hold a value
// or are all empty.
std::optional<QString> ArcadeGameSession::packId() const
{
    return m_pack ? std::optional<QString>(m_pack->packId) : std::nullopt;
}

std::optional<QString> ArcadeGameSession::packSessionId() const
{
    return m_pack ? std::optional<QString>(m_pack->packSessionId) : std::nullopt;
}

std::optional<qint64> ArcadeGameSession::packActivityIndex() const
{
    return m_pack ? std::optional<qint64>(m_pack->packActivityIndex) : std::nullopt;
}

// A linear search in the stored order; an unknown skill gives no value, which differs from a
// recorded result of 0.
std::optional<double> ArcadeGameSession::skillResult(const QString &skill) const
{
    for (const auto &[key, value] : m_skillResults) {
        if (key == skill)
            return value;
    }
    return std::nullopt;
}

QVariant ArcadeGameSession::extraMetric(const QString &name) const
{
    for (const auto &[key, value] : m_extraMetrics) {
        if (key == name)
            return value;
    }
    return {};
}

bool ArcadeGameSession::extraMetricIs(const QString &name, double value) const
{
    const QVariant metric = extraMetric(name);
    // The validity test is needed because an invalid QVariant converts to 0.0, so without it a
    // missing metric would seem to equal 0. The comparison is exact, with no tolerance.
    return metric.isValid() && metric.toDouble() == value;
}

std::optional<double> ArcadeGameSession::measuredAccuracy() const
{
    // Tests presence, not size, so a recorded accuracy of 0.0 is used and not recomputed. Without
    // one, 7 correct out of 10 attempts gives 0.7. Testing the attempts first avoids a division by
    // zero.
    if (m_accuracy)
        return m_accuracy;
    if (m_attempts > 0)
        return static_cast<double>(m_correct) / static_cast<double>(m_attempts);
    return std::nullopt;
}

QString ArcadeGameSession::comparisonKey() const
{
    // A round of game "g" at difficulty 3 with the reader's default texts gives
    // "g:3:en:arcade-content-v1:arcade-indicators-v1". A change to any of the five parts puts the
    // round in another group.
    return QStringList{m_gameId, QString::number(m_difficulty), m_language, m_contentVersion, m_measurementVersion}.join(
        QLatin1Char(':'));
}

// Insertion order is the order of the keys in the result. The key names must match those in
// fromJson(), which treats a key it cannot find as absent and so may silently use a default.
OrderedJsonObject ArcadeGameSession::toJson() const
{
    OrderedJsonObject json;
    // The three keys are left out together for a round without a pack. fromJson() refuses a
    // partial set, so they must also be written together.
    if (m_pack) {
        json.insert(QStringLiteral("packId"), m_pack->packId);
        json.insert(QStringLiteral("packSessionId"), m_pack->packSessionId);
        json.insert(QStringLiteral("packActivityIndex"), static_cast<qlonglong>(m_pack->packActivityIndex));
    }
    json.insert(QStringLiteral("sessionId"), m_sessionId);
    json.insert(QStringLiteral("playerId"), m_playerId);
    json.insert(QStringLiteral("gameId"), m_gameId);
    json.insert(QStringLiteral("startedAt"), ArcadeTimeText::write(m_startedAt));
    json.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(m_completedAt));
    json.insert(QStringLiteral("durationMs"), static_cast<qlonglong>(m_durationMs));
    json.insert(QStringLiteral("difficulty"), static_cast<qlonglong>(m_difficulty));
    json.insert(QStringLiteral("correct"), static_cast<qlonglong>(m_correct));
    json.insert(QStringLiteral("incorrect"), static_cast<qlonglong>(m_incorrect));
    json.insert(QStringLiteral("attempts"), static_cast<qlonglong>(m_attempts));
    // Unlike the pack keys, these optional numbers always have a key, with null when unknown.
    json.insert(QStringLiteral("level"), jsonNumber(m_level));
    json.insert(QStringLiteral("score"), jsonNumber(m_score));
    json.insert(QStringLiteral("accuracy"), jsonNumber(m_accuracy));
    json.insert(QStringLiteral("reactionTimeMean"), jsonNumber(m_reactionTimeMean));
    json.insert(QStringLiteral("reactionTimeMedian"), jsonNumber(m_reactionTimeMedian));
    json.insert(QStringLiteral("reactionTimeVariability"), jsonNumber(m_reactionTimeVariability));
    json.insert(QStringLiteral("omissionErrors"), jsonNumber(m_omissionErrors));
    json.insert(QStringLiteral("commissionErrors"), jsonNumber(m_commissionErrors));
    json.insert(QStringLiteral("highestStreak"), jsonNumber(m_highestStreak));
    json.insert(QStringLiteral("practiceXp"), static_cast<qlonglong>(m_practiceXp));
    json.insert(QStringLiteral("xpEarned"), static_cast<qlonglong>(m_xpEarned));
    json.insert(QStringLiteral("revezEarnedUnits"), static_cast<qlonglong>(m_revezEarnedUnits));
    // Nested objects keep the order of the round's own lists. Since those hold unique keys, no
    // insert here meets a key already present.
    OrderedJsonObject skills;
    for (const auto &[key, value] : m_skillResults)
        skills.insert(key, value);
    json.insert(QStringLiteral("skillResults"), QVariant::fromValue(skills));
    OrderedJsonObject metrics;
    for (const auto &[key, value] : m_extraMetrics)
        metrics.insert(key, value);
    json.insert(QStringLiteral("extraMetrics"), QVariant::fromValue(metrics));
    json.insert(QStringLiteral("appVersion"), m_appVersion);
    json.insert(QStringLiteral("deviceType"), m_deviceType);
    json.insert(QStringLiteral("measurementVersion"), m_measurementVersion);
    json.insert(QStringLiteral("language"), m_language);
    json.insert(QStringLiteral("contentVersion"), m_contentVersion);
    return json;
}

// Runs numbered checks and builds the round only after all have passed, so a failure leaves
// nothing half-read. With several faults in one map the earliest step decides the message, so
// moving a step changes what callers see. For example, an unknown language together with an
// accuracy of 1.2 reports the content message, because step 4 comes before step 5.
ArcadeGameSession ArcadeGameSession::fromJson(const QVariantMap &map)
{
    const ArcadeRoundReader read(map);
    const QString packIdKey = QStringLiteral("packId");
    const QString packSessionIdKey = QStringLiteral("packSessionId");
    const QString packIndexKey = QStringLiteral("packActivityIndex");

    // 1. The pack fields travel together.
    const bool inPack = !read.absent(packIdKey) || !read.absent(packSessionIdKey) || !read.absent(packIndexKey);
    // One present pack field makes all three required. The index only has to be an integer at this
    // point; its range is tested in step 8, so -1 passes here and is refused there with the metric
    // message.
    if (inPack
        && (read.absent(packIdKey) || read.absent(packSessionIdKey) || !ExactJson::isInteger(read.value(packIndexKey))))
        throw FormatException(kRoundIncompletePack);

    // 2. Times.
    const ArcadeTime startedAt = read.time(QStringLiteral("startedAt"));
    const ArcadeTime completedAt = read.time(QStringLiteral("completedAt"));

    // 3. Accuracy is a number not below 0; above 1 is a chronology breach (step 5).
    const std::optional<double> accuracy = read.optionalNonNegative(QStringLiteral("accuracy"));

    // 4. Content.
    const QString languageKey = QStringLiteral("language");
    const QString contentKey = QStringLiteral("contentVersion");
    // Rounds stored without a language or content version take these defaults. A null counts as
    // absent too, but an empty text does not and is refused below.
    const QVariant language = read.absent(languageKey) ? QVariant(QStringLiteral("en")) : read.value(languageKey);
    const QVariant contentVersion =
        read.absent(contentKey) ? QVariant(QStringLiteral("arcade-content-v1")) : read.value(contentKey);
    // The language must match exactly, including case. The type test comes first because
    // toString() would convert other kinds of value.
    if (language.typeId() != QMetaType::QString
        || (language.toString() != QLatin1String("en") && language.toString() != QLatin1String("af"))
        || !ArcadeRoundReader::isTextOfLength(contentVersion, 128))
        throw FormatException(kRoundInvalidContent);

    // 5. Chronology.
    if (completedAt < startedAt || (accuracy && *accuracy > 1))
        throw FormatException(kRoundInvalidChronology);

    // 6. Indicators.
    const QVariantMap skillMap = read.indicators(QStringLiteral("skillResults"));
    // The bounds 0 and 1 are included. The extra metrics read next get no such test, so they may
    // be negative or above 1.
    for (const QVariant &value : skillMap) {
        if (value.toDouble() < 0 || value.toDouble() > 1)
            throw FormatException(kRoundInvalidIndicators);
    }
    const QVariantMap metricMap = read.indicators(QStringLiteral("extraMetrics"));

    // 7. Counts.
    const qint64 correct = read.wholeNumber(QStringLiteral("correct"), 0, kRoundInvalidMetric);
    const qint64 incorrect = read.wholeNumber(QStringLiteral("incorrect"), 0, kRoundInvalidMetric);
    const qint64 attempts = read.wholeNumber(QStringLiteral("attempts"), 0, kRoundInvalidMetric);
    // The fallback is 1, not 0, because 0 lies outside the range tested next; a round without a
    // difficulty would otherwise be refused.
    const qint64 difficulty = read.wholeNumber(QStringLiteral("difficulty"), 1, kRoundInvalidMetric);
    // Attempts may exceed correct plus incorrect, which leaves room for attempts that were
    // neither: 10 attempts with 6 correct and 3 incorrect pass, 8 attempts do not. Each count is
    // at most 2^53 - 1, so the sum cannot overflow a qint64.
    if (difficulty < 1 || difficulty > 20 || attempts < correct + incorrect)
        throw FormatException(kRoundInvalidCounts);

    // 8. The pack's identity and position.
    std::optional<ArcadePackActivity> pack;
    if (inPack) {
        // The ids were only known to be present until now; this also refuses other types, empty
        // texts and texts longer than 200.
        if (!ArcadeRoundReader::isTextOfLength(read.value(packIdKey), 200)
            || !ArcadeRoundReader::isTextOfLength(read.value(packSessionIdKey), 200))
            throw FormatException(kRoundInvalidIdentity);
        // Tested before the conversion below, so the stored index lies between 0 and maxInteger.
        if (!ArcadeRoundReader::isWholeNumber(read.value(packIndexKey)))
            throw FormatException(kRoundInvalidMetric);
        pack = ArcadePackActivity{read.value(packIdKey).toString(), read.value(packSessionIdKey).toString(),
                                  read.value(packIndexKey).toLongLong()};
    }

    // 9. The round's identity.
    const QString sessionIdKey = QStringLiteral("sessionId");
    const QString playerIdKey = QStringLiteral("playerId");
    const QString gameIdKey = QStringLiteral("gameId");
    // No absence test is needed: a missing id gives an invalid value, which fails as not being
    // text. Unlike the counts, these ids have no fallback.
    for (const QString &key : {sessionIdKey, playerIdKey, gameIdKey}) {
        if (!ArcadeRoundReader::isTextOfLength(read.value(key), 200))
            throw FormatException(kRoundInvalidIdentity);
    }

    // 10. Every other number.
    const qint64 durationMs = read.wholeNumber(QStringLiteral("durationMs"), 0, kRoundInvalidMetric);
    const std::optional<qint64> level = read.optionalWholeNumber(QStringLiteral("level"));
    const std::optional<qint64> score = read.optionalWholeNumber(QStringLiteral("score"));
    const std::optional<qint64> omissionErrors = read.optionalWholeNumber(QStringLiteral("omissionErrors"));
    const std::optional<qint64> commissionErrors = read.optionalWholeNumber(QStringLiteral("commissionErrors"));
    const std::optional<qint64> highestStreak = read.optionalWholeNumber(QStringLiteral("highestStreak"));
    const std::optional<double> reactionTimeMean = read.optionalNonNegative(QStringLiteral("reactionTimeMean"));
    const std::optional<double> reactionTimeMedian = read.optionalNonNegative(QStringLiteral("reactionTimeMedian"));
    const std::optional<double> reactionTimeVariability =
        read.optionalNonNegative(QStringLiteral("reactionTimeVariability"));
    const qint64 practiceXp = read.wholeNumber(QStringLiteral("practiceXp"), 0, kRoundInvalidMetric);
    const qint64 xpEarned = read.wholeNumber(QStringLiteral("xpEarned"), 0, kRoundInvalidMetric);
    const qint64 revezEarnedUnits = read.wholeNumber(QStringLiteral("revezEarnedUnits"), 0, kRoundInvalidMetric);

    // 11. Maps and texts. The reader's sentences name no text of their own for these, so a
    // version or device text of another JSON type is refused as content.
    const QString appVersion = read.text(QStringLiteral("appVersion"), QString(), kRoundInvalidContent);
    const QString deviceType = read.text(QStringLiteral("deviceType"), QString(), kRoundInvalidContent);
    const QString measurementVersion =
        read.text(QStringLiteral("measurementVersion"), QStringLiteral("arcade-indicators-v1"), kRoundInvalidContent);
    ArcadeSkillResults skillResults;
    // A QVariantMap iterates in key order, so a round read back may list its skills in another
    // order than the one written. Equality ignores that order. Integers become doubles here, so a
    // stored 1 and 1.0 give the same result.
    for (auto it = skillMap.cbegin(); it != skillMap.cend(); ++it)
        skillResults.append({it.key(), it.value().toDouble()});
    ArcadeExtraMetrics extraMetrics;
    // The QVariant is kept as it is, so integer and real metrics stay distinct, as the equality
    // test requires.
    for (auto it = metricMap.cbegin(); it != metricMap.cend(); ++it)
        extraMetrics.append({it.key(), it.value()});

    // The cast to int loses nothing, since step 7 limited the difficulty to 1 to 20. The ids can
    // be converted directly because step 9 proved them to be texts.
    return ArcadeGameSession(read.value(sessionIdKey).toString(), read.value(playerIdKey).toString(),
                             read.value(gameIdKey).toString(), std::move(pack), startedAt, completedAt, durationMs,
                             static_cast<int>(difficulty), correct, incorrect, attempts, level, score, omissionErrors,
                             commissionErrors, highestStreak, accuracy, reactionTimeMean, reactionTimeMedian,
                             reactionTimeVariability, practiceXp, xpEarned, revezEarnedUnits, std::move(skillResults),
                             std::move(extraMetrics), appVersion, deviceType, measurementVersion, language.toString(),
                             contentVersion.toString());
}

// Leaves this round untouched and changes only the practice XP of the copy; xpEarned is not
// adjusted. The new value is not range-checked, and fromJson() would refuse a negative one after
// saving.
ArcadeGameSession ArcadeGameSession::withPracticeXp(qint64 practiceXp) const
{
    ArcadeGameSession copy = *this;
    copy.m_practiceXp = practiceXp;
    return copy;
}

// Compares every field, so a field added to the class must be added here as well or differences in
// it go unnoticed. Reals are compared exactly, and an unknown optional differs from a known 0. The
// two maps need sameEntries(), because comparing the lists directly would make order matter.
bool ArcadeGameSession::operator==(const ArcadeGameSession &other) const
{
    return m_sessionId == other.m_sessionId && m_playerId == other.m_playerId && m_gameId == other.m_gameId
           && m_pack == other.m_pack && m_startedAt == other.m_startedAt && m_completedAt == other.m_completedAt
           && m_durationMs == other.m_durationMs && m_difficulty == other.m_difficulty && m_correct == other.m_correct
           && m_incorrect == other.m_incorrect && m_attempts == other.m_attempts && m_level == other.m_level
           && m_score == other.m_score && m_omissionErrors == other.m_omissionErrors
           && m_commissionErrors == other.m_commissionErrors && m_highestStreak == other.m_highestStreak
           && m_accuracy == other.m_accuracy && m_reactionTimeMean == other.m_reactionTimeMean
           && m_reactionTimeMedian == other.m_reactionTimeMedian
           && m_reactionTimeVariability == other.m_reactionTimeVariability && m_practiceXp == other.m_practiceXp
           && m_xpEarned == other.m_xpEarned && m_revezEarnedUnits == other.m_revezEarnedUnits
           && sameEntries(m_skillResults, other.m_skillResults, [](double a, double b) { return a == b; })
           && sameEntries(m_extraMetrics, other.m_extraMetrics, sameMetric)
           && m_appVersion == other.m_appVersion && m_deviceType == other.m_deviceType
           && m_measurementVersion == other.m_measurementVersion && m_language == other.m_language
           && m_contentVersion == other.m_contentVersion;
}
