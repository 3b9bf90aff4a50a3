#pragma once

#include "features/arcade/spelling_bee/bee_round.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

// The colours that carry meaning on the bee's screen.
namespace bee_colours {
inline constexpr QRgb kGold = ArcadeColour::gold;
inline constexpr QRgb kMint = ArcadeColour::beeMint;
inline constexpr QRgb kPeach = ArcadeColour::beeError;
inline constexpr QRgb kLavender = ArcadeColour::lilac;
inline constexpr QRgb kMuted = ArcadeColour::lavender;
inline constexpr QRgb kInk = ArcadeColour::ink;
inline constexpr QRgb kDimHexagon = ArcadeColour::beeDimHexagon;
inline constexpr QRgb kDimStar = ArcadeColour::beeDimStar;
inline constexpr QRgb kGround = ArcadeColour::beeShade;
inline constexpr QRgb kField = ArcadeColour::field;
} // namespace bee_colours

// The hexagon of a trail cell: a point at the top and at the bottom.
class HexClipper
{
public:
    static QPainterPath path(const QSizeF &box);
};

// Yarla the bee, bobbing while she talks, with sound bars under her. She moves only while the
// app is in the foreground, she is talking, and animations are allowed; otherwise she rests half
// way up and does not turn.
class BeeMascot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 384;
    static constexpr int kBars = 9;
    static constexpr int kMotionMs = 3000;

    explicit BeeMascot(int size, bool talking = false, QWidget *parent = nullptr);
    ~BeeMascot() override;

    int mascotSize() const { return m_size; }
    bool talking() const { return m_talking; }
    void setTalking(bool talking);
    // Animation for this part of the view (on unless switched off).
    void setAnimationsEnabled(bool enabled);

    // The motion value t, 0 to 1.
    qreal motion() const;
    bool moving() const;
    // How far the picture is raised and turned (radians) at t.
    qreal lift() const;
    qreal turn() const;
    // Bar heights while talking; empty otherwise.
    QList<qreal> barHeights() const;
    // The picture as decoded (the same for every size).
    static const QImage &picture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateMotion();

    int m_size;
    bool m_talking;
    bool m_animationsEnabled = true;
    bool m_foreground = true;
    QVariantAnimation *m_animation = nullptr;
};

// A panel of the bee's screen: 24 of padding, bordered in the accent when there is one.
class BeePanel : public QWidget
{
    Q_OBJECT
public:
    explicit BeePanel(QWidget *child, std::optional<QColor> accent = std::nullopt, QWidget *parent = nullptr);
    std::optional<QColor> accent() const { return m_accent; }

private:
    std::optional<QColor> m_accent;
};

// A small rounded label with an icon, tinted in its colour.
class BeeChip : public QFrame
{
    Q_OBJECT
public:
    BeeChip(const QString &icon, const QString &label, const QColor &colour, QWidget *parent = nullptr);
    QString text() const;
    QColor colour() const { return m_colour; }

private:
    QLabel *m_label = nullptr;
    QColor m_colour;
};

// One hexagon per word of a round: mint for a right answer, peach for a miss, gold for the
// current word, dim for words to come. A fill change moves over 250 ms.
class BeeFlightTrail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 6;
    static constexpr qreal kMostCell = 46;
    static constexpr int kFillMs = 250;

    explicit BeeFlightTrail(QWidget *parent = nullptr);

    void setRound(const BeeRound &round);
    // The cell size for `count` words in `width`.
    static QSizeF cellSize(qreal width, int count);
    QSizeF cellSize() const;
    int cellCount() const { return int(m_cells.size()); }
    // The cell's announced label and its fill as drawn now.
    QString cellLabel(int index) const;
    QColor cellFill(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Cell;
    void place();

    QList<Cell *> m_cells;
};
