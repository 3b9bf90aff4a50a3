#include "features/support/yarla_assistant_overlay.h"

#include "core/error_zone.h"
#include "features/support/coachmark_runner.h"
#include "ui/overlay_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

YarlaAssistantOverlay::YarlaAssistantOverlay(QWidget *screen, YarlaAreaSummary summary, QString helpIntroduction,
                                             QList<YarlaScreenHelpAction> actions, YarlaButtonOffsets offsets,
                                             QWidget *parent, std::chrono::milliseconds actionDelay)
    : QWidget(parent), m_screen(screen), m_summary(std::move(summary)), m_introduction(std::move(helpIntroduction)),
      m_actions(std::move(actions)), m_offsets(offsets), m_actionDelay(actionDelay)
{
    setObjectName(QStringLiteral("yarla-assistant-overlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (screen)
        layout->addWidget(screen);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("yarla-help-button"));
    m_button->setText(QStringLiteral("Help"));
    m_button->setToolTip(QStringLiteral("Help"));
    m_button->setAccessibleName(QStringLiteral("Help"));
    m_button->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    m_button->setIconSize(QSize(28, 28));
    m_button->setFixedSize(56, 56);
    m_button->setStyleSheet(QStringLiteral("QToolButton { background: #6541C6; border-radius: 28px; }"));
    connect(m_button, &QToolButton::clicked, this, &YarlaAssistantOverlay::openHelp);
    placeButton();
}

OverlaySheet *YarlaAssistantOverlay::popup() const
{
    return m_popup;
}

void YarlaAssistantOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void YarlaAssistantOverlay::placeButton()
{
    const int x = width() - m_offsets.right - m_button->width();
    const int y = m_offsets.top ? *m_offsets.top : height() - m_offsets.bottom - m_button->height();
    m_button->move(std::max(0, x), std::max(0, y));
    m_button->raise();
}

void YarlaAssistantOverlay::openHelp()
{
    if (m_popup)
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("yarla-help-popup"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(10);
    auto *subtitle = new QLabel(m_summary.description.isEmpty() ? m_introduction : m_summary.description, content);
    subtitle->setObjectName(QStringLiteral("yarla-help-subtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    for (int i = 0; i < m_actions.size(); ++i) {
        const YarlaScreenHelpAction &action = m_actions.at(i);
        auto *button = new QPushButton(action.icon, action.title, content);
        button->setObjectName(QStringLiteral("yarla-help-action"));
        button->setToolTip(action.description);
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
        column->addWidget(button);
        auto *description = new QLabel(action.description, content);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        column->addWidget(description);
    }
    m_popup = OverlaySheet::showPopup(this, content, m_summary.title);
}

void YarlaAssistantOverlay::choose(int index)
{
    if (m_popup)
        m_popup->dismiss();
    const YarlaScreenHelpAction action = m_actions.at(index);
    QTimer::singleShot(m_actionDelay, this, [this, action] {
        if (!CoachmarkRunner::isScreenMounted(m_screen) || !m_screen->isVisible() || !action.onSelected)
            return;
        ErrorZone::launch(action.onSelected(m_screen), m_screen);
    });
}

#include "moc_yarla_assistant_overlay.cpp"
