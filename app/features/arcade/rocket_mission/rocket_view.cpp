/*
 * Draws the flight scene and the row of gauges from values pushed in through each widget's
 * setState(). In the scene, three animations write one number each, the sprite's offset, its
 * sideways shift or its scale, and ask for a repaint; paintEvent() combines the three. Stalling
 * swaps the pulse for the shake, and with reduced motion the sprite is placed without animation.
 * The gauges have no animation: their values are clamped on arrival and painted beside two
 * ordinary labels.
 */
#include "features/arcade/rocket_mission/rocket_view.h"

#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/services/game_kit/common/mission_page.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/reduced_motion.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace rocket_mission {

RocketView::RocketView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RocketView"));
    setMinimumHeight(160);
    // Gets no start or end value here; moveSprite() sets both before each start.
    m_move = new QVariantAnimation(this);
    m_move->setDuration(250);
    m_move->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toDouble();
        update();
    });
    // Six shakes a second, 6 points to each side, forwards and backwards for as long as it stalls.
    m_shake = new QVariantAnimation(this);
    m_shake->setDuration(400);
    m_shake->setStartValue(0.0);
    m_shake->setEndValue(1.0);
    m_shake->setLoopCount(-1);
    connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // t runs from 0 to 1 over one loop of 0.4 s, so 0.4 * t is the time in seconds and each
        // loop holds 6 * 0.4 = 2.4 swings.
        m_shift = 6 * std::sin(2 * M_PI * 6 * 0.4 * t);
        update();
    });
    m_pulse = new QSequentialAnimationGroup(this);
    auto *grow = new QVariantAnimation(m_pulse);
    grow->setDuration(150);
    grow->setStartValue(1.0);
    grow->setEndValue(1.05);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    auto *settle = new QVariantAnimation(m_pulse);
    settle->setDuration(120);
    // Begins at the value where `grow` ends, so the sprite does not jump between the two steps.
    settle->setStartValue(1.05);
    settle->setEndValue(1.0);
    for (QVariantAnimation *step : {grow, settle}) {
        connect(step, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_scale = value.toDouble();
            update();
        });
    }
    m_pulse->addAnimation(grow);
    m_pulse->addAnimation(settle);
}

RocketView::~RocketView() = default;

double RocketView::targetBottomOffset() const
{
    const double h = std::clamp(m_height, 0.0, 1.0);
    const double full = height();
    // The inner max keeps the upper bound from going below 0 in a view less than 80 points high,
    // since std::clamp needs its bounds in order. In a view 240 high, a height of 0.75 gives (1 -
    // 0.75) * 240 = 60, within the limit of 160.
    return std::clamp((1 - h) * full, 0.0, std::max(0.0, full - 80));
}

bool RocketView::isShaking() const
{
    return m_shake->state() == QAbstractAnimation::Running;
}

void RocketView::setState(double height, bool stalled)
{
    m_height = height;
    // setState() arrives with every gravity tick, so the shake is touched only when the stall
    // really changes.
    const bool stallChanged = stalled != m_stalled;
    m_stalled = stalled;
    moveSprite(true);
    if (stallChanged)
        updateShake();
}

void RocketView::moveSprite(bool animate)
{
    const double target = targetBottomOffset();
    if (!animate || ReducedMotion::enabled() || !isVisible()) {
        // A move still under way must be stopped, or its next value would overwrite the offset set
        // here.
        m_move->stop();
        m_offset = target;
        update();
        return;
    }
    // Already on the way to this target: restarting would begin the easing anew and draw out the
    // move.
    if (m_move->state() == QAbstractAnimation::Running && m_move->endValue().toDouble() == target)
        return;
    m_move->stop();
    // Starts from the offset now on screen, so a target that changes halfway bends the move
    // without a jump.
    m_move->setStartValue(m_offset);
    m_move->setEndValue(target);
    m_move->start();
}

void RocketView::updateShake()
{
    if (m_stalled && !ReducedMotion::enabled()) {
        // A pulse cut short would leave the sprite enlarged, so the scale is put back by hand; the
        // shift below needs the same once the shake stops.
        m_pulse->stop();
        m_scale = 1;
        // showEvent() also comes through here, and a shake already running should not start over.
        if (!isShaking())
            m_shake->start();
    } else {
        m_shake->stop();
        m_shift = 0;
    }
    update();
}

void RocketView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The target depends on the widget's height, so it is worked out anew, and without animation
    // so that the sprite keeps up with the resize.
    moveSprite(false);
}

void RocketView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // State changes that arrived while hidden need no replay: the sprite appears straight at its
    // place.
    moveSprite(false);
    updateShake();
    // The pulse greets the learner once per view. If the first showing finds the run stalled or
    // motion reduced, m_pulsed stays false and a later showing can still play it.
    if (!m_pulsed && !m_stalled && !ReducedMotion::enabled()) {
        m_pulsed = true;
        m_pulse->start();
    }
}

