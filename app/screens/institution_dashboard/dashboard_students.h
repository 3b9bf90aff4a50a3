#pragma once

#include "backend/session/session_data.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class GatewayStudentRepository;
class InstitutionDashboardState;
class RosterWatch;
struct StudentsLoadMemo;

// The Students tab: loading the centre's learners (the backend's list merged with the rows on
// this device, stored rows as the fallback, the centre's learners as this device follows them),
// the guardian view and notice the tab shows with them, its search and filter, and deleting a
// learner. The learners themselves belong to the state, since every tab reads them.
class DashboardStudents : public QObject
{
public:
    explicit DashboardStudents(InstitutionDashboardState &state);
    ~DashboardStudents() override;

    // The lower-cased slugs of the learners the backend last answered with.
    const QSet<QString> &apiStudentSlugs() const { return m_apiStudentSlugs; }
    // A guardian is signed in: the tab shows the guardian's learners and the one chosen online.
    bool guardianView() const { return m_guardianView; }
    const std::optional<QString> &guardianSelectedSlug() const { return m_guardianSelectedSlug; }
    // The line above the tiles: offline, or a guardian without learners online yet.
    const std::optional<QString> &studentsNotice() const { return m_studentsNotice; }

    // Change the Students tab's search text or filter mode now, or with `defer` after the current
    // frame; nothing once the dashboard is gone or when the value is unchanged.
    void setInstitutionStudentsSearchQuery(const QString &text, bool defer = false);
    void setInstitutionStudentFilterMode(const QString &mode, bool defer = false);
    // The search box's text, at once.
    void filterStudents(const QString &text);
    // No search and every learner, after the current frame.
    void resetStudentsTab();

    // The centre's stored learners, shown until a load has applied its own.
    QCoro::Task<> seedStudentsFromLocalCache();
    // Follows the centre's learners as this device stores them, until unbound.
    void bindRosterStudentsStream();
    void unbindRosterStudentsStream();
    // The main learner load: the backend's learners merged with the rows on this device, with
    // stored rows as the fallback; only the newest of overlapping loads applies.
    QCoro::Task<> loadStudentsByFranchise();
    // The main load, then the cloud roster reconciled and its rows applied; with `showFeedback`
    // a short confirmation. A failure after the main load reaches the caller.
    QCoro::Task<> refreshStudentsByFranchise(bool refreshCatchups = false, bool showFeedback = false);
    // Asks, then deletes the learner of `row` and reloads the learners. A row without a slug
    // deletes nothing. A failed deletion reaches the caller and reloads nothing.
    QCoro::Task<> confirmAndDeleteStudent(QVariantMap row);

    // The stored rows in their order, each merged with its backend record (by lower-cased slug),
    // then the backend records no stored row answered, in backend order; without stored rows,
    // the backend records alone. `backend` pairs each record with its slug.
    static QList<QVariantMap> combineStudentRows(const QList<std::pair<QString, QVariantMap>> &backend,
                                                 const QList<QVariantMap> &stored);

private:
    // The guardian fields and the notice a learner load applies with its rows.
    struct GuardianFields
    {
        bool guardianView = false;
        std::optional<QString> selectedSlug;
        std::optional<QString> notice;
    };

    // Shows `rows` as the centre's learners; `fields` (when given) replace the guardian fields and
    // the notice.
    void applyStudents(const StudentRows &fresh, std::optional<GuardianFields> fields);
    // `rows` with each row equal to a shown one replaced by the shown one.
    StudentRows keepingShownRows(const StudentRows &rows) const;
    // After applying: the slots take the learners, and their tags follow.
    void followUpRosterAfterStudents();
    QCoro::Task<> loadStudentsFromLocal(SessionData session);
    QCoro::Task<> loadStudentsFromFranchiseCache(QString centreId);
    QCoro::Task<> refreshHomeLessonEligibility(int generation);
    void applyRosterStudents(const QList<QVariantMap> &streamed);
    void applySharedRosterRows(const QList<QVariantMap> &rows);
    // Publishes `rows` (the same row objects) to the Students tab and ends the loading state.
    void publishStudents(const StudentRows &rows);

    InstitutionDashboardState &m_state;
    std::unique_ptr<GatewayStudentRepository> m_studentsSource;
    // The last learner list answered and what was made of it, for a load that gets the same again.
    std::shared_ptr<StudentsLoadMemo> m_studentsLoadMemo;
    QSet<QString> m_apiStudentSlugs;
    bool m_guardianView = false;
    std::optional<QString> m_guardianSelectedSlug;
    std::optional<QString> m_studentsNotice;
    int m_studentsLoadGeneration = 0;
    std::unique_ptr<RosterWatch> m_rosterStudentsSubscription;
};
