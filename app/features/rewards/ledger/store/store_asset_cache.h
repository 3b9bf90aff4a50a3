#pragma once

#include "core/async.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// Verified store pictures on disk. Only content-addressed pictures of the cloud API
// ("/store/assets/<sha-256>.<png|jpeg|webp>") are fetched, without redirects, and a picture is
// used only when its bytes hash to the digest in its address. Files are named by a digest, never
// by the address's text, and appear under their final name only by a rename. Loads of one address
// share one run; at most two run at once, the others wait in arrival order. The folder never
// grows past 256 MiB: once full nothing more is downloaded (nothing is evicted).
class StoreAssetCache
{
public:
    using FolderProvider = std::function<QString()>;

    static constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxFolderBytes = 256LL * 1024 * 1024;
    static constexpr int kMaxLoads = 2;
    static constexpr std::chrono::milliseconds kTimeLimit{12000};

    // The one cache of the run.
    static StoreAssetCache &instance();
    // Tests: a fresh cache over another folder (none: the default folder).
    static void resetForTesting(FolderProvider folder = {});

    // "store-artwork-v1" in the application data folder.
    static QString defaultFolder();
    // The address when `text` is a trusted store picture: the cloud API's scheme, host and port,
    // no user info, query or fragment (an empty one counts), and the content-addressed path.
    static std::optional<QUrl> trustedUri(const QString &text);

    // The verified file of a trusted picture, downloaded when needed; none for any other text and
    // on every failure. Never raises.
    QCoro::Task<std::optional<QString>> resolve(QString artwork);

    // The picture of a file decoded off the GUI thread, at most `decodeWidth` pixels wide (aspect
    // kept); null when it does not decode.
    static QCoro::Task<QImage> decodeFile(QString path, int decodeWidth);

    // Loads running now (0 … 2) and loads waiting for a slot.
    int runningLoads() const { return m_running; }
    qsizetype waitingLoads() const { return m_waiting.size(); }

private:
    explicit StoreAssetCache(FolderProvider folder);

    QCoro::Task<std::optional<QString>> load(QUrl address);
    QCoro::Task<std::optional<QString>> loadInSlot(QUrl address);
    QCoro::Task<> takeSlot();
    void releaseSlot();

    FolderProvider m_folder;
    QHash<QString, SharedResult<std::optional<QString>>> m_inFlight;
    int m_running = 0;
    QList<SharedResult<>> m_waiting;
};
