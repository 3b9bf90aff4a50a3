/*
 * Builds and redraws the sign-in and registration screen, while an AuthScreenController holds its
 * state. Clicks and the Enter key call the controller, and its changed signal leads back to
 * render(), which sets the widgets afresh from state(). The constructor makes just the waiting
 * page; the card with both forms follows at the first render() that isn't restoring, and until
 * then the card's widget pointers are null. The two forms share one e-mail and one password
 * through mirrored fields, and showForm() and finishFade() share the pointers of the running
 * cross-fade.
 */
#include "screens/auth_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/family/devices/player_pairing_screen.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_look.h"
#include "features/help/support/support_chat_button.h"
#include "screens/auth_account_choice.h"
#include "screens/auth_copy.h"
#include "screens/auth_screen_widgets.h"
#include "screens/auth_welcome.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/ui_capabilities.h"
#include "kit/zori/zori_colours.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Spelled out: the account choice's constants live in another file, initialised in no set order.
const QString AuthScreen::kCentreAccountTitle = QStringLiteral("Yarla Halvery Reading Centre");
const QString AuthScreen::kFamilyAccountTitle = QStringLiteral("Kestrova family");

namespace {
const QColor kInfoColour = QColor::fromRgba(ZoriColour::signInInfo); // teal
const QColor kErrorColour = QColor::fromRgba(ZoriColour::signInError); // orange
const QColor kWaitingColour = QColor::fromRgba(ZoriColour::signInWaiting); // light blue
// Stands in for a hint in the password fields, which textField() builds without a hint key.
const QString kHiddenHint = QStringLiteral("••••••••");

// Maps the controller's phase to a key of the copy table by comparing the exact English text, so a
// phase reworded in the controller must be reworded here too. A phase that matches neither text
// gets the general signing-in wording.
const char *waitingKey(const QString &phase)
{
    if (phase == QLatin1String("Sending password reset"))
        return "waiting.reset";
    if (phase == QLatin1String("Resetting saved sign-in"))
        return "waiting.clearing";
    return "waiting.signingIn";
}

// Writes a colour for a style sheet with its alpha as a fraction: the accent at 35% ends in about
// 0.35, an opaque colour in 1. The plain %4 marker keeps a decimal point whatever the locale,
// which the style sheet parser needs.
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

// The screen's own rules on top of the family theme.
QString screenStyleSheet(const ZoriTheme &t)
{
    // A checked tab that is disabled keeps its accent colour at 35% strength, so the chosen tab
    // can still be told apart while a request runs.
    QColor faded = t.accent;
    faded.setAlphaF(0.35f);
    // The rules find their widgets by object name or by the auth... properties, which the builders
    // below set before the widgets are shown; a property changed after polishing would need the
    // widget polished again. Character 8226 is the same bullet that kHiddenHint repeats, so a hint
    // and a hidden password look alike.
    QString sheet = QStringLiteral(
        "QLabel[authMuted=\"true\"] { color: %muted%; }"
        "QLabel#auth-heading { color: %text%; }"
        "QPushButton[authTab=\"true\"] { min-height: 44px; border-radius: 12px; background: %input%; color: %text%; }"
        "QPushButton[authTab=\"true\"]:checked { background: %accent%; color: %onAccent%; }"
        "QPushButton[authTab=\"true\"]:disabled { color: %muted%; }"
        "QPushButton[authTab=\"true\"]:checked:disabled { background: %faded%; color: %onAccent%; }"
        "QPushButton[authPrimary=\"true\"] { min-height: 52px; }"
        "QPushButton[authOutlined=\"true\"] { min-height: 52px; padding: 0 12px; background: transparent; color: %text%;"
        " border: 1px solid %chip%; }"
        "QPushButton[authOutlined=\"true\"]:disabled { color: %muted%; border-color: %cardBorder%; }"
        "QLineEdit[authSecret=\"true\"] { lineedit-password-character: 8226; }"
        "QScrollArea#auth-welcome-scroll, QWidget#auth-welcome-content { background: transparent; }"
        "QScrollArea#auth-welcome-scroll QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollArea#auth-welcome-scroll QScrollBar::handle:vertical { background: %cardBorder%; border-radius: 3px;"
        " min-height: 40px; }"
        "QScrollArea#auth-welcome-scroll QScrollBar::add-line:vertical, QScrollArea#auth-welcome-scroll"
        " QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollArea#auth-welcome-scroll QScrollBar::add-page:vertical, QScrollArea#auth-welcome-scroll"
        " QScrollBar::sub-page:vertical { background: transparent; }"
        "QComboBox#login-account-dropdown::drop-down { border: none; width: 36px; }"
        "QComboBox#login-account-dropdown::down-arrow { image: none; }");
    // The percent sign on both sides is part of each name, so %accent% can't match inside
    // %onAccent% and the order of the entries doesn't matter. A new placeholder in the sheet needs
    // an entry here, or it stays in the text as it is.
    const std::pair<const char *, QColor> values[] = {
        {"%muted%", t.mutedText}, {"%text%", t.text},   {"%input%", t.input},           {"%accent%", t.accent},
        {"%onAccent%", t.onAccent}, {"%faded%", faded}, {"%chip%", t.chipOutline},      {"%cardBorder%", t.cardBorder},
    };
    // Replaces each occurrence of a name. The inserted rgba() text holds no percent sign, so a
    // later pass can't mistake it for a placeholder.
    for (const auto &[name, colour] : values)
        sheet.replace(QLatin1String(name), rgba(colour));
    return sheet;
}

// The authMuted property gives the label the muted colour through the style sheet; without a name
// the object name stays empty.
QLabel *mutedLabel(const char *key, const QString &name = {})
{
    auto *label = new QLabel;
    AuthCopy::show(label, key);
    label->setObjectName(name);
    label->setProperty("authMuted", true);
    label->setWordWrap(true);
    return label;
}

// Both tabs edit the same e-mail and password.
void mirror(QLineEdit *a, QLineEdit *b)
{
    // The comparison ends the echo. Typing "a" in one field sets "a" in the other, whose own
    // signal then finds equal texts and stops; without it setText() would also move the cursor of
    // the field being typed in to the end. Both fields of a pair need the same maximum length,
    // since a shorter one would cut the text and send the cut text back.
    QObject::connect(a, &QLineEdit::textChanged, b, [b](const QString &text) {
        if (b->text() != text)
            b->setText(text);
    });
    QObject::connect(b, &QLineEdit::textChanged, a, [a](const QString &text) {
        if (a->text() != text)
            a->setText(text);
    });
}
} // namespace

