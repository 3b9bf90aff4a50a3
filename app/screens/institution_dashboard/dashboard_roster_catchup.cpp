/*
 * Records catch-ups for learners picked in the roster, one at a time or as a batch. A batch runs
 * the single-learner coroutine once per selected learner, then reloads the list, clears the
 * selection and shows one summary message. The single-learner path splits on the target: "home"
 * creates a home task first and then stores the catch-up row, while other targets store the row
 * first and then send or queue a message. The coroutines hold a QPointer to the roster and test it
 * after waits, because the roster may be destroyed while they are suspended.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

// Sending roster learners to a class catch-up or a lesson at home.

namespace {
// Works only inside a catch block, where std::current_exception() still holds the exception being
// handled.
QString rosterCatchupError()
{
    return describeError(std::current_exception());
}
} // namespace

// Failures inside the try are caught here and shown as a message or logged, so a caller looping
// over learners carries on with the next one. showFeedback mutes only the success messages;
// failure messages appear either way.
QCoro::Task<> DashboardRoster::markCatchUpForStudent(int slotIndex, QString slug, QString target, bool showFeedback,
                                                     bool reloadCatchups)
{
    QPointer<DashboardRoster> self(this);
    // Day, slot and centre are copied before the first wait, so a change of the selected day while
    // this is suspended cannot split one catch-up over two days.
    const QString day = InstitutionDashboardState::isoDate(m_state.selectedDay());
    const QString slot = slotTimeString(slotIndex);
    const QString franchiseId = m_state.franchiseId();
    bool deviceRowWritten = false;
    try {
        if (target == QLatin1String("home")) {
            QString guardian;
            for (const StudentRow &row : m_state.students()) {
                if (InstitutionDashboardState::studentSlug(*row) != slug)
                    continue;
                // The first key with text left after trimming wins: with a blank guardian_slug and
                // a parentSlug of "p1", the guardian becomes "p1".
                for (const char *key : {"guardian_slug", "parent_slug", "guardianSlug", "parentSlug"}) {
                    guardian = textOf(row->value(QString::fromLatin1(key))).trimmed();
                    if (!guardian.isEmpty())
                        break;
                }
                // Only the first row that matches the slug is read, even if it names no guardian;
                // the lookup below then takes over.
                break;
            }
            if (guardian.isEmpty())
                guardian =
                    (co_await m_state.facade().resolveGuardianSlugForStudent(slug)).value_or(QString()).trimmed();
            if (!self)
                co_return;
            // A missing guardian does not stop the send. The task is created with std::nullopt in
            // its place and the student slug alone.
            if (guardian.isEmpty())
                qCInfo(lcInstitution).noquote()
                    << QStringLiteral("[institution] guardianSlug not linked locally for student=%1; sending studentSlug only")
                           .arg(slug);
            const QVariantMap payload = co_await m_state.facade().lessonPayloadFromSavedStudent(
                day, franchiseId, slot, QStringLiteral("do_at_home"), slug);
            if (!self)
                co_return;
            const InstitutionApiResult<QString> result = co_await m_state.facade().createInstitutionHomeTask(
                franchiseId, guardian.isEmpty() ? std::nullopt : std::optional<QString>(guardian), payload, slug,
                QStringLiteral("Do at home lesson"));
            if (!self)
                co_return;
            // Known failures get a readable text, an empty error gets a general one, and anything
            // else is shown as it came. Returning here means no catch-up row is stored for a task
            // that was not created.
            if (!result.success) {
                QString message = result.error;
                if (message.contains(QStringLiteral("No guardian linked to student for do-at-home assignment.")))
                    message = QStringLiteral("This student does not have a linked parent/guardian yet. Link the parent "
                                             "to the student in admin before sending a do-at-home lesson.");
                else if (message.isEmpty())
                    message = QStringLiteral("Failed to send lesson");
                else if (message.contains(QStringLiteral("403")))
                    message = QStringLiteral("Permission denied (admin key missing)");
                m_state.showDashboardSnackBar(message);
                co_return;
            }
            // The home task exists by now, so a failure to store or bind the row is only logged,
            // and the user is still told that the lesson was sent.
            try {
                co_await m_state.facade().addCatchupRequest(franchiseId, day, slot, slug, true, true,
                                                            QStringLiteral("home"));
                deviceRowWritten = true;
                co_await CatchupRows::bindInstitutionCatchup(day, franchiseId, result.value.value_or(QString()),
                                                                     slot, slug, QStringLiteral("home"));
                if (self)
                    m_state.catchups().invalidateTab();
            } catch (...) {
                qCWarning(lcInstitution).noquote()
                    << QStringLiteral("[institution] addCatchupRequest failed (home): ") + rosterCatchupError();
            }
            if (!self)
                co_return;
            if (reloadCatchups) {
                try {
                    co_await m_state.catchups().load();
                } catch (...) {
                    qCWarning(lcInstitution).noquote()
                        << QStringLiteral("[institution] _loadCatchups failed (home): ") + rosterCatchupError();
                }
            }
            if (self && showFeedback)
                m_state.showDashboardSnackBar(QStringLiteral("Lesson sent to home"));
            co_return;
        }

        co_await m_state.facade().addCatchupRequest(franchiseId, day, slot, slug, false, false, target);
        // Set only once the row is stored. The outer catch reads it to tell "saved locally" from
        // "failed to assign" when a later step, such as the reload, throws.
        deviceRowWritten = true;
        if (!self)
            co_return;
        m_state.catchups().invalidateTab();
        // This inner try keeps a failed send away from the outer catch: the stored row stays, the
        // reload still runs and the success message still appears.
        try {
            co_await m_state.facade().sendOrQueue(slug, QStringLiteral("student"), QStringLiteral("ROSTER_CATCHUP"),
                                                  QJsonObject{{QStringLiteral("studentSlug"), slug},
                                                              {QStringLiteral("day"), day},
                                                              {QStringLiteral("slot"), slot},
                                                              {QStringLiteral("target"), target},
                                                              {QStringLiteral("franchiseId"), franchiseId}});
            if (self)
                ErrorZone::launch(m_state.facade().drainPending(), this);
        } catch (...) {
            qCWarning(lcInstitution).noquote()
                << QStringLiteral("[institution] sendOrQueue failed (%1): ").arg(target) + rosterCatchupError();
        }
        if (!self)
            co_return;
        if (reloadCatchups)
            co_await m_state.catchups().load();
        // The three-argument arg() fills all places in one pass, so a percent sign inside a slug
        // or target is not taken for another place.
        if (self && showFeedback)
            m_state.showDashboardSnackBar(QStringLiteral("Catch-up (%1) assigned for %2 (%3)").arg(target, slug, slot));
    } catch (...) {
        const QString error = rosterCatchupError();
        // The state is reached through the roster, so the pointer is tested before isMounted() is
        // asked.
        if (!self || !m_state.isMounted())
            co_return;
        if (error.contains(QStringLiteral("403"))) {
            m_state.showDashboardSnackBar(QStringLiteral("Permission denied (admin key missing)"));
            co_return;
        }
        qCWarning(lcInstitution).noquote() << QStringLiteral("❌ Catch-up save failed: ") + error;
        m_state.showDashboardSnackBar(deviceRowWritten ? QStringLiteral("Catch-up saved locally. Sync pending.")
                                                       : QStringLiteral("Failed to assign catch-up: ") + error);
    }
}

QCoro::Task<> DashboardRoster::assignSelectedRosterCatchup(QString label, QString target)
{
    // The selection is copied once, so changes to it during the waits affect neither the loop nor
    // the count in the summary.
    const QList<SelectedRosterStudent> selected = selectedRosterStudents();
    if (selected.isEmpty())
        co_return;
    QPointer<DashboardRoster> self(this);
    for (const SelectedRosterStudent &student : selected) {
        // Both flags are off, so the batch reloads once at the end and shows one summary instead
        // of a success message per learner.
        co_await markCatchUpForStudent(student.slotIndex, student.slug, target, false, false);
        if (!self)
            co_return;
    }
    try {
        co_await m_state.catchups().load(true);
    } catch (...) {
        qCWarning(lcInstitution).noquote()
            << QStringLiteral("[institution] _loadCatchups failed (batch %1): ").arg(target) + rosterCatchupError();
    }
    if (!self || !m_state.isMounted())
        co_return;
    clearRosterSelection();
    const int count = int(selected.size());
    // The count is filled in first, then the plural ending and the label: 1 gives "1 student sent
    // to ...", 3 gives "3 students sent to ...".
    m_state.showDashboardSnackBar(
        QStringLiteral("%1 student%2 sent to %3").arg(count).arg(count == 1 ? "" : "s", label));
}
