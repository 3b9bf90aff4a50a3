/*
 * Builds the records of a finished lesson and stores or sends them. buildReportRows() makes one
 * row for the lesson and one per scored section; complete() then derives section statuses,
 * metadata, stamped rows and the full record from such rows and the LessonFinishFigures.
 * persistCompletionReportRowsLocally() writes rows to the database, while
 * submitDoAtHomeCompletion() and setDoAtHomeStatus() report a home task. The types in the score
 * maps tie the parts together, as they choose the story, the speed fields and the section status.
 * m_state supplies the lesson's settings and remembers whether the home task was submitted.
 */
#include "features/lessons/player/lesson_completion_records.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "core/values/lesson_sections.h"
#include "data/database/catchup_rows.h"
#include "data/database/result_rows.h"
#include "features/lessons/player/lesson_player_state.h"
#include "data/models/lesson_history_model.h"
#include "data/models/student_result_metrics.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Type of the row for the lesson as a whole; buildReportRows() sets it and
// persistCompletionReportRowsLocally() filters on it.
const QString kLessonDone = QStringLiteral("lesson_done");

// Ties a section to its progress slot, which is looked up in both requiredIndices and done, and to
// the score types that may carry its marks. The types are written in lower case because
// scoreMapsByType() lower-cases its keys; an empty list means no score is merged into the status.
struct SectionStatusRule
{
    int progressIndex;
    const char *key;
    const char *title;
    QStringList scoreTypes;
};

// The listing order of the lesson's section statuses (not the progress slot order).
const QList<SectionStatusRule> &sectionStatusRules()
{
    // Reading and comprehension share slot 4, so both are listed when that slot is required, and
    // sectionStatuses() needs another way to tell whether comprehension was done.
    static const QList<SectionStatusRule> rules{
        {0, "eye_kinetics", "Eye Kinetics", {}},
        {1, "perceptual_reading", "Perceptual Reading", {"perceptual_reading", "perceptual_reading_lpm"}},
        {5, "perceptual_spelling", "Perceptual Spelling", {"perceptual_spelling"}},
        {3, "write_words", "Write Words", {}},
        {2, "spelling", "Spelling", {"spelling"}},
        {4, "reading", "Reading", {"reading", "reading_test"}},
        {4, "comprehension", "Comprehension", {"comprehension", "comp"}},
        {7, "sight_words", "B.A.B.E.s (Sight Words)", {"perceptual_spelling_adv"}},
        {8, "ticket", "Ticket", {"ticket"}},
        {6, "practice_spelling", "Practice Spelling", {}},
    };
    return rules;
}

