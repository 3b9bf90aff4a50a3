/*
 * Draws a reward's picture in one of three ways, settled once in the constructor. An id known to
 * TeamRewardArt is decoded straight away into m_art; if that gives a null image, m_gift marks the
 * fallback; any other id gets a child FamilyPicture, held in m_family. paintEvent tests m_art and
 * then m_gift, so what is left is the tinted ground behind the child, which resizeEvent keeps
 * centred.
 */
#include "features/family/team_shop/team_reward_picture.h"

#include "kit/family/family_picture.h"
#include "features/family/team_shop/team_reward_art.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/screen_reader_hidden.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

TeamRewardPicture::TeamRewardPicture(const QString &visualId, QWidget *parent) : QWidget(parent), m_visualId(visualId)
{
    hideFromScreenReaders(this);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (const std::optional<QString> asset = TeamRewardArt::asset(visualId)) {
        m_art = decode(TeamRewardArt::resource(*asset));
        m_gift = m_art.isNull();
    } else {
        auto *picture = new FamilyPicture(visualId, {}, false, 82, this);
        // The card's title names the reward; the picture adds nothing for a screen reader.
        hideFromScreenReaders(picture);
        m_family = picture;
    }
}

QImage TeamRewardPicture::decode(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // The scaled size has to be set before read(), so that the file is decoded small: 1200 by 900
    // becomes 600 by 450. When the size cannot be told beforehand, the picture is read at its own
    // size.
    if (size.isValid() && size.width() > 0)
        reader.setScaledSize(QSize(kDecodeWidth, qMax(1, qRound(double(size.height()) * kDecodeWidth / size.width()))));
    return reader.read();
}

int TeamRewardPicture::heightForWidth(int width) const
{
    return qRound(width / kAspect);
}

QSize TeamRewardPicture::sizeHint() const
{
    return QSize(220, heightForWidth(220));
}

void TeamRewardPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_family)
        m_family->move((width() - m_family->width()) / 2, (height() - m_family->height()) / 2);
}

void TeamRewardPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    const ZoriTheme &theme = ZoriLook::theme();
    if (!m_art.isNull()) {
        // Scaled to cover the frame, with the overhang cut evenly: a 600 by 450 picture in a 220
        // by 180 frame becomes 240 by 180 and loses 10 pixels at each side.
        const QSizeF covered = QSizeF(m_art.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(frame.center().x() - covered.width() / 2, frame.center().y() - covered.height() / 2,
                            covered.width(), covered.height());
        painter.setClipRect(frame);
        painter.drawImage(target, m_art);
        return;
    }
    if (m_gift) {
        painter.fillRect(frame, theme.card);
        const QPixmap gift = zoriTintedPixmap(zoriIcon(QStringLiteral("gift")), 64, theme.accent, devicePixelRatioF());
        painter.drawPixmap(QPointF(frame.center().x() - 32, frame.center().y() - 32), gift);
        return;
    }
    QColor tint = theme.accent;
    tint.setAlphaF(0.12);
    painter.fillRect(frame, tint);
}
