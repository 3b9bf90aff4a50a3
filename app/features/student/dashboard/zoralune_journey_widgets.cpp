/*
 * Provides the building blocks of the journey look: metric tiles, the reading trail with its
 * chart, small headings, and the play button with its section header. Colours depend on the view
 * mode found through the widget's dashboard scope, and the painted surfaces look it up on each
 * paint. The trail is split in three: ZoraluneReadingTrail holds the values, its chart child asks
 * for them when painting, and TrailPainter turns them into points and draws them. The section
 * header owns a journey button and moves it beside or below the text as the width changes.
 */
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/glyph_label.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrapped_label.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

bool zoraluneKitClassic(const QWidget *widget)
{
    return DashboardViewScope::of(widget).mode == DashboardViewMode::classic;
}

const QColor kTileVioletClassic = QColor::fromRgba(DashboardColour::missionTileAccentClassic);

QLabel *kitPlainLabel(const QString &text, QWidget *parent)
{
    return new WrappedLabel(text, parent);
}

// The bar under a percentage value; its fill is the tile's fraction.
class TileBar : public QWidget
{
public:
    // The fraction is used as given, so the caller must keep it between 0 and 1; the metric tile
    // clamps it first.
    TileBar(qreal fraction, QColor colour, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_colour(colour)
    {
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = m_colour;
        // The track is the fill colour at 18 percent opacity, so one colour serves both parts.
        track.setAlphaF(0.18);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 4, 4);
        painter.setBrush(m_colour);
        // At a width of 200 and a fraction of 0.75 the filled part is 150 wide.
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
    }

private:
    qreal m_fraction;
    QColor m_colour;
};

// The trail's chart, painted from its parent's values.
class TrailChart : public QWidget
{
public:
    // The trail is also the Qt parent and deletes this chart with itself, so the plain pointer
    // stays valid as long as the chart lives there.
    explicit TrailChart(ZoraluneReadingTrail *trail) : QWidget(trail), m_trail(trail) { setFixedHeight(100); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        TrailPainter::paint(painter, m_trail->values(), QRectF(rect()), m_trail->lineColour());
    }

private:
    ZoraluneReadingTrail *m_trail;
};

} // namespace

// Besides filling backgrounds, this is the colour against which zoraluneTextAccent measures its
// contrast, so a change here also shifts the accent shades in classic mode.
QColor zoraluneSurface(const QWidget *widget)
{
    return zoraluneKitClassic(widget) ? QColor::fromRgba(DashboardColour::missionTileClassic)
                                      : QColor::fromRgba(DashboardColour::missionTile);
}

// Returns the accent untouched outside classic mode. In classic mode it darkens the accent until
// its contrast with the surface reaches 4.5; an accent that already does is returned as it is.
QColor zoraluneTextAccent(const QWidget *widget, const QColor &accent)
{
    if (!zoraluneKitClassic(widget))
        return accent;
    const QColor surface = zoraluneSurface(widget);
    QColor shade = accent;
    // Each step divides the colour's brightness by 1.15, so 200 becomes about 174 and then 151.
    // The limit of 20 steps ends the loop even if the ratio is never reached.
    for (int step = 0; step < 20 && contrastRatio(shade, surface) < 4.5; ++step)
        shade = shade.darker(115);
    return shade;
}

// Stacks icon, label, value, an optional bar and an optional caption. No text colours are set
// here; paintEvent applies them.
ZoraluneMetricTile::ZoraluneMetricTile(QString value, QString label, QString caption, QString icon, QColor accent, QWidget *parent)
    : QWidget(parent), m_value(std::move(value)), m_accent(std::move(accent))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(0);
    m_icon = new GlyphLabel(icon, this);
    m_label = kitPlainLabel(label, this);
    // Labels with a row in the family copy table read their page's language.
    LanguageReread::text(m_label, [shown = m_label, label] { return FamilyCopy::of(shown).text(label); });
    // The label shows the tidied text, while m_value keeps the raw one that the bar below is
    // worked out from.
    m_valueLabel = kitPlainLabel(shownValue(), this);
    QFont labelFont = m_label->font();
    labelFont.setPixelSize(12);
    labelFont.setBold(true);
    m_label->setFont(labelFont);
    QFont valueFont(QStringLiteral("Sen"));
    valueFont.setPixelSize(32);
    valueFont.setWeight(QFont::ExtraBold);
    m_valueLabel->setFont(valueFont);
    layout->addWidget(m_icon);
    layout->addSpacing(14);
    layout->addWidget(m_label);
    layout->addSpacing(5);
    layout->addWidget(m_valueLabel);

    // Only a value ending in a percent sign gets a bar: "84%" gives 0.84 and "130%" is held at 1.
    // Text that is not a number, such as "--%", gives an empty bar.
    if (m_value.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const double number = QString(m_value).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
        // The parser also accepts words such as "nan" and "inf", and clamping would let a NaN
        // through, so the finite test comes first.
        m_barFraction = ok && std::isfinite(number) ? std::clamp(number / 100.0, 0.0, 1.0) : 0.0;
        const QColor barColour = zoraluneKitClassic(parent) ? kTileVioletClassic : m_accent;
        m_bar = new TileBar(m_barFraction, barColour, this);
        // The bar is only painted, so its name and value are given to assistive tools as text.
        m_bar->setAccessibleName(label);
        m_bar->setAccessibleDescription(m_value);
        layout->addSpacing(13);
        layout->addWidget(m_bar);
    }
    // Without a caption no label is made, which is why paintEvent tests m_caption before colouring
    // it.
    if (!caption.isEmpty()) {
        m_caption = kitPlainLabel(caption, this);
        QFont captionFont = m_caption->font();
        captionFont.setPixelSize(11);
        m_caption->setFont(captionFont);
        layout->addSpacing(12);
        layout->addWidget(m_caption);
    }
    // Keeps the content at the top when the tile is given more height than it needs.
    layout->addStretch(1);
}

