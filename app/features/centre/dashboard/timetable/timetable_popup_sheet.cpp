/*
 * Draws the timetable popup: a glass panel with a fixed header and action buttons above a
 * scrolling list of teaching spaces and the sessions of the selected one. The constructor builds
 * the fixed part once, while rebuild() replaces the scrolling part from the controller's state at
 * the start and again on each stateChanged. Taps and chips change nothing on screen themselves:
 * they call the controller or one of the caller's coroutine actions, and a new drawing comes with
 * the next state. Since such an action can outlive the drawing that started it, old content is
 * deleted late, callbacks hold copies of their data, and QPointer guards stand where a widget may
 * be gone.
 */
#include "features/centre/dashboard/timetable/timetable_popup_sheet.h"

#include "core/error_zone.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kPopupViolet = QColor::fromRgba(DashboardColour::spacePurple);
const QColor kPopupSessionGreen = QColor::fromRgba(DashboardColour::sessionGreen);
constexpr int kPopupChipGap = 6;
constexpr int kPopupTileGap = 14;

// Shared base of the popup's texts. Plain text format matters because Qt would otherwise detect
// rich text, and anything that looks like markup would be rendered instead of shown as typed.
QLabel *popupLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextColour(label, Qt::white);
    return label;
}

// Builds on popupLabel, so headings keep its plain text, wrapping and white ink. The size is in
// pixels, which keeps it the same whatever point size the application font has.
QLabel *popupHeading(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = popupLabel(text, name, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

QPushButton *popupButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is auto-default and may be triggered by Enter; turning this
    // off means these actions need a deliberate click.
    button->setAutoDefault(false);
    button->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { background: %dashboard.popupButton%; color: white;"
                                 " border: 1px solid %dashboard.popupButtonBorder%; border-radius: 14px;"
                                 " padding: 6px 14px; font-weight: 700; }")));
    return button;
}

// A chip standing alone in an empty list.
QLabel *popupEmptyChip(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = popupLabel(text, name, parent);
    // Undoes the wrapping set by popupLabel, so the chip keeps to one line and its size hint
    // follows the text.
    label->setWordWrap(false);
    label->setStyleSheet(
        lookSheet(QStringLiteral("QLabel { background: %dashboard.popupEmptyChip%; border-radius: 12px;"
                                 " padding: 6px 12px; }")));
    return label;
}
} // namespace

// The options are built by a lambda called on the spot, because the base class has to receive them
// before this constructor's body runs. One padding value serves all four sides.
PremiumGlassPanel::PremiumGlassPanel(QWidget *child, int padding, qreal radius, QWidget *parent)
    : AdaptiveGlassContainer(child,
                             [padding, radius] {
                                 Options options;
                                 options.radius = radius;
                                 options.padding = QMargins(padding, padding, padding, padding);
                                 options.fillColor = QColor::fromRgba(DashboardColour::popupGlass);
                                 options.borderColor = QColor::fromRgba(DashboardColour::popupGlassBorder);
                                 options.blurSigma = 18;
                                 options.followLowPower = false;
                                 return options;
                             }(),
                             parent)
{
    setObjectName(QStringLiteral("premiumGlassPanel"));
}