QString completionNowText(const QDateTime &now)
{
    // Local wall time with milliseconds and no zone suffix, so a reader has to treat the text as
    // local.
    const QDateTime local = now.toLocalTime();
    return local.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
        + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

double clampedPercent(double value)
{
    // NaN is caught first because the clamp would not bring it into range. Otherwise 104.5 becomes
    // 100 and -3 becomes 0.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 100.0);
}

// An absent number becomes an invalid QVariant, so the key stays in the map and turns into null in
// JSON.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

LessonCompletionRecords::LessonCompletionRecords(LessonPlayerState &state, std::optional<QString> franchiseIdArgument)
    : m_state(state)
    , m_franchiseIdArgument(std::move(franchiseIdArgument))
{
}

LessonCompletion LessonCompletionRecords::complete(const LessonFinishFigures &figures,
                                                   const QList<QVariantMap> &reportRows) const
{
    // The order matters: the metadata is computed from the statuses, the rows are stamped with the
    // metadata, and the record takes in all three.
    LessonCompletion completion;
    completion.sectionStatuses = sectionStatuses(figures);
    completion.metadata = lessonMetadata(figures, completion.sectionStatuses);
    completion.reportRows = withMetadata(reportRows, completion.metadata);
    completion.record = completionRecord(figures, completion.metadata, completion.sectionStatuses, completion.reportRows);
    return completion;
}

QString LessonCompletionRecords::storyForType(const QString &type) const
{
    const QString lower = type.trimmed().toLower();
    const QString storyText = m_state.story.value_or(QString());
    if (lower.contains(QLatin1String("perceptual_reading")))
        return m_state.perceptReadingStory.value_or(storyText);
    // This test must stand before the plain spelling one, since perceptual_spelling_adv also
    // contains perceptual_spelling. The advanced type falls back to the plain spelling file and
    // then to an empty text, while the other types fall back to the lesson's story.
    if (lower.contains(QLatin1String("perceptual_spelling_adv")))
        return m_state.perceptSpellingAdvFile.value_or(m_state.perceptSpellingFile.value_or(QString()));
    if (lower.contains(QLatin1String("perceptual_spelling")))
        return m_state.perceptSpellingFile.value_or(storyText);
    return storyText;
}

QList<QVariantMap> LessonCompletionRecords::buildReportRows(const LessonFinishFigures &figures) const
{
    const double score = clampedPercent(figures.accuracy);
    // This row comes first in the list, and persistCompletionReportRowsLocally() relies on that
    // when it takes rows.first() as the lesson row. Its question counts are zero because its score
    // comes from the lesson accuracy, not from a count.
    QVariantMap lessonRow{
        {QStringLiteral("type"), kLessonDone},
        {QStringLiteral("story"), m_state.story.value_or(QString())},
        {QStringLiteral("total_questions"), 0},
        {QStringLiteral("correct_answers"), 0},
        {QStringLiteral("story_label"), m_state.displayStory()},
        {QStringLiteral("date_taken"), completionNowText(figures.now)},
        {QStringLiteral("session_id"), figures.sessionId},
        {QStringLiteral("score"), score},
        {QStringLiteral("reading_wpm"), optionalValue(figures.readingPace)},
        {QStringLiteral("wpm"), optionalValue(figures.readingPace)},
        {QStringLiteral("lpm"), optionalValue(figures.perceptReadingPace)},
        {QStringLiteral("level"), m_state.level},
        {QStringLiteral("language"), m_state.language},
    };
    QList<QVariantMap> rows{lessonRow};
    // Each score map adds one row in the order given, so three maps give four rows in all. A
    // missing count reads as 0.
    for (const QVariantMap &scoreMap : figures.sectionScoreMaps) {
        rows.append(buildReportRow(figures, textOf(scoreMap.value(QStringLiteral("type"))),
                                   scoreMap.value(QStringLiteral("accuracyPercent")).toDouble(),
                                   scoreMap.value(QStringLiteral("totalQuestions")).toLongLong(),
                                   scoreMap.value(QStringLiteral("correctAnswers")).toLongLong()));
    }
    return rows;
}

QVariantMap LessonCompletionRecords::buildReportRow(const LessonFinishFigures &figures, const QString &type,
                                                    double accuracy, qint64 totalQuestions, qint64 correctAnswers) const
{
    const QString lower = type.trimmed().toLower();
    // A section played earlier in this session keeps the time it was taken.
    QVariant dateTaken = completionNowText(figures.now);
    // The first saved row of the same type decides. If it has no date the search still ends, and
    // the row keeps the current time.
    const QList<QVariantMap> ordered = StudentResultMetrics::orderedResults(figures.sessionRows, figures.slug);
    for (const QVariantMap &saved : ordered) {
        if (StudentResultMetrics::typeOf(saved) != lower)
            continue;
        const QVariant savedDate = saved.value(QStringLiteral("date_taken"));
        if (savedDate.isValid() && !savedDate.isNull())
            dateTaken = savedDate;
        break;
    }

    QVariantMap row{
        {QStringLiteral("type"), type},
        {QStringLiteral("story"), storyForType(type)},
        {QStringLiteral("story_label"), m_state.displayStory()},
        {QStringLiteral("date_taken"), dateTaken},
        {QStringLiteral("session_id"), figures.sessionId},
        {QStringLiteral("score"), clampedPercent(accuracy)},
        {QStringLiteral("total_questions"), totalQuestions},
        {QStringLiteral("correct_answers"), correctAnswers},
        {QStringLiteral("level"), m_state.level},
        {QStringLiteral("language"), m_state.language},
    };
    const auto put = [&row](std::initializer_list<const char *> keys, const QVariant &value) {
        for (const char *key : keys)
            row.insert(QLatin1String(key), value);
    };
    // Reading rows get a pace and spelling rows a speed in the fields named for them;
    // comprehension and ticket rows get neither. For perceptual_reading_lpm the same pace goes
    // into reading_wpm, wpm and lpm.
    if (lower == QLatin1String("reading") || lower == QLatin1String("reading_test"))
        put({"reading_wpm", "wpm"}, optionalValue(figures.readingPace));
    else if (lower == QLatin1String("perceptual_reading") || lower == QLatin1String("perceptual_reading_lpm"))
        put({"reading_wpm", "wpm", "lpm"}, optionalValue(figures.perceptReadingPace));
    else if (lower == QLatin1String("spelling"))
        put({"spelling_ms", "ms"}, m_state.spellingMs);
    else if (lower == QLatin1String("perceptual_spelling"))
        put({"percept_spelling_ms", "spellingMs", "ms"}, m_state.perceptSpellingMs);
    else if (lower == QLatin1String("perceptual_spelling_adv"))
        put({"percept_spelling_ms", "spellingMs", "ms"}, m_state.perceptSpellingAdvMs);
    return row;
}

QHash<QString, QVariantMap> LessonCompletionRecords::scoreMapsByType(const QList<QVariantMap> &sectionScoreMaps)
{
    QHash<QString, QVariantMap> byType;
    // If two maps share a type after trimming and lower-casing, the later one replaces the
    // earlier.
    for (const QVariantMap &scoreMap : sectionScoreMaps)
        byType.insert(textOf(scoreMap.value(QStringLiteral("type"))).trimmed().toLower(), scoreMap);
    return byType;
}

std::optional<QVariantMap> LessonCompletionRecords::scoreFor(const QHash<QString, QVariantMap> &byType,
                                                             const QStringList &scoreTypes)
{
    // The order of scoreTypes is the priority: with both present, comprehension is used and comp
    // ignored.
    for (const QString &type : scoreTypes) {
        const auto found = byType.constFind(type);
        if (found != byType.cend())
            return found.value();
    }
    return std::nullopt;
}

QVariantMap LessonCompletionRecords::sectionStatus(bool completed, const QString &key, const QString &title,
                                                   const QStringList &scoreTypes,
                                                   const QHash<QString, QVariantMap> &byType)
{
    QVariantMap status{
        {QStringLiteral("key"), key},
        {QStringLiteral("title"), title},
        {QStringLiteral("completed"), completed},
        {QStringLiteral("status"), completed ? QStringLiteral("completed") : QStringLiteral("not_completed")},
    };
    // The score's entries, such as accuracyPercent, go in last, so an entry with the same name as
    // a base key replaces it.
    if (const std::optional<QVariantMap> score = scoreFor(byType, scoreTypes)) {
        for (auto it = score->cbegin(); it != score->cend(); ++it)
            status.insert(it.key(), it.value());
    }
    return status;
}

QVariantList LessonCompletionRecords::sectionStatuses(const LessonFinishFigures &figures)
{
    const QHash<QString, QVariantMap> byType = scoreMapsByType(figures.sectionScoreMaps);
    QVariantList statuses;
    for (const SectionStatusRule &rule : sectionStatusRules()) {
        if (!figures.requiredIndices.contains(rule.progressIndex))
            continue;
        const QString key = QLatin1String(rule.key);
        bool completed = figures.done.value(rule.progressIndex, false);
        // The shared slot 4 cannot separate the two sections, so a score decides here. After
        // reading alone, with slot 4 done and no comprehension score, reading is completed and
        // comprehension is not_completed.
        if (key == QLatin1String("comprehension"))
            completed = byType.contains(QStringLiteral("comprehension")) || byType.contains(QStringLiteral("comp"));
        statuses.append(sectionStatus(completed, key, QLatin1String(rule.title), rule.scoreTypes, byType));
    }
    return statuses;
}

LessonContextFlags LessonCompletionRecords::contextFlags() const
{
    LessonContextFlags flags;
    // A home lesson is recognised by the flag, by a non-blank task id or by a parent's session.
    // Without a session manager or a signed-in user only the first two count, and inClass keeps
    // its default.
    flags.home = m_state.isDoAtHome || !trimmedOrEmpty(m_state.homeTaskId).isEmpty();
    if (SessionManager *manager = SessionRuntime::manager()) {
        const AppSession &session = manager->session();
        if (session.signedIn) {
            if (session.role == UserRole::parent || session.role == UserRole::affiliatedParent)
                flags.home = true;
            // inClass takes both a centre and an institution role, so a parent's session does not
            // set it. It can be true together with home, for instance when staff play a lesson
            // that has a home task id.
            flags.inClass = !trimmedOrEmpty(session.centreId).isEmpty()
                && (session.role == UserRole::institutionStaff || session.role == UserRole::institutionAdmin);
        }
    }
    return flags;
}

QVariantMap LessonCompletionRecords::lessonMetadata(const LessonFinishFigures &figures,
                                                    const QVariantList &statuses) const
{
    const LessonContextFlags flags = contextFlags();
    return lessonHistoryMetadata(flags.home, figures.allDone, figures.now, figures.sessionRows, statuses,
                                 flags.inClass);
}

QList<QVariantMap> LessonCompletionRecords::withMetadata(const QList<QVariantMap> &rows, const QVariantMap &metadata)
{
    QList<QVariantMap> result;
    result.reserve(rows.size());
    // Each row is copied, so the caller's list stays unchanged, and metadata replaces a row entry
    // of the same name.
    for (QVariantMap row : rows) {
        for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
            row.insert(it.key(), it.value());
        result.append(row);
    }
    return result;
}

QVariantMap LessonCompletionRecords::completionRecord(const LessonFinishFigures &figures, const QVariantMap &metadata,
                                                      const QVariantList &statuses,
                                                      const QList<QVariantMap> &reportRows) const
{
    // Index 8 is the ticket slot in sectionStatusRules().
    const bool ticketSelected = figures.requiredIndices.contains(8);
    // When no sections were chosen, an invalid QVariant goes to resolveLessonSections() in their
    // place.
    const QVariant selection = m_state.lessonSections ? QVariant(*m_state.lessonSections) : QVariant();
    QStringList sectionIds;
    for (LessonSection section : resolveLessonSections(selection, ticketSelected))
        sectionIds.append(lessonSectionId(section));

    qint64 correctAnswers = 0;
    qint64 totalQuestions = 0;
    QVariantList sectionScores;
    // All score maps are listed, but those without questions stay out of the sums. Scores of 8 of
    // 10 and 3 of 5 plus one with a total of 0 give 11 of 15.
    for (const QVariantMap &scoreMap : figures.sectionScoreMaps) {
        sectionScores.append(scoreMap);
        const qint64 total = scoreMap.value(QStringLiteral("totalQuestions")).toLongLong();
        if (total <= 0)
            continue;
        totalQuestions += total;
        correctAnswers += scoreMap.value(QStringLiteral("correctAnswers")).toLongLong();
    }
    QVariantList rows;
    for (const QVariantMap &row : reportRows)
        rows.append(row);

    // The record starts from the metadata and later inserts overwrite equal keys, the reverse of
    // withMetadata(), where the metadata wins.
    QVariantMap record = metadata;
    record.insert(QStringLiteral("completed"), true);
    record.insert(QStringLiteral("allStepsDone"), figures.allDone);
    record.insert(QStringLiteral("completedAt"), completionNowText(figures.now));
    record.insert(QStringLiteral("sessionId"), figures.sessionId);
    record.insert(QStringLiteral("studentSlug"), figures.slug);
    record.insert(QStringLiteral("studentName"), textOf(m_state.student.value(QStringLiteral("name"))));
    record.insert(QStringLiteral("story"), m_state.story.value_or(QString()));
    record.insert(QStringLiteral("storyLabel"), m_state.displayStory());
    record.insert(QStringLiteral("language"), m_state.language);
    record.insert(QStringLiteral("level"), m_state.level);
    record.insert(QStringLiteral("readingWpm"), optionalValue(figures.readingPace));
    record.insert(QStringLiteral("perceptReadingWpm"), optionalValue(figures.perceptReadingPace));
    record.insert(QStringLiteral("spellingMs"), m_state.spellingMs);
    record.insert(QStringLiteral("perceptSpellingMs"), m_state.perceptSpellingMs);
    record.insert(QStringLiteral("perceptSpellingAdvMs"), m_state.perceptSpellingAdvMs);
    record.insert(QStringLiteral("perceptReadingFile"), optionalValue(m_state.perceptReadingStory));
    record.insert(QStringLiteral("perceptSpellingFile"), optionalValue(m_state.perceptSpellingFile));
    record.insert(QStringLiteral("perceptSpellingAdvFile"), optionalValue(m_state.perceptSpellingAdvFile));
    record.insert(QStringLiteral("ticketGroup"), m_state.ticketGroup);
    record.insert(QStringLiteral("ticketMode"), m_state.ticketMode);
    record.insert(QStringLiteral("ticketSelected"), ticketSelected);
    record.insert(QStringLiteral("lessonSections"), sectionIds);
    // The exact figure is kept beside a rounded score: 86.5 is stored as 86.5 here and as 87 in
    // score.
    record.insert(QStringLiteral("lessonAccuracyPercent"), figures.accuracy);
    record.insert(QStringLiteral("score"), qint64(std::round(figures.accuracy)));
    record.insert(QStringLiteral("correctAnswers"), correctAnswers);
    record.insert(QStringLiteral("totalQuestions"), totalQuestions);
    // Unlike the paces, whose keys are stored even when they have no value, this key is left out
    // if previousAccuracy is unset.
    if (figures.previousAccuracy)
        record.insert(QStringLiteral("previousLessonAccuracyPercent"), *figures.previousAccuracy);
    record.insert(QStringLiteral("xpAwarded"), figures.xpEarned);
    record.insert(QStringLiteral("revezAwardedUnits"), figures.receiptRevezUnits);
    record.insert(QStringLiteral("pendingSectionRewards"), figures.pendingSections);
    record.insert(QStringLiteral("sectionScores"), sectionScores);
    record.insert(QStringLiteral("sectionStatusSummary"), statuses);
    record.insert(QStringLiteral("sectionReviewDetails"), m_state.sectionReviewDetails);
    record.insert(QStringLiteral("reportRows"), rows);
    return record;
}

QJsonObject LessonCompletionRecords::lessonCompletedPayload(const QString &slug, const QString &sessionId,
                                                            const QVariantMap &record)
{
    return QJsonObject{{QStringLiteral("studentSlug"), slug},
                       {QStringLiteral("sessionId"), sessionId},
                       {QStringLiteral("result"), QJsonObject::fromVariantMap(record)}};
}

QString LessonCompletionRecords::franchiseText() const
{
    // The state's own id wins; the constructor's argument is used if that is missing or blank, and
    // the text is empty if both are.
    const QString own = trimmedOrEmpty(m_state.franchiseId);
    return own.isEmpty() ? trimmedOrEmpty(m_franchiseIdArgument) : own;
}

QJsonObject LessonCompletionRecords::homeTaskCompletionPayload(const QVariantMap &record) const
{
    QJsonObject result = QJsonObject::fromVariantMap(record);
    result.insert(QStringLiteral("target"), QStringLiteral("home"));
    // Measured up to the moment of the call, not to figures.now. Whole seconds are kept, so 90,500
    // ms gives 90, and an unset start time gives 0.
    const qint64 elapsedMs = m_state.lessonStartedAt.isValid() ? m_state.lessonStartedAt.msecsTo(Clock::now()) : 0;
    result.insert(QStringLiteral("durationSeconds"), elapsedMs / 1000);
    result.insert(QStringLiteral("source"), QStringLiteral("play_screen"));
    // Blank values leave their key out of the additions altogether.
    const auto putTrimmed = [&result](const QString &key, const QString &value) {
        if (!value.isEmpty())
            result.insert(key, value);
    };
    putTrimmed(QStringLiteral("day"), trimmedOrEmpty(m_state.assignmentDay));
    putTrimmed(QStringLiteral("slot"), trimmedOrEmpty(m_state.assignmentSlot));
    putTrimmed(QStringLiteral("franchiseSlug"), franchiseText());
    return QJsonObject{{QStringLiteral("assignmentId"), trimmedOrEmpty(m_state.homeTaskId)},
                       {QStringLiteral("result"), result}};
}

// The parameters are taken by value, since references held by a coroutine could dangle once it is
// suspended. A blank slug or session, or an empty list, writes nothing and returns an empty text.
QCoro::Task<QString> LessonCompletionRecords::persistCompletionReportRowsLocally(bool includeLessonRow,
                                                                                QList<QVariantMap> rows, QString sessionId,
                                                                                QString studentSlug,
                                                                                std::optional<OutboxRowRequest> queue)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    if (slug.isEmpty() || session.isEmpty() || rows.isEmpty())
        co_return QString();
    QList<QVariantMap> toWrite;
    for (const QVariantMap &row : std::as_const(rows)) {
        const QString type = StudentResultMetrics::typeOf(row);
        // Rows without a type are dropped, and the lesson row too when includeLessonRow is false;
        // in that case it still supplies the metadata for the update at the end.
        if (type.isEmpty() || (!includeLessonRow && type == kLessonDone))
            continue;
        toWrite.append(row);
    }
    QString queued;
    // The returned text stays empty when no row is left to write, and the queue request is then
    // not passed on.
    if (!toWrite.isEmpty())
        queued = co_await ResultRows::replaceLessonCompletionResults(toWrite, session, slug, queue);
    // The lesson row of the XP record keeps its XP and takes the lesson's metadata.
    if (!includeLessonRow)
        co_await ResultRows::updateLessonHistoryMetadata(rows.first(), session, slug);
    co_return queued;
}

