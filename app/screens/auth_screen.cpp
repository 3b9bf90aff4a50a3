#include "screens/auth_screen.h"

AuthScreen::AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, QWidget *parent)
    : QWidget(parent), m_autoRestore(autoRestore), m_initialTab(initialTab), m_useZentaroAccount(useZentaroAccount)
{
    setObjectName(QStringLiteral("AuthScreen"));
}

QString AuthScreen::initialTabText() const
{
    return m_initialTab == AuthTab::login ? QStringLiteral("login") : QStringLiteral("register");
}
