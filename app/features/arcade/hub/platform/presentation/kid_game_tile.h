#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <optional>

class QVariantAnimation;

// One game of the child's library as a large picture tile: the picture, the title, a tagline and
// a pill telling whether it can be played. To screen readers it is one button.
class KidGameTile : public QAbstractButton
{
    Q_OBJECT
public:
    KidGameTile(ArcadeGameDefinition game, QString title, std::function<void()> onTap, bool preparing,
                QWidget *parent = nullptr);
    ~KidGameTile() override;

    // The tile picture of a game: the "_v2" picture for the twelve levelled games.
    static QString art(const QString &gameId);
    static ArcadeSymbol categorySymbol(ArcadeCategory category);
    static QColor categoryAccent(ArcadeCategory category);
    static constexpr int kArtDecodeWidth = 768;
    static constexpr QRgb kFallbackBase = ArcadeColour::tileFallback;
    static constexpr QRgb kUnavailablePill = ArcadeColour::unavailablePill;

    const ArcadeGameDefinition &game() const { return m_game; }
    QString titleText() const { return m_title; }
    QString taglineText() const;
    QString pillText() const;
    bool tappable() const { return bool(m_onTap); }
    bool showsFallbackArt() const;
    QColor borderColour() const;
    qreal borderWidth() const;
    qreal scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void refreshAccessibleName();
    const QImage &artImage() const;

    ArcadeGameDefinition m_game;
    QString m_title;
    std::function<void()> m_onTap;
    bool m_preparing;
    bool m_hovered = false;
    bool m_focused = false;
    qreal m_scale = 1.0;
    QVariantAnimation *m_grow = nullptr;
    mutable std::optional<QImage> m_art;
};
