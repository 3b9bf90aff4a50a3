/*
 * Draws a card on which an XP amount counts up while stars fly outward. The first show event
 * starts a single animation, and each of its values goes through setProgress, which updates the
 * text and hands the same progress to a star layer stacked over the card. The stars move linearly
 * with that progress, while the number follows an ease-out curve. When motion is reduced, the
 * burst jumps straight to progress 1, where the full number stands and no stars are painted. An
 * amount below 1 builds no children, so the later methods test the amount or the child pointers
 * before using them.
 */
#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"

#include "kit/ui/reduced_motion.h"
#include "kit/ui/screen_reader_hidden.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Built on first use and then shared. The segment starts at the implicit point (0, 0) and ends at
// (1, 1), so the count begins at zero and lands on the full amount.
const QEasingCurve &easeOutCubic()
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
        return bezier;
    }();
    return curve;
}

// The star layer over the card: paints only when its progress changes.
class MintStarLayer : public QWidget
{
public:
    explicit MintStarLayer(QWidget *parent) : QWidget(parent)
    {
        // The layer covers the whole card, so mouse events must pass through it to what lies
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hideFromScreenReaders(this);
    }

    void setProgress(qreal t)
    {
        // Compares by value with the last painter, so setting the same progress twice schedules no
        // second repaint.
        const MintStarPainter next(t);
        if (!next.shouldRepaint(m_painter))
            return;
        m_painter = next;
        update();
    }

    const MintStarPainter &painter() const { return m_painter; }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        m_painter.paint(painter, QSizeF(size()));
    }

private:
    MintStarPainter m_painter;
};

} // namespace

qreal MintStarPainter::distance(qreal progress, qreal width)
{
    // Stars start 12 px out and travel 42% of the width, capped at 125 px. For width 200 at
    // progress 0.5 this gives 12 + 0.5 × 84 = 54; the cap takes over from a width of about 298.
    return 12 + progress * std::min(0.42 * width, 125.0);
}

qreal MintStarPainter::opacity(qreal progress)
{
    return std::clamp(1 - progress, 0.0, 1.0);
}

void MintStarPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const qreal t = m_progress;
    // Both end states paint nothing, so the card is bare of stars before the flight and after it.
    if (t <= 0 || t >= 1)
        return;
    QColor mint = QColor::fromRgba(kMint);
    mint.setAlphaF(float(opacity(t)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mint, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(mint);
    const QPointF centre(size.width() / 2, size.height() / 2);
    const qreal d = distance(t, size.width());
    for (int i = 0; i < 10; ++i) {
        // Steps of 36 degrees; subtracting a quarter turn puts star 0 straight up, because y grows
        // downwards.
        const qreal a = i * 2 * M_PI / 10 - M_PI / 2;
        const QPointF direction(std::cos(a), std::sin(a));
        // A tail 18 px long trails each star towards the centre. Just after the start, d is near
        // 12, so the inner end lies about 6 px beyond the centre on the opposite side.
        painter.drawLine(centre + (d - 18) * direction, centre + d * direction);
        const QPointF tip = centre + d * direction;
        QPainterPath star;
        for (int j = 0; j < 10; ++j) {
            const qreal b = j * M_PI / 5 - M_PI / 2;
            // Ten corners alternating between an outer and an inner radius make a five-pointed
            // star.
            const qreal r = j % 2 == 0 ? 5.5 : 2.2;
            const QPointF corner = tip + r * QPointF(std::cos(b), std::sin(b));
            if (j == 0)
                star.moveTo(corner);
            else
                star.lineTo(corner);
        }
        star.closeSubpath();
        painter.fillPath(star, mint);
    }
    painter.restore();
}

ArcadePracticeXpBurst::ArcadePracticeXpBurst(qint64 xp, bool afrikaans, QWidget *parent, int flightMs)
    : QWidget(parent), m_xp(xp), m_afrikaans(afrikaans), m_flightMs(flightMs)
{
    setObjectName(QStringLiteral("practiceXpBurst"));
    // Returning here leaves m_visual, m_text and m_stars null, which is the state the other
    // methods guard against.
    if (m_xp < 1) {
        setFixedSize(0, 0);
        return;
    }
    // The name carries the final amount from the start, so it doesn't change with every step of
    // the count.
    setAccessibleName(QStringLiteral("+%1 %2").arg(m_xp).arg(label()));
    m_visual = new QWidget(this);
    m_visual->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(m_visual);
    row->setContentsMargins(16, 22, 16, 22);
    row->setSpacing(10);
    row->addStretch();
    auto *sparkle = new QLabel(QStringLiteral("✦"), m_visual);
    sparkle->setTextFormat(Qt::PlainText);
    m_text = new QLabel(m_visual);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    QFont font = m_text->font();
    font.setPixelSize(22);
    font.setWeight(QFont::ExtraBold);
    m_text->setFont(font);
    sparkle->setFont(font);
    QPalette mint = m_text->palette();
    mint.setColor(QPalette::WindowText, QColor::fromRgba(kMint));
    m_text->setPalette(mint);
    sparkle->setPalette(mint);
    row->addWidget(sparkle);
    row->addWidget(m_text);
    row->addStretch();
    hideFromScreenReaders(m_visual);
    hideFromScreenReaders(sparkle);
    hideFromScreenReaders(m_text);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_visual);
    // Kept out of the layout so that it can overlap the card; resizeEvent gives it its geometry.
    m_stars = new MintStarLayer(this);
    // Needs the label and the star layer to exist already; it writes the opening "+0" text.
    setProgress(0);
}

