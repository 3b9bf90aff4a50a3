/*
 * Runs cards that open in place and holds the scroll position steady while they do. A click on a
 * card's header or toggle button goes to ZoriCardGroup::toggle, which changes the open id and
 * emits changed(); connected cards answer in sync() by comparing isOpen() with the state they last
 * showed and moving their region's maximum height. The group's timer meanwhile calls preserve() to
 * correct the scroll bar. The generation number ties this keeping to its toggle: toggle, collapse
 * and dispose raise it, so work begun under an older number gives up.
 */
#include "kit/zori/zori_cards.h"

#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_colours.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/screen_reader_hidden.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// More than the depth of layouts between a card's body and the scrolling list.
constexpr int kLayoutPasses = 12;

// The header's interface: a button that is expandable and, while open, expanded.
class ZoriCardHeaderAccessible : public QAccessibleWidget
{
public:
    explicit ZoriCardHeaderAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Read from the header at each query, so sync() has to pass the new state to setExpanded()
        // for assistive technology to see it.
        state.expanded = static_cast<ZoriCardHeader *>(widget())->expanded();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        // Goes through click(), so an assistive press emits clicked() and takes the same path to
        // the group as a pointer press.
        if (name == pressAction())
            static_cast<ZoriCardHeader *>(widget())->click();
    }
};

QAccessibleInterface *zoriCardHeaderFactory(const QString &, QObject *object)
{
    // The interface casts its widget to ZoriCardHeader without a check; this qobject_cast is what
    // makes that valid.
    if (auto *header = qobject_cast<ZoriCardHeader *>(object))
        return new ZoriCardHeaderAccessible(header);
    return nullptr;
}

QScrollArea *scrollAreaAround(QWidget *widget)
{
    // The search starts at the parent and returns the nearest scroll area, or null when there is
    // none; toggle() then changes the open card without keeping its position.
    for (QWidget *at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(at))
            return area;
    }
    return nullptr;
}

bool userIsScrolling(QScrollArea *area)
{
    if (area->verticalScrollBar()->isSliderDown())
        return true;
    QWidget *viewport = area->viewport();
    // hasScroller() is asked first because QScroller::scroller() creates a scroller for a target
    // that has none.
    return QScroller::hasScroller(viewport) && QScroller::scroller(viewport)->state() != QScroller::Inactive;
}

// Measured against the window's own top left corner, so moving the window on screen does not count
// as drift.
int windowTopOf(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}
} // namespace

ZoriCardGroup::ZoriCardGroup(QObject *parent) : QObject(parent) {}

ZoriCardGroup::~ZoriCardGroup() = default;

TimerFactory &ZoriCardGroup::timers() const
{
    return m_timers ? *m_timers : TimerFactory::system();
}

// The order matters. The old keeping is stopped, the card's top is measured while the page still
// has its old heights, and then changed() makes the cards react. Measuring after the signal could
// record a position that has already moved.
void ZoriCardGroup::toggle(const QString &id, QWidget *card)
{
    if (m_closed)
        return;
    stop();
    const int generation = ++m_generation;
    QScrollArea *area = scrollAreaAround(card);
    Keeping keeping;
    keeping.generation = generation;
    keeping.card = card;
    keeping.area = area;
    // A hidden card leaves top empty, and preserve() then ends at its first frame without
    // scrolling.
    if (card && card->isVisible())
        keeping.top = windowTopOf(card);
    keeping.keepFor = std::chrono::milliseconds(ZoriLook::motion(card, 220));
    // With "a" open, toggling "b" makes "b" the open id, and toggling "b" again leaves none open.
    // Since a single id is held, opening one card closes the other.
    m_openId = isOpen(id) ? std::nullopt : std::optional<QString>(id);
    Q_EMIT changed();
    // Slots run inside the emit and may call toggle(), collapse() or dispose() themselves. A
    // changed generation means a later call has taken over, and storing this keeping would
    // overwrite the newer one.
    if (!area || m_closed || m_generation != generation)
        return;
    m_keeping = keeping;
    m_frames = 0;
    // The first frame runs once the page has laid out and painted the change.
    m_timer = timers().singleShot(std::chrono::microseconds(0), [this] { preserve(); });
}

