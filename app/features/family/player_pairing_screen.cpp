/*
 * Lets a child's device be paired by typing a device name and a numeric code. The button and the
 * Return key both lead to pair(), which locks the form, awaits pairPlayer and then either replaces
 * the pages with a PlayerModeScreen or shows the failure. The busy flag and the error text are the
 * shared state, and sync() carries both over to the widgets, so it must run after either changes.
 */
#include "features/family/player_pairing_screen.h"

#include "core/error_zone.h"
#include "features/family/family_devices_copy.h"
#include "features/family/family_records.h"
#include "features/family/player_mode_screen.h"
#include "features/family/player_repository.h"
#include "features/family/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "ui/plain_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kNameLimit = 60;
constexpr int kCodeLength = 10;
} // namespace

PlayerPairingScreen::PlayerPairingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerPairingScreen"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(14);
    QLabel *intro = plainLabel(text(QStringLiteral("Ask your parent or guardian to open your student card and choose “Create child "
                                                   "login”. Scan the QR code or enter the 10-digit code shown there.")),
                               body);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_name = new QLineEdit(QStringLiteral("My device"), body);
    m_name->setObjectName(QStringLiteral("pairingDeviceName"));
    m_name->setMaxLength(kNameLimit);
    m_name->setPlaceholderText(text(QStringLiteral("Device name")));
    m_name->setAccessibleName(text(QStringLiteral("Device name")));
    column->addWidget(plainLabel(text(QStringLiteral("Device name")), body));
    column->addWidget(m_name);

    m_code = new QLineEdit(body);
    m_code->setObjectName(QStringLiteral("pairingCode"));
    m_code->setMaxLength(kCodeLength);
    // Zero to ten digits all count as acceptable. QLineEdit holds back returnPressed while its
    // validator finds the text incomplete, so a stricter pattern would silence Return for shorter
    // codes.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setPlaceholderText(text(QStringLiteral("10-digit pairing code")));
    m_code->setAccessibleName(text(QStringLiteral("10-digit pairing code")));
    column->addWidget(plainLabel(text(QStringLiteral("10-digit pairing code")), body));
    column->addWidget(m_code);

    m_error = plainLabel(QString(), body, QStringLiteral("pairingError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #B3261E;"));
    column->addWidget(m_error);

    m_enter = new QPushButton(body);
    m_enter->setObjectName(QStringLiteral("pairingEnter"));
    connect(m_enter, &QPushButton::clicked, this, [this] { ErrorZone::launch(pair(m_code->text()), this); });
    // Going through click() keeps one path for both ways of sending, and a disabled button ignores
    // it.
    connect(m_code, &QLineEdit::returnPressed, m_enter, &QPushButton::click);
    column->addWidget(m_enter, 0, Qt::AlignLeft);

    QLabel *note = plainLabel(text(QStringLiteral("Pairing needs an internet connection. Never enter your parent’s password here.")), body);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZoriShell(text(QStringLiteral("Login as student")), body, this));
    // Gives the button its first text and hides the empty error line.
    sync();
}

QString PlayerPairingScreen::text(const QString &english) const
{
    return familyDevicesText(this, english);
}

void PlayerPairingScreen::sync()
{
    m_enter->setText(m_busy ? text(QStringLiteral("Pairing…")) : text(QStringLiteral("Enter code")));
    m_enter->setEnabled(!m_busy);
    m_name->setEnabled(!m_busy);
    m_code->setEnabled(!m_busy);
    m_error->setVisible(!m_error->text().isEmpty());
}

// The code is taken by value, so it stays valid in the coroutine's frame while the request is
// awaited.
QCoro::Task<> PlayerPairingScreen::pair(QString code)
{
    // A second call during a running request ends here, before it can clear the error or send
    // again.
    if (m_busy)
        co_return;
    m_busy = true;
    m_error->clear();
    sync();
    const QPointer<PlayerPairingScreen> self(this);
    std::optional<QString> failure;
    try {
        // The device name is read before the wait begins, so the page is not needed for it later.
        co_await pairPlayer(code, m_name->text());
    } catch (const FamilyRequestException &error) {
        failure = error.message();
    } catch (...) {
        // This stays in English here, like the text of a FamilyRequestException; text() looks up
        // the translation when it is shown.
        failure = QStringLiteral("Could not pair. Please try again.");
    }
    // The page may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    m_busy = false;
    if (!failure) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->replaceAll(new PlayerModeScreen());
            // Leaves at once, without sync(), because this page has just been replaced.
            co_return;
        }
    } else {
        m_error->setText(text(*failure));
    }
    // Reached after a failure, or after a success without a navigator: the form opens for input
    // again.
    sync();
}

#include "moc_player_pairing_screen.cpp"
