/*
 * Turns flat result rows into lesson sessions and the texts shown for them, and builds the
 * metadata that describes a session. buildLessonHistory groups rows by session id, constructs the
 * sessions, which settle their completion time once, and sorts them newest first. The other
 * session methods work from the stored rows on request. activities() wraps those rows, or rows
 * made up from section entries, so that the activity methods treat both alike. The keys
 * lessonHistoryMetadata fills are ones the session reads back.
 */
#include "data/models/lesson_history_model.h"

#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

// Placeholders are filled after translation, so a translated text must keep names such as {count}
// unchanged. Values go in one after another, so a value that contains a later placeholder has it
// replaced too.
QString LessonHistoryWords::text(const QString &english, const QList<QPair<QString, QString>> &values) const
{
    QString result = read ? read(english) : english;
    for (const auto &[name, value] : values)
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return result;
}

QString historyText(const QVariant &value)
{
    return textOf(value).trimmed();
}

// What the rows already record wins over the arguments: a stored context or readable completion
// time is carried over, and `home`, `inClass` and `now` only fill gaps. Building the metadata
// again from such rows therefore moves neither the time nor the context.
QVariantMap lessonHistoryMetadata(bool home, bool allDone, const QDateTime &now, const QList<QVariantMap> &rows,
                                  const QVariantList &sections, bool inClass)
{
    const QString doneType = QStringLiteral("lesson_done");
    QString completedText;
    for (const QVariantMap &row : rows) {
        completedText = historyText(row.value(QStringLiteral("lesson_completed_at")));
        if (!completedText.isEmpty())
            break;
    }
    bool anyDone = false;
    for (const QVariantMap &row : rows) {
        if (StudentResultMetrics::typeOf(row) != doneType)
            continue;
        // Only the first lesson_done row can lend its date_taken, and only when no row holds a
        // completion time; later ones are not asked even if that date is empty.
        if (!anyDone && completedText.isEmpty())
            completedText = historyText(row.value(QStringLiteral("date_taken")));
        anyDone = true;
    }
    QString context;
    for (const QVariantMap &row : rows) {
        context = historyText(row.value(QStringLiteral("lesson_context")));
        if (!context.isEmpty())
            break;
    }
    if (context.isEmpty()) {
        // A session recorded as done before these keys existed stays of unknown context.
        if (anyDone)
            context = QStringLiteral("unknown");
        else if (home)
            context = QStringLiteral("home");
        else if (inClass)
            context = QStringLiteral("class");
        else
            context = QStringLiteral("unknown");
    }
    // Text that does not parse as a time is replaced by the current instant in UTC; a time that
    // parses is kept exactly as it was written.
    if (!StudentResultMetrics::parseDateTime(completedText).isValid())
        completedText = now.toUTC().toString(Qt::ISODateWithMs);

    return {
        {QStringLiteral("lesson_context"), context},
        {QStringLiteral("lesson_completed_at"), completedText},
        {QStringLiteral("lesson_status"), allDone ? QStringLiteral("completed") : QStringLiteral("partial")},
        {QStringLiteral("lesson_sections_json"),
         QString::fromUtf8(json::compact(QJsonArray::fromVariantList(sections)))},
    };
}

namespace {

bool lhPresent(const QVariantMap &row, const QString &key)
{
    const auto it = row.constFind(key);
    return it != row.constEnd() && it->isValid() && !it->isNull();
}

QString lhKeyOf(const QString &type)
{
    return lessonActivityKey(type);
}

// The section entries of a row: its decoded "sectionStatusSummary", else its readable
// "lesson_sections_json"; empty when neither is a list.
QVariantList lhSections(const QVariantMap &row)
{
    // A summary that is present decides alone: if it is not a list, the answer is empty and the
    // JSON text is not tried.
    if (lhPresent(row, QStringLiteral("sectionStatusSummary"))) {
        const QVariant value = row.value(QStringLiteral("sectionStatusSummary"));
        if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString)
            return value.toList();
        return {};
    }
    const QVariant text = row.value(QStringLiteral("lesson_sections_json"));
    if (text.typeId() != QMetaType::QString && text.typeId() != QMetaType::QByteArray)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    return document.array().toVariantList();
}

} // namespace

