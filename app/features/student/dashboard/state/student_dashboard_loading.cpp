/*
 * Loads the dashboard model from the device and then from the cloud. Each loader that waits takes
 * the slug or franchise first, keeps a QPointer to the controller across its waits and publishes a
 * set of changes only while the controller still lives. Local data is published before remote data
 * is asked for, so the dashboard shows something early and is updated later. The record has to be
 * in the model before the saved selections are read, because those mostly fill gaps in it. Results
 * end in a detached cloud refresh, and m_pendingRefreshId keeps one learner from having two of
 * them at once.
 */
#include "features/student/dashboard/state/student_dashboard_controller.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/story_slugs.h"
#include "features/records/stories/centre_story_repo.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_home_results.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "data/models/student_result_metrics.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <initializer_list>

namespace {

// A missing key or a null is no value, but an empty text is one: a column holding "" still keeps a
// saved selection from filling it.
bool hasValue(const QVariantMap &record, const QString &key)
{
    const QVariant value = record.value(key);
    return value.isValid() && !value.isNull();
}

// A selection's speed: an integer as is, a text read as a whole number; anything else is absent.
std::optional<qint64> selectionSpeed(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString)
        return dashboard_values::wholeNumber(value.toString());
    return std::nullopt;
}

// Settings numbers are not clamped; a real where a whole number belongs keeps the current value.
std::optional<int> settingsWhole(const QVariantMap &settings, const char *key)
{
    const QVariant value = settings.value(QString::fromLatin1(key));
    if (isIntegerVariant(value))
        return int(value.toLongLong());
    // Integers have already returned above, so the number test here catches the reals: 120 is
    // taken, 120.5 gives nothing. Moving this test up would drop the integers too.
    if (!value.isValid() || value.isNull() || isNumberVariant(value))
        return std::nullopt;
    const auto whole = dashboard_values::wholeNumber(textOf(value));
    return whole ? std::optional<int>(int(*whole)) : std::nullopt;
}

std::optional<double> settingsReal(const QVariantMap &settings, const char *key)
{
    const QVariant value = settings.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Integers and reals are both accepted here; a NaN or an infinity counts as absent, so it does
    // not replace the current number.
    if (isNumberVariant(value))
        return std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble()) : std::nullopt;
    return dashboard_values::realNumber(textOf(value));
}

std::optional<QString> settingsText(const QVariantMap &settings, const char *key)
{
    return dashboard_values::textOf(settings, QString::fromLatin1(key));
}

// One setting and the record column it is copied to.
struct SettingsColumn
{
    const char *settingsKey;
    const char *recordKey;
    // Set for the speeds, which the record holds as text: 120 is written as "120". A null is
    // written as null, not as text.
    bool asText;
};

// One settings key may feed several columns, as "language" does, but no column appears twice, so
// the order of the rows does not matter. Lesson sections are not in the table because they must be
// parsed and written as JSON.
constexpr SettingsColumn kSettingsColumns[] = {
    {"school_grade", "school_grade", false},
    {"language", "learning_language", false},
    {"language", "online_language", false},
    {"level", "online_level", false},
    {"story", "online_story", false},
    {"storyLabel", "online_story_label", false},
    {"readingWpm", "online_reading_speed", true},
    {"readingMethod", "online_reading_method", false},
    {"spellingMs", "online_spelling_speed", true},
    {"percepReadingFile", "online_percep_reading", false},
    {"percepReadingSpeed", "online_percep_reading_speed", true},
    {"percepReadingMethod", "online_percep_reading_method", false},
    {"percepSpellingFile", "online_percep_spelling", false},
    {"percepSpellingSpeedMs", "online_percep_spelling_speed", true},
    {"percepSpellingAdvFile", "online_percep_spelling_adv", false},
    {"percepSpellingAdvSpeedMs", "online_percep_spelling_adv_speed", true},
    {"ticketGroup", "online_ticket_group", false},
    {"ticketSpeedMs", "online_ticket_speed", true},
    {"ticketType", "online_ticket_type", false},
    {"ticketSelected", "online_ticket_selected", false},
};

