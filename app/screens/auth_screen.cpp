#include "screens/auth_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

const QString AuthScreen::kCentreAccountTitle = QStringLiteral("Yarla Halvery Reading Centre");
const QString AuthScreen::kFamilyAccountTitle = QStringLiteral("Kestrova family");

namespace {
QLabel *banner(const QString &name, const char *colour)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 8px; padding: 8px; }")
                             .arg(QLatin1String(colour)));
    label->hide();
    return label;
}

void showText(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

QString waitingText(const QString &phase)
{
    if (phase == QLatin1String("Sending password reset"))
        return QStringLiteral("Sending reset instructions…");
    if (phase == QLatin1String("Resetting saved sign-in"))
        return QStringLiteral("Clearing saved sign-in…");
    return QStringLiteral("Signing in…");
}
} // namespace

AuthScreen::AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, QWidget *parent)
    : AuthScreen(autoRestore, initialTab, useZentaroAccount, AuthScreenLimits{}, parent)
{
}

AuthScreen::AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount,
                       AuthScreenLimits limits, QWidget *parent)
    : QWidget(parent), m_autoRestore(autoRestore), m_initialTab(initialTab), m_useZentaroAccount(useZentaroAccount)
{
    setObjectName(QStringLiteral("AuthScreen"));
    build();
    m_controller = new AuthScreenController(this, autoRestore, initialTab, useZentaroAccount, limits);
    connect(m_controller, &AuthScreenController::changed, this, &AuthScreen::render);
    render();
}

QString AuthScreen::initialTabText() const
{
    return m_initialTab == AuthTab::login ? QStringLiteral("login") : QStringLiteral("register");
}

void AuthScreen::build()
{
    m_pages = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);

    m_waitingPage = new QWidget;
    m_waitingPage->setObjectName(QStringLiteral("auth-waiting-page"));
    auto *waitingLayout = new QVBoxLayout(m_waitingPage);
    waitingLayout->addStretch();
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    waitingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *checking = new QLabel(QStringLiteral("Checking your saved sign-in…"));
    checking->setAlignment(Qt::AlignCenter);
    waitingLayout->addWidget(checking);
    waitingLayout->addStretch();
    m_pages->addWidget(m_waitingPage);

    m_formPage = new QWidget;
    m_formPage->setObjectName(QStringLiteral("auth-card"));
    auto *card = new QVBoxLayout(m_formPage);
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("auth-heading"));
    card->addWidget(m_heading);

    auto *tabs = new QHBoxLayout;
    m_loginTab = new QPushButton(QStringLiteral("Log in"));
    m_loginTab->setObjectName(QStringLiteral("auth-tab-login"));
    m_registerTab = new QPushButton(QStringLiteral("Create account"));
    m_registerTab->setObjectName(QStringLiteral("auth-tab-register"));
    for (QPushButton *tab : {m_loginTab, m_registerTab}) {
        tab->setCheckable(true);
        tabs->addWidget(tab);
    }
    connect(m_loginTab, &QPushButton::clicked, this, [this] { m_controller->toggleTab(AuthTab::login); });
    connect(m_registerTab, &QPushButton::clicked, this, [this] { m_controller->toggleTab(AuthTab::register_); });
    card->addLayout(tabs);

    m_infoBanner = banner(QStringLiteral("auth-info-banner"), "#0f766e");
    m_errorBanner = banner(QStringLiteral("auth-error-banner"), "#ea580c");
    m_waitingBanner = banner(QStringLiteral("auth-waiting-banner"), "#0284c7");
    m_resetButton = new QPushButton(QStringLiteral("Reset saved sign-in"));
    m_resetButton->setObjectName(QStringLiteral("reset-saved-sign-in"));
    m_resetButton->setFlat(true);
    m_resetButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(m_resetButton, &QPushButton::clicked, this, [this] { m_controller->resetSavedSignIn(); });
    card->addWidget(m_infoBanner);
    card->addWidget(m_errorBanner);
    card->addWidget(m_resetButton, 0, Qt::AlignRight);
    card->addWidget(m_waitingBanner);

    m_forms = new QStackedWidget;
    m_loginForm = buildLoginForm();
    m_registerForm = new QWidget;
    m_registerForm->setObjectName(QStringLiteral("register-form"));
    auto *registerLayout = new QVBoxLayout(m_registerForm);
    auto *intro = new QLabel(QStringLiteral(
        "Create a Kestrova account, or choose Log in to use your existing Yarla Halvery Reading Centre account."));
    intro->setWordWrap(true);
    registerLayout->addWidget(intro);
    registerLayout->addStretch();
    m_forms->addWidget(m_loginForm);
    m_forms->addWidget(m_registerForm);
    card->addWidget(m_forms);
    card->addStretch();
    m_pages->addWidget(m_formPage);
}

