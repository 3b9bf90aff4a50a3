/*
 * Paints and runs the rocket scene and manages the two ways of showing it. The scene is drawn by
 * plain functions from a KidRocketFrame, which KidRocketLaunch builds from its animations whenever
 * the canvas repaints. A LaunchSignal links an owner to the widget: when it turns true, the
 * captions change and the flight starts once. KidLaunchOverlay puts the widget on the navigator
 * and sets that signal in complete(), while KidMissionLaunch lays it over a window and leaves the
 * signal false. Both owners keep guarded pointers to the widget, since its parent may delete it
 * first, and both close only once.
 */
#include "features/family/lesson_launch/kid_launch_overlay.h"

#include "core/error_zone.h"
#include "core/timer_factory.h"
#include "kit/family/family_copy.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/reduced_motion.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

// Emits only on a real change. The value is stored before the signal goes out because
// KidRocketLaunch reads value() again in its slot.
void LaunchSignal::set(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

namespace kid_rocket {

double dialogGap(double height)
{
    // A height of 640 gives 120; heights up to 590 give 70 and those from 710 give 190.
    return std::clamp(height - 520.0, 70.0, 190.0);
}

double rocketScale(QSizeF size, bool dialogMode)
{
    // The tighter side decides: 760 x 740 gives min(2, 1) = 1, or 0.72 with a dialog.
    const double k = std::clamp(std::min(size.width() / 380.0, size.height() / 740.0), 0.45, 1.35);
    return dialogMode ? k * 0.72 : k;
}

namespace {
// Turns linear flight progress into a slow start with a fast end: 0.5 becomes 0.125. Reduced
// motion pins it to 0, which also keeps rocketOrigin() at its resting place.
double easedFlight(const KidRocketFrame &frame)
{
    if (frame.reducedMotion)
        return 0;
    return QEasingCurve(QEasingCurve::InCubic).valueForProgress(std::clamp(frame.flight, 0.0, 1.0));
}

double burnOf(const KidRocketFrame &frame)
{
    return frame.reducedMotion ? 0.0 : frame.burn;
}

double fractional(double value)
{
    // Wraps a value into 0 up to but not including 1, so 1.25 becomes 0.25 and a star leaving the
    // bottom comes back at the top.
    return value - std::floor(value);
}
} // namespace

QPointF rocketOrigin(QSizeF size, const KidRocketFrame &frame)
{
    const double height = size.height();
    const double anchor = frame.dialogMode ? 0.65 * dialogGap(height) : 0.38 * height;
    // Travel is nearly a full height, enough to take the rocket out of view. At 380 x 740 without
    // a dialog it rests at y = 281.2 and ends at -421.8, or at 984.2 when returning, because the
    // return flies downwards.
    const double travel = 0.95 * easedFlight(frame) * height;
    return {size.width() / 2.0, frame.returning ? anchor + travel : anchor - travel};
}

void paint(QPainter &painter, QSizeF size, const KidRocketFrame &frame)
{
    const double w = size.width();
    const double h = size.height();
    const double b = burnOf(frame);
    const double t = easedFlight(frame);
    // The flicker makes seven whole sine waves per burn and is 0 at both ends, so a looping burn
    // restarts without a jump in the flame.
    const double f = frame.reducedMotion ? 0.0 : std::sin(14.0 * std::numbers::pi * b);
    const bool motion = !frame.reducedMotion;

    // Paired with the restore at the end, so the pen, the render hint and the rocket's transform
    // do not leak to the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    // The night sky.
    QRadialGradient sky(QPointF(w / 2, h / 2), 0.9 * std::min(w, h));
    sky.setColorAt(0, QColor(0x2B, 0x1E, 0x5E));
    sky.setColorAt(1, QColor(0x06, 0x0A, 0x1F));
    // Beyond the gradient's radius Qt pads with the last colour, so the corners are filled too.
    // RocketCanvas relies on this fill covering its whole area.
    painter.fillRect(QRectF(0, 0, w, h), sky);

    // The stars: streaks once the rocket moves (or streaming past a mission launch), else dots.
    const double drift = frame.reducedMotion ? 0.0 : (frame.missionMode ? 0.4 * b : 0.045 * b);
    // With the cubic easing, t passes 0.05 at a flight of about 0.37; until then an ordinary
    // launch shows dots.
    const bool streaks = t > 0.05 || (frame.missionMode && motion);
    for (int i = 0; i < 44; ++i) {
        // The modular steps scatter the stars without a random source, so each star keeps its
        // place from frame to frame. Star 1 sits at 0.37 of the width and, before drift, at about
        // 0.59 of the height.
        const double x = double((37 * i) % 101) / 100.0 * w;
        const double y = fractional(double((61 * i) % 103) / 103.0 + drift) * h;
        QColor star(Qt::white);
        // Four brightness steps repeat along the stars: 0.2, 0.36, 0.52 and 0.68.
        star.setAlphaF(0.2 + 0.16 * (i % 4));
        if (streaks) {
            const double length = frame.missionMode ? 18.0 : 32.0 * t;
            painter.fillRect(QRectF(x - 0.7, y, 1.4, length), star);
        } else {
            painter.setBrush(star);
            const double radius = i % 5 == 0 ? 2.0 : 1.0;
            painter.drawEllipse(QPointF(x, y), radius, radius);
        }
    }

    // The rocket in its own frame: the nose at y = -85, the nozzle's lower edge at y = 52.
    painter.translate(rocketOrigin(size, frame));
    // The turn comes after the translation, so the rocket spins about its own origin and points
    // down, the way it travels.
    if (frame.returning)
        painter.rotate(180);
    const double k = rocketScale(size, frame.dialogMode);
    painter.scale(k, k);

    // This is the y of the flame's tip in the rocket's frame, not a length. Under reduced motion
    // it is fixed at 70 with a dialog and 112 without; otherwise an ordinary flame grows by up to
    // 70 as the rocket leaves.
    const double flame = frame.dialogMode ? 55.0 + (frame.reducedMotion ? 15.0 : 40.0 * b) + 4.0 * f
                                          : 112.0 + 15.0 * f + 70.0 * t;
    QPainterPath outer;
    // The flame starts at y = 44, above the nozzle's lower edge; the nozzle is painted last and
    // covers the join.
    outer.moveTo(-16, 44);
    outer.quadTo(-30, 88, -8, 0.82 * flame);
    outer.lineTo(0, flame);
    outer.lineTo(11, 0.78 * flame);
    outer.quadTo(30, 81, 16, 44);
    outer.closeSubpath();
    QLinearGradient fire(0, 44, 0, flame);
    fire.setColorAt(0, QColor(0xFF, 0xF5, 0x9D));
    fire.setColorAt(0.5, QColor(0xFF, 0x98, 0x00));
    fire.setColorAt(1, QColor(0xE5, 0x39, 0x35));
    painter.fillPath(outer, fire);
    QPainterPath inner;
    inner.moveTo(-9, 46);
    inner.quadTo(-12, 75, 0, 0.77 * flame);
    inner.quadTo(15, 73, 9, 46);
    inner.closeSubpath();
    painter.fillPath(inner, QColor(0xFF, 0xF8, 0xE1));

    if (motion) {
        for (int i = 0; i < 12; ++i) {
            // The sparks are spaced a twelfth of a cycle apart and each wraps on its own. At burn
            // 1 they stand where they stood at 0, so the loop has no seam.
            const double s = fractional(i / 12.0 + b);
            QColor spark(0xFF, 0xC1, 0x07);
            spark.setAlphaF(0.8 * (1 - s));
            painter.setBrush(spark);
            const double radius = 3.2 * (1 - s);
            // As s grows a spark falls from y = 65 to 205, swings wider, and shrinks and fades to
            // nothing, which hides its jump back to the start.
            painter.drawEllipse(QPointF(std::sin(2.4 * i) * (65 * s + 12), 140 * s + 65), radius, radius);
        }
    }

    // The side factor mirrors one outline. The fins come before the hull so that it overlaps their
    // inner edges.
    for (const double side : {-1.0, 1.0}) {
        QPainterPath fin;
        fin.moveTo(side * 26, 0);
        fin.quadTo(side * 53, 18, side * 53, 57);
        fin.lineTo(side * 20, 33);
        fin.closeSubpath();
        painter.fillPath(fin, QColor(0x26, 0xA6, 0x9A));
    }

    QPainterPath body;
    body.moveTo(0, -85);
    body.cubicTo(-20, -70, -32, -35, -29, 19);
    body.lineTo(-20, 42);
    body.quadTo(0, 49, 20, 42);
    body.lineTo(29, 19);
    body.cubicTo(32, -35, 20, -70, 0, -85);
    body.closeSubpath();
    QLinearGradient hull(-32, 0, 32, 0);
    hull.setColorAt(0, Qt::white);
    hull.setColorAt(1, QColor(0xD1, 0xC4, 0xE9));
    painter.fillPath(body, hull);

    painter.setBrush(QColor(0x7E, 0x57, 0xC2));
    painter.drawEllipse(QPointF(0, -22), 19, 19);
    QLinearGradient glass(0, -35, 0, -9);
    glass.setColorAt(0, QColor(0x80, 0xDE, 0xEA));
    glass.setColorAt(1, QColor(0x1E, 0x88, 0xE5));
    painter.setBrush(glass);
    painter.drawEllipse(QPointF(0, -22), 13, 13);
    QColor highlight(Qt::white);
    highlight.setAlphaF(0.7);
    painter.setBrush(highlight);
    painter.drawEllipse(QPointF(-4, -27), 4, 4);

    painter.setBrush(QColor(0x7A, 0x6E, 0x99));
    const QPointF nozzle[] = {{-17, 41}, {17, 41}, {12, 52}, {-12, 52}};
    painter.drawPolygon(nozzle, 4);
    painter.restore();
}

// Picks the texts by precedence: a mission title wins over everything, so its captions stay the
// same before and after take-off. Next comes returning, and only then the child's name is used. An
// empty but present title still counts as a mission.
Captions captions(const QString &name, const std::optional<QString> &missionTitle, bool returning, bool launched,
                  bool afrikaans)
{
    if (missionTitle) {
        return afrikaans ? Captions{QStringLiteral("Lanseer!"), QStringLiteral("Lanseer ") + *missionTitle + QStringLiteral("…")}
                         : Captions{QStringLiteral("Blast off!"), QStringLiteral("Launching ") + *missionTitle + QStringLiteral("…")};
    }
    if (returning) {
        if (launched)
            return afrikaans ? Captions{QStringLiteral("Welkom terug!"), QStringLiteral("Jou ruimte is gereed")}
                             : Captions{QStringLiteral("Welcome back!"), QStringLiteral("Your space is ready")};
        return afrikaans ? Captions{QStringLiteral("Terug na Ouermodus"), QStringLiteral("Vlieg terug na jou ruimte…")}
                         : Captions{QStringLiteral("Returning to Parent Mode"), QStringLiteral("Flying back to your space…")};
    }
    if (launched)
        return afrikaans ? Captions{QStringLiteral("Lanseer!"), QStringLiteral("Maak ") + name + QStringLiteral(" se ruimte oop")}
                         : Captions{QStringLiteral("Blast off!"), QStringLiteral("Opening ") + name + QStringLiteral("’s space")};
    return afrikaans ? Captions{QStringLiteral("Speel as kind"), QStringLiteral("Maak ") + name + QStringLiteral(" se ruimte gereed…")}
                     : Captions{QStringLiteral("Play as kid"), QStringLiteral("Getting ") + name + QStringLiteral("’s space ready…")};
}

} // namespace kid_rocket

namespace {
// The painted scene; it repaints from the two animations on every frame.
class RocketCanvas : public QWidget
{
public:
    RocketCanvas(std::function<KidRocketFrame()> frame, QWidget *parent) : QWidget(parent), m_frame(std::move(frame))
    {
        // Qt skips clearing the background for this widget, which holds only because paint()
        // starts by filling the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Clicks pass through to KidRocketLaunch, which acts as the barrier and reports them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The frame is fetched at paint time, so the canvas keeps no copy of the state; an
        // update() is enough to show the latest values.
        kid_rocket::paint(painter, size(), m_frame());
    }

private:
    std::function<KidRocketFrame()> m_frame;
};

// Keeps an overlay the size of the window it covers.
class CoverParent : public QObject
{
public:
    // The cover must already have a parent, which is used here at once. Being a child of the
    // cover, the filter is deleted with it, and Qt then drops it from the parent.
    CoverParent(QWidget *cover) : QObject(cover), m_cover(cover) { cover->parentWidget()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The resize event arrives after the parent has its new geometry, so rect() is already the
        // new size.
        if (watched == m_cover->parentWidget() && event->type() == QEvent::Resize)
            m_cover->setGeometry(m_cover->parentWidget()->rect());
        // Returning false lets the window go on to handle its own resize.
        return false;
    }

private:
    QWidget *m_cover;
};
} // namespace

KidRocketLaunch::KidRocketLaunch(QString name, std::optional<QString> missionTitle, LaunchSignal *signal, bool reducedMotion,
                                 bool returning, QWidget *dialog, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_missionTitle(std::move(missionTitle)), m_signal(signal),
      m_reducedMotion(reducedMotion), m_returning(returning), m_dialog(dialog)
{
    setObjectName(QStringLiteral("KidRocketLaunch"));
    // The language is read once here; later caption changes keep it.
    m_afrikaans = FamilyCopy::of(parent).isAfrikaans();
    // The scene is decoration: the captions alone speak.
    setAccessibleName(QString());
    setAutoFillBackground(true);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0x06, 0x0A, 0x1F));
    setPalette(navy);
    // Back closes the scene only when it carries a mission or a dialog.
    Navigator::setBlocksBack(this, !m_missionTitle && !m_dialog);

    // The canvas must exist before rebuildCaptions() below, because that ends in place(), which
    // sets the canvas's geometry.
    m_canvas = new RocketCanvas([this] { return frame(); }, this);
    m_canvas->setObjectName(QStringLiteral("rocketCanvas"));
    if (m_dialog) {
        // The scene takes ownership of the dialog. No captions are made in this case, so m_title,
        // m_subtitle and m_captions stay null and the caption getters return empty texts.
        m_dialog->setParent(this);
    } else {
        m_captions = new QWidget(this);
        m_captions->setObjectName(QStringLiteral("rocketCaptions"));
        m_captions->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(m_captions);
        column->setContentsMargins(24, 0, 24, 0);
        m_title = new QLabel(m_captions);
        m_title->setObjectName(QStringLiteral("rocketCaptionTitle"));
        // Plain text keeps a child's name or a mission title from being read as rich text.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setAlignment(Qt::AlignCenter);
        QFont titleFont = m_title->font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
        m_title->setFont(titleFont);
        m_subtitle = new QLabel(m_captions);
        m_subtitle->setObjectName(QStringLiteral("rocketCaptionSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        for (QLabel *label : {m_title, m_subtitle}) {
            QPalette light = label->palette();
            light.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(light);
        }
        column->addWidget(m_title);
        column->addWidget(m_subtitle);
        rebuildCaptions();
    }

    // Under reduced motion both animations stay null; frame() then reports 0 for each and launch()
    // returns before using them.
    if (!m_reducedMotion) {
        m_burn = new QVariantAnimation(this);
        m_burn->setStartValue(0.0);
        m_burn->setEndValue(1.0);
        m_burn->setDuration(1000);
        // With a dialog the burn runs for one second and stays at its end value; without one it
        // loops until the widget goes.
        m_burn->setLoopCount(m_dialog ? 1 : -1);
        m_flight = new QVariantAnimation(this);
        m_flight->setStartValue(0.0);
        m_flight->setEndValue(1.0);
        m_flight->setDuration(360);
        for (QVariantAnimation *animation : {m_burn, m_flight})
            connect(animation, &QVariantAnimation::valueChanged, m_canvas, qOverload<>(&QWidget::update));
        m_burn->start();
    }
    if (m_signal) {
        // The order of the two calls is free, as both read the signal's current value.
        connect(m_signal, &LaunchSignal::changed, this, [this] {
            rebuildCaptions();
            launch();
        });
        // Covers a signal that was already true before the connection was made; with a false one
        // this returns without effect.
        launch();
    }
}

bool KidRocketLaunch::burnRunning() const
{
    return m_burn && m_burn->state() == QAbstractAnimation::Running;
}

bool KidRocketLaunch::flightRunning() const
{
    return m_flight && m_flight->state() == QAbstractAnimation::Running;
}

KidRocketFrame KidRocketLaunch::frame() const
{
    KidRocketFrame frame;
    frame.burn = m_burn ? m_burn->currentValue().toDouble() : 0.0;
    // A finished animation keeps its end value, so the rocket stays out of view after the flight
    // instead of returning to its resting place.
    frame.flight = m_flight ? m_flight->currentValue().toDouble() : 0.0;
    frame.reducedMotion = m_reducedMotion;
    frame.returning = m_returning;
    frame.missionMode = m_missionTitle.has_value();
    frame.dialogMode = m_dialog != nullptr;
    return frame;
}

QString KidRocketLaunch::captionTitle() const
{
    return m_title ? m_title->text() : QString();
}

QString KidRocketLaunch::captionSubtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void KidRocketLaunch::launch()
{
    // The reduced motion test also guards the null m_flight. The flag latches, so setting the
    // signal to false and true again changes the captions but does not replay the flight.
    if (!m_signal || !m_signal->value() || m_reducedMotion || m_flightStarted)
        return;
    m_flightStarted = true;
    m_flight->start();
}

void KidRocketLaunch::rebuildCaptions()
{
    if (!m_title)
        return;
    // Having no signal, or one already destroyed, counts as not launched.
    const bool launched = m_signal && m_signal->value();
    const kid_rocket::Captions shown = kid_rocket::captions(m_name, m_missionTitle, m_returning, launched, m_afrikaans);
    m_title->setText(shown.title);
    m_subtitle->setText(shown.subtitle);
    // Announced as it changes.
    m_captions->setAccessibleName(shown.title + QStringLiteral(". ") + shown.subtitle);
    QAccessibleEvent announce(m_captions, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
    // A new text can change the captions' height, so they are placed again.
    place();
}

// Lays out the canvas and whichever of dialog or captions exists. It runs on each resize and after
// each caption change, and raises the upper part so that the canvas stays behind it.
void KidRocketLaunch::place()
{
    m_canvas->setGeometry(rect());
    if (m_dialog) {
        const int gap = int(kid_rocket::dialogGap(height()));
        // At a height of 740 the gap is 190 and the dialog gets 550. A window lower than the gap
        // would give a negative height, hence the floor of 0.
        m_dialog->setGeometry(0, gap, width(), std::max(0, height() - gap));
        m_dialog->raise();
    } else if (m_captions) {
        const int captionHeight = m_captions->sizeHint().height();
        // Puts 82% of the free height above the captions: a height of 740 with captions of 100
        // gives 640 * 0.82, so top is 524.
        const int top = int((height() - captionHeight) * (1 + 0.64) / 2);
        m_captions->setGeometry(0, top, width(), captionHeight);
        m_captions->raise();
    }
}

void KidRocketLaunch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void KidRocketLaunch::mousePressEvent(QMouseEvent *event)
{
    // The barrier: nothing below is reached.
    event->accept();
    Q_EMIT outsideClicked();
}

void KidRocketLaunch::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted like the press, so that the release does not travel on to the parent widget.
    event->accept();
}

// Animates a temporary opacity effect on the page. For a null page or a duration of zero or less
// it returns early and the page stays fully visible. The effect and the animation belong to the
// page, so deleting it in mid-fade ends both.
void fadeInPage(QWidget *page, std::chrono::milliseconds duration, bool easeIn)
{
    if (!page || duration.count() <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", page);
    fade->setDuration(int(duration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    if (easeIn)
        fade->setEasingCurve(QEasingCurve::InCubic);
    // Clearing the effect deletes it and lets the page paint directly again, rather than through
    // an offscreen image for the rest of its life.
    QObject::connect(fade, &QAbstractAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

const QString KidLaunchOverlay::kLaunchRoute = QStringLiteral("/family/kid-launch");
const QString KidLaunchOverlay::kReturnRoute = QStringLiteral("/family/parent-return");

// Always returns an overlay, even without a navigator. That one has a signal and timers but no
// page, so complete() and close() still work and closed() still turns true.
std::shared_ptr<KidLaunchOverlay> KidLaunchOverlay::show(Navigator *navigator, const QString &name, bool reducedMotion,
                                                         bool returning, TimerFactory *timers)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<KidLaunchOverlay> overlay(new KidLaunchOverlay);
    overlay->m_navigator = navigator;
    overlay->m_signal = std::make_unique<LaunchSignal>();
    overlay->m_reducedMotion = reducedMotion;
    // Set before the early return below, because complete() uses the timers even when there is no
    // page.
    overlay->m_timers = timers ? timers : &TimerFactory::system();
    if (!navigator)
        return overlay;
    auto *page = new KidRocketLaunch(name, std::nullopt, overlay->m_signal.get(), reducedMotion, returning, nullptr, navigator);
    overlay->m_page = page;
    ErrorZone::launch(navigator->push(page, RouteSettings{returning ? kReturnRoute : kLaunchRoute, {}}));
    fadeInPage(page, reducedMotion ? std::chrono::milliseconds(0) : kFadeIn);
    return overlay;
}

// Defined here because the header only declares ScheduledTimer, and destroying its unique_ptr
// needs the full type.
KidLaunchOverlay::~KidLaunchOverlay() = default;

void KidLaunchOverlay::complete()
{
    if (m_closed)
        return;
    // Starts the flight through the page's connection. The flight takes 360 ms and the page goes
    // after 400 ms, so the rocket has left before the scene does.
    m_signal->set(true);
    // There is no flight to wait for, so the page goes at once.
    if (m_reducedMotion) {
        close();
        return;
    }
    m_closeTimer = m_timers->singleShot(kCloseDelay, [this] { close(); });
}

void KidLaunchOverlay::close()
{
    if (m_closed)
        return;
    // Set before the page is removed, so a call that comes back here during the removal returns at
    // the top.
    m_closed = true;
    m_closeTimer.reset();
    if (!m_navigator || !m_page)
        return;
    // The page may have left the navigator by another way while the object still lives; only a
    // page still listed is removed.
    if (m_navigator->pages().contains(m_page.data()))
        m_navigator->remove(m_page.data());
}

// Builds the scene as a child of the context's window instead of a navigator page. Without a
// context the result has no view, and close() on it only marks it closed. The caller must keep the
// returned pointer, since dropping the last one closes the scene.
std::shared_ptr<KidMissionLaunch> KidMissionLaunch::show(QWidget *context, const QString &title)
{
    std::shared_ptr<KidMissionLaunch> launch(new KidMissionLaunch);
    // Nothing in this class sets the signal, so the rocket keeps its resting place while the flame
    // burns and the stars stream past.
    launch->m_signal = std::make_unique<LaunchSignal>();
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return launch;
    auto *view = new KidRocketLaunch(QString(), title, launch->m_signal.get(), ReducedMotion::enabled(),
                                     false, nullptr, window);
    view->setObjectName(QStringLiteral("KidMissionLaunch"));
    // The view is in no layout, so it would keep its first size when the window is resized; the
    // view owns this helper.
    new CoverParent(view);
    view->setGeometry(window->rect());
    view->show();
    view->raise();
    launch->m_view = view;
    // A shared pointer in the slot would keep the launch alive for as long as the connection, and
    // its destructor would not close the view.
    const std::weak_ptr<KidMissionLaunch> weak = launch;
    // With the view as context, Qt drops the connection when the window deletes the view.
    launch->m_revision = QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, view,
                                          [weak] {
                                              // The locked pointer keeps the launch alive until
                                              // close() has returned, even if its owner lets go
                                              // meanwhile.
                                              if (const std::shared_ptr<KidMissionLaunch> held = weak.lock())
                                                  held->close();
                                          });
    return launch;
}

KidMissionLaunch::~KidMissionLaunch()
{
    close();
}

void KidMissionLaunch::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // For a launch without a window this connection is empty, and disconnecting it does nothing.
    QObject::disconnect(m_revision);
    if (m_view) {
        // Hidden at once so the window shows again, but deleted later from the event loop, since
        // close() can run inside a signal whose connection has this view as context.
        m_view->hide();
        m_view->deleteLater();
    }
}

#include "moc_kid_launch_overlay.cpp"