// Turns a timeout, and nothing else, into an empty list. Other exceptions pass to the caller, so a
// slow source costs its own rows while a failing one ends the caller's work. The arguments are
// taken by value because the coroutine outlives the call expression that made them.
QCoro::Task<QList<QVariantMap>> emptyOnTimeout(QCoro::Task<QList<QVariantMap>> task, std::chrono::milliseconds limit,
                                               QString label)
{
    try {
        co_return co_await withTimeLimit(std::move(task), limit, std::move(label));
    } catch (const TimeoutException &) {
    }
    co_return {};
}

// Meant to be launched without being awaited: it owns copies of the rows and the slug, touches no
// controller and lets no exception out.
QCoro::Task<> snapshotIgnoringFailure(QList<QVariantMap> rows, QString studentSlug)
{
    try {
        co_await StudentReportCardSyncRepository::instance().refreshSnapshotFromRows(std::move(rows), std::move(studentSlug));
    } catch (...) {
    }
}

} // namespace

QCoro::Task<> StudentDashboardController::refreshStudentFromDb()
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return;
    // The pointer turns null when the controller is destroyed. It must be tested after every wait
    // and before the next use of a member, since the coroutine itself does not keep the controller
    // alive.
    const QPointer<StudentDashboardController> self(this);
    try {
        const std::optional<QVariantMap> record = co_await LearnerRows::getStudentByNumber(studentSlug);
        if (!self || !record)
            co_return;
        // This model is built from the row alone and replaces the whole current one. The results
        // and the settings source fields do not come from the row, so they are copied over; any
        // further field that must survive a reload needs a copy here as well.
        StudentDashboardState next = StudentDashboardState::fromStudent(*record);
        // Read after the wait, so results published while the row was being fetched are the ones
        // kept.
        next.results = m_state.results;
        next.settingsSource = m_state.settingsSource;
        next.localSettingsAvailable = m_state.localSettingsAvailable;
        next.firestoreSettingsAvailable = m_state.firestoreSettingsAvailable;
        next.gatewaySettingsAvailable = m_state.gatewaySettingsAvailable;
        next.settingsCloudFailureReason = m_state.settingsCloudFailureReason;
        publish(std::move(next));
        // Runs after the publish because it looks at the record in m_state to decide which saved
        // selections may fill in.
        co_await loadSavedSelections();
        if (!self)
            co_return;
        co_await loadResults();
    } catch (...) {
        // The model stays as far as it got.
    }
}

QCoro::Task<> StudentDashboardController::refreshResults()
{
    co_await loadResults();
}

QCoro::Task<> StudentDashboardController::loadResults()
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty()) {
        // Without a slug there is nothing to query, so an empty list is published as loaded data
        // and the results do not stay in their earlier state.
        StudentDashboardState::Changes changes;
        changes.results = AsyncValue<QList<QVariantMap>>::data({});
        publishChanges(changes);
        co_return;
    }
    const QPointer<StudentDashboardController> self(this);
    AsyncValue<QList<QVariantMap>> results;
    try {
        const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(studentSlug);
        if (!self)
            co_return;
        // The local rows go through the same ordering as the later merge, here with an empty
        // second list, so both publishes follow one order.
        results = AsyncValue<QList<QVariantMap>>::data(mergeResults(rows, {}, studentSlug));
    } catch (...) {
        // A failed read is published as an error value instead of being thrown to the caller.
        results = AsyncValue<QList<QVariantMap>>::error(std::current_exception());
    }
    // The catch branch arrives here without having tested the pointer, so the test is needed
    // again.
    if (!self)
        co_return;
    StudentDashboardState::Changes changes;
    changes.results = results;
    publishChanges(changes);
    // The cloud refresh follows only when the local read gave a value. It gets a copy of the
    // record as it stands now.
    if (results.hasValue())
        scheduleRemoteResultsRefresh(studentSlug, m_state.student);
}

