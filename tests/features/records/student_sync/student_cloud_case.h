#pragma once

#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "reward_test_session.h"

#include "core/app_config.h"
#include "core/clock.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The cloud side of a learner-mirror test: Firebase and Firestore fakes on one backend, the app
// pointed at them, and the centre session of user "u1" (tenant "t1", centre "c1"), with the clock
// fixed at `now`. Call start() in init() and stop() in cleanup().
class StudentCloudCase
{
public:
    FakeBackend backend;
    FakeFirebase firebase{backend};
    FakeFirestore firestore{backend};
    SecureStorage secure;
    std::unique_ptr<SessionManager> session;

    bool prepare()
    {
        m_savedConfig = AppConfig::values();
        return FakeFirestore::writeFirebaseConfig();
    }

    void start(const QDateTime &now)
    {
        backend.reset();
        firebase.clear();
        firestore.clear();
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = backend.baseUrl().toString();
        firestore.connectApp(values, backend);
        awaitTask(secure.remove(FirebaseAuth::kCurrentUserKey));
        session = signInCentreTestSession(secure);
        Clock::setNow(now);
    }

    void stop()
    {
        Clock::reset();
        SessionRuntime::resetForTesting();
        session.reset();
        FirebaseFirestore::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // The stored document's fields, decoded; empty when it does not exist.
    QVariantMap stored(const QStringList &segments) const
    {
        const std::optional<QJsonObject> fields = firestore.fieldsOf(segments);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Firestore writes (commits and patches) naming a document whose path contains `pathPart`.
    int writesTo(const QString &pathPart) const
    {
        int count = 0;
        for (const FakeRequest &request : backend.requests()) {
            const bool write = request.method == "PATCH" || request.path.endsWith(QLatin1String(":commit"));
            count += write && (request.path.contains(pathPart) || QString::fromUtf8(request.body).contains(pathPart));
        }
        return count;
    }

    // Commits naming a document below `pathPart` wait for FakeBackend::releaseHeld() (those naming
    // `refused` are refused at once). Every other commit is answered without being stored; its
    // body is kept in lastOtherCommit.
    void holdCommitsTo(const QString &pathPart, const QString &refused = {})
    {
        backend.overrideRoute("POST",
                              QStringLiteral("/v1/projects/%1/databases/(default)/documents:commit").arg(FakeFirestore::kProjectId),
                              [this, pathPart, refused](const FakeRequest &request) {
                                  const QString body = QString::fromUtf8(request.body);
                                  if (!refused.isEmpty() && body.contains(refused))
                                      return FakeFirestore::error(403, QStringLiteral("PERMISSION_DENIED"));
                                  FakeReply reply = FakeReply::json(QJsonObject{{"commitTime", "2024-05-02T09:30:00.000000Z"}});
                                  if (body.contains(pathPart))
                                      reply.heldUntilReleased();
                                  else
                                      lastOtherCommit = request.body;
                                  return reply;
                              });
    }

    QByteArray lastOtherCommit;

private:
    AppConfig::Values m_savedConfig;
};
