#pragma once

#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "features/centre/dashboard/views/institution_catchup_section_card.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class InstitutionCatchupBoard;
class InstitutionCatchupPanel;
class InstitutionDashboardState;
class QScrollArea;

// The Catch up tab's body: watches the centre's merged catch-up workflow while the tab is the
// shown tab of the top page and the app is active, and draws each of its values on the board.
// Otherwise it draws nothing new and lets the workflow linger.
class CentreCatchupSection : public QWidget
{
    Q_OBJECT
public:
    CentreCatchupSection(InstitutionDashboardState *state, QWidget *parent = nullptr);
    ~CentreCatchupSection() override;

    InstitutionCatchupBoard *board() const { return m_board; }
    QScrollArea *catchupScroll() const;
    // Merges of the watched workflow so far; 0 while nothing is watched.
    int readCount() const;
    // The watched workflow's newest merge has been shown.
    bool settled() const;
    bool isWatching() const { return bool(m_workflow); }
    // Draws again: watches or lets go as the gate says.
    void refresh();

private:
    bool mayDraw() const;
    void showSection(const CatchupSection &section);
    void startClassLesson(const QVariantMap &row);

    QPointer<InstitutionDashboardState> m_state;
    InstitutionCatchupPanel *m_panel = nullptr;
    InstitutionCatchupBoard *m_board = nullptr;
    CatchupWorkflowFamily::Handle m_workflow;
    // Each card's search, page and selection, kept across boards.
    CatchupCardStates m_cardStates;
    bool m_shownLatest = false;
};
