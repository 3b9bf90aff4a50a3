/*
 * Decides whether saved reading checks and practice justify suggesting support, and writes the
 * summary text for an adult. Both paths first narrow the checks to the profile language in order
 * of completion, and both measure practice through the Reading Booster pack's progress. The
 * decision is a chain of conditions that stops at the first one not met. The summary calls the
 * same decision to choose its reason line, so the two cannot disagree. Results and rounds are
 * passed as borrowed pointers, and the snapshot must outlive their use.
 */
#include "features/arcade/hub/platform/services/arcade_referral_service.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/models/skill_pack_progress.h"
#include "features/arcade/hub/platform/services/arcade_saved_check.h"
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"


#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int kChecksNeeded = 3;
constexpr qint64 kDaysApart = 14;
// The comparison is strict, so an accuracy of exactly 0.7 is not weak.
constexpr double kWeakBelow = 0.7;
constexpr qsizetype kRunsNeeded = 6;
constexpr int kPracticeDaysNeeded = 4;
constexpr qint64 kMinutesNeeded = 30;

// The checks of `language`, oldest completion first (stable).
QList<const QuickReadingCheckResult *> checksIn(const QString &language,
                                                const QList<const QuickReadingCheckResult *> &checks)
{
    QList<const QuickReadingCheckResult *> chosen;
    for (const QuickReadingCheckResult *check : checks) {
        if (check->session().language() == language)
            chosen.append(check);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto *a, const auto *b) {
        return a->session().completedAt() < b->session().completedAt();
    });
    return chosen;
}

// Points at the elements instead of copying them. The pointers hold only while the list lives and
// its elements stay in place.
template<typename T>
QList<const T *> borrowed(const QList<T> &values)
{
    QList<const T *> pointers;
    pointers.reserve(values.size());
    for (const T &value : values)
        pointers.append(&value);
    return pointers;
}

// Reading Booster progress over the rounds that pass `keep`; only the pack's own rounds are copied.
template<typename Keep>
SkillPackProgress boosterProgress(const QList<const ArcadeGameSession *> &rounds, Keep keep)
{
    // The pack must exist in the catalogue, because the lookup is dereferenced without a test.
    const SkillPackDefinition booster = *skillPackById(QStringLiteral("reading_booster"));
    QList<ArcadeGameSession> practice;
    for (const ArcadeGameSession *round : rounds) {
        // The pack is tested first, so keep is asked only about rounds of the booster.
        if (round->pack() && round->pack()->packId == booster.id && keep(*round))
            practice.append(*round);
    }
    return SkillPackProgressService::progress(booster, practice);
}

// The one skill must be below the limit in every check given; weakness that moves from one skill
// to the other does not count. An empty list would be true, so the caller passes its three checks
// only after counting them.
bool weakThroughout(const QList<const QuickReadingCheckResult *> &checks, const QString &skill)
{
    return std::all_of(checks.cbegin(), checks.cend(),
                       [&](const QuickReadingCheckResult *check) { return check->accuracyFor(skill) < kWeakBelow; });
}

// Rounds to a whole percent for display only. An accuracy of 0.696 prints as 70% although it still
// counts as weak.
QString percent(double fraction)
{
    return QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

} // namespace

bool ArcadeReferralService::shouldSuggestSupport(const ArcadePlatformSnapshot &snapshot)
{
    // Unpacks the snapshot and leaves the decision to the other overload, which can also be given
    // a filtered set of checks and rounds.
    return shouldSuggestSupport(snapshot.profile().language(), borrowed(snapshot.assessmentResults()),
                                borrowed(snapshot.sessions()));
}