QCoro::Task<bool> LessonCompletionRecords::submitDoAtHomeCompletion(QVariantMap record)
{
    const QString homeTaskId = trimmedOrEmpty(m_state.homeTaskId);
    // Without a home task nothing is sent and the flag is returned as it stands. After a
    // successful submit, further calls return true without sending again.
    if (homeTaskId.isEmpty() || m_state.doAtHomeSubmitted)
        co_return m_state.doAtHomeSubmitted;
    bool sent = false;
    try {
        const QJsonObject payload = homeTaskCompletionPayload(record);
        sent = co_await NodeSyncService::instance().sendOrQueue(homeTaskId, QStringLiteral("assignment"),
                                                                QStringLiteral("CATCHUP_COMPLETE"), payload, true);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("Do at Home backend submit failed: ")
                + describeError(std::current_exception());
        // The flag is not set on this path, so a later call may try again.
        co_return false;
    }
    m_state.doAtHomeSubmitted = sent;
    co_return sent;
}

QCoro::Task<> LessonCompletionRecords::setDoAtHomeStatus(QString slug)
{
    if (!m_state.isDoAtHome || slug.trimmed().isEmpty())
        co_return;
    // A failure here is logged and not passed on, so the caller's flow continues without the
    // status.
    try {
        co_await CatchupRows::setDoAtHomeStatus(franchiseText(), slug.trimmed());
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("Do at Home status update failed: ")
                + describeError(std::current_exception());
    }
}