QList<QVariantMap> StudentDashboardController::mergeResults(const QList<QVariantMap> &local, const QList<QVariantMap> &other,
                                                            const QString &studentSlug)
{
    // The local rows come first in the joined list; how the list is then arranged is left to
    // orderedResults.
    return StudentResultMetrics::orderedResults(local + other, studentSlug);
}

void StudentDashboardController::scheduleRemoteResultsRefresh(const QString &studentSlug, const QVariantMap &record)
{
    // A refresh still running for this learner is reused, so two loads in quick succession start
    // one refresh. A different slug starts its own and takes over the pending mark, while the
    // older refresh runs on.
    if (m_pendingRefreshId != 0 && m_pendingRefreshSlug == studentSlug)
        return;
    // The serial is raised before use, so ids start at 1 and 0 can stand for "none pending".
    const quint64 id = ++m_refreshSerial;
    m_pendingRefreshId = id;
    m_pendingRefreshSlug = studentSlug;
    // The launched coroutine is static and gets copies plus a guarded pointer, so it can finish
    // after the controller has gone.
    ErrorZone::launch(runRemoteResultsRefresh(QPointer<StudentDashboardController>(this), id, m_limits, studentSlug, record));
}

QCoro::Task<> StudentDashboardController::runRemoteResultsRefresh(QPointer<StudentDashboardController> self, quint64 id,
                                                                   Limits limits, QString studentSlug, QVariantMap record)
{
    co_await refreshResultsFromCloud(self, limits, studentSlug, std::move(record));
    // Only the refresh that still holds the mark may clear it. If refresh 1 was followed by
    // refresh 2 for another slug, the end of 1 finds id 2 and leaves the mark alone.
    if (self && self->m_pendingRefreshId == id) {
        self->m_pendingRefreshId = 0;
        self->m_pendingRefreshSlug.clear();
    }
}

