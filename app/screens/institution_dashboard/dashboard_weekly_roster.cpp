/*
 * Turns a week of schedule rows into previews for a sheet, and on save turns the same previews
 * back into local schedule rows and outbox rows. Control runs from openWeeklyRosterGenerator
 * through buildWeeklyRosterPreview to the sheet, whose save signal leads through
 * saveWeeklyRosterFromSheet, saveGeneratedWeek and saveGeneratedWeekImpl to storeGeneratedWeek.
 * These are coroutines that can resume after the dashboard or the sheet has closed, which is why
 * weak pointers are tested after waits. Storing comes before sending, so a failed send leaves the
 * week on the device. The id from scheduleStudentSlug ties both halves together: it matches
 * learners in the preview and names them in the stored and the sent rows.
 */
#include "screens/institution_dashboard/dashboard_weekly_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "backend/session/sync_scope.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/overlay_sheet.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>

// The weekly roster generator: the Monday-to-Friday preview of the linked space, its sheet, and
// saving the week as five authored days queued for the node API.

namespace {

// The second spelling is read only when the first key is absent from the row. A first key that is
// present but blank gives empty text: a blank "slug" beside a "student_slug" of "A7" does not
// yield "A7".
QString trimmedTextOf(const QVariantMap &row, const char *key, const char *otherKey)
{
    QString text = textOf(row.value(QLatin1String(key))).trimmed();
    if (text.isEmpty() && !row.contains(QLatin1String(key)))
        text = textOf(row.value(QLatin1String(otherKey))).trimmed();
    return text;
}

// scheduleStudentSlug passes over ids of these shapes while a better one exists. The first two
// match by prefix and the last as a whole, so "student-12" and "-1" are placeholders while "-12"
// is not.
bool isPlaceholderStudentId(const QString &id)
{
    return id.startsWith(QLatin1String("student-")) || id.startsWith(QLatin1String("new_student_"))
        || id == QLatin1String("-1");
}

// One map per placed learner with a schedule id, as the day sync sends it.
QList<QVariantMap> weeklySyncRows(const WeeklyRosterDayPreview &day, const QString &space)
{
    QList<QVariantMap> rows;
    for (const WeeklyRosterSlotPreview &slot : day.slotPreviews) {
        const QString sessionSlug = slot.session ? slot.session->slug.trimmed() : QString();
        for (const QVariantMap &entry : slot.students) {
            // The same test as in savePatternForDay, so a learner without an id is neither stored
            // nor sent.
            const QString id = DashboardWeeklyRoster::scheduleStudentSlug(entry);
            if (id.isEmpty())
                continue;
            // The session key is present in each row: a slot without a session carries an explicit
            // null. The display name works the other way and is added only when a name is found.
            QVariantMap row{{QStringLiteral("slot"), slot.slot},
                            {QStringLiteral("studentSlug"), id},
                            {QStringLiteral("teachingSpaceSlug"), space},
                            {QStringLiteral("classSessionSlug"),
                             slot.session ? QVariant(sessionSlug) : QVariant::fromValue(nullptr)}};
            QString name = textOf(entry.value(QStringLiteral("name"))).trimmed();
            if (name.isEmpty())
                name = textOf(entry.value(QStringLiteral("displayName"))).trimmed();
            if (!name.isEmpty())
                row.insert(QStringLiteral("displayName"), name);
            rows.append(row);
        }
    }
    return rows;
}

// Gives the job in saveGeneratedWeek a task to return when it has nothing to run, since that job
// is a plain function and cannot co_return.
QCoro::Task<> nothingToSave()
{
    co_return;
}

} // namespace

DashboardWeeklyRoster::DashboardWeeklyRoster(InstitutionDashboardState &state) : m_state(state) {}

DashboardWeeklyRoster::~DashboardWeeklyRoster() = default;

// Qt numbers Monday 1 to Sunday 7, so the date goes back by dayOfWeek - 1 days: Wednesday (3) goes
// back two, Sunday (7) six, and Monday stays. The time of day is dropped.
QDateTime DashboardWeeklyRoster::startOfWorkWeek(const QDateTime &date)
{
    const QDate day = date.date();
    return QDateTime(day.addDays(-(day.dayOfWeek() - 1)), QTime(0, 0));
}

