/*
 * Reads, writes and compares the results of checks made of several game rounds. fromJson is the
 * strict way in: it validates identity, then the definition, completion time, each round and the
 * total span, and throws a FormatException at the first failure. Each round is judged by
 * followsProtocol against its game's definition and the rounds accepted before it. The constructor
 * itself checks nothing, so code that calls it directly must pass values that already keep these
 * rules.
 */
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <cmath>

namespace {

const QString kBatteryIdentity = QStringLiteral("Invalid Arcade assessment identity.");
const QString kBatteryUnsupported = QStringLiteral("Unsupported or incomplete Arcade assessment.");
const QString kBatteryCompletion = QStringLiteral("Invalid Arcade assessment completion.");
const QString kBatteryModule = QStringLiteral("Invalid Arcade assessment module.");
const QString kBatteryProtocol = QStringLiteral("Arcade assessment modules do not match their protocol.");
const QString kBatteryTiming = QStringLiteral("Arcade assessment timing exceeds its protocol.");

// Accuracies are compared as doubles, so a tiny rounding difference must not reject a round.
constexpr double kBatteryTolerance = 0.000001;
constexpr qint64 kLongestModuleMs = 3600000;

// Requires a real string, so a number is refused rather than converted, and a missing key fails
// because its variant is invalid. The limit is 200 UTF-16 units.
bool isBatteryIdentity(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty() && value.toString().size() <= 200;
}

// Every rule a module round must keep, beyond the round reader's own.
bool followsProtocol(const ArcadeGameSession &round, qsizetype index, const QString &module,
                     const QString &resultId, const QString &playerId, ArcadeTime completedAt,
                     const QList<ArcadeGameSession> &earlier)
{
    // The module must be a known game, and the session id ties the round to this result: result
    // "r1" with module "cargo_recall" needs the session id "r1:cargo_recall".
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(module);
    if (!game || round.gameId() != module || round.playerId() != playerId
        || round.sessionId() != resultId + QLatin1Char(':') + module)
        return false;
    if (round.difficulty() < ArcadeAssessmentDefinition::minDifficulty
        || round.difficulty() > ArcadeAssessmentDefinition::maxDifficulty
        || (round.language() != QLatin1String("en") && round.language() != QLatin1String("af")))
        return false;
    // Accuracy must agree with the counts: 6 correct and 2 incorrect of 8 attempts needs 0.75. Its
    // presence is tested before it is dereferenced, and the skill checks further down rely on
    // that.
    const qint64 attempts = ArcadeAssessmentDefinition::attemptsPerModule;
    if (round.attempts() != attempts || round.correct() + round.incorrect() != attempts || !round.accuracy()
        || std::abs(*round.accuracy() - double(round.correct()) / double(attempts)) > kBatteryTolerance)
        return false;
    // A check round earns nothing, so one that carries XP or Revez is refused.
    if (round.practiceXp() != 0 || round.xpEarned() != 0 || round.revezEarnedUnits() != 0)
        return false;
    // Difficulty stays fixed throughout a check round: one played at 3 must also report 3 as its
    // final difficulty and its level.
    if (!round.extraMetricIs(QStringLiteral("assessmentModule"), 1)
        || !round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 0)
        || !round.extraMetricIs(QStringLiteral("finalDifficulty"), round.difficulty())
        || round.level() != std::optional<qint64>(round.difficulty()))
        return false;
    // The claimed duration may exceed the time between start and end by at most one second: a
    // round that ran 60 seconds by its timestamps may claim up to 61000 ms. One hour is the
    // ceiling in any case.
    if (round.durationMs() < 1 || round.durationMs() > kLongestModuleMs
        || round.durationMs() > ArcadeTimeText::wholeMilliseconds(round.startedAt(), round.completedAt()) + 1000)
        return false;
    if (round.contentVersion() != module + QStringLiteral("-v1")
        || round.measurementVersion() != QLatin1String("arcade-assessment-fixed-v1"))
        return false;
    // The size test catches a skill score beyond the listed ones, which the loop below would not
    // notice.
    if (round.skillResults().size() != game->skills.size())
        return false;
    for (const QString &skill : game->skills) {
        // Each skill's value must equal the round's overall accuracy, so a round cannot rate one
        // skill above another.
        const std::optional<double> value = round.skillResult(skill);
        if (!value || std::abs(*value - *round.accuracy()) > kBatteryTolerance)
            return false;
    }
    if (completedAt < round.completedAt())
        return false;
    // Later rounds may not start before the previous one ended, and they keep the first round's
    // language and difficulty. The first round has nothing to compare with.
    if (index > 0 && !earlier.isEmpty()) {
        const ArcadeGameSession &first = earlier.constFirst();
        if (round.startedAt() < earlier.constLast().completedAt() || round.language() != first.language()
            || round.difficulty() != first.difficulty())
            return false;
    }
    return true;
}

} // namespace

// Applies the same rules as fromJson to a single round. The caller passes in earlier the rounds
// already accepted, in play order, without this one.
bool ArcadeAssessmentResult::moduleFollowsProtocol(const ArcadeGameSession &round, qsizetype index,
                                                   const QString &module, const QString &resultId,
                                                   const QString &playerId, ArcadeTime completedAt,
                                                   const QList<ArcadeGameSession> &earlier)
{
    return followsProtocol(round, index, module, resultId, playerId, completedAt, earlier);
}

ArcadeAssessmentResult::ArcadeAssessmentResult(QString resultId, QString playerId, QString assessmentId,
                                               QString protocolVersion, ArcadeTime completedAt,
                                               QList<ArcadeGameSession> modules)
    : m_resultId(std::move(resultId))
    , m_playerId(std::move(playerId))
    , m_assessmentId(std::move(assessmentId))
    , m_protocolVersion(std::move(protocolVersion))
    , m_completedAt(completedAt)
    , m_modules(std::move(modules))
{
}

