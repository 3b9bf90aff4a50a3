#pragma once

#include "features/players/revez/revez_wallet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class StoreAssetImage;

// The picture path of a stored avatar value: blank, legacy numeric and the old default avatar
// give the crew picture; a value with a folder stays; a bare name is looked up among the avatars.
QString resolveStudentAvatarAsset(const std::optional<QString> &avatar);

// The round learner picture in the frame and with the badge the wallet wears. Only built-in
// pictures are drawn; any other address or path shows the initial letter.
class PlayerPortrait : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kBackdrop = ArcadeColour::portraitBackdrop;

    PlayerPortrait(const RevezWallet &wallet, const std::optional<QString> &avatar, const QString &name, qreal size,
                   const QColor &frameColor, QWidget *parent = nullptr);

    // Shows another wallet, picture or name in the same widget (a list tile given another learner).
    void setPlayer(const RevezWallet &wallet, const std::optional<QString> &avatar, const QString &name);

    QString picturePath() const { return m_picturePath; }
    // The learner's own picture covers the circle; an item's fits inside it.
    bool coversPicture() const { return m_ownPicture; }
    bool showsFallback() const { return m_picture.isNull(); }
    QString fallbackText() const { return m_fallbackText; }
    QColor borderColor() const { return m_borderColor; }
    qreal padding() const { return m_padding; }
    qreal borderWidth() const { return m_borderWidth; }
    // 0 without a glow.
    qreal glowBlurRadius() const { return m_glowBlur; }
    StoreAssetImage *badge() const { return m_badge; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    QColor m_frameColor;
    QString m_picturePath;
    bool m_ownPicture = false;
    QImage m_picture;
    QImage m_frameArtwork;
    QString m_fallbackText;
    QColor m_borderColor;
    qreal m_padding = 0;
    qreal m_borderWidth = 0;
    qreal m_glowBlur = 0;
    StoreAssetImage *m_badge = nullptr;
};
