/*
 * Shows a child's pairing code and connected devices, with buttons to create, cancel, remove and
 * reload. The device data lives in PlayerDevicesController; its changed() signal makes rebuild()
 * lay out the whole page again from that state. Buttons start controller calls, and their progress
 * comes back as changed(). A language switch also leads to rebuild(), while a change of
 * application state gets there through setForeground(). The destructor cuts the connections before
 * it closes the controller.
 */
#include "features/family/devices/player_devices_screen.h"

#include "core/error_zone.h"
#include "features/family/devices/family_devices_copy.h"
#include "features/family/devices/pairing_qr_painter.h"
#include "features/family/devices/player_devices_controller.h"
#include "kit/family/family_layout_reset.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A missing key or a value of another type gives an empty string, so an incomplete record from the
// service can still be drawn.
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

PlayerDevicesScreen::PlayerDevicesScreen(QString familyId, QString playerId, QString name,
                                         std::optional<FamilyRepository> client, bool createOnOpen, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_controller(new PlayerDevicesController(std::move(familyId), std::move(playerId), std::move(client), createOnOpen, this))
    , m_group(new ZoriCardGroup(this))
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("PlayerDevicesScreen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    // Must be connected before open() starts. QCoro tasks run at once up to their first wait, so
    // load() marks the controller busy and emits changed() while this constructor is still
    // running, and the page is rebuilt with the busy line.
    connect(m_controller, &PlayerDevicesController::changed, this, &PlayerDevicesScreen::rebuild);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_controller->setForeground(state == Qt::ApplicationActive); });
    rebuild();
    ErrorZone::launch(m_controller->open(), this);
    LanguageReread::watch(this, [this] {
        // Rebuilds only if the page was drawn in another language. The call is queued, so widgets
        // are replaced from the event loop and not in the middle of the event being handled.
        if (FamilyCopy::of(this).isAfrikaans() != m_drawnAfrikaans)
            QMetaObject::invokeMethod(this, &PlayerDevicesScreen::rebuild, Qt::QueuedConnection);
    });
}

PlayerDevicesScreen::~PlayerDevicesScreen()
{
    // The controller is a child object, deleted by the base class destructor after this class's
    // members are gone. Without the disconnects, a late signal could reach rebuild() on a
    // half-destroyed screen.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->close();
    m_group->dispose();
}

QString PlayerDevicesScreen::text(const QString &english) const
{
    return familyDevicesText(this, english);
}

