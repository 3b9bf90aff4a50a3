/*
 * Builds the branded frame of the sign-in screen and rearranges it as its width changes. The
 * constructor creates the scroll area, the page grid, the brand column and the card once; after
 * that arrange() only moves, shows or hides these widgets. resizeEvent passes the new width to
 * arrange(), which reduces it to a mode and does nothing if that mode is already in place. The
 * tagline depends on both the mode and the language, so showTagline() is run from both sides.
 */
#include "screens/auth_welcome.h"

#include "features/help/support/learning_world_guide_button.h"
#include "features/help/support/zida_avatar.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "screens/auth_copy.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kAvatarSize = 190;
// Room kept for the vertical scroll bar.
constexpr int kScrollBarAllowance = 16;

QPixmap logo(int size)
{
    // The image is scaled to twice the logical size and marked with a ratio of 2 to stay sharp on
    // dense displays: a size of 56 gives at most 112 pixels a side. A picture that is not square
    // comes out shorter on one side.
    QPixmap source(QStringLiteral(":/assets/images/login_brand.png"));
    const qreal ratio = 2.0;
    QPixmap scaled = source.scaled(int(size * ratio), int(size * ratio), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QFont scaledFont(const QFont &base, qreal factor, bool bold)
{
    QFont font = base;
    // The base font must have a point size; one set in pixels reports -1 here. A factor of 2.6
    // turns 10 points into 26.
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}
} // namespace

AuthWelcome::AuthWelcome(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("auth-welcome"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("auth-welcome-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("auth-welcome-content"));
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("auth-welcome-page"));
    m_page->setMaximumWidth(kPageMaxWidth);
    centred->addStretch(1);
    // The heavy stretch gives the page nearly all the width until it reaches its maximum; the
    // outer stretches then share the rest and centre it. In 1440 pixels, about 200 remain on each
    // side.
    centred->addWidget(m_page, 100);
    centred->addStretch(1);
    setSeeThroughPage(m_scroll, content);
    // The backdrop behind the screen shows through.
    content->setAutoFillBackground(false);

    m_grid = new QGridLayout(m_page);
    m_grid->setHorizontalSpacing(48);
    m_grid->setVerticalSpacing(24);

    m_brand = buildBrandColumn();
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("auth-card"));
    m_card->setProperty("zoriCard", true);
    m_card->setMaximumWidth(kCardMaxWidth);
    // Up to its limit the card takes the width its cell offers.
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *cardLayout = new QVBoxLayout(m_card);
    // The layout makes the card the child's parent, so the child is deleted with the card. Without
    // a child the card stays empty.
    if (m_child)
        cardLayout->addWidget(m_child);
    // This must come last: arrange() uses the grid, the card's layout and the brand column's
    // labels. The wide form is only a starting point until a resize brings a real width.
    arrange(kWideFrom);
}

QWidget *AuthWelcome::buildBrandColumn()
{
    auto *brand = new QWidget;
    brand->setObjectName(QStringLiteral("auth-brand-column"));
    m_brandLayout = new QVBoxLayout(brand);
    m_brandLayout->setContentsMargins(0, 0, 0, 0);
    m_brandLayout->setSpacing(14);

    m_nameRow = new QWidget;
    auto *nameRow = new QHBoxLayout(m_nameRow);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(12);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("welcome-logo"));
    m_name = new QLabel(QStringLiteral("Kestrova"));
    m_name->setObjectName(QStringLiteral("welcome-name"));
    m_name->setFont(scaledFont(m_name->font(), 1.9, true));
    nameRow->addWidget(m_logo);
    nameRow->addWidget(m_name);
    m_brandLayout->addWidget(m_nameRow);

    m_slogan = new QLabel;
    AuthCopy::show(m_slogan, "welcome.slogan");
    m_slogan->setObjectName(QStringLiteral("welcome-slogan"));
    m_slogan->setFont(scaledFont(m_slogan->font(), 2.6, true));
    m_brandLayout->addWidget(m_slogan);

    m_tagline = new QLabel;
    m_tagline->setObjectName(QStringLiteral("welcome-tagline"));
    m_tagline->setWordWrap(true);
    m_tagline->setFont(scaledFont(m_tagline->font(), 1.15, false));
    // The wording depends on m_wide as well, so the method is registered here and not one fixed
    // text.
    LanguageReread::watch(m_tagline, [this] { showTagline(); });
    m_brandLayout->addWidget(m_tagline);

    m_avatar = new ZidaAvatar(kAvatarSize, false, false, false);
    m_brandLayout->addWidget(m_avatar, 0, Qt::AlignLeft);
    m_guide = new LearningWorldGuideButton(false);
    m_brandLayout->addWidget(m_guide, 0, Qt::AlignLeft);
    return brand;
}