QList<QDateTime> DashboardWeeklyRoster::workWeekDays(const QDateTime &date)
{
    const QDateTime monday = startOfWorkWeek(date);
    QList<QDateTime> days;
    // Days are counted on the calendar and each gets its own midnight, so a clock change inside
    // the week cannot shift the later ones as adding 24 hours would.
    for (int i = 0; i < 5; ++i)
        days.append(QDateTime(monday.date().addDays(i), QTime(0, 0)));
    return days;
}

// Takes the first of slug, student number and external id that is neither blank nor a placeholder:
// slug "student-4" with number "1207" gives "1207". When none qualifies, the slug is kept, or the
// number if the slug is blank. A placeholder external id is not kept, so the result can be empty,
// and the code that writes rows tests for that.
QString DashboardWeeklyRoster::scheduleStudentSlug(const QVariantMap &row)
{
    const QString slug = trimmedTextOf(row, "slug", "student_slug");
    const QString number = trimmedTextOf(row, "studentNumber", "student_number");
    const QString external = trimmedTextOf(row, "externalSlug", "externalId");
    for (const QString &candidate : {slug, number, external}) {
        if (!candidate.isEmpty() && !isPlaceholderStudentId(candidate))
            return candidate;
    }
    return slug.isEmpty() ? number : slug;
}

// Looks up the session that the recurring assignments give this slot on that date. A missing
// timing profile, a slot without an assignment and a slug that matches no class session in `state`
// all end in nullopt.
std::optional<ClassSessionSummary> DashboardWeeklyRoster::rosterSessionForSlotOnDay(
    const InstitutionTimetableState &state, const QDateTime &day, const QString &slot) const
{
    const std::optional<TimetableProfile> profile = rosterTimingProfile(state);
    const QMap<QString, QString> assignments = profile ? profile->slotSessionAssignments : QMap<QString, QString>();
    const QString slug = recurringSlotSession(assignments, day.date(), slot).trimmed();
    if (slug.isEmpty())
        return std::nullopt;
    for (const ClassSessionSummary &session : state.classSessions) {
        if (session.slug.trimmed() == slug)
            return session;
    }
    return std::nullopt;
}