void PlayerDevicesScreen::rebuild()
{
    // Runs directly inside changed(), and so also while a clicked button is still emitting: the
    // click calls add(), run() emits changed(), and this replaces the page the button sits on.
    resetFamilyLayout(m_root);
    m_drawnAfrikaans = FamilyCopy::of(this).isAfrikaans();
    const PlayerDevicesController &state = *m_controller;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(14);
    const auto line = [body, column](const QString &words, const QString &name = QString()) {
        QLabel *label = plainLabel(words, body, name);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    // The button is disabled while busy because run() would drop the call and the click would do
    // nothing. `this` as the context ties the connection to the screen's lifetime.
    const auto action = [this, body, column, &state](const QString &words, const QString &name, auto run) {
        auto *button = new QPushButton(text(words), body);
        button->setObjectName(name);
        button->setEnabled(!state.busy());
        connect(button, &QPushButton::clicked, this, run);
        column->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };

    // Not even a refresh is offered here, as the controller refuses to load, add, cancel or remove
    // after an account change.
    if (state.sessionChanged()) {
        column->addWidget(new ZoriEmpty(text(QStringLiteral("Your account changed")),
                                        text(QStringLiteral("Reopen Family after signing in.")), zoriIcon(QStringLiteral("lock")),
                                        body));
    } else {
        QLabel *heading = line(m_name + text(QStringLiteral("’s own space.")), QStringLiteral("devicesHeading"));
        QFont font = heading->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        heading->setFont(font);
        line(text(QStringLiteral("On their device, choose “Login as student”. One code or QR connects just this child.")));
        // The controller keeps its own messages in English, so they are translated here, when
        // drawn.
        if (state.error())
            column->addWidget(new ZoriEmpty(text(QStringLiteral("A little pause")), text(*state.error()),
                                            zoriIcon(QStringLiteral("cloud_off")), body));
        if (state.busy())
            line(text(QStringLiteral("Confirming device access…")), QStringLiteral("devicesBusy"));
        if (state.pairingAllowed()) {
            QPushButton *create = action(QStringLiteral("Create a new login code"), QStringLiteral("createLoginCode"),
                                         [this] { ErrorZone::launch(m_controller->add(), this); });
            create->setIcon(zoriIcon(QStringLiteral("qr_code")));
        }
        // Leaving the foreground only hides the code. The controller keeps it and its timer runs
        // on, so coming back shows the same code unless it has expired meanwhile.
        if (state.pairing() && state.foreground()) {
            auto *panelBody = new QWidget;
            auto *panelColumn = new QVBoxLayout(panelBody);
            panelColumn->setContentsMargins(0, 0, 0, 0);
            panelColumn->addWidget(plainLabel(text(QStringLiteral("Scan or enter the code")), panelBody));
            auto *qr = new PairingQrView(textOf(*state.pairing(), "qr"), panelBody);
            // Both sides are fixed, so the layout cannot shrink the modules in a narrow window.
            qr->setFixedSize(PairingQrView::kMaxSide, PairingQrView::kMaxSide);
            panelColumn->addWidget(qr, 0, Qt::AlignHCenter);
            QLabel *digits = plainLabel(textOf(*state.pairing(), "code"), panelBody, QStringLiteral("pairingDigits"));
            QFont large = digits->font();
            large.setPointSizeF(large.pointSizeF() * 2.2);
            large.setBold(true);
            large.setLetterSpacing(QFont::AbsoluteSpacing, 6);
            digits->setFont(large);
            digits->setTextInteractionFlags(Qt::TextSelectableByMouse);
            digits->setAlignment(Qt::AlignHCenter);
            panelColumn->addWidget(digits);
            // The wording is fixed; the panel itself goes when the controller's timer, set from
            // `expiresAt`, fires.
            panelColumn->addWidget(plainLabel(text(QStringLiteral("One use · expires in 10 minutes")), panelBody));
            auto *cancel = new QPushButton(text(QStringLiteral("Cancel pairing code")), panelBody);
            cancel->setObjectName(QStringLiteral("cancelPairingCode"));
            cancel->setEnabled(!state.busy());
            connect(cancel, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->cancel(), this); });
            panelColumn->addWidget(cancel, 0, Qt::AlignLeft);
            auto *panel = new ZoriPanel(panelBody, QColor::fromRgba(ZoriColour::accent), 18, body);
            panel->setObjectName(QStringLiteral("pairingPanel"));
            column->addWidget(panel);
        }
        column->addWidget(new ZoriSection(text(QStringLiteral("Connected devices")), QString(), {}, body));
        // Held back while busy, since an empty list may then only mean that the first answer is
        // still on its way.
        if (state.devices().isEmpty() && !state.busy())
            column->addWidget(new ZoriEmpty(text(QStringLiteral("Their adventures can travel")),
                                            text(QStringLiteral("Create a login code to connect their own device.")),
                                            zoriIcon(QStringLiteral("devices")), body));
        for (const QJsonObject &device : state.devices()) {
            const QString sessionId = textOf(device, "sessionId");
            auto *cardBody = new QWidget;
            auto *cardColumn = new QVBoxLayout(cardBody);
            cardColumn->setContentsMargins(0, 0, 0, 0);
            cardColumn->addWidget(plainLabel(text(QStringLiteral("Removing this device leaves other sessions signed in.")), cardBody));
            // A device in another state keeps its card but gets no remove button.
            if (textOf(device, "status") == QLatin1String("active")) {
                auto *remove = new QPushButton(text(QStringLiteral("Remove device")), cardBody);
                remove->setObjectName(QStringLiteral("removeDevice"));
                remove->setEnabled(!state.busy());
                // Captures a copy of the record, because a reload replaces the controller's list
                // that `device` refers to.
                connect(remove, &QPushButton::clicked, this, [this, device] { askToRemove(device); });
                cardColumn->addWidget(remove, 0, Qt::AlignLeft);
            }
            ZoriExpandableCard::Options options;
            options.status = textOf(device, "status");
            options.icon = zoriIcon(QStringLiteral("devices"));
            auto *card = new ZoriExpandableCard(sessionId, textOf(device, "deviceName"), cardBody, m_group, options, body);
            card->setObjectName(QStringLiteral("device-") + sessionId);
            column->addWidget(card);
        }
        action(QStringLiteral("Refresh devices"), QStringLiteral("refreshDevices"),
               [this] { ErrorZone::launch(m_controller->load(), this); });
        if (state.nextCursor())
            action(QStringLiteral("More devices"), QStringLiteral("moreDevices"),
                   [this] { ErrorZone::launch(m_controller->load(true), this); });
    }
    column->addStretch(1);
    ZoriShell::Options options;
    options.maxWidth = 980;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("familyPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, body);
    auto *shell = new ZoriShell(text(QStringLiteral("Child login & devices")), scroll, options, this);
    m_root->addWidget(shell);
    // On later rebuilds the screen is already visible, and a child added to a visible parent stays
    // hidden until it is shown.
    shell->show();
}

void PlayerDevicesScreen::askToRemove(const QJsonObject &device)
{
    const QPointer<PlayerDevicesScreen> self(this);
    const QString sessionId = textOf(device, "sessionId");
    // The name is filled in after the translation, because the table key contains %1; a sentence
    // with the name already in it would find no row.
    const QString question = text(QStringLiteral("Only %1 will lose access. Other devices stay signed in."))
                                 .arg(textOf(device, "deviceName"));
    // The coroutine takes all it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is gone at the end of this statement while the
    // question may still be open.
    ErrorZone::launch(
        [](QPointer<PlayerDevicesScreen> screen, QString title, QString question, QString cancel, QString ok,
           QString sessionId) -> QCoro::Task<> {
            const bool yes = co_await askDashboardQuestion(QPointer<QWidget>(screen.data()), title, question, cancel, ok, true);
            // While the question was open the screen may have been destroyed, hence the QPointer,
            // or the account may have changed; a yes then no longer counts.
            if (!yes || !screen || screen->m_controller->closed() || screen->m_controller->sessionChanged())
                co_return;
            co_await screen->m_controller->remove(sessionId);
        }(self, text(QStringLiteral("Remove device?")), question, text(QStringLiteral("Cancel")), text(QStringLiteral("Remove device")),
          sessionId),
        this);
}

#include "moc_player_devices_screen.cpp"
