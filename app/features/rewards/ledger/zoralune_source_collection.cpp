/*
 * Builds the panel that shows XP by source and a card for each achievement, taking its texts from
 * a SourceAchievements when it is constructed. The collection's constructor lays out the totals,
 * the notices, the chips and then the cards, and keeps the chip texts and card pointers for its
 * accessors. Each card works out its bar value and status line once, and its paintEvent later
 * reads the bar value. Rounded backgrounds and progress bars are painted by hand beneath the child
 * labels. Nothing updates afterwards, so new progress needs new widgets.
 */
#include "features/rewards/ledger/zoralune_source_collection.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "features/rewards/ledger/discovery_art.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kSourceGold = QColor::fromRgba(DashboardColour::revezGold);
const QColor kSourceCyan = QColor::fromRgba(DashboardColour::unlockedCyan);

// Wrapping is on by default because the cards have a fixed width and a long title must grow
// downwards. Chips turn it off again.
QLabel *collectionText(const QString &text, QWidget *parent, int pixelSize, bool bold = false, const QColor &colour = Qt::white)
{
    QLabel *label = zoraluneText(text, parent, pixelSize, bold, colour);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QString ZoraluneSourceCollection::kStaleLine = QStringLiteral("Last verified progress · connect to refresh");

ZoraluneSourceAchievementCard::ZoraluneSourceAchievementCard(const SourceAchievement &achievement, QWidget *parent)
    : QWidget(parent), m_id(achievement.id())
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // Only a string value counts as artwork. A missing value or one of another type falls through
    // to the icon and leaves m_pictureAddress empty.
    const QVariant artwork = achievement.rule.value(QStringLiteral("artwork"));
    // Made without a parent because the two branches place it differently: one hands it to the
    // picture widget, the other adopts it and puts it in the column.
    auto *icon = collectionText(achievement.unlocked ? QStringLiteral("✨") : QStringLiteral("🔒"), nullptr, 40, false, kSourceGold);
    icon->setAlignment(Qt::AlignCenter);
    if (artwork.typeId() == QMetaType::QString) {
        m_pictureAddress = DiscoveryArt::resolveArtwork(artwork.toString());
        column->addWidget(new StoreAssetImage(m_pictureAddress, ArtworkFit::contain, 80, 80, icon, this), 0, Qt::AlignHCenter);
    } else {
        icon->setParent(this);
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }
    const QString title = achievement.rule.value(QStringLiteral("title")).toString();
    column->addWidget(collectionText(title, this, 13, true));
    column->addWidget(
        collectionText(achievement.sourceLabel(), this, 11, false, QColor::fromRgba(DashboardColour::slate300)));
    const qint64 required = achievement.rule.value(QStringLiteral("requiredXp")).toLongLong();
    // The divisor is at least 1, so a missing or zero requirement cannot divide by zero, and the
    // clamp keeps the fill inside its track. With 30 of 120 XP the value is 0.25; with 150 of 120
    // it is 1. An unlocked achievement shows a full bar whatever its XP.
    m_barValue = achievement.unlocked ? 1.0 : std::clamp(qreal(achievement.eligibleXp) / qreal(std::max<qint64>(1, required)), 0.0, 1.0);
    // An empty widget that only reserves the bar's place in the column; paintEvent draws the bar
    // at its geometry.
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_status = collectionText(achievement.unlocked ? QStringLiteral("Earned · yours to keep")
                                                : QString::number(achievement.eligibleXp) + QStringLiteral(" / ")
                                                      + QString::number(required) + QStringLiteral(" XP"),
                           this, 11, true, achievement.unlocked ? kSourceCyan : kSourceGold);
    column->addWidget(m_status);
    // The bar is only painted, so the progress is also given as text, for example "<title>, 30 /
    // 120 XP". It reads m_status, which must exist by then.
    setAccessibleName(title + QStringLiteral(", ") + m_status->text());
}

