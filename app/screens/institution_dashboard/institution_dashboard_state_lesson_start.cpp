/*
 * Plays a learner's lesson and acts on the player's answer. The stored record and the list row are
 * joined into one learner, turned into a configuration map and handed to the player page. A true
 * answer completes a class catch-up or reloads the learners, while a map may carry a tested
 * reading speed to save. Completion writes the local rows and the outbox report together, then
 * marks the cached workflow, refreshes the tab and tries to send. It takes its data by value, so
 * it can finish after the dashboard has closed.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "data/database/db_values.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

// Starting a learner's lesson from the dashboard, and marking a finished class catch-up completed.

namespace {
// The lesson programme of a learner: the stored record's values win over a list row's.
const QStringList kPlayableProgrammeKeys{
    QStringLiteral("narration_enabled"),
    QStringLiteral("narration_language"),
    QStringLiteral("preferred_wpm"),
    QStringLiteral("learning_language"),
    QStringLiteral("online_language"),
    QStringLiteral("online_level"),
    QStringLiteral("online_story"),
    QStringLiteral("online_story_label"),
    QStringLiteral("online_reading_speed"),
    QStringLiteral("online_reading_method"),
    QStringLiteral("tested_reading_speed"),
    QStringLiteral("online_spelling_speed"),
    QStringLiteral("online_percep_reading"),
    QStringLiteral("online_percep_reading_speed"),
    QStringLiteral("online_percep_reading_method"),
    QStringLiteral("online_percep_spelling"),
    QStringLiteral("online_percep_spelling_speed"),
    QStringLiteral("online_percep_spelling_adv"),
    QStringLiteral("online_percep_spelling_adv_speed"),
    QStringLiteral("online_ticket_group"),
    QStringLiteral("online_ticket_speed"),
    QStringLiteral("online_ticket_type"),
    QStringLiteral("online_ticket_selected"),
    QStringLiteral("online_lesson_sections"),
    QStringLiteral("online_columns"),
    QStringLiteral("online_percep_columns"),
};

const QString kCatchupWorkflowSection = QStringLiteral("catchup-workflow-v2");
// Compared exactly, case included, with the targets of rows and database entries.
const QString kCenterTarget = QStringLiteral("center");

// Picks out the values that can be blank text; numbers and booleans are taken as filled by
// resolvePlayableStudent.
bool isTextVariant(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray
        || value.typeId() == QMetaType::QChar;
}

// Rounds 2.5 to 3 and -2.5 to -3, and gives nothing for a value that does not fit.
std::optional<qint64> roundedWhole(double value)
{
    // Tested first, because comparisons with NaN are false and it would pass the range test below.
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value); // halves away from zero
    // The largest qint64 becomes 2^63 as a double, one more than fits, hence >= at the top. The
    // smallest is exactly -2^63 and is allowed, hence < at the bottom.
    if (rounded < double(std::numeric_limits<qint64>::min()) || rounded >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(rounded);
}

// The key's text when present; `fallback` only when the key is absent.
QVariant textOrDefault(const QVariantMap &record, const QString &key, const QVariant &fallback)
{
    return record.contains(key) ? QVariant(textOf(record.value(key))) : fallback;
}

// Unlike textOrDefault, this also falls back for a null, blank or unreadable value: a spelling
// speed of "fast" becomes 500.
QVariant wholeOrDefault(const QVariantMap &record, const QString &key, qint64 fallback)
{
    return QVariant::fromValue(InstitutionDashboardState::asInt(record.value(key)).value_or(fallback));
}
} // namespace

// Reads a whole number from a number or text: "120" gives 120 and "99.5" gives 100. Booleans are
// refused, so a flag does not turn into 1 or 0.
std::optional<qint64> InstitutionDashboardState::asInt(const QVariant &value)
{
    if (dbvalues::isNone(value) || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value))
        return roundedWhole(value.toDouble());
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Whole text is read without going through a double, which would change large values:
    // 9007199254740993 would come back as 9007199254740992.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return roundedWhole(number);
}

// Access must be stated: a missing or unreadable online_access counts as no. In the guardian view
// the learner must also pass the selection below.
bool InstitutionDashboardState::studentHasOnlineAccess(const QVariantMap &record) const
{
    if (coerceBool(record.value(QStringLiteral("online_access"))) != true)
        return false;
    if (!m_dashboardStudents->guardianView())
        return true;
    const QString slug = studentSlug(record);
    if (slug.isEmpty())
        return false;
    const std::optional<QString> &chosen = m_dashboardStudents->guardianSelectedSlug();
    // A chosen slug settles the matter and the row's own marks are not looked at. Without one
    // those marks decide, and a row without marks keeps its access.
    if (chosen && !chosen->isEmpty())
        return slug.compare(*chosen, Qt::CaseInsensitive) == 0;
    return guardianSelectionFlag(record, slug).value_or(true);
}

// Maps a learner record to the keys handed to the player. Text defaults apply to absent keys,
// while number defaults also cover values that cannot be read.
QVariantMap InstitutionDashboardState::lessonConfigForStudent(const QVariantMap &record) const
{
    QVariantMap config;
    config.insert(QStringLiteral("student"), record);

    QVariant language = QStringLiteral("English");
    // The first key present decides, so online_language is read when learning_language is absent,
    // not when it is blank.
    if (record.contains(QStringLiteral("learning_language")))
        language = textOf(record.value(QStringLiteral("learning_language")));
    else if (record.contains(QStringLiteral("online_language")))
        language = textOf(record.value(QStringLiteral("online_language")));
    config.insert(QStringLiteral("language"), language);
    config.insert(QStringLiteral("level"), textOrDefault(record, QStringLiteral("online_level"), QStringLiteral("1")));

    const QString story = textOf(record.value(QStringLiteral("online_story"))).trimmed();
    config.insert(QStringLiteral("story"), story);
    const QString label = textOf(record.value(QStringLiteral("online_story_label"))).trimmed();
    // A story without a label is shown under its own value.
    config.insert(QStringLiteral("storyLabel"), label.isEmpty() ? story : label);

    // "full" stands in for an absent key; a method that is present but blank stays blank.
    const QString mode = record.contains(QStringLiteral("online_reading_method"))
        ? textOf(record.value(QStringLiteral("online_reading_method"))).trimmed()
        : QStringLiteral("full");
    // The same mode goes in under three keys, so a change to it has to reach all of them.
    config.insert(QStringLiteral("mode"), mode);
    config.insert(QStringLiteral("readingMode"), mode);
    config.insert(QStringLiteral("reading_mode"), mode);

    config.insert(QStringLiteral("readingWpm"), wholeOrDefault(record, QStringLiteral("online_reading_speed"), 0));
    config.insert(QStringLiteral("spellingMs"), wholeOrDefault(record, QStringLiteral("online_spelling_speed"), 500));
    config.insert(QStringLiteral("perceptReadingStory"),
                  textOrDefault(record, QStringLiteral("online_percep_reading"), QVariant()));
    // Falls back twice: with no readable value here and an online_reading_speed of 180 the result
    // is 180, and with neither it is 0.
    std::optional<qint64> perceptWpm = asInt(record.value(QStringLiteral("online_percep_reading_speed")));
    if (!perceptWpm)
        perceptWpm = asInt(record.value(QStringLiteral("online_reading_speed")));
    config.insert(QStringLiteral("perceptReadingWpm"), QVariant::fromValue(perceptWpm.value_or(0)));
    config.insert(QStringLiteral("perceptSpellingStory"),
                  textOrDefault(record, QStringLiteral("online_percep_spelling"), QVariant()));
    config.insert(QStringLiteral("perceptSpellingMs"),
                  wholeOrDefault(record, QStringLiteral("online_percep_spelling_speed"), 250));
    config.insert(QStringLiteral("perceptSpellingAdvStory"),
                  textOrDefault(record, QStringLiteral("online_percep_spelling_adv"), QVariant()));
    config.insert(QStringLiteral("perceptSpellingAdvMs"),
                  wholeOrDefault(record, QStringLiteral("online_percep_spelling_adv_speed"), 50));
    config.insert(QStringLiteral("ticketGroup"),
                  textOrDefault(record, QStringLiteral("online_ticket_group"), QStringLiteral("1")));
    config.insert(QStringLiteral("ticketSpeedMs"), wholeOrDefault(record, QStringLiteral("online_ticket_speed"), 2000));
    config.insert(QStringLiteral("ticketMode"),
                  textOrDefault(record, QStringLiteral("online_ticket_type"), QStringLiteral("words")));
    config.insert(QStringLiteral("ticketSelected"),
                  coerceBool(record.value(QStringLiteral("online_ticket_selected"))).value_or(false));
    // Copied unchanged and only when present, so the configuration distinguishes "no sections
    // given" from an empty value.
    if (record.contains(QStringLiteral("online_lesson_sections")))
        config.insert(QStringLiteral("lessonSections"), record.value(QStringLiteral("online_lesson_sections")));
    config.insert(QStringLiteral("narrationEnabled"),
                  coerceBool(record.value(QStringLiteral("narration_enabled"))).value_or(false));
    config.insert(QStringLiteral("narrationLanguage"),
                  textOrDefault(record, QStringLiteral("narration_language"), QVariant()));
    config.insert(QStringLiteral("preferredWpm"), wholeOrDefault(record, QStringLiteral("preferred_wpm"), 120));
    config.insert(QStringLiteral("franchiseId"), m_franchiseId);
    // The key is left out, not set to false, for a learner without access.
    if (studentHasOnlineAccess(record))
        config.insert(QStringLiteral("isOnline"), true);
    return config;
}

// Joins the stored record with the list row. The row wins in general, but filled programme values
// of the record win over it: a stored online_level "4" beats "2" in the row, while a stored ""
// leaves the "2". Without a stored record the row is used as it is.
QCoro::Task<QVariantMap> InstitutionDashboardState::resolvePlayableStudent(QString slug, QVariantMap row)
{
    const std::optional<QVariantMap> stored = co_await m_facade->getStudentByNumber(slug);
    QVariantMap result;
    if (!stored) {
        result = row;
    } else {
        result = mergeStudentRows(*stored, row);
        for (const QString &key : kPlayableProgrammeKeys) {
            if (!stored->contains(key) || dbvalues::isNone(stored->value(key)))
                continue;
            const QVariant value = stored->value(key);
            if (!isTextVariant(value) || !value.toString().trimmed().isEmpty())
                result.insert(key, value);
        }
    }
    // Set last, so the slug that was asked for replaces whatever either source held.
    result.insert(QStringLiteral("slug"), slug);
    co_return result;
}

// The learner's two keys are tried before the row's, and blank text counts as missing. An empty
// result makes completeClassCatchup report by learner, day and slot.
QString InstitutionDashboardState::catchupAssignmentIdForStudent(const QVariantMap &row, const QVariantMap &learner)
{
    for (const QVariantMap *source : {&learner, &row}) {
        for (const QString &key : {QStringLiteral("catchup_assignment_id"), QStringLiteral("assignmentId")}) {
            const QString id = textOf(source->value(key)).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

// Stays suspended while the player is open, so nearly everything needed afterwards is read
// beforehand. The three lookups after the push that use members are guarded by self.
QCoro::Task<> InstitutionDashboardState::startLessonForStudent(QString id, QVariantMap row, bool fromCatchup)
{
    if (id.isEmpty())
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    const QVariantMap learner = co_await resolvePlayableStudent(id, row);
    // Reading the record takes time, in which the dashboard may have closed; no player is opened
    // then.
    if (!self || !isMounted())
        co_return;
    Navigator *navigator = Navigator::of(routePage());
    if (!navigator)
        co_return;

    // The session id is the current time in milliseconds, as text.
    const QString sessionId = QString::number(Clock::nowMs());
    const QVariantMap config = lessonConfigForStudent(learner);
    const QString storyLabel = textOf(config.value(QStringLiteral("storyLabel")));
    const QString franchiseId = m_franchiseId;
    // The day and target are kept from before the lesson, since the user's selection or the loaded
    // targets may differ by the time the player closes.
    const QString fallbackDay = isoDate(m_selectedDay);
    const QString knownTarget = m_catchups->targets().value(id);
    const QVariant answer = co_await navigator->push(
        new VaduZizovu(id, sessionId, franchiseId, false, std::nullopt, std::nullopt,
                       storyLabel.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(storyLabel),
                       QJsonObject::fromVariantMap(config)));

    if (answer.typeId() == QMetaType::Bool) {
        // A false answer changes nothing, so no list is reloaded.
        if (!answer.toBool())
            co_return;
        // The row's own target wins. The one known before the lesson steps in when the key is
        // absent or null, not when it holds empty text.
        QString target = textOf(row.value(QStringLiteral("catchup_target")));
        if (!row.contains(QStringLiteral("catchup_target")) || dbvalues::isNone(row.value(QStringLiteral("catchup_target"))))
            target = knownTarget;
        if (fromCatchup && target == kCenterTarget) {
            // Called without testing self first: the completion has to be recorded even if the
            // dashboard closed during the lesson.
            co_await completeClassCatchup(self, franchiseId, id, row, learner, fallbackDay);
            co_return;
        }
        if (self)
            co_await m_dashboardStudents->loadStudentsByFranchise();
        co_return;
    }

    // Any other kind of answer, such as none at all, ends here.
    if (answer.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap result = answer.toMap();
    if (!result.contains(QStringLiteral("testedWpm")))
        co_return;
    const QVariant tested = result.value(QStringLiteral("testedWpm"));
    std::optional<qint64> wpm;
    // Accepts an integer or text that reads as one; the text "95.5" leaves wpm empty and nothing
    // is saved.
    if (isIntegerVariant(tested)) {
        wpm = tested.toLongLong();
    } else {
        bool ok = false;
        const qint64 read = textOf(tested).trimmed().toLongLong(&ok);
        if (ok)
            wpm = read;
    }
    if (!wpm)
        co_return;
    // A failed save is logged and the lists are still reloaded, as the lesson itself is over.
    try {
        co_await SettingsRepository::instance().saveAndSync(id, {{QStringLiteral("testedReadingSpeed"), *wpm}});
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("Failed to update tested WPM from institution play for %1: %2")
                                                  .arg(id, describeError(std::current_exception()));
    }
    if (!self || !isMounted())
        co_return;
    co_await m_dashboardStudents->loadStudentsByFranchise();
    // The second wait needs its own test of self, since the learners' reload may have outlasted
    // the dashboard.
    if (self && fromCatchup)
        co_await m_catchups->load();
}

// Records a finished class catch-up in the order database, cache, tab, backend. self serves for
// the refreshes and for borrowing the facade; everything else comes in as copies, so a null self
// does not stop the recording.
QCoro::Task<> InstitutionDashboardState::completeClassCatchup(QPointer<InstitutionDashboardState> self,
                                                              QString franchiseId, QString slug, QVariantMap row,
                                                              QVariantMap learner, QString fallbackDay)
{
    // The row's catch-up day may differ from the day on show; the fallback is the day that was
    // selected when the lesson began.
    const QString day = row.contains(QStringLiteral("catchup_day"))
            && !dbvalues::isNone(row.value(QStringLiteral("catchup_day")))
        ? textOf(row.value(QStringLiteral("catchup_day")))
        : fallbackDay;
    const QString assignmentId = catchupAssignmentIdForStudent(row, learner);
    const QString slot = textOf(row.value(QStringLiteral("catchup_slot")));
    // Kept apart from the text so that a missing id does not narrow the match below.
    const bool hasLocalId = row.contains(QStringLiteral("catchup_local_id"))
        && !dbvalues::isNone(row.value(QStringLiteral("catchup_local_id")));
    const QString localId = textOf(row.value(QStringLiteral("catchup_local_id")));

    LocalDatabase &db = LocalDatabase::instance();
    const QList<QVariantMap> entries = co_await CatchupRows::getInstitutionCatchupAssignments(franchiseId);
    QList<qint64> matched;
    for (const QVariantMap &entry : entries) {
        // Learner, target and day must agree; slot and local id narrow the match when the row
        // gives them. For a learner with two entries that day, in slots A and B, a row naming B
        // matches one, and a row with neither slot nor id matches both.
        if (textOf(entry.value(QStringLiteral("student_slug"))) != slug
            || textOf(entry.value(QStringLiteral("target"))) != kCenterTarget
            || textOf(entry.value(QStringLiteral("day"))) != day)
            continue;
        if (!slot.isEmpty() && textOf(entry.value(QStringLiteral("slot"))) != slot)
            continue;
        if (hasLocalId && textOf(entry.value(QStringLiteral("id"))) != localId)
            continue;
        matched.append(entry.value(QStringLiteral("id")).toLongLong());
    }

    // The rows become "completed" in the transaction that queues their report: a completed
    // catch-up no longer shows as open, so one the backend never hears of would stay open there.
    std::optional<OutboxRowRequest> report;
    // The scope is resolved once and used both on the queued row and for sending it, so the two
    // cannot differ.
    std::optional<QString> stamp;
    // With neither an assignment id nor a matching entry there is nothing to report and the
    // database is left alone; the cache and refresh steps still run.
    if (!assignmentId.isEmpty() || !matched.isEmpty()) {
        stamp = co_await resolveCurrentSyncScope();
        const QVariantMap payload{
            {QStringLiteral("assignmentId"), assignmentId},
            {QStringLiteral("day"), day},
            {QStringLiteral("slot"), slot},
            {QStringLiteral("target"), kCenterTarget},
            {QStringLiteral("studentSlug"), slug},
            {QStringLiteral("result"), QVariantMap{{QStringLiteral("studentSlug"), slug}}},
        };
        // The assignment id serves as the row's key. Without one the key is built from slug, day
        // and slot joined by "|", and the operation becomes the _LOCAL one.
        report = OutboxRowRequest{
            assignmentId.isEmpty() ? slug + QLatin1Char('|') + day + QLatin1Char('|') + slot : assignmentId,
            QStringLiteral("catchup_assignment"),
            assignmentId.isEmpty() ? QStringLiteral("CATCHUP_COMPLETE_LOCAL") : QStringLiteral("CATCHUP_COMPLETE"), payload,
            stamp};
    }
    QString queued;
    if (report || !matched.isEmpty()) {
        const SqliteDatabase database = co_await db.database();
        // Carries the queued row's id out of the transaction. The holder is shared and the other
        // captures are copies, so the callback does not refer back to this function's variables.
        auto rowId = std::make_shared<QString>();
        co_await database.transaction([franchiseId, matched, report, rowId](SqliteTransaction txn) -> QCoro::Task<> {
            for (const qint64 id : matched)
                co_await CatchupRows::writeInstitutionCatchupStatus(txn, franchiseId, id, QStringLiteral("completed"));
            if (report)
                *rowId = co_await NodeSyncService::instance().queueInTransaction(txn, *report);
        });
        // Read after the transaction has been awaited. An exception from it leaves the function
        // above this line, so the cache is not marked completed for a write that failed.
        queued = *rowId;
    }

    const ReportCardCache cache = co_await ReportCardCache::forStudent(QStringLiteral("institution:") + franchiseId);
    const QString workflowKey = textOf(row.value(QStringLiteral("workflow_key")));
    const bool hasWorkflowKey = row.contains(QStringLiteral("workflow_key"))
        && !dbvalues::isNone(row.value(QStringLiteral("workflow_key")));
    // Taken once, so all entries marked in this pass carry the same local time.
    const QString completedAt = Clock::now().toLocalTime().toString(Qt::ISODateWithMs);
    QJsonArray workflow;
    for (QVariantMap entry : cache.rows(kCatchupWorkflowSection)) {
        // An entry may match by either id. Both tests first require that the row has one, because
        // two missing values would compare equal as empty text and mark unrelated lessons.
        const bool byKey = hasWorkflowKey && textOf(entry.value(QStringLiteral("workflow_key"))) == workflowKey;
        const bool byRemote = !assignmentId.isEmpty() && textOf(entry.value(QStringLiteral("remote_id"))) == assignmentId;
        if (byKey || byRemote) {
            entry.insert(QStringLiteral("status"), QStringLiteral("completed"));
            entry.insert(QStringLiteral("completed_at"), completedAt);
        }
        // Unmatched entries are added as well, since the list is written back as a whole.
        workflow.append(QJsonObject::fromVariantMap(entry));
    }
    cache.write(kCatchupWorkflowSection, workflow);

    // Refreshed before sending, so the tab need not wait for the network to show the lesson as
    // completed.
    if (self && self->isMounted())
        self->catchups().invalidateTab();

    // Empty when no report was queued; there is nothing to send or drain then.
    if (!queued.isEmpty()) {
        try {
            co_await NodeSyncService::instance().sendQueuedRow(queued, stamp);
        } catch (...) {
            // The completion is stored with its row; the outbox sends it later.
        }
        // The facade goes with a closed dashboard; the outbox it speaks to does not.
        std::unique_ptr<InstitutionDashboardFacade> ownFacade;
        // Looked up after the wait for sending, when self may have become null.
        InstitutionDashboardFacade *facade = self ? self->m_facade.get() : nullptr;
        if (!facade) {
            ownFacade = std::make_unique<InstitutionDashboardFacade>();
            facade = ownFacade.get();
        }
        // The drain's task belongs to the process-wide outbox, not to the facade.
        ErrorZone::launch(facade->drainPending());
    }

    if (!self)
        co_return;
    // Catch-ups first, then learners, with self tested between the two because either wait may see
    // the dashboard close.
    co_await self->catchups().load();
    if (!self)
        co_return;
    co_await self->dashboardStudents().loadStudentsByFranchise();
}
