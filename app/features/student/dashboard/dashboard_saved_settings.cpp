/*
 * Builds a block of labels once and afterwards only changes their texts. refresh() takes the state
 * from the screen controller and passes it to draw(), which asks that controller's static
 * functions for each wording, so no settings logic lives here. The Refresh Now button starts
 * refreshNow(), which reloads through the dashboard controller and then shows a snack bar. It does
 * not redraw the block itself: new texts appear when refresh() or draw() is called again.
 */
#include "features/student/dashboard/dashboard_saved_settings.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <chrono>

namespace {

// Plain text format keeps a reason or summary that happens to contain markup characters from being
// rendered as rich text.
QLabel *savedSettingsLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The dashboard's one tip dialog.
QDialog *showStudentDashboardTip(QWidget *parent, const QString &title, const QString &text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("student-dashboard-tip"));
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer must
    // guard it, for example with a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = savedSettingsLabel(title, dialog);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(savedSettingsLabel(text, dialog));
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("tip-close"));
    column->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once and runs no nested event loop; the dialog blocks only its parent
    // window while it is up.
    dialog->open();
    return dialog;
}

} // namespace

QDialog *showSavedSettingsTip(QWidget *parent)
{
    return showStudentDashboardTip(
        parent, QStringLiteral("Saved Settings"),
        QStringLiteral("This area shows where the latest lesson settings came from. If another device saved newer settings, "
                       "this dashboard will pull them in automatically when it opens or when you press Refresh Now."));
}

SavedSettingsBlock::SavedSettingsBlock(StudentDashboardScreenController *screen, QWidget *parent)
    : QWidget(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("saved-settings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);

    auto *titleRow = new QHBoxLayout();
    titleRow->addWidget(savedSettingsLabel(QStringLiteral("☁⟳"), this));
    auto *title = savedSettingsLabel(QStringLiteral("Saved Settings"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    m_chip = savedSettingsLabel(QString(), this);
    m_chip->setObjectName(QStringLiteral("saved-settings-source"));
    // Undoes the wrapping that the label helper turns on, so the chip's text stays on one line
    // inside its rounded border.
    m_chip->setWordWrap(false);
    m_chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 10px; padding: 2px 8px; }"));
    titleRow->addWidget(m_chip);
    column->addLayout(titleRow);

    auto *latestRow = new QHBoxLayout();
    latestRow->addWidget(savedSettingsLabel(QStringLiteral("Latest saved version"), this));
    m_info = new QToolButton(this);
    m_info->setObjectName(QStringLiteral("saved-settings-info"));
    m_info->setText(QStringLiteral("ⓘ"));
    m_info->setToolTip(QStringLiteral("Shows where the latest lesson settings came from."));
    m_info->setAutoRaise(true);
    latestRow->addWidget(m_info);
    latestRow->addStretch(1);
    column->addLayout(latestRow);

    m_status = savedSettingsLabel(QString(), this);
    m_status->setObjectName(QStringLiteral("saved-settings-status"));
    column->addWidget(m_status);
    m_availability = savedSettingsLabel(QString(), this);
    m_availability->setObjectName(QStringLiteral("saved-settings-availability"));
    column->addWidget(m_availability);
    m_failure = savedSettingsLabel(QString(), this);
    m_failure->setObjectName(QStringLiteral("saved-settings-failure"));
    // Lets the user select and copy the failure reason, by mouse or keyboard.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failure->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: %dashboard.errorRed%; }")));
    column->addWidget(m_failure);

    m_refreshNow = new QPushButton(QStringLiteral("Refresh Now"), this);
    m_refreshNow->setObjectName(QStringLiteral("saved-settings-refresh"));
    column->addWidget(m_refreshNow, 0, Qt::AlignLeft);

    connect(m_info, &QToolButton::clicked, this, [this] { showSavedSettingsTip(this); });
    // The coroutine's failure goes to the error zone, since a clicked handler has no caller to
    // await it.
    connect(m_refreshNow, &QPushButton::clicked, this, [this] { ErrorZone::launch(refreshNow(), this); });
    // Comes last because draw() writes to the four labels made above.
    refresh();
}

void SavedSettingsBlock::refresh()
{
    // m_screen is a QPointer and turns null when the controller is destroyed; the block then keeps
    // the texts it drew last.
    if (m_screen)
        draw(m_screen->state());
}

void SavedSettingsBlock::draw(const StudentDashboardState &state)
{
    m_chip->setText(StudentDashboardScreenController::settingsSourceLabel(state));
    m_status->setText(StudentDashboardScreenController::settingsStatusSummary(state));
    m_availability->setText(StudentDashboardScreenController::settingsAvailabilitySummary(state));
    // An empty reason means no failure to report: the line is emptied and hidden, so it takes no
    // room in the column. A reason "offline" would read "Sync status: offline".
    const QString reason = StudentDashboardScreenController::settingsCloudFailureReason(state);
    m_failure->setText(reason.isEmpty() ? QString() : QStringLiteral("Sync status: ") + reason);
    m_failure->setVisible(!reason.isEmpty());
}

QCoro::Task<> SavedSettingsBlock::refreshNow()
{
    // The block may be destroyed while the reload is awaited, so after that point only this
    // guarded pointer is used, not the members.
    const QPointer<SavedSettingsBlock> self(this);
    StudentDashboardController *c = m_screen ? m_screen->controller() : nullptr;
    if (!c)
        co_return;
    // A failed reload throws out of this line, so the message below is reached only after a reload
    // that finished.
    co_await c->refreshDashboardSync();
    // The null test must come first, as isMounted is asked about the same widget.
    if (!self || !Navigator::isMounted(self))
        co_return;
    if (Navigator *navigator = Navigator::of(self)) {
        // Clears earlier messages first, so that repeated presses do not queue up one message
        // after another.
        navigator->clearSnackBars();
        navigator->showSnackBar(QStringLiteral("Refreshed this device and checked for newer saved settings online"),
                                std::chrono::seconds(4));
    }
}

#include "moc_dashboard_saved_settings.cpp"
