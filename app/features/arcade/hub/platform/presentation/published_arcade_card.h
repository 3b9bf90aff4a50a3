#pragma once

#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QFrame>

#include <functional>

class QAbstractButton;
class QLabel;

// The card of a published library entry: its world's banner, title, section, skills and first
// level, and a play button that works only in a language the entry offers.
class PublishedArcadeCard : public QFrame
{
    Q_OBJECT
public:
    PublishedArcadeCard(PlayerCatalogueEntry entry, QString language, std::function<void()> onPlay,
                        bool compact = false, QWidget *parent = nullptr);

    static constexpr QRgb kCardColour = ArcadeColour::tile;

    bool available() const { return m_available; }
    QAbstractButton *playButton() const { return m_play; }
    QWidget *banner() const { return m_banner; }
    // Every text the card shows, top to bottom.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PlayerCatalogueEntry m_entry;
    QString m_language;
    std::function<void()> m_onPlay;
    bool m_available;
    QWidget *m_banner = nullptr;
    QAbstractButton *m_play = nullptr;
};
