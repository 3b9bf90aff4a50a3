/*
 * Resolves a wallet, a stored avatar value and a name into a finished portrait, then paints it.
 * setPlayer does the choosing and decoding once and leaves pictures, colours and measures in
 * members; paintEvent and sizeHint only read them, so a repaint decodes nothing. The constructor
 * goes through setPlayer too, and a reused widget takes the same path, so each call must reset
 * what the previous learner left behind.
 */
#include "features/players/identity/player_portrait.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {
const QString kCrewPicture = QStringLiteral("assets/images/zoralune/yarla.png");
}

QString resolveStudentAvatarAsset(const std::optional<QString> &avatar)
{
    // Matches "7", "7.png" and "assets/avatar/7.png". It is tested before the folder check below,
    // which would otherwise let the last form through as it stands.
    static const QRegularExpression legacyNumeric(QStringLiteral("^(?:assets/avatar/)?(\\d+)(?:\\.png)?$"));
    const QString value = avatar.value_or(QString()).trimmed();
    if (value.isEmpty() || legacyNumeric.match(value).hasMatch() || value == QLatin1String("assets/png/student_avatar.png"))
        return kCrewPicture;
    if (value.contains(QLatin1Char('/')))
        return value;
    return QStringLiteral("assets/avatar/") + value;
}

PlayerPortrait::PlayerPortrait(const RevezWallet &wallet, const std::optional<QString> &avatar, const QString &name,
                               qreal size, const QColor &frameColor, QWidget *parent)
    : QWidget(parent), m_size(size), m_frameColor(frameColor)
{
    setPlayer(wallet, avatar, name);
}

void PlayerPortrait::setPlayer(const RevezWallet &wallet, const std::optional<QString> &avatar, const QString &name)
{
    const qreal size = m_size;
    const ArcadeCosmetic avatarItem = wallet.selected(CosmeticKind::avatar);
    const QString ownValue = avatar.value_or(QString()).trimmed();
    m_ownPicture = false;
    // An equipped avatar entry in the wallet wins even if it names the profile item; the learner's
    // own value is used only without one and when it is not blank.
    if (avatarItem.id == QLatin1String("avatar_profile") && !wallet.equipped.contains(cosmeticKindName(CosmeticKind::avatar))
        && !ownValue.isEmpty()) {
        m_picturePath = resolveStudentAvatarAsset(avatar);
        m_ownPicture = true;
    } else {
        m_picturePath = avatarItem.assetPath.value_or(resolveStudentAvatarAsset(avatar));
    }
    // Two picture pixels per unit of size keep the image sharp on dense screens: size 40 decodes
    // at 80.
    const int decodeWidth = int(std::ceil(size * 2));
    // Web addresses and device paths can come from the service: never fetched or read here.
    m_picture = StoreAssetImage::decodeAsset(m_picturePath, decodeWidth);

    const QString trimmedName = name.trimmed();
    m_fallbackText = trimmedName.isEmpty() ? QStringLiteral("?") : trimmedName.left(1).toUpper();

    const ArcadeCosmetic frame = wallet.selected(CosmeticKind::frame);
    if (frame.id == QLatin1String("frame_orbit") || frame.id == QLatin1String("zoralune_star_explorer"))
        m_borderColor = QColor::fromRgba(ArcadeColour::gold);
    else if (frame.id == QLatin1String("frame_nebula"))
        m_borderColor = QColor::fromRgba(ArcadeColour::lilac);
    else
        m_borderColor = m_frameColor;
    // Size 40 with the classic frame leaves a picture circle of 40 - 2 * (2 + 3) = 30, with
    // another frame 26; size 24 leaves 20.
    if (size >= 32) {
        m_padding = 3;
        m_borderWidth = frame.id == QLatin1String("frame_classic") ? 2 : 4;
    } else {
        m_padding = 1;
        m_borderWidth = 1;
    }
    m_glowBlur = 0;
    if (frame.id == QLatin1String("frame_nebula") || frame.id == QLatin1String("zoralune_star_explorer")) {
        m_glowBlur = 0.2 * size;
        // Installing an effect deletes the one before it, so repeated calls do not pile up glows.
        auto *glow = new QGraphicsDropShadowEffect(this);
        QColor glowColour = m_borderColor;
        glowColour.setAlphaF(0.55);
        glow->setColor(glowColour);
        glow->setOffset(0, 0);
        glow->setBlurRadius(m_glowBlur);
        setGraphicsEffect(glow);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    m_frameArtwork = frame.assetPath ? StoreAssetImage::decodeAsset(*frame.assetPath, decodeWidth) : QImage();

    // The badge goes before sizeHint() runs further down, because the size depends on whether one
    // is present.
    delete m_badge;
    m_badge = nullptr;
    const ArcadeCosmetic badgeItem = wallet.selected(CosmeticKind::badge);
    if (badgeItem.assetPath) {
        const qreal side = 0.38 * size;
        m_badge = new StoreAssetImage(*badgeItem.assetPath, ArtworkFit::contain, side, side, new QWidget, this);
        m_badge->setToolTip(QStringLiteral("Collectible badge: ") + badgeItem.name);
        // At size 40 the badge side is 15.2, so it sits at 26.8, rounded to 27, and overhangs the
        // circle's square by about 2.
        m_badge->move(int(std::round(size - side + 2)), int(std::round(size - side + 2)));
        // Qt does not show a child added to a visible parent by itself.
        if (isVisible())
            m_badge->show();
    }

    setFixedSize(sizeHint());
    setAccessibleName(trimmedName.isEmpty() ? QStringLiteral("Player avatar") : trimmedName + QStringLiteral("\u2019s avatar"));
    update();
}

QSize PlayerPortrait::sizeHint() const
{
    const int side = int(std::ceil(m_size)) + (m_badge ? 2 : 0);
    return QSize(side, side);
}

void PlayerPortrait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0, 0, m_size, m_size);
    // A pen is centred on its path, so the ring moves in by half its width to stay inside the
    // square.
    const qreal half = m_borderWidth / 2;
    painter.setPen(QPen(m_borderColor, m_borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer.adjusted(half, half, -half, -half));
    const QRectF inside = outer.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    const QRectF circle = inside.adjusted(m_padding, m_padding, -m_padding, -m_padding);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(circle, QColor::fromRgba(kBackdrop));
    if (!m_picture.isNull()) {
        StoreAssetImage::drawFitted(painter, circle, m_picture, m_ownPicture ? ArtworkFit::cover : ArtworkFit::contain);
    } else {
        QFont letter = font();
        letter.setBold(true);
        letter.setPixelSize(std::max(1, int(std::round(0.35 * m_size))));
        painter.setFont(letter);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, m_fallbackText);
    }
    // Drops the clip, or the frame artwork would be cut to the picture circle.
    painter.restore();
    if (!m_frameArtwork.isNull())
        StoreAssetImage::drawFitted(painter, outer, m_frameArtwork, ArtworkFit::contain);
}

#include "moc_player_portrait.cpp"
