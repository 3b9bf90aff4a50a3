#include "platform/firebase/firebase_auth.h"

#include "core/logging.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
bool s_signOutLeavesUser = false;
} // namespace

const QString FirebaseAuth::kCurrentUserKey = QStringLiteral("firebase_auth_current_user_v1");

std::optional<FirebaseUser> FirebaseUser::fromJson(const QJsonObject &json)
{
    const QString uid = json.value(QLatin1String("uid")).toString();
    if (uid.isEmpty())
        return std::nullopt;
    return FirebaseUser{uid, json.value(QLatin1String("email")).toString(), json};
}

FirebaseAuth::FirebaseAuth(SecureStorage secureStorage) : m_secureStorage(std::move(secureStorage)) {}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::currentUser() const
{
    const std::optional<QString> stored = co_await m_secureStorage.read(kCurrentUserKey);
    if (!stored)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firebase] stored user record could not be decoded";
        co_return std::nullopt;
    }
    co_return FirebaseUser::fromJson(document.object());
}

QCoro::Task<> FirebaseAuth::signOut() const
{
    if (s_signOutLeavesUser)
        co_return;
    co_await m_secureStorage.remove(kCurrentUserKey);
}

void FirebaseAuth::setSignOutLeavesUserForTesting(bool leaves)
{
    s_signOutLeavesUser = leaves;
}
