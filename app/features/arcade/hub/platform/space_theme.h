#pragma once

#include "features/players/identity/player_portrait.h"
#include "features/players/revez/revez_wallet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

// The accent of the worn theme: its own colour, else mint, sunset or lavender by its id.
QColor arcadeAccent(const RevezWallet &wallet);

// The arcade's page background around a screen: dark palette from the accent, the theme picture
// (the space garden when the theme has none) under a dark veil and an accent veil. A custom
// backdrop replaces the picture and both veils.
class SpaceBackdrop : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kBackground = ArcadeColour::page;
    static constexpr QRgb kDarkVeil = ArcadeColour::darkVeil;

    SpaceBackdrop(QWidget *child, const RevezWallet &wallet, QWidget *customBackdrop = nullptr, QWidget *parent = nullptr);

    QColor accent() const { return m_accent; }
    // The picture drawn behind the content; empty with a custom backdrop.
    QString artworkPath() const { return m_artworkPath; }
    bool hasDarkVeil() const { return !m_customBackdrop; }
    bool hasAccentVeil() const { return !m_customBackdrop && m_themeId != QLatin1String("theme_starlight"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_accent;
    QString m_themeId;
    QString m_artworkPath;
    QImage m_artwork;
    QPointer<QWidget> m_customBackdrop;
};

// `content` centred across a page over the backdrop of the default theme: as wide as its own
// maximum width allows, the rest of the width left empty on both sides.
SpaceBackdrop *centredSpacePage(QWidget *content, QWidget *parent = nullptr);

// A rounded, bordered panel (radius 28) with a soft shadow.
class SpacePanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kDefaultFill = ArcadeColour::panel;
    static constexpr QRgb kDefaultBorder = ArcadeColour::panelBorder;

    SpacePanel(QWidget *child, int padding = 16, std::optional<QColor> fill = std::nullopt,
               std::optional<QColor> border = std::nullopt, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
};

// The outline of a SpaceButton.
enum class SpaceButtonShape {
    // Corners rounded by 17.
    rounded,
    // Ends rounded by half the height.
    pill,
    // Corners cut off by 16.
    bevelled,
    // Corners rounded by 8.
    roundedSmall,
};

// The arcade's filled main button; without an action it is disabled and drawn muted.
class SpaceButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr QRgb kEnabledText = ArcadeColour::ink;
    static constexpr QRgb kDisabledText = ArcadeColour::lavender;

    SpaceButton(const QString &label, const QIcon &icon, const QColor &accent, qreal fontSize = 16,
                std::function<void()> action = {}, QWidget *parent = nullptr);
    // A button showing `label` (taken over) in place of a text. The label is drawn over the fill,
    // lets clicks through to the button, and gets the button's text colour as its palette's
    // window text.
    SpaceButton(QWidget *label, const QIcon &icon, const QColor &accent, std::function<void()> action = {},
                SpaceButtonShape shape = SpaceButtonShape::rounded, QWidget *parent = nullptr);

    QColor accent() const { return m_accent; }
    QColor fillColor() const;
    QColor textColor() const;
    SpaceButtonShape shape() const { return m_shape; }
    void setShape(SpaceButtonShape shape);
    QWidget *labelWidget() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The button's outline in a rectangle.
    static QPainterPath outline(const QRectF &rect, SpaceButtonShape shape);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void init(const QIcon &icon);
    void tintLabel();

    QColor m_accent;
    std::function<void()> m_action;
    SpaceButtonShape m_shape = SpaceButtonShape::rounded;
    QWidget *m_label = nullptr;
};

// The player's framed portrait in the arcade: the avatar picture (the astronaut when there is
// none), no name, and the worn theme's accent as the frame colour.
class SpaceAvatar : public PlayerPortrait
{
    Q_OBJECT
public:
    static inline const QString kDefaultAvatar = QStringLiteral("assets/images/arcade/astronaut_cow.png");

    SpaceAvatar(const RevezWallet &wallet, const std::optional<QString> &avatarPath, qreal size,
                QWidget *parent = nullptr);
};

// A square, rounded tonal icon button with a tooltip; disabled without an action.
class SpaceIconButton : public QToolButton
{
    Q_OBJECT
public:
    static constexpr QRgb kFill = ArcadeColour::iconButton;

    SpaceIconButton(const QIcon &icon, const QString &tooltip, std::function<void()> action = {},
                    QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(48, 48); }
    QSize minimumSizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
};