// Returns one preview per weekday in Monday-to-Friday order, including days without schedule rows.
// An empty list means this object went away during a wait. `state` is taken by value because the
// coroutine goes on using it after its waits, when a caller's reference might no longer hold.
QCoro::Task<QList<WeeklyRosterDayPreview>> DashboardWeeklyRoster::buildWeeklyRosterPreview(
    InstitutionTimetableState state)
{
    QPointer<DashboardWeeklyRoster> self(this);
    const std::optional<TimetableProfile> profile = rosterTimingProfile(state);
    const QString space = m_state.activeRosterTeachingSpaceSlug(state);
    const SqliteDatabase database = co_await m_state.facade().database();
    if (!self)
        co_return QList<WeeklyRosterDayPreview>();
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(
        database, m_state.scheduleFranchiseIdFallbacks());
    if (!self)
        co_return QList<WeeklyRosterDayPreview>();

    QList<WeeklyRosterDayPreview> previews;
    // The five dates are worked out once, before the first fetch, so a change of the selected day
    // during the fetches cannot mix two weeks.
    for (const QDateTime &date : workWeekDays(m_state.selectedDay())) {
        const QList<QVariantMap> rows = co_await self->m_state.fetchScheduleFromAws(
            date, ids, space, InstitutionDashboardState::weekdayKey(date.date().dayOfWeek()),
            InstitutionDashboardState::actualWeekDayLabelForDay(date));
        if (!self)
            co_return QList<WeeklyRosterDayPreview>();
        const QList<QDateTime> starts = m_state.buildDaySlots(date, profile);
        const qint64 slotLength =
            profile ? clampRosterSlotLength(profile->durationMinutes) : m_state.rosterSlotLengthMinutes();
        const ExactRosterLayout layout = ExactRosterLayout::build(starts, date.date(), slotLength, rows);

        WeeklyRosterDayPreview day;
        day.day = QDateTime(date.date(), QTime(0, 0));
        for (const ExactRosterSlotPtr &exact : layout.exactSlots) {
            WeeklyRosterSlotPreview slot;
            slot.slot = exact->label;
            for (const QVariantMap &row : exact->rows) {
                const QString id = textOf(row.value(QStringLiteral("studentNumber")));
                QVariantMap entry;
                // The row's id is compared with the id derived for each loaded learner, not with
                // that learner's raw number, because the derived id is what the schedule stores. A
                // hit copies the whole learner row. A miss makes a bare row with the id as both
                // slug and name, so a learner outside the loaded list still appears and keeps the
                // same id when the week is saved.
                const auto loaded = std::find_if(
                    m_state.students().cbegin(), m_state.students().cend(),
                    [&](const StudentRow &student) { return student && scheduleStudentSlug(*student) == id; });
                if (loaded != m_state.students().cend())
                    entry = **loaded;
                else
                    entry = QVariantMap{{QStringLiteral("slug"), id}, {QStringLiteral("name"), id}};
                // Both keys go on the copy, so the loaded learner row stays as it was.
                // savePatternForDay reads the booking back from here; without it, saving the week
                // would replace the day's rows and lose the booking.
                entry.insert(QStringLiteral("_rosterSessionSlug"), exact->sessionSlug);
                entry.insert(QStringLiteral("_zentaroBooking"),
                             exact->booking ? QVariant(*exact->booking) : QVariant::fromValue(nullptr));
                slot.students.append(entry);
            }
            const QString sessionSlug = exact->sessionSlug.trimmed();
            const auto matching =
                std::find_if(state.classSessions.cbegin(), state.classSessions.cend(),
                             [&](const ClassSessionSummary &session) { return session.slug == exact->sessionSlug; });
            // The session named by the layout slot wins when the class sessions hold it. Otherwise
            // the recurring session of the timetable fills in, except where fromZentaro() holds:
            // such a slot stays without a session.
            if (!sessionSlug.isEmpty() && matching != state.classSessions.cend())
                slot.session = *matching;
            else if (!exact->fromZentaro())
                slot.session = rosterSessionForSlotOnDay(state, date, exact->label);
            day.slotPreviews.append(slot);
        }
        day.specials = m_state.specialSessionsForDay(date, profile);
        previews.append(day);
    }
    co_return previews;
}

