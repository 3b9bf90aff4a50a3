/*
 * Lays out and paints the closing panel of an activity, with its metric cards, accuracy bar and
 * animated mascot. The panel's constructor turns Inputs into child widgets from top to bottom,
 * skipping the parts that have no data. The score methods derive everything from the optional
 * correct and total counts, and the headline, message, cards and bar follow from them. After
 * construction only the placing of the metric cards changes, with the panel's width and the text
 * scale, while the mascot runs its own growth on first show.
 */
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "kit/ui/star_path.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/role_alpha.h"

#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kResultGap = 10;

QLabel *resultLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text so that caller-supplied strings are shown literally, markup characters
    // included.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPainterPath resultStarPath(QPointF centre, double outer, int points)
{
    return starPath(centre, outer, points, points == 4 ? 0.3 : 0.45);
}

// The accuracy under the metric cards: a rounded track filled to the accuracy.
class LessonAccuracyBar : public QWidget
{
public:
    // Expects a fraction from 0 to 1 and does not clamp it; LessonResultPanel::accuracy() does
    // that. The description gives it as a percentage, so 0.875 reads as 87.5%.
    LessonAccuracyBar(double accuracy, const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_accuracy(accuracy)
    {
        setFixedHeight(8);
        setAccessibleName(name);
        setAccessibleDescription(QString::number(accuracy * 100.0, 'f', 1) + QLatin1Char('%'));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(roleAt(LessonColour::veil, 40));
        const QRectF track = QRectF(rect());
        painter.drawRoundedRect(track, 4, 4);
        // At zero the fill is skipped and the bare track remains.
        if (m_accuracy > 0) {
            painter.setBrush(LessonLook::success());
            painter.drawRoundedRect(QRectF(0, 0, track.width() * m_accuracy, track.height()), 4, 4);
        }
    }

private:
    double m_accuracy;
};

} // namespace

ResultMetric::ResultMetric(const QString &value, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(2);
    m_value = resultLabel(value, LessonFonts::font(LessonLook::textFamily(), 30, QFont::Black, this), LessonLook::ink(), this);
    m_caption = resultLabel(caption, LessonFonts::font(LessonLook::textFamily(), 13, QFont::Bold, this), LessonLook::slate(), this);
    column->addWidget(m_value);
    column->addWidget(m_caption);
    // Joins both texts so that a card is announced as one phrase, such as "7 / 8 Correct".
    setAccessibleName(value + QLatin1Char(' ') + caption);
    // The panel gives each card its share of the width; long values wrap instead of widening it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ResultMetric::value() const { return m_value->text(); }
QString ResultMetric::caption() const { return m_caption->text(); }

void ResultMetric::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

// With a visual, the buddy picture is not loaded and no accessible name is set here. The visual is
// made a child, so it is destroyed with the mascot.
LessonResultMascot::LessonResultMascot(QWidget *visual, bool afrikaans, QWidget *parent)
    : QWidget(parent)
    , m_visual(visual)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_visual) {
        m_visual->setParent(this);
    } else {
        // A picture that fails to load must not stop the result from showing. A caught
        // AppException and data that cannot be decoded both leave m_buddy null, and paintEvent()
        // then draws a face instead.
        try {
            m_buddy = QImage::fromData(AssetManifestCache::loadAsset(QStringLiteral("assets/images/zoralune/yarla.png")));
        } catch (const AppException &) {
            m_buddy = QImage();
        }
        setAccessibleName(afrikaans ? QStringLiteral("Jou koei-leermaatjie") : QStringLiteral("Your cow learning buddy"));
    }
    // The size must be fixed before the visual is placed, because frameRect() centres the frame in
    // the widget's current rectangle.
    setFixedSize(sizeHint());
    placeVisual();
}

LessonResultMascot::~LessonResultMascot() = default;

// 196 by 176, which leaves 20 at the sides and 10 above and below the full-size frame for the
// stars that reach past its edge.
QSize LessonResultMascot::sizeHint() const { return QSize(kFrame + 40, kFrame + 20); }