qint64 ArcadeAssessmentResult::durationMs() const
{
    qint64 total = 0;
    // Sums the rounds' own durations, so pauses between them are not counted: 60000 and 45000 ms
    // give 105000.
    for (const ArcadeGameSession &round : m_modules)
        total += round.durationMs();
    return total;
}

ArcadeTime ArcadeAssessmentResult::startedAt() const
{
    // Falls back to the completion time when there are no rounds, which makes the span zero.
    return m_modules.isEmpty() ? m_completedAt : m_modules.constFirst().startedAt();
}

QString ArcadeAssessmentResult::language() const
{
    // The first round speaks for all, since the protocol holds later rounds to its language.
    return m_modules.isEmpty() ? QString() : m_modules.constFirst().language();
}

// Two results are comparable when the same player took the same check under the same conditions.
// Scores, times and result ids are left out, as they are what may differ between two attempts.
bool ArcadeAssessmentResult::isComparableTo(const ArcadeAssessmentResult &other) const
{
    // Equal sizes are established here so that the loop can index both lists with one counter.
    if (m_playerId != other.m_playerId || m_assessmentId != other.m_assessmentId
        || m_protocolVersion != other.m_protocolVersion || m_modules.size() != other.m_modules.size())
        return false;
    for (qsizetype i = 0; i < m_modules.size(); ++i) {
        const ArcadeGameSession &mine = m_modules.at(i);
        const ArcadeGameSession &theirs = other.m_modules.at(i);
        if (mine.gameId() != theirs.gameId() || mine.difficulty() != theirs.difficulty()
            || mine.language() != theirs.language() || mine.attempts() != theirs.attempts()
            || mine.contentVersion() != theirs.contentVersion()
            || mine.measurementVersion() != theirs.measurementVersion())
            return false;
    }
    return true;
}

OrderedJsonObject ArcadeAssessmentResult::toJson() const
{
    OrderedJsonObject json;
    // fromJson accepts no version but 1, so the two must change together.
    json.insert(QStringLiteral("version"), qlonglong(1));
    json.insert(QStringLiteral("resultId"), m_resultId);
    json.insert(QStringLiteral("playerId"), m_playerId);
    json.insert(QStringLiteral("assessmentId"), m_assessmentId);
    json.insert(QStringLiteral("protocolVersion"), m_protocolVersion);
    json.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(m_completedAt));
    QVariantList modules;
    for (const ArcadeGameSession &round : m_modules)
        modules.append(QVariant::fromValue(round.toJson()));
    json.insert(QStringLiteral("modules"), modules);
    return json;
}

ArcadeAssessmentResult ArcadeAssessmentResult::fromJson(const QVariantMap &map)
{
    // 1. Identity, in this order.
    for (const char *key : {"assessmentId", "resultId", "playerId", "protocolVersion"}) {
        // Identity is checked before anything else, so a bad id is reported as such even when
        // other fields are wrong too.
        if (!isBatteryIdentity(map.value(QString::fromLatin1(key))))
            throw FormatException(kBatteryIdentity);
    }
    const QString assessmentId = map.value(QStringLiteral("assessmentId")).toString();
    const QString resultId = map.value(QStringLiteral("resultId")).toString();
    const QString playerId = map.value(QStringLiteral("playerId")).toString();
    const QString protocolVersion = map.value(QStringLiteral("protocolVersion")).toString();
    const std::optional<ArcadeAssessmentDefinition> definition = ArcadeAssessmentRepository::byId(assessmentId);

    // 2. A current battery check under its own protocol, with all its rounds.
    const QVariant version = map.value(QStringLiteral("version"));
    const QVariant moduleList = map.value(QStringLiteral("modules"));
    const QVariant completedText = map.value(QStringLiteral("completedAt"));
    // The definition is tested before it is dereferenced. Requiring a battery with a matching
    // number of rounds also guarantees at least one round, which the constFirst() call in the last
    // step needs, and keeps the lookup of modules by position in range.
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1 || !definition || !definition->available
        || definition->planned || !definition->isBattery() || protocolVersion != definition->protocolVersion
        || moduleList.typeId() != QMetaType::QVariantList || moduleList.toList().size() != definition->modules.size()
        || completedText.typeId() != QMetaType::QString)
        throw FormatException(kBatteryUnsupported);

    // 3. Completion.
    const std::optional<ArcadeTime> completedAt = ArcadeTimeText::parse(completedText.toString());
    if (!completedAt)
        throw FormatException(kBatteryCompletion);

    // 4. Every round, in module order.
    QList<ArcadeGameSession> rounds;
    const QVariantList entries = moduleList.toList();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).typeId() != QMetaType::QVariantMap)
            throw FormatException(kBatteryModule);
        // The round reader applies its own rules first; followsProtocol then adds those of the
        // check.
        const ArcadeGameSession round = ArcadeGameSession::fromJson(entries.at(i).toMap());
        if (!followsProtocol(round, i, definition->modules.at(i), resultId, playerId, *completedAt, rounds))
            throw FormatException(kBatteryProtocol);
        // Appended after the check, so rounds holds just the accepted predecessors while a round
        // is being judged.
        rounds.append(round);
    }

    // 5. The whole check within four hours.
    if ((*completedAt - rounds.constFirst().startedAt()).count() > maxSpanMicroseconds)
        throw FormatException(kBatteryTiming);

    return ArcadeAssessmentResult(resultId, playerId, assessmentId, protocolVersion, *completedAt, rounds);
}
