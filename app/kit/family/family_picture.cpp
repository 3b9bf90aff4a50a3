/*
 * Draws round activity pictures and tappable round bubbles, and lays bubbles out in a centred
 * grid. A FamilyPicture decides once, in its constructor, between a game image, a general activity
 * icon and a library picture, then paints the result into a pixmap for its label. A FamilyBubble
 * paints its circle afresh on each paint event, because the press scale, hover and focus change
 * it, while its title, subtitle, badge and leading view are child widgets placed on resize.
 * FamilyBubbleGroup only supplies the column rule and leaves the placing to FamilyGridLayout.
 */
#include "kit/family/family_picture.h"

#include "kit/family/family_grid_layout.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_accessible.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_press.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// One icon per picture path, so a list of many pictures renders each picture's image once.
QIcon pictureIcon(const QString &path)
{
    // The cache lives as long as the program and is not emptied, so the file behind a path is
    // expected to stay the same. It has no lock, so it belongs to the GUI thread.
    static QHash<QString, QIcon> icons;
    const auto found = icons.constFind(path);
    if (found != icons.constEnd())
        return *found;
    const QIcon icon(path);
    icons.insert(path, icon);
    return icon;
}

QColor pictureTint(QColor colour, qreal alpha)
{
    // The given alpha replaces the colour's own; the two are not multiplied.
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor blend(const QColor &top, const QColor &bottom, qreal share)
{
    // `share` is the part taken from `top`: a red of 1.0 over 0.2 at 0.5 gives 0.6. The alpha of
    // both colours is ignored and the result is opaque.
    return QColor::fromRgbF(float(top.redF() * share + bottom.redF() * (1 - share)),
                            float(top.greenF() * share + bottom.greenF() * (1 - share)),
                            float(top.blueF() * share + bottom.blueF() * (1 - share)));
}
} // namespace

FamilyPictureHooks &FamilyPictureHooks::instance()
{
    // One shared set of hooks, created on first use. A hook has to be set before a picture is
    // built, since pictures ask for their game only in the constructor.
    static FamilyPictureHooks s_hooks;
    return s_hooks;
}

QString FamilyPicture::gameIdOf(const QVariantMap &activity)
{
    const QVariant game = activity.value(QStringLiteral("game"));
    // A missing or non-text game gives an empty id, which makes the constructor skip the lookup.
    // The id "diraziru" is looked up as "hangman"; others pass unchanged.
    if (game.typeId() != QMetaType::QString)
        return QString();
    const QString id = game.toString();
    return id == QLatin1String("diraziru") ? QStringLiteral("hangman") : id;
}

FamilyPicture::FamilyPicture(const QString &visualId, const QVariantMap &activity, bool mission, int size, QWidget *parent)
    : QLabel(parent), m_size(size)
{
    setObjectName(QStringLiteral("family-picture"));
    setFixedSize(size, size);
    const QString gameId = gameIdOf(activity);
    std::optional<FamilyGameArt> game;
    // Without a hook, or when it knows no such game, `game` stays empty and a practice picture
    // falls back to the controller icon and a general name.
    if (!gameId.isEmpty() && FamilyPictureHooks::instance().game)
        game = FamilyPictureHooks::instance().game(gameId);
    const QVariant kindValue = activity.value(QStringLiteral("kind"));
    const QString kind = kindValue.typeId() == QMetaType::QString ? kindValue.toString() : QString();
    const bool practice = kind == QLatin1String("arcade_practice");
    // A visual id known to the library wins over the activity's kind. With an unknown id, "arcade"
    // gets the controller and "lesson" the book. Practice is a kind of its own: it takes the
    // controller whatever the id, but keeps `kPictureColour` because this flag is false for it.
    const bool activityPicture = !FamilyVisualLibrary::byId(visualId)
                                 && (kind == QLatin1String("lesson") || kind == QLatin1String("arcade"));
    const FamilyVisual resolved = FamilyVisualLibrary::resolve(visualId, mission);

    if (practice || (activityPicture && kind == QLatin1String("arcade"))) {
        m_iconName = QStringLiteral("game_controller");
        m_icon = zoriIcon(m_iconName);
    } else if (activityPicture) {
        m_iconName = QStringLiteral("book");
        m_icon = zoriIcon(m_iconName);
    } else {
        m_iconName = resolved.icon;
        m_icon = pictureIcon(resolved.icon);
    }
    m_colour = QColor::fromRgba(activityPicture ? kActivityColour : kPictureColour);

    if (practice && game && !game->image.isEmpty()) {
        m_gameImagePath = game->image;
        // The size is read before decoding so that the image can be loaded already scaled, at
        // twice the picture's width to stay sharp on dense screens. For a size of 48, a 400 x 300
        // image is read as 96 x 72. If the size cannot be told in advance, no scaling is asked
        // for. A failed read leaves a null image, and `draw` then shows the icon.
        QImageReader reader(game->image);
        const QSize natural = reader.size();
        const int wide = int(std::ceil(2.0 * size));
        if (natural.isValid() && natural.width() > 0)
            reader.setScaledSize(QSize(wide, std::max(1, int(std::round(double(natural.height()) * wide / natural.width())))));
        m_gameImage = reader.read();
    }

    // The spoken name follows the same choice as the icon. The branches must stay in step, or a
    // screen reader would describe another picture than the one shown.
    QString name;
    if (practice)
        name = (game ? game->title : QStringLiteral("Kestrova activity")) + QStringLiteral(" picture");
    else if (activityPicture)
        name = kind == QLatin1String("lesson") ? QStringLiteral("Kestrova lesson picture")
                                               : QStringLiteral("Arcade activity picture");
    else
        name = resolved.semantics();
    setAccessibleName(name);
    draw();
}

