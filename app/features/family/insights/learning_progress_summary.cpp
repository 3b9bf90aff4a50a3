/*
 * Turns one learning-results answer into the rows, counts and series that the progress views draw.
 * The work is done in fromResponse: it checks each item, merges or drops repeated identities, cuts
 * to the period, sorts newest first and then splits the practice rows into groups. The counting
 * methods run over those stored rows on each call, so they cover the chosen period and not the
 * whole answer. Rows and their parsed completions sit in two parallel lists that must stay in
 * step. PracticeSlice builds on the finished summary and gives the practice that no section claims
 * a slice of its own.
 */
#include "features/family/insights/learning_progress_summary.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/app_exception.h"
#include "features/family/insights/learning_observation_insights.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Twelve hours in milliseconds; a longer round is refused.
constexpr qint64 kLongestRoundMs = 43'200'000;
// A round's stated duration may exceed the span between its two timestamps by this much, one
// second.
constexpr qint64 kClockSlackMs = 1'000;

// Joins the values under the keys into compact JSON, which serves as a comparable string. JSON
// quoting keeps the borders between values clear, and a missing key reads the same as an explicit
// null. The order of the keys is part of the result.
QString arrayText(const QJsonObject &row, std::initializer_list<const char *> keys)
{
    QJsonArray values;
    for (const char *key : keys) {
        const QJsonValue value = row.value(QLatin1StringView(key));
        values.append(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    }
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// Two rows with the same identity count as copies of one round only if this text matches. Fields
// not listed, such as learnerId, may differ without causing a conflict.
QString signatureOf(const QJsonObject &row)
{
    return arrayText(row, {"kind", "id", "gameId", "startedAt", "completedAt", "durationMs", "difficulty", "correct",
                           "incorrect", "attempts", "accuracy", "language", "contentVersion", "protocol", "adaptive",
                           "reactionTimeMedian"});
}

// A difference in any one of these values starts another series, so rounds of 10 and of 12
// attempts in the same game are never compared.
QString groupKeyOf(const QJsonObject &row)
{
    return arrayText(row, {"gameId", "language", "difficulty", "contentVersion", "protocol", "attempts", "adaptive"});
}

ArcadeTime arcadeTimeOf(const QDateTime &time)
{
    return ArcadeTime(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// Floor rounds towards the earlier millisecond, also for times before 1970, where a plain cast
// would round towards zero.
QDateTime localTimeOf(ArcadeTime time)
{
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

bool nonBlankText(const QJsonObject &row, QLatin1StringView key)
{
    const QJsonValue value = row.value(key);
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// An absent or null owner passes, but an owner that is present must be exactly this learner's id.
// A number or another id fails.
bool ownedBy(const QJsonObject &row, QLatin1StringView key, const QString &learnerId)
{
    const QJsonValue value = row.value(key);
    return value.isUndefined() || value.isNull() || (value.isString() && value.toString() == learnerId);
}

// The row's completion when every check holds.
std::optional<ArcadeTime> checkedCompletion(const QJsonValue &item, const QString &learnerId, ArcadeTime now)
{
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject row = item.toObject();
    for (const char *key : {"id", "gameId", "contentVersion", "protocol"}) {
        if (!nonBlankText(row, QLatin1StringView(key)))
            return std::nullopt;
    }
    const QString kind = row.value(QLatin1StringView("kind")).toString();
    if (kind != QLatin1StringView("practice") && kind != QLatin1StringView("check"))
        return std::nullopt;
    const QJsonValue language = row.value(QLatin1StringView("language"));
    if (language != QLatin1StringView("en") && language != QLatin1StringView("af"))
        return std::nullopt;
    if (!ownedBy(row, QLatin1StringView("learnerId"), learnerId)
        || !ownedBy(row, QLatin1StringView("playerId"), learnerId))
        return std::nullopt;
    // Filled in the order of the keys below and unpacked in that same order; change the two lists
    // together.
    std::array<qint64, 5> counts{};
    int index = 0;
    for (const char *key : {"correct", "incorrect", "attempts", "durationMs", "difficulty"}) {
        const std::optional<qint64> value = LearningObservationInsights::integerOf(row.value(QLatin1StringView(key)));
        if (!value || *value < 0)
            return std::nullopt;
        counts[index++] = *value;
    }
    const auto [correct, incorrect, attempts, durationMs, difficulty] = counts;
    // Subtracting avoids the overflow that correct + incorrect could have: incorrect is already
    // known to lie between 0 and attempts. With 10 attempts and 3 incorrect, up to 7 correct pass;
    // fewer also pass, leaving some attempts in neither count.
    if (difficulty < 1 || incorrect > attempts || correct > attempts - incorrect)
        return std::nullopt;
    const QJsonValue startText = row.value(QLatin1StringView("startedAt"));
    const QJsonValue completedText = row.value(QLatin1StringView("completedAt"));
    if (!startText.isString() || !completedText.isString())
        return std::nullopt;
    const std::optional<ArcadeTime> startedAt = ArcadeTimeText::parse(startText.toString());
    const std::optional<ArcadeTime> completedAt = ArcadeTimeText::parse(completedText.toString());
    // A completion later than the caller's now is refused, since it would otherwise sort as the
    // newest row.
    if (!startedAt || !completedAt || *completedAt < *startedAt || *completedAt > now)
        return std::nullopt;
    // For timestamps 60,000 ms apart, a duration of up to 61,000 ms passes.
    if (durationMs > kLongestRoundMs
        || durationMs > ArcadeTimeText::wholeMilliseconds(*startedAt, *completedAt) + kClockSlackMs)
        return std::nullopt;
    // Accuracy is optional, but when given it must be a fraction from 0 to 1. It is not compared
    // with the counts.
    const QJsonValue accuracy = row.value(QLatin1StringView("accuracy"));
    if (!accuracy.isUndefined() && !accuracy.isNull()) {
        if (!accuracy.isDouble() || !std::isfinite(accuracy.toDouble()) || accuracy.toDouble() < 0
            || accuracy.toDouble() > 1)
            return std::nullopt;
    }
    const QJsonValue adaptive = row.value(QLatin1StringView("adaptive"));
    if (!adaptive.isUndefined() && !adaptive.isNull() && !adaptive.isBool())
        return std::nullopt;
    const std::optional<ArcadeGameDefinition> game =
        ArcadeGameRepository::byId(row.value(QLatin1StringView("gameId")).toString());
    // A game the repository doesn't know passes with either kind; a known one must agree with the
    // row on whether it is a check.
    if (game && game->isCheck != (kind == QLatin1StringView("check")))
        return std::nullopt;
    return completedAt;
}

bool isPractice(const QJsonObject &row)
{
    return row.value(QLatin1StringView("kind")) == QLatin1StringView("practice");
}

} // namespace

LearningProgressGroup::LearningProgressGroup(QString key, QList<QJsonObject> rows,
                                             std::optional<ArcadeActivityEvidence> evidence)
    : m_key(std::move(key)), m_rows(std::move(rows)), m_evidence(std::move(evidence))
{
}

QString LearningProgressGroup::gameId() const
{
    return newest().value(QLatin1StringView("gameId")).toString();
}

QString LearningProgressGroup::title() const
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId());
    return game ? game->title : gameId();
}

std::optional<DevelopmentalSection> LearningProgressGroup::section() const
{
    // The section is looked up only for games the repository knows, so an unknown game gives none.
    if (!ArcadeGameRepository::byId(gameId()))
        return std::nullopt;
    return DevelopmentalCatalogue::byId(gameId()).section;
}

// The adaptive value must be an actual false. A row without it passes validation but is not
// comparable, because its play mode is unknown.
bool LearningProgressGroup::comparable() const
{
    const QJsonValue adaptive = newest().value(QLatin1StringView("adaptive"));
    return adaptive.isBool() && !adaptive.toBool() && m_evidence && m_evidence->fixedDifficulty;
}

std::optional<double> LearningProgressGroup::trend() const
{
    // comparable() also proves that the evidence exists, so it must come before the dereference.
    return comparable() ? m_evidence->change : std::nullopt;
}

QList<QJsonObject> LearningProgressGroup::chartRows() const
{
    QList<QJsonObject> chart;
    if (!comparable())
        return chart;
    // Only rounds that the evidence names are charted. The rows run newest first, so stopping at
    // six keeps the latest ones, and the reversal below puts them in reading order.
    const QSet<QString> ids(m_evidence->sessionIds.cbegin(), m_evidence->sessionIds.cend());
    for (const QJsonObject &row : m_rows) {
        if (chart.size() == 6)
            break;
        if (ids.contains(row.value(QLatin1StringView("id")).toString()))
            chart.append(row);
    }
    std::reverse(chart.begin(), chart.end());
    return chart;
}

// Judged on the newest round alone: the game must be playable now, and the round's level must
// still be one of the game's steps.
bool LearningProgressGroup::canPractice() const
{
    const QString game = gameId();
    const QList<ArcadeGameDefinition> playable = ArcadeGameRepository::playable();
    if (std::none_of(playable.cbegin(), playable.cend(), [&](const auto &entry) { return entry.id == game; }))
        return false;
    const QJsonValue language = newest().value(QLatin1StringView("language"));
    if (language != QLatin1StringView("en") && language != QLatin1StringView("af"))
        return false;
    const std::optional<qint64> difficulty =
        LearningObservationInsights::integerOf(newest().value(QLatin1StringView("difficulty")));
    const QList<int> &steps = DevelopmentalCatalogue::byId(game).steps;
    return difficulty && std::any_of(steps.cbegin(), steps.cend(), [&](int step) { return step == *difficulty; });
}

LearningProgressSummary LearningProgressSummary::fromResponse(const QJsonObject &answer, const QString &learnerId,
                                                              std::optional<int> days, const QDateTime &now)
{
    if (learnerId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Learner scope is required"));
    LearningProgressSummary summary;
    // Only a JSON true counts; a missing value, a number or a text reads as false. It is set
    // before the items are looked at, so it survives an answer without an item list.
    summary.m_hasMore = answer.value(QLatin1StringView("hasMore")) == QJsonValue(true);
    const QJsonValue items = answer.value(QLatin1StringView("items"));
    if (!items.isArray())
        return summary;
    const ArcadeTime nowTime = arcadeTimeOf(now);

    // Kept rows by identity, in the order first kept; a conflicting identity keeps nothing.
    struct Kept
    {
        QJsonObject row;
        QString signature;
        ArcadeTime completedAt;
    };
    // The hash has no order of its own, so this list keeps it. An identity stays here after a
    // conflict erases its row, and the period loop below skips it.
    QList<QString> order;
    QHash<QString, Kept> kept;
    QSet<QString> conflicting;
    for (const QJsonValue &item : items.toArray()) {
        const std::optional<ArcadeTime> completedAt = checkedCompletion(item, learnerId, nowTime);
        if (!completedAt) {
            ++summary.m_rejected;
            continue;
        }
        const QJsonObject row = item.toObject();
        // The kind is part of the identity, so practice 7 and check 7 are two separate rounds.
        const QString identity = row.value(QLatin1StringView("kind")).toString() + QLatin1Char(':')
                                 + row.value(QLatin1StringView("id")).toString();
        // Once in conflict, an identity stays out, even if a later copy matches the first. Those
        // later copies don't raise the rejected count again.
        if (conflicting.contains(identity))
            continue;
        const QString signature = signatureOf(row);
        const auto known = kept.find(identity);
        if (known == kept.end()) {
            order.append(identity);
            // An equal copy replaces the row but keeps its place, so fields outside the signature
            // come from the last copy.
            kept.insert(identity, Kept{row, signature, *completedAt});
        } else if (known->signature == signature) {
            *known = Kept{row, signature, *completedAt};
        } else {
            kept.erase(known);
            conflicting.insert(identity);
            ++summary.m_rejected;
        }
    }

    std::optional<ArcadeTime> periodStart;
    // Today counts as the first day: 7 days on the 10th start at local midnight on the 4th, and 1
    // day means today only.
    if (days)
        periodStart = arcadeTimeOf(now.toLocalTime().date().addDays(-(*days - 1)).startOfDay());
    // These point into the hash, which must not be changed from here on.
    QList<const Kept *> shown;
    for (const QString &identity : order) {
        const auto entry = kept.constFind(identity);
        if (entry == kept.cend() || (periodStart && entry->completedAt < *periodStart))
            continue;
        shown.append(&*entry);
    }
    // Ties in completion time fall back to the id, as std::sort promises no order for equal
    // elements.
    std::sort(shown.begin(), shown.end(), [](const Kept *a, const Kept *b) {
        if (a->completedAt != b->completedAt)
            return a->completedAt > b->completedAt;
        return a->row.value(QLatin1StringView("id")).toString() < b->row.value(QLatin1StringView("id")).toString();
    });

    // The rows arrive newest first, so each group's rows do too, and the groups are ordered by
    // their newest round.
    QList<QString> groupOrder;
    QHash<QString, QList<QJsonObject>> groupRows;
    for (const Kept *entry : shown) {
        summary.m_rows.append(entry->row);
        summary.m_completed.append(entry->completedAt);
        if (!isPractice(entry->row))
            continue;
        const QString key = groupKeyOf(entry->row);
        auto group = groupRows.find(key);
        if (group == groupRows.end()) {
            groupOrder.append(key);
            group = groupRows.insert(key, {});
        }
        group->append(entry->row);
    }
    for (const QString &key : groupOrder) {
        const QList<QJsonObject> &rows = groupRows[key];
        const QString gameId = rows.constFirst().value(QLatin1StringView("gameId")).toString();
        // Projected one series at a time, so the evidence never mixes levels or languages. The
        // result is keyed by game, and all rows here share one.
        const QHash<QString, ArcadeActivityEvidence> evidence = LearningObservationInsights::project(rows, learnerId);
        const auto found = evidence.constFind(gameId);
        summary.m_groups.append(LearningProgressGroup(
            key, rows, found == evidence.cend() ? std::nullopt : std::optional<ArcadeActivityEvidence>(*found)));
    }
    return summary;
}

QList<QJsonObject> LearningProgressSummary::practice() const
{
    QList<QJsonObject> rows;
    for (const QJsonObject &row : m_rows) {
        if (isPractice(row))
            rows.append(row);
    }
    return rows;
}

int LearningProgressSummary::checks() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const QJsonObject &row) {
        return row.value(QLatin1StringView("kind")) == QLatin1StringView("check");
    }));
}

