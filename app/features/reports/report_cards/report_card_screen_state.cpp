/*
 * Keeps the state behind one learner's report area and turns it into the view that the screen
 * draws. Four watched sources, all keyed by the learner's slug, deliver results, the learner
 * record, the game summary and the shared reports; their changes and the user's choices both end
 * in changed(), after which prepareView() combines them afresh. Deletions ask through the dialogs,
 * remove rows from the device's database and then invalidate the sources, so the lists are never
 * edited directly. The coroutines keep copies and guarded pointers across their waits, because the
 * state can be destroyed while they are suspended.
 */
#include "features/reports/report_cards/report_card_screen_state.h"
#include "kit/ui/kestrova_copy.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "data/database/sqlite_database.h"
#include "features/reports/report_cards/report_card_dialogs.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"
#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QWidget>

#include <algorithm>

namespace {
// Row key that marks a result as stored on this device; canDeleteResult() requires it.
const QString kOnThisDeviceMark = QStringLiteral("_on_this_device");

// Accepts a real boolean or the text "true", with spaces around it allowed. Any other value counts
// as false, so a row holding the number 1 does not have the flag.
bool rowFlag(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : textOf(value).trimmed() == QLatin1String("true");
}

// Cached content counts as busy even when nothing is reported as loading, because a section marked
// fromCache is still waiting for its fresh version.
template<typename T>
bool valueBusy(const AsyncValue<ReportCardSection<T>> &value)
{
    if (value.isLoading() || value.isRefreshing())
        return true;
    const auto *section = value.valueOrNull();
    return section && section->fromCache;
}

// Failure has two forms: the source has an error, or it still offers a section whose refresh
// failed. The second lets old content stay visible while the failure is reported.
template<typename T>
bool valueFailed(const AsyncValue<ReportCardSection<T>> &value)
{
    if (value.hasError())
        return true;
    const auto *section = value.valueOrNull();
    return section && section->refreshFailed;
}
} // namespace

// The host is also the QObject parent, so this state is destroyed with it. Members are initialised
// in the order the class declares them, not in the order listed here: the dialogs are read from
// the options before the options are moved away, so m_dialogs has to stay declared ahead of
// m_options.
ReportCardScreenState::ReportCardScreenState(QString slug, QWidget *host, Options options)
    : QObject(host),
      m_slug(std::move(slug)),
      m_host(host),
      m_dialogs(options.dialogs ? options.dialogs : std::make_shared<WidgetReportCardDialogs>(host)),
      m_options(std::move(options)),
      m_headerKey(CoachmarkTargetKey::create(QStringLiteral("reportCardHeader"))),
      m_sharedReportsKey(CoachmarkTargetKey::create(QStringLiteral("reportCardReadingReports"))),
      m_evaluationsKey(CoachmarkTargetKey::create(QStringLiteral("reportCardEvaluationReports"))),
      m_sessionRevision(SessionScopeChanges::revision()),
      m_repository(std::make_shared<ReportCardRepository>()),
      m_fileService(std::make_shared<ReportCardFileService>()),
      m_readingReportService(std::make_shared<KestrovaReadingReportService>()),
      m_skillsTestService(std::make_shared<KestrovaReadingSkillsTestService>())
{
    watchValues();
}

ReportCardScreenState::~ReportCardScreenState() = default;

// Holds on to the four entries and joins their signals to changed(). This object is the context of
// each connection, so the handlers end with it.
void ReportCardScreenState::watchValues()
{
    m_results = reportCardResultsProvider().watch(m_slug);
    m_student = reportCardStudentProvider().watch(m_slug);
    m_xp = reportCardXpProvider().watch(m_slug);
    m_shared = sharedReportCardsProvider().watch(m_slug);
    const auto notify = [this]() { Q_EMIT changed(); };
    connect(m_results.get(), &AutoDisposeEntryBase::changed, this, notify);
    connect(m_xp.get(), &AutoDisposeEntryBase::changed, this, notify);
    connect(m_shared.get(), &AutoDisposeEntryBase::changed, this, notify);
    // Every learner map the source delivers is the freshest record of the learner.
    connect(m_student.get(), &AutoDisposeEntryBase::changed, this, [this]() {
        // The learner record is also kept apart from the source, and only while the screen is
        // shown. A loading or failed source without a value leaves the earlier record in place,
        // which gives studentDisplayName() and prepareView() something to fall back on.
        const QVariantMap *learner = m_student->value().valueOrNull();
        if (learner && isShown())
            m_studentRow = *learner;
        Q_EMIT changed();
    });
}

