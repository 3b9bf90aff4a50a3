#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// How the history's texts are worded for a reader: each English text with its "{name}"
// placeholders in the reader's language, and the locale its dates are written in. The default
// words everything in English, as the printed history and the stored texts are.
struct LessonHistoryWords
{
    std::function<QString(const QString &english)> read;
    QLocale locale = QLocale(QLocale::English);

    // The text in the reader's language with each "{name}" of `values` replaced, in this order.
    QString text(const QString &english, const QList<QPair<QString, QString>> &values = {}) const;
};

// The value's text form, trimmed; empty for an absent or null value.
QString historyText(const QVariant &value);

// The four lesson keys every result row of a finished lesson carries: "lesson_context",
// "lesson_completed_at", "lesson_status" and "lesson_sections_json". What the session's saved
// rows already hold (an earlier finish of the same session) is kept, not overwritten.
QVariantMap lessonHistoryMetadata(bool home, bool allDone, const QDateTime &now, const QList<QVariantMap> &rows,
                                  const QVariantList &sections, bool inClass);

// The activity key of a result type ("comp" -> "comprehension", ...); other types unchanged.
QString lessonActivityKey(const QString &type);
// The label of the type's activity key; an unknown type with each "_" as a blank.
QString lessonActivityLabel(const QString &type);
// "dd MMM yyyy · HH:mm" and the local zone name for a text with a zone (shown in local time), or
// "(zone not recorded)" for one without; "Date/time not recorded" for a text that is no date-time.
QString lessonTimeLabel(const QString &text, const LessonHistoryWords &words = {});

// One activity of a lesson session: a recorded result row ("Recorded"), or a section of the lesson
// that has no recorded row ("Completed" / "Not completed", on a row marked "session_time_only").
struct LessonHistoryActivity
{
    QVariantMap row;
    QString status;

    QString type() const;
    // WPM or LPM, "c / t correct · p%" or the percent, and the time in ms, joined by " · ";
    // without any: "No numeric result recorded" for a recorded row, else the status.
    QString result(const LessonHistoryWords &words = {}) const;
    // The row's "story_label" when it is a non-empty text, else its "story".
    QString content() const;
    // lessonTimeLabel of "date_taken", after "Session: " for a section entry.
    QString timeLabel(const LessonHistoryWords &words = {}) const;
};

// The result rows of one lesson session, newest first; rows without a session id each stand alone
// as "unlinked:<n>".
class LessonHistorySession
{
public:
    LessonHistorySession(QString id, bool linked, QList<QVariantMap> rows);

    const QString &id() const { return m_id; }
    bool linked() const { return m_linked; }
    const QList<QVariantMap> &rows() const { return m_rows; }

    // The first "lesson_done" row.
    std::optional<QVariantMap> summary() const;
    // The earliest readable "lesson_completed_at"; empty when any row has one but none reads;
    // else the "date_taken" of the summary row, else of the first row.
    const QString &completedAt() const { return m_completedAt; }
    // completedAt in local time; none when it does not read.
    const std::optional<QDateTime> &date() const { return m_date; }
    // "At home", "In class", "Conflicting records" or "Not recorded".
    QString context() const;
    // "Partially completed", "Completed" or "Recorded activities".
    QString status() const;
    QString title() const;
    // Empty when no row names a level.
    QString level() const;
    QString summaryResult(const LessonHistoryWords &words = {}) const;
    QList<LessonHistoryActivity> activities() const;

private:
    friend QList<LessonHistorySession> buildLessonHistory(const QList<QVariantMap> &rows, const QString &studentSlug);
    // A completion text read once: its time, and that time's instant for comparing.
    struct ParsedTime
    {
        QDateTime time;
        qint64 msecs = 0;
    };
    // Parsed completion texts shared by the sessions of one build.
    using ParsedTimes = QHash<QString, ParsedTime>;
    LessonHistorySession(QString id, bool linked, QList<QVariantMap> rows, ParsedTimes *parsed);

    QString m_id;
    bool m_linked = false;
    QList<QVariantMap> m_rows;
    QString m_completedAt;
    std::optional<QDateTime> m_date;
    // The instant of m_date, 0 without one: the order of the sessions.
    qint64 m_dateMsecs = 0;
};

// The learner's rows grouped into sessions, newest first; undated sessions last.
QList<LessonHistorySession> buildLessonHistory(const QList<QVariantMap> &rows, const QString &studentSlug);
