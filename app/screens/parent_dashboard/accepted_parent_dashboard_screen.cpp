/*
 * Keeps two pages in one stacked layout, a busy indicator and the family home on its backdrop, and
 * picks between them in render(). The state object decides which: its changed signal leads back to
 * render(), which takes fresh inputs from it. The home widget is kept and fed new inputs while
 * their key stays the same, and built again when the key differs.
 */
#include "screens/parent_dashboard/accepted_parent_dashboard_screen.h"

#include "features/family/hub/parent_family_home.h"
#include "kit/zori/zori_backdrop.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

AcceptedParentDashboardScreen::AcceptedParentDashboardScreen(std::optional<qint64> parentId,
                                                             std::optional<QString> franchiseId,
                                                             ParentDashboardOptions options, QWidget *parent)
    : QWidget(parent)
    , m_state(new ParentDashboardScreenState(this, parentId, std::move(franchiseId), std::move(options)))
    , m_stack(new QStackedLayout(this))
    , m_progress(new QWidget(this))
{
    setObjectName(QStringLiteral("AcceptedParentDashboardScreen"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_progress->setObjectName(QStringLiteral("parent-dashboard-progress"));
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *bar = new QProgressBar(m_progress);
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    progressLayout->addStretch(1);
    progressLayout->addWidget(bar, 0, Qt::AlignCenter);
    progressLayout->addStretch(1);
    m_stack->addWidget(m_progress);
    connect(m_state, &ParentDashboardScreenState::changed, this, &AcceptedParentDashboardScreen::render);
    m_state->start();
    // start() only queues the initialisation, so the first page has to be drawn here.
    render();
}

AcceptedParentDashboardScreen::~AcceptedParentDashboardScreen()
{
    // The state is a child object and outlives this destructor body; disposing it first stops its
    // signals from reaching render() on a half-destroyed screen.
    m_state->dispose();
}

void AcceptedParentDashboardScreen::render()
{
    // A view drawn during the render may report a change; the next change draws it.
    if (m_rendering || m_state->disposed())
        return;
    m_rendering = true;
    if (!m_state->adultReady()) {
        m_stack->setCurrentWidget(m_progress);
        if (m_backdrop)
            m_backdrop->deleteLater();
        // deleteLater() leaves the widget alive until the event loop runs, so the QPointers would
        // still be set; clearing them by hand makes the next render build a new home.
        m_backdrop = nullptr;
        m_home = nullptr;
    } else {
        ParentFamilyHomeInputs inputs = m_state->homeInputs();
        // Another key means the old widget may not be reused, so it is dropped here and the branch
        // below builds its successor in the same pass.
        if (m_home && m_home->inputs().key != inputs.key) {
            m_backdrop->deleteLater();
            m_backdrop = nullptr;
            m_home = nullptr;
        }
        if (!m_home) {
            m_home = new ParentFamilyHome(std::move(inputs));
            m_home->setObjectName(QStringLiteral("parent-family-home"));
            m_backdrop = new ZoriBackdrop(m_home, this);
            m_stack->addWidget(m_backdrop);
        } else {
            m_home->setInputs(std::move(inputs));
        }
        m_stack->setCurrentWidget(m_backdrop);
    }
    m_rendering = false;
}

void AcceptedParentDashboardScreen::registerAsDashboardBody()
{
    ParentDashboardScreen::setBodyBuilder([](std::optional<qint64> parentId, std::optional<QString> franchiseId) -> QWidget * {
        return new AcceptedParentDashboardScreen(parentId, std::move(franchiseId));
    });
}

#include "moc_accepted_parent_dashboard_screen.cpp"
