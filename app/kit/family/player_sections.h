#pragma once

#include "kit/family/family_home_records.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QWidget>

class FamilyGridLayout;
class QLabel;
class ZoriPressScale;

// The three kinds of a player's sections.
enum class PlayerSectionKind { learning, family, revez };

// The look of a section kind: a light accent for dark themes and tints, a deep accent for text on
// light themes, and the emblem.
struct PlayerSectionStyle
{
    QColor accent;
    QColor deepAccent;
    QString icon;

    static PlayerSectionStyle of(PlayerSectionKind kind);
    // The accent on a dark theme, the deep accent on a light one (by the widget's window colour).
    QColor foreground(const QWidget *widget) const;
    // The accent at 8 % over the theme's surface.
    QColor background(const QWidget *widget) const;
};

// Whether the palette around `widget` is dark.
bool familyThemeIsDark(const QWidget *widget);

// A section's header: the emblem (hidden from assistive technology) beside the title, announced as
// a heading, over the subtitle.
class PlayerSectionHeader : public QWidget
{
    Q_OBJECT
public:
    PlayerSectionHeader(PlayerSectionKind kind, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *emblem() const { return m_emblem; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void recolour();

    PlayerSectionKind m_kind;
    QLabel *m_emblem;
    QLabel *m_title;
};

// A section's body on the section's tint, corners of 22 and a border in the accent at 30 %.
class PlayerSectionPanel : public QFrame
{
    Q_OBJECT
public:
    PlayerSectionPanel(PlayerSectionKind kind, QWidget *child, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlayerSectionKind m_kind;
};

// One action of a player: one enabled button with the icon and a forward arrow over the texts.
class PlayerActionTile : public QAbstractButton
{
    Q_OBJECT
public:
    PlayerActionTile(const QString &title, const QString &subtitle, const QIcon &icon, const QColor &accent,
                     FamilyAction onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

// Tiles in order in one column below 300 wide or above text scale 1.3, else two; 12 apart.
class PlayerActionGrid : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerActionGrid(const QList<QWidget *> &tiles, QWidget *parent = nullptr);
    static int columnsFor(int width, double textScale);
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};

// The play tile of the parent's card actions: dark or light by the theme; 97 % while pressed.
class FamilyPlayTile : public QAbstractButton
{
    Q_OBJECT
public:
    FamilyPlayTile(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                   const QColor &background, bool compact, QWidget *parent = nullptr);

    qreal pressScale() const;
    // New wording for the same tile (a change of language).
    void setTexts(const QString &title, const QString &subtitle);
    bool dark() const { return familyThemeIsDark(this); }
    QColor tileColour() const;
    QColor iconColour() const;
    QColor titleColour() const;
    QColor subtitleColour() const;
    bool showsArrow() const { return m_arrow != nullptr; }
    int iconSize() const { return m_compact ? 26 : 32; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void recolour();

    QIcon m_iconSource;
    QColor m_background;
    bool m_compact;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_arrow = nullptr;
    ZoriPressScale *m_press;
};