GlassBubbleButton::GlassBubbleButton(DashboardIcon icon, const QColor &colour, const QString &title, int diameter,
                                     const QString &badge, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_colour(colour), m_diameter(diameter), m_badge(badge)
{
    setObjectName(QStringLiteral("glassBubbleButton"));
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // m_diameter is already set by the initialiser list, so the hint is valid here. Being fixed,
    // the size does not follow a later change of layout space; a bubble that must grow has to be
    // built again with another diameter.
    setFixedSize(sizeHint());
}

QSize GlassBubbleButton::sizeHint() const
{
    // Room for the badge pill that sticks out at the top right.
    return QSize(m_diameter + 16, m_diameter + 8);
}

void GlassBubbleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // These offsets belong with sizeHint(): a diameter of 100 gives a widget of 116 by 108 and a
    // circle from x 4 to 104 and y 8 to 108. That leaves 8 pixels above and 12 to the right for
    // the badge, so change both places together.
    const QRectF circle(4, 8, m_diameter, m_diameter);
    // The gradient's centre sits a fifth of the diameter up and to the left of the circle's
    // centre, so the light seems to fall from the top left. The fill reaches the plain colour at
    // 0.75 of the diameter.
    QRadialGradient fill(circle.center() - QPointF(m_diameter / 5.0, m_diameter / 5.0), m_diameter * 0.75);
    fill.setColorAt(0, m_colour.lighter(135));
    fill.setColorAt(1, m_colour);
    painter.setPen(QPen(QColor::fromRgba(DashboardColour::actionOrbRim), 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // The frosted sheen over the upper half.
    QLinearGradient sheen(circle.topLeft(), QPointF(circle.left(), circle.center().y()));
    sheen.setColorAt(0, QColor::fromRgba(DashboardColour::actionOrbSheen));
    sheen.setColorAt(1, QColor::fromRgba(DashboardColour::actionOrbSheenEnd));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    // For a diameter of 100 the sheen ellipse spans x 16 to 92 and y 10 to 63, inside the circle.
    // The gradient ends at the circle's centre, y 58, and its end colour covers the few pixels
    // below.
    painter.drawEllipse(circle.adjusted(m_diameter * 0.12, 2, -m_diameter * 0.12, -m_diameter * 0.45));
    // Integer arithmetic rounds down: a diameter of 96 gives an icon side of 38.
    const int iconSide = m_diameter * 2 / 5;
    dashboardIcon(m_icon, Qt::white)
        .paint(&painter, QRect(int(circle.center().x()) - iconSide / 2, int(circle.center().y()) - iconSide / 2,
                               iconSide, iconSide));
    if (m_badge.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The badge is capped at the circle's width. Its text gets 12 pixels less, 6 for each end of
    // the pill, and longer text is cut with an ellipsis.
    const int maxWidth = m_diameter;
    const QString text = metrics.elidedText(m_badge, Qt::ElideRight, maxWidth - 12);
    const qreal pillWidth = metrics.horizontalAdvance(text) + 12;
    // The pill is anchored to the widget's right edge and grows to the left. Its top 8 pixels lie
    // above the circle and the other 10 overlap it, which is why it is painted last.
    const QRectF pill(width() - pillWidth, 0, pillWidth, 18);
    painter.setBrush(QColor::fromRgba(DashboardColour::actionOrbBadge));
    painter.drawRoundedRect(pill, 9, 9);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

MiniActionChip::MiniActionChip(DashboardIcon icon, const QString &label, std::function<QCoro::Task<>()> action,
                               Look look, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_action(std::move(action)), m_look(look)
{
    setObjectName(QStringLiteral("miniActionChip"));
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(11);
    setFont(bold);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click while the action still runs is dropped, not queued, so a double click cannot
        // start the same edit or delete twice. A chip without an action ignores clicks.
        if (m_running || !m_action)
            return;
        ErrorZone::launch(run(QPointer<MiniActionChip>(this), m_action));
    });
}

// Both parameters are taken by value, so the coroutine frame owns its own copy of the action and a
// chip deleted halfway does not take the running action's captures with it. The chip itself is
// watched through a QPointer, as a rebuild of the sheet may delete it before the action ends.
QCoro::Task<> MiniActionChip::run(QPointer<MiniActionChip> self, std::function<QCoro::Task<>()> action)
{
    // No null check is needed here: a QCoro task starts running as soon as it is called, so the
    // chip that was just clicked still exists. After the co_await that no longer holds.
    self->m_running = true;
    // Clears the flag when the coroutine frame unwinds, by normal return or by exception. A plain
    // assignment after the co_await would be skipped on an exception and leave the chip dead to
    // further clicks.
    struct Release
    {
        QPointer<MiniActionChip> chip;
        ~Release()
        {
            if (chip)
                chip->m_running = false;
        }
    } release{self};
    co_await action();
}

QColor MiniActionChip::fillFor(Look look)
{
    switch (look) {
    case Look::selected:
        return kPopupViolet;
    case Look::destructive:
        return QColor::fromRgba(DashboardColour::chipDestructive);
    case Look::normal:
        break;
    }
    // The normal look leaves the switch by its break and gets its colour here, as would a value
    // outside the enum.
    return QColor::fromRgba(DashboardColour::chipNormal);
}

QColor MiniActionChip::textFor(Look look)
{
    return look == Look::destructive ? QColor::fromRgba(DashboardColour::chipDestructiveText) : QColor(Qt::white);
}

QSize MiniActionChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Must leave room for what paintEvent() lays out: 8 before the icon, 14 of icon, 4 of gap and
    // 6 at the end, 32 in all. The hint adds 34, so a label 40 wide gives a chip of 74 and a text
    // area of 42.
    return QSize(metrics.horizontalAdvance(text()) + 14 + 14 + 6, 26);
}

void MiniActionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the one pixel outline, which is centred on its path, inside the
    // widget instead of half cut off at the edges.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(
        QColor::fromRgba(m_look == Look::normal ? DashboardColour::chipOutline : DashboardColour::chipOutlineStrong),
        1));
    painter.setBrush(fillFor(m_look));
    painter.drawRoundedRect(pill, height() / 2.0, height() / 2.0);
    const QColor ink = textFor(m_look);
    dashboardIcon(m_icon, ink).paint(&painter, QRect(8, (height() - 14) / 2, 14, 14));
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(8 + 14 + 4, 0, width() - 8 - 14 - 4 - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

// Takes chips that have no parent yet; adding them to the row's layout gives them one, and from
// then on they are deleted with the tile. The tap callback may be empty, and both places that use
// it check for that.
BubbleTile::BubbleTile(bool selected, int diameter, DashboardIcon icon, const QColor &colour, const QString &title,
                       const QString &subtitle, std::function<void()> onTap, QList<MiniActionChip *> chips,
                       QWidget *parent)
    : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap)), m_chips(std::move(chips))
{
    setObjectName(QStringLiteral("bubbleTile"));
    setCursor(Qt::PointingHandCursor);
    // The tile is 40 pixels wider than its bubble but at least 150, so chips and title have room
    // under a small one: a diameter of 80 gives 150, one of 120 gives 160.
    const int width = std::max(diameter + 40, 150);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // On the selected tile the badge says "Active" in place of the subtitle; the subtitle still
    // shows in its own label below the title.
    m_bubble = new GlassBubbleButton(icon, colour, title, diameter, selected ? QStringLiteral("Active") : subtitle, this);
    // The button consumes its own clicks, so they do not reach the tile's mouseReleaseEvent().
    // This connection makes the bubble act like the rest of the tile.
    connect(m_bubble, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    column->addWidget(m_bubble, 0, Qt::AlignHCenter);
    const QColor ink = selected ? readableForeground(colour) : QColor(Qt::white);
    QColor dimmed = ink;
    if (!selected)
        dimmed.setAlphaF(0.72f);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("bubbleTileTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The title is broken by hand because QLabel can wrap but not elide. It is measured with the
    // label's own bold font and without the 4 pixel margins on both sides, so a change of font or
    // margins has to be made here too. The tooltip keeps the full title.
    m_title->setText(twoLines(title, bold, width - 8));
    m_title->setToolTip(title);
    setTextColour(m_title, ink);
    column->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("bubbleTileSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    setTextColour(m_subtitle, dimmed);
    column->addWidget(m_subtitle);
    if (!m_chips.isEmpty()) {
        auto *row = new QWidget(this);
        auto *wrap = new WrapLayout(row, kPopupChipGap, WrapLayout::LineAlign::centre);
        for (MiniActionChip *chip : std::as_const(m_chips))
            wrap->addWidget(chip);
        column->addWidget(row);
    }
    if (selected) {
        setAttribute(Qt::WA_StyledBackground);
        QColor tint = colour;
        setStyleSheet(QStringLiteral("#bubbleTile { background: rgba(%1,%2,%3,200); border-radius: 18px; }")
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue()));
    }
}

// Lays the text out in at most two lines of the given width, breaking where Qt would, and returns
// them joined by a newline. Empty text gives an empty string.
QString BubbleTile::twoLines(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    int lastStart = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's length is read, since it decides how much text
        // the line takes.
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
        lastStart = line.textStart();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // The whole text fitted, so no ellipsis is needed. For "Blue Room North Wing" broken as "Blue
    // " and "Room ", consumed is 10 of 20 characters, so the code goes on and the second line
    // becomes "Room North Wing", cut to the width.
    if (consumed >= text.size() || lines.isEmpty())
        return lines.join(QLatin1Char('\n')).trimmed();
    // Cut: the second line takes the rest and ends in an ellipsis.
    lines.last() = metrics.elidedText(text.mid(lastStart).trimmed(), Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

void BubbleTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Checking the position lets the user cancel a tap by dragging off the tile before letting go.
    // The callback comes last, as it may lead to a rebuild of the sheet; this tile then survives
    // until control returns to the event loop.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

InstitutionTimetablePopupSheet::InstitutionTimetablePopupSheet(QString franchiseId,
                                                               InstitutionTimetableController *controller,
                                                               TimetablePopupActions actions, QWidget *parent)
    : QWidget(parent), m_franchiseId(std::move(franchiseId)), m_controller(controller), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("institutionTimetablePopupSheet"));
    // Created without a parent; the glass panel receives it further down as its child, once it is
    // filled.
    auto *inner = new QWidget();
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout();
    auto *avatar = new QLabel(inner);
    avatar->setObjectName(QStringLiteral("timetablePopupAvatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(dashboardIcon(DashboardIcon::dashboard, Qt::white).pixmap(22, 22));
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 22px; }").arg(kPopupViolet.name()));
    header->addWidget(avatar, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout();
    titles->addWidget(popupHeading(QStringLiteral("Teaching Spaces & Sessions"), QStringLiteral("timetablePopupTitle"), inner));
    titles->addWidget(popupLabel(QStringLiteral("Spaces are large bubbles. Sessions are smaller bubbles underneath "
                                                "the selected space."),
                                 QStringLiteral("timetablePopupIntro"), inner));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(inner);
    close->setObjectName(QStringLiteral("timetablePopupClose"));
    close->setText(QStringLiteral("✕"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    setTextColour(close, Qt::white);
    // The sheet does not close itself here. It passes the click on, and whoever shows the sheet
    // decides what closing means.
    connect(close, &QToolButton::clicked, this, &InstitutionTimetablePopupSheet::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *buttons = new QHBoxLayout();
    // Turns an action into a click handler. The action is copied into the handler, so a button
    // keeps the action it was given when the sheet was built, and a button whose action is empty
    // does nothing.
    const auto launch = [this](const std::function<QCoro::Task<>()> &action) {
        return [this, action] {
            if (action)
                ErrorZone::launch(action(), this);
        };
    };
    QPushButton *addSpace = popupButton(QStringLiteral("+ Teaching Space"), QStringLiteral("timetablePopupAddSpace"), inner);
    connect(addSpace, &QPushButton::clicked, this, launch(m_actions.addTeachingSpace));
    QPushButton *addSession = popupButton(QStringLiteral("+ Session"), QStringLiteral("timetablePopupAddSession"), inner);
    connect(addSession, &QPushButton::clicked, this, launch(m_actions.addSession));
    QPushButton *refresh = popupButton(QStringLiteral("Refresh"), QStringLiteral("timetablePopupRefresh"), inner);
    connect(refresh, &QPushButton::clicked, this, [this, run = launch(m_actions.refresh)] {
        // The controller itself drops a refresh while one runs; a first load counts too.
        if (m_controller && m_controller->state().loading)
            return;
        run();
    });
    buttons->addWidget(addSpace);
    buttons->addWidget(addSession);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *scroll = new QScrollArea(inner);
    scroll->setObjectName(QStringLiteral("timetablePopupScroll"));
    // The page follows the width of the viewport, so the rows of tiles wrap to the available space
    // instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *holder = new QWidget();
    // This layout stays for the life of the sheet; rebuild() swaps the one content widget inside
    // it.
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    setSeeThroughPage(scroll, holder);
    column->addWidget(scroll, 1);

    m_panel = new PremiumGlassPanel(inner, 20, kPanelRadius, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);

    if (m_controller) {
        connect(m_controller, &InstitutionTimetableController::stateChanged, this,
                [this](const InstitutionTimetableState &state) { rebuild(state); });
        // The signal reports later changes only, so the present state is drawn by hand once.
        // Without a controller a default state is drawn instead, and the sheet still has its
        // content widget.
        rebuild(m_controller->state());
    } else {
        rebuild(InstitutionTimetableState());
    }
}

// Searches the current drawing by the object name that rebuild() gives the tiles, so the two names
// must stay equal. The pointers are good until the next rebuild; do not keep them.
QList<BubbleTile *> InstitutionTimetablePopupSheet::spaceTiles() const
{
    return m_content ? m_content->findChildren<BubbleTile *>(QStringLiteral("timetableSpaceTile")) : QList<BubbleTile *>();
}

QList<BubbleTile *> InstitutionTimetablePopupSheet::sessionTiles() const
{
    return m_content ? m_content->findChildren<BubbleTile *>(QStringLiteral("timetableSessionTile"))
                     : QList<BubbleTile *>();
}

// Searches the whole sheet, fixed buttons and current drawing alike, and gives null when nothing
// matches. Chip names repeat from tile to tile, so for those this returns just one of them; to
// reach a certain chip, start from its tile.
QAbstractButton *InstitutionTimetablePopupSheet::control(const QString &objectName) const
{
    return findChild<QAbstractButton *>(objectName);
}

void InstitutionTimetablePopupSheet::rebuild(const InstitutionTimetableState &state)
{
    // The old drawing may hold the chip whose action is running: it goes once control returns.
    if (m_content) {
        m_content->hide();
        // Unparenting takes the old drawing out of the layout and out of the reach of
        // spaceTiles(), sessionTiles() and control() at once, although the object itself lives on
        // until the deferred delete.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("timetablePopupContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Loading adds a line on top but does not replace the lists: whatever the state already holds
    // stays visible and usable during a refresh.
    if (state.loading) {
        column->addWidget(popupLabel(QStringLiteral("Loading timetable spaces and sessions..."),
                                     QStringLiteral("timetablePopupLoading"), m_content));
    }

    QPointer<InstitutionTimetablePopupSheet> self(this);
    // Binds one space to an action, giving the argument-free coroutine a chip expects. Action and
    // space are copied, as the state passed to rebuild() may be gone by the time of the click. The
    // inner lambda is a coroutine that reads its captures, so its closure must stay alive while it
    // runs; MiniActionChip::run does that by holding the action in its own frame.
    const auto chipFor = [](const std::function<QCoro::Task<>(TeachingSpaceSummary)> &action, TeachingSpaceSummary space) {
        return [action, space]() -> QCoro::Task<> {
            if (action)
                co_await action(space);
        };
    };
    const auto sessionChipFor = [](const std::function<QCoro::Task<>(ClassSessionSummary)> &action,
                                   ClassSessionSummary session) {
        return [action, session]() -> QCoro::Task<> {
            if (action)
                co_await action(session);
        };
    };

    column->addWidget(popupHeading(QStringLiteral("Teaching spaces"), QStringLiteral("timetablePopupSpacesHeading"), m_content));
    const QList<TeachingSpaceSummary> spaces = state.dedupedTeachingSpaces();
    // Without an active space this is an empty string. Slugs are trimmed on both sides of the
    // comparison, so stray blanks in the data do not lose the selection.
    const QString activeSpace = state.activeTeachingSpaceSlug.value_or(QString()).trimmed();
    if (spaces.isEmpty()) {
        column->addWidget(popupEmptyChip(QStringLiteral("No teaching spaces yet"), QStringLiteral("timetablePopupNoSpaces"),
                                    m_content),
                          0, Qt::AlignLeft);
    } else {
        auto *row = new QWidget(m_content);
        auto *wrap = new WrapLayout(row, kPopupTileGap);
        for (const TeachingSpaceSummary &space : spaces) {
            const QString slug = space.slug.trimmed();
            auto *edit = new MiniActionChip(DashboardIcon::edit, QStringLiteral("Edit"),
                                            chipFor(m_actions.editTeachingSpace, space), MiniActionChip::Look::normal);
            edit->setObjectName(QStringLiteral("timetableSpaceEdit"));
            auto *remove = new MiniActionChip(DashboardIcon::deleteBin, QStringLiteral("Delete"),
                                              chipFor(m_actions.deleteTeachingSpace, space),
                                              MiniActionChip::Look::destructive);
            remove->setObjectName(QStringLiteral("timetableSpaceDelete"));
            auto *tile = new BubbleTile(slug == activeSpace, kSpaceDiameter, DashboardIcon::people,
                                        parseTimetableColor(space.colour, kPopupViolet), space.name,
                                        QStringLiteral("%1 seats").arg(space.capacity),
                                        [self, slug] {
                                            // The tap only tells the controller which space was
                                            // chosen; the highlight and the session list follow
                                            // when it reports a new state.
                                            if (self && self->m_controller)
                                                self->m_controller->selectTeachingSpace(slug);
                                        },
                                        {edit, remove}, row);
            tile->setObjectName(QStringLiteral("timetableSpaceTile"));
            tile->setProperty("slug", slug);
            wrap->addWidget(tile);
        }
        column->addWidget(row);
    }

    column->addWidget(popupHeading(QStringLiteral("Sessions in selected space"), QStringLiteral("timetablePopupSessionsHeading"),
                              m_content));
    const QList<ClassSessionSummary> sessions = state.sessionsForActiveTeachingSpace();
    // The active profile supplies both the default session and the roster time line at the bottom.
    // Without a profile no session is marked and that line is left out.
    const std::optional<TimetableProfile> active = state.activeProfile();
    const QString defaultSlug = active ? active->classSessionSlug.trimmed() : QString();
    if (sessions.isEmpty()) {
        column->addWidget(popupEmptyChip(QStringLiteral("No sessions yet"), QStringLiteral("timetablePopupNoSessions"), m_content),
                          0, Qt::AlignLeft);
    } else {
        auto *row = new QWidget(m_content);
        auto *wrap = new WrapLayout(row, kPopupTileGap);
        for (const ClassSessionSummary &session : sessions) {
            // The check for an empty default matters: without it, a session with a blank slug
            // would count as the default whenever none is set.
            const bool selected = !defaultSlug.isEmpty() && session.slug.trimmed() == defaultSlug;
            // The chip of the present default changes its label and look but keeps its action, so
            // clicking it runs setDefaultSession for that session again.
            auto *makeDefault = new MiniActionChip(
                DashboardIcon::factCheck, selected ? QStringLiteral("Default") : QStringLiteral("Set Default"),
                sessionChipFor(m_actions.setDefaultSession, session),
                selected ? MiniActionChip::Look::selected : MiniActionChip::Look::normal);
            makeDefault->setObjectName(QStringLiteral("timetableSessionDefault"));
            auto *edit = new MiniActionChip(DashboardIcon::edit, QStringLiteral("Edit"),
                                            sessionChipFor(m_actions.editSession, session), MiniActionChip::Look::normal);
            edit->setObjectName(QStringLiteral("timetableSessionEdit"));
            auto *remove = new MiniActionChip(DashboardIcon::deleteBin, QStringLiteral("Delete"),
                                              sessionChipFor(m_actions.deleteSession, session),
                                              MiniActionChip::Look::destructive);
            remove->setObjectName(QStringLiteral("timetableSessionDelete"));
            const auto usage = sessionChipFor(m_actions.openSessionUsage, session);
            // Unlike a space tile, a tap here does not select: it opens the session's usage, and
            // the default is changed through the chip alone. An unreadable colour falls back to
            // the session green.
            auto *tile = new BubbleTile(selected, kSessionDiameter, DashboardIcon::assignment,
                                        parseTimetableColor(session.colour, kPopupSessionGreen), session.name, session.code,
                                        [self, usage] {
                                            if (self)
                                                ErrorZone::launch(usage(), self);
                                        },
                                        {makeDefault, edit, remove}, row);
            tile->setObjectName(QStringLiteral("timetableSessionTile"));
            tile->setProperty("slug", session.slug.trimmed());
            wrap->addWidget(tile);
        }
        column->addWidget(row);
    }

    if (active) {
        // With a start time of 08:00 and a duration of 45 this reads "Active roster time: 08:00 •
        // 45 mins".
        column->addWidget(popupLabel(QStringLiteral("Active roster time: %1 • %2 mins")
                                         .arg(active->startTime)
                                         .arg(active->durationMinutes),
                                     QStringLiteral("timetablePopupRosterTime"), m_content));
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // page.
    column->addStretch(1);
    m_body->addWidget(m_content);
}
