/*
 * Shows the installed version and lets the user start an update check. The page holds no update
 * state itself: the controller does the asynchronous work and emits changed(), and render() then
 * rewrites the version, button and message from the controller's current values. A change of
 * language leads to the same render(), so both causes share one path. Escape and the back button
 * both end in leave().
 */
#include "screens/desktop_updates_screen.h"

#include "core/error_zone.h"
#include "screens/desktop_updates_screen_controller.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/plain_label.h"
#include "platform/routing/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

DesktopUpdatesScreen::DesktopUpdatesScreen(QWidget *parent, DesktopUpdatesScreenController *controller)
    : QWidget(parent), m_controller(controller ? controller : new DesktopUpdatesScreenController())
{
    // From here the screen owns the controller, whether it was passed in or created above, and
    // deletes it as a child.
    m_controller->setParent(this);
    setObjectName(QStringLiteral("DesktopUpdatesScreen"));
    setWindowTitle(KestrovaCopy::of(this).text(QStringLiteral("centreSettings.about")));

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("updatesBack"));
    // The button shows only an icon, so its tooltip also serves as its accessible name. The same
    // function sets the first text and is registered for language changes.
    const auto readBack = [back = m_back] {
        back->setToolTip(KestrovaCopy::of(back).text(QStringLiteral("about.back")));
        back->setAccessibleName(back->toolTip());
    };
    readBack();
    LanguageReread::watch(m_back, readBack);
    m_back->setIcon(LessonIcons::arrowBack(palette().color(QPalette::WindowText)));
    m_back->setIconSize(QSize(22, 22));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &DesktopUpdatesScreen::leave);
    bar->addWidget(m_back);
    // The heading copies the window title, so the title has to be set first, here and in the
    // callback below.
    auto *title = plainLabel(windowTitle(), this, QStringLiteral("pageTitle"));
    LanguageReread::watch(this, [this, title] {
        setWindowTitle(KestrovaCopy::of(this).text(QStringLiteral("centreSettings.about")));
        title->setText(windowTitle());
    });
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    bar->addWidget(title, 1);
    layout->addLayout(bar);
    // The page itself can hold the focus, so keys reach keyPressEvent even when no button is
    // focused.
    setFocusPolicy(Qt::StrongFocus);

    auto *headline = plainLabel(QStringLiteral("Kestrova"), this, QStringLiteral("headline"));
    QFont headlineFont = headline->font();
    headlineFont.setBold(true);
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 2);
    headline->setFont(headlineFont);
    layout->addWidget(headline);

    m_version = plainLabel(QString(), this, QStringLiteral("installedVersion"));
    layout->addWidget(m_version);

    m_checkButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    LanguageReread::text(m_checkButton, [button = m_checkButton] {
        return KestrovaCopy::of(button).text(QStringLiteral("about.check"));
    });
    layout->addWidget(m_checkButton, 0, Qt::AlignLeft);

    m_message = plainLabel(QString(), this, QStringLiteral("updateMessage"));
    layout->addWidget(m_message);

    auto *note = plainLabel(QString(), this, QStringLiteral("closingNote"));
    LanguageReread::text(note, [note] { return KestrovaCopy::of(note).text(QStringLiteral("about.keepsWork")); });
    layout->addWidget(note);
    layout->addStretch();

    connect(m_checkButton, &QPushButton::clicked, this, &DesktopUpdatesScreen::startCheck);
    connect(m_controller, &DesktopUpdatesScreenController::changed, this, &DesktopUpdatesScreen::render);
    LanguageReread::watch(m_version, [this] { render(); });
    // The controller starts reading the version in its constructor, before changed() was connected
    // above. A result that arrived by then would be missed without this first call.
    render();
}

void DesktopUpdatesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page takes the keys once it is open, so Escape works before anything on it was clicked;
    // after the show, not inside it: the control that opened the page may still be closing.
    QTimer::singleShot(0, this, [this] {
        // Focus already inside the page is left alone. The page may also have been hidden again
        // before the timer fires, and with this as the timer's context nothing runs once the page
        // is destroyed.
        const QWidget *focused = QApplication::focusWidget();
        if (isVisible() && (!focused || !isAncestorOf(focused)))
            setFocus(Qt::OtherFocusReason);
    });
}

void DesktopUpdatesScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the page, as its back control does; the page's buttons pass it on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopUpdatesScreen::leave()
{
    // Without a navigator the request does nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->maybePop();
}

void DesktopUpdatesScreen::startCheck()
{
    // checkForUpdates turns the failures it knows into messages and rethrows the others, so its
    // task is handed to ErrorZone and not simply dropped.
    ErrorZone::launch(m_controller->checkForUpdates(), m_controller);
}

void DesktopUpdatesScreen::render()
{
    using VersionState = DesktopUpdatesScreenController::VersionState;
    const KestrovaCopy copy = KestrovaCopy::of(m_version);
    switch (m_controller->versionState()) {
    case VersionState::reading:
        m_version->setText(copy.text(QStringLiteral("about.readingVersion")));
        // The flags stay on the label between calls, so each state sets them: the version can be
        // selected and copied, the placeholder texts cannot.
        m_version->setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    case VersionState::failed:
        m_version->setText(copy.text(QStringLiteral("about.versionUnavailable")));
        m_version->setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    case VersionState::ready: {
        const PackageInfo &info = m_controller->packageInfo();
        m_version->setText(
            copy.text(QStringLiteral("about.version"),
                      {{QStringLiteral("version"), info.version}, {QStringLiteral("build"), info.buildNumber}}));
        m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        break;
    }
    }
    // The same flag makes checkForUpdates return early, so a second check cannot start while one
    // is running.
    m_checkButton->setEnabled(!m_controller->checking());
    const auto &message = m_controller->message();
    // The controller keeps its messages in English; the page shows them in its language.
    QString shown = message.value_or(QString());
    // The English text serves as the key. Both sides come from the same static functions, so
    // rewording a message there keeps the match. A text that matches none of the three is shown
    // unchanged.
    if (shown == DesktopUpdatesScreenController::checkOpenedMessage())
        shown = copy.text(QStringLiteral("about.checkOpened"));
    else if (shown == DesktopUpdatesScreenController::updaterFailedMessage())
        shown = copy.text(QStringLiteral("about.updaterFailed"));
    else if (shown == DesktopUpdatesScreenController::notAvailableMessage())
        shown = copy.text(QStringLiteral("about.notAvailable"));
    m_message->setText(shown);
    // The controller clears its message when a check starts, so the previous result disappears
    // while the new one is awaited.
    m_message->setVisible(message.has_value());
}

#include "moc_desktop_updates_screen.cpp"
#include "kit/ui/plain_label.h"
