/*
 * Edits a private copy of the ticket settings in a window-modal form and hands that copy back
 * through a coroutine. The controls' handlers write into m_settings; those for group and mode then
 * call refresh(), which derives the note, the checked chip and the main button's text from the
 * copy. Both closing buttons record the ending in m_saved before the dialog closes, and run()
 * turns the close into an Outcome. The Outcome carries the edited settings even after a cancel, so
 * a caller has to look at saved before applying them.
 */
#include "features/lessons/player/activities/ticket_settings_dialog.h"

#include "core/async.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The mode strings serve as the setting's value, as the key modeChip() looks up and as the end of
// the chip's object name, such as "ticket-settings-pictures".
const QString kTicketPicturesMode = QStringLiteral("pictures");
const QString kTicketWordsMode = QStringLiteral("words");

// A framed landscape for "Pictures", a "T" for "Letters"; drawn at twice the size for dense screens.
QIcon ticketSettingsChipIcon(bool picture)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by 2 lets the shapes use a 24 by 24 grid on the 48 pixel pixmap: the frame, from x 3
    // to 21, spans pixels 6 to 42.
    painter.scale(2, 2);
    QPen pen(QColor::fromRgba(LessonColour::settingsIcon), 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    if (picture) {
        painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        QPainterPath hills;
        hills.moveTo(4, 18);
        hills.lineTo(10, 11);
        hills.lineTo(14, 15);
        hills.lineTo(16, 13);
        hills.lineTo(20, 18);
        painter.drawPath(hills);
        painter.drawEllipse(QPointF(15.5, 8.5), 1.5, 1.5);
    } else {
        painter.drawLine(QPointF(5, 5), QPointF(19, 5));
        painter.drawLine(QPointF(12, 5), QPointF(12, 20));
        painter.drawLine(QPointF(9, 20), QPointF(15, 20));
    }
    return QIcon(pixmap);
}

} // namespace

// m_initialGroup copies from m_settings because the parameter has been moved from by then; this
// needs m_settings to stay declared before it in the class.
TicketSettingsDialog::TicketSettingsDialog(Settings settings, bool rideComplete, QWidget *parent)
    : QDialog(parent), m_settings(std::move(settings)), m_initialGroup(m_settings.group), m_rideComplete(rideComplete)
{
    setObjectName(QStringLiteral("ticket-settings"));
    setWindowTitle(QStringLiteral("Ticket settings"));

    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Ticket settings"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    outer->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(12);

    layout->addWidget(new QLabel(QStringLiteral("Ticket group")));
    m_groupBox = new QComboBox;
    m_groupBox->setObjectName(QStringLiteral("ticket-settings-group"));
    m_groupBox->setAccessibleName(QStringLiteral("Ticket group"));
    m_groupBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int number = 1; number <= 5; ++number)
        m_groupBox->addItem(QStringLiteral("Group %1").arg(number), QString::number(number));
    m_groupBox->addItem(QStringLiteral("Group 6 · Random"), QStringLiteral("6"));
    // A group that matches none of the six entries gives index -1: the box starts with nothing
    // selected, and m_settings.group keeps its text until an entry is picked. The activated signal
    // comes from user choices only, so refresh() can't run here before its widgets exist.
    m_groupBox->setCurrentIndex(m_groupBox->findData(m_settings.group));
    connect(m_groupBox, &QComboBox::activated, this, [this](int index) {
        m_settings.group = m_groupBox->itemData(index).toString();
        refresh();
    });
    layout->addWidget(m_groupBox);

    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("ticket-settings-note"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    layout->addWidget(new QLabel(QStringLiteral("Show on the flash ticket")));
    auto *chips = new QHBoxLayout;
    auto *chipGroup = new QButtonGroup(this);
    auto makeChip = [&](const QString &text, bool picture, const QString &mode) {
        auto *chip = new QPushButton(ticketSettingsChipIcon(picture), text);
        chip->setObjectName(QStringLiteral("ticket-settings-") + mode);
        chip->setCheckable(true);
        chip->setChecked(m_settings.mode == mode);
        chipGroup->addButton(chip);
        // The click handler copies mode because it outlives the constructor, whose locals makeChip
        // borrows by reference.
        connect(chip, &QPushButton::clicked, this, [this, mode] {
            m_settings.mode = mode;
            refresh();
        });
        chips->addWidget(chip);
        return chip;
    };
    m_pictures = makeChip(QStringLiteral("Pictures"), true, kTicketPicturesMode);
    m_words = makeChip(QStringLiteral("Letters"), false, kTicketWordsMode);
    chips->addStretch(1);
    layout->addLayout(chips);

    m_adjuster = new FlashSpeedAdjuster(m_settings.flashMs, [this](int ms) { m_settings.flashMs = ms; });
    // Reading the duration back makes the copy match the adjuster from the start, without waiting
    // for its callback.
    m_settings.flashMs = m_adjuster->duration();
    layout->addWidget(m_adjuster);

    m_sound = new QCheckBox(QStringLiteral("Train sounds"));
    m_sound->setObjectName(QStringLiteral("ticket-settings-sounds"));
    m_sound->setChecked(m_settings.soundsOn);
    connect(m_sound, &QCheckBox::toggled, this, [this](bool on) { m_settings.soundsOn = on; });
    layout->addWidget(m_sound);
    auto *subtitle = new QLabel(QStringLiteral("Choo choo when a ride is complete"));
    subtitle->setEnabled(false);
    layout->addWidget(subtitle);
    layout->addStretch(1);

    setSeeThroughPage(scroll, content);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("ticket-settings-cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Set before reject(), because closing emits finished and run() reads the flag there.
        // Escape or the window's close button skips this handler and leaves m_saved empty, which
        // tells those endings from "Cancel".
        m_saved = false;
        reject();
    });
    m_main = new QPushButton;
    m_main->setObjectName(QStringLiteral("ticket-settings-save"));
    m_main->setDefault(true);
    connect(m_main, &QPushButton::clicked, this, &TicketSettingsDialog::save);
    actions->addWidget(m_cancel);
    actions->addWidget(m_main);
    outer->addLayout(actions);

    refresh();
}