bool ArcadePracticeXpBurst::reduced() const
{
    return m_xp < 1 || ReducedMotion::enabled() || QAccessible::isActive();
}

QString ArcadePracticeXpBurst::label() const
{
    return m_afrikaans ? QStringLiteral("oefen-XP") : QStringLiteral("practice XP");
}

qreal ArcadePracticeXpBurst::ease(qreal t)
{
    return easeOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0));
}

qint64 ArcadePracticeXpBurst::shownNumber() const
{
    // With 40 XP at progress 0.5 the curve gives about 0.875, so 35 is shown.
    return qint64(std::llround(double(m_xp) * ease(m_progress)));
}

const MintStarPainter &ArcadePracticeXpBurst::starPainter() const
{
    // The method returns a reference, so an empty burst needs a painter that outlives the call.
    static const MintStarPainter none;
    return m_stars ? static_cast<MintStarLayer *>(m_stars)->painter() : none;
}

int ArcadePracticeXpBurst::starPaints() const
{
    return m_stars ? static_cast<MintStarLayer *>(m_stars)->paints : 0;
}

QSize ArcadePracticeXpBurst::sizeHint() const
{
    if (m_xp < 1)
        return QSize(0, 0);
    return m_visual->sizeHint().expandedTo(QSize(200, 0));
}

QSize ArcadePracticeXpBurst::minimumSizeHint() const
{
    return m_xp < 1 ? QSize(0, 0) : m_visual->minimumSizeHint();
}

void ArcadePracticeXpBurst::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    launch();
}

void ArcadePracticeXpBurst::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_stars)
        m_stars->setGeometry(rect());
}

void ArcadePracticeXpBurst::launch()
{
    if (m_xp < 1)
        return;
    const bool turnedDown = reduced();
    // A later show doesn't restart the flight. If motion has been reduced since, the flight is cut
    // short and the end state is set by hand, because stopping midway doesn't emit finished.
    if (m_launched) {
        if (turnedDown) {
            if (m_flight)
                m_flight->stop();
            setProgress(1);
        }
        return;
    }
    m_launched = true;
    if (turnedDown) {
        setProgress(1);
        return;
    }
    m_flight = new QVariantAnimation(this);
    m_flight->setStartValue(0.0);
    m_flight->setEndValue(1.0);
    m_flight->setDuration(m_flightMs);
    // Connected before start() so that no early value is missed. The animation keeps its default
    // linear easing; easing here as well would bend the number's curve twice.
    connect(m_flight, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(m_flight, &QVariantAnimation::finished, this, [this] { setProgress(1); });
    m_flight->start();
}

void ArcadePracticeXpBurst::setProgress(qreal t)
{
    m_progress = std::clamp(t, 0.0, 1.0);
    if (m_text)
        m_text->setText(QStringLiteral("+%1 %2").arg(shownNumber()).arg(label()));
    if (m_stars) {
        m_stars->raise();
        static_cast<MintStarLayer *>(m_stars)->setProgress(m_progress);
    }
}

void ArcadePracticeXpBurst::paintEvent(QPaintEvent *)
{
    if (m_xp < 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(kMint), 1));
    painter.setBrush(QColor::fromRgba(kCard));
    painter.drawRoundedRect(card, kRadius, kRadius);
}