// Maps the several type names of one activity to a single key, so "write_words" and
// "write_words_done" both give "writing". Types not in the table come back unchanged. activities()
// depends on this to see that a row and a section entry mean the same activity.
QString lessonActivityKey(const QString &type)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("comp"), QStringLiteral("comprehension")},
        {QStringLiteral("reading_test"), QStringLiteral("reading")},
        {QStringLiteral("eye_kinetics_done"), QStringLiteral("eye_kinetics")},
        {QStringLiteral("write_words_done"), QStringLiteral("writing")},
        {QStringLiteral("write_words"), QStringLiteral("writing")},
        {QStringLiteral("perceptual_spelling_adv"), QStringLiteral("sight_words")},
        {QStringLiteral("perceptual_reading_lpm"), QStringLiteral("perceptual_reading")},
    };
    return keys.value(type, type);
}

QString lessonActivityLabel(const QString &type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("reading"), QStringLiteral("Reading")},
        {QStringLiteral("comprehension"), QStringLiteral("Comprehension")},
        {QStringLiteral("spelling"), QStringLiteral("Spelling")},
        {QStringLiteral("perceptual_reading"), QStringLiteral("Perceptual reading")},
        {QStringLiteral("perceptual_spelling"), QStringLiteral("Perceptual spelling")},
        {QStringLiteral("sight_words"), QStringLiteral("Sight words (B.A.B.E.s)")},
        {QStringLiteral("eye_kinetics"), QStringLiteral("Eye kinetics")},
        {QStringLiteral("writing"), QStringLiteral("Writing words")},
        {QStringLiteral("practice_spelling"), QStringLiteral("Practice spelling")},
        {QStringLiteral("ticket"), QStringLiteral("Ticket")},
    };
    const auto it = labels.constFind(lessonActivityKey(type));
    if (it != labels.constEnd())
        return *it;
    return QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// A text with a zone is converted to local time and followed by the zone's abbreviation. One
// without is shown as parsed, with a note that its zone is not recorded, so it isn't taken for a
// known instant.
QString lessonTimeLabel(const QString &text, const LessonHistoryWords &words)
{
    QDateTime time = StudentResultMetrics::parseDateTime(text);
    if (!time.isValid())
        return words.text(QStringLiteral("Date/time not recorded"));
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const bool zoned = zone.match(text.trimmed()).hasMatch();
    if (zoned)
        time = time.toLocalTime();
    const QString shown = words.locale.toString(time, QStringLiteral("dd MMM yyyy · HH:mm"));
    return shown + QLatin1Char(' ') + (zoned ? time.timeZoneAbbreviation() : words.text(QStringLiteral("(zone not recorded)")));
}

QString LessonHistoryActivity::type() const
{
    return StudentResultMetrics::typeOf(row);
}

// Collects the parts that can be read from the row and joins them: a reading row with 120 WPM, 10
// questions and 8 correct gives "120 WPM · 8 / 10 correct · 80%". A missing value drops its own
// part, and a status text appears when no part is left.
QString LessonHistoryActivity::result(const LessonHistoryWords &words) const
{
    using M = StudentResultMetrics;
    const QString key = lessonActivityKey(type());
    QStringList parts;
    if (key == QLatin1String("reading")) {
        if (const std::optional<qint64> wpm = M::readingWpm(row))
            parts.append(words.text(QStringLiteral("{count} WPM"), {{QStringLiteral("count"), QString::number(*wpm)}}));
    } else if (key == QLatin1String("perceptual_reading")) {
        if (const std::optional<qint64> lpm = M::perceptReadingLpm(row))
            parts.append(words.text(QStringLiteral("{count} LPM"), {{QStringLiteral("count"), QString::number(*lpm)}}));
    }
    const std::optional<qint64> total = M::number(row.value(QStringLiteral("total_questions")));
    const std::optional<qint64> correct = M::number(row.value(QStringLiteral("correct_answers")));
    // Counts are used only when they fit together: a total above zero, which also protects the
    // division, and no more correct answers than questions. Otherwise the stored percentage is
    // tried, for scored activities only.
    if (total && *total > 0 && correct && *correct <= *total) {
        parts.append(words.text(QStringLiteral("{correct} / {total} correct"),
                                {{QStringLiteral("correct"), QString::number(*correct)},
                                 {QStringLiteral("total"), QString::number(*total)}}));
        // Rounds halves up: 1 of 8 is 12.5, adding 0.5 makes 13, and floor leaves 13.
        const qint64 rounded = static_cast<qint64>(std::floor(static_cast<double>(*correct) * 100.0 / *total + 0.5));
        parts.append(QString::number(rounded) + QLatin1Char('%'));
    } else {
        static const QSet<QString> scored{QStringLiteral("comprehension"), QStringLiteral("spelling"),
                                          QStringLiteral("perceptual_spelling"), QStringLiteral("sight_words"),
                                          QStringLiteral("ticket")};
        if (scored.contains(key)) {
            if (const std::optional<qint64> percent = M::percent(row))
                parts.append(QString::number(*percent) + QLatin1Char('%'));
        }
    }
    // The first key that is present decides, even when its value is not a number, so at most one
    // duration is shown.
    for (const QString &msKey : {QStringLiteral("spelling_ms"), QStringLiteral("percept_spelling_ms"), QStringLiteral("ms")}) {
        if (!lhPresent(row, msKey))
            continue;
        if (const std::optional<qint64> ms = M::number(row.value(msKey)))
            parts.append(QString::number(*ms) + QStringLiteral(" ms"));
        break;
    }
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));
    return words.text(status == QLatin1String("Recorded") ? QStringLiteral("No numeric result recorded") : status);
}

