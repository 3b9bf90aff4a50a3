/*
 * Draws one learner as a tile on a card and lets the same tile be handed another learner without
 * being rebuilt. A StudentTileFace holds what is shown; the tile keeps the last one in m_face, and
 * setStudent() and its helpers compare against it, touch the parts that differ and then record the
 * new value. The full row is held separately in m_student for the actions to read when pressed.
 * Size changes are passed up by refit() to StudentTileLayout, which decides whether the actions
 * sit beside the learner or below.
 */
#include "features/centre/dashboard/views/institution_student_list_tile.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kStudentTileGap = 12;
constexpr int kStudentCardSideMargin = 12;
constexpr int kStudentCardEndMargin = 6;
constexpr int kStudentCardPadding = 14;
constexpr int kStudentCardRadius = 20;
const QColor kStudentOnlineGreen = QColor::fromRgba(DashboardColour::successDeep);

// Avatar, information column and actions: the actions beside the information from 700 wide,
// otherwise on their own line below, 12 lower.
class StudentTileLayout : public ArrangedLayout
{
public:
    explicit StudentTileLayout(QWidget *parent) : ArrangedLayout(parent) {}

    QSize sizeHint() const override
    {
        // Exactly 700 already counts as wide, so the preferred size describes the arrangement with
        // the actions beside the learner.
        const int width = InstitutionStudentListTile::kActionsBesideFrom;
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override
    {
        // A fixed 144 by 48, whatever the content, so a long name or many actions do not stop the
        // tile from being made narrow.
        return {InstitutionStudentListTile::kAvatarSize * 3, InstitutionStudentListTile::kAvatarSize};
    }

protected:
    // Measuring and placing share this one calculation, so the height reported for a width matches
    // what is drawn at that width. With `place` false nothing is moved.
    int arrange(const QRect &rect, bool place) const override
    {
        // The items are known by position alone: build() adds avatar, information and actions in
        // that order. Until the three are there, nothing is arranged and the height is 0.
        if (items().size() < 3)
            return 0;
        QLayoutItem *avatar = items().at(0);
        QLayoutItem *info = items().at(1);
        QLayoutItem *actions = items().at(2);
        const int side = InstitutionStudentListTile::kAvatarSize;
        const bool beside = InstitutionStudentListTile::actionsBesideAt(rect.width());
        int actionsWidth = 0;
        int actionsHeight = 0;
        if (beside) {
            // The actions get at most half the width, 350 of 700, and their height is then asked
            // for at that capped width, so that they can wrap.
            actionsWidth = std::min(actions->sizeHint().width(), rect.width() / 2);
            actionsHeight = actions->heightForWidth(actionsWidth);
        }
        const int infoLeft = side + kStudentTileGap;
        // At 700 wide with actions of 200, the information gets 700 - 60 - 212 = 428. The floor of
        // 0 keeps a very narrow tile from asking for a negative width.
        const int infoWidth = std::max(0, rect.width() - infoLeft - (beside ? actionsWidth + kStudentTileGap : 0));
        // Wrapped text grows taller as it gets narrower, so the height must come from the width
        // just worked out; the size hint serves content whose height does not depend on width.
        const int infoHeight = info->hasHeightForWidth() ? info->heightForWidth(infoWidth) : info->sizeHint().height();
        const int rowHeight = std::max({side, infoHeight, actionsHeight});
        int height = rowHeight;
        int belowHeight = 0;
        // In the narrow form the actions add their own line: a row 60 high with actions 44 high
        // makes 60 + 12 + 44 = 116.
        if (!beside) {
            belowHeight = actions->heightForWidth(rect.width());
            height += kStudentTileGap + belowHeight;
        }
        if (place) {
            avatar->setGeometry(QRect(rect.x(), rect.y(), side, side));
            info->setGeometry(QRect(rect.x() + infoLeft, rect.y(), infoWidth, infoHeight));
            // QRect::right() is the last pixel inside, hence the + 1 to end flush with the edge.
            // The actions are centred on the row's height, while avatar and information stay at
            // its top.
            if (beside)
                actions->setGeometry(QRect(rect.right() + 1 - actionsWidth, rect.y() + (rowHeight - actionsHeight) / 2,
                                           actionsWidth, actionsHeight));
            else
                actions->setGeometry(QRect(rect.x(), rect.y() + rowHeight + kStudentTileGap, rect.width(), belowHeight));
        }
        return height;
    }
};

// Names and detail lines are data, so a "<" in them must appear as typed and not be read as rich
// text.
QLabel *studentTilePlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The small green dot before "Online".
class StudentOnlineDot : public QWidget
{
public:
    explicit StudentOnlineDot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kStudentOnlineGreen);
        painter.drawEllipse(rect());
    }
};
} // namespace

