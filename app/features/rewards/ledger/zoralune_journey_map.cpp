#include "features/rewards/ledger/zoralune_journey_map.h"

#include "features/rewards/ledger/discovery_art.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/role_alpha.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const QColor kMapGold = QColor::fromRgba(ArcadeColour::journeyGold);
const QColor kMapCyan = QColor::fromRgba(ArcadeColour::journeyCyan);
const QColor kMapViolet = QColor::fromRgba(ArcadeColour::journeyViolet);
const QColor kMapNavy = QColor::fromRgba(ArcadeColour::journeyNavy);
const QColor kMapCard = QColor::fromRgba(ArcadeColour::journeyCard);

// The text as it fits two lines of `width`, the second cut with an ellipsis when it runs on.
QString mapTwoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid())
        second.setLineWidth(width);
    const bool runsOn = second.isValid() && layout.createLine().isValid();
    layout.endLayout();
    if (!runsOn)
        return text;
    const int secondStart = second.textStart();
    return text.left(secondStart) + QFontMetrics(font).elidedText(text.mid(secondStart), Qt::ElideRight, width);
}

bool mapDiscovered(const ZoraluneRule &rule, bool unlocked)
{
    return unlocked || rule.xp() == 0;
}

qreal mapBarValue(const ZoraluneRule &rule, qint64 progressXp, bool discovered)
{
    if (discovered)
        return 1;
    return std::clamp(qreal(progressXp) / qreal(rule.xp()), 0.0, 1.0);
}

} // namespace

ZoraluneJourneyTile::ZoraluneJourneyTile(const ZoraluneRule &rule, qint64 progressXp, bool unlocked,
                                         std::function<void(const QString &)> onExplore, QWidget *parent)
    : QWidget(parent), m_rule(rule), m_onExplore(std::move(onExplore))
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    m_artBox = new QWidget(this);
    m_artBox->setFixedSize(120, 110);
    column->addWidget(m_artBox, 0, Qt::AlignHCenter);
    m_title = zoraluneText(QString(), this, 13, true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_title);
    m_description = zoraluneText(QString(), this, 11, false, QColor::fromRgba(ArcadeColour::journeyMuted));
    m_description->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_description);
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_status = zoraluneText(QString(), this, 11, true);
    m_status->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_status);
    column->addStretch(1);

    m_barAnimation = new QVariantAnimation(this);
    m_barAnimation->setDuration(700);
    connect(m_barAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_barValue = value.toReal();
        update();
    });
    setState(rule, progressXp, unlocked);
    m_barValue = m_barTarget;
    m_barAnimation->stop();
}

ZoraluneJourneyTile::~ZoraluneJourneyTile() = default;

void ZoraluneJourneyTile::setState(const ZoraluneRule &rule, qint64 progressXp, bool unlocked)
{
    const bool artChanged = !m_art || !(rule == m_rule) || mapDiscovered(rule, unlocked) != m_discovered;
    m_rule = rule;
    m_progressXp = progressXp;
    m_discovered = mapDiscovered(rule, unlocked);
    if (artChanged)
        rebuildArt();
    m_title->setText(mapTwoLines(rule.title(), m_title->font(), kWidth - 24));
    m_description->setText(m_description->fontMetrics().elidedText(rule.description(), Qt::ElideRight, kWidth - 24));
    m_status->setText(statusText());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, m_discovered ? kMapCyan : kMapGold);
    m_status->setPalette(palette);
    setCursor(m_discovered && rule.worldId() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_discovered ? rule.title() + QStringLiteral(", discovered")
                                   : rule.title() + QStringLiteral(", ") + QString::number(std::max<qint64>(0, rule.xp() - progressXp))
                                         + QStringLiteral(" XP to discovery"));

    const qreal target = mapBarValue(rule, progressXp, m_discovered);
    if (target != m_barTarget) {
        m_barTarget = target;
        m_barAnimation->stop();
        if (ReducedMotion::enabled()) {
            m_barValue = target;
        } else {
            m_barAnimation->setStartValue(m_barValue);
            m_barAnimation->setEndValue(target);
            m_barAnimation->start();
        }
    }
    update();
}

void ZoraluneJourneyTile::rebuildArt()
{
    delete m_art;
    delete m_lock;
    m_lock = nullptr;
    m_art = new DiscoveryArt(m_rule, 100, m_artBox);
    m_art->move(10, 5);
    if (!m_discovered) {
        auto *fade = new QGraphicsOpacityEffect(m_art);
        fade->setOpacity(0.38);
        m_art->setGraphicsEffect(fade);
        m_lock = zoraluneText(QStringLiteral("🔒"), m_artBox, 20, false, kMapGold);
        m_lock->adjustSize();
        m_lock->move(m_artBox->width() - m_lock->width() - 6, m_artBox->height() - m_lock->height() - 2);
        m_lock->show();
    }
    m_art->show();
}

QString ZoraluneJourneyTile::titleText() const
{
    return m_title->text();
}