int LearningProgressSummary::games() const
{
    QSet<QString> games;
    for (const QJsonObject &row : m_rows) {
        if (isPractice(row))
            games.insert(row.value(QLatin1StringView("gameId")).toString());
    }
    return int(games.size());
}

int LearningProgressSummary::activeDays() const
{
    QSet<QString> days;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (isPractice(m_rows.at(i)))
            days.insert(day(localTimeOf(m_completed.at(i))));
    }
    return int(days.size());
}

std::optional<QDateTime> LearningProgressSummary::latest() const
{
    if (m_completed.isEmpty())
        return std::nullopt;
    return localTimeOf(m_completed.constFirst());
}

QMap<DevelopmentalSection, int> LearningProgressSummary::coverage() const
{
    QMap<DevelopmentalSection, int> coverage;
    for (const QJsonObject &row : m_rows) {
        if (!isPractice(row))
            continue;
        const QString gameId = row.value(QLatin1StringView("gameId")).toString();
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
        if (!game || game->isCheck)
            continue;
        ++coverage[DevelopmentalCatalogue::byId(gameId).section];
    }
    return coverage;
}

// Counts only rows the summary kept: if it was built for fewer than seven days, the earlier days
// show 0. The i - 6 offset runs from six days ago to today.
QList<std::pair<QDate, int>> LearningProgressSummary::week(const QDateTime &now) const
{
    QHash<QString, int> perDay;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (isPractice(m_rows.at(i)))
            ++perDay[day(localTimeOf(m_completed.at(i)))];
    }
    const QDate today = now.toLocalTime().date();
    QList<std::pair<QDate, int>> week;
    for (int i = 0; i < 7; ++i) {
        const QDate date = today.addDays(i - 6);
        week.append({date, perDay.value(day(date.startOfDay()))});
    }
    return week;
}

