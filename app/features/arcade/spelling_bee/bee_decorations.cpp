/*
 * Paints and lays out the bee screen's mascot, panel, chip and row of word hexagons. Mascot state
 * changes go through updateMotion(), which alone creates or destroys the looping animation; its
 * ticks only request a repaint, and paintEvent() derives lift, turn and bar heights from motion().
 * The trail gets a whole round through setRound(), which matches the number of cells to the words,
 * hands each cell its state and then positions the row. Each cell runs its own colour fade and
 * paints itself inside the shared hexagon outline.
 */
#include "features/arcade/spelling_bee/bee_decorations.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/ui/reduced_motion.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace bc = bee_colours;

// --- HexClipper ------------------------------------------------------------------------------------

QPainterPath HexClipper::path(const QSizeF &box)
{
    // The side corners sit a quarter and three quarters down, so the shape stretches with the box.
    // A 46 by 51.52 box has its points at (23, 0) and (23, 51.52) and its right side running from
    // y 12.88 to 38.64.
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath hexagon;
    hexagon.moveTo(w / 2, 0);
    hexagon.lineTo(w, h / 4);
    hexagon.lineTo(w, 3 * h / 4);
    hexagon.lineTo(w / 2, h);
    hexagon.lineTo(0, 3 * h / 4);
    hexagon.lineTo(0, h / 4);
    hexagon.closeSubpath();
    return hexagon;
}

// --- BeeMascot -------------------------------------------------------------------------------------

BeeMascot::BeeMascot(int size, bool talking, QWidget *parent) : QWidget(parent), m_size(size), m_talking(talking)
{
    // The picture and glow use the upper square of size by size; the extra 18 makes room for the
    // bars. The tallest bar is 27, so it reaches up to 9 into the square.
    setFixedSize(size, size + 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: nothing for assistive technology.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    // She starts in the foreground and follows the app's lifecycle notices from then on.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            m_foreground = state == Qt::ApplicationActive;
            updateMotion();
        });
    }
    updateMotion();
}

BeeMascot::~BeeMascot()
{
    // The animation is a child object, so QObject's destructor deletes it later; stopping it here
    // ends the ticks first.
    if (m_animation)
        m_animation->stop();
}

const QImage &BeeMascot::picture()
{
    // Decoded once per process on first use and shared by every mascot. A failed load is kept too:
    // the null image stays, and paintEvent() then leaves the picture out.
    static const QImage decoded = [] {
        QByteArray bytes;
        try {
            bytes = AssetManifestCache::loadAsset(QStringLiteral("assets/images/zoralune/yarla.png"));
        } catch (...) {
            return QImage();
        }
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Setting the scaled size before read() yields a picture 384 wide in the same proportions:
        // 1000 by 800 becomes 384 by 307. The lower bound of 1 stops a very flat picture from
        // rounding to no height. If the size can't be read in advance, the picture is decoded
        // unscaled.
        const QSize full = reader.size();
        if (full.isValid() && full.width() > 0)
            reader.setScaledSize(QSize(kPictureWidth, std::max(1, full.height() * kPictureWidth / full.width())));
        return reader.read();
    }();
    return decoded;
}

void BeeMascot::setTalking(bool talking)
{
    if (m_talking == talking)
        return;
    m_talking = talking;
    updateMotion();
    // Needed even when no motion starts or stops, because the glow's strength and the presence of
    // bars also depend on talking.
    update();
}

void BeeMascot::setAnimationsEnabled(bool enabled)
{
    m_animationsEnabled = enabled;
    updateMotion();
}

void BeeMascot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reduced motion is read only inside updateMotion(), so showing the widget again picks up a
    // setting that has changed since.
    updateMotion();
}

