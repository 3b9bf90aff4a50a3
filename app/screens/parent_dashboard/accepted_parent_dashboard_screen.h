#pragma once

#include "features/family/hub/parent_family_home.h"
#include "screens/parent_dashboard/parent_dashboard_options.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ParentDashboardScreenState;
class ParentFamilyHome;
class QStackedLayout;

// The parent's home as its page shows it: a progress indicator until the adult context is ready,
// then the family home on the family backdrop, redrawn on every change of its state.
class AcceptedParentDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    AcceptedParentDashboardScreen(std::optional<qint64> parentId, std::optional<QString> franchiseId,
                                  ParentDashboardOptions options = {}, QWidget *parent = nullptr);
    ~AcceptedParentDashboardScreen() override;

    ParentDashboardScreenState &state() const { return *m_state; }
    // Null until the adult context is ready, and again after a change of account.
    ParentFamilyHome *home() const { return m_home; }
    QWidget *progress() const { return m_progress; }

    // Every parent dashboard page made from now on holds this screen.
    static void registerAsDashboardBody();

private:
    void render();

    ParentDashboardScreenState *m_state;
    QStackedLayout *m_stack;
    QWidget *m_progress;
    QPointer<QWidget> m_backdrop;
    QPointer<ParentFamilyHome> m_home;
    bool m_rendering = false;
};