QString ZoraluneSourceAchievementCard::statusText() const
{
    return m_status->text();
}

void ZoraluneSourceAchievementCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(roleAt(DashboardColour::veil, 30), 1));
    painter.setBrush(QColor::fromRgba(DashboardColour::missionPanel));
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it is not cut off at
    // the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const QRectF track(m_bar->geometry());
    painter.setPen(Qt::NoPen);
    painter.setBrush(roleAt(DashboardColour::veil, 40));
    painter.drawRoundedRect(track, 3, 3);
    painter.setBrush(m_barValue >= 1 ? kSourceCyan : kSourceGold);
    // The fill is a fraction of the laid-out track. The card is 210 wide with margins of 12, so a
    // track of 186 at 0.25 is filled for 46.5 pixels.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_barValue, track.height())), 3, 3);
}

ZoraluneSourceCollection::ZoraluneSourceCollection(const SourceAchievements &source, bool stale, QWidget *parent)
    : QWidget(parent), m_stale(stale)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    column->addWidget(collectionText(QStringLiteral("ZORALUNE ACHIEVEMENTS"), this, 13, true, kSourceGold));
    column->addWidget(collectionText(QString::number(source.globalXp()) + QStringLiteral(" Global XP  ·  ")
                                      + QString::number(source.lessonXp()) + QStringLiteral(" Lesson XP"),
                                  this, 15, true));
    if (stale)
        column->addWidget(collectionText(kStaleLine, this, 12, false, QColor::fromRgba(DashboardColour::staleNotice)));

    auto *chips = new QWidget(this);
    auto *chipFlow = new WrapLayout(chips, 8);
    const QVariantMap games = source.games();
    // Iterating the fixed id list rather than the map sets the chip order and keeps games that
    // have no entry, which read as 0 XP.
    for (const QString &game : SourceAchievements::gameIds()) {
        const QString text = SourceAchievements::gameName(game) + QStringLiteral(": ")
            + QString::number(games.value(game).toLongLong()) + QStringLiteral(" XP");
        m_chips.append(text);
        auto *chip = collectionText(text, chips, 11, false, QColor::fromRgba(DashboardColour::unlockedChipText));
        // A chip stays on one line, so the wrap layout moves whole chips to the next row.
        chip->setWordWrap(false);
        chip->setContentsMargins(10, 4, 10, 4);
        chip->setStyleSheet(
            lookSheet(QStringLiteral("QLabel { background: %dashboard.unlockedCyan/0.12%; border-radius: 10px; }")));
        chipFlow->addWidget(chip);
    }
    column->addWidget(chips);
    if (source.unattributed() > 0)
        column->addWidget(collectionText(
            QStringLiteral("Earlier XP stays in your total. Only verified game XP counts towards game achievements."),
            this, 12, false, QColor::fromRgba(DashboardColour::slate300)));
    if (source.achievements().isEmpty())
        column->addWidget(collectionText(QStringLiteral("New treasures are coming. Keep exploring!"), this, 13));

    auto *cards = new QWidget(this);
    auto *cardFlow = new WrapLayout(cards, 12);
    for (const SourceAchievement &achievement : source.achievements()) {
        auto *card = new ZoraluneSourceAchievementCard(achievement, cards);
        cardFlow->addWidget(card);
        // The cards are children of the inner widget, which owns them; the list only keeps
        // pointers for cards().
        m_cards.append(card);
    }
    column->addWidget(cards);
}

QStringList ZoraluneSourceCollection::texts() const
{
    QStringList shown;
    // The search is recursive, which is how labels inside the chip and card containers are
    // reached. Empty labels are left out, such as the title of a rule that has none.
    for (const QLabel *label : findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            shown.append(label->text());
    }
    return shown;
}

void ZoraluneSourceCollection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(roleAt(DashboardColour::unlockedCyan, 60), 1));
    painter.setBrush(QColor::fromRgba(DashboardColour::missionCard));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}
