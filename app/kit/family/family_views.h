#pragma once

#include "kit/family/family_home_records.h"
#include "kit/family/family_colours.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ClampedLabel;
class FamilyGridLayout;
class QKeyEvent;
class QMouseEvent;
class QGridLayout;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The views the family screens share. Every text that comes from data is shown as plain text.

// What installAppBindings() gives the family views that draw a features-layer view.
struct FamilyViewHooks
{
    // An empty-wallet player portrait of `size` for `name`, ringed in `ring`.
    std::function<QWidget *(const QString &name, int size, const QColor &ring, QWidget *parent)> emptyPortrait;

    static FamilyViewHooks &instance();
};

// An icon drawn in one colour at `size` points (the device pixel ratio of `widget`).
QPixmap familyIconPixmap(const QIcon &icon, int size, const QColor &colour, const QWidget *widget = nullptr);

// A rounded panel of the family screens (corners of 28, a hairline border) around its content.
class FamilyPanel : public QFrame
{
    Q_OBJECT
public:
    explicit FamilyPanel(QWidget *content = nullptr, const QColor &colour = Qt::white, int inset = 18,
                         QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QVBoxLayout *m_column;
};

// An empty state in pale lavender: the icon, the title in the large title style and the text,
// centred; no action.
class FamilyEmpty : public FamilyPanel
{
    Q_OBJECT
public:
    static constexpr QRgb kBackground = FamilyColour::alternateSurface;
    static constexpr QRgb kIcon = FamilyColour::primary;

    FamilyEmpty(const QString &title, const QString &text, const QIcon &icon, QWidget *parent = nullptr);
};

// A section title in the large title style with an optional subtitle; 26 above, 14 below.
class FamilySection : public QWidget
{
    Q_OBJECT
public:
    explicit FamilySection(const QString &title, const QString &subtitle = QString(), QWidget *parent = nullptr);
};

// Children in one column, or two from 680 wide; 16 between columns and rows.
class FamilyFlow : public QWidget
{
    Q_OBJECT
public:
    explicit FamilyFlow(const QList<QWidget *> &children, QWidget *parent = nullptr);
    static int columnsFor(int width) { return width >= 680 ? 2 : 1; }
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};

// A purple banner: a gold icon and an eyebrow, then the title and a message.
class FamilySparkHeader : public QFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kIconColour = FamilyColour::sparkIcon;