AuthScreen::AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, QWidget *parent)
    : AuthScreen(autoRestore, initialTab, useZentaroAccount, AuthScreenLimits{}, parent)
{
}

// Builds the widgets first, then the controller, then draws. The handlers connected in build()
// read m_controller when they run, not when they are connected, so it may still be null there.
AuthScreen::AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount,
                       AuthScreenLimits limits, QWidget *parent)
    : QWidget(parent), m_autoRestore(autoRestore), m_initialTab(initialTab), m_useZentaroAccount(useZentaroAccount)
{
    setObjectName(QStringLiteral("AuthScreen"));
    const ZoriTheme &theme = ZoriLook::theme();
    setPalette(theme.palette);
    setAutoFillBackground(true);
    build();
    m_controller = new AuthScreenController(this, autoRestore, initialTab, useZentaroAccount, limits);
    connect(m_controller, &AuthScreenController::changed, this, &AuthScreen::render);
    connect(m_controller, &AuthScreenController::centrePasswordHelpRequested, this, &AuthScreen::showZentaroPasswordHelp);
    // Draws the state the controller starts with, since a change signalled inside its constructor
    // comes before the connection above and isn't heard.
    render();
    // The texts that follow the state are read in render().
    LanguageReread::watch(this, [this] { render(); });
}

// Gives the property a readable string in place of the enum; a tab other than login reads as
// "register".
QString AuthScreen::initialTabText() const
{
    return m_initialTab == AuthTab::login ? QStringLiteral("login") : QStringLiteral("register");
}

// Lays the stack of pages inside the styled backdrop and the backdrop inside the screen, with no
// margins between. The stack starts with the waiting page alone; ensureWelcome() adds the second
// page later.
void AuthScreen::build()
{
    m_pages = new QStackedWidget;
    // The style sheet sits on the backdrop, not on the screen: a widget with a sheet of its own
    // re-polishes its whole tree whenever it is given a parent, and the navigator gives the
    // screen one after it is built.
    m_styled = new ZoriBackdrop(m_pages);
    const ZoriTheme &theme = ZoriLook::theme();
    m_styled->setPalette(theme.palette);
    // The screen's rules come after the theme's, because the later of two equally specific rules
    // wins.
    m_styled->setStyleSheet(theme.styleSheet + screenStyleSheet(theme));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_styled);

    m_waitingPage = buildWaitingPage();
    m_pages->addWidget(m_waitingPage);
}

