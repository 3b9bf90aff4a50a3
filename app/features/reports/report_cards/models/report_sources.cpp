/*
 * Picks which of a learner's report cards count and prepares the assessment a report is built
 * from. The card lookups share one pattern: they filter the given list into pointers, compare
 * those by reportCardDate, and copy out only the chosen cards, so no pointer outlives the caller's
 * list. Cards and sources are tied together by evaluation slug or session id, which
 * reportSourceKey turns into one comparable text. On the assessment side, mergeReportSources and
 * applyReportFields collect changes and hand back a new value through copyWith. Nothing is kept
 * between calls.
 */
#include "features/reports/report_cards/models/report_sources.h"

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/models/report_card_record.h"

#include <QSet>

#include <algorithm>

namespace {

// A term or year that is not given accepts every card. One that is given must be equal, so a card
// without a year is rejected when 2024 is asked for.
bool isLiveCardOf(const ReportStudent &student, ManagedReportType type, const ReportCardRecord &card,
                  const std::optional<QString> &term, const std::optional<qint64> &year)
{
    return student.owns(card) && card.reportType == reportTypeText(type) && !card.isArchived()
           && (!term || card.term == term) && (!year || card.year == year);
}

// The cards are pointed at, not copied: a centre holds thousands and the workspace asks on every build.
void sortNewestFirst(QList<const ReportCardRecord *> &cards)
{
    // Stability matters to savedReports, which keeps the first card it meets per identity: cards
    // with equal dates stay in list order.
    std::stable_sort(cards.begin(), cards.end(), [](const ReportCardRecord *a, const ReportCardRecord *b) {
        return reportCardDate(*a) > reportCardDate(*b);
    });
}

// The first of the newest, as the first after a stable newest-first sort.
const ReportCardRecord *newestOf(const QList<const ReportCardRecord *> &cards)
{
    const ReportCardRecord *newest = nullptr;
    QDateTime newestDate;
    for (const ReportCardRecord *card : cards) {
        const QDateTime date = reportCardDate(*card);
        // The null check admits the first card whatever its date; the strict comparison then keeps
        // the earlier card on a tie.
        if (!newest || date > newestDate) {
            newest = card;
            newestDate = date;
        }
    }
    return newest;
}

// None for a missing key and for text that is not an int: " 120 " gives 120, while "", "12.5" and
// out-of-range numbers give none.
std::optional<int> wholeNumber(const QMap<QString, QString> &fields, const QString &key)
{
    const auto found = fields.constFind(key);
    if (found == fields.cend())
        return std::nullopt;
    bool ok = false;
    const int value = found->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QList<ReportSource> mergeReportSources(const QList<ReportSource> &remote, const QList<ReportSource> &local)
{
    const auto linkedSlug = [](const ReportSource &source) {
        return source.assessment ? source.assessment->remoteEvaluationSlug : std::nullopt;
    };
    QList<ReportSource> merged;
    QSet<QString> joined;
    for (const ReportSource &source : remote) {
        // Without an evaluation there is no slug to link by, so the source passes through
        // unchanged.
        if (!source.evaluation) {
            merged.append(source);
            continue;
        }
        const QString slug = source.evaluation->evaluationSlug;
        // Recorded whether or not values are joined below, so a linked local source is never
        // listed a second time.
        joined.insert(slug);
        ReportSource entry = source;
        // The first local source linked to the slug supplies the values; further ones with the
        // same slug are dropped by the second loop.
        const auto linked = std::find_if(local.cbegin(), local.cend(),
                                         [&](const ReportSource &candidate) { return linkedSlug(candidate) == slug; });
        if (linked != local.cend() && source.assessment && linked->assessment) {
            const EvaluationSession &mine = *linked->assessment;
            EvaluationSession::Changes changes;
            changes.infoFeedback = basicSkillsFeedback(
                *source.assessment, mine.infoFeedback.isEmpty() ? source.assessment->infoFeedback : mine.infoFeedback);
            // As they stand on this device: an absent value clears the remote one.
            changes.infoCurrentReadingSpeed = mine.infoCurrentReadingSpeed;
            changes.infoCurrentComprehension = mine.infoCurrentComprehension;
            changes.infoTestLevel = mine.infoTestLevel;
            changes.infoCurrentLevel = mine.infoCurrentLevel;
            changes.infoNoClasses = mine.infoNoClasses;
            changes.infoExtras = mine.infoExtras;
            // Only the assessment is replaced. Name, evaluation and synced flag stay those of the
            // remote source.
            entry.assessment = source.assessment->copyWith(changes);
        }
        merged.append(entry);
    }
    // Remaining local sources follow all the remote ones. Remote A, B with local x (linked to B)
    // and y (unlinked) gives A, B joined with x, then y.
    for (const ReportSource &source : local) {
        const std::optional<QString> slug = linkedSlug(source);
        if (!slug || !joined.contains(*slug))
            merged.append(source);
    }
    return merged;
}

// The evaluation slug wins when a card has both. Empty text counts as absent.
std::optional<QString> reportSourceKey(const ReportCardRecord &card)
{
    if (card.sourceEvaluationSlug && !card.sourceEvaluationSlug->isEmpty())
        return QStringLiteral("remote:") + *card.sourceEvaluationSlug;
    if (card.sourceSessionId && !card.sourceSessionId->isEmpty())
        return QStringLiteral("local:") + *card.sourceSessionId;
    return std::nullopt;
}

QDateTime reportCardDate(const ReportCardRecord &card)
{
    if (card.updatedAt)
        return *card.updatedAt;
    if (card.createdAt)
        return *card.createdAt;
    // A valid date even for an undated card, so it still compares and ranks behind cards dated
    // after 1970.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

std::optional<ReportCardRecord> latestReport(const ReportStudent &student, ManagedReportType type,
                                             const QList<ReportCardRecord> &cards,
                                             const std::optional<QString> &sourceKey,
                                             const std::optional<QString> &term, const std::optional<qint64> &year)
{
    QList<const ReportCardRecord *> kept;
    for (const ReportCardRecord &card : cards) {
        // When a source key is asked for, a card that has none does not match.
        if (isLiveCardOf(student, type, card, term, year) && (!sourceKey || reportSourceKey(card) == sourceKey))
            kept.append(&card);
    }
    const ReportCardRecord *newest = newestOf(kept);
    return newest ? std::optional<ReportCardRecord>(*newest) : std::nullopt;
}

QList<ReportCardRecord> savedReports(const ReportStudent &student, ManagedReportType type,
                                     const QList<ReportCardRecord> &cards, const std::optional<QString> &term,
                                     const std::optional<qint64> &year)
{
    QList<const ReportCardRecord *> kept;
    for (const ReportCardRecord &card : cards) {
        if (isLiveCardOf(student, type, card, term, year))
            kept.append(&card);
    }
    sortNewestFirst(kept);
    QList<ReportCardRecord> newest;
    QSet<QString> seen;
    for (const ReportCardRecord *entry : std::as_const(kept)) {
        const ReportCardRecord &card = *entry;
        // A card without a source falls back to its own id, so it is not folded into another
        // card's entry. Slug "ev1", term "T1" and year 2024 give "remote:ev1|T1|2024".
        const QString identity = reportSourceKey(card).value_or(card.id) + QLatin1Char('|')
                                 + card.term.value_or(QStringLiteral("null")) + QLatin1Char('|')
                                 + (card.year ? QString::number(*card.year) : QStringLiteral("null"));
        // The list is newest first, so the first card seen for an identity is its newest.
        if (!seen.contains(identity)) {
            seen.insert(identity);
            newest.append(card);
        }
    }
    return newest;
}

// Works in two stages: the newest card whose recorded choice is its own source evaluation, else a
// card from the only evaluation the learner's cards name. The report type plays no part.
std::optional<ReportCardRecord> selectedEvaluationReport(const ReportStudent &student,
                                                         const QList<ReportCardRecord> &cards)
{
    QList<const ReportCardRecord *> candidates;
    for (const ReportCardRecord &card : cards) {
        if (student.owns(card) && !card.isArchived() && card.sourceEvaluationSlug
            && !card.sourceEvaluationSlug->isEmpty())
            candidates.append(&card);
    }
    QList<const ReportCardRecord *> recorded;
    for (const ReportCardRecord *card : std::as_const(candidates)) {
        const auto selected = card->reviewFields.constFind(QStringLiteral("selected_evaluation"));
        if (selected != card->reviewFields.cend() && *selected == *card->sourceEvaluationSlug)
            recorded.append(card);
    }
    if (const ReportCardRecord *newest = newestOf(recorded))
        return *newest;
    if (candidates.isEmpty())
        return std::nullopt;
    const QString first = *candidates.first()->sourceEvaluationSlug;
    const bool oneEvaluation = std::all_of(candidates.cbegin(), candidates.cend(), [&first](const ReportCardRecord *card) {
        return *card->sourceEvaluationSlug == first;
    });
    // Without a recorded choice, two different slugs among the candidates give none, because
    // either could be meant.
    return oneEvaluation ? std::optional<ReportCardRecord>(*candidates.first()) : std::nullopt;
}

QString selectedEvaluationLabel(const ReportCardRecord &card)
{
    const auto name = card.reviewFields.constFind(QStringLiteral("evaluation_name"));
    return name != card.reviewFields.cend() ? *name : QStringLiteral("Selected Zentaro evaluation");
}

EvaluationSession applyReportFields(const EvaluationSession &assessment, const QMap<QString, QString> &fields)
{
    EvaluationSession::Changes changes;
    const auto feedback = fields.constFind(QStringLiteral("feedback"));
    // Unlike the numbers below, feedback that is present but empty is applied.
    if (feedback != fields.cend())
        changes.infoFeedback = *feedback;
    if (const auto speed = wholeNumber(fields, QStringLiteral("current_wpm")))
        changes.infoCurrentReadingSpeed = *speed;
    if (const auto comprehension = wholeNumber(fields, QStringLiteral("current_comprehension")))
        changes.infoCurrentComprehension = double(*comprehension);
    if (const auto testLevel = wholeNumber(fields, QStringLiteral("test_level")))
        changes.infoTestLevel = *testLevel;
    if (const auto currentLevel = wholeNumber(fields, QStringLiteral("current_level")))
        changes.infoCurrentLevel = *currentLevel;
    if (const auto classes = wholeNumber(fields, QStringLiteral("classes")))
        changes.infoNoClasses = *classes;
    // Starting from the existing extras keeps keys that staff did not send. The raw text is stored
    // even when it is no number: "12.5" as current_wpm leaves the reading speed alone but still
    // lands here.
    QMap<QString, QString> extras = assessment.infoExtras;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        extras.insert(field.key(), field.value());
    changes.infoExtras = extras;
    return assessment.copyWith(changes);
}