    FamilySparkHeader(const QString &eyebrow, const QString &title, const QString &message, const QIcon &icon,
                      QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A loading state: the message, announced when shown or changed, over three placeholder bars.
class FamilyLoadingPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FamilyLoadingPanel(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    QList<QWidget *> bars() const { return m_bars; }

Q_SIGNALS:
    // Sent with each announcement to assistive technology.
    void announced(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void announce();

    QLabel *m_message;
    QList<QWidget *> m_bars;
};

// The live frame of a child's player mode (and of its reconnect page): the family look, an app bar with
// the title and no back control, and a scrolling column of the children, centred and at most 1120 wide.
class FamilyLiveFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1120;
    static constexpr int kInset = 22;

    FamilyLiveFrame(const QString &title, const QList<QWidget *> &children, QWidget *parent = nullptr);

    QWidget *appBar() const { return m_appBar; }
    QWidget *column() const { return m_column; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QWidget *m_appBar;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QWidget *m_column;
};

// A tappable card of the family screens (title, subtitle, icon, colour): one button named by its
// title, enabled only with an action. Leading icon, texts and a trailing mark in a row, or with
// `topRow` the two icons on a row above the texts.
class FamilyTapTile : public QAbstractButton
{
    Q_OBJECT
public:
    FamilyTapTile(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                  const QColor &colour, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    QString subtitle() const;
    // New wording for the same card (a change of language).
    void setTexts(const QString &title, const QString &subtitle);
    // The leading icon's place emptied and made `side` square, for a picture of the card's own (a
    // player's portrait): the texts start beside it.
    QWidget *leadingPlace(int side);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The card's fill and outline.
    virtual QColor fillColour() const;
    virtual QColor outlineColour() const;
    void setTrailing(QLabel *trailing);
    void arrange(bool topRow);
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *subtitleLabel() const { return m_subtitleLabel; }
    QLabel *leadingLabel() const { return m_icon; }

private:
    QColor m_colour;
    QGridLayout *m_grid;
    QLabel *m_icon;
    QWidget *m_texts;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    QLabel *m_trailing = nullptr;
};

// An action card of the family home: dark, tinted from its accent; a chevron with an action, a lock
// and a fainter tint without one; the icons move to a top row above text scale 1.5.
class FamilyActionCard : public FamilyTapTile
{
    Q_OBJECT
public:
    FamilyActionCard(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                     const QColor &colour, QWidget *parent = nullptr);

    bool showsLock() const { return m_locked; }
    bool iconsOnTopRow() const { return m_topRow; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QColor fillColour() const override;
    QColor outlineColour() const override;

private:
    void placeIcons();

    bool m_locked;
    bool m_topRow = false;
};

// A white destination card: the icon, the title over the subtitle and a chevron.
class FamilyDestination : public FamilyTapTile
{
    Q_OBJECT
public:
    FamilyDestination(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                      const QColor &colour = QColor::fromRgba(FamilyColour::primary), QWidget *parent = nullptr);
};

// A child's identity header: the 76-point portrait (an empty-wallet one when none is given), the
// name cut after two lines and an optional subtitle.
class FamilyIdentity : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPortraitSize = 76;
    static constexpr QRgb kRing = ZoriColour::ring;

    FamilyIdentity(const QString &name, FamilyViewFactory portrait, const QString &subtitle = QString(),
                   QWidget *parent = nullptr);

    QWidget *portrait() const { return m_portrait; }
    ClampedLabel *nameLabel() const { return m_name; }

private:
    QWidget *m_portrait = nullptr;
    ClampedLabel *m_name;
};

// A frame that runs `onTap` when clicked or when Enter or Space is pressed on it; without an action it
// takes no focus and ignores taps. Announced as a button when tappable.
class FamilyTapFrame : public QFrame
{
    Q_OBJECT
public:
    explicit FamilyTapFrame(FamilyAction onTap, QWidget *parent = nullptr);
    bool tappable() const { return bool(m_onTap); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FamilyAction m_onTap;
    bool m_pressed = false;
};

// The child's rewards card: XP and the Revez balance ("—" when this device holds no figure), in a
// compact form for the child home or a full one headed "My rewards". The source line reads
// "From Kestrova", or "Connect to check" without a Revez figure; the saved note
// shows only when the figures are the last confirmed ones and there is a figure to qualify.
class KidWallet : public FamilyTapFrame
{
    Q_OBJECT
public:
    struct Options
    {
        // Only decides whether the saved note shows.
        std::optional<qint64> reduz;
        std::optional<qint64> xp;
        // Already formatted with RevezWallet::formatUnits.
        std::optional<QString> revez;
        bool saved = false;
        bool compact = false;
        FamilyAction onTap;
    };

    static const QString kCoinAsset;

    explicit KidWallet(Options options, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    static QString figure(std::optional<qint64> value);

private:
    void refreshTexts();

    Options m_options;
    QLabel *m_heading = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_saved = nullptr;
};

// Cards in one to three equal columns: floor(width / (310 x text scale clamped 1..1.6)), 12 apart
// both ways, with 16 above and below the whole gallery.
class CollectionGallery : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionGallery(const QList<QWidget *> &cards, QWidget *parent = nullptr);
    static int columnsFor(int width, double textScale);
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};

// One collected item: its row with 6 at the sides and 14 above and below, on a box of radius 22
// with a 30 % accent border and a diagonal gradient from the accent at 16 % to deep navy.
class CollectionCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kNavy = ZoriColour::navy;

    CollectionCard(QWidget *row, const QColor &accent, QWidget *parent = nullptr);
    QColor accent() const { return m_accent; }
    QWidget *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_row;
    QColor m_accent;
};

// Two views per row from 600 wide at a text scale up to 1.3, else one; 16 apart in a row, 4
// between rows; nothing at all when empty.
class DesktopActionGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopActionGrid(const QList<QWidget *> &views, QWidget *parent = nullptr);
    static int columnsFor(int width, double textScale);
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};

// Two views side by side (24 apart, shared by their flexes) on the desktop workspace from 780
// wide; else stacked, 20 apart.
class DesktopColumns : public QWidget
{
    Q_OBJECT
public:
    DesktopColumns(QWidget *left, QWidget *right, QPair<int, int> flexes = {1, 1}, QWidget *parent = nullptr);

    bool sideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();

    QWidget *m_left;
    QWidget *m_right;
    QPair<int, int> m_flexes;
    QBoxLayout *m_layout;
    bool m_sideBySide = false;
};