bool ReportCardScreenState::isShown() const
{
    return m_host && Navigator::isMounted(m_host);
}

// Turns a segment label into its stable key. Every label not listed, including "Both", becomes
// "dashboard".
QString ReportCardScreenState::segmentKeyOf(const QString &label)
{
    if (label == QLatin1String("Shared Reports"))
        return QStringLiteral("shared");
    if (label == QLatin1String("Evaluation Reports"))
        return QStringLiteral("evaluations");
    if (label == QLatin1String("Play Sessions"))
        return QStringLiteral("sessions");
    if (label == QLatin1String("All Results"))
        return QStringLiteral("results");
    return QStringLiteral("dashboard");
}

QString ReportCardScreenState::segmentKey() const
{
    return segmentKeyOf(m_segmentLabel);
}

// The counterpart of segmentKeyOf(): stores the label for a key, with unknown keys falling to
// "Both". The shared and sessions segments drop the result filter, the others keep it. So a filter
// set in the results survives a visit to "evaluations", but after a visit to "shared" the results
// are unfiltered.
void ReportCardScreenState::setSegment(const QString &key)
{
    if (key == QLatin1String("shared")) {
        m_segmentLabel = QStringLiteral("Shared Reports");
        m_filterKey.reset();
    } else if (key == QLatin1String("sessions")) {
        m_segmentLabel = QStringLiteral("Play Sessions");
        m_filterKey.reset();
    } else if (key == QLatin1String("results")) {
        m_segmentLabel = QStringLiteral("All Results");
    } else if (key == QLatin1String("evaluations")) {
        m_segmentLabel = QStringLiteral("Evaluation Reports");
    } else {
        m_segmentLabel = QStringLiteral("Both");
    }
    Q_EMIT changed();
}

void ReportCardScreenState::setFilterKey(std::optional<QString> key)
{
    m_filterKey = std::move(key);
    Q_EMIT changed();
}

bool ReportCardScreenState::matchesType(const QVariantMap &row, const QString &filterKey)
{
    // The leading "::" is needed to reach the free function; without it the name would resolve to
    // this method and call itself without end.
    return ::matchesType(row, filterKey);
}

void ReportCardScreenState::togglePlaySession(const QString &key)
{
    // removeOne() returns false when the key was not selected, which is the case where it has to
    // be added. The list keeps the order of selection.
    if (!m_selectedPlaySessions.removeOne(key))
        m_selectedPlaySessions.append(key);
    Q_EMIT changed();
}

void ReportCardScreenState::selectAllPlaySessions(const QList<ReportCardSession> &sessions)
{
    for (const ReportCardSession &session : sessions) {
        // Keys already chosen are skipped, because togglePlaySession() removes a single occurrence
        // and a duplicate would leave the session selected.
        if (!m_selectedPlaySessions.contains(session.key))
            m_selectedPlaySessions.append(session.key);
    }
    Q_EMIT changed();
}

void ReportCardScreenState::clearPlaySessions()
{
    m_selectedPlaySessions.clear();
    Q_EMIT changed();
}

void ReportCardScreenState::toggleSharedReport(const QString &id)
{
    if (!m_selectedSharedReports.remove(id))
        m_selectedSharedReports.insert(id);
    Q_EMIT changed();
}

void ReportCardScreenState::toggleSharedSelectionMode()
{
    // Leaving the selection mode discards the chosen reports, so no hidden selection remains for a
    // later action.
    m_sharedSelectionMode = !m_sharedSelectionMode;
    if (!m_sharedSelectionMode)
        m_selectedSharedReports.clear();
    Q_EMIT changed();
}

// Replaces the selection with exactly the listed reports, unlike selectAllPlaySessions(), which
// adds to what is already chosen.
void ReportCardScreenState::selectAllSharedReports(const QList<ReportCardRecord> &listed)
{
    m_selectedSharedReports.clear();
    for (const ReportCardRecord &card : listed)
        m_selectedSharedReports.insert(card.id);
    Q_EMIT changed();
}

