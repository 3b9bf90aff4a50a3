/*
 * Works out a learner's rank and day streak, and keeps daily quests and achievements in the
 * database through ProgressRows. Rank and streak are plain calculations whose results the caller
 * must store. For quests, ensureDailyQuests supplies the day's rows and updateQuestProgress takes
 * such rows, applies the lesson's scores and writes them back. Achievements are tested against the
 * lesson's figures and unlocked only when not yet held.
 */
#include "features/rewards/ledger/gamification_service.h"
#include "data/database/progress_rows.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/overall_rank.h"
#include "core/utils/json_read.h"

#include <QDate>
#include <QSet>

#include <utility>

namespace {

// Zero-padded, as in "2024-03-07", because updateStreak compares keys as text.
QString formatDayKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The calendar date written in an ISO 8601 date or date-time ("T" or a space, optional fraction,
// "Z" or an offset); invalid when the text is none of those.
QDate parseStreakDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Ten characters can only be a plain date here; longer text must have its separator at index
    // 10.
    if (trimmed.size() == 10)
        return QDate::fromString(trimmed, Qt::ISODate);
    if (trimmed.size() < 11 || (trimmed.at(10) != QLatin1Char('T') && trimmed.at(10) != QLatin1Char(' ')))
        return {};
    QString isoText = trimmed;
    isoText[10] = QLatin1Char('T');
    // The date is taken as written, not moved to local time: "2024-03-07T23:30:00Z" gives 7 March
    // even where the local day is already the 8th.
    const QDateTime parsed = QDateTime::fromString(isoText, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.date() : QDate();
}

// The score limits are inclusive, so 90 meets a quest and 89.9 does not. An unknown code is never
// met, which leaves its row's progress as stored.
bool questMet(const QString &code, bool allDone, double comprehension, double spelling)
{
    if (code == QLatin1String("DO_ALL_STEPS"))
        return allDone;
    if (code == QLatin1String("PERFECT_COMP"))
        return comprehension >= 90;
    if (code == QLatin1String("PERFECT_SPELLING"))
        return spelling >= 90;
    return false;
}

} // namespace

QString RankInfo::name() const { return OverallRank::nameFor(rank); }
QString RankInfo::label() const { return overallRankLabel(rank); }

const QStringList &GamificationService::dailyQuestCodes()
{
    static const QStringList codes = {QStringLiteral("DO_ALL_STEPS"), QStringLiteral("PERFECT_COMP"),
                                      QStringLiteral("PERFECT_SPELLING")};
    return codes;
}

GamificationService::GamificationService() = default;

RankInfo GamificationService::computeRank(qint64 xp) const { return RankInfo{OverallRank::fromXp(xp).rank()}; }

StreakResult GamificationService::updateStreak(int streak, const std::optional<QString> &lastDate, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QString todayKey = formatDayKey(today);
    // A second lesson on the same day leaves the streak as it is.
    if (lastDate && *lastDate == todayKey)
        return {streak, todayKey};
    const QDate last = lastDate ? parseStreakDate(*lastDate) : QDate();
    // With no earlier date, or one that cannot be read, this lesson is the first day of a new
    // streak.
    if (!last.isValid())
        return {1, todayKey};
    // Counted in calendar days, so a day shortened by a clock change still counts as one.
    const qint64 days = last.daysTo(today);
    // Reached for today's date stored in a longer form, or for a date ahead of the clock. The
    // streak stands and the later date is kept, so setting the clock back neither breaks nor
    // extends it.
    if (days <= 0)
        return {streak, formatDayKey(last)};
    // Last on 2024-02-29 and now 2024-03-01 is one day, so a streak of 4 becomes 5. From two days
    // on, a day was missed and the count restarts at 1.
    if (days == 1)
        return {streak + 1, todayKey};
    return {1, todayKey};
}

QCoro::Task<QList<QVariantMap>> GamificationService::ensureDailyQuests(QString slug, QString date)
{
    const QList<QVariantMap> existing = co_await ProgressRows::getDailyQuests(slug, date);
    QSet<QString> codes;
    for (const QVariantMap &row : existing)
        codes.insert(row.value(QStringLiteral("code")).toString());
    // Only missing codes are written, so calling this again for the same day does not reset
    // progress already made.
    for (const QString &code : dailyQuestCodes()) {
        if (!codes.contains(code))
            co_await ProgressRows::upsertDailyQuest(code, date, slug, 1, 0, false);
    }
    // Read again so that the answer holds the rows just created.
    co_return co_await ProgressRows::getDailyQuests(slug, date);
}

QCoro::Task<QuestUpdateResult> GamificationService::updateQuestProgress(bool allDone, QString date,
                                                                        QList<QVariantMap> quests, QString slug,
                                                                        double comprehension, double spelling)
{
    QuestUpdateResult result;
    for (const QVariantMap &row : std::as_const(quests)) {
        const QVariant codeValue = row.value(QStringLiteral("code"));
        const QString code = codeValue.isNull() ? QString() : codeValue.toString();

        const QVariant progressValue = row.value(QStringLiteral("progress"));
        int progress = 0;
        // Progress may arrive as an integer or as text such as " 3 "; null or unreadable text
        // counts as 0.
        if (isIntegerVariant(progressValue)) {
            progress = progressValue.toInt();
        } else if (!progressValue.isNull()) {
            bool ok = false;
            const int parsed = progressValue.toString().trimmed().toInt(&ok);
            progress = ok ? parsed : 0;
        }

        const QVariant completedValue = row.value(QStringLiteral("completed"));
        bool completed = (isIntegerVariant(completedValue) && completedValue.toLongLong() == 1)
                         || (!completedValue.isNull() && completedValue.toString() == QLatin1String("1"));

        const QVariant targetValue = row.value(QStringLiteral("target"));
        // A missing or null target means one step. The check comes before this row's write, so a
        // bad target leaves the row untouched.
        int target = 1;
        if (!targetValue.isNull()) {
            if (!isIntegerVariant(targetValue))
                throw ArgumentError(QStringLiteral("Quest \"%1\" has a target that is not a whole number: %2")
                                        .arg(code, targetValue.toString()));
            target = targetValue.toInt();
        }

        // A met quest jumps straight to its target. An unmet one keeps its stored state, so a
        // quest completed by an earlier lesson stays completed and is counted again below.
        if (questMet(code, allDone, comprehension, spelling)) {
            progress = target;
            completed = true;
        }
        co_await ProgressRows::upsertDailyQuest(code, date, slug, target, progress, completed);
        if (completed)
            ++result.completedCount;
    }
    co_return result;
}

QCoro::Task<QStringList> GamificationService::evaluateAchievements(bool newLevel, QString slug, int streak,
                                                                   qint64 totalXp, double comprehension,
                                                                   double spelling)
{
    // "FIRST_LESSON" holds for every lesson; the check for an existing unlock is what makes it
    // count once. Several codes can unlock together: a streak of 14 with none stored gives all
    // three streak codes.
    const std::pair<QString, bool> conditions[] = {
        {QStringLiteral("FIRST_LESSON"), true},
        {QStringLiteral("STREAK_3"), streak >= 3},
        {QStringLiteral("STREAK_7"), streak >= 7},
        {QStringLiteral("STREAK_14"), streak >= 14},
        {QStringLiteral("XP_1000"), totalXp >= 1000},
        {QStringLiteral("PERFECT_COMP"), comprehension >= 90},
        {QStringLiteral("PERFECT_SPELLING"), spelling >= 90},
        {QStringLiteral("LEVEL_UP"), newLevel},
    };
    QStringList unlocked;
    for (const auto &[code, holds] : conditions) {
        if (!holds)
            continue;
        if (co_await ProgressRows::hasAchievement(slug, code))
            continue;
        // Listed only after the unlock has been awaited, so a code whose write throws is not
        // reported as new.
        co_await ProgressRows::unlockAchievement(slug, code);
        unlocked << code;
    }
    co_return unlocked;
}