QWidget *AuthScreen::buildLoginForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("login-form"));
    auto *layout = new QVBoxLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Sign in with")));
    m_accountChoice = new QComboBox;
    m_accountChoice->setObjectName(QStringLiteral("login-account-dropdown"));
    m_accountChoice->setToolTip(QStringLiteral("Choose your account or Vuvivovo Dered"));
    m_accountChoice->addItem(kFamilyAccountTitle, false);
    m_accountChoice->addItem(kCentreAccountTitle, true);
    connect(m_accountChoice, &QComboBox::activated, this,
            [this](int index) { m_controller->selectAccount(m_accountChoice->itemData(index).toBool()); });
    layout->addWidget(m_accountChoice);

    auto *emailLabel = new QLabel(QStringLiteral("Email"));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("login-email"));
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    emailLabel->setBuddy(m_email);
    layout->addWidget(emailLabel);
    layout->addWidget(m_email);

    auto *passwordLabel = new QLabel(QStringLiteral("Password"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("login-password"));
    m_password->setPlaceholderText(QStringLiteral("••••••••"));
    passwordLabel->setBuddy(m_password);
    m_showPassword = new QToolButton;
    m_showPassword->setObjectName(QStringLiteral("login-show-password"));
    connect(m_showPassword, &QToolButton::clicked, this, [this] { m_controller->toggleShowPassword(); });
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    passwordRow->addWidget(m_showPassword);
    layout->addWidget(passwordLabel);
    layout->addLayout(passwordRow);

    connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { m_controller->login(m_email->text(), m_password->text()); });

    m_passwordHelp = new QPushButton;
    m_passwordHelp->setObjectName(QStringLiteral("login-password-help"));
    m_passwordHelp->setFlat(true);
    connect(m_passwordHelp, &QPushButton::clicked, this, &AuthScreen::passwordButton);
    layout->addWidget(m_passwordHelp, 0, Qt::AlignRight);

    m_loginButton = new QPushButton(QStringLiteral("Log in"));
    m_loginButton->setObjectName(QStringLiteral("login-submit"));
    m_loginButton->setMinimumHeight(52);
    connect(m_loginButton, &QPushButton::clicked, this,
            [this] { m_controller->login(m_email->text(), m_password->text()); });
    layout->addWidget(m_loginButton);
    return form;
}

void AuthScreen::render()
{
    const AuthScreenState &state = m_controller->state();
    m_pages->setCurrentWidget(state.restoring ? m_waitingPage : m_formPage);

    const bool login = state.tab == AuthTab::login;
    m_heading->setText(login ? QStringLiteral("Welcome back") : QStringLiteral("Create your account"));
    m_loginTab->setChecked(login);
    m_registerTab->setChecked(!login);
    m_forms->setCurrentWidget(login ? m_loginForm : m_registerForm);

    showText(m_infoBanner, state.info);
    showText(m_errorBanner, state.error);
    m_resetButton->setVisible(state.error.has_value());
    const bool waiting = state.loading && state.loginPhase.has_value();
    showText(m_waitingBanner, waiting ? std::optional<QString>(waitingText(*state.loginPhase)) : std::nullopt);

    m_accountChoice->setCurrentIndex(state.useZentaro ? 1 : 0);
    m_password->setEchoMode(state.showPassword ? QLineEdit::Normal : QLineEdit::Password);
    m_showPassword->setText(state.showPassword ? QStringLiteral("🙈") : QStringLiteral("👁"));
    m_showPassword->setToolTip(state.showPassword ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    m_passwordHelp->setText(state.useZentaro ? QStringLiteral("Centre password help") : QStringLiteral("Forgot password?"));

    const bool enabled = !state.loading;
    for (QWidget *control : std::initializer_list<QWidget *>{m_loginTab, m_registerTab, m_resetButton, m_accountChoice,
                                                             m_passwordHelp, m_loginButton})
        control->setEnabled(enabled);
}

void AuthScreen::passwordButton()
{
    if (m_controller->state().loading)
        return;
    // The family account's reset e-mail is sent by the family sign-in, which this screen does not
    // offer yet.
    if (m_controller->state().useZentaro)
        showZentaroPasswordHelp();
}

void AuthScreen::showZentaroPasswordHelp()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("centre-password-help"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Centre password help"));
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel(QStringLiteral("This login uses your Yarla Halvery Reading Centre account. Ask your centre to "
                                           "reset your password, then choose Yarla Halvery Reading Centre when signing in.\n\n"
                                           "A Kestrova password-reset email does not change your centre password."));
    text->setObjectName(QStringLiteral("centre-password-help-text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox;
    QPushButton *gotIt = buttons->addButton(QStringLiteral("Got it"), QDialogButtonBox::AcceptRole);
    gotIt->setObjectName(QStringLiteral("centre-password-help-close"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->open();
}
