#pragma once

#include <QWidget>

class ReadingPacer;
class QEasingCurve;
class QPainter;
class QVariantAnimation;

// Shows the pacer's current page in the story font. The pacer's own page changes jump; a page the
// learner turns slides in beside the page it leaves (at once under reduced motion).
// Word by word shows only the sliding window of the current page, line by line only the current
// line; everything hidden keeps its place.
class StoryPageView : public QWidget
{
    Q_OBJECT
public:
    explicit StoryPageView(ReadingPacer *pacer, QWidget *parent = nullptr);

    // The page column: the view's width, at most the widest page, centred.
    QRect pageRect() const;
    // What the current page draws: its text (line feeds as breaks) and the range drawn in black
    // (everything when the whole text shows).
    struct Drawn
    {
        QString text;
        qsizetype visibleStart = 0;
        qsizetype visibleEnd = 0;
    };
    Drawn drawnPage() const;
    Drawn drawnPage(int index) const;

    // Slides from page `from` to the pacer's current page `to`; the animation is the child
    // "pageTurnAnimation".
    void animateTurn(int from, int to, int durationMs, const QEasingCurve &curve);

    // Lays the pages out for the view's size now (the view does it on resize and show).
    void repaginate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintPage(QPainter &painter, int index, int xOffset);

    ReadingPacer *m_pacer;
    QVariantAnimation *m_turn;
    int m_turnFrom = -1;
    int m_turnDirection = 0;
};
