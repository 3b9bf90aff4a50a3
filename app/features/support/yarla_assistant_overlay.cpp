/*
 * Wraps a screen and floats a round help button above it, shifting the button when it would cover
 * the screen's controls. Show, resize and layout events lead to placeButton(), some directly and
 * some through a queued call. A click opens a popup listing the help actions; choosing one
 * dismisses the popup and starts the action on the screen after a delay.
 */
#include "features/support/yarla_assistant_overlay.h"

#include "core/error_zone.h"
#include "features/support/coachmark_runner.h"
#include "ui/overlay_sheet.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    // A null screen is accepted: the button then stands alone and no control is avoided. The event
    // filter is what reports later layout changes inside the screen.
    if (screen) {
        layout->addWidget(screen);
        screen->installEventFilter(this);
    }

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
    // The overlay is not visible yet, so this only applies the offsets; controls are taken into
    // account once it is shown.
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

void YarlaAssistantOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeButtonLater();
}

bool YarlaAssistantOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed, and the base class's answer is returned, so the screen still
    // handles it.
    if (watched == m_screen && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        placeButtonLater();
    return QWidget::eventFilter(watched, event);
}

void YarlaAssistantOverlay::placeButtonLater()
{
    // A burst of layout events leads to a single placement. The zero timer lets the current event
    // finish first, so positions are read after the layout has had a chance to settle.
    if (m_placementQueued)
        return;
    m_placementQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before placing, so an event raised during the placement can queue another one.
        m_placementQueued = false;
        placeButton();
    });
}

void YarlaAssistantOverlay::placeButton()
{
    // In an overlay 400 wide with a right offset of 16, the 56-wide button starts at 400 - 16 - 56
    // = 328. A top offset, when set, takes precedence over the bottom one, and neither coordinate
    // goes below 0.
    const int x = std::max(0, width() - m_offsets.right - m_button->width());
    const int y = m_offsets.top ? *m_offsets.top : height() - m_offsets.bottom - m_button->height();
    QRect place(QPoint(x, std::max(0, y)), m_button->size());
    // The button never covers a control of the screen: it moves up above the controls it would
    // cover, as far as the top.
    if (m_screen && isVisible()) {
        constexpr int kClearance = 8;
        QList<QRect> controls;
        for (QWidget *child : m_screen->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child)
                                 || qobject_cast<QComboBox *>(child) || qobject_cast<QAbstractSpinBox *>(child)
                                 || qobject_cast<QAbstractSlider *>(child);
            // A control scrolled or clipped out of view has an empty visible region and does not
            // push the button. Positions are mapped to the overlay, the coordinate system the
            // button uses.
            if (control && child->isVisible() && !child->visibleRegion().isEmpty())
                controls.append(QRect(child->mapTo(this, QPoint(0, 0)), child->size()));
        }
        // Moving above one control may land on another, so the check repeats, at most once per
        // control.
        for (int moves = 0; moves < controls.size() && place.top() > 0; ++moves) {
            const QRect around = place.adjusted(-kClearance, -kClearance, kClearance, kClearance);
            int highest = place.top();
            for (const QRect &covered : std::as_const(controls)) {
                if (around.intersects(covered))
                    highest = std::min(highest, covered.top() - kClearance - place.height());
            }
            if (highest == place.top())
                break;
            place.moveTop(std::max(0, highest));
        }
    }
    m_button->move(place.topLeft());
    // The button and the screen are siblings, so it has to be raised to stay on top of the screen.
    m_button->raise();
}

void YarlaAssistantOverlay::openHelp()
{
    // While a popup is held, further clicks don't open a second one.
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
        // Only the index is captured, and choose() looks it up again, so `m_actions` must keep its
        // order while the popup is open.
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
    // The action is copied because the timer runs later, after this function has returned. With
    // the overlay as its context, the timer does nothing if the overlay is destroyed first.
    const YarlaScreenHelpAction action = m_actions.at(index);
    QTimer::singleShot(m_actionDelay, this, [this, action] {
        // The screen may have gone or been hidden during the delay. The mounted check must stay
        // first, since the next test dereferences `m_screen`.
        if (!CoachmarkRunner::isScreenMounted(m_screen) || !m_screen->isVisible() || !action.onSelected)
            return;
        ErrorZone::launch(action.onSelected(m_screen), m_screen);
    });
}

#include "moc_yarla_assistant_overlay.cpp"