QString ZoraluneJourneyTile::statusText() const
{
    if (m_discovered)
        return m_rule.worldId() ? QStringLiteral("EXPLORE") : QStringLiteral("COLLECTED");
    return QString::number(std::min(m_progressXp, m_rule.xp())) + QStringLiteral(" / ") + QString::number(m_rule.xp())
        + QStringLiteral(" XP");
}

void ZoraluneJourneyTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(roleAt(ArcadeColour::veil, 30), 1));
    painter.setBrush(kMapCard);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);

    // The glow behind the art.
    const QRectF artArea(m_artBox->geometry());
    const QPointF centre = artArea.center();
    QRadialGradient glow(centre, 56);
    QColor tint = m_discovered ? kMapCyan : kMapViolet;
    tint.setAlpha(110);
    glow.setColorAt(0, tint);
    tint.setAlpha(0);
    glow.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 56, 56);

    const QRectF track(m_bar->geometry());
    painter.setBrush(roleAt(ArcadeColour::veil, 40));
    painter.drawRoundedRect(track, 3, 3);
    if (m_barValue > 0) {
        painter.setBrush(m_discovered ? kMapCyan : kMapGold);
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_barValue, track.height())), 3, 3);
    }
}

void ZoraluneJourneyTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const std::optional<QString> world = m_rule.worldId();
    if (m_discovered && world && m_onExplore)
        m_onExplore(*world);
}

ZoraluneJourneyMap::ZoraluneJourneyMap(const ZoraluneProgress &progress, std::function<void(const QString &)> onExplore,
                                       QWidget *parent)
    : QWidget(parent), m_onExplore(std::move(onExplore))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(zoraluneText(QStringLiteral("✨"), this, 18, false, kMapGold));
    header->addWidget(zoraluneText(QStringLiteral("YOUR ZORALUNE"), this, 13, true, kMapGold));
    header->addStretch(1);
    m_xp = zoraluneText(QString(), this, 16, true);
    header->addWidget(m_xp);
    column->addLayout(header);
    m_next = zoraluneText(QString(), this, 14);
    m_next->setWordWrap(true);
    column->addWidget(m_next);

    m_row = new QScrollArea(this);
    m_row->setFrameShape(QFrame::NoFrame);
    m_row->setWidgetResizable(true);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_row->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_tileRow = new QHBoxLayout(strip);
    m_tileRow->setContentsMargins(0, 0, 0, 0);
    m_tileRow->setSpacing(12);
    m_tileRow->addStretch(1);
    setSeeThroughPage(m_row, strip);
    m_row->setFixedHeight(rowHeight(1));
    column->addWidget(m_row);
    setProgress(progress);
}

int ZoraluneJourneyMap::rowHeight(double textScale)
{
    return 238 + (textScale > 1 ? int(std::lround(100 * (textScale - 1))) : 0);
}

QString ZoraluneJourneyMap::nextDiscoveryText(const ZoraluneProgress &progress)
{
    const QSet<QString> unlocked = progress.unlockedIds();
    for (const ZoraluneRule &rule : progress.journey()) {
        if (!unlocked.contains(rule.id()) && rule.xp() > progress.totalXp())
            return QString::number(rule.xp() - progress.totalXp()) + QStringLiteral(" XP until ") + rule.title() + QStringLiteral("!");
    }
    return QStringLiteral("Keep exploring. Your discoveries are yours to keep.");
}

void ZoraluneJourneyMap::setProgress(const ZoraluneProgress &progress)
{
    m_progress = progress;
    m_xp->setText(QString::number(progress.totalXp()) + QStringLiteral(" XP"));
    m_next->setText(nextDiscoveryText(progress));
    const QList<ZoraluneRule> journey = progress.journey();
    const QSet<QString> unlocked = progress.unlockedIds();
    bool same = journey.size() == m_tiles.size();
    for (int i = 0; same && i < journey.size(); ++i)
        same = journey[i].id() == m_tiles[i]->ruleId();
    if (same) {
        for (int i = 0; i < journey.size(); ++i)
            m_tiles[i]->setState(journey[i], progress.totalXp(), unlocked.contains(journey[i].id()));
        return;
    }
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const ZoraluneRule &rule : journey) {
        auto *tile = new ZoraluneJourneyTile(rule, progress.totalXp(), unlocked.contains(rule.id()), m_onExplore);
        m_tileRow->insertWidget(m_tileRow->count() - 1, tile);
        m_tiles.append(tile);
    }
}

QString ZoraluneJourneyMap::xpText() const
{
    return m_xp->text();
}

QString ZoraluneJourneyMap::nextText() const
{
    return m_next->text();
}

void ZoraluneJourneyMap::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_row->setFixedHeight(rowHeight(textScaleFactor(this)));
}

void ZoraluneJourneyMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, kMapNavy);
    fill.setColorAt(1, QColor::fromRgba(ArcadeColour::journeyIndigo));
    painter.setPen(QPen(roleAt(ArcadeColour::journeyCyan, 60), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}
