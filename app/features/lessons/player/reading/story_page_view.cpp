/*
 * Paints one page of a story and, when the learner turns a page, slides the old and the new page
 * side by side. The pacer holds the pages and the reading position; this view hands it the size
 * and text scale through repaginate() and asks back in drawnPage() which text and which range to
 * show. Painting runs from paintEvent() to paintPage(), which lays out the whole page text and
 * makes the hidden parts transparent. m_turnFrom holds the page being left and is -1 while no
 * slide is on.
 */
#include "features/lessons/player/reading/story_page_view.h"

#include "features/lessons/player/reading/reading_pacer.h"
#include "features/lessons/player/reading/reading_pagination.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Start offsets of each line of a text split at line feeds.
qsizetype storyLineStart(const QString &text, int line)
{
    qsizetype offset = 0;
    for (int i = 0; i < line; ++i) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), offset);
        if (next < 0)
            return text.size();
        offset = next + 1;
    }
    return offset;
}

} // namespace

StoryPageView::StoryPageView(ReadingPacer *pacer, QWidget *parent)
    : QWidget(parent)
    , m_pacer(pacer)
    , m_turn(new QVariantAnimation(this))
{
    m_turn->setObjectName(QStringLiteral("pageTurnAnimation"));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Reaching the end clears m_turnFrom and asks for one more paint, which draws the current page
    // at offset 0.
    connect(m_turn, &QVariantAnimation::finished, this, [this] {
        m_turnFrom = -1;
        update();
    });
    connect(m_pacer, &ReadingPacer::changed, this, qOverload<>(&QWidget::update));
    // Any page change ends a running slide; a learner's turn starts its own right after.
    connect(m_pacer, &ReadingPacer::pageChanged, this, [this] {
        // stop() does not emit finished, so m_turnFrom has to be cleared by hand here.
        m_turn->stop();
        m_turnFrom = -1;
    });
}

void StoryPageView::animateTurn(int from, int to, int durationMs, const QEasingCurve &curve)
{
    m_turn->stop();
    m_turnFrom = -1;
    // Nothing slides for the same page, under reduced motion or in a view that is not visible; the
    // plain repaint shows the current page at once.
    if (from == to || ReducedMotion::enabled() || !isVisible()) {
        update();
        return;
    }
    m_turnFrom = from;
    m_turnDirection = to > from ? 1 : -1;
    m_turn->setDuration(durationMs);
    m_turn->setEasingCurve(curve);
    m_turn->start();
}

QRect StoryPageView::pageRect() const
{
    // A view 100 pixels wider than the cap leaves 50 free on each side; a narrower view is filled
    // completely.
    const int width = std::min(this->width(), int(ReadingPagination::kMaxPageWidth));
    return QRect((this->width() - width) / 2, 0, width, height());
}

void StoryPageView::repaginate()
{
    // The pacer gets the same column that paintPage() lays text out in. With another width the
    // lines would wrap differently from the way the pages were cut.
    const QRect page = pageRect();
    m_pacer->repaginate(page.height(), page.width(), textScaleFactor(this));
}

void StoryPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    repaginate();
}

void StoryPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    repaginate();
}

StoryPageView::Drawn StoryPageView::drawnPage() const
{
    return drawnPage(m_pacer->currentPage());
}

StoryPageView::Drawn StoryPageView::drawnPage(int index) const
{
    // An index outside the pages, as with a story not yet loaded, gives an empty Drawn, and
    // paintPage() then draws nothing.
    if (index < 0 || index >= m_pacer->pages().size())
        return {};
    const StoryPage &page = m_pacer->pages().at(index);
    switch (m_pacer->method()) {
    case ReadingPacer::Method::WordByWord:
        if (const auto window = m_pacer->wordWindow(index))
            return {page.text, window->start, window->end};
        break;
    case ReadingPacer::Method::LineByLine: {
        const int lineCount = int(page.text.count(QLatin1Char('\n'))) + 1;
        const int line = std::clamp(m_pacer->currentLine() - page.firstLine, 0, lineCount - 1);
        const qsizetype start = storyLineStart(page.text, line);
        qsizetype end = page.text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = page.text.size();
        return {page.text, start, end};
    }
    case ReadingPacer::Method::FullPage:
        if (ReadingPagination::holdsSentence(page.text)) {
            // The range is measured on the converted text, since its length can differ from that
            // of page.text.
            const QString paragraphs = ReadingPagination::paragraphText(page.text);
            return {paragraphs, 0, paragraphs.size()};
        }
        break;
    }
    return {page.text, 0, page.text.size()};
}

void StoryPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int current = m_pacer->currentPage();
    if (m_turnFrom < 0 || m_turn->state() != QAbstractAnimation::Running) {
        paintPage(painter, current, 0);
        return;
    }
    // The page left moves out on one side while the new page comes in from the other.
    const double progress = m_turn->currentValue().toDouble();
    // At a quarter of an 800 wide view a forward turn gives a shift of 200: the old page sits at
    // -200 and the new one at 600. Backward the shift is -200, which puts them at 200 and -600.
    const int shift = int(std::lround(progress * width())) * m_turnDirection;
    painter.setClipRect(rect());
    paintPage(painter, m_turnFrom, -shift);
    paintPage(painter, current, m_turnDirection * width() - shift);
}

void StoryPageView::paintPage(QPainter &painter, int index, int xOffset)
{
    const Drawn drawn = drawnPage(index);
    if (drawn.text.isEmpty() || drawn.visibleEnd <= drawn.visibleStart)
        return;
    const double scale = textScaleFactor(this);
    const QRect page = pageRect().translated(xOffset, 0);
    QString text = drawn.text;
    // QTextLayout breaks lines at a line separator, not at a line feed. One character replaces
    // one, so visibleStart and visibleEnd still fit the text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(text, ReadingPagination::storyFont(scale));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Hidden text is laid out like the rest and drawn transparent, so nothing moves.
    QTextCharFormat hidden;
    hidden.setForeground(Qt::transparent);
    QList<QTextLayout::FormatRange> formats;
    if (drawn.visibleStart > 0)
        formats.append({0, int(drawn.visibleStart), hidden});
    if (drawn.visibleEnd < text.size())
        formats.append({int(drawn.visibleEnd), int(text.size() - drawn.visibleEnd), hidden});
    layout.setFormats(formats);

    const double lineHeight = ReadingPagination::lineHeight(scale);
    double y = ReadingPagination::kTopMargin;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, page.width()));
        // The extra line height is shared above and below the glyphs.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();

    painter.setPen(Qt::black);
    layout.draw(&painter, page.topLeft());
}

#include "moc_story_page_view.cpp"