void ReportCardScreenState::clearSharedSelection()
{
    m_selectedSharedReports.clear();
    m_sharedSelectionMode = false;
    Q_EMIT changed();
}

// Tries "name", then "student_name" of the kept learner record, and gives the slug when neither
// yields a name. The result is therefore blank only if the slug is.
QString ReportCardScreenState::studentDisplayName() const
{
    QString name;
    if (m_studentRow) {
        name = textOf(m_studentRow->value(QStringLiteral("name")));
        if (name.isEmpty())
            name = textOf(m_studentRow->value(QStringLiteral("student_name")));
    }
    name = name.trimmed();
    return name.isEmpty() ? m_slug : name;
}

// Builds a complete view from whatever the sources hold now, with defaults for those without a
// value. It is more than a read: selections that no longer match a listed report or session are
// dropped here. That happens without changed(), so preparing a view does not itself announce
// another change.
ReportCardView ReportCardScreenState::prepareView()
{
    ReportCardView view;
    const AsyncValue<ReportCardResults> &results = m_results->value();
    const AsyncValue<SharedReportCards> &shared = m_shared->value();
    const AsyncValue<QVariantMap> &student = m_student->value();
    const AsyncValue<StudentGameSummary> &xp = m_xp->value();

    if (const ReportCardResults *section = results.valueOrNull())
        view.sortedRows = section->value;
    // Larger date keys come first. The sort is stable, so results with the same key keep the order
    // in which the source delivered them instead of switching places between builds.
    std::stable_sort(view.sortedRows.begin(), view.sortedRows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return StudentResultMetrics::dateKey(a) > StudentResultMetrics::dateKey(b);
    });
    // Sessions are grouped from all sorted rows, before the filter is applied, so a result filter
    // does not alter the play sessions.
    view.sessions = groupMergedReportCardResults(view.sortedRows);

    if (const SharedReportCards *section = shared.valueOrNull()) {
        view.sharedReports = section->value.items;
        view.canManage = section->value.canManage;
    }
    // Keeps only selected reports that are still listed: with a, b and c selected and b, c and d
    // listed, b and c remain. While the source has no value the list is empty, and the selection
    // becomes empty too.
    QSet<QString> listed;
    for (const ReportCardRecord &card : view.sharedReports)
        listed.insert(card.id);
    m_selectedSharedReports.intersect(listed);

    if (m_filterKey) {
        for (const QVariantMap &row : view.sortedRows) {
            if (matchesType(row, *m_filterKey))
                view.filteredRows.append(row);
        }
    } else {
        view.filteredRows = view.sortedRows;
    }
    // Taken after filtering, so the latest rows obey the filter as well. With fewer rows than the
    // limit, mid() simply returns them all.
    view.latestRows = view.filteredRows.mid(0, kLatestRows);

    // Rebuilds the list instead of using a set, which preserves the order of selection for
    // deleteSelectedPlaySessions().
    QStringList kept;
    for (const QString &key : std::as_const(m_selectedPlaySessions)) {
        if (std::any_of(view.sessions.cbegin(), view.sessions.cend(),
                        [&key](const ReportCardSession &session) { return session.key == key; }))
            kept.append(key);
    }
    m_selectedPlaySessions = kept;
    view.segmentKey = segmentKey();

    if (const QVariantMap *learner = student.valueOrNull())
        view.learner = *learner;
    else if (m_studentRow)
        view.learner = *m_studentRow;
    else
        view.learner = QVariantMap{{QStringLiteral("slug"), m_slug}, {QStringLiteral("name"), QStringLiteral("Student report")}};
    if (const StudentGameSummary *summary = xp.valueOrNull()) {
        view.xp = *summary;
        // Tells a real summary apart from the default one that the view holds while none has
        // arrived.
        view.xpReady = true;
    }

    // Narrower than valueBusy(): a plain refresh over content that is not from the cache raises
    // the overall loading flag below, but not this one for the shared section.
    view.sharedLoading = shared.isLoading() || (shared.valueOrNull() && shared.valueOrNull()->fromCache);
    view.sharedFailed = shared.hasError() || (shared.valueOrNull() && shared.valueOrNull()->refreshFailed);
    // The learner and the game summary have their own fallbacks: only the results and the reading
    // reports count as busy or failing.
    view.loading = valueBusy(results) || valueBusy(shared);
    view.updateFailed = valueFailed(results) || valueFailed(shared)
                        || (results.valueOrNull() && results.valueOrNull()->localFailed);
    return view;
}