// The animation deletes itself when it stops, which clears the QPointer, so null covers both not
// started and finished.
bool LessonResultMascot::isGrowing() const
{
    return m_grow && m_grow->state() == QAbstractAnimation::Running;
}

QRectF LessonResultMascot::frameRect() const
{
    const double side = kFrame * m_scale;
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// Insets the visual by 3 on each side, because a child is painted over its parent and would
// otherwise hide the ring. The mask is in the visual's own coordinates, hence its origin at 0, 0.
// At full scale the visual is a 150 by 150 circle at 23, 13.
void LessonResultMascot::placeVisual()
{
    if (!m_visual)
        return;
    const QRect inner = frameRect().adjusted(3, 3, -3, -3).toAlignedRect();
    m_visual->setGeometry(inner);
    m_visual->setMask(QRegion(QRect(QPoint(0, 0), inner.size()), QRegion::Ellipse));
}

void LessonResultMascot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_grown)
        return;
    // Marked before either path is taken, so hiding and showing the mascot again does not replay
    // the growth, with or without reduced motion.
    m_grown = true;
    if (ReducedMotion::enabled()) {
        m_scale = 1.0;
        placeVisual();
        update();
        return;
    }
    auto *grow = new QVariantAnimation(this);
    grow->setStartValue(0.88);
    grow->setEndValue(1.0);
    grow->setDuration(450);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The scale feeds frameRect(), so the child has to be moved and the painted disc, ring and
        // stars redrawn on every step.
        m_scale = value.toDouble();
        placeVisual();
        update();
    });
    m_grow = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void LessonResultMascot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeVisual();
}

