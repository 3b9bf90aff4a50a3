/*
 * Builds the whole card in the constructor, from one entry and one language. Whether the entry can
 * be played is worked out once there, and the result then drives the state line, the icon, the
 * button and the cursor. The button and a left release on the card end in the same callback, each
 * behind the same two tests: the entry is available and a callback was given. Nothing is rebuilt
 * later, so another language or a changed entry needs a new card.
 */
#include "features/arcade/hub/platform/presentation/published_arcade_card.h"

#include "features/arcade/hub/factory/world_icon.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The world's gradient with its collectible at the top right, its vehicle at the bottom left and
// its title at the bottom right.
class PublishedCardBanner : public QWidget
{
public:
    // Only sizes and contents are set here. The places depend on the banner's width, which is not
    // known yet, so resizeEvent sets them.
    PublishedCardBanner(const ZoraluneWorld &world, const QString &title, bool compact, QWidget *parent)
        : QWidget(parent), m_world(world)
    {
        setObjectName(QStringLiteral("published-banner"));
        setFixedHeight(compact ? 86 : 130);
        m_collectible = new WorldIcon(world, world.collectible, compact ? 56 : 90, false, this);
        m_collectible->setObjectName(QStringLiteral("published-collectible"));
        m_vehicle = new WorldIcon(world, world.vehicle, compact ? 62 : 100, false, this);
        m_vehicle->setObjectName(QStringLiteral("published-vehicle"));
        m_title = plainLabel(title, this, QStringLiteral("published-world"));
        m_title->setWordWrap(false);
        m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(world.palette[3].name()));
    }

protected:
    // No layout manages these children, so they are placed by hand from the right and bottom
    // edges. In a banner 300 wide, an icon 90 wide goes to x = 300 - 20 - 90 = 190.
    void resizeEvent(QResizeEvent *) override
    {
        m_collectible->move(width() - 20 - m_collectible->width(), 14);
        m_vehicle->move(18, height() - 12 - m_vehicle->height());
        // The label must take the size of its text before the move below, which subtracts that
        // width and height from the banner's edges.
        m_title->adjustSize();
        m_title->move(width() - 12 - m_title->width(), height() - 8 - m_title->height());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The end point follows the current size, so the blend runs from corner to corner in both
        // the compact and the full banner.
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, m_world.palette[0]);
        gradient.setColorAt(1, m_world.palette[1]);
        painter.fillRect(rect(), gradient);
    }

private:
    // A copy, because painting happens long after the constructor's argument, a local of the
    // card's constructor, is gone.
    ZoraluneWorld m_world;
    WorldIcon *m_collectible;
    WorldIcon *m_vehicle;
    QLabel *m_title;
};

// Tries the listing's title, then the first game's, then falls back to the id. A value that is not
// a string, or is blank once trimmed, counts as missing; a title that is accepted is returned
// untrimmed.
QString publishedEntryTitle(const PlayerCatalogueEntry &entry)
{
    const QVariant listed = entry.listing().value(QStringLiteral("title"));
    if (listed.typeId() == QMetaType::QString && !listed.toString().trimmed().isEmpty())
        return listed.toString();
    if (const std::optional<PublishedFactoryGame> game = entry.firstGame()) {
        const QVariant title = game->game.json().value(QStringLiteral("title"));
        if (title.typeId() == QMetaType::QString && !title.toString().trimmed().isEmpty())
            return title.toString();
    }
    return entry.id();
}

QLabel *publishedCardLine(const QString &text, QWidget *parent, const QString &css, bool wrap)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(wrap);
    label->setStyleSheet(css);
    return label;
}

} // namespace