void RocketView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1f, 0x3b, 0x7a));
    sky.setColorAt(0.5, QColor(0x12, 0x24, 0x52));
    sky.setColorAt(1, QColor(0x06, 0x0d, 0x24));
    painter.fillRect(rect(), sky);

    // The planet badge.
    const QRectF planet(width() - 20 - 28, 12, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0x7e, 0xc8));
    painter.drawEllipse(planet);
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(ArcadeColour::missionInk));
    painter.drawText(QRectF(planet.center().x() - 40, planet.bottom() + 2, 80, 14), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Zedevudav"));

    // The sprite.
    const double left = width() / 2.0 - kSprite / 2.0 + m_shift;
    const double top = height() - m_offset - kSprite;
    painter.save();
    // Moves the origin to the sprite's centre, so that a scale of 1.05 grows it evenly to all
    // sides and not away from a corner. save() and restore() keep this from affecting later
    // drawing.
    painter.translate(left + kSprite / 2.0, top + kSprite / 2.0);
    painter.scale(m_scale, m_scale);
    const QRectF box(-kSprite / 2.0, -kSprite / 2.0, kSprite, kSprite);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
    painter.setBrush(QColor(255, 255, 255, 22));
    painter.drawRoundedRect(box, 16, 16);
    QFont glyph = font();
    glyph.setPixelSize(36);
    painter.setFont(glyph);
    painter.setPen(QColor::fromRgba(ArcadeColour::missionGreen));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("🚀"));
    painter.restore();
}

} // namespace rocket_mission

// --- the gauges ------------------------------------------------------------------------------------

RocketHud::RocketHud(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RocketHud"));
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    // The left margin of 3 * 86 + 12 = 270 leaves room for the three gauges painted in
    // paintEvent(). It has to change along with the step and starting x used there, or the labels
    // would cover the bars.
    row->setContentsMargins(3 * 86 + 12, 6, 12, 6);
    m_wpm = mission_page::text(QStringLiteral("0 WPM"), this, 13, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_wpm->setObjectName(QStringLiteral("hud-wpm"));
    m_wpm->setWordWrap(false);
    m_wpm->setStyleSheet(lookSheet(
        QStringLiteral("color: %arcade.text%; background: %arcade.text/0.1%; border-radius: 10px; padding: 3px 8px;")));
    row->addWidget(m_wpm);
    m_title = mission_page::text(QString(), this, 14, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_title->setObjectName(QStringLiteral("hud-title"));
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_title, 1);
    // A repaint is enough, as the gauge labels are looked up on each paint; the title is handed in
    // by the caller.
    LanguageReread::watch(this, [this] { update(); });
}

// The order matters: paintEvent() pairs these labels with the fuel, oxygen and accuracy values by
// index.
QStringList RocketHud::gaugeLabels() const
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    return {copy.text(QStringLiteral("rocket.fuel")), copy.text(QStringLiteral("rocket.oxygen")),
            copy.text(QStringLiteral("rocket.accuracy"))};
}

void RocketHud::setState(const RocketRunState &state, const QString &title)
{
    // Held between 0 and 1 so that a filled bar never runs past its track.
    m_fuel = std::clamp(state.fuel, 0.0, 1.0);
    m_oxygen = std::clamp(state.oxygen, 0.0, 1.0);
    m_accuracy = std::clamp(state.avgAccuracy, 0.0, 1.0);
    m_wpm->setText(QStringLiteral("⏲ %1 WPM").arg(qRound64(state.currentWpm)));
    m_title->setText(title);
    update();
}

void RocketHud::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), roleAt(ArcadeColour::hudGround, 170));
    painter.setPen(roleAt(ArcadeColour::veil, 50));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, height() - 1, width(), height() - 1);
    struct Gauge
    {
        QString label;
        double value;
        QColor colour;
    };
    const QStringList labels = gaugeLabels();
    const Gauge gauges[] = {{labels.at(0), m_fuel, QColor::fromRgba(ArcadeColour::missionFuel)},
                            {labels.at(1), m_oxygen, QColor::fromRgba(ArcadeColour::missionOxygen)},
                            {labels.at(2), m_accuracy, QColor::fromRgba(ArcadeColour::missionAccuracy)}};
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    int x = 12;
    for (const Gauge &gauge : gauges) {
        // Each gauge is 74 wide with a gap of 12, hence the step of 86: the bars start at 12, 98
        // and 184, and the last ends at 258, before the labels' margin.
        const QRectF bar(x, 12, 74, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(roleAt(ArcadeColour::veil, 40));
        painter.drawRoundedRect(bar, 3, 3);
        painter.setBrush(gauge.colour);
        // Painted over the full-width track, so the rest of it stays visible: a value of 0.5 fills
        // 37 of the 74 points.
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * gauge.value, bar.height()), 3, 3);
        painter.setPen(QColor::fromRgba(ArcadeColour::hudLabel));
        painter.drawText(QRectF(x, 20, 74, 14), Qt::AlignLeft | Qt::AlignTop, gauge.label);
        x += 86;
    }
}

#include "moc_rocket_view.cpp"
