#pragma once

#include "features/help/support/coachmark_runner.h"

#include <QFrame>
#include <QMarginsF>
#include <QWidget>

#include <optional>

class QPainter;

// Where the card of a coach mark goes inside an overlay of a given size.
struct CoachmarkPlacement
{
    std::optional<QRectF> target; // the highlighted rectangle, none when the target is off screen
    QRectF card;                  // x, y, width and the card's height limit
};

// The dimming around the highlighted control.
class SpotlightPainter
{
public:
    static const QColor kDim;
    static const QColor kOutline;

    explicit SpotlightPainter(std::optional<QRectF> target) : m_target(target) {}
    void paint(QPainter &painter, const QRectF &area) const;

private:
    std::optional<QRectF> m_target;
};

// The card of one coach mark: header, progress, the step's texts and its buttons.
class CoachmarkCard : public QFrame
{
    Q_OBJECT
public:
    CoachmarkCard(const CoachmarkStep &step, int index, int count, bool targetMissing, QWidget *parent = nullptr);

    // Lays the card out at `width`, no taller than `maxHeight`; the text area scrolls past that.
    void fit(int width, int maxHeight);

Q_SIGNALS:
    void chosen(CoachmarkResult result);

private:
    QWidget *m_copy = nullptr;
    class QScrollArea *m_copyArea = nullptr;
};

// One coach mark over a whole window: it takes every click and key while it is shown; Escape
// closes it with exit, a click beside the card does nothing.
class CoachmarkOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kEdge = 12;
    static constexpr qreal kCardWidth = 440;
    static constexpr qreal kCentredHeight = 560;
    static constexpr qreal kGap = 16;
    static constexpr qreal kRoomAboveBelow = 220;

    // The card reads the language of `opener`'s page, the screen the guide runs on.
    CoachmarkOverlay(const CoachmarkStep &step, int index, int count, QWidget *window, QWidget *opener = nullptr);
    ~CoachmarkOverlay() override;

    // The card's place for an overlay of `size` with system padding `padding` and a bottom inset.
    static CoachmarkPlacement place(const QSizeF &size, std::optional<QRectF> found, const QMarginsF &padding = {},
                                    qreal bottomInset = 0);

    CoachmarkCard *card() const { return m_card; }
    std::optional<QRectF> target() const { return m_placement.target; }

Q_SIGNALS:
    void finished(CoachmarkResult result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    // Places the spotlight again on the next turn of the event loop, once per batch of moves.
    void relayoutSoon();
    void finish(CoachmarkResult result);

    CoachmarkStep m_step;
    CoachmarkCard *m_card = nullptr;
    QWidget *m_highlight = nullptr;
    CoachmarkPlacement m_placement;
    bool m_done = false;
    bool m_relayoutPending = false;
};
