/*
 * Works out and paints a burst of steam that stays fixed to the chimney of a picture scaled into a
 * canvas. A change in the ride count restarts an animation whose value runs from 0 to 1; that
 * value decides which puffs are live, and painting blurs and blends them one by one. The puffs are
 * placed through ticketPictureRect, so code that draws the picture has to use the same canvas size
 * and fit, or the steam leaves the chimney.
 */
#include "features/lessons/player/presentation/ticket_train_steam.h"

#include "kit/ui/gaussian_blur.h"
#include "kit/ui/reduced_motion.h"

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Both constants are in picture pixels; the functions below multiply them by the picture's scale.
constexpr QSizeF kSteamDesignSize(1536, 1024);
constexpr QPointF kSteamChimney(1030, 458);

} // namespace

QRectF ticketPictureRect(QSizeF canvas, TicketPictureFit fit)
{
    if (canvas.isEmpty())
        return {};
    // Covering takes the larger ratio so that no gap is left. A 768×1024 canvas gives 0.5 by width
    // and 1 by height: fitWidth yields 768×512 with its top at 512, cover yields 1536×1024 with
    // its left edge at -384.
    const double s = fit == TicketPictureFit::fitWidth
                         ? canvas.width() / kSteamDesignSize.width()
                         : std::max(canvas.width() / kSteamDesignSize.width(), canvas.height() / kSteamDesignSize.height());
    const QSizeF size = kSteamDesignSize * s;
    return QRectF(QPointF((canvas.width() - size.width()) / 2, canvas.height() - size.height()), size);
}

std::vector<SteamPuff> ticketSteamPuffs(double t, QSizeF canvas, TicketPictureFit fit)
{
    std::vector<SteamPuff> puffs;
    if (!(t > 0 && t < 1) || canvas.isEmpty())
        return puffs;
    const QRectF picture = ticketPictureRect(canvas, fit);
    const double s = picture.width() / kSteamDesignSize.width();
    const double x0 = picture.left() + kSteamChimney.x() * s;
    const double y0 = picture.top() + kSteamChimney.y() * s;
    for (int i = 0; i < 10; ++i) {
        // Puff i starts 0.045·i into the burst and lives for 0.55 of it. The last, i = 9, runs
        // from 0.405 to 0.955, so the steam has gone before t reaches 1. At t = 0.5 the first is
        // at c ≈ 0.91 and the last at c ≈ 0.17.
        const double c = (t - 0.045 * i) / 0.55;
        if (!(c > 0 && c < 1))
            continue;
        const double x = x0 + (-105 * c + 14 * std::sin(5 * c + i)) * s;
        const double y = y0 - 250 * c * s;
        const double r = (48 * c + 12) * s;
        SteamPuff puff;
        puff.index = i;
        puff.opacity = std::sin(M_PI * c) * 0.78;
        puff.blurSigma = 3 * s;
        puff.circles = {SteamCircle{QPointF(x, y), r}, SteamCircle{QPointF(x - 0.65 * r, y + 0.18 * r), 0.65 * r},
                        SteamCircle{QPointF(x + 0.6 * r, y + 0.1 * r), 0.72 * r}};
        puffs.push_back(puff);
    }
    return puffs;
}

void SteamPainter::paint(QPainter &painter, QSizeF canvas) const
{
    const std::vector<SteamPuff> puffs = ticketSteamPuffs(m_t, canvas, m_fit);
    if (puffs.empty())
        return;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), canvas));
    for (const SteamPuff &puff : puffs) {
        // Each puff is blurred on its own small image: the blur reaches about three sigmas out.
        QRectF bounds;
        for (const SteamCircle &circle : puff.circles)
            bounds |= QRectF(circle.centre - QPointF(circle.radius, circle.radius), QSizeF(2 * circle.radius, 2 * circle.radius));
        const double margin = std::ceil(3 * puff.blurSigma) + 1;
        const QRect area = bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
        if (area.isEmpty())
            continue;
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter puffPainter(&image);
            puffPainter.setRenderHint(QPainter::Antialiasing);
            puffPainter.setPen(Qt::NoPen);
            puffPainter.setBrush(Qt::white);
            puffPainter.translate(-area.topLeft());
            for (const SteamCircle &circle : puff.circles)
                puffPainter.drawEllipse(circle.centre, circle.radius, circle.radius);
        }
        // The circles are merged in solid white first and faded once here, so their overlaps don't
        // show as denser spots.
        painter.setOpacity(puff.opacity);
        painter.drawImage(area.topLeft(), gaussianBlurred(image, puff.blurSigma));
    }
    painter.restore();
}

TicketTrainSteam::TicketTrainSteam(int completedRides, TicketPictureFit fit, QWidget *parent)
    : QWidget(parent)
    , m_rides(completedRides)
    , m_fit(fit)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

// A different count, even a lower one, starts a burst; the constructor only stores its count, so a
// fresh widget is still.
void TicketTrainSteam::setCompletedRides(int completedRides)
{
    if (completedRides == m_rides)
        return;
    m_rides = completedRides;
    burst();
}

void TicketTrainSteam::setFit(TicketPictureFit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
}

bool TicketTrainSteam::isRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void TicketTrainSteam::burst()
{
    if (ReducedMotion::enabled()) {
        if (m_animation)
            m_animation->stop();
        m_t = 0;
        update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kBurstMs);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_t = value.toDouble();
            update();
        });
    }
    // start() does nothing on a running animation, so a burst still under way has to be stopped
    // for the new one to begin at 0.
    m_animation->stop();
    m_t = 0;
    ++m_bursts;
    m_animation->start();
}

void TicketTrainSteam::paintEvent(QPaintEvent *)
{
    if (!(m_t > 0 && m_t < 1))
        return;
    QPainter painter(this);
    SteamPainter(m_t, m_fit).paint(painter, QSizeF(size()));
}

#include "moc_ticket_train_steam.cpp"