// Reconciles the learner, gathers cloud, local and home rows one after another and publishes the
// merge. With the default limits the remote steps wait at most about 6 + 4 + 4 = 14 seconds in
// total.
QCoro::Task<> StudentDashboardController::refreshResultsFromCloud(QPointer<StudentDashboardController> self, Limits limits,
                                                                  QString studentSlug, QVariantMap record)
{
    QString error;
    try {
        // This wait is not wrapped in emptyOnTimeout: running out of time here lands in the catch
        // below and ends the refresh, with the results already published left in place. An empty
        // record is passed as no record.
        co_await withTimeLimit(StudentCloudMigrationService::instance().reconcileStudent(studentSlug, record.isEmpty() ? std::nullopt : std::optional<QVariantMap>(record)),
                               limits.reconcile,
                               QStringLiteral("student cloud reconciliation"));
        const QList<QVariantMap> cloud = co_await emptyOnTimeout(
            StudentResultsCloudRepository::instance().loadRemoteResults(studentSlug), limits.cloudResults,
            QStringLiteral("student cloud results"));
        // The local rows are read again after the reconciliation, so rows stored since the first
        // load are part of the merge.
        const QList<QVariantMap> local = co_await ResultRows::getAllResultsBySlug(studentSlug);
        const QList<QVariantMap> home
            = co_await emptyOnTimeout(loadCompletedHomeResults(studentSlug), limits.homeResults, QStringLiteral("home results"));
        const QList<QVariantMap> merged = mergeResults(local, cloud + home, studentSlug);
        // The controller matters only for publishing. If it has gone, the merged rows still go to
        // the snapshot below.
        if (self) {
            StudentDashboardState::Changes changes;
            changes.results = AsyncValue<QList<QVariantMap>>::data(merged);
            self->publishChanges(changes);
        }
        // Not awaited, so the pending mark is released without waiting for the snapshot.
        ErrorZone::launch(snapshotIgnoringFailure(merged, studentSlug));
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    // A failure is logged and goes no further; the model keeps the results it had.
    qCWarning(lcStudentDashboard).noquote() << QStringLiteral("Student dashboard cloud results refresh skipped: ") + error;
}

// Reads three saved selections and publishes them together in one set of changes. A failure in any
// of the reads publishes none of them.
QCoro::Task<> StudentDashboardController::loadSavedSelections()
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return;
    const QPointer<StudentDashboardController> self(this);
    try {
        const auto adv = co_await SelectedFileRows::getSelectedFile(QStringLiteral("percept_spelling_adv"), studentSlug);
        if (!self)
            co_return;
        const auto ticket = co_await SelectedFileRows::getSelectedFile(QStringLiteral("ticket_settings"), studentSlug);
        if (!self)
            co_return;
        const auto hangman = co_await SelectedFileRows::getSelectedFile(QStringLiteral("hangman_settings"), studentSlug);
        if (!self)
            co_return;

        // Taken after the last wait. Nothing below suspends before the publish, so the reference
        // describes the current model throughout; a wait added in between would break that.
        const StudentDashboardState &current = m_state;
        StudentDashboardState::Changes changes;
        QVariantMap record = current.student;
        // The record wins: the saved file is used only when the record has no value for it.
        if (adv && !hasValue(record, QStringLiteral("online_percep_spelling_adv"))) {
            const QString file = textOf(adv->value(QStringLiteral("file_name")));
            const std::optional<qint64> speed = selectionSpeed(adv->value(QStringLiteral("speed_ms")));
            if (!file.isEmpty()) {
                QVariantMap patch{{QStringLiteral("online_percep_spelling_adv"), file}};
                if (speed)
                    patch.insert(QStringLiteral("online_percep_spelling_adv_speed"), QString::number(*speed));
                record = updateStudentFields(record, patch);
                changes.student = record;
                changes.selectedPerceptSpellingAdvStory = file;
                // Without a readable saved speed the model keeps its current one. A speed of 300
                // becomes 300 here and the text "300" in the record.
                changes.advSpellingFlashSpeedMs = speed ? int(*speed) : current.advSpellingFlashSpeedMs;
            }
        }
        // Group and speed are checked separately, so the record may supply one and the saved row
        // the other. Only the model's fields change here, not its copy of the record.
        if (ticket) {
            const QVariant group = ticket->value(QStringLiteral("file_name"));
            if (!hasValue(record, QStringLiteral("online_ticket_group")) && group.isValid() && !group.isNull())
                changes.selectedTicketGroup = textOf(group);
            if (!hasValue(record, QStringLiteral("online_ticket_speed")))
                if (const auto speed = selectionSpeed(ticket->value(QStringLiteral("speed_ms"))))
                    changes.ticketSpeedMs = double(*speed);
        }
        // Unlike the two above, this one is not weighed against the record: a saved level that is
        // not empty replaces the model's.
        if (hangman) {
            const QString level = textOf(hangman->value(QStringLiteral("file_name")));
            if (!level.isEmpty())
                changes.selectedHangmanLevel = level;
        }
        publishChanges(changes);
    } catch (...) {
        // Nothing is published.
    }
}