void ZoriCardGroup::preserve()
{
    m_timer.reset();
    ++m_frames;
    const std::chrono::microseconds stamp = timers().monotonicSource()();
    // The deadline counts from the first frame, not from the tap, so time spent laying out the
    // page is not taken off. With keepFor at 220 ms and a first frame at 1000 ms, the deadline is
    // 1220 ms: a frame at 1216 ms books another, and one at 1232 ms is the last. A keepFor of zero
    // still gives one correcting frame.
    if (!m_keeping.deadline)
        m_keeping.deadline = stamp + m_keeping.keepFor;
    QWidget *card = m_keeping.card;
    QScrollArea *area = m_keeping.area;
    // Returning here books no further frame, so a user who starts to drag or flick the list ends
    // the keeping for good and is not pulled back.
    if (m_closed || m_generation != m_keeping.generation || !card || !area || !card->isVisible() || !m_keeping.top
        || userIsScrolling(area))
        return;
    // Measure the page as it is laid out now, not as it was before the heights changed: each level
    // of nested layouts asks the one around it again, so the requests are sent until none is left.
    for (int pass = 0; pass < kLayoutPasses; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!card || !card->isVisible())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // If the card's top was at 300 and a card above it closed by 120, it is now at 180 and the
    // drift is -120. A bar value of 500 becomes 380, which moves the page down by 120 and puts the
    // card back. The clamp means that near either end of the list the card may stay partly
    // displaced.
    const int drift = windowTopOf(card) - *m_keeping.top;
    if (std::abs(drift) > 0) {
        const int target = std::clamp(bar->value() + drift, bar->minimum(), bar->maximum());
        if (target != bar->value())
            bar->setValue(target);
    }
    if (stamp < *m_keeping.deadline)
        m_timer = timers().singleShot(kFrame, [this] { preserve(); });
}

// Dropping the timer handle makes keeping() false, and the empty Keeping forgets the card, the
// area and the deadline, so the next toggle starts from a clean record.
void ZoriCardGroup::stop()
{
    m_timer.reset();
    m_keeping = Keeping();
}

void ZoriCardGroup::collapse()
{
    // Raised even when no card is open, so a toggle() whose changed() signal led here sees a
    // different generation and does not start its keeping.
    ++m_generation;
    stop();
    if (m_openId) {
        m_openId.reset();
        Q_EMIT changed();
    }
}

void ZoriCardGroup::dispose()
{
    // From here toggle() returns at once. The open id is left as it is, so isOpen() goes on giving
    // its last answer, while the disconnect below keeps cards from hearing about later changes.
    m_closed = true;
    ++m_generation;
    stop();
    disconnect(this, &ZoriCardGroup::changed, nullptr, nullptr);
}

ZoriCardHeader::ZoriCardHeader(QWidget *parent) : QAbstractButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(zoriCardHeaderFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("zori-card-header"));
    setCursor(Qt::PointingHandCursor);
}

QSize ZoriCardHeader::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(200, 64);
}

void ZoriCardHeader::paintEvent(QPaintEvent *)
{
    // At rest nothing is drawn and the panel behind shows through. When the header has both focus
    // and the pointer, the focus sheen is the one used.
    if (!hasFocus() && !underMouse())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 26, 26);
    painter.fillPath(path, QColor::fromRgba(hasFocus() ? ZoriColour::cardFocusSheen : ZoriColour::cardSheen));
}