// Paints from back to front: white disc, picture or face, ring, stars. A visual is a child widget
// and draws itself, so the middle step is skipped while one exists.
void LessonResultMascot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = frameRect();

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame);
    if (!m_visual) {
        const QRectF inner = frame.adjusted(3, 3, -3, -3);
        QPainterPath clip;
        clip.addEllipse(inner);
        painter.save();
        painter.setClipPath(clip);
        if (!m_buddy.isNull()) {
            // Filled to the frame: the picture covers the circle, cropped to its centre.
            const QSizeF source = m_buddy.size();
            // The larger ratio wins so that no gap is left: a 300 by 200 picture in a 150 circle
            // has ratios 0.5 and 0.75, is drawn at 225 by 150 and loses 37.5 on either side to the
            // clip.
            const double cover = std::max(inner.width() / source.width(), inner.height() / source.height());
            const QSizeF drawn = source * cover;
            painter.drawImage(QRectF(inner.center().x() - drawn.width() / 2, inner.center().y() - drawn.height() / 2,
                                     drawn.width(), drawn.height()),
                              m_buddy);
        } else {
            // Without the picture a plain friendly face keeps the frame from looking broken.
            painter.setBrush(QColor::fromRgba(LessonColour::buddyFallback));
            painter.drawEllipse(inner);
            // The face is measured in tenths of the circle so that it grows with the frame. At 150
            // wide the unit is 15, which puts the eyes 24 to each side and 12 above the centre.
            const double u = inner.width() / 10;
            painter.setBrush(LessonLook::ink());
            painter.drawEllipse(QPointF(inner.center().x() - 1.6 * u, inner.center().y() - 0.8 * u), 0.55 * u, 0.55 * u);
            painter.drawEllipse(QPointF(inner.center().x() + 1.6 * u, inner.center().y() - 0.8 * u), 0.55 * u, 0.55 * u);
            painter.setPen(QPen(LessonLook::ink(), 0.45 * u, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. Going from 200 through 270 to 340 degrees follows the lower edge and makes
            // a smile.
            painter.drawArc(QRectF(inner.center().x() - 2 * u, inner.center().y() - 0.5 * u, 4 * u, 3 * u), 200 * 16, 140 * 16);
        }
        painter.restore();
    }
    painter.setPen(QPen(LessonLook::success(), 3));
    painter.setBrush(Qt::NoBrush);
    // Half the pen width as inset keeps the whole 3-wide ring inside the frame, filling exactly
    // the border that the picture leaves free.
    painter.drawEllipse(frame.adjusted(1.5, 1.5, -1.5, -1.5));

    painter.setPen(Qt::NoPen);
    painter.setBrush(LessonLook::revezGold());
    painter.drawPath(resultStarPath(QPointF(frame.left() + 6, frame.top() + 10), 12, 4));
    painter.setBrush(LessonLook::success());
    painter.drawPath(resultStarPath(QPointF(frame.right() - 6, frame.bottom() - 10), 14, 5));
}

// Reads everything from m_inputs, since `inputs` has been moved from. The order of the blocks is
// the order on screen.
LessonResultPanel::LessonResultPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    LessonFonts::ensureRegistered();
    const bool af = m_inputs.afrikaans;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    column->addWidget(resultLabel(m_inputs.eyebrow, LessonFonts::font(LessonLook::textFamily(), 13, QFont::Bold, this),
                                  LessonLook::success(), this));
    m_mascot = new LessonResultMascot(m_inputs.visual, af, this);
    column->addWidget(m_mascot, 0, Qt::AlignHCenter);
    column->addWidget(resultLabel(headlineText(), LessonFonts::font(LessonLook::displayFamily(), 36, QFont::Bold, this),
                                  Qt::white, this));
    column->addWidget(resultLabel(messageText(), LessonFonts::font(LessonLook::textFamily(), 16, QFont::Normal, this),
                                  QColor::fromRgba(LessonColour::resultMessage), this));

    // Reward feedback takes precedence: a status text given along with it is not shown.
    if (m_inputs.rewardFeedback) {
        m_builder = new SectionRewardFeedbackBuilder(
            [af](const SectionRewardFeedback &feedback) { return SectionRewardFeedbackBuilder::standardArea(feedback, af); }, this);
        m_builder->setFeedback(m_inputs.rewardFeedback);
        column->addWidget(m_builder);
    } else if (!m_inputs.statusText.isEmpty()) {
        m_status = resultLabel(sectionRewardMessage(m_inputs.statusText, af), LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this),
                               LessonLook::success(), this);
        column->addWidget(m_status);
    }

    // A score takes precedence over a free metric. hasScore() also guarantees that both optionals
    // hold a value before they are dereferenced here.
    if (hasScore()) {
        m_metrics << new ResultMetric(QStringLiteral("%1 / %2").arg(*m_inputs.correct).arg(*m_inputs.total),
                                      af ? QStringLiteral("Korrek") : QStringLiteral("Correct"), this)
                  << new ResultMetric(accuracyText(), af ? QStringLiteral("Akkuraatheid") : QStringLiteral("Accuracy"), this);
    } else if (!m_inputs.metricValue.isEmpty()) {
        m_metrics << new ResultMetric(m_inputs.metricValue, m_inputs.metricLabel, this);
    }
    if (!m_metrics.isEmpty()) {
        m_metricGrid = new QGridLayout;
        m_metricGrid->setSpacing(kResultGap);
        column->addLayout(m_metricGrid);
        // The panel may not have its final width yet; resizeEvent() places the cards again if that
        // width calls for the other arrangement.
        placeMetrics();
    }
    if (hasScore()) {
        m_bar = new LessonAccuracyBar(accuracy(), af ? QStringLiteral("Akkuraatheid") : QStringLiteral("Accuracy"), this);
        column->addWidget(m_bar);
    }

    if (m_inputs.details) {
        m_inputs.details->setParent(this);
        column->addWidget(m_inputs.details);
    }
    if (!m_inputs.actions.isEmpty()) {
        auto *actions = new QVBoxLayout;
        actions->setSpacing(kResultGap);
        for (QWidget *action : m_inputs.actions)
            actions->addWidget(action);
        // Attaching this layout to the panel's own is what makes the action widgets children of
        // the panel.
        column->addLayout(actions);
    }
    // A panel taller than its content keeps it together at the top.
    column->addStretch(1);
}

// A total below 1 counts as no score, which keeps accuracy() from dividing by zero. 0 of 5 is
// still a score.
bool LessonResultPanel::hasScore() const
{
    return m_inputs.correct && m_inputs.total && *m_inputs.total >= 1;
}