QString LessonHistoryActivity::content() const
{
    const QVariant label = row.value(QStringLiteral("story_label"));
    if (label.typeId() == QMetaType::QString && !label.toString().trimmed().isEmpty())
        return label.toString().trimmed();
    return historyText(row.value(QStringLiteral("story")));
}

// session_time_only is set on the rows activities() makes up: their time is the whole session's,
// and the prefix tells the reader so.
QString LessonHistoryActivity::timeLabel(const LessonHistoryWords &words) const
{
    const QString label = lessonTimeLabel(textOf(row.value(QStringLiteral("date_taken"))), words);
    return row.value(QStringLiteral("session_time_only")).toBool()
               ? words.text(QStringLiteral("Session: {text}"), {{QStringLiteral("text"), label}})
               : label;
}

LessonHistorySession::LessonHistorySession(QString id, bool linked, QList<QVariantMap> rows)
    : LessonHistorySession(std::move(id), linked, std::move(rows), nullptr)
{
}

// The session's time is the earliest readable lesson_completed_at. Only if no row has that key
// does it fall back to the date_taken of the lesson_done row, or else of the first row. If no
// readable time is found, m_date and m_dateMsecs keep their initial values. summary() can be
// called in the body because m_rows is already filled.
LessonHistorySession::LessonHistorySession(QString id, bool linked, QList<QVariantMap> rows, ParsedTimes *parsed)
    : m_id(std::move(id)), m_linked(linked), m_rows(std::move(rows))
{
    ParsedTimes own;
    // buildLessonHistory passes one cache for all its sessions, so a text repeated across them is
    // parsed once; a session built alone uses its own.
    ParsedTimes &times = parsed ? *parsed : own;
    // Comparing local times has the C library work each one out again: times are compared by
    // their instants, each taken once per text.
    const auto parse = [&times](const QString &text) -> const ParsedTime & {
        // The returned reference points into the cache, and a later call may insert there, so a
        // caller must be done with one result before asking for the next.
        const auto found = times.constFind(text);
        if (found != times.constEnd())
            return *found;
        ParsedTime entry{StudentResultMetrics::parseDateTime(text), 0};
        if (entry.time.isValid())
            entry.msecs = entry.time.toMSecsSinceEpoch();
        return *times.insert(text, entry);
    };
    const QString completedKey = QStringLiteral("lesson_completed_at");
    bool anyCompleted = false;
    bool anyEarliest = false;
    qint64 earliestMsecs = 0;
    QString earliestText;
    for (const QVariantMap &row : std::as_const(m_rows)) {
        if (!lhPresent(row, completedKey))
            continue;
        anyCompleted = true;
        const QString text = historyText(row.value(completedKey));
        const ParsedTime &time = parse(text);
        // The strict comparison keeps the first of two equal instants. Milliseconds order texts
        // from different zones correctly: 10:00+02:00 comes before 09:00Z.
        if (time.time.isValid() && (!anyEarliest || time.msecs < earliestMsecs)) {
            anyEarliest = true;
            earliestMsecs = time.msecs;
            earliestText = text;
        }
    }
    if (anyEarliest) {
        m_completedAt = earliestText;
    } else if (!anyCompleted && !m_rows.isEmpty()) {
        const std::optional<QVariantMap> done = summary();
        m_completedAt = textOf((done ? *done : m_rows.first()).value(QStringLiteral("date_taken")));
    }
    const ParsedTime &completed = parse(m_completedAt);
    if (completed.time.isValid()) {
        m_date = completed.time.toLocalTime();
        m_dateMsecs = completed.msecs;
    }
}

