/*
 * Builds the app's shared services on demand and keeps the learner list in step with the session.
 * RootScope makes each shared object on the first call of its getter, which calls other getters
 * for the parts it needs, and returns the same object afterwards. StudentsProvider listens to the
 * SessionNotifier and starts a numbered computation for each real change. compute() fetches and
 * stores the learners, settle() records the outcome, and only the newest computation may change
 * what the provider shows.
 */
#include "backend/session/root_scope.h"

#include "backend/api/api_client.h"
#include "backend/api/auth_api.h"
#include "backend/api/students_api.h"
#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_firestore_store.h"
#include "backend/app_contract/kestrova_local_cache.h"
#include "backend/app_contract/kestrova_repository.h"
#include "core/app_config.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_notifier.h"
#include "data/database/learner_rows.h"

namespace {
// Not owning: the constructor points it at the newest scope and the destructor takes it back.
RootScope *s_currentRootScope = nullptr;

QCoro::Task<> signOutAfterExpiry()
{
    if (RootScope *scope = RootScope::current()) {
        SessionNotifier &notifier = scope->sessionNotifierProvider();
        // The logout is launched and not awaited, so opening the sign-in page does not wait for it
        // to finish.
        ErrorZone::launch(notifier.logout(), &notifier);
    }
    if (Navigator *navigator = appNavigatorKey().navigator())
        navigator->replaceAllNamed(QStringLiteral("/apiLogin"));
    co_return;
}
} // namespace

RootScope::RootScope(Preferences *preferences) : m_preferences(preferences)
{
    s_currentRootScope = this;
}

RootScope::~RootScope()
{
    // Clears the pointer only if it is still this scope's. If scope A is made, then B, and A is
    // destroyed, current() goes on returning B.
    if (s_currentRootScope == this)
        s_currentRootScope = nullptr;
}

RootScope *RootScope::current()
{
    return s_currentRootScope;
}

SessionNotifier &RootScope::sessionNotifierProvider()
{
    if (!m_sessionNotifier) {
        // The notifier is stored before hydrate() starts, because the task runs at once up to its
        // first suspension and a nested call of this getter must find the same notifier. The first
        // caller may therefore see a record that is not hydrated yet.
        m_sessionNotifier.reset(new SessionNotifier(SessionStorage(m_preferences), SessionData::notHydrated()));
        ErrorZone::launch(m_sessionNotifier->hydrate(), m_sessionNotifier.get());
    }
    return *m_sessionNotifier;
}

// ---- Tenant API and learners ----

QString RootScope::apiBaseUrlProvider() const
{
    return AppConfig::tenantApiBase();
}

TokenStore RootScope::tokenStoreProvider() const
{
    return TokenStore(m_preferences);
}

std::shared_ptr<ApiClient> RootScope::apiClientProvider()
{
    if (!m_apiClient) {
        ApiClient::Options options;
        options.tokenStore = tokenStoreProvider();
        // The callback looks the scope up when it runs instead of capturing this, since the client
        // is shared and a holder may keep it longer than the scope lives.
        options.onUnauthorized = [] { return signOutAfterExpiry(); };
        m_apiClient = std::make_shared<ApiClient>(apiBaseUrlProvider(), std::move(options));
    }
    return m_apiClient;
}

StudentsApi &RootScope::studentsApiProvider()
{
    if (!m_studentsApi)
        m_studentsApi = std::make_unique<StudentsApi>(apiClientProvider(), TokenStore(m_preferences));
    return *m_studentsApi;
}

api::AuthApi &RootScope::authApiProvider()
{
    if (!m_authApi)
        m_authApi = std::make_unique<api::AuthApi>(apiClientProvider(), TokenStore(m_preferences));
    return *m_authApi;
}

StudentsProvider &RootScope::studentsProvider()
{
    if (!m_studentsProvider) {
        // Stored before recompute(), so a nested call of this getter finds this provider and does
        // not build a second one. Plain new is needed because the constructor is private and
        // RootScope is its friend.
        m_studentsProvider.reset(new StudentsProvider(*this));
        m_studentsProvider->recompute();
    }
    return *m_studentsProvider;
}

// ---- Dashboard data contract ----

std::shared_ptr<KestrovaApiClient> RootScope::kestrovaApiClientProvider()
{
    if (!m_kestrovaApiClient)
        m_kestrovaApiClient = std::make_shared<KestrovaApiClient>();
    return m_kestrovaApiClient;
}

