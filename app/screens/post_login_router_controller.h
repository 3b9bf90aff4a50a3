#pragma once

#include "backend/identity/identity_types.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// State and work of the family account's landing page: asks the identity service who the account
// is, has an affiliated account without a username pick one, then hands over to the page's route.
class PostLoginRouterController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMeLimit{12000};
    static const QString kChooseUsernameMessage;
    static const QString kTimeoutMessage;
    static const QString kLoadFailedMessage;

    // Answers whether a username was saved.
    using UsernamePicker = std::function<QCoro::Task<bool>()>;
    using Router = std::function<void(const MeResponse &me, bool affiliated)>;

    PostLoginRouterController(QString token, UsernamePicker pickUsername, Router route,
                              std::chrono::milliseconds meLimit = kMeLimit, QObject *parent = nullptr);

    const QString &token() const { return m_token; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &message() const { return m_message; }
    bool needsUsername() const { return m_needsUsername; }

    QCoro::Task<> load();
    // Full: the whole local sign-out. Otherwise only the parent identity token goes and the next
    // sign-in screen does not restore on its own.
    static QCoro::Task<> returnToLogin(bool full);

Q_SIGNALS:
    void changed();

private:
    void routeWith(const MeResponse &me, bool affiliated);

    QString m_token;
    UsernamePicker m_pickUsername;
    Router m_route;
    std::chrono::milliseconds m_meLimit;
    bool m_loading = true;
    std::optional<QString> m_message;
    bool m_needsUsername = false;
};
