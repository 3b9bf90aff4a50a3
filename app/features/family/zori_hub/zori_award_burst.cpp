/*
 * Counts an award up to its final number while painted stars fly outward, both driven by one
 * value, m_t, that runs from 0 to 1. The constructor builds the labels, then either starts a
 * periodic timer or goes straight to the end state through finish(). tick() derives m_t from the
 * monotonic clock, and update_() writes the number and repaints the overlay, which reads the same
 * value back through progress().
 */
#include "features/family/zori_hub/zori_award_burst.h"

#include "kit/zori/zori_accessible.h"
#include "kit/zori/zori_icons.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A hundred frames over the flight.
constexpr std::chrono::microseconds kZabFrame{17000};

// The painted stars: hidden from accessibility, transparent for the mouse.
class ZabParticles : public QWidget
{
public:
    ZabParticles(const ZoriAwardBurst *burst, QWidget *parent) : QWidget(parent), m_burst(burst)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Keeps no state of its own: progress is read again at each paint. Before the first tick and
    // after the end the offsets are empty, so nothing is drawn.
    void paintEvent(QPaintEvent *) override
    {
        const double t = m_burst->progress();
        const QList<QPointF> offsets = ZoriAwardBurst::particleOffsets(t, width());
        if (offsets.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stars fade evenly as they fly: at t = 0.25 they are painted at 0.75 opacity, close to
        // the end almost at zero.
        painter.setOpacity(1.0 - t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ZoriColour::softLilac));
        const QPointF centre = rect().center();
        for (const QPointF &offset : offsets) {
            // A four-pointed star: points at radius 6, the waist at radius 2.
            QPainterPath star;
            for (int i = 0; i < 8; ++i) {
                const double radius = i % 2 == 0 ? 6.0 : 2.0;
                // Steps of 45 degrees starting at -90, which points up because y grows downward: i
                // = 0 gives (0, -6), i = 1 about (1.4, -1.4), i = 2 gives (6, 0).
                const double angle = i * std::numbers::pi / 4.0 - std::numbers::pi / 2.0;
                const QPointF point = centre + offset + QPointF(radius * std::cos(angle), radius * std::sin(angle));
                if (i == 0)
                    star.moveTo(point);
                else
                    star.lineTo(point);
            }
            star.closeSubpath();
            painter.drawPath(star);
        }
    }

private:
    const ZoriAwardBurst *m_burst;
};

} // namespace

