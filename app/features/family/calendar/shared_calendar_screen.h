#pragma once

#include "features/family/calendar/shared_calendar_screen_state.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZoriShell;

// "My Schedule": the child's family plans and learning items for a day, a week or the coming 30
// days, in the family hub's dark look. The child marks tasks and missions done, sets reminders,
// opens activities and sees what still waits to be sent. Texts are English only; every text of
// the service or of other family members is shown as plain text.
class SharedCalendarScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kInitialOutline = ZoriColour::calendarFirstItem;
    static constexpr QRgb kLearningOutline = ZoriColour::calendarLearning;
    static constexpr QRgb kPlanOutline = ZoriColour::accent;
    static constexpr QRgb kAmber = ZoriColour::calendarNotice;

    SharedCalendarScreen(FamilyRepository repository, SharedCalendarInputs inputs,
                         TimerFactory &timers = TimerFactory::system(), QWidget *parent = nullptr);
    ~SharedCalendarScreen() override;

    SharedCalendarScreenState *state() const { return m_state; }
    ZoriShell *shell() const { return m_shell; }
    // The open reminder sheet, if any.
    ZoriSheet *reminderSheet() const { return m_sheet; }
    // Draws the state now (a redraw is otherwise posted).
    void rebuild();

private:
    void scheduleRebuild();
    QWidget *buildContent();
    QWidget *buildCard(const QJsonObject &entry);
    void showFailure(const QString &message);
    void confirmDiscard(const QJsonObject &entry);
    void openReminders(const QJsonObject &entry);
    void openDatePicker();

    SharedCalendarScreenState *m_state = nullptr;
    ZoriShell *m_shell = nullptr;
    QToolButton *m_refresh = nullptr;
    QScrollArea *m_area = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<ZoriSheet> m_sheet;
    bool m_rebuildPosted = false;
};
