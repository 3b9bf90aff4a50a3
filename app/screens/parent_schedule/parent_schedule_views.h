#pragma once

#include "features/records/schedule/parent_centre_lesson.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The schedule's heading: title, the centre's line and a hint, in a space panel.
class ParentScheduleHeader : public QWidget
{
    Q_OBJECT
public:
    ParentScheduleHeader(const QString &title, const QString &centreLabel, const QString &subtitle,
                         QWidget *parent = nullptr);
};

// One day of the week strip: a checkable cell whose checked state is set by the screen only.
class ParentScheduleDayCell : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QRgb kSelectedFill = ArcadeColour::scheduleSelectedDay;
    static constexpr QRgb kFill = ArcadeColour::scheduleDay;
    static constexpr QRgb kTodayBorder = ArcadeColour::gold;
    static constexpr QRgb kBorder = ArcadeColour::scheduleDayBorder;

    ParentScheduleDayCell(const QDate &day, bool selected, bool today, int count, const QString &unit,
                          QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    bool isToday() const { return m_today; }
    QColor fillColour() const;
    QColor borderColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void nextCheckState() override {}

private:
    QDate m_day;
    bool m_today = false;
    QLabel *m_weekday = nullptr;
};

// A week of day cells with lesson counts, used as a day filter. `onSelect(day)` sets the filter,
// `onSelect(nullopt)` clears it.
class ParentScheduleWeek : public QWidget
{
    Q_OBJECT
public:
    ParentScheduleWeek(const QDate &start, const QDateTime &today, const std::optional<QDate> &selected,
                       const QHash<QString, int> &counts, std::function<void(std::optional<QDate>)> onSelect,
                       const QString &unit, QWidget *parent = nullptr);

    QList<ParentScheduleDayCell *> cells() const { return m_cells; }
    // "Show week", present only while a day is selected.
    QPushButton *showWeekButton() const { return m_showWeek; }

private:
    QList<ParentScheduleDayCell *> m_cells;
    QPushButton *m_showWeek = nullptr;
};

// An answer button of the lesson card: filled or outlined, or marked in `chosen` when it is the
// current answer.
class ParentAnswerButton : public QPushButton
{
    Q_OBJECT
public:
    ParentAnswerButton(const QString &text, const QIcon &icon, bool filled, std::optional<QColor> chosen,
                       QWidget *parent = nullptr);

    QColor fillColour() const;
    QColor textColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled = true;
    std::optional<QColor> m_chosen;
};

// One booked lesson: status tags, day and time, session and room, the parent's answer and, when
// answering is open, the two answer buttons.
class ParentCentreLessonCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kAttendingChosen = ArcadeColour::attendingChosen;
    static constexpr QRgb kHomeChosen = ArcadeColour::homeChosen;

    ParentCentreLessonCard(const ParentCentreLesson &lesson, const QDateTime &now, bool busy,
                           std::function<void(const QString &)> onRespond, const QList<QWidget *> &actions,
                           QWidget *parent = nullptr);

    // Null when the answer section is not shown.
    ParentAnswerButton *attendingButton() const { return m_attending; }
    ParentAnswerButton *homeButton() const { return m_home; }

private:
    ParentAnswerButton *m_attending = nullptr;
    ParentAnswerButton *m_home = nullptr;
};