// Stays suspended from the moment the sheet is shown until it has gone. The connections copy
// `state`, so a later save works with the timetable given here, not with one loaded while the
// sheet was open.
QCoro::Task<> DashboardWeeklyRoster::openWeeklyRosterGenerator(InstitutionTimetableState state)
{
    const std::optional<TeachingSpaceSummary> space = m_state.roster().rosterLinkedTeachingSpace(state);
    if (!space) {
        m_state.showDashboardSnackBar(QStringLiteral("Link a teaching space first"));
        co_return;
    }
    QPointer<DashboardWeeklyRoster> self(this);
    const QList<WeeklyRosterDayPreview> previews = co_await buildWeeklyRosterPreview(state);
    // Building the preview waits on the database and the fetches, and the dashboard may close
    // meanwhile, so m_state must not be used before this test.
    if (!self || !self->m_state.isMounted())
        co_return;
    const QString weekLabel = QStringLiteral("Week ")
        + QString::number(InstitutionDashboardState::weekOfYear(previews.isEmpty() ? m_state.selectedDay()
                                                                                   : previews.first().day));

    // The model's parent is the dashboard state, not the sheet, so closing the sheet does not
    // delete it. It is deleted explicitly below, either when no sheet could be shown or once the
    // wait for closing ends.
    auto *model = new WeeklyRosterSheetModel(previews, *space, weekLabel, &m_state);
    auto *content = new WeeklyRosterSheet(model, m_state.centreName());
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(m_state.routePage(), content, QStringLiteral("Weekly roster"));
    if (!sheet) {
        delete content;
        model->deleteLater();
        co_return;
    }
    sheet->setHeightFraction(1.0, 1.0, 1.0);
    m_sheet = content;
    model->setShown(true);
    // Ends the wait however the sheet goes: dismissed, deleted, or taken down with the dashboard.
    SharedResult<> closed;
    QPointer<WeeklyRosterSheetModel> heldModel(model);
    // Can run more than once, as a dismissed sheet is later destroyed too, so the model is held
    // weakly. Clearing its shown flag before ending the wait tells a save still running to leave
    // the sheet alone.
    const auto close = [closed, heldModel]() mutable {
        if (heldModel)
            heldModel->setShown(false);
        closed.complete();
    };
    connect(sheet, &OverlaySheet::dismissed, sheet, close);
    connect(sheet, &QObject::destroyed, sheet, close);
    connect(model, &QObject::destroyed, model, close);
    QPointer<OverlaySheet> held(sheet);
    // A close requested by the content is ignored while the model is busy. The model's own
    // request, connected below, has no such test, because saveWeeklyRosterFromSheet asks for the
    // close while the saving flag is still set.
    const auto dismiss = [held, model] {
        if (held && !model->busy())
            held->dismiss();
    };
    connect(content, &WeeklyRosterSheet::closeRequested, model, dismiss);
    connect(model, &WeeklyRosterSheetModel::closeRequested, model, [held] {
        if (held)
            held->dismiss();
    });
    connect(content, &WeeklyRosterSheet::downloadRequested, this, [this, model] {
        ErrorZone::launch(downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(model)), this);
    });
    connect(content, &WeeklyRosterSheet::saveRequested, this, [this, model, state] {
        ErrorZone::launch(saveWeeklyRosterFromSheet(QPointer<WeeklyRosterSheetModel>(model), state), this);
    });
    // This object may be gone when the wait ends, so the code after it uses the local weak pointer
    // and no member.
    co_await closed;
    // The sheet's model goes with the sheet; work still running finds it gone.
    if (heldModel)
        heldModel->deleteLater();
}

WeeklyRosterSheet *DashboardWeeklyRoster::sheet() const
{
    // The weak pointer clears itself when the widget is deleted, so null covers a sheet that was
    // never opened as well as one already deleted.
    return qobject_cast<WeeklyRosterSheet *>(m_sheet.data());
}

QCoro::Task<> DashboardWeeklyRoster::saveWeeklyRosterFromSheet(QPointer<WeeklyRosterSheetModel> sheet,
                                                               InstitutionTimetableState state)
{
    if (!sheet || sheet->busy())
        co_return;
    // Raised before the first wait, so a second request during the save finds the sheet busy and
    // returns.
    sheet->setSaving(true);
    try {
        co_await saveGeneratedWeek(state, sheet->previews());
    } catch (...) {
        if (sheet && sheet->isShown())
            sheet->setSaving(false);
        throw;
    }
    if (sheet && sheet->isShown())
        sheet->requestClose();
    // Tested afresh because the close just requested may have hidden or deleted the sheet; the
    // flag is cleared only on one that stayed open.
    if (sheet && sheet->isShown())
        sheet->setSaving(false);
}

QCoro::Task<> DashboardWeeklyRoster::saveGeneratedWeek(InstitutionTimetableState state,
                                                       QList<WeeklyRosterDayPreview> previews)
{
    QPointer<DashboardWeeklyRoster> self(this);
    // Not a coroutine itself: the queue may drop its copy of the job while the save runs.
    auto job = [self, state, previews]() -> QCoro::Task<> {
        // The job may wait behind other saves, so the object is tested when the job starts, not
        // when it is queued. saveGeneratedWeekImpl takes its arguments by value, so its own frame
        // keeps them once the job's captures are gone.
        if (!self)
            return nothingToSave();
        return self->saveGeneratedWeekImpl(state, previews);
    };
    if (m_rosterSaveRunner) {
        co_await m_rosterSaveRunner(std::function<QCoro::Task<>()>(job));
        co_return;
    }
    co_await m_state.roster().saveRoster(job);
}

