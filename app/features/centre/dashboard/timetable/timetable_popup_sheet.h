#pragma once

#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/ui/adaptive_glass_container.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

// The timetable sheets' frosted panel: rounded, always blurring what lies behind it (it ignores
// the low-power switch), with a faint white fill.
class PremiumGlassPanel : public AdaptiveGlassContainer
{
    Q_OBJECT
public:
    PremiumGlassPanel(QWidget *child, int padding, qreal radius, QWidget *parent = nullptr);
};

// A round frosted button in its colour, a white icon in the middle and a small dark badge pill at
// its top right; the title is its tooltip.
class GlassBubbleButton : public QAbstractButton
{
    Q_OBJECT
public:
    GlassBubbleButton(DashboardIcon icon, const QColor &colour, const QString &title, int diameter,
                      const QString &badge, QWidget *parent = nullptr);

    const QString &badge() const { return m_badge; }
    const QColor &colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DashboardIcon m_icon;
    QColor m_colour;
    int m_diameter;
    QString m_badge;
};

// A small pill with an icon and a bold label: normal, selected (white on violet) or destructive
// (pink on dark red). A tap runs its action and waits for it; taps meanwhile do nothing.
class MiniActionChip : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { normal, selected, destructive };

    MiniActionChip(DashboardIcon icon, const QString &label, std::function<QCoro::Task<>()> action, Look look,
                   QWidget *parent = nullptr);

    Look look() const { return m_look; }
    bool running() const { return m_running; }
    QSize sizeHint() const override;
    // The fill and the text colour of a look.
    static QColor fillFor(Look look);
    static QColor textFor(Look look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<> run(QPointer<MiniActionChip> self, std::function<QCoro::Task<>()> action);

    DashboardIcon m_icon;
    std::function<QCoro::Task<>()> m_action;
    Look m_look;
    bool m_running = false;
};

// A glass bubble with its title (two lines at most), its subtitle and a wrapping row of chips. The
// bubble's badge reads "Active" when selected, else the subtitle. A tap outside the chips runs the
// tile's action.
class BubbleTile : public QWidget
{
    Q_OBJECT
public:
    BubbleTile(bool selected, int diameter, DashboardIcon icon, const QColor &colour, const QString &title,
               const QString &subtitle, std::function<void()> onTap, QList<MiniActionChip *> chips,
               QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    GlassBubbleButton *bubble() const { return m_bubble; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    const QList<MiniActionChip *> &chips() const { return m_chips; }
    // `text` cut to at most two lines of `width` in `font`, the last ending in an ellipsis when cut.
    static QString twoLines(const QString &text, const QFont &font, int width);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selected;
    std::function<void()> m_onTap;
    GlassBubbleButton *m_bubble = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QList<MiniActionChip *> m_chips;
};

// What the setup sheet's controls run; each is given by the dashboard.
struct TimetablePopupActions
{
    std::function<QCoro::Task<>()> addTeachingSpace;
    std::function<QCoro::Task<>()> addSession;
    std::function<QCoro::Task<>()> refresh;
    std::function<QCoro::Task<>(TeachingSpaceSummary)> editTeachingSpace;
    std::function<QCoro::Task<>(ClassSessionSummary)> editSession;
    std::function<QCoro::Task<>(TeachingSpaceSummary)> deleteTeachingSpace;
    std::function<QCoro::Task<>(ClassSessionSummary)> deleteSession;
    std::function<QCoro::Task<>(ClassSessionSummary)> openSessionUsage;
    std::function<QCoro::Task<>(ClassSessionSummary)> setDefaultSession;
};

// "Teaching Spaces & Sessions": the centre's teaching spaces as large bubbles and the sessions of
// the selected space as smaller ones, with the controls that change them. It keeps no state of its
// own and redraws whenever the controller's state changes; a tap on a space only selects it.
class InstitutionTimetablePopupSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpaceDiameter = 94;
    static constexpr int kSessionDiameter = 66;
    static constexpr qreal kPanelRadius = 28;
    static constexpr double kHeightShare = 0.82;

    InstitutionTimetablePopupSheet(QString franchiseId, InstitutionTimetableController *controller,
                                   TimetablePopupActions actions, QWidget *parent = nullptr);

    const QString &franchiseId() const { return m_franchiseId; }
    PremiumGlassPanel *panel() const { return m_panel; }
    QList<BubbleTile *> spaceTiles() const;
    QList<BubbleTile *> sessionTiles() const;
    // The control of that object name in the current drawing.
    QAbstractButton *control(const QString &objectName) const;

Q_SIGNALS:
    void closeRequested();

private:
    void rebuild(const InstitutionTimetableState &state);
    QString m_franchiseId;
    QPointer<InstitutionTimetableController> m_controller;
    TimetablePopupActions m_actions;
    PremiumGlassPanel *m_panel = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
};
