#include "features/centre/dashboard/views/institution_student_list_tile.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "kit/ui/text_colour.h"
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
        const int width = InstitutionStudentListTile::kActionsBesideFrom;
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override
    {
        return {InstitutionStudentListTile::kAvatarSize * 3, InstitutionStudentListTile::kAvatarSize};
    }

protected:
    int arrange(const QRect &rect, bool place) const override
    {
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
            actionsWidth = std::min(actions->sizeHint().width(), rect.width() / 2);
            actionsHeight = actions->heightForWidth(actionsWidth);
        }
        const int infoLeft = side + kStudentTileGap;
        const int infoWidth = std::max(0, rect.width() - infoLeft - (beside ? actionsWidth + kStudentTileGap : 0));
        const int infoHeight = info->hasHeightForWidth() ? info->heightForWidth(infoWidth) : info->sizeHint().height();
        const int rowHeight = std::max({side, infoHeight, actionsHeight});
        int height = rowHeight;
        int belowHeight = 0;
        if (!beside) {
            belowHeight = actions->heightForWidth(rect.width());
            height += kStudentTileGap + belowHeight;
        }
        if (place) {
            avatar->setGeometry(QRect(rect.x(), rect.y(), side, side));
            info->setGeometry(QRect(rect.x() + infoLeft, rect.y(), infoWidth, infoHeight));
            if (beside)
                actions->setGeometry(QRect(rect.right() + 1 - actionsWidth, rect.y() + (rowHeight - actionsHeight) / 2,
                                           actionsWidth, actionsHeight));
            else
                actions->setGeometry(QRect(rect.x(), rect.y() + rowHeight + kStudentTileGap, rect.width(), belowHeight));
        }
        return height;
    }
};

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

InstitutionStudentListTile::InstitutionStudentListTile(const QString &studentId, const QString &name,
                                                       const std::optional<QString> &avatar, bool online,
                                                       QWidget *details, QWidget *actions, QWidget *parent)
    : QWidget(parent), m_details(details), m_actions(actions)
{
    setObjectName(QStringLiteral("institutionStudentListTile"));
    auto *layout = new StudentTileLayout(this);
    m_avatar = new PlayerAvatar(studentId, avatar, name, kAvatarSize, this);
    layout->addWidget(m_avatar);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("studentTileInfo"));
    auto *column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_identity = new PlayerIdentity(studentId, name, true, info);
    column->addWidget(m_identity);
    if (online) {
        m_onlineMark = new QWidget(info);
        m_onlineMark->setObjectName(QStringLiteral("studentOnlineMark"));
        auto *row = new QHBoxLayout(m_onlineMark);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new StudentOnlineDot(m_onlineMark));
        QLabel *word = studentTilePlainLabel(QStringLiteral("Online"), m_onlineMark);
        QFont bold = word->font();
        bold.setBold(true);
        word->setFont(bold);
        setTextColour(word, kStudentOnlineGreen);
        row->addWidget(word);
        row->addStretch(1);
        column->addWidget(m_onlineMark);
    }
    if (!m_details)
        m_details = new QWidget();
    m_details->setParent(info);
    column->addWidget(m_details);
    layout->addWidget(info);

    if (!m_actions)
        m_actions = new QWidget();
    m_actions->setParent(this);
    layout->addWidget(m_actions);
}

InstitutionStudentTileCard::InstitutionStudentTileCard(InstitutionStudentListTile *tile, QWidget *parent)
    : QWidget(parent), m_tile(tile)
{
    setObjectName(QStringLiteral("institutionStudentTile"));
    auto *layout = new QVBoxLayout(this);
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
    update();
}

void InstitutionStudentTileCard::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kStudentCardSideMargin + 0.5, kStudentCardEndMargin + 0.5,
                                                -kStudentCardSideMargin - 0.5, -kStudentCardEndMargin - 0.5);
    QColor fill = palette.surface;
    if (!palette.isClassic())
        fill.setAlphaF(std::min(fill.alphaF(), 0.55f));
    painter.setBrush(fill);
    painter.setPen(QPen(palette.border, 1));
    painter.drawRoundedRect(card, kStudentCardRadius, kStudentCardRadius);
}

StudentTicketAction::StudentTicketAction(QVariantMap student, QWidget *parent)
    : QPushButton(dashboardIcon(DashboardIcon::ticket, QColor::fromRgba(DashboardColour::navyBlue)), QStringLiteral("Ticket"), parent)
    , m_student(std::move(student))
{
    setObjectName(QStringLiteral("studentTicketAction"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(48, 44);
    setStyleSheet(lookSheet(QStringLiteral("QPushButton { background: %dashboard.ticketAction%; color: %dashboard.navyBlue%; border: none;"
                                           " border-radius: 12px; padding: 8px 14px; font-weight: 700; }")));
    connect(this, &QPushButton::clicked, this, &StudentTicketAction::open);
}

void StudentTicketAction::open()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    ErrorZone::launch(navigator->pushNamed(QStringLiteral("/ticket"), studentTicketArguments(m_student)));
}

DashboardActionOrb *studentListActionButton(const QColor &color, const QIcon &icon, std::function<void()> onPressed,
                                            const QString &tooltip)
{
    return InstitutionStudentActionPill::buildActionOrb(color, icon, std::move(onPressed), tooltip, 42, 21);
}

QWidget *studentTileActionRow(const QList<QWidget *> &actions)
{
    auto *row = new QWidget();
    row->setObjectName(QStringLiteral("studentTileActions"));
    auto *layout = new ActionWrapLayout(row, true);
    for (QWidget *action : actions)
        layout->addWidget(action);
    return row;
}

QWidget *studentTileDetails(const QString &line, const QList<QWidget *> &badges)
{
    auto *details = new QWidget();
    details->setObjectName(QStringLiteral("studentTileDetails"));
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *text = studentTilePlainLabel(line, details);
    text->setObjectName(QStringLiteral("studentDetailsLine"));
    text->setWordWrap(true);
    column->addWidget(text);
    for (QWidget *badge : badges) {
        badge->setParent(details);
        column->addWidget(badge, 0, Qt::AlignLeft);
    }
    return details;
}
