/*
 * Builds a skill report for one player from the rounds and checks in a snapshot. It first refuses
 * data of another player, then merges all rounds into one list without repeats and keeps those
 * that pass the acceptance rules. Evidence is worked out per game from that list, and the support
 * decision is taken from the same accepted play. Each section then picks its evidence, games,
 * checks and packs and gets a status. The working lists hold pointers into the snapshot, so it
 * must stay unchanged during the call.
 */
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"

#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/assessments/arcade_reading_passage.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kChecksOfAnother = QStringLiteral("Arcade checks belong to another player.");
const QString kEvidenceOfAnother = QStringLiteral("Arcade evidence belongs to another player.");
const QString kIdentityChanged = QStringLiteral("An Arcade evidence identity changed.");
// A mean uses up to three rounds, and a change needs two full groups of three, hence six.
constexpr qsizetype kAveraged = 3;
constexpr qsizetype kForChange = 6;
constexpr int kBuildingRounds = 3;

// A stored accuracy wins over the counts. Without one, 7 correct of 10 attempts gives 0.7, and a
// round without attempts has no accuracy at all.
std::optional<double> roundAccuracy(const ArcadeGameSession &round)
{
    if (round.accuracy())
        return round.accuracy();
    if (round.attempts() > 0)
        return double(round.correct()) / double(round.attempts());
    return std::nullopt;
}

bool isAdaptive(const ArcadeGameSession &round)
{
    return round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 1);
}

// Decides by measurement version whether a round was measured in a way the report can use;
// versions not named here are refused.
bool recognisedProtocol(const ArcadeGameSession &round)
{
    const QString &version = round.measurementVersion();
    if (version == QLatin1String("arcade-indicators-v1"))
        return true;
    // This version counts only if the round also states that its difficulty did not adapt.
    if (version == QLatin1String("arcade-assessment-fixed-v1"))
        return round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 0);
    // A reading check's version must be built from its own content version, so a mismatch between
    // the two refuses the round.
    if (round.gameId() == QLatin1String("quick_reading_check")
        && version == round.contentVersion() + QStringLiteral(":arcade-reading-v1")) {
        try {
            // The passage itself is not needed. Restoring it shows that this content, language and
            // difficulty belong together, and a FormatException means they do not.
            ArcadeReadingPassage::restore(round.contentVersion(), round.language(), round.difficulty());
            return true;
        } catch (const FormatException &) {
            return false;
        }
    }
    return false;
}

// The later helpers rely on this filter: a round that passes has an accuracy between 0 and 1.
bool accepted(const ArcadeGameSession &round, const QString &language)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    if (!game || !game->implemented || game->planned)
        return false;
    // Only English and Afrikaans are accepted. With any other profile language the report holds no
    // evidence, although its sections are still built.
    if (round.language() != language
        || (language != QLatin1String("en") && language != QLatin1String("af")))
        return false;
    if (!recognisedProtocol(round) || round.contentVersion().isEmpty())
        return false;
    // Attempts may exceed the answers counted: 6 correct and 3 incorrect of 10 pass, while 6 and 5
    // of 10 do not.
    if (round.attempts() <= 0 || round.correct() < 0 || round.incorrect() < 0
        || round.correct() + round.incorrect() > round.attempts())
        return false;
    if (round.completedAt() < round.startedAt())
        return false;
    const std::optional<double> accuracy = roundAccuracy(round);
    // The finite test also rejects a stored accuracy that is not a number.
    return accuracy && std::isfinite(*accuracy) && *accuracy >= 0 && *accuracy <= 1;
}

// Needs at least one round, and accepted ones, since it divides by the count and dereferences each
// accuracy. Each round weighs the same however many attempts it had.
double meanAccuracy(const QList<const ArcadeGameSession *> &rounds)
{
    double sum = 0;
    for (const ArcadeGameSession *round : rounds)
        sum += *roundAccuracy(*round);
    return sum / double(rounds.size());
}

// Practice XP is set to 0 so that two copies of a round that differ only in their award count as
// the same.
QByteArray identityText(const ArcadeGameSession &round)
{
    return ExactJson::write(QVariant::fromValue(round.withPracticeXp(0).toJson()));
}

