/*
 * Turns a mode and a seeded generator into a board's faces. Letter faces are made on the spot,
 * while picture faces share one sheet that pickFaces awaits from the atlas and keeps for later
 * calls. The atlas in turn decodes its own pictures through decodeAsset here.
 */
#include "features/arcade/memory/ticket_face_provider.h"

#include "features/arcade/memory/zoralune_memory_atlas.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

TicketFaceProvider::TicketFaceProvider(MemoryCardMode mode, qint64 seed) : m_mode(mode), m_random(seed) {}

QImage TicketFaceProvider::decodeAsset(const QString &path, int targetWidth)
{
    QByteArray bytes;
    try {
        bytes = AssetManifestCache::loadAsset(path);
    } catch (...) {
        return {};
    }
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize original = reader.size();
    // Scaling is requested before the read: 400 × 300 at width 256 gives height 192. The 64-bit
    // product avoids overflow, and the floor of 1 keeps very flat pictures from reaching height 0.
    if (original.isValid() && original.width() > 0 && targetWidth > 0)
        reader.setScaledSize(QSize(targetWidth, std::max(1, int(qint64(original.height()) * targetWidth / original.width()))));
    QImage image = reader.read();
    return image;
}

QCoro::Task<QList<TicketFace>> TicketFaceProvider::pickFaces(int count)
{
    QList<TicketFace> faces;
    if (m_mode == MemoryCardMode::letters) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const QString letter(QLatin1Char{c});
            faces.append(TicketFace{QStringLiteral("letter_") + letter, letter, {}, std::nullopt});
        }
        // Shuffling before the small letters are added keeps them last, so 28 faces are every
        // capital plus "a" and "b". Each call advances the generator, so a second call gives
        // another order.
        m_random.shuffle(faces);
        for (const char c : {'a', 'b', 'd', 'e', 'g', 'r'}) {
            const QString letter(QLatin1Char{c});
            faces.append(TicketFace{QStringLiteral("letter_") + letter, letter, {}, std::nullopt});
        }
    } else {
        // If the build throws, the sheet stays null and the next call tries again.
        if (m_sheet.isNull()) {
            m_sheet = co_await ZoraluneMemoryAtlas::build();
            m_owned.append(m_sheet);
        }
        const QStringList &labels = ZoraluneMemoryAtlas::labels();
        for (int i = 0; i < 26; ++i) {
            const QString id = QStringLiteral("assets/keyboard/") + QChar(u'a' + i) + QStringLiteral("_.png");
            faces.append(TicketFace{id, labels.at(i), m_sheet, ZoraluneMemoryAtlas::spriteRect(i)});
        }
        m_random.shuffle(faces);
        for (int j = 0; 26 + j < ZoraluneMemoryAtlas::kCells; ++j) {
            faces.append(TicketFace{QStringLiteral("fallback_") + QString::number(j), labels.at(26 + j), m_sheet,
                                    ZoraluneMemoryAtlas::spriteRect(26 + j)});
        }
    }
    // Out-of-range counts are clamped: -1 gives an empty list.
    co_return faces.mid(0, std::clamp(count, 0, kMaxFaces));
}

QCoro::Task<QImage> TicketFaceProvider::loadBackImage()
{
    const QImage back = decodeAsset(QStringLiteral("assets/images/zoralune/zode.png"), 256);
    if (!back.isNull())
        m_owned.append(back);
    co_return back;
}

void TicketFaceProvider::dispose()
{
    // Images are implicitly shared, so faces already handed out keep their pixels.
    m_owned.clear();
    m_sheet = QImage();
}
