#pragma once

#include "screens/auth_screen_controller.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

enum class AuthGlyph;
class AuthAccountChoice;
class AuthBanner;
class AuthBusyButton;
class AuthWelcome;
class QAbstractAnimation;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The sign-in and registration screen: the first page of the app. It restores a saved sign-in
// when it can and otherwise shows the branded frame with the sign-in and registration forms.
class AuthScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autoRestore READ autoRestore CONSTANT)
    Q_PROPERTY(QString initialTab READ initialTabText CONSTANT)
    Q_PROPERTY(QVariant useZentaroAccount READ useZentaroAccountValue CONSTANT)
public:
    // `useZentaroAccount` absent: the saved account choice.
    AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, QWidget *parent = nullptr);
    AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, AuthScreenLimits limits,
               QWidget *parent = nullptr);

    bool autoRestore() const { return m_autoRestore; }
    AuthTab initialTab() const { return m_initialTab; }
    std::optional<bool> useZentaroAccount() const { return m_useZentaroAccount; }

    AuthScreenController &controller() const { return *m_controller; }
    // Absent until the screen first leaves its waiting page.
    AuthWelcome *welcome() const { return m_welcome; }

    static const QString kCentreAccountTitle;
    static const QString kFamilyAccountTitle;
    // How long a change of tab cross-fades the forms.
    static constexpr int kFormFadeMs = 200;
    // The longest text the e-mail (or user name) and name fields, and the password fields, take.
    static constexpr int kMaxEmailLength = 254;
    static constexpr int kMaxPasswordLength = 1024;

private:
    QString initialTabText() const;
    QVariant useZentaroAccountValue() const { return m_useZentaroAccount ? QVariant(*m_useZentaroAccount) : QVariant(); }

    void build();
    void ensureWelcome();
    QWidget *buildWaitingPage();
    QWidget *buildCard();
    QWidget *buildSegmentedControl();
    QWidget *buildLoginForm();
    QWidget *buildRegisterForm();

    // Building blocks.
    // Without `hintKey` the field shows the hidden-password hint.
    QLineEdit *textField(const QString &name, const char *hintKey, AuthGlyph glyph, bool email, bool onRegisterForm = false);
    QAction *eyeButton(QLineEdit *field, const QString &name);
    // Texts are given by their key in the sign-in copy table.
    AuthBusyButton *primaryButton(const QString &name, const char *key);
    AuthBusyButton *socialGoogleButton(const QString &name);
    QPushButton *outlinedButton(const QString &name, const char *key, AuthGlyph glyph, bool onRegisterForm = false);
    // Icons of the registration form are drawn when it is first shown; the others at once.
    void drawIcon(bool onRegisterForm, std::function<void()> draw);
    QLabel *dividerLabel(const QString &name, const char *key);
    static QWidget *labelled(const char *labelKey, QWidget *field);

    void render();
    void showForm(QWidget *form);
    void finishFade();
    void focusFirstEmptyField();
    void showZentaroPasswordHelp();
    void openPlayerPairing();
    void submitLogin();
    void submitRegistration();

    bool m_autoRestore;
    AuthTab m_initialTab;
    std::optional<bool> m_useZentaroAccount;
    AuthScreenController *m_controller = nullptr;

    // Holds the screen's style sheet; everything the screen shows or opens lies inside it.
    QWidget *m_styled = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_waitingPage = nullptr;
    AuthWelcome *m_welcome = nullptr;
    QLabel *m_heading = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QPushButton *m_loginTab = nullptr;
    QPushButton *m_registerTab = nullptr;
    AuthBanner *m_infoBanner = nullptr;
    AuthBanner *m_errorBanner = nullptr;
    QPushButton *m_resetButton = nullptr;
    AuthBanner *m_waitingBanner = nullptr;
    QStackedWidget *m_forms = nullptr;
    QPointer<QAbstractAnimation> m_fade;
    QPointer<QLabel> m_fadingOut;
    // The form whose first empty field was last given the keyboard.
    QWidget *m_focusedForm = nullptr;

    QWidget *m_loginForm = nullptr;
    AuthAccountChoice *m_accountChoice = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QAction *m_showPassword = nullptr;
    QPushButton *m_passwordHelp = nullptr;
    AuthBusyButton *m_loginButton = nullptr;
    QLabel *m_loginDivider = nullptr;
    AuthBusyButton *m_loginGoogle = nullptr;
    QPushButton *m_studentButton = nullptr;

    QWidget *m_registerForm = nullptr;
    std::vector<std::function<void()>> m_registerFormIcons;
    AuthBusyButton *m_registerGoogle = nullptr;
    QPushButton *m_franchiseButton = nullptr;
    QLineEdit *m_registerEmail = nullptr;
    QLineEdit *m_displayName = nullptr;
    QLineEdit *m_registerPassword = nullptr;
    QAction *m_registerShowPassword = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
    QAction *m_showConfirmPassword = nullptr;
    AuthBusyButton *m_registerButton = nullptr;
};
