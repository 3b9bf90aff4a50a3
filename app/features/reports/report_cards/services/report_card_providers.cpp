/*
 * Loads what the report card screen shows in two steps: stored and local data go to a publish
 * callback first, then the refreshed value is returned. The provider functions hand out long-lived
 * stream families that run these loads for a learner's slug. Successful loads write back to
 * ReportCardCache, which is what the next opening shows first. If publish answers false, the load
 * ends before the remote step. Failed or late sources are reported through flags or an absent
 * value, with the data already held kept in place.
 */
#include "features/reports/report_cards/services/report_card_providers.h"

#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "data/database/db_values.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/records/student_sync/student_home_results.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// These names are part of the preference keys, so renaming one leaves the data stored under the
// old name unread.
const QString kReportsSection = QStringLiteral("reports");
const QString kCloudSection = QStringLiteral("cloud-results");
const QString kHomeSection = QStringLiteral("home-results");
const QString kStudentSection = QStringLiteral("student");
// A mark put on merged rows that are also in the local results; mergeReportCardResults() sets it
// afresh each time.
const QString kOnThisDevice = QStringLiteral("_on_this_device");
const QString kSessionId = QStringLiteral("session_id");

// A missing or malformed section gives an empty list, since cache.rows() has no error to pass on.
// Entries that are not objects are dropped before they reach fromJson().
QCoro::Task<ReportCardListResult> readStoredReportCards(ReportCardCache cache)
{
    ReportCardListResult stored;
    for (const QVariantMap &row : cache.rows(kReportsSection))
        stored.items.append(ReportCardRecord::fromJson(QJsonObject::fromVariantMap(row)));
    co_return stored;
}

QCoro::Task<ReportCardListResult> fetchReportCards(ReportCardCache cache, std::shared_ptr<ReportCardRepository> repository,
                                                   QString slug, std::chrono::milliseconds limit)
{
    // A failure or time-out throws here, before the write, so the stored list survives for the
    // next opening.
    ReportCardListResult fresh =
        co_await withTimeLimit(repository->listForStudent(slug), limit, QStringLiteral("report card list"));
    QJsonArray stored;
    for (const ReportCardRecord &record : fresh.items)
        stored.append(record.toJson());
    // Replaces the whole section, so cards no longer in the fresh list disappear from the cache,
    // and an empty list clears it.
    cache.write(kReportsSection, stored);
    co_return fresh;
}

QJsonArray jsonRows(const QList<QVariantMap> &rows)
{
    QJsonArray array;
    for (const QVariantMap &row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    return array;
}

// The rows are usable either way; the flag tells whether they are the stored ones because the
// refresh failed.
struct SourceRefresh
{
    QList<QVariantMap> rows;
    bool failed = false;
};

// One source refreshed: its fresh rows, stored again; else its stored rows and the failure.
QCoro::Task<SourceRefresh> refreshSource(ReportCardResultSources::Load load, QString slug, ReportCardCache cache,
                                         QString section, QList<QVariantMap> stored, std::chrono::milliseconds limit)
{
    // The load is also started inside the try block, so an exception thrown before its first wait
    // counts as a failed refresh too. Since cache.write() swallows its own errors, a full or
    // broken store does not turn fresh rows into a failure.
    try {
        QList<QVariantMap> fresh = co_await withTimeLimit(load(slug), limit, section);
        cache.write(section, jsonRows(fresh));
        co_return SourceRefresh{std::move(fresh), false};
    } catch (...) {
    }
    co_return SourceRefresh{std::move(stored), true};
}

// Identifies a row by id, learner, session and type together. The control character between the
// parts keeps them apart: id "1" with slug "23" would otherwise read the same as id "12" with slug
// "3".
QString deviceRowKey(const QVariantMap &row)
{
    return textOf(row.value(QStringLiteral("id"))) + QChar(0x1f) + textOf(row.value(QStringLiteral("student_slug")))
           + QChar(0x1f) + textOf(row.value(kSessionId)) + QChar(0x1f) + textOf(row.value(QStringLiteral("type")));
}

QCoro::Task<QVariantMap> studentStream(QString slug, ReportCardEmit<QVariantMap> publish)
{
    QVariantMap shown;
    // Holds on to the learner that was published, because loadReportCardStudent() returns no value
    // when the settings bring nothing new. The reference to the local variable stays valid, as
    // this coroutine waits for that call to end.
    ReportCardEmit<QVariantMap> remember = [&shown, publish](const QVariantMap &student) {
        shown = student;
        return publish(student);
    };
    const std::optional<QVariantMap> updated = co_await loadReportCardStudent(
        slug, remember, [](QString key) { return StudentSettingsCloudRepository::instance().load(key); });
    // Without an update the stream ends on the value already shown, not on an empty learner.
    co_return updated.value_or(shown);
}

} // namespace

