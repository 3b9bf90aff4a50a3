#pragma once

#include <QVariant>
#include <QWidget>

#include <optional>

// The sign-in screen's two tabs, in this order. ("register" is a C++ keyword.)
enum class AuthTab { login, register_ };

// The sign-in and registration screen.
class AuthScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autoRestore READ autoRestore CONSTANT)
    Q_PROPERTY(QString initialTab READ initialTabText CONSTANT)
    Q_PROPERTY(QVariant useZentaroAccount READ useZentaroAccountValue CONSTANT)
public:
    // `useZentaroAccount` absent: the saved account choice.
    AuthScreen(bool autoRestore, AuthTab initialTab, std::optional<bool> useZentaroAccount, QWidget *parent = nullptr);

    bool autoRestore() const { return m_autoRestore; }
    AuthTab initialTab() const { return m_initialTab; }
    std::optional<bool> useZentaroAccount() const { return m_useZentaroAccount; }

private:
    QString initialTabText() const;
    QVariant useZentaroAccountValue() const { return m_useZentaroAccount ? QVariant(*m_useZentaroAccount) : QVariant(); }

    bool m_autoRestore;
    AuthTab m_initialTab;
    std::optional<bool> m_useZentaroAccount;
};