// Applies the settings in two passes, first those of the device and then the refreshed answer over
// them. Exceptions are not caught here and reach the caller.
QCoro::Task<> StudentDashboardController::loadSettingsFromIdentity()
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return;
    const QPointer<StudentDashboardController> self(this);
    SettingsRepository &settings = SettingsRepository::instance();
    settings.startBackgroundSync();

    const std::optional<StudentSettings> local = co_await settings.loadOrSeed(studentSlug, m_state.student);
    if (!self)
        co_return;
    if (local) {
        applySettingsToState(local->data);
        StudentDashboardState::Changes changes;
        changes.settingsSource = QStringLiteral("local");
        changes.localSettingsAvailable = !local->data.isEmpty();
        publishChanges(changes);
    }

    // The record passed on already contains the local settings applied above.
    const SettingsRefreshResult answer = co_await settings.refreshFromIdentityDetailed(studentSlug, m_state.student);
    // An answer without settings leaves the local values, the source and the availability flags as
    // they are.
    if (!self || !answer.settings)
        co_return;
    applySettingsToState(answer.settings->data);
    StudentDashboardState::Changes changes;
    changes.settingsSource = answer.source;
    changes.localSettingsAvailable = answer.localAvailable;
    changes.firestoreSettingsAvailable = answer.firestoreAvailable;
    changes.gatewaySettingsAvailable = answer.gatewayAvailable;
    // An earlier failure reason is dropped only when the answer reports Firestore as available;
    // otherwise it stays.
    changes.clearSettingsCloudFailureReason = answer.firestoreAvailable;
    publishChanges(changes);
}

// Brings the story and file codes into canonical form, copies the settings to their record
// columns, sets the matching model fields and publishes all of it as one change.
void StudentDashboardController::applySettingsToState(const QVariantMap &input)
{
    if (input.isEmpty())
        return;
    QVariantMap settings = input;
    if (const auto story = settingsText(settings, "story")) {
        // A story whose slug comes out empty or generic is kept as it was given.
        const QString slugText = normalizeStorySlug(*story);
        if (!slugText.isEmpty() && !isGenericStorySlug(slugText))
            settings.insert(QStringLiteral("story"), slugText);
    }
    if (const auto file = settingsText(settings, "percepReadingFile")) {
        const QString code = normalizeLessonFileCode(*file, true);
        if (!code.isEmpty())
            settings.insert(QStringLiteral("percepReadingFile"), code);
    }
    // As with the reading file, a code that normalizes to nothing leaves the given text in place.
    for (const char *key : {"percepSpellingFile", "percepSpellingAdvFile"}) {
        if (const auto file = settingsText(settings, key)) {
            const QString code = normalizeLessonFileCode(*file);
            if (!code.isEmpty())
                settings.insert(QString::fromLatin1(key), code);
        }
    }

    QVariantMap patch;
    for (const SettingsColumn &column : kSettingsColumns) {
        const QString key = QString::fromLatin1(column.settingsKey);
        // An absent key leaves its column untouched, while a key that is present with a null
        // writes that null into the record.
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        const bool isNull = !value.isValid() || value.isNull();
        patch.insert(QString::fromLatin1(column.recordKey), column.asText && !isNull ? QVariant(textOf(value)) : value);
    }
    // Sections that cannot be parsed are left out of the patch, so the record keeps its old ones.
    // Readable ones are stored as compact JSON text, for example ["a","b"].
    if (settings.contains(QStringLiteral("lessonSections")))
        if (const auto ids = parseLessonSections(settings.value(QStringLiteral("lessonSections"))))
            patch.insert(QStringLiteral("online_lesson_sections"),
                         QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*ids)).toJson(QJsonDocument::Compact)));

    const StudentDashboardState &current = m_state;
    StudentDashboardState::Changes changes;
    changes.student = updateStudentFields(current.student, patch);

    const QString method = settingsText(settings, "readingMethod").value_or(QString());
    // A missing or empty method keeps the current mode. The label is derived from the code each
    // time, so the two stay in step.
    const QString code = method.isEmpty() ? current.readingModeCode : method;
    changes.readingModeCode = code;
    changes.readingModeLabel = displayFromCode(code);

    // An absent optional leaves the model's field alone: a readingWpm of 120 is taken over, while
    // 120.5 or a null changes nothing in this field.
    changes.selectedReadingWpm = settingsWhole(settings, "readingWpm");
    changes.selectedPerceptWpm = settingsWhole(settings, "percepReadingSpeed");
    changes.spellingFlashSpeedMs = settingsWhole(settings, "spellingMs");
    changes.advSpellingFlashSpeedMs = settingsWhole(settings, "percepSpellingAdvSpeedMs");
    changes.perceptSpellingMs = settingsReal(settings, "percepSpellingSpeedMs");
    changes.ticketSpeedMs = settingsReal(settings, "ticketSpeedMs");
    changes.selectedTicketMode = StudentDashboardState::normalizeTicketMode(settingsText(settings, "ticketType"));

    // These texts come from the normalized copy, not from the input, so the model and the record
    // get the same story and file codes.
    changes.selectedLanguage = settingsText(settings, "language");
    changes.selectedLevel = settingsText(settings, "level");
    changes.selectedStory = settingsText(settings, "story");
    changes.selectedStoryLabel = settingsText(settings, "storyLabel");
    changes.selectedPerceptReadingStory = settingsText(settings, "percepReadingFile");
    changes.selectedPerceptSpellingStory = settingsText(settings, "percepSpellingFile");
    changes.selectedPerceptSpellingAdvStory = settingsText(settings, "percepSpellingAdvFile");
    changes.selectedTicketGroup = settingsText(settings, "ticketGroup");

    const std::optional<QString> spellingFile = settingsText(settings, "percepSpellingFile");
    // Category and group are both derived from one file: the one in these settings or, without it,
    // the one already selected. They therefore match the selection the model has after the
    // publish.
    const std::optional<QString> perceptSource = spellingFile ? spellingFile : current.selectedPerceptSpellingStory;
    changes.perceptCategory = StudentDashboardState::derivePerceptCategory(perceptSource);
    changes.perceptGroup = StudentDashboardState::derivePerceptGroup(perceptSource);
    publishChanges(changes);
}