// Packs the face into bytes for comparison. An online learner "7" named "Ann" with details "Year
// 3", no avatar and no request gives 7, Ann, Year 3, "-", "-" and "o..", with a separator between
// each.
QByteArray StudentTileFace::signature() const
{
    // The fields apart by a unit separator, which no text of a row holds.
    QByteArray bytes = id.toUtf8();
    for (const QString *text : {&name, &details})
        bytes += '\x1f' + text->toUtf8();
    // The leading "+" tells an avatar that is present but empty ("+") from no avatar at all ("-").
    bytes += '\x1f' + (avatar ? '+' + avatar->toUtf8() : QByteArray("-"));
    bytes += '\x1f' + (requestLabel ? QByteArray::number(int(requestKind)) + requestLabel->toUtf8() : QByteArray("-"));
    bytes += '\x1f';
    bytes += online ? 'o' : '.';
    bytes += homeLessons ? 'h' : '.';
    bytes += ticket ? 't' : '.';
    return bytes;
}

// For callers that bring their own details and actions. No row is kept, so student() returns an
// empty map, and m_detailsLine stays null, so setStudent() leaves the text in the details alone.
InstitutionStudentListTile::InstitutionStudentListTile(const QString &studentId, const QString &name,
                                                       const std::optional<QString> &avatar, bool online,
                                                       QWidget *details, QWidget *actions, QWidget *parent)
    : QWidget(parent)
{
    m_face.id = studentId;
    m_face.name = name;
    m_face.avatar = avatar;
    build(studentId, name, avatar, details, actions);
    setOnline(online);
}

InstitutionStudentListTile::InstitutionStudentListTile(const StudentTileFace &face,
                                                       std::shared_ptr<const QVariantMap> student, QWidget *actions,
                                                       QWidget *parent)
    : QWidget(parent), m_student(std::move(student))
{
    // Copy just these three fields here. The setters below skip values equal to m_face, so
    // assigning the whole face first would make them see no change and build no online mark,
    // badges or ticket.
    m_face.id = face.id;
    m_face.name = face.name;
    m_face.avatar = face.avatar;
    build(face.id, face.name, face.avatar, studentTileDetails(face.details), actions);
    // Finds the label by the object name studentTileDetails() gives it; the two names must stay
    // the same or later detail changes will not be shown.
    m_detailsLine = m_details->findChild<QLabel *>(QStringLiteral("studentDetailsLine"));
    m_face.details = face.details;
    setOnline(face.online);
    setBadges(face);
    setTicket(face.ticket);
}