void BeeMascot::updateMotion()
{
    // All four conditions must hold. Calling this repeatedly is harmless: a running animation is
    // left alone and a missing one is not stopped twice.
    const bool run = m_foreground && m_talking && m_animationsEnabled && !ReducedMotion::enabled();
    if (!run) {
        if (m_animation) {
            m_animation->stop();
            delete m_animation;
            // Must be cleared after the delete, since moving(), the destructor and the next call
            // all test this pointer.
            m_animation = nullptr;
            update();
        }
        return;
    }
    if (m_animation)
        return; // a running motion is not restarted
    // 0 → 2 over two periods: t rises on the first half and falls on the second.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2 * kMotionMs);
    // Loops until stopped. The wrap from 2 back to 0 doesn't jump, because motion() maps both ends
    // to 0.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_animation->start();
}

bool BeeMascot::moving() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

qreal BeeMascot::motion() const
{
    // At rest t is 0.5, which gives a lift of 8, the top of the bob, and a turn of 0.
    if (!moving())
        return 0.5;
    const qreal v = m_animation->currentValue().toReal();
    // Folds the 0 to 2 run into a rise and a fall: 0.4 stays 0.4, while 1.5 becomes 0.5.
    return v <= 1 ? v : 2 - v;
}

qreal BeeMascot::lift() const
{
    // Zero at t = 0 and t = 1 and 8 pixels at t = 0.5, so one 6-second loop holds two bobs.
    return 8 * std::sin(std::numbers::pi * motion());
}

qreal BeeMascot::turn() const
{
    // Runs from 0.025 to -0.025 radians as t goes from 0 to 1, about 1.4 degrees either way.
    return (0.5 - motion()) * 0.05;
}

QList<qreal> BeeMascot::barHeights() const
{
    QList<qreal> heights;
    if (!m_talking)
        return heights;
    // Each bar is one radian ahead of the one before, so heights differ along the row and stay
    // between 7 and 27. While she talks without moving, t is 0.5 and the bars stand still at
    // uneven heights; the first is about 23.6.
    const qreal t = motion();
    for (int i = 0; i < kBars; ++i)
        heights.append(7 + 10 * (std::sin(14 * t + i) + 1));
    return heights;
}

void BeeMascot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(m_size / 2.0, m_size / 2.0);

    const qreal glow = 0.4 * m_size;
    QRadialGradient gradient(centre, glow);
    QColor gold(bc::kGold);
    gold.setAlphaF(m_talking ? 0.3 : 0.13);
    gradient.setColorAt(0, gold);
    gradient.setColorAt(1, roleAt(ArcadeColour::gold, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, glow, glow);

    const QImage &image = picture();
    if (!image.isNull()) {
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
        painter.save();
        // The origin moves to the picture's raised centre before rotating, so she turns about her
        // own middle. QPainter wants degrees, hence the conversion from turn()'s radians.
        painter.translate(centre.x(), centre.y() - lift());
        painter.rotate(turn() * 180 / std::numbers::pi);
        painter.drawImage(QRectF(-fitted.width() / 2, -fitted.height() / 2, fitted.width(), fitted.height()), image);
        painter.restore();
    }

    const QList<qreal> bars = barHeights();
    if (bars.isEmpty())
        return;
    const qreal rowWidth = kBars * 10.0;
    // Each bar takes a 10-pixel slot, 4 of bar and 6 of space; starting 3 in leaves 3 at both ends
    // of the 90-pixel row.
    qreal x = (width() - rowWidth) / 2 + 3;
    painter.setBrush(QColor(bc::kGold));
    for (const qreal height : bars) {
        // Bars stand on the widget's bottom edge. The loop variable hides the height() method, so
        // this-> is required.
        painter.drawRoundedRect(QRectF(x, this->height() - height, 4, height), 4, 4);
        x += 10;
    }
}

// --- BeePanel and BeeChip --------------------------------------------------------------------------

BeePanel::BeePanel(QWidget *child, std::optional<QColor> accent, QWidget *parent) : QWidget(parent), m_accent(accent)
{
    auto *layout = new QVBoxLayout(this);
    // No margins here, so the inner panel's padding is the only spacing around the child.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SpacePanel(child, 24, std::nullopt, accent, this));
}