// Collects the learner, the centre and the session's centre name in locals and writes them to the
// state in one go at the end. The slug is copied first so that the outcome can be matched against
// the learner shown by then.
QCoro::Task<> ReportCardScreenState::loadStudent()
{
    const QPointer<ReportCardScreenState> self(this);
    const QString slug = m_slug;
    std::optional<QVariantMap> row;
    std::optional<QVariantMap> centre;
    QString centreName;
    try {
        const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(slug);
        if (!rows.isEmpty()) {
            row = rows.first();
            centre = co_await LearnerRows::getFranchiseForStudent(slug);
            // The learner's own centre lookup comes first; the centre id in the learner row is the
            // second attempt.
            if (!centre)
                centre = co_await LearnerRows::getFranchiseById(textOf(row->value(QStringLiteral("franchise_id"))));
        }
        const SessionData session = co_await SessionStorage().read();
        centreName = session.centreName.trimmed();
    } catch (...) {
        // A failure in any of the reads ends the load with the state unchanged and no signal sent.
        co_return;
    }
    // The state may have been destroyed, hidden or moved to another learner during the reads. The
    // pointer test has to come first, as the other two use the object.
    if (!self || !self->isShown() || self->m_slug != slug)
        co_return;
    // A record that the watched source delivered in the meantime is fresher than this database
    // read, so it is not overwritten.
    if (!m_studentRow)
        m_studentRow = row;
    m_centreRow = centre;
    m_sessionCentreName = centreName;
    Q_EMIT changed();
}

// Only marks the four sources as outdated. No changed() is sent here; it follows from the watched
// entries as they update.
void ReportCardScreenState::refreshReportCard()
{
    reportCardResultsProvider().invalidate(m_slug);
    reportCardStudentProvider().invalidate(m_slug);
    sharedReportCardsProvider().invalidate(m_slug);
    reportCardXpProvider().invalidate(m_slug);
}

void ReportCardScreenState::showMessage(const QString &text) const
{
    if (Navigator *navigator = Navigator::of(m_host)) {
        // Clears earlier messages first, so the new text does not wait behind them.
        navigator->clearSnackBars();
        navigator->showSnackBar(text);
    }
}

KestrovaCopy ReportCardScreenState::copy() const
{
    return m_host ? KestrovaCopy::of(m_host) : KestrovaCopy();
}

// Both conditions must hold: a row marked as on this device but also flagged remote is refused,
// and so is a row with neither flag.
bool ReportCardScreenState::canDeleteResult(const QVariantMap &row)
{
    return rowFlag(row, kOnThisDeviceMark) && !rowFlag(row, QStringLiteral("is_remote"));
}

// Deletes one row only after checking that its id still means the same result. Returns true after
// a deletion and false when the id is gone or belongs to another result; an id that is not a whole
// number throws before the database is opened.
QCoro::Task<bool> ReportCardScreenState::deleteOwnResult(QVariantMap row)
{
    bool isNumber = false;
    const qint64 id = textOf(row.value(QStringLiteral("id"))).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw ArgumentError(QStringLiteral("The result has no row id on this device."));
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> stored = co_await db.rawQuery(
        QStringLiteral("SELECT student_slug AS slug, session_id AS session FROM results WHERE id = ?"), {id});
    if (stored.isEmpty())
        co_return false;
    // The learner and the session must both match the stored row, compared as trimmed text. If row
    // 12 is now stored under another session, nothing is deleted and the answer is false.
    const auto sameText = [](const QVariant &a, const QVariant &b) { return textOf(a).trimmed() == textOf(b).trimmed(); };
    if (!sameText(stored.first().value(QStringLiteral("slug")), row.value(QStringLiteral("student_slug")))
        || !sameText(stored.first().value(QStringLiteral("session")), row.value(QStringLiteral("session_id"))))
        co_return false;
    co_await ResultRows::deleteResult(id);
    co_return true;
}