// `rounds`: the game's accepted rounds in candidate order.
std::optional<ArcadeActivityEvidence> evidenceFor(const ArcadeGameDefinition &game,
                                                  QList<const ArcadeGameSession *> rounds, const QString &language)
{
    if (rounds.isEmpty())
        return std::nullopt;
    // Newest first; of two completed at the same moment the later one counts as newer.
    std::reverse(rounds.begin(), rounds.end());
    std::stable_sort(rounds.begin(), rounds.end(),
                     [](const auto *a, const auto *b) { return a->completedAt() > b->completedAt(); });
    const ArcadeGameSession &newest = *rounds.constFirst();
    const bool fixed = !isAdaptive(newest);
    QList<const ArcadeGameSession *> comparable;
    // Only rounds with the newest round's difficulty, content, measurement and number of attempts
    // are compared with it. The newest matches itself, so the list is never empty. After a step up
    // in difficulty the count starts again at 1.
    for (const ArcadeGameSession *round : rounds) {
        if (round->difficulty() == newest.difficulty() && round->contentVersion() == newest.contentVersion()
            && round->measurementVersion() == newest.measurementVersion() && round->attempts() == newest.attempts())
            comparable.append(round);
    }
    ArcadeActivityEvidence evidence;
    evidence.game = game;
    // Counts all matching rounds, not just the three that are averaged.
    evidence.matchingRounds = int(comparable.size());
    evidence.step = newest.difficulty();
    for (const ArcadeGameSession *round : comparable)
        evidence.sessionIds.append(round->sessionId());
    evidence.lastPlayed = newest.completedAt();
    evidence.language = language;
    // With fixed difficulty this is the mean of up to three newest matching rounds; with adaptive
    // difficulty only the newest round counts.
    evidence.accuracy = fixed ? meanAccuracy(comparable.mid(0, kAveraged)) : *roundAccuracy(newest);
    evidence.fixedDifficulty = fixed;
    // Subtracts the mean of the three rounds before from that of the three newest. Accuracies of
    // 0.9, 0.8, 0.7, 0.6, 0.6 and 0.6, newest first, give 0.8 - 0.6 = 0.2. Older rounds have no
    // effect, and with fewer than six the change stays unset.
    if (fixed && comparable.size() >= kForChange)
        evidence.change = meanAccuracy(comparable.mid(0, kAveraged)) - meanAccuracy(comparable.mid(kAveraged, kAveraged));
    return evidence;
}

ArcadeSectionInsight sectionInsight(DevelopmentalSection section, const QList<ArcadeActivityEvidence> &evidence,
                                    const ArcadeContentAccess &access, bool support)
{
    ArcadeSectionInsight insight;
    insight.section = section;
    QHash<QString, int> matching;
    for (const ArcadeActivityEvidence &entry : evidence) {
        // Evidence goes to the game's own section only, whereas the games and packs below are
        // chosen with inSection.
        if (DevelopmentalCatalogue::byId(entry.game.id).section == section) {
            insight.evidence.append(entry);
            matching.insert(entry.game.id, entry.matchingRounds);
        }
    }
    for (const DevelopmentalActivity &activity : DevelopmentalCatalogue::activities()) {
        if (!activity.inSection(section) || access.game(activity.game) != ArcadeContentAvailability::available)
            continue;
        (activity.game.isCheck ? insight.checks : insight.games).append(activity.game);
    }
    // Games with the least evidence come first. A game missing from the table counts as 0, and
    // equal counts are ordered by id so that the result does not vary.
    std::stable_sort(insight.games.begin(), insight.games.end(), [&](const auto &a, const auto &b) {
        const int left = matching.value(a.id), right = matching.value(b.id);
        return left != right ? left < right : a.id < b.id;
    });
    for (const SkillPackDefinition &pack : skillPacks()) {
        bool inSection = false;
        bool allAvailable = true;
        for (const QString &gameId : pack.games) {
            const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
            // One unknown or unavailable game rules out the whole pack, so the rest need not be
            // looked at.
            if (!game || access.game(*game) != ArcadeContentAvailability::available) {
                allAvailable = false;
                break;
            }
            // One game in the section is enough to list the pack here.
            inSection = inSection || DevelopmentalCatalogue::byId(gameId).inSection(section);
        }
        if (inSection && allAvailable)
            insight.skillPacks.append(pack);
    }
    // The support hint concerns the language section alone and takes precedence over building
    // evidence. If neither case applies, the status keeps its initial value.
    if (section == DevelopmentalSection::language && support)
        insight.status = ArcadeInsightStatus::needsAttention;
    else if (std::any_of(insight.evidence.cbegin(), insight.evidence.cend(), [](const ArcadeActivityEvidence &entry) {
                 return entry.fixedDifficulty && entry.matchingRounds >= kBuildingRounds;
             }))
        insight.status = ArcadeInsightStatus::buildingEvidence;
    return insight;
}

} // namespace