BeeChip::BeeChip(const QString &icon, const QString &label, const QColor &colour, QWidget *parent)
    : QFrame(parent), m_colour(colour)
{
    setObjectName(QStringLiteral("beeChip"));
    const QString rgb = QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    // Both rules are tied to the object name, so the chip's border and tint don't spread to its
    // labels. The background and border use the colour at 0.1 and 0.22 opacity, the text uses it
    // as an opaque #rrggbb.
    setStyleSheet(QStringLiteral("#beeChip { background: rgba(%1,0.1); border: 1px solid rgba(%1,0.22); border-radius: 14px; }"
                                 "#beeChip QLabel { color: %2; background: transparent; border: none; }")
                      .arg(rgb, colour.name()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(7);
    auto *iconLabel = new QLabel(icon, this);
    QFont iconFont = iconLabel->font();
    iconFont.setPixelSize(16);
    iconLabel->setFont(iconFont);
    iconLabel->setAccessibleName(QString());
    layout->addWidget(iconLabel);
    m_label = new QLabel(label, this);
    // Shows the label literally, so characters such as < are not taken as rich text.
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(12);
    font.setBold(true);
    m_label->setFont(font);
    layout->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString BeeChip::text() const
{
    return m_label->text();
}

// --- BeeFlightTrail --------------------------------------------------------------------------------

class BeeFlightTrail::Cell : public QWidget
{
public:
    explicit Cell(QWidget *parent) : QWidget(parent)
    {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kFillMs);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_fill = value.value<QColor>();
            update();
        });
    }

    void present(int number, bool answered, bool correct, bool current)
    {
        m_number = number;
        m_answered = answered;
        m_correct = correct;
        m_current = current;
        // Answered wins over current: a word just answered while the round still points at it
        // turns mint or peach, not gold.
        const QColor target = answered ? QColor(correct ? bc::kMint : bc::kPeach) : current ? QColor(bc::kGold) : QColor(bc::kDimHexagon);
        const QString state = answered ? (correct ? QStringLiteral("correct") : QStringLiteral("practise"))
                              : current ? QStringLiteral("current")
                                        : QStringLiteral("upcoming");
        setAccessibleName(QStringLiteral("Word %1, %2").arg(number).arg(state));
        // An invalid target means the cell has never been presented, so it takes its colour at
        // once instead of fading in.
        if (!m_target.isValid()) {
            m_fill = target;
        } else if (target != m_target) {
            m_fade->stop();
            // Starts from the colour showing now, which may be halfway through an earlier fade, so
            // the fill doesn't jump. An unchanged target leaves a running fade alone.
            m_fade->setStartValue(m_fill);
            m_fade->setEndValue(target);
            m_fade->start();
        }
        m_target = target;
        update();
    }

    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF box = size();
        painter.setClipPath(HexClipper::path(box));
        painter.fillRect(rect(), m_fill);
        const qreal w = box.width();
        if (m_answered) {
            // The stroke scales with the cell, about 3.3 at a width of 46, but never drops below
            // 1.5 so the icon stays visible in small cells.
            QPen pen(QColor(bc::kInk), std::max<qreal>(1.5, w / 14));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A centred square half the cell's width; a 46 by 52 cell gives a 23-pixel square at
            // (11.5, 14.5).
            const QRectF icon(w / 4, box.height() / 2 - w / 4, w / 2, w / 2);
            if (m_correct) {
                QPainterPath tick;
                tick.moveTo(icon.left() + icon.width() * 0.1, icon.center().y());
                tick.lineTo(icon.left() + icon.width() * 0.4, icon.bottom() - icon.height() * 0.15);
                tick.lineTo(icon.right() - icon.width() * 0.05, icon.top() + icon.height() * 0.2);
                painter.drawPath(tick);
            } else {
                QPainterPath heart;
                const QPointF top(icon.center().x(), icon.top() + icon.height() * 0.3);
                // Drawn as an outline from the bottom tip up the left side to the notch, then down
                // the mirrored right side.
                heart.moveTo(icon.center().x(), icon.bottom());
                heart.cubicTo(icon.left(), icon.center().y(), icon.left() + icon.width() * 0.1, icon.top(), top.x(), top.y());
                heart.cubicTo(icon.right() - icon.width() * 0.1, icon.top(), icon.right(), icon.center().y(), icon.center().x(),
                              icon.bottom());
                painter.drawPath(heart);
            }
            return;
        }
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, int(w * 0.36)));
        painter.setFont(font);
        painter.setPen(QColor(m_current ? bc::kInk : bc::kMuted));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    QVariantAnimation *m_fade = nullptr;
    QColor m_fill;
    QColor m_target;
    int m_number = 0;
    bool m_answered = false;
    bool m_correct = false;
    bool m_current = false;
};

