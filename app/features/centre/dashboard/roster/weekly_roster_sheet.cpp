/*
 * Builds the whole weekly sheet once, in the constructor, and afterwards changes only its buttons
 * and progress bars. Each previewed day becomes a column, which stacks special-session cards above
 * slot cards, and a slot card holds one chip per learner. Presses leave as the sheet's own
 * signals; state comes back through the model's changed signal, which runs refresh(). The previews
 * are read only during construction, so a later change signal redraws no card.
 */
#include "features/centre/dashboard/roster/weekly_roster_sheet.h"

#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "features/players/identity/player_avatar.h"
#include "kit/ui/desktop_horizontal_scroll.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDayColumnWidth = 260;

// Plain text keeps markup literal: a learner called "<b>Ann</b>" shows with its brackets, where
// Qt's automatic detection would turn the name bold.
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // Names and titles come from people and servers.
    label->setTextFormat(Qt::PlainText);
    // Long names must wrap, because a day column has a fixed width and no horizontal scroll bar.
    label->setWordWrap(true);
    return label;
}

// Carries the alpha into the style sheet as 0 to 255, which QColor::name() would drop by default.
// The slot fill's 0.12 comes out as about 30.
QString rosterColourText(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue()).arg(rgb.alpha());
}

// The frame starts without a parent; the layout it is added to takes it over.
QFrame *card(const QColor &fill, const QColor &border)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("weeklyRosterCard"));
    // The object name selector keeps the fill and border on the frame itself. A bare declaration
    // would reach the labels inside as well and draw a border round each.
    frame->setStyleSheet(QStringLiteral("#weeklyRosterCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(rosterColourText(fill), rosterColourText(border)));
    return frame;
}

QProgressBar *busyIndicator()
{
    auto *bar = new QProgressBar;
    // An empty range makes Qt show a moving busy bar rather than a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    // Starts hidden; refresh() alone decides when it shows.
    bar->hide();
    return bar;
}

} // namespace

// The model must not be null here, since its space, week and previews are read directly. It is
// held by a QPointer and not owned. Widgets created without a parent get one when their layout is
// installed or joined to the outer one.
WeeklyRosterSheet::WeeklyRosterSheet(WeeklyRosterSheetModel *model, const QString &centreName, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("weeklyRosterSheet"));
    auto *outer = new QVBoxLayout(this);

    // Header: badge, centre lines, the week, the saving indicator and the close button.
    auto *header = new QHBoxLayout;
    auto *badge = new QLabel;
    // If the resource is missing the pixmap is null and the label simply stays empty.
    badge->setPixmap(QPixmap(QStringLiteral(":/assets/images/centre_badge.png"))
                         .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->addWidget(plainLabel(QStringLiteral("Yarla Halvery Reading Centre/Leessentrum")));
    titles->addWidget(plainLabel(centreName));
    titles->addWidget(plainLabel(model->space().name + QStringLiteral(" • Mon-Fri • ") + model->weekLabel()));
    // The titles take the spare width, which pushes the busy bar and the close button to the right
    // edge.
    header->addLayout(titles, 1);
    m_savingIndicator = busyIndicator();
    header->addWidget(m_savingIndicator);
    m_headerClose = new QToolButton;
    m_headerClose->setText(QStringLiteral("✕"));
    m_headerClose->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(m_headerClose);
    outer->addLayout(header);

    auto *title = plainLabel(QStringLiteral("Generate Weekly Roster"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    outer->addWidget(title);
    outer->addWidget(plainLabel(QStringLiteral("This uses the current space, roster timing, special sessions, linked slot "
                                               "sessions, and current student placements as the weekly Mon-Fri pattern.")));

    auto *days = new QWidget;
    auto *row = new QHBoxLayout(days);
    // Five days need 5 × 260 = 1300 pixels plus spacing; on a wider sheet the columns stay
    // together at the left instead of spreading out.
    row->setAlignment(Qt::AlignLeft);
    for (const WeeklyRosterDayPreview &day : model->previews())
        row->addWidget(dayColumn(day));
    // The week scrolls sideways; each day scrolls down on its own, and a wheel at a day's end
    // moves the week.
    outer->addWidget(new DesktopHorizontalScroll(days), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"));
    m_exportingIndicator = busyIndicator();
    m_download = new QPushButton(QStringLiteral("Download PDF"));
    m_save = new QPushButton(QStringLiteral("Save Week"));
    buttons->addWidget(m_close);
    buttons->addWidget(m_exportingIndicator);
    buttons->addWidget(m_download);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &WeeklyRosterSheet::closeRequested);
    connect(m_headerClose, &QToolButton::clicked, this, &WeeklyRosterSheet::closeRequested);
    connect(m_download, &QPushButton::clicked, this, &WeeklyRosterSheet::downloadRequested);
    connect(m_save, &QPushButton::clicked, this, &WeeklyRosterSheet::saveRequested);
    // Qt drops this connection when either object is destroyed, so neither has to disconnect
    // first.
    connect(model, &WeeklyRosterSheetModel::changed, this, &WeeklyRosterSheet::refresh);
    // Run once by hand, so that a model already saving or exporting is shown correctly before its
    // next change.
    refresh();
}

void WeeklyRosterSheet::refresh()
{
    // The pointer clears itself if the model is destroyed first; the controls then keep their last
    // state.
    if (!m_model)
        return;
    // Either operation blocks all four buttons, but each has its own bar: while only saving, the
    // header bar shows and the one beside the download button stays hidden.
    const bool busy = m_model->busy();
    for (QWidget *control : {static_cast<QWidget *>(m_close), static_cast<QWidget *>(m_download),
                             static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_headerClose)})
        control->setEnabled(!busy);
    m_savingIndicator->setVisible(m_model->saving());
    m_exportingIndicator->setVisible(m_model->exporting());
}

QWidget *WeeklyRosterSheet::dayColumn(const WeeklyRosterDayPreview &day) const
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("weeklyRosterDay"));
    auto *layout = new QVBoxLayout(column);
    layout->setAlignment(Qt::AlignTop);
    auto *label = plainLabel(rosterDayLabel(day.day.date()));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(plainLabel(QStringLiteral("%1 slots • %2 special sessions")
                                     .arg(day.slotPreviews.size())
                                     .arg(day.specials.size())));
    for (const RosterSpecialSessionAt &special : day.specials)
        layout->addWidget(buildWeeklyPreviewSpecialCard(special));
    for (const WeeklyRosterSlotPreview &slot : day.slotPreviews)
        layout->addWidget(buildWeeklyPreviewSlotCard(slot));
    auto *scroll = new QScrollArea;
    // Lets the column follow the viewport's width, so its labels wrap there and only the height
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(kDayColumnWidth);
    setSeeThroughPage(scroll, column);
    return scroll;
}

