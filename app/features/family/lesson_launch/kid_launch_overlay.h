#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class Navigator;
class QLabel;
class QPainter;
class QVariantAnimation;
class ScheduledTimer;
class TimerFactory;

// A true/false value the rocket listens to: true means take off.
class LaunchSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool value() const { return m_value; }
    void set(bool value);

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value = false;
};

// One frame of the rocket scene, without widgets (the benchmark paints it alone).
struct KidRocketFrame
{
    // The burn (0 to 1) and the flight (0 to 1, not yet eased).
    double burn = 0;
    double flight = 0;
    bool reducedMotion = false;
    bool returning = false;
    bool missionMode = false;
    bool dialogMode = false;
};

namespace kid_rocket {
// The gap above an attached dialog: clamp(height - 520, 70, 190).
double dialogGap(double height);
// The rocket's scale: clamp(min(W/380, H/740), 0.45, 1.35), times 0.72 with a dialog.
double rocketScale(QSizeF size, bool dialogMode);
// The origin of the rocket's own frame.
QPointF rocketOrigin(QSizeF size, const KidRocketFrame &frame);
void paint(QPainter &painter, QSizeF size, const KidRocketFrame &frame);

struct Captions
{
    QString title;
    QString subtitle;
};
Captions captions(const QString &name, const std::optional<QString> &missionTitle, bool returning, bool launched,
                  bool afrikaans = false);
} // namespace kid_rocket

// The full-screen rocket shown while a child's space opens or closes, or while a child's mission
// starts: a dark navy surface, a barrier taking every click, the painted scene, and either two
// captions or an attached dialog below the rocket.
class KidRocketLaunch : public QWidget
{
    Q_OBJECT
public:
    KidRocketLaunch(QString name, std::optional<QString> missionTitle, LaunchSignal *signal, bool reducedMotion,
                    bool returning = false, QWidget *dialog = nullptr, QWidget *parent = nullptr);

    bool burnRunning() const;
    bool flightRunning() const;
    bool flightStarted() const { return m_flightStarted; }
    KidRocketFrame frame() const;
    QString captionTitle() const;
    QString captionSubtitle() const;
    QWidget *dialog() const { return m_dialog; }

Q_SIGNALS:
    // A click on the scene outside the attached dialog.
    void outsideClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void launch();
    void rebuildCaptions();
    void place();

    QString m_name;
    std::optional<QString> m_missionTitle;
    QPointer<LaunchSignal> m_signal;
    bool m_reducedMotion;
    bool m_returning;
    bool m_afrikaans = false;
    bool m_flightStarted = false;
    QWidget *m_dialog;
    QWidget *m_canvas;
    QWidget *m_captions = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QVariantAnimation *m_burn = nullptr;
    QVariantAnimation *m_flight = nullptr;
};

// Fades `page` in over `duration` (nothing for zero).
void fadeInPage(QWidget *page, std::chrono::milliseconds duration, bool easeIn = false);

// The rocket page pushed while Kid Mode starts ("/family/kid-launch") or while the parent comes
// back ("/family/parent-return"). The caller completes it once the next page is open.
class KidLaunchOverlay
{
public:
    static const QString kLaunchRoute;
    static const QString kReturnRoute;
    static constexpr std::chrono::milliseconds kFadeIn{120};
    static constexpr std::chrono::milliseconds kCloseDelay{400};

    // `timers` (tests) by default the system's.
    static std::shared_ptr<KidLaunchOverlay> show(Navigator *navigator, const QString &name, bool reducedMotion,
                                                  bool returning = false, TimerFactory *timers = nullptr);
    ~KidLaunchOverlay();

    // Takes off, then closes after 400 ms (at once under reduced motion).
    void complete();
    // Once: cancels the close timer and removes the page while the navigator still holds it.
    void close();

    bool closed() const { return m_closed; }
    QWidget *page() const { return m_page.data(); }
    LaunchSignal *signal() const { return m_signal.get(); }

private:
    KidLaunchOverlay() = default;

    QPointer<Navigator> m_navigator;
    QPointer<QWidget> m_page;
    std::unique_ptr<LaunchSignal> m_signal;
    bool m_reducedMotion = false;
    TimerFactory *m_timers = nullptr;
    std::unique_ptr<ScheduledTimer> m_closeTimer;
    bool m_closed = false;
};

// The rocket over the whole window while a child's mission or lesson starts; the caller closes it
// when the start has finished or failed. Any change of the session closes it too.
class KidMissionLaunch
{
public:
    static std::shared_ptr<KidMissionLaunch> show(QWidget *context, const QString &title);
    ~KidMissionLaunch();

    void close();
    bool closed() const { return m_closed; }
    KidRocketLaunch *view() const { return m_view.data(); }

private:
    KidMissionLaunch() = default;

    QPointer<KidRocketLaunch> m_view;
    std::unique_ptr<LaunchSignal> m_signal;
    QMetaObject::Connection m_revision;
    QMetaObject::Connection m_resize;
    bool m_closed = false;
};
