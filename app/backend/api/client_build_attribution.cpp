/*
 * Builds the User-Agent text from the package information and keeps it for the life of the
 * instance. Both userAgent and cachedUserAgent go through startRead, which launches the read once
 * and shares its result. A failed read is logged and ends as none, so callers see no exception
 * from it.
 */
#include "backend/api/client_build_attribution.h"

#include "core/error_zone.h"
#include "core/logging.h"

#include <memory>

namespace {
// Created on first use and owned here. resetForTesting replaces the object, which ends every
// reference that instance() gave out before.
std::unique_ptr<ClientBuildAttribution> &attributionSlot()
{
    static std::unique_ptr<ClientBuildAttribution> s_instance;
    return s_instance;
}

QCoro::Task<PackageInfo> buildPackageInfo()
{
    co_return PackageInfo::fromBuild();
}

// Header-safe: only A-Z a-z 0-9 . _ + - survive, at most kMaxPartLength of them.
QString headerSafe(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.'
            || u == u'_' || u == u'+' || u == u'-';
        if (allowed)
            kept.append(c);
    }
    // The cut comes after the filter, so the limit counts kept characters only: "2.4.1 (beta)"
    // becomes "2.4.1beta".
    return kept.left(ClientBuildAttribution::kMaxPartLength);
}
} // namespace

ClientBuildAttribution::ClientBuildAttribution(Reader reader)
    : m_reader(reader ? std::move(reader) : Reader(&buildPackageInfo))
{
}

ClientBuildAttribution &ClientBuildAttribution::instance()
{
    if (!attributionSlot())
        attributionSlot() = std::make_unique<ClientBuildAttribution>();
    return *attributionSlot();
}

void ClientBuildAttribution::resetForTesting(Reader reader)
{
    attributionSlot() = std::make_unique<ClientBuildAttribution>(std::move(reader));
}

std::optional<QString> ClientBuildAttribution::userAgentFor(const PackageInfo &info)
{
    const QString version = headerSafe(info.version);
    const QString build = headerSafe(info.buildNumber);
    // Tested after cleaning, so a version such as "()" counts as empty too.
    if (version.isEmpty() || build.isEmpty())
        return std::nullopt;
    return QStringLiteral("Kestrova/%1+%2 (%3; %4)").arg(version, build, info.platformName, info.buildMode);
}

SharedResult<std::optional<QString>> ClientBuildAttribution::startRead()
{
    // m_read is filled before the launch, so a reader that finishes at once already has a result
    // to feed. It is not cleared afterwards: a failed read stays none and is not repeated.
    if (!m_read) {
        m_read.emplace();
        ErrorZone::launch(feedSharedResult(read(m_reader), *m_read));
    }
    return *m_read;
}

// Static, with the reader by value, so the running read does not depend on the instance.
QCoro::Task<std::optional<QString>> ClientBuildAttribution::read(Reader reader)
{
    try {
        co_return userAgentFor(co_await reader());
    } catch (const std::exception &error) {
        qCWarning(lcSync).noquote() << "[api] build attribution unavailable:" << error.what();
    } catch (...) {
        qCWarning(lcSync).noquote() << "[api] build attribution unavailable";
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClientBuildAttribution::awaitRead(SharedResult<std::optional<QString>> result)
{
    co_return co_await result;
}

QCoro::Task<std::optional<QString>> ClientBuildAttribution::userAgent()
{
    return awaitRead(startRead());
}

std::optional<QString> ClientBuildAttribution::cachedUserAgent()
{
    // A reader that finishes without suspending gives its value on this very call.
    const SharedResult<std::optional<QString>> pending = startRead();
    return pending.isDone() ? pending.get() : std::nullopt;
}