void AuthWelcome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (arrange(event->size().width())) {
        // The scroll area sized the page before this rearrangement; have it size the page again
        // by the new layout's needs. (The first arrangement, made while the page is built, has
        // nothing to redo: a layout pass there would polish the whole page before it joins its
        // styled parent, and again after.)
        m_grid->activate();
        // The flag is already true; setting it again makes QScrollArea recompute the page size and
        // the scroll bars. The grid is activated first so that this uses its new needs.
        m_scroll->setWidgetResizable(true);
    }
}

void AuthWelcome::showTagline()
{
    m_tagline->setText(AuthCopy::of(m_tagline).text(m_wide ? "welcome.tagline" : "welcome.taglineShort"));
}

bool AuthWelcome::arrange(int width)
{
    const bool wide = width >= kWideFrom;
    const bool tight = width < kNarrowUnder;
    // Bit 1 stands for wide and bit 2 for tight: a width of 900 gives 1, 600 gives 0 and 359 gives
    // 2. Both bits cannot be set together, because kNarrowUnder lies below kWideFrom. The initial
    // -1 matches no mode, so the first call goes through.
    const int mode = (wide ? 1 : 0) | (tight ? 2 : 0);
    if (mode == m_arrangedFor)
        return false;
    m_arrangedFor = mode;
    // Set before showTagline() below, which picks the long or short text by it.
    m_wide = wide;

    const int cardMargin = tight ? 18 : 24;
    m_card->layout()->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    const int pageMargin = wide ? 40 : (tight ? 10 : 20);
    m_grid->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);

    // Both widgets leave the grid before they get new cells and alignments. removeWidget neither
    // deletes nor hides them, and on the first call it finds nothing to remove.
    m_grid->removeWidget(m_brand);
    m_grid->removeWidget(m_card);
    if (wide) {
        m_grid->addWidget(m_brand, 0, 0, Qt::AlignVCenter);
        m_grid->addWidget(m_card, 0, 1, Qt::AlignVCenter | Qt::AlignRight);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
    } else {
        m_grid->addWidget(m_brand, 0, 0);
        m_grid->addWidget(m_card, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        // The grid remembers stretches from the wide form; without this reset the empty second
        // column would still claim half of the spare width.
        m_grid->setColumnStretch(1, 0);
    }
    m_grid->setRowStretch(0, wide ? 1 : 0);
    // Row 2 holds no widget. In the stacked form it takes the spare height and keeps brand and
    // card at the top; in the wide form row 0 takes it, and both are centred vertically.
    m_grid->setRowStretch(2, wide ? 0 : 1);

    const int logoSize = wide ? 56 : 44;
    m_logo->setPixmap(logo(logoSize));
    m_logo->setFixedSize(logoSize, logoSize);
    m_slogan->setVisible(wide);
    showTagline();
    m_tagline->setAlignment(wide ? Qt::AlignLeft : Qt::AlignHCenter);
    m_brandLayout->setAlignment(m_nameRow, wide ? Qt::AlignLeft : Qt::AlignHCenter);
    m_avatar->setVisible(wide);
    // The page's one way into the learning-world guide, in every arrangement.
    m_brandLayout->setAlignment(m_guide, wide ? Qt::AlignLeft : Qt::AlignHCenter);
    // Beside the brand column the card keeps its full width; stacked, it takes what the page has.
    const int available = width - 2 * pageMargin - kScrollBarAllowance;
    m_card->setMinimumWidth(std::max(0, std::min(kCardMaxWidth, wide ? width / 2 : available)));
    return true;
}

#include "moc_auth_welcome.cpp"
