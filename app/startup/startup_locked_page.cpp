/*
 * Builds a centred page with an icon, a title, a message and a Retry button, and reports the press
 * through a signal. The page restarts nothing itself: whoever listens to retryRequested() does
 * that. A press moves it one way, from waiting to retrying, and no code here moves it back, so
 * another attempt needs a new page.
 */
#include "startup/startup_locked_page.h"
#include "kit/ui/look_sheet.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QString StartupLockedPage::kTitle = QStringLiteral("Your account is protected");
const QString StartupLockedPage::kMessage = QStringLiteral("Kestrova could not safely open Kid Mode. Please retry.");
const QString StartupLockedPage::kRetry = QStringLiteral("Retry");
const QString StartupLockedPage::kDatabaseTitle = QStringLiteral("Kestrova cannot open the data on this device");

// Hands the lock icon and the Kid Mode texts to the general constructor, so both kinds of page
// share one layout and one retry path.
StartupLockedPage::StartupLockedPage(QWidget *parent) : StartupLockedPage(QStringLiteral("🔒"), kTitle, kMessage, parent) {}

StartupLockedPage::StartupLockedPage(const QString &iconText, const QString &titleText, const QString &messageText,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startupLockedPage"));

    auto *icon = new QLabel(iconText);
    icon->setObjectName(QStringLiteral("lockIcon"));
    icon->setAlignment(Qt::AlignCenter);
    QFont iconFont = icon->font();
    iconFont.setPointSize(40);
    icon->setFont(iconFont);

    auto *title = new QLabel(titleText);
    title->setObjectName(QStringLiteral("lockedTitle"));
    // The texts come from the caller, so they are shown literally: a "<" in them appears as a
    // character and is not read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *message = new QLabel(messageText);
    message->setObjectName(QStringLiteral("lockedMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);

    m_retryButton = new QPushButton(kRetry);
    m_retryButton->setObjectName(QStringLiteral("lockedRetry"));
    m_retryButton->setDefault(true);
    m_retryButton->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { background: %dashboard.teal%; color: white; border: none; "
                                 "border-radius: 18px; padding: 8px 28px; }"
                                 "QPushButton:disabled { background: %dashboard.retryDisabled%; }")));
    connect(m_retryButton, &QPushButton::clicked, this, &StartupLockedPage::retry);

    auto *column = new QVBoxLayout();
    column->setSpacing(16);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(message);
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the page.
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below hold the column at mid-height.
    layout->addStretch(1);
    layout->addLayout(column);
    layout->addStretch(1);
}

void StartupLockedPage::retry()
{
    // Covers a second call that arrives while the first is still being handled.
    if (m_retrying)
        return;
    // The flag and the disabled button come before the signal, since a directly connected slot
    // runs inside the emit and must already find retrying() true.
    m_retrying = true;
    m_retryButton->setEnabled(false);
    Q_EMIT retryRequested();
}

#include "moc_startup_locked_page.cpp"
