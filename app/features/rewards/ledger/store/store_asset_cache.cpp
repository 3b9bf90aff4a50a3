/*
 * Turns the address of a store picture into the path of a local file whose SHA-256 equals the
 * digest in that address. resolve() checks the address and joins a load already running for it,
 * load() waits for a slot, and loadInSlot() looks in the folder, then downloads, verifies and
 * writes. Disk work runs on pool threads, and a failed load comes out as an empty result. The
 * running loads and the slot count are used without a lock, so calls must come from one thread.
 */
#include "features/rewards/ledger/store/store_asset_cache.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "core/pool_work.h"
#include "platform/http_client_codec.h"
#include "platform/http_types.h"
#include "platform/plain_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

// Holds the one instance. resetForTesting() replaces it, so a reference taken from instance()
// earlier dangles afterwards.
std::unique_ptr<StoreAssetCache> &cacheSlot()
{
    static std::unique_ptr<StoreAssetCache> s_cache;
    return s_cache;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Lets an https address without a port equal one that states 443. -1 is also what QUrl::port()
// gives for no port.
int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

// What the folder says before any download.
struct FolderCheck
{
    std::optional<QString> file;
    bool full = false;
};

// Blocks on the disk, so it belongs on the pool. An existing file is hashed again at each check,
// and a damaged one is removed before the sizes are added up.
FolderCheck checkFolder(const QString &folder, const QString &target, const QString &digest)
{
    if (!QDir().mkpath(folder))
        throw AppException(QStringLiteral("Cannot create the store artwork folder"));
    const QFileInfo existing(target);
    if (existing.exists()) {
        bool intact = false;
        if (existing.isFile() && !existing.isSymLink() && existing.size() <= StoreAssetCache::kMaxFileBytes) {
            QFile file(target);
            if (file.open(QIODevice::ReadOnly))
                intact = sha256Hex(file.readAll()) == digest;
        }
        if (intact)
            return {target, false};
        QFile::remove(target);
    }
    qint64 used = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files)
        used += info.size();
    // The size of the download is not known yet, so full means that a file of the largest allowed
    // size would not fit. Intact files were returned above, so a full folder still serves them.
    return {std::nullopt, used + StoreAssetCache::kMaxFileBytes > StoreAssetCache::kMaxFolderBytes};
}

// Writes the verified bytes beside the target, then renames them into place.
std::optional<QString> writeArtwork(const QString &target, const QByteArray &bytes)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The time keeps part names apart, and sharing the target's folder keeps the rename on one
    // file system.
    const QString part = target + QLatin1Char('.') + QString::number(micros.count()) + QStringLiteral(".part");
    QFile file(part);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
                         && file.flush();
    file.close();
    // QFile::rename() does not overwrite, so an old target has to go first. After a failed write
    // the tests stop early and leave it alone.
    if (!written || (QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(part, target)) {
        QFile::remove(part);
        return std::nullopt;
    }
    QFile::remove(part);
    return target;
}

QCoro::Task<QByteArray> downloadArtwork(QUrl address)
{
    HttpRequestOptions request;
    request.method = "GET";
    request.path = address.toString(QUrl::FullyEncoded);
    // The address was checked beforehand, but a redirect target would not be. A 302 therefore ends
    // at the status test below.
    request.followRedirects = false;
    request.connectTimeout = StoreAssetCache::kTimeLimit;
    request.totalTimeout = StoreAssetCache::kTimeLimit;
    request.maxResponseBytes = StoreAssetCache::kMaxFileBytes;
    request.responseType = HttpResponseType::bytes;
    request.validateStatus = [](int) { return true; };
    PlainHttpClient client;
    HttpResponse response;
    try {
        response = co_await client.send(request);
    } catch (const HttpException &error) {
        client.close();
        if (error.kind() == HttpErrorKind::tooLarge)
            throw FormatException(QStringLiteral("Artwork size limit"));
        throw;
    }
    client.close();
    const QString length = response.headers.value(QStringLiteral("Content-Length")).trimmed();
    bool lengthRead = true;
    // A missing length counts as 0 and passes; the body's real size is tested separately below.
    const qint64 declared = length.isEmpty() ? 0 : length.toLongLong(&lengthRead);
    const QString mediaType =
        response.headers.value(QStringLiteral("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const bool knownType = mediaType == QLatin1String("image/png") || mediaType == QLatin1String("image/jpeg")
                           || mediaType == QLatin1String("image/webp");
    if (response.statusCode != 200 || !lengthRead || declared < 0 || declared > StoreAssetCache::kMaxFileBytes || !knownType)
        throw FormatException(QStringLiteral("Unusable artwork"));
    if (response.body.size() > StoreAssetCache::kMaxFileBytes)
        throw FormatException(QStringLiteral("Artwork size limit"));
    co_return response.body;
}

} // namespace

// An empty function is replaced by defaultFolder, so m_folder can be called without a test.
StoreAssetCache::StoreAssetCache(FolderProvider folder) : m_folder(folder ? std::move(folder) : FolderProvider(&defaultFolder)) {}

StoreAssetCache &StoreAssetCache::instance()
{
    std::unique_ptr<StoreAssetCache> &cache = cacheSlot();
    if (!cache)
        cache.reset(new StoreAssetCache({}));
    return *cache;
}

void StoreAssetCache::resetForTesting(FolderProvider folder)
{
    cacheSlot().reset(new StoreAssetCache(std::move(folder)));
}

QString StoreAssetCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("store-artwork-v1"));
}

