/*
 * Puts an assignments panel for one learner into a scrolling page inside a titled shell. The
 * constructor first turns the slug into a request path, and that path decides whether a panel or a
 * plain message is shown. The panel reads through the client this page owns, so the destructor has
 * to take them down in order.
 */
#include "features/family/learning_plan/centre_learning_assignments_screen.h"

#include "features/family/learning_plan/learning_assignments_panel.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_shell.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

CentreLearningAssignmentsScreen::CentreLearningAssignmentsScreen(QString learnerSlug, QString learnerName,
                                                                 std::function<void()> onGuidance, QWidget *parent)
    : QWidget(parent), m_learnerSlug(std::move(learnerSlug)), m_learnerName(std::move(learnerName)),
      m_onGuidance(std::move(onGuidance)), m_client(QStringLiteral("/app/arcade"))
{
    setObjectName(QStringLiteral("CentreLearningAssignmentsScreen"));
    // Read before the content is built, so the wrapper below is given the session revision the
    // page started under.
    const int revision = SessionScopeChanges::revision();
    const FamilyCopy copy = FamilyCopy::of(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 24);
    try {
        m_path = FamilyRepository::path({QStringLiteral("students"), m_learnerSlug}) + QStringLiteral("/learning/assignments-v1");
    } catch (...) {
        // A slug that cannot be one path segment reads nothing.
        m_path.clear();
    }
    // An empty path is the mark of a refused slug. m_panel then stays null, so callers of panel()
    // must allow for that.
    if (m_path.isEmpty()) {
        column->addWidget(plainLabel(copy.text(QStringLiteral("Could not refresh assigned practice. Try again when connected.")), body,
                                     QStringLiteral("assignmentsMessage")));
    } else {
        LearningAssignmentsPanel::Options options;
        options.client = m_client;
        options.assignmentsPath = m_path;
        options.assignMode = true;
        options.ownsController = true;
        // The options carry the path and client set above, so m_path must be settled before this
        // point.
        m_panel = new LearningAssignmentsPanel(options, body);
        column->addWidget(m_panel);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("centreAssignmentsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, body);
    // The scroll area goes in together with the earlier revision, which ties the content to that
    // session rather than to a later one.
    auto *shell = new ZoriShell(m_learnerName + QStringLiteral(" · ") + copy.text(QStringLiteral("Assigned practice")),
                                new SessionScopedContent(revision, scroll), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
}

CentreLearningAssignmentsScreen::~CentreLearningAssignmentsScreen()
{
    // The panel disposes its controller before the client it reads through is closed.
    delete m_panel;
    // Child widgets are normally destroyed in the QWidget destructor, after this body has run. The
    // explicit delete above moves the panel's end ahead of this close; deleting it also takes it
    // off its parent's child list, so it is not deleted twice.
    m_client.close();
}

void CentreLearningAssignmentsScreen::requestGuidance()
{
    // The callback is optional, and without one the request does nothing.
    if (m_onGuidance)
        m_onGuidance();
}

#include "moc_centre_learning_assignments_screen.cpp"