double LessonResultPanel::accuracy() const
{
    if (!hasScore())
        return 0.0;
    // 7 of 8 gives 0.875, and a count above the total is held at 1.
    return std::clamp(static_cast<double>(*m_inputs.correct) / *m_inputs.total, 0.0, 1.0);
}

// Compares the counts themselves rather than the clamped accuracy, so 9 of 8 is not perfect
// although its accuracy is 1.
bool LessonResultPanel::isPerfect() const
{
    return hasScore() && *m_inputs.correct == *m_inputs.total;
}

// A headline that is set wins even when it is an empty string; only an unset one falls back to the
// standard texts. messageText() follows the same rule.
QString LessonResultPanel::headlineText() const
{
    if (m_inputs.headline)
        return *m_inputs.headline;
    if (isPerfect())
        return m_inputs.afrikaans ? QStringLiteral("Koei-tasties!") : QStringLiteral("Zaz-velous!");
    return m_inputs.afrikaans ? QStringLiteral("Hou aan groei!") : QStringLiteral("Keep growing!");
}

QString LessonResultPanel::messageText() const
{
    if (m_inputs.message)
        return *m_inputs.message;
    if (isPerfect())
        return m_inputs.afrikaans ? QStringLiteral("Elke antwoord reg. Mooi gekonsentreer!")
                                  : QStringLiteral("Every answer correct. Great focus!");
    return m_inputs.afrikaans ? QStringLiteral("Oefen ’n bietjie. Groei ’n bietjie. Jy kan dit doen!")
                              : QStringLiteral("A little practice. A little progress. You’ve got this!");
}

QString LessonResultPanel::accuracyText() const
{
    // One decimal, so 2 of 3 becomes 66.7%.
    return QString::number(accuracy() * 100.0, 'f', 1) + QLatin1Char('%');
}

// Puts the cards in one row, or in one column when the panel is narrow or the text is enlarged. It
// can run repeatedly, and does nothing when there are no metrics and so no grid.
void LessonResultPanel::placeMetrics()
{
    if (!m_metricGrid)
        return;
    m_sideBySide = width() >= 260 && textScaleFactor(this) <= 1.4;
    // Removing a card only frees its cell; the widget stays alive as a child of the panel and is
    // added again below.
    for (ResultMetric *metric : m_metrics)
        m_metricGrid->removeWidget(metric);
    for (int i = 0; i < m_metrics.size(); ++i) {
        if (m_sideBySide)
            m_metricGrid->addWidget(m_metrics[i], 0, i);
        else
            m_metricGrid->addWidget(m_metrics[i], i, 0);
    }
    // A grid keeps its column settings after the cards leave, so both columns are set every time.
    // Two cards side by side get stretches 1 and 1, while stacked cards or a single card get 1 and
    // 0, which gives the first column the full width.
    for (int i = 0; i < 2; ++i) {
        m_metricGrid->setColumnStretch(i, m_sideBySide && m_metrics.size() > 1 ? 1 : (i == 0 ? 1 : 0));
        m_metricGrid->setColumnMinimumWidth(i, 0);
    }
}

void LessonResultPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Must stay the same test as in placeMetrics(), which stores its result in m_sideBySide.
    // Comparing the two avoids rebuilding the grid on resizes that keep the arrangement.
    const bool wanted = width() >= 260 && textScaleFactor(this) <= 1.4;
    if (wanted != m_sideBySide)
        placeMetrics();
}

bool LessonResultPanel::event(QEvent *event)
{
    // Reacts to every dynamic property without checking its name, so the text scale is read again
    // whenever one changes. The event still goes on to QWidget.
    if (event->type() == QEvent::DynamicPropertyChange)
        placeMetrics();
    return QWidget::event(event);
}

void LessonResultPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient is in widget coordinates, so it is built on each paint to span the current
    // height.
    QLinearGradient card(0, 0, 0, height());
    card.setColorAt(0.0, QColor::fromRgba(LessonColour::darkCardTop));
    card.setColorAt(1.0, QColor::fromRgba(LessonColour::darkCardBottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(rect()), 28, 28);
}

#include "moc_lesson_result_panel.cpp"