// Makes the fixed parts shared by both constructors. The order of the three addWidget() calls on
// the tile's layout is the order StudentTileLayout counts on.
void InstitutionStudentListTile::build(const QString &studentId, const QString &name,
                                       const std::optional<QString> &avatar, QWidget *details, QWidget *actions)
{
    setObjectName(QStringLiteral("institutionStudentListTile"));
    auto *layout = new StudentTileLayout(this);
    m_avatar = new PlayerAvatar(studentId, avatar, name, kAvatarSize, this);
    layout->addWidget(m_avatar);

    m_info = new QWidget(this);
    m_info->setObjectName(QStringLiteral("studentTileInfo"));
    auto *column = new QVBoxLayout(m_info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_identity = new PlayerIdentity(studentId, name, true, m_info);
    column->addWidget(m_identity);
    // A null `details` or `actions` becomes an empty widget, so the rest of the class can use
    // these pointers unchecked; having no layout, it makes setBadges() and setTicket() return
    // early.
    m_details = details ? details : new QWidget();
    m_details->setParent(m_info);
    column->addWidget(m_details);
    layout->addWidget(m_info);

    m_actions = actions ? actions : new QWidget();
    m_actions->setParent(this);
    layout->addWidget(m_actions);
}

void InstitutionStudentListTile::setStudent(const StudentTileFace &face, std::shared_ptr<const QVariantMap> student)
{
    // Replaced before the comparison on purpose: the row can change in ways the face does not
    // show, and the actions must still get the new one when pressed.
    m_student = std::move(student);
    if (face == m_face)
        return;
    if (face.id != m_face.id || face.avatar != m_face.avatar || face.name != m_face.name) {
        m_avatar->setPlayer(face.id, face.avatar, face.name);
        refit(m_avatar);
    }
    // The key first: it drops the honours of the learner shown before, so the name is drawn alone.
    if (face.id != m_face.id)
        m_identity->setPlayerKey(face.id);
    // A changed id is enough, even with an equal name: going from one "Ann" to another resets the
    // key above, and the name has to be set again after it.
    if (face.name != m_face.name || face.id != m_face.id) {
        m_identity->setName(face.name);
        refit(m_identity);
    }
    // The online, badge and ticket fields are not copied here; the setters at the end compare them
    // with m_face and record them themselves.
    m_face.id = face.id;
    m_face.name = face.name;
    m_face.avatar = face.avatar;
    if (face.details != m_face.details && m_detailsLine) {
        m_detailsLine->setText(face.details);
        m_face.details = face.details;
        refit(m_detailsLine);
    }
    setOnline(face.online);
    setBadges(face);
    setTicket(face.ticket);
}

// Walks up from `widget` itself through its parents, so a tile finds itself and a null widget
// gives null.
InstitutionStudentListTile *InstitutionStudentListTile::around(QWidget *widget)
{
    for (QWidget *inside = widget; inside; inside = inside->parentWidget()) {
        if (auto *tile = qobject_cast<InstitutionStudentListTile *>(inside))
            return tile;
    }
    return nullptr;
}

void InstitutionStudentListTile::setOnline(bool online)
{
    if (online == m_face.online)
        return;
    m_face.online = online;
    // The mark is built the first time a learner is online and afterwards just shown or hidden; a
    // tile that never needs it never makes it. A hidden widget takes no room in the column.
    if (online && !m_onlineMark) {
        m_onlineMark = new QWidget(m_info);
        m_onlineMark->setObjectName(QStringLiteral("studentOnlineMark"));
        auto *row = new QHBoxLayout(m_onlineMark);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new StudentOnlineDot(m_onlineMark));
        QLabel *word = studentTilePlainLabel(QString(), m_onlineMark);
        LanguageReread::text(word, [word] { return CentreTabsCopy::text(QStringLiteral("students.online"), word); });
        QFont bold = word->font();
        bold.setBold(true);
        word->setFont(bold);
        setTextColour(word, kStudentOnlineGreen);
        row->addWidget(word);
        row->addStretch(1);
        // Index 1 puts the mark between the name card and the details. The cast relies on build()
        // having given m_info a QVBoxLayout.
        static_cast<QVBoxLayout *>(m_info->layout())->insertWidget(1, m_onlineMark);
    }
    if (m_onlineMark) {
        m_onlineMark->setVisible(online);
        refit(m_onlineMark);
    }
}

