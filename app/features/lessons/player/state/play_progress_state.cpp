/*
 * Reads progress records from JSON, writes them back and derives changed records from old ones,
 * while keeping one shape: nine done flags, and a file that is either absent or not empty. Reading
 * starts from the initial record, so a field that cannot be read keeps its default instead of
 * failing the whole load; only a "done" of the wrong type does that. Writing uses camel-case keys
 * alone, so a record read from snake-case keys changes over at its next save.
 */
#include "features/lessons/player/state/play_progress_state.h"

#include "core/app_exception.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// The camel-case key when it is there and not null, else the snake-case one.
QJsonValue progressField(const QJsonObject &object, const QString &camel, const QString &snake)
{
    const QJsonValue value = object.value(camel);
    if (!value.isUndefined() && !value.isNull())
        return value;
    // Still undefined when neither key is there; the callers check for that or pass it to
    // progressInteger(), which returns none.
    return object.value(snake);
}

std::optional<qint64> progressInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // An integral JSON number keeps its exact 64-bit value.
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        // The smallest qint64 is the marker for "not an integer", so a match with it is not
        // accepted as exact. For 2.5 the marker comes back, the comparison fails, and the rounding
        // below gives 3.
        if (static_cast<double>(exact) == number && exact != std::numeric_limits<qint64>::min())
            return exact;
        // std::llround() has no defined result outside the 64-bit range, which ends near 9.22e18,
        // so larger and non-finite numbers count as missing.
        if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
            return std::nullopt;
        return std::llround(number);
    }
    if (value.isUndefined() || value.isNull() || value.isArray() || value.isObject())
        return std::nullopt;
    bool ok = false;
    // Text must be a whole base-10 number: " 1200 " gives 1200, while "12.5" and empty text give
    // none.
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

PlayProgressState PlayProgressState::initial(const QString &sessionId)
{
    PlayProgressState state;
    // Filled here because a default-constructed record has an empty list, and markDone() checks
    // its index against the list's size.
    state.m_done = QList<bool>(kSlotCount, false);
    state.m_sessionId = sessionId;
    return state;
}

PlayProgressState PlayProgressState::fromJson(const QJsonObject &object, const QString &fallbackSessionId)
{
    QList<bool> flags;
    const QJsonValue done = object.value(QStringLiteral("done"));
    if (done.isArray()) {
        // Only a JSON true counts as done. An entry such as 1 or "true" is stored as false but
        // still takes its slot, so the flags after it keep their positions.
        for (const QJsonValue &flag : done.toArray())
            flags.append(flag.isBool() && flag.toBool());
    } else if (!done.isUndefined()) {
        throw FormatException(QStringLiteral("play progress \"done\" is not a list"));
    }

    PlayProgressState state = initial(fallbackSessionId);
    state.m_done = normalisedDone(flags);

    const QJsonValue session = progressField(object, QStringLiteral("sessionId"), QStringLiteral("session_id"));
    const QString sessionText = session.isUndefined() ? QString() : textOf(session).trimmed();
    // Blank text leaves the fallback id that initial() has already set.
    if (!sessionText.isEmpty())
        state.m_sessionId = sessionText;

    state.m_lastXpEarned =
        progressInteger(progressField(object, QStringLiteral("lastXpEarned"), QStringLiteral("last_xp_earned"))).value_or(0);
    state.m_questsCompletedToday =
        progressInteger(progressField(object, QStringLiteral("questsCompletedToday"), QStringLiteral("quests_completed_today")))
            .value_or(0);
    // No default for the two durations: unset stays distinct from 0, and toJson() then leaves the
    // key out.
    state.m_practiceSpellingMs =
        progressInteger(progressField(object, QStringLiteral("practiceSpellingMs"), QStringLiteral("practice_spelling_ms")));
    state.m_perceptSpellingAdvMs =
        progressInteger(progressField(object, QStringLiteral("perceptSpellingAdvMs"), QStringLiteral("percept_spelling_adv_ms")));

    const QJsonValue file =
        progressField(object, QStringLiteral("perceptSpellingAdvFile"), QStringLiteral("percept_spelling_adv_file"));
    if (!file.isUndefined() && !file.isNull())
        state.m_perceptSpellingAdvFile = nonEmptyFile(textOf(file).trimmed());
    return state;
}

PlayProgressState PlayProgressState::copyWith(const Changes &changes) const
{
    PlayProgressState next = *this;
    // Normalised here as well, so a list of another length cannot change the number of slots.
    if (changes.done)
        next.m_done = normalisedDone(*changes.done);
    if (changes.sessionId)
        next.m_sessionId = *changes.sessionId;
    if (changes.lastXpEarned)
        next.m_lastXpEarned = *changes.lastXpEarned;
    if (changes.questsCompletedToday)
        next.m_questsCompletedToday = *changes.questsCompletedToday;
    // An unset value means "keep", so a duration can be overwritten here but not taken away.
    if (changes.practiceSpellingMs)
        next.m_practiceSpellingMs = changes.practiceSpellingMs;
    if (changes.perceptSpellingAdvMs)
        next.m_perceptSpellingAdvMs = changes.perceptSpellingAdvMs;
    // An empty file given without the flag removes the file too, through nonEmptyFile().
    if (changes.clearPerceptSpellingAdvFile)
        next.m_perceptSpellingAdvFile.reset();
    else if (changes.perceptSpellingAdvFile)
        next.m_perceptSpellingAdvFile = nonEmptyFile(changes.perceptSpellingAdvFile);
    return next;
}

QJsonObject PlayProgressState::toJson() const
{
    QJsonArray done;
    for (bool flag : m_done)
        done.append(flag);
    QJsonObject object{
        {QStringLiteral("done"), done},
        {QStringLiteral("sessionId"), m_sessionId},
        {QStringLiteral("lastXpEarned"), m_lastXpEarned},
        {QStringLiteral("questsCompletedToday"), m_questsCompletedToday},
    };
    // Absent values are left out rather than written as null, and fromJson() reads a missing key
    // back as unset.
    if (m_practiceSpellingMs)
        object.insert(QStringLiteral("practiceSpellingMs"), *m_practiceSpellingMs);
    if (m_perceptSpellingAdvMs)
        object.insert(QStringLiteral("perceptSpellingAdvMs"), *m_perceptSpellingAdvMs);
    if (m_perceptSpellingAdvFile && !m_perceptSpellingAdvFile->isEmpty())
        object.insert(QStringLiteral("perceptSpellingAdvFile"), *m_perceptSpellingAdvFile);
    return object;
}

QList<bool> PlayProgressState::normalisedDone(const QList<bool> &flags)
{
    if (flags.size() == kSlotCount)
        return flags;
    QList<bool> normalised(kSlotCount, false);
    // Shorter lists are padded and longer ones cut: four flags keep their places with five false
    // after them, and of twelve the first nine remain.
    for (int i = 0; i < kSlotCount && i < flags.size(); ++i)
        normalised[i] = flags.at(i);
    return normalised;
}

std::optional<QString> PlayProgressState::nonEmptyFile(const std::optional<QString> &file)
{
    // Only truly empty text is dropped; a name made of spaces passes, so a caller that wants it
    // gone has to trim first.
    if (!file || file->isEmpty())
        return std::nullopt;
    return file;
}
