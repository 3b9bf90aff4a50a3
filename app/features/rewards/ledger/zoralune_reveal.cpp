#include "features/rewards/ledger/zoralune_reveal.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/discovery_art.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRevealNavy = QColor::fromRgba(DashboardColour::revealNight);
const QColor kRevealGold = QColor::fromRgba(DashboardColour::revezGold);
const QColor kRevealCyan = QColor::fromRgba(DashboardColour::unlockedCyan);

QLabel *revealLabel(const QString &text, QWidget *parent, int pixelSize, bool bold = false, const QColor &colour = Qt::white)
{
    QLabel *label = zoraluneText(text, parent, pixelSize, bold, colour);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One reward card: dark blue, radius 16, faint cyan border, an 18-px cyan icon and a bold label.
class RevealRewardCard : public QWidget
{
public:
    RevealRewardCard(const QString &label, const QString &icon, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(8);
        QLabel *glyph = revealLabel(icon, this, 18, false, kRevealCyan);
        glyph->setWordWrap(false);
        row->addWidget(glyph);
        m_label = revealLabel(label, this, 14, true);
        m_label->setWordWrap(false);
        row->addWidget(m_label);
    }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = kRevealCyan;
        border.setAlpha(70);
        painter.setPen(QPen(border, 1));
        painter.setBrush(QColor::fromRgba(DashboardColour::revealCard));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QLabel *m_label = nullptr;
};

} // namespace

// --- the sky ------------------------------------------------------------------------------------

DiscoverySky::DiscoverySky(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiscoverySky::setValue(qreal t)
{
    if (t == m_value)
        return;
    m_value = t;
    update();
}

void DiscoverySky::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_value);
}

void DiscoverySky::paint(QPainter &painter, const QRectF &area, qreal t)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, kRevealNavy);
    const QPointF centre(area.left() + area.width() / 2, area.top() + area.height() * 0.32);

    const qreal glowRadius = std::max<qreal>(1, std::max(area.width(), area.height()) * 0.6);
    QRadialGradient glow(centre, glowRadius);
    glow.setColorAt(0, QColor::fromRgba(DashboardColour::revealGlow));
    glow.setColorAt(0.45, QColor::fromRgba(DashboardColour::revealGlowFade));
    glow.setColorAt(1, roleAt(DashboardColour::revealNight, 0));
    painter.fillRect(area, glow);

    QColor ring = kRevealCyan;
    ring.setAlphaF(0.22);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 1.2));
    for (int i = 0; i < 4; ++i) {
        const qreal radius = 60 + 55 * i + 28 * t;
        painter.drawEllipse(centre, radius, radius);
    }

    // The same generator every frame: the stars stay where they are.
    QRandomGenerator stars(27);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 65; ++i) {
        const qreal x = area.left() + stars.generateDouble() * area.width();
        const qreal y = area.top() + stars.generateDouble() * area.height();
        const qreal size = 0.8 + stars.generateDouble() * 1.8;
        QColor star = i % 3 == 0 ? kRevealGold : QColor(Qt::white);
        star.setAlphaF(std::clamp(0.2 + 0.65 * t, 0.0, 1.0));
        painter.setBrush(star);
        painter.drawEllipse(QPointF(x, y), size, size);
    }

    if (t > 0.4) {
        QColor ray = kRevealGold;
        // Strongest just past 0.4, gone at 1.
        ray.setAlphaF(std::clamp((1 - t) / 0.6, 0.0, 1.0) * 0.55);
        painter.setPen(QPen(ray, 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 16; ++i) {
            const qreal angle = qDegreesToRadians(22.5 * i);
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * (100 + 90 * t), centre + direction * (120 + 130 * t));
        }
    }
    painter.restore();
}

// --- the art ------------------------------------------------------------------------------------

ZoraluneRevealArt::ZoraluneRevealArt(const ZoraluneRule &rule, int size, QWidget *parent) : QWidget(parent), m_rule(rule)
{
    setSide(size);
    setAccessibleName(rule.title());
}

