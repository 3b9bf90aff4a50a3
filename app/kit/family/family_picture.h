#pragma once

#include "kit/family/family_home_records.h"
#include "kit/family/family_visual_library.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class FamilyGridLayout;
class ZoriPressScale;

// A game of the arcade's built-in catalogue as a family picture shows it.
struct FamilyGameArt
{
    QString title;
    // A Qt resource path of its catalogue image.
    QString image;
};

// What installAppBindings() gives the family pictures: the arcade catalogue's entry of a game id.
struct FamilyPictureHooks
{
    std::function<std::optional<FamilyGameArt>(const QString &gameId)> game;

    static FamilyPictureHooks &instance();
};

// The round picture of a mission, a reward or a linked activity, announced as one image.
class FamilyPicture : public QLabel
{
    Q_OBJECT
public:
    static constexpr QRgb kActivityColour = ZoriColour::learning;
    static constexpr QRgb kPictureColour = ZoriColour::rewards;

    FamilyPicture(const QString &visualId, const QVariantMap &activity, bool mission, int size, QWidget *parent = nullptr);

    // The game id an activity names: its "game" text, "diraziru" read as "hangman".
    static QString gameIdOf(const QVariantMap &activity);

    QColor colour() const { return m_colour; }
    // The icon's resource or symbol name, and whether the catalogue image is drawn instead.
    QString iconName() const { return m_iconName; }
    bool showsGameImage() const { return !m_gameImage.isNull(); }
    QString gameImagePath() const { return m_gameImagePath; }
    QSize decodedSize() const { return m_gameImage.size(); }

private:
    void draw();

    int m_size;
    QColor m_colour;
    QIcon m_icon;
    QString m_iconName;
    QString m_gameImagePath;
    QImage m_gameImage;
};

// A round choice bubble of the child's pages and the picture chooser: one button named by its
// title, subtitle and attention, enabled only with an action.
class FamilyBubble : public QAbstractButton
{
    Q_OBJECT
public:
    struct Options
    {
        QString subtitle;
        FamilyAction onTap;
        QColor accent = QColor::fromRgba(ZoriColour::accent);
        int size = 88;
        FamilyViewFactory leading;
        bool selected = false;
        bool attention = false;
        QString attentionLabel;
    };

    FamilyBubble(const QString &title, const QIcon &icon, Options options, QWidget *parent = nullptr);

    static QString semanticsLabel(const QString &title, const Options &options);
    const Options &options() const { return m_options; }
    QString title() const { return m_title; }
    // The ring around the circle.
    qreal ringWidth() const;
    QColor ringColour() const;
    // The circle's present scale (0.95 while pressed).
    qreal pressScale() const;
    QWidget *attentionBadge() const { return m_badge; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeParts();

    QString m_title;
    QIcon m_icon;
    Options m_options;
    QWidget *m_leading = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
    ZoriPressScale *m_press = nullptr;
};

// Bubbles wrapped centred: columns = width / target (tileWidth, +60 above text scale 1.5) in 1..4,
// each (width - 12 x (columns - 1)) / columns wide up to 240; 12 between columns, 10 between rows.
class FamilyBubbleGroup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxBubbleWidth = 240;

    FamilyBubbleGroup(const QList<QWidget *> &children, int tileWidth, QWidget *parent = nullptr);

    static int columnsFor(int width, int tileWidth, double textScale);
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};
