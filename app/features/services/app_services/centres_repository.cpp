#include "features/services/app_services/centres_repository.h"

#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/learner_rows.h"
#include "platform/preferences.h"
#include "features/services/repositories/gateway_tenant_repository.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

MainApiCentresRepository::MainApiCentresRepository(std::shared_ptr<GatewayTenantRepository> tenants)
    : m_tenants(std::move(tenants))
{
}

MainApiCentresRepository::~MainApiCentresRepository() = default;

QCoro::Task<QList<CentreVm>> MainApiCentresRepository::fetchCentres()
{
    return load(m_tenants);
}

QCoro::Task<QList<CentreVm>> MainApiCentresRepository::load(std::shared_ptr<GatewayTenantRepository> tenants)
{
    try {
        co_return co_await tenants->listCentresForActiveTenant();
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[centres] gateway centres failed: ") + describeError(std::current_exception());
    }
    co_return QList<CentreVm>();
}

LocalDbCentresRepository::LocalDbCentresRepository() = default;

LocalDbCentresRepository::~LocalDbCentresRepository() = default;

QCoro::Task<QList<CentreVm>> LocalDbCentresRepository::fetchCentres()
{
    return load();
}

QCoro::Task<QList<CentreVm>> LocalDbCentresRepository::load()
{
    try {
        const QList<QVariantMap> rows = co_await LearnerRows::getAllFranchises();
        QList<CentreVm> centres;
        for (const QVariantMap &row : rows)
            centres.append(CentreVm::fromMap(row));
        co_return centres;
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[centres] local centres failed: ") + describeError(std::current_exception());
    }
    co_return QList<CentreVm>();
}

const QString CentresRepositoryImpl::kCacheKey = QStringLiteral("centres_cache_v1");
const QString CentresRepositoryImpl::kCacheTimeKey = QStringLiteral("centres_cache_ts_v1");

struct CentresRepositoryImpl::State
{
    std::shared_ptr<MainApiCentresRepository> mainApi;
    std::shared_ptr<LocalDbCentresRepository> localDb;
    Preferences *preferences = nullptr;
    std::optional<QList<CentreVm>> memory;
    std::optional<qint64> memoryAt;

    Preferences &prefs() const { return preferences ? *preferences : Preferences::instance(); }
};

namespace {
std::unique_ptr<CentresRepositoryImpl> &centresRepositorySlot()
{
    static std::unique_ptr<CentresRepositoryImpl> s_instance;
    return s_instance;
}

std::shared_ptr<MainApiCentresRepository> defaultCentresMainApi()
{
    return std::make_shared<MainApiCentresRepository>(std::make_shared<GatewayTenantRepository>(std::make_shared<GatewayClient>()));
}
} // namespace

CentresRepositoryImpl::CentresRepositoryImpl(std::shared_ptr<MainApiCentresRepository> mainApi,
                                             std::shared_ptr<LocalDbCentresRepository> localDb, Preferences *preferences)
    : m_state(std::make_shared<State>())
{
    m_state->mainApi = std::move(mainApi);
    m_state->localDb = std::move(localDb);
    m_state->preferences = preferences;
}

CentresRepositoryImpl &CentresRepositoryImpl::instance()
{
    std::unique_ptr<CentresRepositoryImpl> &slot = centresRepositorySlot();
    if (!slot)
        slot = std::make_unique<CentresRepositoryImpl>(defaultCentresMainApi(), std::make_shared<LocalDbCentresRepository>());
    return *slot;
}

void CentresRepositoryImpl::resetForTesting(std::shared_ptr<MainApiCentresRepository> mainApi,
                                            std::shared_ptr<LocalDbCentresRepository> localDb, Preferences *preferences)
{
    centresRepositorySlot() = std::make_unique<CentresRepositoryImpl>(mainApi ? std::move(mainApi) : defaultCentresMainApi(),
                                                                       localDb ? std::move(localDb)
                                                                               : std::make_shared<LocalDbCentresRepository>(),
                                                                       preferences);
}

QCoro::Task<QList<CentreVm>> CentresRepositoryImpl::fetchCentres()
{
    return fetch(m_state);
}

QCoro::Task<QList<CentreVm>> CentresRepositoryImpl::fetch(std::shared_ptr<State> state)
{
    const qint64 startedAt = Clock::nowMs();
    if (state->memory && state->memoryAt && startedAt - *state->memoryAt < kTtlMs) {
        auto copy = *state->memory;
        co_return copy;
    }

    QList<CentreVm> result;
    if (std::optional<QList<CentreVm>> cached = readCache(state->prefs(), startedAt)) {
        result = std::move(*cached);
    } else {
        result = co_await state->mainApi->fetchCentres();
        if (result.isEmpty())
            result = co_await state->localDb->fetchCentres();
        if (result.isEmpty()) {
            state->memory = QList<CentreVm>();
            state->memoryAt = startedAt;
            co_return QList<CentreVm>();
        }
        writeCache(state->prefs(), result);
    }
    state->memory = result;
    state->memoryAt = startedAt;
    co_return result;
}

std::optional<QList<CentreVm>> CentresRepositoryImpl::readCache(Preferences &prefs, qint64 now)
{
    try {
        const std::optional<qint64> writtenAt = prefs.getInt(kCacheTimeKey);
        if (!writtenAt || now - *writtenAt >= kTtlMs)
            return std::nullopt;
        const QString text = prefs.getString(kCacheKey).value_or(QString());
        if (text.isEmpty())
            return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        QList<CentreVm> centres;
        for (const QJsonValue &entry : document.array()) {
            if (entry.isObject())
                centres.append(CentreVm::fromMap(entry.toObject()));
        }
        return centres;
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[centres] cache unreadable: ") + describeError(std::current_exception());
    }
    return std::nullopt;
}

void CentresRepositoryImpl::writeCache(Preferences &prefs, const QList<CentreVm> &centres)
{
    try {
        QVariantList maps;
        for (const CentreVm &centre : centres)
            maps.append(QVariant::fromValue(centre.toMap()));
        prefs.setString(kCacheKey, QString::fromUtf8(ordered_json::write(maps, 0)));
        prefs.setInt(kCacheTimeKey, Clock::nowMs());
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[centres] cache write failed: ") + describeError(std::current_exception());
    }
}