QPushButton *TicketSettingsDialog::modeChip(const QString &mode) const
{
    return mode == kTicketWordsMode ? m_words : mode == kTicketPicturesMode ? m_pictures : nullptr;
}

void TicketSettingsDialog::refresh()
{
    // A changed group outranks a complete ride in the button text. Going from "3" to "6" shows the
    // note and "Start new group"; going back to "3" hides it and restores a "Save" text, since the
    // comparison is with the group at opening.
    const bool changed = groupChanged();
    m_note->setVisible(changed);
    m_note->setText(m_rideComplete ? QStringLiteral("Start a new ride with this group. Your completed lesson result stays saved.")
                                   : QStringLiteral("Changing group starts a new ride and clears the unfinished answers."));
    // The chips share an exclusive button group, which ignores unchecking its checked button;
    // checking the other chip is what moves the mark, so the order of these two calls doesn't
    // matter.
    m_pictures->setChecked(m_settings.mode == kTicketPicturesMode);
    m_words->setChecked(m_settings.mode == kTicketWordsMode);
    m_main->setText(literalAmpersands(changed          ? QStringLiteral("Start new group")
                                      : m_rideComplete ? QStringLiteral("Save & keep riding")
                                                       : QStringLiteral("Save & play")));
}

void TicketSettingsDialog::save()
{
    // The adjuster's field shows its own range message while it holds no acceptable speed.
    if (!m_adjuster->isValid())
        return;
    m_saved = true;
    accept();
}

QCoro::Task<TicketSettingsDialog::Outcome> TicketSettingsDialog::run(TicketSettingsDialog *created)
{
    QPointer<TicketSettingsDialog> dialog = created;
    SharedResult<Outcome> closed;
    // Deleting the dialog here later fires destroyed as well, so the result is completed a second
    // time with an empty Outcome. The first completion has to be the one that counts.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed, dialog]() mutable {
        if (!dialog)
            return;
        closed.complete(Outcome{dialog->saved(), dialog->settings()});
        dialog->deleteLater();
    });
    // A parent that goes first takes the dialog with it: the wait ends as a cancel.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(Outcome{}); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_return co_await closed;
}

#include "moc_ticket_settings_dialog.cpp"