// Does its work once and returns at once on later calls. After it, the widgets of the card and of
// both forms exist, which the rest of render() relies on.
void AuthScreen::ensureWelcome()
{
    if (m_welcome)
        return;
    m_welcome = new AuthWelcome(buildCard());
    m_pages->addWidget(m_welcome);
}

// The stretches above and below keep the spinner and its text in the middle of the page's height.
QWidget *AuthScreen::buildWaitingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("auth-waiting-page"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *spinner = new QProgressBar;
    // An equal minimum and maximum of 0 turns the progress bar into a busy indicator with no
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *checking = new QLabel;
    AuthCopy::show(checking, "checking");
    checking->setAlignment(Qt::AlignCenter);
    layout->addWidget(checking);
    layout->addStretch();
    return page;
}

// Creates the widgets that render() later fills, from top to bottom in the order they are added.
// The banners and the reset button get their message or visibility in render(), not here.
QWidget *AuthScreen::buildCard()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("auth-card-content"));
    auto *card = new QVBoxLayout(content);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(14);

    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("auth-heading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    // Scales the heading from the font in use, so 10 points become 16.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    m_heading->setFont(headingFont);
    card->addWidget(m_heading);
    card->addWidget(buildSegmentedControl());

    m_infoBanner = new AuthBanner(QStringLiteral("auth-info-banner"), kInfoColour);
    m_errorBanner = new AuthBanner(QStringLiteral("auth-error-banner"), kErrorColour);
    m_waitingBanner = new AuthBanner(QStringLiteral("auth-waiting-banner"), kWaitingColour);
    m_resetButton = new QPushButton;
    AuthCopy::show(m_resetButton, "resetSavedSignIn");
    m_resetButton->setObjectName(QStringLiteral("reset-saved-sign-in"));
    m_resetButton->setFlat(true);
    // The lambda goes through m_controller at the time of the click; the card can be built only
    // after the controller exists, because render() is what leads here.
    connect(m_resetButton, &QPushButton::clicked, this, [this] { m_controller->resetSavedSignIn(); });
    card->addWidget(m_infoBanner);
    card->addWidget(m_errorBanner);
    card->addWidget(m_resetButton, 0, Qt::AlignRight);
    card->addWidget(m_waitingBanner);

    m_forms = new QStackedWidget;
    m_forms->setObjectName(QStringLiteral("auth-forms"));
    // Both forms are built together even though one shows, because the mirroring below and
    // render() use the fields and buttons of both.
    m_loginForm = buildLoginForm();
    m_registerForm = buildRegisterForm();
    m_forms->addWidget(m_loginForm);
    m_forms->addWidget(m_registerForm);
    card->addWidget(m_forms);
    // Has to follow both form builders, which create the fields joined here. The confirmation
    // field is left out, so the password must be typed a second time.
    mirror(m_email, m_registerEmail);
    mirror(m_password, m_registerPassword);

    // The learning-world guide's button is the welcome page's, beside Zode.
    card->addWidget(new SupportChatButton, 0, Qt::AlignLeft);
    return content;
}

// The button group is exclusive by default, so checking one tab unchecks the other and a click on
// the checked tab leaves it checked.
QWidget *AuthScreen::buildSegmentedControl()
{
    auto *control = new QWidget;
    control->setObjectName(QStringLiteral("auth-tabs"));
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_tabs = new QButtonGroup(control);
    m_loginTab = new QPushButton;
    AuthCopy::show(m_loginTab, "tab.logIn");
    m_loginTab->setObjectName(QStringLiteral("auth-tab-login"));
    m_registerTab = new QPushButton;
    AuthCopy::show(m_registerTab, "tab.createAccount");
    m_registerTab->setObjectName(QStringLiteral("auth-tab-register"));
    for (QPushButton *tab : {m_loginTab, m_registerTab}) {
        tab->setProperty("authTab", true);
        tab->setCheckable(true);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabs->addButton(tab);
        row->addWidget(tab, 1);
    }
    // Listens to clicked, which setChecked() doesn't emit. With toggled, render() setting the tabs
    // from the state would call back into the controller.
    connect(m_loginTab, &QPushButton::clicked, this, [this] { m_controller->toggleTab(AuthTab::login); });
    connect(m_registerTab, &QPushButton::clicked, this, [this] { m_controller->toggleTab(AuthTab::register_); });
    return control;
}