QWidget *WeeklyRosterSheet::buildWeeklyPreviewSlotCard(const WeeklyRosterSlotPreview &slot)
{
    // A linked session gives its own colour, or green when that cannot be read; a slot without a
    // session gets the neutral default.
    const QColor colour = slot.session
        ? parseTimetableColor(slot.session->colour, QColor::fromRgba(DashboardColour::sessionGreen))
        : QColor::fromRgba(DashboardColour::previewSlotDefault);
    // The same colour serves twice: faint as the fill, so ordinary text stays legible on it, and
    // unchanged as the border.
    QColor fill = colour;
    fill.setAlphaF(0.12f);
    QFrame *frame = card(fill, colour);
    // Lets a finished card be matched to its slot without reading its labels.
    frame->setProperty("slotLabel", slot.slot);
    auto *layout = new QVBoxLayout(frame);
    auto *time = plainLabel(slot.slot);
    QFont bold = time->font();
    bold.setBold(true);
    time->setFont(bold);
    layout->addWidget(time);
    layout->addWidget(plainLabel(slot.session ? slot.session->name : QStringLiteral("Open Slot")));
    if (slot.session) {
        layout->addWidget(plainLabel(QStringList{slot.session->code, slot.session->language, slot.session->levelCode}
                                         .join(QStringLiteral(" • "))));
    }
    // Independent of the session: a slot with a class but no learners shows both the class and
    // this line.
    if (slot.students.isEmpty())
        layout->addWidget(plainLabel(QStringLiteral("No students in this slot")));
    for (const QVariantMap &entry : slot.students)
        layout->addWidget(buildWeeklyPreviewStudentChip(entry));
    return frame;
}

QWidget *WeeklyRosterSheet::buildWeeklyPreviewStudentChip(const QVariantMap &entry)
{
    QString name;
    // The first key with a non-null value wins; trimming comes afterwards, so a name of spaces
    // ends as "Student".
    for (const char *key : {"name", "student_name"}) {
        const QVariant value = entry.value(QLatin1String(key));
        if (value.isValid() && !value.isNull()) {
            name = value.toString();
            break;
        }
    }
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Student");
    // The avatar's key is the slug, with the student number standing in when the slug is empty or
    // absent.
    QString key = entry.value(QStringLiteral("slug")).toString();
    if (key.isEmpty())
        key = entry.value(QStringLiteral("studentNumber")).toString();
    // An absent or null avatar is passed on as no value, which stays distinct from an empty
    // string.
    const QVariant avatarValue = entry.value(QStringLiteral("avatar"));
    const std::optional<QString> avatar =
        avatarValue.isValid() && !avatarValue.isNull() ? std::optional<QString>(avatarValue.toString()) : std::nullopt;

    auto *chip = new QWidget;
    chip->setObjectName(QStringLiteral("weeklyRosterChip"));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlayerAvatar(key, avatar, name, 26));
    layout->addWidget(plainLabel(name), 1);
    return chip;
}

QWidget *WeeklyRosterSheet::buildWeeklyPreviewSpecialCard(const RosterSpecialSessionAt &special)
{
    const QColor colour = parseTimetableColor(special.session.colour, QColor::fromRgba(DashboardColour::warningOrange));
    QFrame *frame = card(colour, colour);
    // Unlike a slot card, this one is filled with the undiluted colour, so the text colour has to
    // be worked out from it.
    const QString ink = rosterColourText(readableForeground(colour));
    auto *layout = new QVBoxLayout(frame);
    for (const QString &text :
         {special.session.title,
          rosterClockLabel(special.start) + QStringLiteral(" • ") + QString::number(special.session.durationMinutes)
              + QStringLiteral(" mins")}) {
        QLabel *label = plainLabel(text);
        // Clears the label's own background and border so that only the card's fill lies behind
        // the text.
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(ink));
        layout->addWidget(label);
    }
    return frame;
}
