#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "kit/ui/program_icon.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "kit/ui/look_sheet.h"

#include <QIcon>

LessonHistoryAction::LessonHistoryAction(QString slug, QString name, bool enabled, std::function<void()> action,
                                         QWidget *parent)
    : QPushButton(programIcon(QStringLiteral("document-open-recent")), QStringLiteral("Lesson history && results"),
                  parent),
      m_slug(std::move(slug)),
      m_name(std::move(name)),
      m_action(std::move(action))
{
    setObjectName(QStringLiteral("lessonHistoryAction"));
    setFlat(false);
    setStyleSheet(lookSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %dashboard.slate500%; border-radius: 12px;"
                                           " padding: 6px 12px; } QPushButton:disabled { color: %dashboard.slate400%; border-color: %dashboard.slate300%; }")));
    setEnabled(enabled);
    connect(this, &QPushButton::clicked, this, &LessonHistoryAction::run);
}

void LessonHistoryAction::run()
{
    if (m_action) {
        m_action();
        return;
    }
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new LessonHistoryScreen(m_slug, m_name)));
}

#include "moc_lesson_history_action.cpp"