// Builds the fields and buttons for both kinds of account. Which of them show, and the wording of
// the help button, follow the chosen account in render().
QWidget *AuthScreen::buildLoginForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("login-form"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_accountChoice = new AuthAccountChoice;
    layout->addWidget(m_accountChoice);

    m_email = textField(QStringLiteral("login-email"), "emailHint", AuthGlyph::mail, true);
    layout->addWidget(labelled("email", m_email));
    // The null hint key gives the bullet placeholder; eyeButton() then turns the plain field into
    // a password field.
    m_password = textField(QStringLiteral("login-password"), nullptr, AuthGlyph::lock, false);
    m_showPassword = eyeButton(m_password, QStringLiteral("login-show-password"));
    connect(m_showPassword, &QAction::triggered, this, [this] { m_controller->toggleShowPassword(); });
    layout->addWidget(labelled("password", m_password));
    // Enter signs in once both are filled, else goes on to the password.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_password->text().isEmpty())
            m_password->setFocus();
        else
            submitLogin();
    });
    connect(m_password, &QLineEdit::returnPressed, this, &AuthScreen::submitLogin);

    m_passwordHelp = new QPushButton;
    m_passwordHelp->setObjectName(QStringLiteral("login-password-help"));
    m_passwordHelp->setFlat(true);
    // One button serves both accounts and makes the same call with the e-mail as typed. The dialog
    // of showZentaroPasswordHelp() opens when the controller answers with
    // centrePasswordHelpRequested.
    connect(m_passwordHelp, &QPushButton::clicked, this, [this] { m_controller->sendPasswordReset(m_email->text()); });
    layout->addWidget(m_passwordHelp, 0, Qt::AlignRight);

    m_loginButton = primaryButton(QStringLiteral("login-submit"), "logIn");
    connect(m_loginButton, &QPushButton::clicked, this, &AuthScreen::submitLogin);
    layout->addWidget(m_loginButton);

    // Kept as a member because render() hides it, along with the Google button below, while the
    // centre account is chosen.
    m_loginDivider = dividerLabel(QStringLiteral("login-divider"), "orContinueWith");
    layout->addWidget(m_loginDivider);
    m_loginGoogle = socialGoogleButton(QStringLiteral("login-google"));
    layout->addWidget(m_loginGoogle);

    m_studentButton = outlinedButton(QStringLiteral("login-as-student"), "loginAsStudent", AuthGlyph::face);
    connect(m_studentButton, &QPushButton::clicked, this, &AuthScreen::openPlayerPairing);
    layout->addWidget(m_studentButton);
    return form;
}