std::optional<QVariantMap> LessonHistorySession::summary() const
{
    for (const QVariantMap &row : m_rows) {
        if (StudentResultMetrics::typeOf(row) == QLatin1String("lesson_done"))
            return row;
    }
    return std::nullopt;
}

// Looks at all rows, since they can disagree. A remote home task or a remote assignment id counts
// as home even without a lesson_context, so one "class" row plus one row with an assignment id
// answers "Conflicting records". A stored "unknown" sets neither flag.
QString LessonHistorySession::context() const
{
    bool home = false;
    bool inClass = false;
    for (const QVariantMap &row : m_rows) {
        const QString context = historyText(row.value(QStringLiteral("lesson_context")));
        home = home || context == QLatin1String("home");
        inClass = inClass || context == QLatin1String("class");
        if (historyText(row.value(QStringLiteral("source"))) == QLatin1String("remote_home_task")
            || !historyText(row.value(QStringLiteral("remote_assignment_id"))).isEmpty())
            home = true;
    }
    if (home && inClass)
        return QStringLiteral("Conflicting records");
    if (home)
        return QStringLiteral("At home");
    if (inClass)
        return QStringLiteral("In class");
    return QStringLiteral("Not recorded");
}

// One "partial" row outweighs a lesson_done row or a "completed" status, wherever it stands, so
// completion is only gathered in the loop and answered after it.
QString LessonHistorySession::status() const
{
    bool completed = summary().has_value();
    for (const QVariantMap &row : m_rows) {
        const QString status = historyText(row.value(QStringLiteral("lesson_status")));
        if (status == QLatin1String("partial"))
            return QStringLiteral("Partially completed");
        completed = completed || status == QLatin1String("completed");
    }
    return completed ? QStringLiteral("Completed") : QStringLiteral("Recorded activities");
}

QString LessonHistorySession::title() const
{
    for (const QVariantMap &row : m_rows) {
        const QString key = lhPresent(row, QStringLiteral("story_label")) ? QStringLiteral("story_label")
                                                                          : QStringLiteral("story");
        const QString text = historyText(row.value(key));
        if (!text.isEmpty())
            return text;
    }
    return m_linked ? QStringLiteral("Lesson session") : QStringLiteral("Unlinked activity");
}

QString LessonHistorySession::level() const
{
    for (const QVariantMap &row : m_rows) {
        const QString level = historyText(row.value(QStringLiteral("level")));
        if (!level.isEmpty())
            return level;
    }
    return QString();
}

// Only the lesson_done row is read, so a session without one gives an empty text even if its
// activities have results.
QString LessonHistorySession::summaryResult(const LessonHistoryWords &words) const
{
    const std::optional<QVariantMap> done = summary();
    if (!done)
        return QString();
    using M = StudentResultMetrics;
    QStringList parts;
    if (const std::optional<qint64> percent = M::percent(*done))
        parts.append(words.text(QStringLiteral("Recorded session score: {percent}%"),
                                {{QStringLiteral("percent"), QString::number(*percent)}}));
    if (const std::optional<qint64> wpm = M::readingWpm(*done, false))
        parts.append(words.text(QStringLiteral("Reading: {count} WPM"), {{QStringLiteral("count"), QString::number(*wpm)}}));
    if (const std::optional<qint64> lpm = M::number(done->value(QStringLiteral("lpm"))))
        parts.append(words.text(QStringLiteral("Perceptual reading: {count} LPM"), {{QStringLiteral("count"), QString::number(*lpm)}}));
    return parts.join(QStringLiteral(" · "));
}