// Bundles the three real loads. They are passed in as functions so that loadReportCardResults()
// depends on none of these repositories itself.
ReportCardResultSources standardReportCardResultSources()
{
    return ReportCardResultSources{
        [](QString slug) { return ResultRows::getAllResultsBySlug(slug); },
        [](QString slug) { return StudentResultsCloudRepository::instance().loadRemoteResults(slug, true); },
        [](QString slug) { return loadCompletedHomeResults(slug, true); },
    };
}

ReportCardStreamFamily<ReportCardResults> &reportCardResultsProvider()
{
    // Built on the first call and kept until the program ends, so every caller shares one family
    // and the returned reference stays valid.
    static ReportCardStreamFamily<ReportCardResults> family([](QString slug, ReportCardEmit<ReportCardResults> publish) {
        return loadReportCardResults(std::move(slug), std::move(publish), standardReportCardResultSources());
    });
    return family;
}

ReportCardStreamFamily<QVariantMap> &reportCardStudentProvider()
{
    static ReportCardStreamFamily<QVariantMap> family(&studentStream);
    return family;
}

// Adds no family of its own: callers here share the one that studentGameSummaryProvider() returns.
AutoDisposeFamily<QString, StudentGameSummary> &reportCardXpProvider()
{
    return studentGameSummaryProvider();
}

QCoro::Task<SharedReportCards> loadSharedReportCards(QString slug, ReportCardEmit<SharedReportCards> publish,
                                                     std::shared_ptr<ReportCardRepository> repository,
                                                     std::chrono::milliseconds limit)
{
    const ReportCardCache cache = co_await ReportCardCache::forStudent(slug);
    // The lambdas capture by value and only start the coroutines, which take their own copies of
    // the arguments, so nothing depends on the lambdas after the first wait. The limit covers both
    // the list request and the fresh step around it, cache write included.
    co_return co_await loadReportCardSection<ReportCardListResult>(
        ReportCardListResult::empty(), [cache] { return readStoredReportCards(cache); },
        [cache, repository, slug, limit] { return fetchReportCards(cache, repository, slug, limit); }, std::move(publish),
        limit);
}

ReportCardStreamFamily<SharedReportCards> &sharedReportCardsProvider()
{
    static ReportCardStreamFamily<SharedReportCards> family([](QString slug, ReportCardEmit<SharedReportCards> publish) {
        // The repository provider's one repository, shared without owning it.
        std::shared_ptr<ReportCardRepository> repository(&reportCardRepositoryProvider(), [](ReportCardRepository *) {});
        return loadSharedReportCards(std::move(slug), std::move(publish), std::move(repository));
    });
    return family;
}