void FamilyPicture::draw()
{
    const qreal ratio = devicePixelRatioF();
    // The canvas is measured in device pixels but painted in logical ones: at a ratio of 2, a
    // picture of 48 has 96 x 96 pixels while the coordinates below still run from 0 to 48.
    QPixmap canvas(QSize(m_size, m_size) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The inset of 1 leaves room for the outer half of the 1.5 wide outline, which would otherwise
    // be cut at the edge.
    const QRectF circle = QRectF(0, 0, m_size, m_size).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(pictureTint(m_colour, 0.30), 1.5));
    painter.setBrush(pictureTint(m_colour, 0.12));
    painter.drawEllipse(circle);
    if (!m_gameImage.isNull()) {
        // The whole image is fitted and centred, then clipped to the circle. For a size of 48, an
        // image of 96 x 72 becomes 48 x 36 and starts 6 from the top.
        QSizeF fitted = QSizeF(m_gameImage.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
        const QRectF target(QPointF((m_size - fitted.width()) / 2, (m_size - fitted.height()) / 2), fitted);
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        painter.drawImage(target, m_gameImage);
    } else {
        const int iconSize = std::max(1, int(std::round(m_size * 0.55)));
        const QPixmap icon = familyIconPixmap(m_icon, iconSize, m_colour, this);
        painter.drawPixmap(QPointF((m_size - iconSize) / 2.0, (m_size - iconSize) / 2.0), icon);
    }
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    setPixmap(canvas);
}

FamilyBubble::FamilyBubble(const QString &title, const QIcon &icon, Options options, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_icon(icon), m_options(std::move(options))
{
    setObjectName(QStringLiteral("family-bubble"));
    markSelectableButton(this, m_options.selected);
    setText(title);
    setAccessibleName(semanticsLabel(title, m_options));
    // A bubble without a tap action is disabled, and `paintEvent` draws its icon in the muted
    // colour.
    setEnabled(bool(m_options.onTap));
    setCursor(m_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_options.onTap) {
        const FamilyAction tap = m_options.onTap;
        connect(this, &QAbstractButton::clicked, this, [tap] { tap(); });
    }
    if (m_options.leading) {
        // The factory may return null, in which case the painted icon is used as if no leading
        // view had been given. A real view lets the mouse through, so a click on it still presses
        // the bubble, and it is hidden from screen readers because the bubble carries the whole
        // name.
        m_leading = m_options.leading(this);
        if (m_leading) {
            m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
            hideFromScreenReaders(m_leading);
        }
    }
    if (m_options.attention) {
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("family-bubble-attention"));
        auto *badge = static_cast<QLabel *>(m_badge);
        badge->setFixedSize(20, 20);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(
            familyIconPixmap(zoriIcon(QStringLiteral("sparkle")), 12, QColor::fromRgba(ZoriColour::page), this));
        // The named colours are filled in first and %1 is left for the accent. The radius of 10 is
        // half of the fixed 20, which makes the badge round.
        badge->setStyleSheet(
            lookSheet(QStringLiteral("background: %1; border: 2px solid %zori.page%; border-radius: 10px;"))
                .arg(m_options.accent.name()));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(badge);
    }
    m_titleLabel = plainLabel(title, this, QStringLiteral("family-bubble-title"));
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->setStyleSheet(lookSheet(QStringLiteral("color: %zori.text%; font-size: 17px; font-weight: 700;")));
    if (!m_options.subtitle.isEmpty()) {
        m_subtitleLabel = plainLabel(m_options.subtitle, this, QStringLiteral("family-bubble-subtitle"));
        m_subtitleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_subtitleLabel->setStyleSheet(lookSheet(QStringLiteral("color: %zori.mutedText%; font-size: 13px;")));
    }
    markDecorativeParts({m_titleLabel, m_subtitleLabel});
    m_press = new ZoriPressScale(this, 0.95, 100);
}

QString FamilyBubble::semanticsLabel(const QString &title, const Options &options)
{
    // The parts are read as short sentences: the title "Mia" with the subtitle "Grade 3" and an
    // unnamed attention mark becomes "Mia. Grade 3. New activity".
    QStringList parts{title};
    if (!options.subtitle.isEmpty())
        parts.append(options.subtitle);
    if (options.attention)
        parts.append(options.attentionLabel.isEmpty() ? QStringLiteral("New activity") : options.attentionLabel);
    return parts.join(QStringLiteral(". "));
}

qreal FamilyBubble::pressScale() const
{
    return m_press->scale();
}

qreal FamilyBubble::ringWidth() const
{
    // Selection and attention share the strong ring: thicker and in the full accent, where the
    // resting ring is thinner and paler. `ringColour` tests the same condition.
    return m_options.selected || m_options.attention ? 2.5 : 1.5;
}

QColor FamilyBubble::ringColour() const
{
    return m_options.selected || m_options.attention ? m_options.accent : pictureTint(m_options.accent, 0.55);
}

QSize FamilyBubble::sizeHint() const
{
    // Small circles still get 120 of width so that the labels have room. The height is worked out
    // for that same width, as narrower labels may need more lines.
    const int width = std::max(m_options.size, 120);
    return QSize(width, heightForWidth(width));
}

int FamilyBubble::heightForWidth(int width) const
{
    // These gaps, 8 under the circle and 2 between the labels, must match those in `placeParts`,
    // or the subtitle would be cut off or leave a gap.
    int height = m_options.size + 8 + m_titleLabel->heightForWidth(width);
    if (m_subtitleLabel)
        height += 2 + m_subtitleLabel->heightForWidth(width);
    return height;
}

void FamilyBubble::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeParts();
}