void ZoraluneRevealArt::setSide(int size)
{
    if (!m_picture.isNull() && size == width())
        return;
    setFixedSize(size, size);
    DiscoveryArt art(m_rule, size);
    if (art.layout())
        art.layout()->activate();
    QImage picture(art.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    art.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_picture = picture;
    update();
}

qreal ZoraluneRevealArt::progressOf(qreal v)
{
    const qreal x = std::clamp((v - 0.25) / 0.75, 0.0, 1.0);
    return 1 - std::pow(1 - x, 3);
}

void ZoraluneRevealArt::setAnimationValue(qreal v)
{
    const qreal t = progressOf(v);
    if (t == m_t)
        return;
    m_t = t;
    update();
}

qreal ZoraluneRevealArt::scale() const
{
    return 0.65 + 0.35 * m_t;
}

qreal ZoraluneRevealArt::opacity() const
{
    return 0.15 + 0.85 * m_t;
}

QColor ZoraluneRevealArt::tint() const
{
    const auto mix = [this](int from, int to) { return int(std::lround(from + (to - from) * m_t)); };
    return QColor(mix(kRevealNavy.red(), 255), mix(kRevealNavy.green(), 255), mix(kRevealNavy.blue(), 255));
}

void ZoraluneRevealArt::paintEvent(QPaintEvent *)
{
    QImage tinted = m_picture;
    {
        QPainter multiply(&tinted);
        multiply.setCompositionMode(QPainter::CompositionMode_Multiply);
        multiply.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / tinted.devicePixelRatio()), tint());
        multiply.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        multiply.drawImage(QPointF(0, 0), m_picture);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity());
    const QSizeF size = QSizeF(width(), height()) * scale();
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), tinted);
}

// --- the page -----------------------------------------------------------------------------------

ZoraluneReveal::ZoraluneReveal(QList<QList<ZoraluneRule>> groups, Acknowledge acknowledge, QWidget *parent)
    : QWidget(parent), m_groups(std::move(groups)), m_acknowledge(std::move(acknowledge)),
      m_revision(SessionScopeChanges::revision())
{
    setAutoFillBackground(false);
    m_sky = new DiscoverySky(this);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("revealScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#revealScroll, QScrollArea#revealScroll > QWidget > QWidget { background: transparent; }"));
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 32, 24, 32);
    m_content = new QWidget(page);
    m_content->setMaximumWidth(620);
    outer->addStretch(1);
    outer->addWidget(m_content, 100);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(14);
    m_counter = revealLabel(QString(), m_content, 13, true, kRevealCyan);
    column->addStretch(1);
    column->addWidget(m_counter);
    m_groupBox = new QWidget(m_content);
    m_groupColumn = new QVBoxLayout(m_groupBox);
    m_groupColumn->setContentsMargins(0, 0, 0, 0);
    m_groupColumn->setSpacing(14);
    column->addWidget(m_groupBox);

    m_main = new QPushButton(m_content);
    m_main->setIcon(LessonIcons::rocket(kRevealNavy));
    m_main->setMinimumHeight(48);
    m_main->setStyleSheet(lookSheet(
        QStringLiteral("QPushButton { background: %dashboard.revezGold%; color: %dashboard.revealNight%; font-weight: "
                       "bold; border-radius: 24px;"
                       " padding: 0 28px; } QPushButton:disabled { background: %dashboard.revealActionDisabled%; }")));
    connect(m_main, &QPushButton::clicked, this, [this] { ErrorZone::launch(ack(false), this); });
    m_later = new QPushButton(QStringLiteral("LATER"), m_content);
    m_later->setFlat(true);
    m_later->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { color: %dashboard.slate300%; font-weight: bold; border: none; }"
                                 " QPushButton:disabled { color: %dashboard.slate500%; }")));
    connect(m_later, &QPushButton::clicked, this, [this] { ErrorZone::launch(ack(true), this); });
    column->addWidget(m_main, 0, Qt::AlignHCenter);
    column->addWidget(m_later, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setSeeThroughPage(scroll, page);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(scroll);
    m_sky->lower();

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(1800);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setAnimationValue(value.toReal()); });

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this](int revision) {
        if (revision != m_revision && Navigator::isMounted(this))
            closeWith(QVariant());
    });
    showGroup();
}

ZoraluneReveal::~ZoraluneReveal()
{
    m_animation->stop();
}

QString ZoraluneReveal::crewLabel(const QString &title)
{
    const qsizetype mark = title.indexOf(QChar(0x2019));
    return (mark < 0 ? title : title.left(mark)) + QStringLiteral(" joins your crew");
}

QString ZoraluneReveal::counterText() const
{
    return m_counter->text();
}

QString ZoraluneReveal::leadRuleId() const
{
    return m_groups.value(m_index).isEmpty() ? QString() : m_groups[m_index].constFirst().id();
}

