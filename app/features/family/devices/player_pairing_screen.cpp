/*
 * Turns a device name and a pairing code into a paired device and, once that succeeds, makes the
 * child's home the only page. The constructor builds the labels and the button without text;
 * sync() then fills them from m_busy, m_failure and the page's language, so a change of state
 * means setting those fields and calling sync() again. pair() does this around its single await:
 * it marks the page busy, waits for pairPlayer, then either leaves for PlayerModeScreen or shows
 * the failure.
 */
#include "features/family/devices/player_pairing_screen.h"

#include "core/error_zone.h"
#include "features/family/devices/family_devices_copy.h"
#include "features/family/client/family_records.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/client/player_repository.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kNameLimit = 60;
constexpr int kCodeLength = 10;
// Holds typographic quotes as UTF-8 bytes, so sync() must read it with QString::fromUtf8, as it
// does for kNote. The English text is also what familyDevicesText is given to translate.
const char *const kIntro = "Ask your parent or guardian to open your student card and choose “Create child login”. Scan the QR "
                           "code or enter the 10-digit code shown there.";
const char *const kNote = "Pairing needs an internet connection. Never enter your parent’s password here.";
} // namespace

PlayerPairingScreen::PlayerPairingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerPairingScreen"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(14);
    m_intro = plainLabel(QString(), body, QStringLiteral("pairingIntro"));
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);

    m_nameLabel = plainLabel(QString(), body);
    m_name = new QLineEdit(QStringLiteral("My device"), body);
    m_name->setObjectName(QStringLiteral("pairingDeviceName"));
    m_name->setMaxLength(kNameLimit);
    column->addWidget(m_nameLabel);
    column->addWidget(m_name);

    m_codeLabel = plainLabel(QString(), body);
    m_code = new QLineEdit(body);
    m_code->setObjectName(QStringLiteral("pairingCode"));
    m_code->setMaxLength(kCodeLength);
    // The pattern takes zero to ten digits, so a half-typed code stays acceptable while a letter
    // is refused at the keyboard. Its upper bound has to stay in step with kCodeLength.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_codeLabel);
    column->addWidget(m_code);

    m_error = plainLabel(QString(), body, QStringLiteral("pairingError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(lookSheet(QStringLiteral("color: %family.error%;")));
    column->addWidget(m_error);

    m_enter = new QPushButton(body);
    m_enter->setObjectName(QStringLiteral("pairingEnter"));
    connect(m_enter, &QPushButton::clicked, this, [this] { ErrorZone::launch(pair(m_code->text()), this); });
    // Enter in the code field goes through the button, and click() does nothing on a disabled
    // button, so the key cannot start a second pairing while one is running.
    connect(m_code, &QLineEdit::returnPressed, m_enter, &QPushButton::click);
    column->addWidget(m_enter, 0, Qt::AlignLeft);

    m_note = plainLabel(QString(), body);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shell = new ZoriShell(QString(), body, this);
    layout->addWidget(m_shell);
    // Must come after m_shell and the labels, fields and button exist, because sync() uses them
    // without null checks.
    sync();
    LanguageReread::watch(this, [this] {
        if (m_shell)
            sync();
    });
}

QString PlayerPairingScreen::text(const QString &english) const
{
    return familyDevicesText(this, english);
}

void PlayerPairingScreen::sync()
{
    m_shell->setTitle(text(QStringLiteral("Login as student")));
    m_intro->setText(text(QString::fromUtf8(kIntro)));
    m_nameLabel->setText(text(QStringLiteral("Device name")));
    m_name->setAccessibleName(m_nameLabel->text());
    m_codeLabel->setText(text(QStringLiteral("10-digit pairing code")));
    m_code->setAccessibleName(m_codeLabel->text());
    m_code->setPlaceholderText(m_codeLabel->text());
    m_note->setText(text(QString::fromUtf8(kNote)));
    // m_failure keeps the untranslated text and is translated on each run, so an error already on
    // show follows a language change.
    m_error->setText(m_failure.isEmpty() ? QString() : text(m_failure));
    m_error->setVisible(!m_failure.isEmpty());
    m_enter->setText(m_busy ? text(QStringLiteral("Pairing…")) : text(QStringLiteral("Enter code")));
    m_enter->setEnabled(!m_busy);
    m_name->setEnabled(!m_busy);
    m_code->setEnabled(!m_busy);
}

// The code is taken by value, so the coroutine owns its copy for as long as it is suspended.
QCoro::Task<> PlayerPairingScreen::pair(QString code)
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_failure.clear();
    sync();
    // The page can be destroyed while the request is in flight; the QPointer then reads null, and
    // the check after the await must come before any use of a member.
    const QPointer<PlayerPairingScreen> self(this);
    std::optional<QString> failure;
    try {
        co_await pairPlayer(code, m_name->text());
    } catch (const SessionChangedError &) {
        failure = QStringLiteral("Your session changed. Ask for a new pairing code.");
    } catch (const FamilyRequestException &error) {
        failure = error.message();
    } catch (...) {
        // Anything else that is thrown ends here too, so the code below still runs and clears
        // m_busy instead of leaving the form disabled.
        failure = QStringLiteral("Could not pair. Please try again.");
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->replaceAll(new PlayerModeScreen());
            // This page is being replaced, so nothing of it is touched after replaceAll. Without a
            // Navigator the code falls through to sync(), which enables the form again.
            co_return;
        }
    } else {
        m_failure = *failure;
    }
    sync();
}

#include "moc_player_pairing_screen.cpp"