// Builds the registration form with its icons put off: the true passed last to textField() and
// outlinedButton() queues each icon until showForm() first shows this form.
QWidget *AuthScreen::buildRegisterForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("register-form"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *intro = new QLabel;
    AuthCopy::show(intro, "register.intro");
    intro->setObjectName(QStringLiteral("register-intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_registerGoogle = socialGoogleButton(QStringLiteral("register-google"));
    layout->addWidget(m_registerGoogle);
    m_franchiseButton = outlinedButton(QStringLiteral("register-via-franchise"), "register.franchise", AuthGlyph::location, true);
    connect(m_franchiseButton, &QPushButton::clicked, this, [this] { m_controller->registerViaNearestFranchise(); });
    layout->addWidget(m_franchiseButton);
    layout->addWidget(dividerLabel(QStringLiteral("register-divider"), "register.orEmail"));

    m_registerEmail = textField(QStringLiteral("register-email"), "emailHint", AuthGlyph::mail, true, true);
    layout->addWidget(labelled("email", m_registerEmail));
    m_displayName = textField(QStringLiteral("register-display-name"), "register.displayNameHint", AuthGlyph::person, false, true);
    layout->addWidget(labelled("register.displayName", m_displayName));

    m_registerPassword = textField(QStringLiteral("register-password"), nullptr, AuthGlyph::lock, false, true);
    m_registerShowPassword = eyeButton(m_registerPassword, QStringLiteral("register-show-password"));
    connect(m_registerShowPassword, &QAction::triggered, this, [this] { m_controller->toggleShowPassword(); });
    auto *passwordBlock = labelled("password", m_registerPassword);
    // labelled() gives its block a vertical layout with the caption and then the field, so the
    // password rule lands directly under the field.
    passwordBlock->layout()->addWidget(mutedLabel("register.passwordRule", QStringLiteral("register-password-rule")));
    layout->addWidget(passwordBlock);

    m_confirmPassword = textField(QStringLiteral("register-confirm-password"), nullptr, AuthGlyph::verified, false, true);
    m_showConfirmPassword = eyeButton(m_confirmPassword, QStringLiteral("register-show-confirm-password"));
    connect(m_showConfirmPassword, &QAction::triggered, this, [this] { m_controller->toggleShowConfirmPassword(); });
    layout->addWidget(labelled("register.confirmPassword", m_confirmPassword));

    // Enter walks down the form from e-mail to name, password and confirmation, and submits from
    // the last. Unlike the login form, it moves on whether or not the next field is already
    // filled.
    connect(m_registerEmail, &QLineEdit::returnPressed, this, [this] { m_displayName->setFocus(); });
    connect(m_displayName, &QLineEdit::returnPressed, this, [this] { m_registerPassword->setFocus(); });
    connect(m_registerPassword, &QLineEdit::returnPressed, this, [this] { m_confirmPassword->setFocus(); });
    connect(m_confirmPassword, &QLineEdit::returnPressed, this, &AuthScreen::submitRegistration);

    m_registerButton = primaryButton(QStringLiteral("register-submit"), "register.submit");
    connect(m_registerButton, &QPushButton::clicked, this, &AuthScreen::submitRegistration);
    layout->addWidget(m_registerButton);
    return form;
}

// Makes a plain field with a leading icon. For a password field, eyeButton() must run afterwards,
// because it replaces the length limit and the input hints set here.
QLineEdit *AuthScreen::textField(const QString &name, const char *hintKey, AuthGlyph glyph, bool email, bool onRegisterForm)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    if (hintKey)
        AuthCopy::placeholder(field, hintKey);
    else
        field->setPlaceholderText(kHiddenHint);
    field->setMaxLength(kMaxEmailLength);
    // The action starts with an empty icon to hold its place at the front of the field; the line
    // below fills it now or when the registration form first shows.
    QAction *leading = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    drawIcon(onRegisterForm, [leading, glyph] { leading->setIcon(AuthGlyphs::icon(glyph, ZoriLook::theme().mutedText)); });
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    // These hints steer on-screen keyboards and don't check the text, so a user name without an @
    // sign can still be entered.
    if (email)
        hints |= Qt::ImhEmailCharactersOnly;
    field->setInputMethodHints(hints);
    return field;
}

// Turns a field from textField() into a hidden one and returns the action that shows or hides its
// text. The caller connects the action to the controller; its icon and tooltip come from render().
QAction *AuthScreen::eyeButton(QLineEdit *field, const QString &name)
{
    field->setProperty("authSecret", true);
    field->setMaxLength(kMaxPasswordLength);
    field->setEchoMode(QLineEdit::Password);
    // Replaces the hints of textField() rather than adding to them, which is why the two about
    // prediction and capitals are repeated.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    QAction *eye = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setObjectName(name);
    // The line edit makes a tool button of its own for the action. Looking through the action's
    // associated objects finds that button, so it can carry the same name and a hand cursor; the
    // line edit itself is in the list too, and the cast passes over it.
    for (QObject *shown : eye->associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(shown)) {
            button->setObjectName(name);
            button->setCursor(Qt::PointingHandCursor);
        }
    }
    return eye;
}

// Stacks a caption over the field and returns the block that holds them, with the field now a
// child of that block.
QWidget *AuthScreen::labelled(const char *labelKey, QWidget *field)
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new QLabel;
    AuthCopy::show(caption, labelKey);
    // The buddy link ties the caption to the field for keyboard shortcuts and for assistive
    // technology.
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return block;
}

// The button starts with no text and gets it from the copy table. The busy indicator takes the
// colour meant for use on the accent.
AuthBusyButton *AuthScreen::primaryButton(const QString &name, const char *key)
{
    auto *button = new AuthBusyButton(QString());
    AuthCopy::show(button, key);
    button->setObjectName(name);
    button->setProperty("authPrimary", true);
    button->setIndicatorColour(ZoriLook::theme().onAccent);
    return button;
}

// Makes the button for either form with the same action behind it. Its icon is set at once on
// both, without going through drawIcon().
AuthBusyButton *AuthScreen::socialGoogleButton(const QString &name)
{
    auto *button = new AuthBusyButton(QString());
    AuthCopy::show(button, "continueWithGoogle");
    button->setObjectName(name);
    button->setProperty("authOutlined", true);
    button->setIcon(AuthGlyphs::icon(AuthGlyph::google, ZoriLook::theme().text));
    button->setIndicatorColour(ZoriLook::theme().text);
    connect(button, &QPushButton::clicked, this, [this] { m_controller->continueWithGoogle(); });
    return button;
}