void InstitutionStudentListTile::setBadges(const StudentTileFace &face)
{
    // Badges need the column made by studentTileDetails(). Details without such a layout are left
    // alone, and m_face keeps its former badge values.
    auto *column = qobject_cast<QVBoxLayout *>(m_details->layout());
    if (!column)
        return;
    if (face.homeLessons != m_face.homeLessons) {
        m_face.homeLessons = face.homeLessons;
        if (face.homeLessons && !m_homeLessonsBadge) {
            m_homeLessonsBadge = new HomeLessonEligibilityBadge(10, m_details);
            // Index 1 is right under the detail line. The request badge is appended at the end, so
            // the order holds whichever of the two is made first.
            column->insertWidget(1, m_homeLessonsBadge, 0, Qt::AlignLeft);
        }
        if (m_homeLessonsBadge) {
            m_homeLessonsBadge->setVisible(face.homeLessons);
            refit(m_homeLessonsBadge);
        }
    }
    if (face.requestLabel != m_face.requestLabel || face.requestKind != m_face.requestKind) {
        m_face.requestLabel = face.requestLabel;
        m_face.requestKind = face.requestKind;
        // Rare, and its colours follow the answer: built again rather than restyled.
        delete m_requestBadge;
        // Cleared at once, because with no new label nothing else would be assigned and the next
        // change would delete the same badge twice.
        m_requestBadge = nullptr;
        if (face.requestLabel) {
            m_requestBadge = new GuardianScheduleRequestBadge(*face.requestLabel, face.requestKind, m_details);
            column->addWidget(m_requestBadge, 0, Qt::AlignLeft);
        }
        refit(m_details);
    }
}

// Does nothing when the actions have no layout to hold the button. The button is made once, then
// moved in and out of the row.
void InstitutionStudentListTile::setTicket(bool shown)
{
    QLayout *row = m_actions->layout();
    if (shown == m_face.ticket || !row)
        return;
    m_face.ticket = shown;
    if (shown) {
        if (!m_ticket)
            m_ticket = new StudentTicketAction(student(), m_actions);
        // Last in the row; a hidden button would still take a gap in it.
        row->addWidget(m_ticket);
        m_ticket->show();
    } else if (m_ticket) {
        // removeWidget() takes the button out of the layout but does not delete it: m_actions
        // still owns it, ready for the next learner. The explicit hide() lasts until show() is
        // called, which is why the branch above calls it.
        row->removeWidget(m_ticket);
        m_ticket->hide();
    }
    refit(m_actions);
}

// Each updateGeometry() reports to the layout one level up, so the nested levels are told one
// after another, ending with the tile itself. Skipping a level could leave an old size cached
// there.
void InstitutionStudentListTile::refit(QWidget *changed)
{
    for (QWidget *widget = changed; widget && widget != this; widget = widget->parentWidget())
        widget->updateGeometry();
    updateGeometry();
}

// `tile` must not be null; the card becomes its parent and so its owner.
InstitutionStudentTileCard::InstitutionStudentTileCard(InstitutionStudentListTile *tile, QWidget *parent)
    : QWidget(parent), m_tile(tile)
{
    setObjectName(QStringLiteral("institutionStudentTile"));
    auto *layout = new QVBoxLayout(this);
    // The content margin is the card's inset plus its padding: 12 + 14 = 26 at the sides, 6 + 14 =
    // 20 above and below. paintEvent() uses the inset alone, so both must draw on the same
    // constants.
    layout->setContentsMargins(kStudentCardSideMargin + kStudentCardPadding, kStudentCardEndMargin + kStudentCardPadding,
                               kStudentCardSideMargin + kStudentCardPadding, kStudentCardEndMargin + kStudentCardPadding);
    tile->setParent(this);
    layout->addWidget(tile);
}

bool InstitutionStudentTileCard::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (DashboardViewScope::follow(this, m_scope, [this] { applyLook(); }))
            applyLook();
    }
    return QWidget::event(event);
}