ArcadeSkillInsightsReport ArcadeSkillInsightsService::report(const ArcadeInsightScope &scope,
                                                             const ArcadePlatformSnapshot &snapshot)
{
    // 1-2. The profile language; every check the player's own.
    const QString language = snapshot.profile().language();
    // Ownership is checked before anything is gathered, so one check of another player stops the
    // whole report, even if it is in another language.
    for (const QuickReadingCheckResult &check : snapshot.assessmentResults()) {
        if (check.session().playerId() != scope.playerId())
            throw StateError(kChecksOfAnother);
    }
    for (const ArcadeAssessmentResult &check : snapshot.batteryResults()) {
        if (check.playerId() != scope.playerId())
            throw StateError(kChecksOfAnother);
    }

    // 3-4. Candidates (the rounds, the battery modules, then the reading checks' rounds), each
    // identity once. The rounds stay in the snapshot; the lists only point at them, and an identity
    // is written out only for a repeated session id.
    QList<const ArcadeGameSession *> candidates;
    // The two modules per battery are only an estimate for the reservation; the list grows if
    // there are more.
    candidates.reserve(snapshot.sessions().size() + snapshot.assessmentResults().size()
                       + 2 * snapshot.batteryResults().size());
    for (const ArcadeGameSession &round : snapshot.sessions())
        candidates.append(&round);
    for (const ArcadeAssessmentResult &check : snapshot.batteryResults()) {
        // Taking these addresses needs modules() to return a reference to the stored list. A list
        // returned by value would be gone after the loop and leave the pointers dangling.
        for (const ArcadeGameSession &round : check.modules())
            candidates.append(&round);
    }
    for (const QuickReadingCheckResult &check : snapshot.assessmentResults())
        candidates.append(&check.session());
    QList<const ArcadeGameSession *> unique;
    unique.reserve(candidates.size());
    QHash<QString, const ArcadeGameSession *> firstSeen;
    firstSeen.reserve(candidates.size());
    for (const ArcadeGameSession *round : candidates) {
        if (round->playerId() != scope.playerId())
            throw StateError(kEvidenceOfAnother);
        // A round may turn up both among the sessions and inside a check. The first copy is kept
        // and an equal one is skipped, so it counts once; the same id with different content stops
        // the report.
        if (const auto known = firstSeen.constFind(round->sessionId()); known != firstSeen.cend()) {
            if (identityText(**known) != identityText(*round))
                throw StateError(kIdentityChanged);
            continue;
        }
        firstSeen.insert(round->sessionId(), round);
        unique.append(round);
    }

    // 5. Accepted rounds.
    QList<const ArcadeGameSession *> acceptedRounds;
    // Remembers the accepted ids so that the reading checks can be filtered by them in step 7.
    QSet<QString> acceptedIds;
    for (const ArcadeGameSession *round : unique) {
        if (accepted(*round, language)) {
            acceptedRounds.append(round);
            acceptedIds.insert(round->sessionId());
        }
    }

    // 6. Evidence per catalogue game.
    QHash<QString, QList<const ArcadeGameSession *>> byGame;
    // Appending keeps the candidate order within each game, which evidenceFor needs to settle
    // equal completion times.
    for (const ArcadeGameSession *round : acceptedRounds)
        byGame[round->gameId()].append(round);
    QList<ArcadeActivityEvidence> evidence;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
        // A game without accepted rounds gets an empty list, yields no evidence and is left out.
        if (std::optional<ArcadeActivityEvidence> entry = evidenceFor(game, byGame.value(game.id), language))
            evidence.append(*entry);
    }

    // 7. The support hint over the accepted play alone.
    QList<const QuickReadingCheckResult *> acceptedChecks;
    for (const QuickReadingCheckResult &check : snapshot.assessmentResults()) {
        if (acceptedIds.contains(check.session().sessionId()))
            acceptedChecks.append(&check);
    }
    // Uses the filtered checks and rounds, so the hint can differ from one taken over the whole
    // snapshot.
    const bool support = ArcadeReferralService::shouldSuggestSupport(language, acceptedChecks, acceptedRounds);

    // 8. Every saved check of the language.
    int savedChecks = 0;
    // Counts by language alone, so a check that was not accepted as evidence is still included in
    // the total.
    for (const QuickReadingCheckResult &check : snapshot.assessmentResults())
        savedChecks += check.session().language() == language ? 1 : 0;
    for (const ArcadeAssessmentResult &check : snapshot.batteryResults())
        savedChecks += check.language() == language ? 1 : 0;

    // 9-10.
    const ArcadeContentAccess access(language);
    QList<ArcadeSectionInsight> sections;
    // Every section gets an entry, even one without evidence.
    for (DevelopmentalSection section : developmentalSections())
        sections.append(sectionInsight(section, evidence, access, support));
    return ArcadeSkillInsightsReport(sections, savedChecks);
}