QCoro::Task<> DashboardWeeklyRoster::saveGeneratedWeekImpl(InstitutionTimetableState state,
                                                           QList<WeeklyRosterDayPreview> previews)
{
    QPointer<DashboardWeeklyRoster> self(this);
    const QString space = m_state.activeRosterTeachingSpaceSlug(state);
    if (space.isEmpty()) {
        m_state.showDashboardSnackBar(QStringLiteral("Link a teaching space first"));
        co_return;
    }
    // The days are sent after the dashboard may have closed: the save holds its own facade.
    const auto facade = std::make_shared<InstitutionDashboardFacade>(m_state.facade());
    const QString centreId = m_state.franchiseId();
    const QString canonicalId = resolveCanonicalFranchiseId(m_state.franchiseId());
    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    // The scope is read before and after the wait and must not have changed; otherwise the week
    // could be stamped for one session and stored during another. The throw comes before anything
    // is written.
    const std::optional<QString> askedScope = currentSyncScope();
    const std::optional<QString> stamp = co_await resolveCurrentSyncScope();
    if (currentSyncScope() != askedScope)
        throw SessionChangedError();

    const bool online = co_await storeGeneratedWeek(facade, m_scheduleDaySync, centreId, canonicalId, fallbacks, space,
                                                    stamp, previews);
    // The week is already stored here, so a closed dashboard skips only the reload and the
    // message.
    if (!self || !self->m_state.isMounted())
        co_return;
    co_await self->m_state.roster().loadRoster(false);
    if (!self)
        co_return;
    self->m_state.showDashboardSnackBar(
        online ? QStringLiteral("Weekly roster saved online for Mon-Fri")
               : QStringLiteral("Weekly roster saved on this device. Waiting to sync online."));
}

// Works in two phases: the whole week commits in one transaction, then the days are sent. False
// means the week is stored but at least one day did not go online; a failure while storing is
// thrown instead. Everything it needs arrives by value or shared pointer, so it can finish after
// the dashboard has closed.
QCoro::Task<bool> DashboardWeeklyRoster::storeGeneratedWeek(std::shared_ptr<InstitutionDashboardFacade> facade,
                                                            ScheduleDaySync sync, QString centreId, QString canonicalId,
                                                            QStringList fallbacks, QString space,
                                                            std::optional<QString> stamp,
                                                            QList<WeeklyRosterDayPreview> previews)
{
    if (!sync) {
        sync = [facade](QString rowId, std::optional<QString> scope, QString day, QString centre,
                        QList<QVariantMap> rows, QString daySpace, QString weekDay) {
            return facade->sendQueuedScheduleDay(std::move(rowId), std::move(scope), std::move(day), std::move(centre),
                                                 std::move(rows), std::move(daySpace), std::move(weekDay));
        };
    }
    const SqliteDatabase database = co_await facade->database();
    co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks);

    // Every day's outbox row commits with the days: none waits for an earlier day's send.
    auto queued = std::make_shared<QStringList>();
    co_await withDbWriteLock(
        [database, previews, ids, canonicalId, space, centreId, stamp, queued](DbWriteScope) -> QCoro::Task<> {
            co_await database.transaction([previews, ids, canonicalId, space, centreId, stamp,
                                           queued](SqliteTransaction transaction) -> QCoro::Task<> {
                // The list lives outside the transaction, so ids from an earlier run of this body
                // would remain without the clear. The sending loop relies on one id per day, in
                // the order of the previews.
                queued->clear();
                for (const WeeklyRosterDayPreview &day : previews) {
                    QMap<QString, QList<QVariantMap>> pattern;
                    QMap<QString, QString> sessions;
                    for (const WeeklyRosterSlotPreview &slot : day.slotPreviews) {
                        pattern.insert(slot.slot, slot.students);
                        const QString sessionSlug = slot.session ? slot.session->slug.trimmed() : QString();
                        if (!sessionSlug.isEmpty())
                            sessions.insert(slot.slot, sessionSlug);
                    }
                    // The day's schedule rows and its outbox row share the transaction, so an
                    // error in either undoes the whole week and no send is queued for a day that
                    // was not stored.
                    co_await savePatternForDay(pattern, day.day, transaction, ids, canonicalId, sessions, space);
                    queued->append(co_await NodeSyncService::instance().queueInTransaction(
                        transaction,
                        InstitutionDashboardFacade::scheduleDayRow(
                            InstitutionDashboardState::isoDate(day.day), centreId, weeklySyncRows(day, space), space,
                            InstitutionDashboardState::actualWeekDayLabelForDay(day.day), stamp)));
                }
            });
        });

    bool online = true;
    // Each day's send is awaited before the next starts, and a failure does not stop the loop: if
    // Tuesday fails and the other four succeed, four days are online and the result is false.
    for (qsizetype i = 0; i < previews.size() && i < queued->size(); ++i) {
        const WeeklyRosterDayPreview &day = previews.at(i);
        bool sent = false;
        try {
            sent = co_await sync(queued->at(i), stamp, InstitutionDashboardState::isoDate(day.day), centreId,
                                 weeklySyncRows(day, space), space,
                                 InstitutionDashboardState::actualWeekDayLabelForDay(day.day));
        } catch (...) {
            // The day and its row are stored; the outbox sends it later.
        }
        online = online && sent;
    }
    co_return online;
}