std::optional<QUrl> StoreAssetCache::trustedUri(const QString &text)
{
    static const QRegularExpression path(
        QRegularExpression::anchoredPattern(QStringLiteral("/store/assets/[a-f0-9]{64}\\.(png|jpeg|webp)")));
    const QUrl address(text, QUrl::StrictMode);
    const QUrl origin(AppConfig::cloudApiOrigin(), QUrl::StrictMode);
    if (!address.isValid() || !origin.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        return std::nullopt;
    if (address.scheme() != origin.scheme() || address.host() != origin.host()
        || address.port(defaultPort(address.scheme())) != origin.port(defaultPort(origin.scheme())))
        return std::nullopt;
    // The '@' test also catches an empty user part, for which userInfo() is empty.
    if (!address.userInfo().isEmpty() || text.contains(QLatin1Char('@')) || address.hasQuery() || address.hasFragment())
        return std::nullopt;
    if (!path.match(address.path(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    return address;
}

QCoro::Task<std::optional<QString>> StoreAssetCache::resolve(QString artwork)
{
    const std::optional<QUrl> address = trustedUri(artwork);
    if (!address)
        co_return std::nullopt;
    auto found = m_inFlight.constFind(artwork);
    if (found != m_inFlight.cend()) {
        // A copy, because the first caller removes the entry before it completes the result.
        const SharedResult<std::optional<QString>> shared = *found;
        co_return co_await shared;
    }
    SharedResult<std::optional<QString>> shared;
    // Entered before the first co_await, so a second call for the same text finds it.
    m_inFlight.insert(artwork, shared);
    const std::optional<QString> result = co_await load(*address);
    // Once the entry is gone, a later call starts afresh, so a failure is not remembered.
    m_inFlight.remove(artwork);
    shared.complete(result);
    co_return result;
}

// Catches what the load throws so that releaseSlot() is still reached; otherwise the slot would
// stay taken.
QCoro::Task<std::optional<QString>> StoreAssetCache::load(QUrl address)
{
    co_await takeSlot();
    std::optional<QString> result;
    try {
        result = co_await loadInSlot(std::move(address));
    } catch (const std::exception &error) {
        qCDebug(lcArcadeData) << "Store artwork not loaded:" << error.what();
    }
    releaseSlot();
    co_return result;
}

QCoro::Task<std::optional<QString>> StoreAssetCache::loadInSlot(QUrl address)
{
    const QString folder = m_folder();
    if (folder.isEmpty())
        co_return std::nullopt;
    // The file name in the path gives the digest and extension. The local name hashes the whole
    // address instead, so one digest as .png and as .webp makes two files.
    const QString path = address.path(QUrl::FullyEncoded);
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString digest = fileName.section(QLatin1Char('.'), 0, 0);
    const QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
    const QString target =
        QDir(folder).filePath(sha256Hex(address.toString(QUrl::FullyEncoded).toUtf8()) + QLatin1Char('.') + extension);

    const FolderCheck check =
        co_await runOnPool<FolderCheck>([folder, target, digest] { return checkFolder(folder, target, digest); });
    if (check.file)
        co_return check.file;
    if (check.full)
        co_return std::nullopt;
    const QByteArray bytes = co_await downloadArtwork(address);
    if (bytes.isEmpty() || sha256Hex(bytes) != digest)
        co_return std::nullopt;
    co_return co_await runOnPool<std::optional<QString>>([target, bytes] { return writeArtwork(target, bytes); });
}

// A woken load does not raise m_running, since releaseSlot() hands over a slot that is already
// counted. Waiting loads are served in order of arrival.
QCoro::Task<> StoreAssetCache::takeSlot()
{
    if (m_running < kMaxLoads) {
        ++m_running;
        co_return;
    }
    SharedResult<> turn;
    m_waiting.append(turn);
    co_await turn;
}

void StoreAssetCache::releaseSlot()
{
    // The slot passes straight to the first waiting load, so the count stays.
    if (!m_waiting.isEmpty())
        m_waiting.takeFirst().complete();
    else
        --m_running;
}

// Scales down but never up: 300 x 200 at width 100 gives 200 * 100 / 300 = 66.7, rounded up to 67.
// A width of 0 or less keeps the full size, and an unreadable file gives a null image.
QCoro::Task<QImage> StoreAssetCache::decodeFile(QString path, int decodeWidth)
{
    co_return co_await runOnPool<QImage>([path, decodeWidth] {
        QImageReader reader(path);
        const QSize full = reader.size();
        if (full.isValid() && decodeWidth > 0 && full.width() > decodeWidth)
            reader.setScaledSize(
                QSize(decodeWidth, std::max(1, int(std::ceil(qreal(full.height()) * decodeWidth / full.width())))));
        return reader.read();
    });
}
