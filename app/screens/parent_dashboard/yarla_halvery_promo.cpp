/*
 * Builds the promotional card for a reading centre that sits under its directory row: logo,
 * tagline and names, a foldable list of benefits, an enrol button, a website button and a closing
 * note. The constructor lays everything out once; after that the toggle and resizeEvent adjust the
 * look. Enrolling is handed to the owner's callback, while the website button goes through
 * openWebsite and websiteAddress, with a snack bar for a link that couldn't be opened. A logo that
 * can't be decoded, an empty tagline or an empty website host doesn't stop the card from being
 * built.
 */
#include "screens/parent_dashboard/yarla_halvery_promo.h"

#include "core/app_config.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <chrono>
#include <cmath>

namespace {
// parent must not be null, because its pixel ratio sets how finely the icon is drawn.
QLabel *promoIconLabel(const QString &name, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(zoriTintedPixmap(zoriIcon(name), size, colour, parent->devicePixelRatioF()));
    return label;
}

// A pixelSize of 0 keeps the size that plainLabel gave, as the benefit titles do; a positive value
// replaces it.
QLabel *promoBoldLabel(const QString &text, int pixelSize, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// The app's logo on a white tile, decoded at kLogoDecodeWidth.
QLabel *promoLogoTile(QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("promo-logo"));
    tile->setFixedSize(YarlaHalveryPromo::kLogoSize, YarlaHalveryPromo::kLogoSize);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: white; border-radius: 14px;"));
    tile->setAccessibleName(QStringLiteral("Yarla Halvery Reading Centre logo"));
    QByteArray bytes = AssetManifestCache::loadAsset(QStringLiteral("assets/png/logo.png"));
    // The buffer reads straight from bytes, so bytes has to live until reader.read() is done.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The size is needed before read(), because a scaled size affects only a decode that comes
    // after it. If the size can't be told, the picture is decoded as it is.
    const QSize size = reader.size();
    // The height follows the width to keep the proportions: at a decode width of 200, a 400 by 100
    // image becomes 200 by 50. A very flat one, 1000 by 1, would round to 0, so the height is held
    // at 1 or more.
    if (size.isValid() && size.width() > 0)
        reader.setScaledSize(QSize(YarlaHalveryPromo::kLogoDecodeWidth,
                                   std::max(1, int(std::lround(qreal(size.height()) * YarlaHalveryPromo::kLogoDecodeWidth
                                                               / size.width())))));
    const QImage logo = reader.read();
    // With no readable image the tile stays blank but keeps its size and accessible name.
    if (!logo.isNull()) {
        const qreal ratio = parent->devicePixelRatioF();
        // 56 is in logical pixels: at a ratio of 2 the logo is scaled to fit 112 by 112 real
        // pixels, and setting the same ratio on the pixmap makes it show at 56 again.
        QPixmap pixmap = QPixmap::fromImage(logo.scaled(QSize(56, 56) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        tile->setPixmap(pixmap);
    }
    return tile;
}
} // namespace

Benefit::Benefit(const QIcon &icon, const QString &title, const QString &detail, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *mark = new QLabel(this);
    mark->setFixedSize(24, 24);
    mark->setPixmap(zoriTintedPixmap(icon, 24, ZoriLook::theme().accent, devicePixelRatioF()));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(promoBoldLabel(title, 0, this));
    texts->addWidget(learningWorldMutedLabel(detail, this));
    row->addLayout(texts, 1);
    setAccessibleName(title);
}

// onEnrol may be empty, in which case the enrol button does nothing. enrolLabel is shown as given,
// so the caller has to pass it already translated.
YarlaHalveryPromo::YarlaHalveryPromo(std::function<void()> onEnrol, const QString &enrolLabel, QWidget *parent)
    : QWidget(parent)
    , m_onEnrol(std::move(onEnrol))
{
    setObjectName(QStringLiteral("yarla-halvery-promo"));
    const ZoriTheme &theme = ZoriLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(14);
    identity->addWidget(promoLogoTile(this), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    const QString tagline = AppConfig::centreTagline();
    // Without a tagline no label is added, so the names start at the top with no gap.
    if (!tagline.isEmpty()) {
        QLabel *taglineLabel = plainLabel(tagline.toUpper(), this, QStringLiteral("promo-tagline"));
        QFont font = taglineLabel->font();
        font.setPixelSize(11);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        taglineLabel->setFont(font);
        QPalette palette = taglineLabel->palette();
        palette.setColor(QPalette::WindowText, theme.accent);
        taglineLabel->setPalette(palette);
        names->addWidget(taglineLabel);
    }
    names->addWidget(promoBoldLabel(QStringLiteral("Yarla Halvery"), 20, this));
    names->addWidget(promoBoldLabel(QStringLiteral("Reading Centre"), 20, this));
    identity->addLayout(names, 1);
    column->addLayout(identity);

    column->addWidget(promoBoldLabel(QStringLiteral("A world of confident readers."), 18, this));
    column->addWidget(learningWorldMutedLabel(
        QStringLiteral("Discover your child’s strengths. Build their reading confidence, one step at a time."), this));

    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("promo-benefits-toggle"));
    m_toggle->setText(QStringLiteral("Why choose Yarla Halvery?"));
    m_toggle->setCheckable(true);
    m_toggle->setChecked(false);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setIcon(zoriIcon(QStringLiteral("chevron_down")));
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_benefits = new QWidget(this);
    m_benefits->setObjectName(QStringLiteral("promo-benefits"));
    auto *benefits = new QVBoxLayout(m_benefits);
    benefits->setContentsMargins(8, 0, 0, 0);
    struct Row
    {
        const char *icon;
        const char *title;
        const char *detail;
    };
    // The loop below makes one widget per row, so a further benefit needs only a further row here.
    // The texts are read as UTF-8.
    static const Row kRows[] = {
        {"chart", "Scientific Evaluation",
         "Every learner receives a comprehensive assessment to identify their unique reading challenges and strengths."},
        {"route", "Personalised Programme",
         "Custom-designed lessons that adapt to each child's learning pace and style for maximum progress."},
        {"heart", "Qualified Therapists",
         "Our trained reading therapists are passionate about helping every child become a confident reader."},
        {"sparkle", "Proven Results",
         "Thousands of success stories from learners who now love reading and excel academically."},
    };
    for (const Row &row : kRows)
        benefits->addWidget(new Benefit(zoriIcon(QLatin1String(row.icon)), QString::fromUtf8(row.title),
                                        QString::fromUtf8(row.detail), m_benefits));
    // Hidden to match the unchecked toggle. toggled fires only on a change, so nothing else would
    // bring the two into line at the start, and the list would appear with the card.
    m_benefits->hide();
    column->addWidget(m_benefits);
    // The checked state drives both the list and the arrow; showing m_benefits directly would
    // leave the arrow pointing the wrong way.
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_benefits->setVisible(open);
        m_toggle->setIcon(zoriIcon(open ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down")));
    });

    m_enrol = new QPushButton(zoriIcon(QStringLiteral("chat")), enrolLabel, this);
    m_enrol->setObjectName(QStringLiteral("directory-enrol"));
    m_enrol->setDefault(true);
    m_website = new QPushButton(zoriIcon(QStringLiteral("open_in_new")), QStringLiteral("Visit website"), this);
    m_website->setObjectName(QStringLiteral("promo-website"));
    m_website->setFlat(true);
    m_website->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; padding: 8px 14px; }")
                                 .arg(theme.chipOutline.name()));
    // This direction is only a start value, since resizeEvent sets it again from the card's width.
    // The stretch at the end keeps the buttons together on the left.
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttons->setSpacing(10);
    m_buttons->addWidget(m_enrol);
    m_buttons->addWidget(m_website);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
    connect(m_enrol, &QPushButton::clicked, this, [this] {
        if (m_onEnrol)
            m_onEnrol();
    });
    connect(m_website, &QPushButton::clicked, this, &YarlaHalveryPromo::openWebsite);