void FamilyBubble::placeParts()
{
    const int size = m_options.size;
    const int left = (width() - size) / 2;
    if (m_leading) {
        // With a size of 100 in a width of 120, the circle starts at 10. The leading view is 78
        // wide and sits 11 further in, at 21. The badge starts at 92 and so reaches 2 past the
        // circle's right edge at 110.
        const int inner = int(size * 0.78);
        m_leading->setGeometry(left + (size - inner) / 2, (size - inner) / 2, inner, inner);
    }
    if (m_badge)
        m_badge->move(left + size - 18, 0);
    int y = size + 8;
    const int titleHeight = m_titleLabel->heightForWidth(width());
    m_titleLabel->setGeometry(0, y, width(), titleHeight);
    y += titleHeight + 2;
    if (m_subtitleLabel)
        m_subtitleLabel->setGeometry(0, y, width(), m_subtitleLabel->heightForWidth(width()));
}

void FamilyBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle shrinks around its own centre: at a scale of 0.95 a size of 100 becomes 95, moved
    // 2.5 down and 2.5 right. The child widgets keep their places, as `placeParts` does not use
    // the scale.
    const qreal size = m_options.size * m_press->scale();
    const QRectF circle((width() - size) / 2.0, (m_options.size - size) / 2.0, size, size);
    const QColor surface = QColor::fromRgba(ZoriColour::sheet);
    QRadialGradient gradient(circle.center(), size / 2);
    gradient.setColorAt(0, blend(m_options.accent, surface, 0.5));
    gradient.setColorAt(1, surface);
    painter.setBrush(gradient);
    painter.setPen(QPen(ringColour(), ringWidth()));
    // The inset of 1.5 keeps even the 2.5 wide ring, half of which lies outside the path, within
    // the circle's square.
    painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
    // The tint goes over the gradient but under the icon. Focus gets the stronger tint, also while
    // the mouse is over the bubble.
    if (underMouse() || hasFocus())
        painter.fillPath([&] { QPainterPath p; p.addEllipse(circle); return p; }(),
                         pictureTint(m_options.accent, hasFocus() ? 0.22 : 0.08));
    if (!m_leading) {
        const int iconSize = std::max(1, int(std::round(size * 0.43)));
        const QColor colour = m_options.onTap ? m_options.accent : QColor::fromRgba(ZoriColour::mutedText);
        const QPixmap icon = familyIconPixmap(m_icon, iconSize, colour, this);
        painter.drawPixmap(QPointF(circle.center().x() - iconSize / 2.0, circle.center().y() - iconSize / 2.0), icon);
    }
}

FamilyBubbleGroup::FamilyBubbleGroup(const QList<QWidget *> &children, int tileWidth, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-bubble-group"));
    // The grid asks for its columns with the current text scale, so larger text changes the count
    // without a new group.
    m_grid = new FamilyGridLayout(this, [this, tileWidth](int width) {
        return columnsFor(width, tileWidth, textScaleFactor(this));
    }, 12, 10);
    // A short last row is centred too: with five bubbles in three columns, the last two sit in the
    // middle.
    m_grid->setCentred(true);
    m_grid->setMaxCellWidth(kMaxBubbleWidth);
    for (QWidget *child : children)
        m_grid->addWidget(child);
}

int FamilyBubbleGroup::columnsFor(int width, int tileWidth, double textScale)
{
    // Large text asks for 60 more per tile: a width of 500 with tiles of 140 gives 3 columns, but
    // 2 at a text scale of 2.0. The gaps are not counted, so cells can be narrower than
    // `tileWidth`: 420 gives 3 columns of (420 - 24) / 3 = 132. The count stays between 1 and 4,
    // even for a width of 0, and the lower bound on the target prevents a division by zero.
    const int target = tileWidth + (textScale > 1.5 ? 60 : 0);
    return std::clamp(width / std::max(1, target), 1, 4);
}