// Asks, deletes one result and has the results read again. Rows that may not be deleted end it
// without a question. The row is taken by value because the coroutine goes on after the caller's
// statement has finished.
QCoro::Task<> ReportCardScreenState::deleteResult(QVariantMap row)
{
    if (!canDeleteResult(row))
        co_return;
    const QPointer<ReportCardScreenState> self(this);
    // The coroutine shares ownership of the dialogs, so they outlive the state if it is destroyed
    // while the question is open.
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const KestrovaCopy copy = this->copy();
    const bool yes = co_await dialogs->confirm(copy.text(QStringLiteral("reportCard.deleteResultTitle")),
                                               copy.text(QStringLiteral("reportCard.deleteResultText")),
                                               copy.text(QStringLiteral("cancel")),
                                               copy.text(QStringLiteral("reportCard.deleteButton")), true);
    if (!yes || !self || !self->isShown())
        co_return;
    // Copied before the next wait, since the final invalidation must not depend on this object
    // still existing.
    const QString slug = m_slug;
    co_await deleteOwnResult(row);
    reportCardResultsProvider().invalidate(slug);
}

QCoro::Task<> ReportCardScreenState::deleteLesson(QList<QVariantMap> rows)
{
    // A single remote row makes the whole lesson read-only: the user gets a message and no row is
    // touched, not even those stored on this device.
    if (std::any_of(rows.cbegin(), rows.cend(), [](const QVariantMap &row) { return rowFlag(row, QStringLiteral("is_remote")); })) {
        showMessage(copy().text(QStringLiteral("reportCard.remoteReadOnly")));
        co_return;
    }
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const QString slug = m_slug;
    const KestrovaCopy copy = this->copy();
    const bool yes = co_await dialogs->confirm(copy.text(QStringLiteral("reportCard.deleteLessonTitle")),
                                               copy.text(QStringLiteral("reportCard.deleteLessonText")),
                                               copy.text(QStringLiteral("cancel")),
                                               copy.text(QStringLiteral("reportCard.deleteButton")), true);
    if (!yes)
        co_return;
    // The first error stops the loop, but rows already deleted stay deleted. The error goes no
    // further, so the sources are still invalidated and the lists show what is really left.
    try {
        for (const QVariantMap &row : rows) {
            // Rows copied from other devices carry their own ids; only this device's rows go.
            if (!row.contains(QStringLiteral("id")) || !canDeleteResult(row))
                continue;
            co_await deleteOwnResult(row);
        }
    } catch (...) {
    }
    reportCardResultsProvider().invalidate(slug);
    reportCardStudentProvider().invalidate(slug);
}

// Gathers the rows of the selected sessions before the first wait and works on these copies,
// because the selection can change while the question is open. Selected keys without a matching
// session add nothing, and if none match no question is asked.
QCoro::Task<> ReportCardScreenState::deleteSelectedPlaySessions(QList<ReportCardSession> sessions)
{
    QList<QList<QVariantMap>> chosen;
    for (const QString &key : std::as_const(m_selectedPlaySessions)) {
        for (const ReportCardSession &session : sessions) {
            if (session.key == key)
                chosen.append(session.rows);
        }
    }
    if (chosen.isEmpty())
        co_return;
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const qsizetype count = chosen.size();
    const KestrovaCopy copy = this->copy();
    // The count chooses the wording: one session uses the singular text, two or more the plural
    // one, and the number is passed to both.
    const bool yes = co_await dialogs->confirm(copy.text(QStringLiteral("reportCard.deleteSessionsTitle")),
                                               copy.text(count == 1 ? QStringLiteral("reportCard.deleteSessionsOne")
                                                                    : QStringLiteral("reportCard.deleteSessionsMany"),
                                                         {{QStringLiteral("count"), QString::number(count)}}),
                                               copy.text(QStringLiteral("cancel")),
                                               copy.text(QStringLiteral("reportCard.deleteButton")), true);
    if (!yes || !self)
        co_return;
    for (const QList<QVariantMap> &rows : chosen) {
        // Each deleteLesson() call waits in turn, and the state can disappear during any of them,
        // so it is tested again before every lesson.
        if (!self)
            co_return;
        co_await self->deleteLesson(rows);
    }
    if (self && self->isShown())
        self->clearPlaySessions();
}


#include "moc_report_card_screen_state.cpp"