// The availability is read from m_entry and m_language because the parameters have been moved from
// by then. This relies on both members being declared before m_available in the class.
PublishedArcadeCard::PublishedArcadeCard(PlayerCatalogueEntry entry, QString language, std::function<void()> onPlay,
                                         bool compact, QWidget *parent)
    : QFrame(parent), m_entry(std::move(entry)), m_language(std::move(language)), m_onPlay(std::move(onPlay)),
      m_available(m_entry.available(m_language))
{
    setObjectName(QStringLiteral("published-") + m_entry.id());
    const ArcadeCopy copy = ArcadeCopy::forLanguage(m_language);
    const bool afrikaans = copy.afrikaans();
    // An entry without a world borrows the first built-in one, so the built-in list must not be
    // empty. The accent is the fourth palette colour.
    const ZoraluneWorld world = m_entry.world().value_or(ZoraluneWorld::builtIn().constFirst());
    const QColor accent = world.palette[3];

    // The outer column has no side margins, so the banner spans the card's full width; the inner
    // column gives the texts their own inset of 14.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    m_banner = new PublishedCardBanner(world, afrikaans ? world.afrikaansTitle : world.englishTitle, compact, this);
    column->addWidget(m_banner);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 0);
    body->setSpacing(4);
    QLabel *title = publishedCardLine(publishedEntryTitle(m_entry), this,
                                      QStringLiteral("color: white; font-size: 17px; font-weight: 800;"), true);
    // Limits a long wrapped title to two line spacings plus 8 pixels, so it cannot stretch the
    // card. With a line spacing of 20 the limit is 48.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 8);
    body->addWidget(title);
    const QString section = copy.section(m_entry.section());
    body->addWidget(publishedCardLine(section, this, QStringLiteral("color: %1; font-size: 11px;").arg(accent.name()), false));
    QStringList skills;
    for (const QString &id : m_entry.skills()) {
        // Each skill must be in the built-in catalogue; one that is not is left out.
        if (const std::optional<ArcadeSkillDefinition> skill = ArcadeSkillDefinition::byId(id))
            skills.append(copy.skill(skill->label));
    }
    body->addWidget(publishedCardLine(skills.join(QStringLiteral(" • ")), this,
                                      lookSheet(QStringLiteral("color: %arcade.veil/179%; font-size: 12px;")), false));
    // An entry without a difficulty is shown as level 1.
    const int level = m_entry.difficulty().value_or(1);
    body->addWidget(publishedCardLine(afrikaans ? QStringLiteral("Speletjie · Vlak %1 · AF").arg(level)
                                                : QStringLiteral("Game · Level %1 · EN").arg(level),
                                      this, lookSheet(QStringLiteral("color: %arcade.veil/179%; font-size: 11px;")),
                                      false));
    // The credit needs room, so the compact card leaves it out, as does an entry whose credit is
    // missing or blank.
    const std::optional<QString> credit = m_entry.credit();
    if (!compact && credit && !credit->trimmed().isEmpty())
        body->addWidget(publishedCardLine(
            *credit, this, lookSheet(QStringLiteral("color: %arcade.veil/138%; font-size: 11px;")), false));
    const QString state = m_available ? (afrikaans ? QStringLiteral("Oefening") : QStringLiteral("Practice"))
                                      : (afrikaans ? QStringLiteral("Gesluit vir hierdie taal")
                                                   : QStringLiteral("Locked for this language"));
    body->addWidget(
        publishedCardLine(state, this, lookSheet(QStringLiteral("color: %arcade.veil/153%; font-size: 10px;")), false));

    auto *play = new QToolButton(this);
    play->setObjectName(QStringLiteral("published-play"));
    play->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    play->setAutoRaise(true);
    play->setText(copy.text(QStringLiteral("play")));
    play->setIcon(arcadeSymbolIcon(m_available ? ArcadeSymbol::play : ArcadeSymbol::lock, accent));
    play->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(accent.name()));
    // An available entry without a callback still shows the play symbol and the practice text, but
    // its button is disabled.
    play->setEnabled(m_available && bool(m_onPlay));
    connect(play, &QToolButton::clicked, this, [this] {
        if (m_available && m_onPlay)
            m_onPlay();
    });
    m_play = play;
    body->addWidget(play, 0, Qt::AlignLeft);
    column->addLayout(body);
    column->addStretch(1);
    // The hand cursor appears under the same condition that makes mouseReleaseEvent act, so the
    // two must change together.
    if (m_available && m_onPlay)
        setCursor(Qt::PointingHandCursor);
}

// The search also goes into the banner, so its title is included. The labels come in the order
// they were created, which the constructor keeps equal to the order on screen; the button is no
// label and is added last.
QStringList PublishedArcadeCard::texts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>())
        texts.append(label->text());
    texts.append(m_play->text());
    return texts;
}

// The base class is not called, so a frame style set on the card would not be drawn.
void PublishedArcadeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kCardColour));
    painter.drawRoundedRect(rect(), 22, 22);
}

// A press dragged off the card and released outside does nothing. The enabled play button takes
// its own mouse events, so one click on it does not also start the game from here.
void PublishedArcadeCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_available && m_onPlay)
        m_onPlay();
}