// Replaces the day rather than merging into it: rows for this date and space go under each of the
// ids, and the new ones are written under canonicalId alone. Rows of other teaching spaces stay,
// and a pattern without learners simply clears the day. It needs the caller's transaction, since
// the day is empty between the delete and the insert.
QCoro::Task<> DashboardWeeklyRoster::savePatternForDay(QMap<QString, QList<QVariantMap>> pattern, QDateTime day,
                                                       SqliteTransaction transaction, QStringList ids,
                                                       QString canonicalId, QMap<QString, QString> sessions,
                                                       QString space)
{
    const QString dayIso = InstitutionDashboardState::isoDate(day);
    const QString weekDay = InstitutionDashboardState::actualWeekDayLabelForDay(day);
    QVariantList args;
    // The bind order must follow the placeholders: the ids, then the day, then the space. Two ids
    // make four values.
    for (const QString &id : ids)
        args.append(id);
    args << dayIso << space;
    co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id IN (%1) AND day = ? "
                                                "AND COALESCE(teaching_space_slug, '') = ?")
                                     .arg(sqlPlaceholders(ids.size())),
                                 args);
    QList<QVariantMap> rows;
    for (auto it = pattern.cbegin(); it != pattern.cend(); ++it) {
        // The trimmed label is what gets stored, while the session is looked up below by the
        // untrimmed key, the form under which storeGeneratedWeek filed it.
        const QString slot = it.key().trimmed();
        if (slot.isEmpty())
            continue;
        for (const QVariantMap &entry : it.value()) {
            const QString id = scheduleStudentSlug(entry);
            if (id.isEmpty())
                continue;
            // Only a non-null map counts as a booking and is stored as JSON. The null that
            // buildWeeklyRosterPreview sets for a slot without one fails this test and becomes a
            // null text value.
            const QVariant booking = entry.value(QStringLiteral("_zentaroBooking"));
            const bool hasBooking =
                booking.isValid() && !booking.isNull() && booking.typeId() == QMetaType::QVariantMap;
            rows.append(QVariantMap{
                {QStringLiteral("franchise_id"), canonicalId},
                {QStringLiteral("week_day"), weekDay},
                {QStringLiteral("day"), dayIso},
                {QStringLiteral("slot"), slot},
                {QStringLiteral("zentaro_booking"),
                 hasBooking ? QVariant(QString::fromUtf8(
                     QJsonDocument(QJsonObject::fromVariantMap(booking.toMap())).toJson(QJsonDocument::Compact)))
                            : QVariant(QMetaType::fromType<QString>())},
                {QStringLiteral("student_slug"), id},
                {QStringLiteral("teaching_space_slug"), space},
                {QStringLiteral("class_session_slug"), sessions.value(it.key(), QString())},
            });
        }
    }
    if (!rows.isEmpty())
        co_await transaction.insertAll(QStringLiteral("schedule"), rows);
    // Runs even when no row was inserted, so a cleared day is marked too, and inside the
    // transaction, so the mark cannot commit without the rows.
    co_await WeeklyRosterCache::mark(transaction, ids, canonicalId, dayIso, space, true);
}