QStringList ZoraluneReveal::cardTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_cardLabels)
        texts.append(label->text());
    return texts;
}

void ZoraluneReveal::showGroup()
{
    const QList<ZoraluneRule> &group = m_groups[m_index];
    const ZoraluneRule &lead = group.constFirst();
    m_counter->setText(QStringLiteral("DISCOVERY %1 OF %2").arg(m_index + 1).arg(m_groups.size()));

    while (QLayoutItem *item = m_groupColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cardLabels.clear();
    m_art = new ZoraluneRevealArt(lead, artSide(), m_groupBox);
    m_art->setAnimationValue(m_animationValue);
    m_groupColumn->addWidget(m_art, 0, Qt::AlignHCenter);
    m_groupColumn->addWidget(revealLabel(lead.popupTitle(), m_groupBox, 16, true, kRevealGold));
    m_groupColumn->addWidget(revealLabel(lead.title(), m_groupBox, 34, true));
    m_groupColumn->addWidget(
        revealLabel(lead.popupMessage(), m_groupBox, 16, false, QColor::fromRgba(DashboardColour::slate200)));

    auto *cards = new QWidget(m_groupBox);
    auto *flow = new WrapLayout(cards, 10, WrapLayout::LineAlign::centre);
    for (const ZoraluneRule &rule : group) {
        const QString label = rule.rewardType() == QLatin1String("WORLD") ? rule.description() + QStringLiteral(" world") : rule.title();
        auto *card = new RevealRewardCard(label, rule.rewardType().startsWith(QLatin1String("KEY")) ? QStringLiteral("🔑") : QStringLiteral("🌐"), cards);
        flow->addWidget(card);
        m_cardLabels.append(card->label());
    }
    for (const ZoraluneRule &rule : group) {
        if (!rule.characterId())
            continue;
        auto *card = new RevealRewardCard(crewLabel(rule.title()), QStringLiteral("✨"), cards);
        flow->addWidget(card);
        m_cardLabels.append(card->label());
    }
    m_groupColumn->addWidget(cards);

    const bool last = m_index + 1 >= m_groups.size();
    m_main->setText(!last ? QStringLiteral("NEXT DISCOVERY") : lead.worldId() ? QStringLiteral("EXPLORE NOW") : QStringLiteral("KEEP EXPLORING"));
}

int ZoraluneReveal::artSide() const
{
    const int available = std::max(1, std::min(620, width() - 48));
    return std::max(1, int(std::min(250.0, 0.55 * available)));
}

void ZoraluneReveal::setBusy(bool busy)
{
    m_busy = busy;
    m_main->setEnabled(!busy);
    m_later->setEnabled(!busy);
}

void ZoraluneReveal::setAnimationValue(qreal v)
{
    m_animationValue = v;
    m_sky->setValue(v);
    if (m_art)
        m_art->setAnimationValue(v);
}

void ZoraluneReveal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (ReducedMotion::enabled())
        setAnimationValue(1);
    else
        m_animation->start();
}

void ZoraluneReveal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_sky->setGeometry(rect());
    if (m_art)
        m_art->setSide(artSide());
}

void ZoraluneReveal::closeWith(const QVariant &result)
{
    if (m_closing)
        return;
    m_closing = true;
    m_animation->stop();
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->topPage() == this)
        navigator->pop(result);
    else
        deleteLater();
}

QCoro::Task<> ZoraluneReveal::ack(bool leave)
{
    if (m_busy || m_closing)
        co_return;
    setBusy(true);
    QPointer<ZoraluneReveal> self(this);
    const Acknowledge acknowledge = m_acknowledge;
    const QList<ZoraluneRule> group = m_groups[m_index];
    bool failed = false;
    try {
        co_await acknowledge(group);
    } catch (...) {
        failed = true;
    }
    if (!self || m_closing || !Navigator::isMounted(this))
        co_return;
    if (failed) {
        setBusy(false);
        co_return;
    }
    if (leave) {
        closeWith(QVariant());
        co_return;
    }
    if (m_index + 1 < m_groups.size()) {
        ++m_index;
        showGroup();
        setBusy(false);
        if (!ReducedMotion::enabled()) {
            m_animation->stop();
            setAnimationValue(0);
            m_animation->start();
        }
        co_return;
    }
    for (const ZoraluneRule &rule : group) {
        if (const std::optional<QString> world = rule.worldId()) {
            closeWith(*world);
            co_return;
        }
    }
    closeWith(QVariant());
}