    auto *soon = new QHBoxLayout;
    soon->setSpacing(8);
    soon->addWidget(promoIconLabel(QStringLiteral("clock"), 16, theme.mutedText, this));
    soon->addWidget(learningWorldMutedLabel(QStringLiteral("Enrol through app — coming soon"), this), 1);
    column->addLayout(soon);
}

bool YarlaHalveryPromo::buttonsWrapped() const
{
    // Reads the layout itself, so the answer is what the last resizeEvent chose.
    return m_buttons->direction() == QBoxLayout::TopToBottom;
}

// Decides from the new width in the event. Exactly kWrapWidth keeps the buttons side by side; one
// pixel less stacks them, with enrol above website.
void YarlaHalveryPromo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_buttons->setDirection(event->size().width() < kWrapWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Puts the address together from the configured host, with https and the root path fixed. An empty
// host, or one that QUrl refuses, gives an empty QUrl, so a caller has to allow for that.
QUrl YarlaHalveryPromo::websiteAddress()
{
    const QString host = AppConfig::centreWebsiteHost();
    if (host.isEmpty())
        return {};
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    // StrictMode refuses a host with characters that aren't allowed and doesn't try to repair it;
    // the host is then empty and the check below catches it.
    address.setHost(host, QUrl::StrictMode);
    address.setPath(QStringLiteral("/"));
    if (!address.isValid() || address.host().isEmpty())
        return {};
    return address;
}

// A true result from openYarlaHalveryLink ends the matter. Otherwise the message shows for four
// seconds, but only while the card is still mounted and has a navigator, since the navigator is
// what shows the snack bar.
void YarlaHalveryPromo::openWebsite()
{
    if (openYarlaHalveryLink(websiteAddress()) || !Navigator::isMounted(this))
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(QStringLiteral("Could not open the website. Please try again."), std::chrono::seconds(4));
}
