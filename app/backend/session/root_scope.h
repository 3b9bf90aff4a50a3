#pragma once

#include "backend/api/student_dto.h"
#include "core/async.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_data.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class ApiClient;
class KestrovaApiClient;
class KestrovaFirestoreStore;
class KestrovaLocalCache;
class KestrovaRepository;
class Preferences;
class RootScope;
class SessionNotifier;
class StudentsApi;

namespace api {
class AuthApi;
}

// The signed-in session's learners, fetched for its role and stored on the device before they
// are given. Computed on first read, again when the session record changes or after invalidate().
class StudentsProvider : public QObject
{
    Q_OBJECT
public:
    ~StudentsProvider() override;

    bool isLoading() const { return m_loading; }
    // The learners of the last finished computation; empty while none finished or after an error.
    const QList<StudentDto> &value() const { return m_value; }
    // The error of the last finished computation, null after a success.
    std::exception_ptr error() const { return m_error; }
    // The outcome of the current computation: its learners, or its error rethrown.
    QCoro::Task<QList<StudentDto>> future() const;
    // The next read fetches again; the computation starts at once.
    void invalidate();

Q_SIGNALS:
    void changed();

private:
    friend class RootScope;
    explicit StudentsProvider(RootScope &scope);

    void recompute();
    static QCoro::Task<QList<StudentDto>> compute(SessionData session, StudentsApi api);
    static QCoro::Task<> upsertAndLogStudents(QString centreId, QList<StudentDto> students);
    static QCoro::Task<> settle(QPointer<StudentsProvider> self, quint64 generation, SharedResult<QList<StudentDto>> result,
                                QCoro::Task<QList<StudentDto>> work);

    RootScope &m_scope;
    SessionData m_session;
    quint64 m_generation = 0;
    bool m_loading = false;
    QList<StudentDto> m_value;
    std::exception_ptr m_error;
    SharedResult<QList<StudentDto>> m_current;
};

// The root of the app's state: one per run of the entry, holding the notifiers every screen
// shares. Each is made on first read.
class RootScope
{
public:
    // `preferences` (tests) must outlive the scope; by default the app's preferences.
    explicit RootScope(Preferences *preferences = nullptr);
    ~RootScope();
    RootScope(const RootScope &) = delete;
    RootScope &operator=(const RootScope &) = delete;

    // The scope of the running app; null when none exists.
    static RootScope *current();

    // The one SessionNotifier, made over a new SessionStorage with the not-hydrated record;
    // hydrate() starts at once.
    SessionNotifier &sessionNotifierProvider();

    // ---- Tenant API and learners ----
    // The tenant API base address.
    QString apiBaseUrlProvider() const;
    // A new front over the secure storage (fronts keep no state of their own).
    TokenStore tokenStoreProvider() const;
    // The shared tenant API client. When it finds the session expired it starts the sign-out and
    // opens sign-in with the stack cleared.
    std::shared_ptr<ApiClient> apiClientProvider();
    StudentsApi &studentsApiProvider();
    // Centre account sign-in over the shared tenant API client.
    api::AuthApi &authApiProvider();
    StudentsProvider &studentsProvider();

    // ---- Dashboard data contract ----
    // The app API reads, over an ApiClient of their own on the cloud API origin.
    std::shared_ptr<KestrovaApiClient> kestrovaApiClientProvider();
    std::shared_ptr<KestrovaLocalCache> kestrovaLocalCacheProvider();
    std::shared_ptr<KestrovaFirestoreStore> kestrovaFirestoreStoreProvider();
    // Built from the three parts above.
    KestrovaRepository &kestrovaRepositoryProvider();

private:
    Preferences *m_preferences;
    std::unique_ptr<SessionNotifier> m_sessionNotifier;

    std::shared_ptr<ApiClient> m_apiClient;
    std::unique_ptr<StudentsApi> m_studentsApi;
    std::unique_ptr<api::AuthApi> m_authApi;
    std::unique_ptr<StudentsProvider> m_studentsProvider;

    std::shared_ptr<KestrovaApiClient> m_kestrovaApiClient;
    std::shared_ptr<KestrovaLocalCache> m_kestrovaLocalCache;
    std::shared_ptr<KestrovaFirestoreStore> m_kestrovaFirestoreStore;
    std::unique_ptr<KestrovaRepository> m_kestrovaRepository;
};