QPushButton *AuthScreen::outlinedButton(const QString &name, const char *key, AuthGlyph glyph, bool onRegisterForm)
{
    auto *button = new QPushButton;
    AuthCopy::show(button, key);
    button->setObjectName(name);
    button->setProperty("authOutlined", true);
    drawIcon(onRegisterForm, [button, glyph] { button->setIcon(AuthGlyphs::icon(glyph, ZoriLook::theme().text)); });
    return button;
}

// A queued callback runs at the next showForm() for the registration form and is then dropped. It
// holds bare pointers to its widget, so that widget must live until then.
void AuthScreen::drawIcon(bool onRegisterForm, std::function<void()> draw)
{
    if (onRegisterForm)
        m_registerFormIcons.push_back(std::move(draw));
    else
        draw();
}

QLabel *AuthScreen::dividerLabel(const QString &name, const char *key)
{
    QLabel *label = mutedLabel(key, name);
    label->setAlignment(Qt::AlignCenter);
    QFont small = label->font();
    // Makes the divider a little smaller than the text around it: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

// Sets the card from the controller's state in full and can run at any time, as it does for state
// changes and for a change of language. What should happen once per change, such as moving the
// focus or starting a fade, is guarded by a comparison with what was shown before.
void AuthScreen::render()
{
    const AuthScreenState &state = m_controller->state();
    // The welcome page is built when it first shows: a screen that opens on the check of a saved
    // sign-in shows only the waiting page until then.
    if (state.restoring && !m_welcome) {
        m_pages->setCurrentWidget(m_waitingPage);
        return;
    }
    ensureWelcome();
    // A restore that starts once the welcome page exists switches back to the waiting page, but
    // the forms behind it are still brought up to date below. The cast gives both branches of the
    // condition one pointer type.
    m_pages->setCurrentWidget(state.restoring ? m_waitingPage : static_cast<QWidget *>(m_welcome));

    const AuthCopy copy = AuthCopy::of(this);
    const bool login = state.tab == AuthTab::login;
    const bool idle = !state.loading;
    m_heading->setText(copy.text(login ? "welcomeBack" : "createYourAccount"));
    // An exclusive group ignores unchecking its checked button. On a change to registration this
    // first call does nothing, and checking the other tab in the next line unchecks this one.
    m_loginTab->setChecked(login);
    m_registerTab->setChecked(!login);
    // Tells assistive technology which tab is chosen; the other tab's description is emptied so an
    // earlier one doesn't linger.
    m_loginTab->setAccessibleDescription(login ? copy.text("selected") : QString());
    m_registerTab->setAccessibleDescription(login ? QString() : copy.text("selected"));
    showForm(login ? m_loginForm : m_registerForm);
    // A form that comes into view puts the keyboard in its first empty field.
    QWidget *const shown = login ? m_loginForm : m_registerForm;
    if (shown != m_focusedForm) {
        // Remembered before the call is queued, so later renders of the same form, such as after a
        // failed sign-in, don't move the focus again.
        m_focusedForm = shown;
        // Queued, so it runs after this render() and the click that led to it are done; it is
        // dropped if the screen is destroyed first.
        QMetaObject::invokeMethod(this, [this] { focusFirstEmptyField(); }, Qt::QueuedConnection);
    }

    // Messages are put into the current language at each render, so one already on view changes
    // with the language. An absent message stays absent, which is how a banner is told there is
    // nothing to say.
    const auto inLanguage = [&copy](const std::optional<QString> &message) {
        return message ? std::optional<QString>(copy.message(*message)) : std::nullopt;
    };
    m_infoBanner->setMessage(inLanguage(state.info));
    m_errorBanner->setMessage(inLanguage(state.error));
    // Draws the reset icon at the first error and keeps it afterwards.
    if (state.error && m_resetButton->icon().isNull())
        m_resetButton->setIcon(AuthGlyphs::icon(AuthGlyph::restart, ZoriLook::theme().accent));
    m_resetButton->setVisible(state.error.has_value());
    // Both parts are needed: the state can be loading without a phase, and the phase is read below
    // only once it is known to be there.
    const bool waiting = state.loading && state.loginPhase.has_value();
    m_waitingBanner->setMessage(waiting ? std::optional<QString>(copy.text(waitingKey(*state.loginPhase))) : std::nullopt);

    // While a request runs the handler stays empty, so the account choice is given nothing to call
    // and the account can't change midway.
    AuthAccountChoice::Handler select;
    if (idle)
        select = [this](bool centre) { m_controller->selectAccount(centre); };
    m_accountChoice->setInputs(state.useZentaro, std::move(select));

    const QColor eyeColour = ZoriLook::theme().mutedText;
    // Brings the echo mode, the icon and the tooltip of one field into line with its flag. The
    // icon and tooltip name what a click will do: a visible password gets the crossed-out eye and
    // the text for hiding it.
    const auto showSecret = [&eyeColour, &copy](QLineEdit *field, QAction *eye, bool shown) {
        field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(AuthGlyphs::icon(shown ? AuthGlyph::eyeOff : AuthGlyph::eye, eyeColour));
        eye->setToolTip(copy.text(shown ? "hidePassword" : "showPassword"));
    };
    showSecret(m_password, m_showPassword, state.showPassword);
    // Follows the same flag as the login form's password, since the two fields hold the same text;
    // the confirmation has a flag of its own.
    showSecret(m_registerPassword, m_registerShowPassword, state.showPassword);
    showSecret(m_confirmPassword, m_showConfirmPassword, state.showConfirmPassword);

    m_passwordHelp->setText(copy.text(state.useZentaro ? "centrePasswordHelp" : "forgotPassword"));
    m_loginDivider->setVisible(!state.useZentaro);
    m_loginGoogle->setVisible(!state.useZentaro);

    // All four buttons turn busy together, whichever of them started the request.
    for (AuthBusyButton *button : {m_loginButton, m_registerButton, m_loginGoogle, m_registerGoogle})
        button->setBusy(state.loading);
    // The list type is spelled out because the members are of different button classes. The text
    // fields aren't in it and stay editable, so Enter still works during a request and the submit
    // methods check for loading themselves.
    for (QWidget *control : std::initializer_list<QWidget *>{m_loginTab, m_registerTab, m_resetButton, m_passwordHelp,
                                                             m_loginButton, m_registerButton, m_loginGoogle,
                                                             m_registerGoogle, m_franchiseButton, m_studentButton})
        control->setEnabled(idle);
}

// Switches the stack to the given form, with a cross-fade when the forms are in view. The outgoing
// form fades as a picture of itself, because a stacked widget shows one page at a time. Called
// again for the form already shown, it leaves the page and a running fade alone.
void AuthScreen::showForm(QWidget *form)
{
    if (form == m_registerForm) {
        for (const std::function<void()> &draw : m_registerFormIcons)
            draw();
        m_registerFormIcons.clear();
    }
    QWidget *current = m_forms->currentWidget();
    if (current == form)
        return;
    // Ends a fade still running from a quick change back, so its picture and opacity effects don't
    // mix with the new ones.
    finishFade();
    // The stack takes the height of the form it shows, not of the taller one.
    for (QWidget *page : {m_loginForm, m_registerForm})
        page->setSizePolicy(QSizePolicy::Preferred, page == form ? QSizePolicy::Preferred : QSizePolicy::Ignored);

    // The first render() comes from the constructor, before the forms are visible, and so switches
    // without a fade.
    const bool animate = !UiCapabilities::lowPowerUiEnabled() && current && m_forms->isVisible();
    // Has to be taken before the switch below, which hides the outgoing form.
    const QPixmap outgoing = animate ? current->grab() : QPixmap();
    m_forms->setCurrentWidget(form);
    if (!animate)
        return;

    // The picture is a child of the stack but not one of its pages, so it can lie over the
    // incoming form.
    auto *ghost = new QLabel(m_forms);
    ghost->setObjectName(QStringLiteral("auth-form-fading-out"));
    // Lets clicks through to the incoming form while the picture still covers it.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(outgoing);
    // Sizes the label in logical pixels: at a scale of 2, a picture of 800 by 1200 pixels covers
    // 400 by 600.
    ghost->setGeometry(QRect(QPoint(0, 0), outgoing.deviceIndependentSize().toSize()));
    ghost->show();
    ghost->raise();
    auto *fadeOutEffect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(fadeOutEffect);
    auto *fadeInEffect = new QGraphicsOpacityEffect(form);
    // Starts at zero before the animation does, so the incoming form doesn't flash up at full
    // strength.
    fadeInEffect->setOpacity(0);
    form->setGraphicsEffect(fadeInEffect);

    auto *group = new QParallelAnimationGroup(this);
    auto *fadeOut = new QPropertyAnimation(fadeOutEffect, "opacity", group);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    fadeOut->setDuration(kFormFadeMs);
    auto *fadeIn = new QPropertyAnimation(fadeInEffect, "opacity", group);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setDuration(kFormFadeMs);
    // The natural end of the fade and an early stop share the same tidying up.
    connect(group, &QAbstractAnimation::finished, this, &AuthScreen::finishFade);
    m_fade = group;
    m_fadingOut = ghost;
    // The group deletes itself once stopped, which is why m_fade is a QPointer: it turns null
    // instead of dangling.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Puts the keyboard in the first empty field of the form in view, or in its first field when all
// are filled. With an e-mail typed on the login form, a change to registration lands on the
// display name, because mirroring has already filled the e-mail there. It needs m_focusedForm,
// which render() sets before queueing the call.
void AuthScreen::focusFirstEmptyField()
{
    const std::initializer_list<QLineEdit *> fields = m_focusedForm == m_loginForm
        ? std::initializer_list<QLineEdit *>{m_email, m_password}
        : std::initializer_list<QLineEdit *>{m_registerEmail, m_displayName, m_registerPassword, m_confirmPassword};
    QLineEdit *target = *fields.begin();
    for (QLineEdit *field : fields) {
        if (field->text().isEmpty()) {
            target = field;
            break;
        }
    }
    // The person may already be typing somewhere in the form.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_focusedForm->isAncestorOf(focused))
        return;
    // Places the cursor without selecting the text, which a line edit does when focus arrives by
    // Tab.
    target->setFocus(Qt::OtherFocusReason);
}

// Can be called at any time, with or without a fade running, and leaves both forms at full
// opacity.
void AuthScreen::finishFade()
{
    if (QAbstractAnimation *fade = m_fade.data()) {
        // Cleared before stop(), so a call that comes back in from there finds no fade left to
        // stop.
        m_fade.clear();
        fade->stop();
    }
    if (QLabel *ghost = m_fadingOut.data()) {
        m_fadingOut.clear();
        // Hidden at once, because deleteLater() waits for the event loop and the picture would
        // stay over the form until then.
        ghost->hide();
        ghost->deleteLater();
    }
    // Opacity effects cost a render pass per frame; no form keeps one after the fade.
    for (QWidget *form : {m_loginForm, m_registerForm})
        form->setGraphicsEffect(nullptr);
}

void AuthScreen::submitLogin()
{
    // Disabling the button doesn't cover Enter in the fields, so a second request during a running
    // one is stopped here.
    if (m_controller->state().loading)
        return;
    m_controller->login(m_email->text(), m_password->text());
}

// Hands over the four texts as typed, with no trimming or comparison of the two passwords here.
void AuthScreen::submitRegistration()
{
    if (m_controller->state().loading)
        return;
    m_controller->registerAccount(m_registerEmail->text(), m_displayName->text(), m_registerPassword->text(),
                                  m_confirmPassword->text());
}

void AuthScreen::openPlayerPairing()
{
    if (m_controller->state().loading)
        return;
    // Without a navigator around the screen the button does nothing, and no pairing screen is
    // created.
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new PlayerPairingScreen()), this);
}