// Only an exact "--" or "N/A" turns into a dash; other values are shown unchanged.
QString ZoraluneMetricTile::shownValue() const
{
    return m_value == QLatin1String("--") || m_value == QLatin1String("N/A") ? QStringLiteral("—") : m_value;
}

// The colours are looked up again on each paint, so a changed view mode shows at the next repaint.
void ZoraluneMetricTile::paintEvent(QPaintEvent *)
{
    const bool classic = zoraluneKitClassic(this);
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    setTextColour(m_label, palette.textMuted);
    setTextColour(m_valueLabel, palette.textStrong);
    setTextColour(m_icon, classic ? kTileVioletClassic : m_accent);
    if (m_caption)
        setTextColour(m_caption, palette.textMuted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(classic ? QColor::fromRgba(DashboardColour::missionLineClassic)
                                : QColor::fromRgba(DashboardColour::slate700),
                        1));
    painter.setBrush(zoraluneSurface(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
}

// Spreads the values evenly from left to right and scales heights to the largest one. For 60, 90
// and 120 in an area of 300 by 100, x is 6, 150 and 294 and y is 51, 30.5 and 10. Fewer than two
// values give no points, as there is no line to draw and n - 1 would be zero.
QList<QPointF> TrailPainter::points(const QList<int> &values, qreal width, qreal height)
{
    const qsizetype n = values.size();
    if (n < 2)
        return {};
    const int highest = *std::max_element(values.cbegin(), values.cend());
    // The lower bound of 1 avoids a division by zero when all values are 0; they then lie flat, 8
    // above the bottom.
    const qreal scale = std::clamp<qreal>(highest, 1, 1000000);
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qreal x = 6 + i * (width - 12) / qreal(n - 1);
        const qreal y = height - 8 - values.at(i) * (height - 18) / scale;
        points.append(QPointF(x, y));
    }
    return points;
}

// Draws the tinted area first, then the line, then the dots, so that each lies on top of the one
// before. The saved state is restored at the end, leaving the caller's painter as it was.
void TrailPainter::paint(QPainter &painter, const QList<int> &values, const QRectF &area, const QColor &line)
{
    const QList<QPointF> pts = points(values, area.width(), area.height());
    if (pts.isEmpty())
        return;
    painter.save();
    // The points are relative to the area's corner, so the painter is moved there first.
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(pts.first());
    for (qsizetype i = 1; i < pts.size(); ++i)
        path.lineTo(pts.at(i));
    // The filled shape is a copy that runs down to the bottom edge and closes. The line itself
    // stays open, or the stroke would also run along the sides and the bottom.
    QPainterPath fill = path;
    fill.lineTo(pts.last().x(), area.height());
    fill.lineTo(pts.first().x(), area.height());
    fill.closeSubpath();
    QColor fillColour = line;
    fillColour.setAlphaF(0.10);
    painter.fillPath(fill, fillColour);
    QPen pen(line, 2.5);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(path, pen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    for (const QPointF &point : pts)
        painter.drawEllipse(point, 4, 4);
    painter.restore();
}

ZoraluneReadingTrail::ZoraluneReadingTrail(QList<int> values, QWidget *parent) : QWidget(parent), m_values(std::move(values))
{
    // One value makes no trail, so the widget shrinks to nothing and hides, and no child or layout
    // is created.
    if (m_values.size() < 2) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(6);
    layout->addWidget(new ZoraluneEyebrow(QStringLiteral("YOUR READING TRAIL"), this));
    layout->addWidget(kitPlainLabel(QStringLiteral("Every adventure moves you forward."), this));
    layout->addWidget(kitPlainLabel(QStringLiteral("Recent reading results • words per minute"), this));
    // The chart reads the values and line colour back from this widget whenever it paints, so it
    // holds no copy of its own.
    m_chart = new TrailChart(this);
    layout->addWidget(m_chart);
    auto *ends = new QHBoxLayout();
    ends->addWidget(kitPlainLabel(QStringLiteral("%1 WPM").arg(m_values.first()), this));
    ends->addStretch(1);
    ends->addWidget(kitPlainLabel(QStringLiteral("Latest: %1 WPM").arg(m_values.last()), this));
    layout->addLayout(ends);

    // The chart has no readable text, so the full series goes into the accessible name, for
    // example "60, 90, 120", in the order it is drawn.
    QStringList texts;
    for (int value : std::as_const(m_values))
        texts.append(QString::number(value));
    setAccessibleName(QStringLiteral("Recent reading results, oldest to newest: %1 words per minute").arg(texts.join(QStringLiteral(", "))));
}

QColor ZoraluneReadingTrail::lineColour() const
{
    return zoraluneKitClassic(this) ? QColor::fromRgba(DashboardColour::tealDark)
                                    : QColor::fromRgba(DashboardColour::missionTrail);
}

// Repeats the constructor's test, so a trail without content paints no background either.
void ZoraluneReadingTrail::paintEvent(QPaintEvent *)
{
    if (m_values.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zoraluneSurface(this));
    painter.drawRoundedRect(rect(), 22, 22);
}

// The text is turned into capitals once, here; a later setText would show its text as given.
ZoraluneEyebrow::ZoraluneEyebrow(const QString &text, QWidget *parent) : QLabel(text.toUpper(), parent)
{
    setTextFormat(Qt::PlainText);
    QFont eyebrowFont = font();
    eyebrowFont.setPixelSize(11);
    eyebrowFont.setBold(true);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(eyebrowFont);
}

// The spinner and button sit side by side and share one busy state. That state is applied last,
// because setBusy uses both widgets.
ZoraluneJourneyButton::ZoraluneJourneyButton(std::function<void()> action, bool busy, QWidget *parent)
    : QWidget(parent), m_action(std::move(action))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(this);
    m_button->setMinimumHeight(52);
    // The radius of 26 is half the minimum height of 52, which gives fully round ends at that
    // height.
    m_button->setStyleSheet(lookSheet(QStringLiteral(
        "QPushButton { background: %dashboard.revezGold%; color: %dashboard.onRevezGold%; border-radius: 26px;"
        " font-weight: 800; padding: 0 22px; }"
        "QPushButton:disabled { background: %dashboard.revezGoldDisabled%; color: %dashboard.onRevezGoldDisabled%; "
        "}")));
    m_spinner = new QProgressBar(this);
    // An equal minimum and maximum of zero makes a QProgressBar show endless activity instead of a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(22, 6);
    layout->addWidget(m_spinner);
    layout->addWidget(m_button, 1);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // A click while busy or without an action does nothing. The click does not set the busy
        // state itself; whoever owns the button calls setBusy.
        if (!m_busy && m_action)
            m_action();
    });
    setBusy(busy);
}

