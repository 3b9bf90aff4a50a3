/*
 * Shows one of four bodies that follow the platform state: a notice, a progress bar, a failure
 * with a retry, or the play page. The constructor builds the scrolling frame once and connects the
 * state's changed signal to refresh(). That method picks the body and rebuilds the column only
 * when needed. Once the play page is up, it listens to the same state and updates itself.
 */
#include "features/arcade/hub/platform/pages/arcade_mission_choice_page.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_play_page.h"
#include "core/error_zone.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ArcadeMissionChoicePage::ArcadeMissionChoicePage(ArcadePlatformScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("hub-mission-choice"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 12, 16, 12);
    setSeeThroughPage(scroll, content);
    outer->addWidget(scroll);
    connect(&state, &ArcadePlatformScreenState::changed, this, &ArcadeMissionChoicePage::refresh);
    refresh();
}

void ArcadeMissionChoicePage::refresh()
{
    // The order matters. A locked state wins over everything, and waiting is tested before the
    // snapshot, so a first load that has no snapshot yet shows progress and not a failure.
    Showing showing = Showing::games;
    if (m_state.locked())
        showing = Showing::ended;
    else if (m_state.loading() || m_state.busy())
        showing = Showing::waiting;
    else if (!m_state.snapshot())
        showing = Showing::failed;
    // The play page redraws itself; a failure redraws for its message.
    if (m_drawn && showing == m_showing && showing != Showing::failed)
        return;
    // Until this is set the early return above cannot apply. Otherwise a first state of waiting,
    // which is also the initial m_showing, would draw nothing.
    m_drawn = true;
    m_showing = showing;
    // This can run while the retry button is still handling its click, which works because clear()
    // defers the deletion.
    ArcadeHubWidgets::clear(m_column);
    QWidget *body = m_column->parentWidget();
    switch (showing) {
    case Showing::ended:
        m_column->addWidget(plainLabel(QStringLiteral("Your session changed. Reopen this mission."), body,
                                       QStringLiteral("hub-mission-choice-ended")));
        break;
    case Showing::waiting: {
        auto *bar = new QProgressBar(body);
        bar->setObjectName(QStringLiteral("hub-mission-choice-progress"));
        // An empty range makes the bar show endless activity instead of a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        m_column->addWidget(bar, 0, Qt::AlignCenter);
        break;
    }
    case Showing::failed: {
        m_column->addWidget(plainLabel(m_state.message().value_or(QStringLiteral("Your games could not load yet.")), body,
                                       QStringLiteral("hub-mission-choice-message")));
        auto *retry = new QPushButton(QStringLiteral("Try again"), body);
        retry->setObjectName(QStringLiteral("hub-mission-choice-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state.load(), &m_state); });
        m_column->addWidget(retry, 0, Qt::AlignLeft);
        break;
    }
    case Showing::games:
        m_column->addWidget(new ArcadePlayPage(m_state, body));
        break;
    }
    // clear() removed the earlier stretch too, so each redraw adds it again to keep the body at
    // the top.
    m_column->addStretch(1);
}
