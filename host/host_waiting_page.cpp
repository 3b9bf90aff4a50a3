/*
 * Builds and paints the page shown until the application is loaded. The constructor sets the
 * palette, style sheet and centred column of indicator and line, and showFailure later reuses that
 * line for the error. The paint handler fills the backdrop itself, copying one prepared row down
 * the exposed area where it can and filling the gradient directly otherwise.
 */
#include "host_waiting_page.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

// The colours and text font of the app's family look, which the sign-in screen wears; the app's
// page must be drawn from the same values or the hand-over shows.
namespace {
const QColor kPage(0x10, 0x14, 0x25);
const QColor kInput(0x20, 0x28, 0x3D);
const QColor kCard(0x20, 0x28, 0x3D);
const QColor kCardBorder(0x3A, 0x45, 0x60);
const QColor kAccent(0xB6, 0xA0, 0xFF);
const QColor kOnAccent(0x1B, 0x14, 0x3A);
const QColor kText(0xF5, 0xF6, 0xFF);
const QColor kMutedText(0xBC, 0xC6, 0xD9);
const QColor kBackdropStart(0x20, 0x24, 0x3E);
const QColor kBackdropMiddle(0x10, 0x14, 0x25);
const QColor kBackdropEnd(0x14, 0x2B, 0x35);

// The font is registered once, on the first call, and the name is kept. If registration fails, the
// family list is empty, value(0) gives an empty string and the plain name "Sen" is used. The
// resources must be initialised before that first call, because a failed result is kept too.
QString textFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/host/fonts/Sen-Regular.ttf"));
        const QString loaded = QFontDatabase::applicationFontFamilies(id).value(0);
        return loaded.isEmpty() ? QStringLiteral("Sen") : loaded;
    }();
    return family;
}

QPalette familyPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, kPage);
    p.setColor(QPalette::WindowText, kText);
    p.setColor(QPalette::Base, kInput);
    p.setColor(QPalette::AlternateBase, kCard);
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::PlaceholderText, kMutedText);
    p.setColor(QPalette::Button, kCard);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::BrightText, kAccent);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, kOnAccent);
    p.setColor(QPalette::Link, kAccent);
    p.setColor(QPalette::LinkVisited, kAccent);
    p.setColor(QPalette::ToolTipBase, kCard);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::Mid, kCardBorder);
    QColor dimmed = kText;
    dimmed.setAlphaF(0.4f);
    // setColor without a group sets every group, so the disabled shades must come after the calls
    // above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}
} // namespace

HostWaitingPage::HostWaitingPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(kObjectName));
    // Qt no longer clears the background before painting, so paintEvent must cover every pixel of
    // the exposed area on each of its paths.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPalette(familyPalette());
    setStyleSheet(QStringLiteral("* { font-family: \"%1\"; } QLabel { color: rgba(%2, %3, %4, 255); }")
                      .arg(textFamily())
                      .arg(kText.red())
                      .arg(kText.green())
                      .arg(kText.blue()));

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_spinner = new QProgressBar;
    // An empty range, minimum equal to maximum, turns the bar into a busy indicator.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(160);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_line = new QLabel(QStringLiteral("Checking your saved sign-in…"));
    m_line->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_line);
    layout->addStretch();
}

void HostWaitingPage::showFailure(const QString &message)
{
    m_spinner->hide();
    // Without wrapping, a long message with a file path would raise the label's minimum width, and
    // with it the window's.
    m_line->setWordWrap(true);
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_line->setText(message);
}

QString HostWaitingPage::text() const
{
    return m_line->text();
}

void HostWaitingPage::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect() & rect();
    if (area.isEmpty())
        return;
    const qreal w = width();
    const qreal h = height();
    QLinearGradient gradient(QPointF(0, 0), QPointF(w, h));
    gradient.setColorAt(0.0, kBackdropStart);
    gradient.setColorAt(0.5, kBackdropMiddle);
    gradient.setColorAt(1.0, kBackdropEnd);

    // Drawn as the app's backdrop draws it, pixel for pixel: each row of the diagonal gradient is
    // the row above it moved h / w pixels, so one long row is drawn and copied.
    const auto shiftOf = [w, h](int y) { return qRound(y * h / w); };
    const int firstShift = shiftOf(area.top());
    const int lastShift = shiftOf(area.bottom());
    const int rowLength = area.width() + lastShift - firstShift;
    QPainter painter(this);
    // A tall, narrow strip would need a row far longer than itself: 10 pixels wide over those 720
    // lines needs 414, above the limit of 40. On a scaled display, one logical row is not one
    // device row. Both are filled directly.
    if (rowLength > 4 * area.width() || !qFuzzyCompare(devicePixelRatioF(), 1.0)) {
        painter.fillRect(area, gradient);
        return;
    }
    QImage row(rowLength, 1, QImage::Format_RGB32);
    {
        // The block ends this painter before the image is read below. Pixel 0 of the row stands
        // for the gradient at area.left() + firstShift.
        QPainter rowPainter(&row);
        rowPainter.translate(-(area.left() + firstShift), 0);
        rowPainter.fillRect(QRectF(area.left() + firstShift, 0, row.width(), 1), gradient);
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        painter.drawImage(QPoint(area.left(), y), row, QRect(shiftOf(y) - firstShift, 0, area.width(), 1));
}
