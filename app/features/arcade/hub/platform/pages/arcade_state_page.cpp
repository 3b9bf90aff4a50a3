#include "features/arcade/hub/platform/pages/arcade_state_page.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"

#include <QPointer>
#include <QVBoxLayout>

ArcadeStatePage::ArcadeStatePage(ArcadePlatformScreenState &state, const QString &objectName, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(objectName);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 24);
    m_column->setSpacing(12);
}

void ArcadeStatePage::start()
{
    connect(&m_state, &ArcadePlatformScreenState::changed, this, &ArcadeStatePage::refresh);
    refresh();
}

void ArcadeStatePage::refresh()
{
    ArcadeHubWidgets::clear(m_column);
    build(m_column);
    m_column->addStretch(1);
    // Widgets added to a shown layout would wait for a queued show: a page drawn again while shown
    // shows its new content at once, so what it offers is there as soon as the state changed.
    if (isVisible()) {
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        }
    }
}

std::function<void()> ArcadeStatePage::goTo(ArcadePlatformPage page) const
{
    QPointer<ArcadePlatformScreenState> owner(&m_state);
    return [owner, page] {
        if (owner)
            owner->go(page);
    };
}