// Joins the three sources into one ordered list, then completes the rows from their home session
// and marks those found on this device. The inputs are not changed.
QList<QVariantMap> mergeReportCardResults(const QList<QVariantMap> &local, const QList<QVariantMap> &cloud,
                                          const QList<QVariantMap> &home, const QString &slug)
{
    QHash<QString, QVariantMap> homeBySession;
    for (const QVariantMap &row : home) {
        const QString session = textOf(row.value(kSessionId));
        // Rows of another learner are left out, and so are rows without a session, which would
        // otherwise match every result that has none. When two home rows share a session, the
        // later one replaces the earlier.
        if (textOf(row.value(QStringLiteral("student_slug"))) == slug && !session.isEmpty())
            homeBySession.insert(session, row);
    }
    QSet<QString> onThisDevice;
    onThisDevice.reserve(local.size());
    for (const QVariantMap &row : local)
        onThisDevice.insert(deviceRowKey(row));

    QList<QVariantMap> rows;
    rows.reserve(local.size() + cloud.size() + home.size());
    rows << local << cloud << home;
    QList<QVariantMap> merged = StudentResultMetrics::orderedResults(rows, slug);

    static const QString lessonKeys[] = {QStringLiteral("lesson_context"), QStringLiteral("lesson_completed_at"),
                                         QStringLiteral("lesson_status"), QStringLiteral("lesson_sections_json")};
    // The mark is removed first and set again at the end, so a value that came in with a stored or
    // remote row cannot pass for a local one.
    for (QVariantMap &row : merged) {
        // Checked first: removing from a shared row would copy every row.
        if (row.contains(kOnThisDevice))
            row.remove(kOnThisDevice);
        const auto homeRow = homeBySession.constFind(textOf(row.value(kSessionId)));
        if (homeRow != homeBySession.cend()) {
            // The assignment id is taken from the home row whatever the row held before, whereas
            // the lesson fields below only fill gaps.
            row.insert(QStringLiteral("remote_assignment_id"), homeRow->value(QStringLiteral("remote_assignment_id")));
            for (const QString &key : lessonKeys) {
                const QVariant fromHome = homeRow->value(key);
                // A value already present wins: a row with lesson_status "done" keeps it when the
                // home row says "open", and a row without one gets "open".
                if (dbvalues::isNone(row.value(key)) && !dbvalues::isNone(fromHome))
                    row.insert(key, fromHome);
            }
        }
        // None of the four key fields is touched in this loop, so the key can still be compared
        // with those taken from the local rows.
        if (onThisDevice.contains(deviceRowKey(row)))
            row.insert(kOnThisDevice, true);
    }
    return merged;
}

// Publishes local rows with the stored cloud and home rows, then refreshes both remote sources and
// merges again. The local rows are read once and used in both merges.
QCoro::Task<ReportCardResults> loadReportCardResults(QString slug, ReportCardEmit<ReportCardResults> publish,
                                                     ReportCardResultSources sources, std::chrono::milliseconds limit)
{
    const ReportCardCache cache = co_await ReportCardCache::forStudent(slug);
    QList<QVariantMap> local;
    bool localFailed = false;
    try {
        local = co_await withTimeLimit(sources.local(slug), limit, QStringLiteral("local results"));
    } catch (...) {
        // The load goes on without local rows; the flag is carried into both results so the screen
        // can tell an error from a learner with no results.
        localFailed = true;
    }
    const QList<QVariantMap> storedCloud = cache.rows(kCloudSection);
    const QList<QVariantMap> storedHome = cache.rows(kHomeSection);
    const ReportCardResults first{mergeReportCardResults(local, storedCloud, storedHome, slug), true, false, localFailed};
    // An empty callback counts as somebody listening, so the refresh still runs. A false answer
    // returns the stored view and starts no remote load.
    if (publish && !publish(first))
        co_return first;

    // QCoro tasks start when called, so both refreshes are under way before the first wait and
    // together take about as long as the slower one. Awaiting each call directly would run them
    // one after the other.
    auto cloudRefresh = refreshSource(sources.cloud, slug, cache, kCloudSection, storedCloud, limit);
    auto homeRefresh = refreshSource(sources.home, slug, cache, kHomeSection, storedHome, limit);
    const SourceRefresh cloud = co_await std::move(cloudRefresh);
    const SourceRefresh home = co_await std::move(homeRefresh);
    // One failed source is enough to set the failure flag, yet the other still counts: if cloud
    // fails and home succeeds, the merge uses stored cloud rows with fresh home rows.
    co_return ReportCardResults{mergeReportCardResults(local, cloud.rows, home.rows, slug), false,
                                cloud.failed || home.failed, localFailed};
}