void AuthScreen::showZentaroPasswordHelp()
{
    // A child of the styled backdrop rather than of the screen, so that it takes on the style
    // sheet.
    auto *dialog = new QDialog(m_styled);
    dialog->setObjectName(QStringLiteral("centre-password-help"));
    // Each request makes a new dialog that deletes itself on closing, so no member keeps a pointer
    // to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(AuthCopy::of(m_styled).text("centrePasswordHelp"));
    // The title is set by hand, unlike the texts given to AuthCopy::show(), and so needs its own
    // watch to follow a change of language while the dialog is open.
    LanguageReread::watch(dialog, [dialog] { dialog->setWindowTitle(AuthCopy::of(dialog).text("centrePasswordHelp")); });
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel;
    AuthCopy::show(text, "centreHelp.text");
    text->setObjectName(QStringLiteral("centre-password-help-text"));
    // Shows the text exactly as written, so characters that look like markup aren't interpreted.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox;
    QPushButton *gotIt = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    AuthCopy::show(gotIt, "centreHelp.close");
    gotIt->setObjectName(QStringLiteral("centre-password-help-close"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Opens the dialog as modal to its window and returns straight away, so it must outlive this
    // method and can't be a local object.
    dialog->open();
}

#include "moc_auth_screen.cpp"
