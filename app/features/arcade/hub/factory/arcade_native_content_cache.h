#pragma once

#include "features/arcade/hub/factory/arcade_native_content.h"
#include "features/arcade/hub/factory/factory_catalogue_api.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class NodeApiClient;

// The content factory's stage content for one player, with the last valid answer per stage
// selection kept in the player's journal for when the server cannot be reached.
class ArcadeNativeContentCache
{
public:
    static constexpr std::chrono::milliseconds kSendTimeout{8000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{8000};

    // A node API client of its own when none is given.
    explicit ArcadeNativeContentCache(ArcadePlatformStore journal, std::shared_ptr<NodeApiClient> client = {});

    // "arcade_content_" + the first 40 digits of the selection's digest.
    static QString recordName(const QVariantMap &selection);

    // Fresh content from the server, else the cached content re-checked against this selection,
    // else none. Access refusals (401, 403, 410) clear the cache and fail; a changed account fails
    // with SessionChangedError and caches nothing.
    QCoro::Task<std::optional<ArcadeNativeContent>> load(QVariantMap selection) const;

private:
    static QCoro::Task<std::optional<ArcadeNativeContent>> loadIn(ArcadePlatformStore journal, FactoryCatalogueApi api,
                                                                 QVariantMap selection);

    ArcadePlatformStore m_journal;
    FactoryCatalogueApi m_api;
};