// Works in two passes: first the rows themselves, then section entries for activities that have no
// row. `keys` must hold all row keys before the entries are tested; a "comp" row then suppresses a
// "comprehension" entry. Rows are not merged, so two reading rows give two activities.
QList<LessonHistoryActivity> LessonHistorySession::activities() const
{
    QList<LessonHistoryActivity> activities;
    QSet<QString> keys;
    for (const QVariantMap &row : m_rows) {
        const QString type = StudentResultMetrics::typeOf(row);
        if (type == QLatin1String("lesson_done"))
            continue;
        activities.append(LessonHistoryActivity{row, QStringLiteral("Recorded")});
        keys.insert(lhKeyOf(type));
    }
    for (const QVariantMap &row : m_rows) {
        for (const QVariant &item : lhSections(row)) {
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap entry = item.toMap();
            QString raw = historyText(entry.value(QStringLiteral("key")));
            if (raw.isEmpty())
                raw = historyText(entry.value(QStringLiteral("type")));
            const QString key = lhKeyOf(raw);
            if (key.isEmpty() || keys.contains(key))
                continue;
            // More than one row may carry the same section, so the first entry for a key is kept
            // and repeats are dropped.
            keys.insert(key);
            const bool completed = entry.value(QStringLiteral("completed")).toBool();
            // The made-up row uses the key names of stored rows, so result() and timeLabel() can
            // read it like any other. A section not completed gets an empty date instead of the
            // session's time.
            QVariantMap synthetic{{QStringLiteral("type"), key},
                                  {QStringLiteral("session_time_only"), true},
                                  {QStringLiteral("date_taken"), completed ? m_completedAt : QString()}};
            if (lhPresent(entry, QStringLiteral("totalQuestions")))
                synthetic.insert(QStringLiteral("total_questions"), entry.value(QStringLiteral("totalQuestions")));
            if (lhPresent(entry, QStringLiteral("correctAnswers")))
                synthetic.insert(QStringLiteral("correct_answers"), entry.value(QStringLiteral("correctAnswers")));
            activities.append(LessonHistoryActivity{synthetic, completed ? QStringLiteral("Completed")
                                                                         : QStringLiteral("Not completed")});
        }
    }
    return activities;
}

// Rows with a session id are gathered into one session per id, and a row without one becomes a
// session of its own. Rows keep the order orderedResults gave them inside a session.
QList<LessonHistorySession> buildLessonHistory(const QList<QVariantMap> &rows, const QString &studentSlug)
{
    const QList<QVariantMap> ordered = StudentResultMetrics::orderedResults(rows, studentSlug);
    // QHash keeps no insertion order, so the ids are listed separately in the order they first
    // appear.
    QList<QString> linkedOrder;
    QHash<QString, QList<QVariantMap>> linkedRows;
    QList<QList<QVariantMap>> unlinked;
    for (const QVariantMap &row : ordered) {
        QString id = historyText(row.value(QStringLiteral("session_id")));
        if (id.isEmpty())
            id = historyText(row.value(QStringLiteral("sessionId")));
        if (id.isEmpty()) {
            unlinked.append({row});
            continue;
        }
        auto it = linkedRows.find(id);
        if (it == linkedRows.end()) {
            linkedOrder.append(id);
            it = linkedRows.insert(id, {});
        }
        it->append(row);
    }
    QList<LessonHistorySession> sessions;
    sessions.reserve(linkedOrder.size() + unlinked.size());
    LessonHistorySession::ParsedTimes parsed;
    for (const QString &id : std::as_const(linkedOrder))
        sessions.append(LessonHistorySession(id, true, linkedRows.take(id), &parsed));
    // These ids come from the position in this result ("unlinked:0", "unlinked:1"), so they can
    // change when the rows change.
    for (qsizetype n = 0; n < unlinked.size(); ++n)
        sessions.append(LessonHistorySession(QStringLiteral("unlinked:%1").arg(n), false, unlinked.at(n), &parsed));
    // Newest first. For equal times the stable sort keeps the order of building: linked sessions
    // by first appearance, then unlinked ones.
    std::stable_sort(sessions.begin(), sessions.end(), [](const LessonHistorySession &a, const LessonHistorySession &b) {
        return a.m_dateMsecs > b.m_dateMsecs;
    });
    return sessions;
}