// Numbers are not padded, so the text is fit for equality but not for sorting: 2025-10-1 would
// come before 2025-3-5.
QString LearningProgressSummary::day(const QDateTime &time)
{
    const QDate date = time.toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QColor PracticeSlice::colourOf(std::optional<DevelopmentalSection> section)
{
    // The section's numeric value is the index into the palette, so the colours must follow the
    // enum's order; no section takes the last entry.
    return QColor::fromRgba(palette.at(section ? std::size_t(section.value()) : palette.size() - 1));
}

QList<PracticeSlice> PracticeSlice::fromReport(const LearningProgressSummary &summary)
{
    const QMap<DevelopmentalSection, int> coverage = summary.coverage();
    QList<PracticeSlice> slices;
    int covered = 0;
    for (DevelopmentalSection section : developmentalSections()) {
        const int count = coverage.value(section);
        if (count <= 0)
            continue;
        slices.append(PracticeSlice{section, count, colourOf(section)});
        covered += count;
    }
    // Whatever the sections did not cover: 10 practice rows with 7 covered leave a slice of 3, and
    // none is added at 0.
    const int other = int(summary.practice().size()) - covered;
    if (other > 0)
        slices.append(PracticeSlice{std::nullopt, other, colourOf(std::nullopt)});
    return slices;
}
