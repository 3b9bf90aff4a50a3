#pragma once

#include <QWidget>

class ReadingPacer;
class QTextLayout;

// Shows the pacer's current page in the story font; pages change only by the pacer's jumps.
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

    // Lays the pages out for the view's size now (the view does it on resize and show).
    void repaginate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ReadingPacer *m_pacer;
};