void InstitutionStudentTileCard::applyLook()
{
    const DashboardPalette &look = DashboardViewScope::paletteOf(this);
    setTextColour(this, look.text);
    // The fill and border are read from the palette while painting, so a new look shows there
    // after a repaint.
    update();
}

void InstitutionStudentTileCard::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra 0.5 centres the 1 wide border on whole pixels, which keeps its straight edges
    // sharp: in a card widget 200 wide it runs along 12.5 and 187.5.
    const QRectF card = QRectF(rect()).adjusted(kStudentCardSideMargin + 0.5, kStudentCardEndMargin + 0.5,
                                                -kStudentCardSideMargin - 0.5, -kStudentCardEndMargin - 0.5);
    QColor fill = palette.surface;
    if (!palette.isClassic())
        fill.setAlphaF(std::min(fill.alphaF(), 0.55f));
    painter.setBrush(fill);
    painter.setPen(QPen(palette.border, 1));
    painter.drawRoundedRect(card, kStudentCardRadius, kStudentCardRadius);
}

// `student` is kept for use outside a tile; inside one, open() takes the tile's row instead.
StudentTicketAction::StudentTicketAction(QVariantMap student, QWidget *parent)
    : QPushButton(dashboardIcon(DashboardIcon::ticket, QColor::fromRgba(DashboardColour::navyBlue)),
                  QString(), parent),
      m_student(std::move(student))
{
    setObjectName(QStringLiteral("studentTicketAction"));
    LanguageReread::text(this, [this] { return KestrovaCopy::of(this).text(QStringLiteral("students.ticket")); });
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(48, 44);
    setStyleSheet(lookSheet(
        QStringLiteral("QPushButton { background: %dashboard.ticketAction%; color: %dashboard.navyBlue%; border: none;"
                       " border-radius: 12px; padding: 8px 14px; font-weight: 700; }")));
    connect(this, &QPushButton::clicked, this, &StudentTicketAction::open);
}

void StudentTicketAction::open()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Looked up at the press, not when the button is made, because setStudent() may have given the
    // tile another learner since. The button's own copy would still name the first one.
    const InstitutionStudentListTile *tile = InstitutionStudentListTile::around(this);
    ErrorZone::launch(navigator->pushNamed(QStringLiteral("/ticket"), studentTicketArguments(tile ? tile->student() : m_student)));
}

DashboardActionOrb *studentListActionButton(const QColor &color, const QIcon &icon, std::function<void()> onPressed,
                                            const QString &tooltip)
{
    return InstitutionStudentActionPill::buildActionOrb(color, icon, std::move(onPressed), tooltip, 42, 21);
}

// The row is returned without a parent; the tile adopts it in build(). Its layout is also where
// setTicket() appends the Ticket button, so it must be set on the row itself.
QWidget *studentTileActionRow(const QList<QWidget *> &actions)
{
    auto *row = new QWidget();
    row->setObjectName(QStringLiteral("studentTileActions"));
    auto *layout = new ActionWrapLayout(row, true);
    for (QWidget *action : actions)
        layout->addWidget(action);
    return row;
}

// Returned without a parent, for the tile to adopt. The text comes first in the column, the place
// setBadges() counts from when it inserts at index 1.
QWidget *studentTileDetails(const QString &line, const QList<QWidget *> &badges)
{
    auto *details = new QWidget();
    details->setObjectName(QStringLiteral("studentTileDetails"));
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *text = studentTilePlainLabel(line, details);
    text->setObjectName(QStringLiteral("studentDetailsLine"));
    // Wrapping makes the label's height depend on its width, which is what lets StudentTileLayout
    // give long details more lines on a narrow tile.
    text->setWordWrap(true);
    column->addWidget(text);
    for (QWidget *badge : badges) {
        badge->setParent(details);
        column->addWidget(badge, 0, Qt::AlignLeft);
    }
    return details;
}
