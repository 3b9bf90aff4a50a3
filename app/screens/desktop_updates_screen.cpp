#include "screens/desktop_updates_screen.h"

#include "core/error_zone.h"
#include "screens/desktop_updates_screen_controller.h"
#include "kit/ui/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

DesktopUpdatesScreen::DesktopUpdatesScreen(QWidget *parent, DesktopUpdatesScreenController *controller)
    : QWidget(parent), m_controller(controller ? controller : new DesktopUpdatesScreenController())
{
    m_controller->setParent(this);
    setObjectName(QStringLiteral("DesktopUpdatesScreen"));
    setWindowTitle(QStringLiteral("About & updates"));

    auto *layout = new QVBoxLayout(this);
    auto *title = plainLabel(windowTitle(), this, QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *headline = plainLabel(QStringLiteral("Kestrova"), this, QStringLiteral("headline"));
    QFont headlineFont = headline->font();
    headlineFont.setBold(true);
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 2);
    headline->setFont(headlineFont);
    layout->addWidget(headline);

    m_version = plainLabel(QString(), this, QStringLiteral("installedVersion"));
    layout->addWidget(m_version);

    m_checkButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Check for updates"), this);
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    layout->addWidget(m_checkButton, 0, Qt::AlignLeft);

    m_message = plainLabel(QString(), this, QStringLiteral("updateMessage"));
    layout->addWidget(m_message);

    layout->addWidget(plainLabel(QStringLiteral("Updating keeps your saved work in place. Do not delete the app's data "
                                                "to install an update."), this, QStringLiteral("closingNote")));
    layout->addStretch();

    connect(m_checkButton, &QPushButton::clicked, this, &DesktopUpdatesScreen::startCheck);
    connect(m_controller, &DesktopUpdatesScreenController::changed, this, &DesktopUpdatesScreen::render);
    render();
}

void DesktopUpdatesScreen::startCheck()
{
    ErrorZone::launch(m_controller->checkForUpdates(), m_controller);
}

void DesktopUpdatesScreen::render()
{
    using VersionState = DesktopUpdatesScreenController::VersionState;
    switch (m_controller->versionState()) {
    case VersionState::reading:
        m_version->setText(QStringLiteral("Reading installed version…"));
        m_version->setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    case VersionState::failed:
        m_version->setText(QStringLiteral("Installed version unavailable. Please contact support."));
        m_version->setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    case VersionState::ready: {
        const PackageInfo &info = m_controller->packageInfo();
        m_version->setText(QStringLiteral("Installed version: %1\nBuild: %2").arg(info.version, info.buildNumber));
        m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        break;
    }
    }
    m_checkButton->setEnabled(!m_controller->checking());
    const auto &message = m_controller->message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

#include "moc_desktop_updates_screen.cpp"
#include "kit/ui/plain_label.h"