// Copies known settings onto the learner under the learner's own field names. Settings outside the
// table are ignored, and learner fields without a matching setting stay as they are.
QVariantMap applyStudentSettings(QVariantMap student, const QVariantMap &settings)
{
    struct Mapping
    {
        const char *setting;
        const char *learner;
        bool asText;
    };
    // One setting may feed several fields, as "language" does here, so look up by row and do not
    // assume unique setting names.
    static constexpr Mapping kMappings[] = {
        {"name", "name", false},
        {"avatar", "avatar", false},
        {"school_grade", "school_grade", false},
        {"birth_date", "birth_date", false},
        {"language", "learning_language", false},
        {"language", "online_language", false},
        {"level", "online_level", false},
        {"story", "online_story", false},
        {"storyLabel", "online_story_label", false},
        {"readingWpm", "online_reading_speed", true},
        {"testedReadingSpeed", "tested_reading_speed", true},
        {"readingMethod", "online_reading_method", false},
        {"spellingMs", "online_spelling_speed", true},
        {"percepReadingFile", "online_percep_reading", false},
        {"percepReadingSpeed", "online_percep_reading_speed", true},
        {"testedPercepReadingWpm", "tested_percep_reading_wpm", true},
        {"percepReadingMethod", "online_percep_reading_method", false},
        {"percepSpellingFile", "online_percep_spelling", false},
        {"percepSpellingSpeedMs", "online_percep_spelling_speed", true},
        {"percepSpellingAdvFile", "online_percep_spelling_adv", false},
        {"percepSpellingAdvSpeedMs", "online_percep_spelling_adv_speed", true},
        {"ticketGroup", "online_ticket_group", false},
        {"ticketSpeedMs", "online_ticket_speed", true},
        {"ticketType", "online_ticket_type", false},
        {"ticketSelected", "online_ticket_selected", true},
        {"onlineColumns", "online_columns", true},
        {"onlinePercepColumns", "online_percep_columns", true},
    };
    for (const Mapping &mapping : kMappings) {
        const auto found = settings.constFind(QLatin1String(mapping.setting));
        if (found == settings.cend())
            continue;
        // Numbers for text fields become text, so readingWpm 120 is stored as online_reading_speed
        // "120". A null setting stays null instead of turning into text, and it does overwrite the
        // learner's earlier value.
        const QVariant value = mapping.asText && !dbvalues::isNone(*found) ? QVariant(textOf(*found)) : *found;
        student.insert(QLatin1String(mapping.learner), value);
    }
    return student;
}

// Builds the learner in layers: the slug, the stored object, the database row, then the cloud
// settings, with later layers overwriting equal keys. No value is returned when there is no
// listener or no settings to apply; the caller then keeps what was published.
QCoro::Task<std::optional<QVariantMap>> loadReportCardStudent(QString slug, ReportCardEmit<QVariantMap> publish,
                                                              ReportCardSettingsLoad settings,
                                                              std::chrono::milliseconds limit)
{
    const ReportCardCache cache = co_await ReportCardCache::forStudent(slug);
    QVariantMap student{{QStringLiteral("slug"), slug}};
    if (const std::optional<QJsonValue> stored = cache.read(kStudentSection); stored && stored->isObject()) {
        const QVariantMap storedStudent = stored->toObject().toVariantMap();
        for (auto entry = storedStudent.cbegin(); entry != storedStudent.cend(); ++entry)
            student.insert(entry.key(), entry.value());
    }
    try {
        const QList<QVariantMap> rows =
            co_await withTimeLimit(LearnerRows::getStudentBySlug(slug), limit, QStringLiteral("learner row"));
        if (!rows.isEmpty()) {
            // Merged key by key so that fields found only in the stored object remain. With name
            // "A" stored and "B" in the row, "B" is shown; a key present in the row wins even when
            // its value is null.
            for (auto entry = rows.first().cbegin(); entry != rows.first().cend(); ++entry)
                student.insert(entry.key(), entry.value());
        }
    } catch (...) {
        // The stored object still shows.
    }
    if (publish && !publish(student))
        co_return std::nullopt;

    std::optional<QVariantMap> cloud;
    try {
        cloud = co_await withTimeLimit(settings(slug), limit, QStringLiteral("learner settings"));
    } catch (...) {
        // Leaves before the write, so a failed settings load does not touch the stored learner.
        co_return std::nullopt;
    }
    if (!cloud || cloud->isEmpty())
        co_return std::nullopt;
    QVariantMap updated = applyStudentSettings(student, *cloud);
    // Stores the whole merged learner, not just the settings, so the next opening has every field
    // even if the database read fails.
    cache.write(kStudentSection, QJsonObject::fromVariantMap(updated));
    co_return updated;
}
