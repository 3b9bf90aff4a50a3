/*
 * A push button that, when clicked, runs the action it was given or else opens the learner's
 * lesson history through the navigator. Its caption is registered with the language reader, and
 * its colours come from the dashboard look around it, which event() looks up again whenever the
 * button is shown or moved to another parent.
 */
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "kit/ui/program_icon.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/sheet_colour.h"
#include "kit/ui/tinted_icon.h"

#include <QEvent>
#include <QIcon>

LessonHistoryAction::LessonHistoryAction(QString slug, QString name, bool enabled, std::function<void()> action,
                                         QWidget *parent)
    : QPushButton(parent),
      m_slug(std::move(slug)),
      m_name(std::move(name)),
      m_action(std::move(action))
{
    setObjectName(QStringLiteral("lessonHistoryAction"));
    LanguageReread::text(this, [this] { return literalAmpersands(KestrovaCopy::of(this).text(QStringLiteral("reportCards.lessonHistory"))); });
    setFlat(false);
    restyle();
    setTextTintedIcon(this, programIcon(QStringLiteral("document-open-recent")));
    setEnabled(enabled);
    connect(this, &QPushButton::clicked, this, &LessonHistoryAction::run);
}

bool LessonHistoryAction::event(QEvent *event)
{
    // The look depends on where the button lies in the widget tree, and that place can still
    // change after the constructor has styled it.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        DashboardViewScope::follow(this, m_scope, [this] { restyle(); });
        restyle();
    }
    return QPushButton::event(event);
}

void LessonHistoryAction::restyle()
{
    const DashboardPalette &look = DashboardViewScope::paletteOf(this);
    const QString sheet = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                         " border-radius: 12px; padding: 6px 12px; }"
                                         " QPushButton:disabled { color: %3; border-color: %4; }")
                              .arg(sheetColour(look.textStrong), sheetColour(look.textMuted), sheetColour(look.textMuted),
                                   sheetColour(look.border));
    // Setting a style sheet makes Qt polish the widget again, so a repeated show with the same
    // palette stops here.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void LessonHistoryAction::run()
{
    // An empty std::function tests false, and calling it would throw. With no action and no
    // navigator either, the click does nothing.
    if (m_action) {
        m_action();
        return;
    }
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new LessonHistoryScreen(m_slug, m_name)));
}

#include "moc_lesson_history_action.cpp"