ZoriAwardBurst::ZoriAwardBurst(int stars, bool animate, bool af, QWidget *parent, TimerFactory &timers)
    : QWidget(parent), m_stars(stars), m_af(af), m_timers(timers)
{
    setObjectName(QStringLiteral("zori-award-burst"));
    // A deep purple card with a light purple border.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(lookSheet(QStringLiteral(
        "#zori-award-burst { background: %zori.awardBurst%; border: 1px solid %zori.softLilac%; border-radius: 22px; }"
        "#zori-award-burst QLabel { color: %zori.awardBurstText%; background: transparent; border: none; }")));
    // The whole burst is one live region naming the final amount; what it draws is not read.
    setAccessibleName(liveText());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    auto *icon = new QLabel(this);
    icon->setPixmap(zoriIcon(QStringLiteral("sparkle")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("zori-award-number"));
    m_number->setAlignment(Qt::AlignCenter);
    QFont large = m_number->font();
    large.setPointSizeF(large.pointSizeF() * 2.0);
    large.setBold(true);
    m_number->setFont(large);
    const auto text = [af](const char *english, const char *afrikaans) {
        return QString::fromUtf8(af ? afrikaans : english);
    };
    // The wording follows `animate` alone. With reduced motion the number appears at once, but the
    // line still says that it was just earned.
    auto *line = new QLabel(animate ? text("Earned · safely saved", "Verdien · veilig gestoor")
                                    : text("Mission reward already saved", "Missiebeloning reeds gestoor"),
                            this);
    line->setObjectName(QStringLiteral("zori-award-line"));
    auto *shop = new QLabel(text("Your Team planet · My Team’s shop", "Jou Spanplaneet · My Span se winkel"), this);
    shop->setObjectName(QStringLiteral("zori-award-shop"));
    auto *revez = new QLabel(text("Revez stays your Zoralune currency.", "Revez bly jou Zoralune-geldeenheid."), this);
    revez->setObjectName(QStringLiteral("zori-award-revez"));
    layout->addWidget(icon);
    for (QLabel *label : {m_number, line, shop, revez}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // Created after the labels so that it is stacked above them, and left out of the layout:
    // update_() gives it the card's whole area.
    m_particles = new ZabParticles(this, this);
    markDecorativeParts({icon, m_number, line, shop, revez, m_particles});

    const auto clock = m_timers.monotonicSource();
    m_started = clock();
    if (!animate || ReducedMotion::enabled() || QAccessible::isActive())
        finish();
    else
        m_timer = m_timers.periodic(kZabFrame, [this] { tick(); });
    // Needs m_number and m_particles to exist. Shows "+0 Reduz" when the count is about to run,
    // the final number otherwise.
    update_();
    // Sent once. The name already holds the final amount, so the running count causes no further
    // announcements.
    QAccessibleEvent shown(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&shown);
}

ZoriAwardBurst::~ZoriAwardBurst() = default;

// Fast at first, slow at the end; input outside 0 to 1 is clamped. For t = 0.5 the rest is 0.5, so
// the result is 1 - 0.125 = 0.875.
double ZoriAwardBurst::easeOutCubic(double t)
{
    const double rest = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - rest * rest * rest;
}

// With 40 stars and m_t = 0.5 this is 40 × 0.875 = 35. At m_t = 1 it is exactly m_stars.
int ZoriAwardBurst::shownStars() const
{
    return int(std::lround(m_stars * easeOutCubic(m_t)));
}

QString ZoriAwardBurst::liveText() const
{
    return QString::number(m_stars) + (m_af ? QStringLiteral(" Reduz verdien") : QStringLiteral(" Reduz earned"));
}

QList<QPointF> ZoriAwardBurst::particleOffsets(double t, double width)
{
    QList<QPointF> offsets;
    if (t <= 0.0 || t >= 1.0)
        return offsets;
    // Starts 14 px from the centre and grows with t; the reach stops growing at widths above about
    // 314 px. For width 300 and t = 0.5: 0.5 × 129 + 14 = 78.5.
    const double distance = t * std::min(width * 0.43, 135.0) + 14.0;
    for (int i = 0; i < kParticles; ++i) {
        const double angle = i * 2.0 * std::numbers::pi / kParticles;
        offsets.append(QPointF(distance * std::cos(angle), distance * std::sin(angle)));
    }
    return offsets;
}

void ZoriAwardBurst::tick()
{
    // Checked again at each tick, so a setting turned on in mid-flight ends the animation at the
    // next frame.
    if (ReducedMotion::enabled() || QAccessible::isActive()) {
        finish();
        update_();
        return;
    }
    // Progress comes from the elapsed time, not from a count of ticks, so late or dropped ticks do
    // not lengthen the flight. After 425 ms m_t is 425000 / 1700000 = 0.25.
    const auto elapsed = m_timers.monotonicSource()() - m_started;
    m_t = std::clamp(double(elapsed.count()) / double(std::chrono::microseconds(kDuration).count()), 0.0, 1.0);
    if (m_t >= 1.0)
        finish();
    update_();
}

void ZoriAwardBurst::finish()
{
    m_t = 1.0;
    m_timer.reset();
}

void ZoriAwardBurst::update_()
{
    m_number->setText(QStringLiteral("+") + QString::number(shownStars()) + QStringLiteral(" Reduz"));
    // Set again at each update, so the overlay follows a card whose size changes during the
    // flight.
    m_particles->setGeometry(rect());
    m_particles->update();
}
