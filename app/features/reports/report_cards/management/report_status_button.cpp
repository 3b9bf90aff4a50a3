/*
 * Paints a two-line button for one report type, with a glyph on the left, the type's name on top
 * and its state below. Type, ready and preparing are set in the constructor, and the text, glyph
 * and colours are worked out from them on demand. Preparing takes precedence over ready for the
 * state text and the glyph, while the colours and the border look at ready alone. sizeHint() and
 * paintEvent() share fixed margins and have to be changed together.
 */
#include "features/reports/report_cards/management/report_status_button.h"

#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kTeal = QColor::fromRgba(DashboardColour::statusButtonAccent);
const QColor kOutline = QColor::fromRgba(DashboardColour::statusButtonOutline);
} // namespace

ReportStatusButton::ReportStatusButton(ManagedReportType type, bool ready, bool enabled, bool preparing,
                                       std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_type(type)
    , m_ready(ready)
    , m_preparing(preparing)
{
    setObjectName(QStringLiteral("report-status-") + reportTypeText(type));
    // Reads both texts for the current language; it runs once now and is handed to LanguageReread
    // to be run again. setText() comes first because the accessible name is built from text().
    const auto read = [this] {
        setText(typeLabel(m_type, this));
        setAccessibleName(text() + QStringLiteral(", ") + stateText());
    };
    read();
    LanguageReread::watch(this, read);
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    // An empty callback is not connected, since calling an empty std::function throws.
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

// Used for the second painted line, the accessible name and the width in sizeHint(), so the three
// agree.
QString ReportStatusButton::stateText() const
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    if (m_preparing)
        return copy.text(QStringLiteral("reportCards.preparing"));
    return copy.text(m_ready ? QStringLiteral("reportCards.ready") : QStringLiteral("reportCards.viewEditOne"));
}

// The skills case breaks to the final return, which also gives a value outside the enum a label.
// Leaving out a default lets the compiler warn when a new type is added without a case.
QString ReportStatusButton::typeLabel(ManagedReportType type, const QWidget *widget)
{
    const KestrovaCopy copy = KestrovaCopy::of(widget);
    switch (type) {
    case ManagedReportType::evaluation:
        return copy.text(QStringLiteral("reportCards.evaluationReport"));
    case ManagedReportType::reading:
        return copy.text(QStringLiteral("reportCards.readingReport"));
    case ManagedReportType::skills:
        break;
    }
    return copy.text(QStringLiteral("reportCards.skillsTest"));
}

// State comes before type: a preparing button shows the hourglass even if it is ready, and the
// type decides when neither flag is set.
ReportStatusButton::Glyph ReportStatusButton::glyph() const
{
    if (m_preparing)
        return Glyph::hourglass;
    if (m_ready)
        return Glyph::readyCheck;
    switch (m_type) {
    case ManagedReportType::evaluation:
        return Glyph::evaluationCloud;
    case ManagedReportType::reading:
        return Glyph::readingBook;
    case ManagedReportType::skills:
        break;
    }
    return Glyph::skillsCheck;
}

QColor ReportStatusButton::typeColour(ManagedReportType type)
{
    switch (type) {
    case ManagedReportType::evaluation:
        return QColor::fromRgba(DashboardColour::evaluationReportType);
    case ManagedReportType::reading:
        return QColor::fromRgba(DashboardColour::readingButtonType);
    case ManagedReportType::skills:
        break;
    }
    return QColor::fromRgba(DashboardColour::skillsTestType);
}

// Depends on ready and not on preparing, so a button with both flags shows an hourglass in the
// ready colour.
QColor ReportStatusButton::glyphColour() const
{
    return m_ready ? kTeal : typeColour(m_type);
}

QColor ReportStatusButton::background() const
{
    QColor colour = typeColour(m_type);
    // A tint of the type colour at 8 percent opacity, which lets the surface behind it show
    // through.
    colour.setAlphaF(0.08f);
    return colour;
}

QColor ReportStatusButton::border() const
{
    return m_ready ? kTeal : kOutline;
}

QSize ReportStatusButton::sizeHint() const
{
    // The title is painted bold: it is measured bold.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(font());
    // The wider of the two lines decides, because they are stacked in one text box.
    const int width = std::max(QFontMetrics(bold).horizontalAdvance(text()), metrics.horizontalAdvance(stateText()));
    // The 52 covers the 38 pixels left of the text and the 8 to its right, with 6 to spare. A text
    // 100 wide gives a hint of 152 and a text box of 106; with a line height of 15 the button is
    // 46 high and the box 34, enough for two lines.
    return {width + 52, metrics.height() * 2 + 16};
}

void ReportStatusButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // Half a pixel inwards puts a 1-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border(), m_ready ? 1.5 : 1.0));
    painter.setBrush(background());
    painter.drawRoundedRect(box, 12, 12);

    // The glyph: a small figure in its colour, its shape by state and type.
    const QRectF mark(10, (height() - 20) / 2.0, 20, 20);
    painter.setPen(QPen(glyphColour(), 2));
    painter.setBrush(Qt::NoBrush);
    switch (glyph()) {
    case Glyph::hourglass:
        // Two horizontal bars joined by two crossing diagonals form the hourglass.
        painter.drawLine(mark.topLeft() + QPointF(3, 1), mark.topRight() + QPointF(-3, 1));
        painter.drawLine(mark.bottomLeft() + QPointF(3, -1), mark.bottomRight() + QPointF(-3, -1));
        painter.drawLine(mark.topLeft() + QPointF(4, 1), mark.bottomRight() + QPointF(-4, -1));
        painter.drawLine(mark.topRight() + QPointF(-4, 1), mark.bottomLeft() + QPointF(4, -1));
        break;
    case Glyph::readyCheck:
        // The one filled glyph: a disc in the glyph colour, with the pen switched to white so that
        // the tick stands out on it.
        painter.setBrush(glyphColour());
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QPolygonF{mark.topLeft() + QPointF(5, 10), mark.topLeft() + QPointF(9, 14),
                                       mark.topLeft() + QPointF(15, 6)});
        break;
    case Glyph::evaluationCloud:
        painter.drawEllipse(mark.adjusted(1, 5, -1, -3));
        painter.drawPolyline(QPolygonF{mark.topLeft() + QPointF(6, 11), mark.topLeft() + QPointF(9, 14),
                                       mark.topLeft() + QPointF(14, 9)});
        break;
    case Glyph::readingBook:
        // Two pages side by side, from 1 to 9 and from 11 to 19 across the square, with a gap of 2
        // as the spine.
        painter.drawRect(mark.adjusted(1, 3, -11, -3));
        painter.drawRect(mark.adjusted(11, 3, -1, -3));
        break;
    case Glyph::skillsCheck:
        painter.drawRect(mark.adjusted(1, 2, -1, -2));
        painter.drawPolyline(QPolygonF{mark.topLeft() + QPointF(5, 10), mark.topLeft() + QPointF(8, 13),
                                       mark.topLeft() + QPointF(14, 7)});
        break;
    }

    // Both lines are drawn into this one box, the bold title aligned to its top and the state to
    // its bottom. A button lower than sizeHint() asks for makes them overlap rather than wrap.
    const QRect textBox = rect().adjusted(38, 6, -8, -6);
    QFont bold = font();
    bold.setBold(true);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(bold);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, stateText());
}

#include "moc_report_status_button.cpp"
#include "kit/shared/dashboard/dashboard_colours.h"