std::shared_ptr<KestrovaLocalCache> RootScope::kestrovaLocalCacheProvider()
{
    if (!m_kestrovaLocalCache)
        m_kestrovaLocalCache = std::make_shared<KestrovaLocalCache>();
    return m_kestrovaLocalCache;
}

std::shared_ptr<KestrovaFirestoreStore> RootScope::kestrovaFirestoreStoreProvider()
{
    if (!m_kestrovaFirestoreStore)
        m_kestrovaFirestoreStore = std::make_shared<KestrovaFirestoreStore>();
    return m_kestrovaFirestoreStore;
}

KestrovaRepository &RootScope::kestrovaRepositoryProvider()
{
    if (!m_kestrovaRepository)
        m_kestrovaRepository = std::make_unique<KestrovaRepositoryImpl>(
            kestrovaApiClientProvider(), kestrovaFirestoreStoreProvider(), kestrovaLocalCacheProvider());
    return *m_kestrovaRepository;
}

StudentsProvider::StudentsProvider(RootScope &scope) : m_scope(scope)
{
    SessionNotifier &notifier = scope.sessionNotifierProvider();
    m_session = notifier.state();
    connect(&notifier, &SessionNotifier::stateChanged, this, [this, &notifier] {
        // The comparison covers every field of SessionData, so a signal that brings an equal
        // record causes no new fetch.
        if (notifier.state() == m_session)
            return;
        m_session = notifier.state();
        recompute();
    });
}

StudentsProvider::~StudentsProvider() = default;

QCoro::Task<QList<StudentDto>> StudentsProvider::future() const
{
    // The copy shares its outcome with m_current. A recompute() during the wait replaces the
    // member, but this reader still gets the computation it asked for.
    const SharedResult<QList<StudentDto>> current = m_current;
    co_return co_await current;
}

void StudentsProvider::invalidate()
{
    recompute();
}

void StudentsProvider::recompute()
{
    const quint64 generation = ++m_generation;
    m_current = SharedResult<QList<StudentDto>>();
    m_loading = true;
    // With a signed-out session compute() ends without suspending, so settle() may finish inside
    // this call, clear m_loading and emit changed() itself. The check below then avoids a second
    // signal, and the generation test covers a listener that has already started another
    // computation.
    ErrorZone::launch(settle(this, generation, m_current, compute(m_session, m_scope.studentsApiProvider())));
    if (m_generation == generation && m_loading)
        Q_EMIT changed();
}

// Static and given its arguments by value, so the coroutine can outlive the provider; self turns
// null when that happens.
QCoro::Task<> StudentsProvider::settle(QPointer<StudentsProvider> self, quint64 generation,
                                       SharedResult<QList<StudentDto>> result, QCoro::Task<QList<StudentDto>> work)
{
    QList<StudentDto> students;
    std::exception_ptr error;
    try {
        students = co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        result.fail(error);
    else
        result.complete(students);
    // The shared result is settled before this check, so readers waiting on an outdated
    // computation are released as well. If generation 2 starts while 1 is still fetching, 1
    // answers its own readers but leaves the value, error and loading flag to 2.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loading = false;
    self->m_value = error ? QList<StudentDto>() : students;
    self->m_error = error;
    Q_EMIT self->changed();
}

QCoro::Task<QList<StudentDto>> StudentsProvider::compute(SessionData session, StudentsApi api)
{
    if (!session.hydrated || !session.signedIn)
        co_return QList<StudentDto>();
    const QString role = session.role.toLower();
    const StudentFetchResult fetched = co_await api.fetchStudentsForRole(session.centreSlug, role, session.userSlug);
    if (fetched.students.isEmpty())
        co_return QList<StudentDto>();
    // Awaited before the learners are returned: an exception from the database write fails the
    // whole computation.
    co_await upsertAndLogStudents(session.centreSlug, fetched.students);
    co_return fetched.students;
}

QCoro::Task<> StudentsProvider::upsertAndLogStudents(QString centreId, QList<StudentDto> students)
{
    if (students.isEmpty())
        co_return;
    // An empty centre is replaced only for the database write; the fetch was made with the slug as
    // it stood.
    const QString centre = centreId.isEmpty() ? QStringLiteral("-1") : centreId;
    // One write for the whole list; a learner the database refuses (no slug) is skipped.
    QList<QVariantMap> payloads;
    payloads.reserve(students.size());
    for (const StudentDto &student : students)
        payloads.append(student.raw.toVariantMap());
    co_await LearnerRows::upsertStudentsFromApi(payloads, centre);
}

#include "moc_root_scope.cpp"
