#pragma once

#include "features/help/support/coachmark_runner.h"
#include "screens/institution_dashboard/institution_dashboard_options.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BigFranchiseAvatar;
class DashboardViewScope;
class YarlaAssistantWidget;
class InstitutionDashboardHeader;
class CentreCatchupSection;
class InstitutionDashboardState;
class InstitutionStudentListTile;
class InstitutionStudentsPanel;
struct StudentTileFace;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class RosterCard;
class ZoraluneBackdrop;
enum class DashboardViewMode;

// The centre dashboard's page: the background of the current look, the header above the five tab
// bodies, all drawn from one InstitutionDashboardState.
class AcceptedInstitutionDashboard : public QWidget
{
    Q_OBJECT
public:
    AcceptedInstitutionDashboard(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                                 InstitutionDashboardOptions options = {}, QWidget *parent = nullptr);
    ~AcceptedInstitutionDashboard() override;

    const QString &franchiseId() const { return m_franchiseId; }
    const QString &franchiseName() const { return m_franchiseName; }
    const QString &franchiseAvatar() const { return m_franchiseAvatar; }

    InstitutionDashboardState *state() const { return m_state; }
    DashboardViewScope *viewScope() const { return m_scope; }
    // The floating help button and its popup, over the whole page.
    YarlaAssistantWidget *assistant() const { return m_assistant; }
    InstitutionDashboardHeader *header() const { return m_header; }
    BigFranchiseAvatar *centreBadge() const { return m_badge; }
    QStackedWidget *tabBodies() const { return m_bodies; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ZoraluneBackdrop *backdrop() const { return m_backdrop; }
    QWidget *classicBackground() const { return m_classicBackground; }
    QWidget *watermark() const { return m_watermark; }

    // The Students tab: its body, the scroll area of its list and its search box.
    InstitutionStudentsPanel *studentsPanel() const { return m_studentsPanel; }
    QScrollArea *studentsScroll() const;
    QLineEdit *studentsSearchField() const;
    // The tile of the row at `index` of the list the Students tab shows.
    QWidget *buildStudentTile(int index);
    // Shows the row at `index` in a tile built for another row; false for a widget that is no tile.
    bool refillStudentTile(QWidget *widget, int index);

    // The Roster tab: its column as last built, and the roster card in it (null while the column
    // shows its failure text).
    QWidget *rosterColumn() const { return m_rosterColumn; }
    RosterCard *rosterCard() const;
    // A rebuild of the Roster tab's column is queued.
    bool rosterRebuildPending() const { return m_rosterRebuildQueued; }

    // The route's arguments were read (on the first show, or just after when the page was shown
    // before its navigator held it).
    bool hasReadRouteArguments() const { return m_routeArgumentsRead; }

    // The Upload Stories body: what it is for and a button that runs `open`, carrying `anchor`.
    static QWidget *buildReportCardTab(std::function<void()> open, const CoachmarkTarget &anchor);

    // The "/institutionDashboard" route's page holds this dashboard from now on, built with `options`.
    static void registerAsDashboardBody(InstitutionDashboardOptions options = {});

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readRouteArguments();
    void render();
    void applyMode(DashboardViewMode mode);
    QWidget *buildStudentsTab();
    QWidget *buildRosterTab();
    void queueRosterRebuild();
    void rebuildRosterTab();
    void redrawRosterClock();
    // Shows the learners, the loading state, the notice and the search text the state holds now.
    void refreshStudentsTab();
    // Everything a tile shows, its place included.
    QByteArray studentTileSignature(int index) const;
    StudentTileFace studentTileFace(const QVariantMap &row) const;
    // The first tile carries the tour's anchors.
    void markFirstStudentTile(InstitutionStudentListTile *tile, bool first);

    QString m_franchiseId;
    QString m_franchiseName;
    QString m_franchiseAvatar;
    InstitutionDashboardState *m_state;
    bool m_shownOnce = false;
    bool m_routeArgumentsRead = false;

    DashboardViewScope *m_scope = nullptr;
    YarlaAssistantWidget *m_assistant = nullptr;
    ZoraluneBackdrop *m_backdrop = nullptr;
    QWidget *m_classicBackground = nullptr;
    QWidget *m_watermark = nullptr;
    QWidget *m_cornerBadge = nullptr;
    QScrollArea *m_scroll = nullptr;
    InstitutionDashboardHeader *m_header = nullptr;
    BigFranchiseAvatar *m_badge = nullptr;
    QStackedWidget *m_bodies = nullptr;
    QLabel *m_storiesText = nullptr;
    InstitutionStudentsPanel *m_studentsPanel = nullptr;
    QWidget *m_rosterBody = nullptr;
    QPointer<QWidget> m_rosterColumn;
    bool m_rosterRebuildQueued = false;
    // Changed while another tab was shown: built again when the Roster tab is next shown.
    bool m_rosterStale = false;

    // The Catch up tab.
public:
    CentreCatchupSection *catchupSection() const { return m_catchupSection; }

private:
    QWidget *buildCatchupTab();
    CentreCatchupSection *m_catchupSection = nullptr;
};
