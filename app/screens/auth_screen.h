#pragma once

#include "screens/auth_screen_controller.h"

#include <QVariant>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The sign-in and registration screen: the first page of the app. It restores a saved sign-in
// when it can and otherwise shows the sign-in form.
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

    static const QString kCentreAccountTitle;
    static const QString kFamilyAccountTitle;

private:
    QString initialTabText() const;
    QVariant useZentaroAccountValue() const { return m_useZentaroAccount ? QVariant(*m_useZentaroAccount) : QVariant(); }

    void build();
    QWidget *buildLoginForm();
    void render();
    void passwordButton();
    void showZentaroPasswordHelp();

    bool m_autoRestore;
    AuthTab m_initialTab;
    std::optional<bool> m_useZentaroAccount;
    AuthScreenController *m_controller = nullptr;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_waitingPage = nullptr;
    QWidget *m_formPage = nullptr;
    QLabel *m_heading = nullptr;
    QPushButton *m_loginTab = nullptr;
    QPushButton *m_registerTab = nullptr;
    QLabel *m_infoBanner = nullptr;
    QLabel *m_errorBanner = nullptr;
    QPushButton *m_resetButton = nullptr;
    QLabel *m_waitingBanner = nullptr;
    QStackedWidget *m_forms = nullptr;
    QWidget *m_loginForm = nullptr;
    QWidget *m_registerForm = nullptr;
    QComboBox *m_accountChoice = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_showPassword = nullptr;
    QPushButton *m_passwordHelp = nullptr;
    QPushButton *m_loginButton = nullptr;
};
