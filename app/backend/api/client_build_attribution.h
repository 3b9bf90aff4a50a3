#pragma once

#include "core/async.h"
#include "platform/package_info.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The app's User-Agent for requests to its own cloud services ("Kestrova/2.4.1+57 (macOS; release)"),
// read once per process.
class ClientBuildAttribution
{
public:
    using Reader = std::function<QCoro::Task<PackageInfo>()>;

    static constexpr qsizetype kMaxPartLength = 48;

    // The build's own package information when no reader is given.
    explicit ClientBuildAttribution(Reader reader = {});

    static ClientBuildAttribution &instance();

    // Starts the one read on the first call; every caller shares it. None when the version or the
    // build number is empty, or the read failed.
    QCoro::Task<std::optional<QString>> userAgent();
    // Starts the read and gives what is known so far: none until it finished.
    std::optional<QString> cachedUserAgent();

    static std::optional<QString> userAgentFor(const PackageInfo &info);

    // Tests: a fresh process-wide instance over `reader`.
    static void resetForTesting(Reader reader = {});

private:
    SharedResult<std::optional<QString>> startRead();
    static QCoro::Task<std::optional<QString>> read(Reader reader);
    static QCoro::Task<std::optional<QString>> awaitRead(SharedResult<std::optional<QString>> result);

    Reader m_reader;
    std::optional<SharedResult<std::optional<QString>>> m_read;
};