BeeFlightTrail::BeeFlightTrail(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Cells shrink with the row's width, so the height a layout should give depends on the width
    // it offers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BeeFlightTrail::setRound(const BeeRound &round)
{
    const int count = int(round.words.size());
    // Existing cells are kept and only the end of the row grows or shrinks, which lets a cell fade
    // from its previous colour.
    while (m_cells.size() > count)
        delete m_cells.takeLast();
    while (m_cells.size() < count) {
        auto *cell = new Cell(this);
        // A child added to a parent that is already visible stays hidden until shown.
        cell->show();
        m_cells.append(cell);
    }
    for (int i = 0; i < count; ++i) {
        const bool answered = i < round.answers.size();
        // Answers are matched to words by position, and testing answered first keeps the lookup
        // within the list.
        m_cells.at(i)->present(i + 1, answered, answered && round.answers.at(i).correct, i == round.index);
    }
    // A new word count need not resize the trail, so resizeEvent() can't be relied on to position
    // the cells. The layout is then told that the size hints may have changed.
    place();
    updateGeometry();
}

QSizeF BeeFlightTrail::cellSize(qreal width, int count)
{
    // Avoids dividing by zero. A default QSizeF is -1 by -1, so heightForWidth() returns -1 for an
    // empty trail.
    if (count <= 0)
        return {};
    // Shares out what the gaps leave, between 0 and 46 per cell. Ten words in 300 pixels get (300
    // - 54) / 10 = 24.6 each; in 600 they would get 54.6 and are held at 46.
    const qreal w = std::max<qreal>(0, std::min(kMostCell, (width - kGap * (count - 1)) / count));
    return {w, 1.12 * w};
}

QSizeF BeeFlightTrail::cellSize() const
{
    return cellSize(width(), cellCount());
}

QString BeeFlightTrail::cellLabel(int index) const
{
    // The index must lie between 0 and cellCount() - 1; cellFill() has the same requirement.
    return m_cells.at(index)->accessibleName();
}

QColor BeeFlightTrail::cellFill(int index) const
{
    return m_cells.at(index)->fill();
}

int BeeFlightTrail::heightForWidth(int width) const
{
    const QSizeF cell = cellSize(width, cellCount());
    // Rounds up so the lower points are not cut off: 27.55 becomes 28.
    return int(std::ceil(cell.height()));
}

QSize BeeFlightTrail::sizeHint() const
{
    const int count = cellCount();
    // The width at which cells reach full size: ten words need 460 + 54 = 514, with a height of
    // 52.
    const int width = int(count * kMostCell + kGap * std::max(0, count - 1));
    return {width, heightForWidth(width)};
}

void BeeFlightTrail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void BeeFlightTrail::place()
{
    const QSizeF cell = cellSize();
    const int count = cellCount();
    const qreal rowWidth = count * cell.width() + kGap * std::max(0, count - 1);
    // Centres the row once cells have stopped growing: ten words in 600 pixels start at x = 43.
    qreal x = (width() - rowWidth) / 2;
    for (Cell *c : std::as_const(m_cells)) {
        // Only the rectangle is widened to whole pixels while x stays fractional, so rounding
        // doesn't build up along the row.
        c->setGeometry(QRectF(x, 0, cell.width(), cell.height()).toAlignedRect());
        x += cell.width() + kGap;
    }
}
