/*
 * Fills the column of the checks page from the screen state: an introduction with a disclaimer, a
 * grid of launchable checks, a link to practice, and the history of saved results. The grid and
 * the history share one click handler, which asks the state to open a check's detail sheet.
 * Results come from the state's snapshot and are replaced by empty lists while there is none.
 */
#include "features/arcade/hub/platform/pages/arcade_checks_page.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/views/arcade_assessment_history.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

ArcadeChecksPage::ArcadeChecksPage(ArcadePlatformScreenState &state, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-checks"), parent)
{
    // Called from this constructor's body, when the object is already an ArcadeChecksPage; a
    // virtual call made during the base constructor would not reach this class's build().
    start();
}

QList<ArcadeGameDefinition> ArcadeChecksPage::checks()
{
    QList<ArcadeGameDefinition> shown;
    for (const ArcadeGameDefinition &check : ArcadeGameRepository::assessments()) {
        if (check.isLaunchable())
            shown.append(check);
    }
    return shown;
}

void ArcadeChecksPage::build(QVBoxLayout *column)
{
    const QColor mint(ArcadeGameCard::kMint);
    const ArcadeCopy copy = m_state.copy(this);
    column->addWidget(ArcadeHubWidgets::heading(copy.text(QStringLiteral("checks")), copy.text(QStringLiteral("checksIntro"))));
    column->addWidget(arcadeLabel(copy.text(QStringLiteral("checksDisclaimer")), nullptr,
                                  QStringLiteral("hub-checks-disclaimer"),
                                  lookSheet(QStringLiteral("color: %arcade.lavender%;"))));
    // A check card opens the check's detail sheet, as the play page's cards do.
    QPointer<ArcadePlatformScreenState> owner(&m_state);
    // The QPointer becomes null when the state is destroyed, so a late click then does nothing.
    // Busy is read at the moment of the click, whereas context.busy below holds the value from
    // when the page was built.
    const auto openDetail = [owner](const ArcadeGameDefinition &game) {
        if (owner && !owner->busy() && owner->openDetail)
            owner->openDetail(game);
    };
    ArcadeCardContext context;
    context.copy = copy;
    context.busy = m_state.busy();
    context.open = openDetail;
    column->addWidget(ArcadeHubWidgets::gameGrid(checks(), context));
    column->addWidget(ArcadeHubWidgets::textLink(copy.text(QStringLiteral("practiceSet")),
                                                 QStringLiteral("hub-checks-practice"),
                                                 goTo(ArcadePlatformPage::skillPacks),
                                                 arcadeSymbolIcon(ArcadeSymbol::book, mint)),
                      0, Qt::AlignLeft);
    column->addWidget(ArcadeHubWidgets::sectionTitle(copy.text(QStringLiteral("checkHistory"))));
    // A missing snapshot still gives a title and a history widget, built from two empty lists, so
    // the layout does not depend on loading being finished.
    const std::optional<ArcadePlatformSnapshot> &snapshot = m_state.snapshot();
    column->addWidget(new ArcadeAssessmentHistory(
        snapshot ? snapshot->assessmentResults() : QList<QuickReadingCheckResult>(),
        snapshot ? snapshot->batteryResults() : QList<ArcadeAssessmentResult>(), m_state.language(), openDetail,
        m_state.identityRevision()));
    // A restricted state gets no link to the support page from here; the rest of the page is the
    // same.
    if (!m_state.restricted()) {
        column->addWidget(ArcadeHubWidgets::textLink(QStringLiteral("Information for parents"),
                                                     QStringLiteral("hub-checks-parents"),
                                                     goTo(ArcadePlatformPage::support),
                                                     dashboardIcon(DashboardIcon::people, mint)),
                          0, Qt::AlignLeft);
    }
}