// Flag, text, enabled state and spinner change together here, so they cannot disagree as long as
// they are changed through this method.
void ZoraluneJourneyButton::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setText(busy ? QStringLiteral("Preparing your journey…") : QStringLiteral("Join Play Journey"));
    m_button->setEnabled(!busy);
    m_spinner->setVisible(busy);
}

// The button starts out not busy. The arrangement runs last because it needs both the layout and
// the button.
JourneySectionHeader::JourneySectionHeader(std::function<void()> action, QWidget *parent) : QWidget(parent)
{
    m_text = new QWidget(this);
    auto *text = new QVBoxLayout(m_text);
    text->setContentsMargins(0, 0, 0, 0);
    auto *title = kitPlainLabel(QStringLiteral("Your star power"), m_text);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    text->addWidget(title);
    text->addWidget(kitPlainLabel(QStringLiteral("Little steps. Real progress. A brighter Zoralune."), m_text));
    m_button = new ZoraluneJourneyButton(std::move(action), false, this);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_text, 1);
    m_layout->addWidget(m_button);
    arrange();
}

void JourneySectionHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Puts the button beside the text from a width of 680 and below it at 679 or less.
void JourneySectionHeader::arrange()
{
    const bool wide = width() >= 680;
    // Returns early when the flag and the layout's direction already match, so a resize from 700
    // to 900 does not touch the layout.
    if (wide == m_wide && m_layout->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the text the button grows no wider than its size hint, leaving the rest to the text;
    // stacked, it may fill the whole width.
    m_button->setSizePolicy(wide ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);
}