QCoro::Task<> StudentDashboardController::loadCentreStoryLabels()
{
    const QPointer<StudentDashboardController> self(this);
    try {
        QString franchise = dashboard_values::textOf(m_state.student, QStringLiteral("franchise_id")).value_or(QString());
        // The record may carry the id under either key; the second is tried when the first is
        // missing or empty.
        if (franchise.isEmpty())
            franchise = dashboard_values::textOf(m_state.student, QStringLiteral("franchiseId")).value_or(QString());
        if (franchise.isEmpty())
            co_return;
        const QMap<QString, QString> labels = co_await CentreStoryRepo::instance().listAllStoryLabels(franchise);
        // An empty answer is ignored, so labels loaded earlier are not wiped.
        if (!self || labels.isEmpty())
            co_return;
        StudentDashboardState::Changes changes;
        changes.centreStoryLabels = labels;
        publishChanges(changes);
    } catch (...) {
        // The labels stay as they were.
    }
}

QCoro::Task<> StudentDashboardController::refreshDashboardSync()
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return;
    const QPointer<StudentDashboardController> self(this);
    // Queued saves are dealt with before the settings are read below. A failure here does not stop
    // the refresh.
    try {
        co_await SettingsRepository::instance().drainSyncQueue();
    } catch (...) {
    }
    try {
        // Awaited without a time limit and without a record, unlike in the background results
        // refresh; a failure is ignored as well.
        co_await StudentCloudMigrationService::instance().reconcileStudent(studentSlug);
    } catch (...) {
    }
    // The first test is enough here, because the steps above use only the repositories and the
    // local copy of the slug.
    if (!self)
        co_return;
    co_await loadSettingsFromIdentity();
    if (!self)
        co_return;
    // Comes after the settings so that the row is read once they have been refreshed; the settings
    // source and flags set there are carried into the new model.
    co_await refreshStudentFromDb();
    if (!self)
        co_return;
    // The reload above returns early when no row is found and swallows its failures, so the
    // results are loaded here in those cases too. A cloud refresh it started that is still running
    // is reused.
    co_await refreshResults();
    if (!self)
        co_return;
    co_await loadCentreStoryLabels();
}