// Builds the column from top to bottom: header, optional primary action, then the body region with
// its height capped at zero. The animation and connections follow, and sync() comes last because
// it uses the header, the toggle button, the region and the animation.
ZoriExpandableCard::ZoriExpandableCard(const QString &id, const QString &title, QWidget *body, ZoriCardGroup *group,
                                       Options options, QWidget *parent)
    : QWidget(parent), m_id(id), m_title(title), m_group(group), m_options(std::move(options)), m_body(body)
{
    setObjectName(QStringLiteral("zori-expandable-card"));
    const ZoriTheme &theme = ZoriLook::theme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new ZoriCardHeader(content);
    QBoxLayout *headerLayout = m_options.kidMode ? static_cast<QBoxLayout *>(new QVBoxLayout(m_header))
                                                 : static_cast<QBoxLayout *>(new QHBoxLayout(m_header));
    headerLayout->setContentsMargins(16, 14, 12, 14);
    headerLayout->setSpacing(12);
    const Qt::Alignment centred = m_options.kidMode ? Qt::AlignHCenter : Qt::Alignment();
    if (m_options.picture) {
        m_options.picture->setParent(m_header);
        // The picture, badge and texts let the pointer through, so a press on them reaches the
        // header and the area acts as one button.
        m_options.picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        headerLayout->addWidget(m_options.picture, 0, centred);
    } else if (!m_options.kidMode) {
        // Made when no picture is given outside kid mode; in kid mode without a picture
        // iconBadge() stays null.
        auto *badge = new QLabel(m_header);
        badge->setObjectName(QStringLiteral("zori-card-icon"));
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        QColor tint = m_options.accent;
        tint.setAlphaF(0.13f);
        // HexArgb writes the alpha first, which style sheets understand. The default accent
        // 0xFFB6A0FF at 0.13 opacity becomes #21b6a0ff; the plain name() would drop the alpha and
        // give a solid disc.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(tint.name(QColor::HexArgb)));
        badge->setPixmap(zoriTintedPixmap(m_options.icon, 23, m_options.accent, devicePixelRatioF()));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(badge);
        m_iconBadge = badge;
        headerLayout->addWidget(badge, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new ClampedLabel(title, 2, m_header);
    titleLabel->setObjectName(QStringLiteral("zori-card-title"));
    titleLabel->setStyleSheet(m_options.kidMode ? QStringLiteral("font-size: 20px; font-weight: 800;")
                                                : QStringLiteral("font-weight: 700;"));
    auto *statusLabel = new ClampedLabel(m_options.status, 2, m_header);
    statusLabel->setObjectName(QStringLiteral("zori-card-status"));
    statusLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                                   .arg(m_options.kidMode ? m_options.accent.name() : theme.mutedText.name()));
    for (ClampedLabel *label : {titleLabel, statusLabel}) {
        label->setAlignment(m_options.kidMode ? Qt::AlignHCenter : Qt::AlignLeft);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(label);
        texts->addWidget(label);
    }
    headerLayout->addLayout(texts, 1);
    m_toggle = new QToolButton(m_header);
    m_toggle->setObjectName(QStringLiteral("zori-card-toggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setMinimumSize(48, 48);
    m_toggle->setIconSize(QSize(22, 22));
    headerLayout->addWidget(m_toggle, 0, m_options.kidMode ? Qt::AlignHCenter : Qt::AlignVCenter);
    column->addWidget(m_header);

    if (m_options.primaryAction) {
        auto *holder = new QWidget(content);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(16, 0, 16, 14);
        m_options.primaryAction->setParent(holder);
        m_options.primaryAction->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        holderLayout->addWidget(m_options.primaryAction);
        // The holder is now the button's parent and owns it, so the options no longer keep a
        // pointer to it.
        m_options.primaryAction = nullptr;
        // sync() finds the holder by this name to hide it while the card is open, so both places
        // have to use the same string.
        holder->setObjectName(QStringLiteral("zori-card-primary"));
        column->addWidget(holder);
    }

    m_region = new QWidget(content);
    m_region->setObjectName(QStringLiteral("zori-card-body"));
    auto *regionLayout = new QVBoxLayout(m_region);
    regionLayout->setContentsMargins(16, 0, 16, 16);
    if (m_body)
        regionLayout->addWidget(m_body);
    m_region->setMaximumHeight(0);
    column->addWidget(m_region);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ZoriPanel(content, m_options.accent, 0, this));

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_region->setMaximumHeight(value.toInt());
    });
    // Once open, the cap is lifted so that the body can grow later, for instance when its text
    // wraps onto more lines. After closing, the cap has to stay at zero, hence the test.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_shownOpen)
            m_region->setMaximumHeight(QWIDGETSIZE_MAX);
    });

    // The card does not change itself here: it asks the group and is redrawn by changed(). The
    // group is held by a QPointer, so a card that outlives it ignores clicks.
    const auto toggle = [this] {
        if (m_group)
            m_group->toggle(m_id, this);
    };
    connect(m_header, &QAbstractButton::clicked, this, toggle);
    connect(m_toggle, &QToolButton::clicked, this, toggle);
    if (m_group)
        connect(m_group, &ZoriCardGroup::changed, this, [this] { sync(true); });
    // Set to the opposite of the real state so that sync() does not take its early return and
    // applies the first state in full, without animation. A card whose id is already open in the
    // group thus starts with its region uncapped.
    m_shownOpen = !isOpen();
    sync(false);
}

