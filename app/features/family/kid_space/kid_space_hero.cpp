/*
 * Paints the tappable hero card with the child's portrait and name, and supplies the window
 * measures that the hero and the home page share. The hero is a button whose labels let the mouse
 * through, so that a tap anywhere on it counts as its own. measure() fits the portrait size, the
 * last line of text and the row's direction to the space at hand; it runs at the end of
 * construction, at each show, at each resize of the hero and when the watched window changes.
 */
#include "features/family/kid_space/kid_space_hero.h"

#include "features/players/identity/player_portrait.h"
#include "kit/family/family_look.h"
#include "kit/zori/zori_icons.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_scale.h"
#include "kit/zori/zori_colours.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
// Calls its action after each resize or property change of the window it watches.
class KhWindowWatcher : public QObject
{
public:
    // The owner becomes the QObject parent, so the watcher ends with the widget it serves, not
    // with the window; Qt then drops the filter by itself.
    KhWindowWatcher(QWidget *window, std::function<void()> changed, QObject *owner)
        : QObject(owner), m_changed(std::move(changed))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the window handles the event. On a resize the window already has
        // its new height, but its children are not laid out again yet, so a child's width may
        // still be the old one.
        if (event->type() == QEvent::Resize || event->type() == QEvent::DynamicPropertyChange)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

QLabel *khLabel(const QString &text, const QString &name, const QFont &font, const QString &colour, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    // Without this the label could take the press, and the button beneath would not see it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

// Measures the whole window, not the widget. A height of 0 counts as not compact, and so does a
// height equal to the limit.
bool KidWindowMeasures::compactHeight(const QWidget *widget)
{
    const int height = widget->window()->height();
    return height > 0 && height < kCompactHeight;
}

// A widget that is its own window gets no watcher. The window is looked up once, so call this when
// the widget has been placed; each call adds another watcher.
void KidWindowMeasures::watch(QWidget *widget, std::function<void()> changed)
{
    if (QWidget *window = widget->window(); window != widget)
        new KhWindowWatcher(window, std::move(changed), widget);
}

KidSpaceHero::KidSpaceHero(const QString &name, const QString &avatar, const std::optional<RevezWallet> &wallet,
                           FamilyAction onTap, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_avatar(avatar), m_wallet(wallet)
{
    setObjectName(QStringLiteral("kid-space-hero"));
    setAccessibleName(name);
    // With no action the hero is disabled and still drawn, and nothing is connected to the click.
    setEnabled(bool(onTap));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });

    const FamilyTheme theme = FamilyLook::theme();
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(22, 22, 22, 22);
    m_row->setSpacing(20);
    m_portraitSlot = new QWidget(this);
    m_portraitSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *slotLayout = new QVBoxLayout(m_portraitSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_portraitSlot, 0, Qt::AlignCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QFont spaced = theme.font(13, QFont::Bold);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    spaced.setCapitalization(QFont::AllUppercase);
    m_space = khLabel(QString(), QStringLiteral("kid-space-label"), spaced,
                      lookSheet(QStringLiteral("%zori.kidSpaceLabel%")), this);
    m_nameLabel = khLabel(name, QStringLiteral("kid-space-name"), theme.font(theme.headlineMedium, QFont::Black),
                          lookSheet(QStringLiteral("%zori.kidSpaceTitle%")), this);
    m_explore = khLabel(QString(), QStringLiteral("kid-space-explore"), theme.font(theme.bodyLarge),
                        lookSheet(QStringLiteral("%zori.kidSpaceExplore%")), this);
    texts->addWidget(m_space);
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_explore);
    m_row->addLayout(texts, 1);
    retranslate();
    LanguageReread::watch(this, [this] { retranslate(); });
    // Comes last because it needs the row, the portrait slot and the labels. The width is
    // provisional here; showing and resizing measure again.
    measure();
}

void KidSpaceHero::retranslate()
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_space->setText(copy.text(QStringLiteral("kid.space")));
    m_explore->setText(copy.text(QStringLiteral("kid.explore")));
}


// Both limits are inclusive: at a sufficient width a text scale of 1.3 keeps the portrait beside
// the texts, and 1.4 puts it above them.
bool KidSpaceHero::portraitBeside(int width, double textScale)
{
    return width >= kBesideWidth && textScale <= 1.3;
}

// Rebuilds the portrait only for a new size, which makes repeated measuring cheap. The old frame
// is deleted at once, so the slot does not hold two. Without a wallet the portrait is drawn from a
// default one.
void KidSpaceHero::placePortrait(int size)
{
    if (m_portrait && size == m_portraitSize)
        return;
    delete m_portrait;
    m_portraitSize = size;
    auto *frame = new QWidget(m_portraitSlot);
    frame->setObjectName(QStringLiteral("kid-space-portrait"));
    // The extra 8 leave a strip above and to the right for the sparkle. For a size of 100 the
    // frame is 108 square, the portrait covers 0 to 100 across and 8 to 108 down, and the sparkle
    // spans 86 to 108 across, ending at the frame's edge.
    frame->setFixedSize(size + 8, size + 8);
    auto *portrait = new PlayerPortrait(m_wallet.value_or(RevezWallet()), m_avatar, m_name, size, QColor::fromRgb(kRing), frame);
    portrait->setGeometry(0, 8, size, size);
    auto *sparkle = new QLabel(frame);
    sparkle->setObjectName(QStringLiteral("kid-space-sparkle"));
    sparkle->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("sparkle")), 22, QColor::fromRgb(kSparkle), devicePixelRatioF()));
    sparkle->setGeometry(size - 14, 0, 22, 22);
    m_portraitSlot->layout()->addWidget(frame);
    m_portrait = frame;
}

// Its changes can alter the layout and so bring on another resize and another call. That settles
// because an unchanged size, visibility or direction is left alone.
void KidSpaceHero::measure()
{
    const bool compact = KidWindowMeasures::compactHeight(this);
    placePortrait(compact ? kCompactPortrait : kPortrait);
    m_explore->setVisible(!compact);
    const bool beside = portraitBeside(width(), textScaleFactor(this));
    // Checks the row's actual direction as well as the remembered flag, so that the two cannot
    // drift apart.
    if (beside != m_beside || m_row->direction() != (beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        m_beside = beside;
        m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_row->setSpacing(beside ? 20 : 16);
        m_row->setAlignment(m_portraitSlot, beside ? Qt::AlignCenter : Qt::AlignLeft);
    }
}

void KidSpaceHero::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    retranslate();
    // The window watcher is still needed beside resizeEvent(): a window can change its height
    // while the hero keeps its own size.
    if (!m_watching) {
        m_watching = true;
        const QPointer<KidSpaceHero> self(this);
        KidWindowMeasures::watch(this, [self] {
            if (self)
                self->measure();
        });
    }
    measure();
}

void KidSpaceHero::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    measure();
}

// Taken from the row, so the wanted size follows the portrait and the direction chosen by
// measure(); the fallback covers a call without a layout.
QSize KidSpaceHero::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize KidSpaceHero::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void KidSpaceHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn half a pixel inside the widget, so that a pen of width 1 falls on whole pixels and is
    // not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(ZoriColour::kidSpaceTop));
    fill.setColorAt(1, QColor::fromRgba(ZoriColour::kidSpaceBottom));
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, fill);
    // The thicker outline is the sign of keyboard focus, as no style draws one here.
    painter.setPen(QPen(QColor::fromRgba(ZoriColour::softLilac), hasFocus() ? 2.5 : 1));
    painter.drawPath(path);
    if (isDown())
        painter.fillPath(path, QColor::fromRgba(ZoriColour::kidSpaceSheen));
}
