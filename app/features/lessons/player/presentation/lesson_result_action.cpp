/*
 * Runs an asynchronous action from a button press and shows an hourglass until it ends. A click
 * launches press() through ErrorZone, while other code can await press() directly. Both paths go
 * through the same busy flag, which runWhileBusy switches by way of setBusy().
 */
#include "features/lessons/player/presentation/lesson_result_action.h"

#include "core/error_zone.h"
#include "features/lessons/player/presentation/busy_action.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QPointer>

LessonResultAction::LessonResultAction(const QString &label, const QIcon &icon, Action action, bool secondary,
                                       QWidget *parent)
    : QPushButton(label, parent), m_action(std::move(action)), m_icon(icon), m_secondary(secondary)
{
    setIcon(m_icon);
    setIconSize(QSize(22, 22));
    setMinimumSize(48, 54);
    setFont(LessonFonts::font(LessonLook::textFamily(), 17, QFont::ExtraBold, this));
    const QColor background = secondary ? LessonLook::slate() : LessonLook::success();
    const QColor foreground = secondary ? QColor(Qt::white) : LessonLook::ink();
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                 " min-width: 48px; min-height: 54px; padding: 0 20px; }")
                      .arg(background.name(), foreground.name()));
    connect(this, &QPushButton::clicked, this, [this] { ErrorZone::launch(press(), this); });
}

// Changes only the flag and the icon and does not disable the button; press() is what turns away
// further presses. The normal icon comes back from m_icon because the hourglass replaces the one
// QPushButton holds.
void LessonResultAction::setBusy(bool busy)
{
    m_busy = busy;
    setIcon(busy ? QIcon(QStringLiteral(":/assets/images/icons/hourglass.svg")) : m_icon);
}

QCoro::Task<> LessonResultAction::press()
{
    // A press while busy finishes at once without an error, so an awaiting caller cannot tell it
    // from a completed action.
    if (m_busy)
        co_return;
    co_await runWhileBusy(this, [](LessonResultAction *view, bool busy) { view->setBusy(busy); }, m_action);
}

#include "moc_lesson_result_action.cpp"