bool ZoriExpandableCard::isOpen() const
{
    return m_group && m_group->isOpen(m_id);
}

int ZoriExpandableCard::regionHeight() const
{
    return m_region->isVisible() ? std::min(m_region->maximumHeight(), m_region->height()) : 0;
}

// Asks the region's layout, margins included, because the region's own height is held down by its
// cap. Before the region has a width, the card's width stands in, so wrapped text is still
// measured against a real line length.
int ZoriExpandableCard::bodyHeight() const
{
    QLayout *layout = m_region->layout();
    const int wide = m_region->width() > 0 ? m_region->width() : width();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(wide) : layout->totalSizeHint().height();
}

void ZoriExpandableCard::sync(bool animate)
{
    const bool open = isOpen();
    const QString verb = open ? QStringLiteral("Collapse ") : QStringLiteral("Expand ");
    m_toggle->setToolTip(verb + m_title);
    m_toggle->setAccessibleName(verb + m_title);
    const QString icon = m_options.kidMode ? (open ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"))
                                           : (open ? QStringLiteral("close") : QStringLiteral("plus"));
    m_toggle->setIcon(zoriTintedPixmap(zoriIcon(icon), 22, m_options.accent, devicePixelRatioF()));
    m_header->setExpanded(open);
    m_header->setAccessibleName(m_title + (open ? QStringLiteral(", collapse") : QStringLiteral(", expand")));
    if (QWidget *primary = findChild<QWidget *>(QStringLiteral("zori-card-primary")))
        primary->setVisible(!open);
    // The signal reaches every connected card of the group, and those whose state did not change
    // stop here after refreshing their labels, leaving a running animation alone.
    if (open == m_shownOpen)
        return;
    m_shownOpen = open;
    const int duration = animate ? ZoriLook::motion(this, 180) : 0;
    m_animation->stop();
    // An interrupted animation goes on from its present cap: a card reversed at 90 starts again
    // from 90. An uncapped region starts from its real height instead, say 240, since running down
    // from QWIDGETSIZE_MAX would show no movement until almost the end.
    const int from = m_region->maximumHeight() == QWIDGETSIZE_MAX ? m_region->height() : m_region->maximumHeight();
    const int to = open ? bodyHeight() : 0;
    // Without motion the final cap is set directly, because the finished handler that normally
    // lifts it does not run.
    if (duration == 0) {
        m_region->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
        return;
    }
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->setDuration(duration);
    m_animation->start();
}