bool ArcadeReferralService::shouldSuggestSupport(const QString &profileLanguage,
                                                 const QList<const QuickReadingCheckResult *> &checks,
                                                 const QList<const ArcadeGameSession *> &rounds)
{
    // 1-2. Enough checks in the profile language.
    const QList<const QuickReadingCheckResult *> inLanguage = checksIn(profileLanguage, checks);
    if (inLanguage.size() < kChecksNeeded)
        return false;

    // 3-4. Enough comparable to the newest; the three newest of them.
    const ArcadeSavedCheck newest(*inLanguage.constLast());
    QList<const QuickReadingCheckResult *> comparable;
    // The newest check matches itself, so two more like it are enough. A check that does not match
    // is passed over and does not break the series.
    for (const QuickReadingCheckResult *check : inLanguage) {
        if (newest.isComparableTo(ArcadeSavedCheck(*check)))
            comparable.append(check);
    }
    if (comparable.size() < kChecksNeeded)
        return false;
    // Keeps the last three of the ascending list: with five comparable checks, mid(2) gives the
    // third, fourth and fifth.
    const QList<const QuickReadingCheckResult *> recent = comparable.mid(comparable.size() - kChecksNeeded);
    const ArcadeTime first = recent.constFirst()->session().completedAt();
    // The gap is rounded down, so 13 days and 23 hours count as 13 and are not enough, while
    // exactly 14 days are.
    const ArcadeTime third = recent.constLast()->session().completedAt();

    // 5. Whole 24-hour days from the first to the third.
    if (std::chrono::floor<std::chrono::days>(third - first).count() < kDaysApart)
        return false;

    // 6. One skill weak in all three.
    if (!weakThroughout(recent, QStringLiteral("comprehension"))
        && !weakThroughout(recent, QStringLiteral("word_recognition")))
        return false;

    // 7-8. Regular recorded practice strictly between the first and the third.
    const SkillPackProgress progress = boosterProgress(rounds, [&](const ArcadeGameSession &round) {
        // The round must lie wholly between the two checks. One already under way when the first
        // check was completed, or ending at the same moment as the third, is left out.
        return round.language() == profileLanguage && round.startedAt() > first && round.completedAt() < third;
    });
    // All three limits must be met together: six completed runs lasting 40 minutes in total still
    // fail if they fall on only three days.
    return progress.completed().size() >= kRunsNeeded && progress.practiceDays() >= kPracticeDaysNeeded
           && progress.minutes() >= kMinutesNeeded;
}

// Practice here covers all recorded booster rounds in the profile language, not just those between
// two checks as in the support decision. The numbers shown can therefore be high while the
// suggestion stays off.
QString ArcadeReferralService::summary(const ArcadePlatformSnapshot &snapshot, const QString &learnerName)
{
    const ArcadeProfile &profile = snapshot.profile();
    const QString language = profile.language();
    const QList<const QuickReadingCheckResult *> checks = checksIn(language, borrowed(snapshot.assessmentResults()));
    const SkillPackProgress progress = boosterProgress(
        borrowed(snapshot.sessions()), [&](const ArcadeGameSession &round) { return round.language() == language; });

    QStringList lines{
        QStringLiteral("KESTROVA PERFORMANCE SUMMARY"),
        QStringLiteral("Educational activity results. Not a diagnosis."),
        QStringLiteral("Learner: ") + learnerName,
        QStringLiteral("Age band: ")
            + (profile.ageBand() ? arcadeAgeBandLabel(*profile.ageBand()) : QStringLiteral("Not supplied")),
        QStringLiteral("Language: ") + language,
    };
    // The check block adds one line when there is no check and five when there is one, which
    // accounts for the two lengths of the summary.
    if (checks.isEmpty()) {
        lines.append(QStringLiteral("No Reading Check recorded."));
    } else {
        // The newest by completion; the last of equal ones, as the sort is stable.
        const QuickReadingCheckResult &latest = *checks.constLast();
        const ArcadeGameSession &round = latest.session();
        lines.append(QStringLiteral("Reading Check: ") + ArcadeTimeText::localDate(round.completedAt()).toString(Qt::ISODate));
        // The content version is filled in last, so a percent sign inside it cannot be taken for a
        // place marker.
        lines.append(QStringLiteral("Difficulty: %1; content: %2").arg(round.difficulty()).arg(round.contentVersion()));
        lines.append(QStringLiteral("Story understanding: ") + percent(latest.accuracyFor(QStringLiteral("comprehension"))));
        lines.append(QStringLiteral("Word matching: ") + percent(latest.accuracyFor(QStringLiteral("word_recognition"))));
        lines.append(QStringLiteral("Self-timed reading is not verified oral fluency or spoken accuracy."));
    }
    lines.append(QStringLiteral("Reading Booster: %1 sessions; %2 minutes; %3 practice days.")
                     .arg(progress.completed().size())
                     .arg(progress.minutes())
                     .arg(progress.practiceDays()));
    lines.append(QStringLiteral("Practice trend: %1.").arg(progress.trend()));
    // The first reason appears only when the full decision holds. In all other cases, including
    // too few checks, the text names the adult's request.
    lines.append(shouldSuggestSupport(snapshot)
                     ? QStringLiteral("Reason: repeated difficulty in comparable checks after regular recorded practice.")
                     : QStringLiteral("Reason: parent/adult requested professional guidance."));
    lines.append(QStringLiteral("Repeated content may be familiar. These measures are not age norms."));
    return lines.join(QLatin1Char('\n'));
}
