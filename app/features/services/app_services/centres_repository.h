#pragma once

#include "data/models/centre_vm.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class GatewayTenantRepository;
class Preferences;

// The centres of the active tenant from the gateway; any failure gives [].
class MainApiCentresRepository
{
public:
    explicit MainApiCentresRepository(std::shared_ptr<GatewayTenantRepository> tenants);
    virtual ~MainApiCentresRepository();

    virtual QCoro::Task<QList<CentreVm>> fetchCentres();

private:
    static QCoro::Task<QList<CentreVm>> load(std::shared_ptr<GatewayTenantRepository> tenants);

    std::shared_ptr<GatewayTenantRepository> m_tenants;
};

// The device's own `franchises` rows, by name; any failure gives [].
class LocalDbCentresRepository
{
public:
    LocalDbCentresRepository();
    virtual ~LocalDbCentresRepository();

    virtual QCoro::Task<QList<CentreVm>> fetchCentres();

private:
    static QCoro::Task<QList<CentreVm>> load();
};

// The centres list screens look centres up in: kept in memory and in the preferences for 24 hours,
// else asked of the gateway, else of the local database. One instance serves the process.
class CentresRepositoryImpl
{
public:
    static constexpr qint64 kTtlMs = 24LL * 60 * 60 * 1000;
    static const QString kCacheKey;
    static const QString kCacheTimeKey;

    // A null `preferences`: the app's preferences; it must outlive the calls.
    CentresRepositoryImpl(std::shared_ptr<MainApiCentresRepository> mainApi, std::shared_ptr<LocalDbCentresRepository> localDb,
                          Preferences *preferences = nullptr);

    // Made on first use over a new gateway client, the active tenant store and the database.
    static CentresRepositoryImpl &instance();
    // Tests: a fresh instance over the given sources (null: the defaults), memory empty.
    static void resetForTesting(std::shared_ptr<MainApiCentresRepository> mainApi = nullptr,
                                std::shared_ptr<LocalDbCentresRepository> localDb = nullptr, Preferences *preferences = nullptr);

    // Never fails.
    QCoro::Task<QList<CentreVm>> fetchCentres();

private:
    struct State;
    static QCoro::Task<QList<CentreVm>> fetch(std::shared_ptr<State> state);
    static std::optional<QList<CentreVm>> readCache(Preferences &prefs, qint64 now);
    static void writeCache(Preferences &prefs, const QList<CentreVm> &centres);

    std::shared_ptr<State> m_state;
};
