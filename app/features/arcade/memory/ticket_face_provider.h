#pragma once

#include "features/arcade/memory/ticket_face.h"
#include "features/services/game_kit/engine/seeded_random.h"
#include "features/services/game_kit/rules/memory_level_config.h"

#include <QImage>
#include <QList>

#include <qcoro/qcorotask.h>

// Chooses the faces of one board and owns the pictures it makes for them. The same mode and
// seed give the same faces in the same order.
class TicketFaceProvider
{
public:
    static constexpr int kMaxFaces = 32;

    TicketFaceProvider(MemoryCardMode mode, qint64 seed);

    // The first `count` faces (at most 32). Letters: the 26 capitals shuffled, then "a", "b",
    // "d", "e", "g", "r". Pictures: the sheet's cells 0 to 25 shuffled, then its cells 26 on in
    // order. A sheet that cannot be built fails the call.
    QCoro::Task<QList<TicketFace>> pickFaces(int count);
    // The card back: Zode's picture at 256 pixels wide; a null picture when it cannot be read.
    QCoro::Task<QImage> loadBackImage();
    // Forgets every picture it made.
    void dispose();

    int ownedPictureCount() const { return int(m_owned.size()); }

    // The asset `path` decoded at `targetWidth` (height kept in proportion); null on any failure.
    static QImage decodeAsset(const QString &path, int targetWidth);

private:
    MemoryCardMode m_mode;
    SeededRandom m_random;
    QList<QImage> m_owned;
    QImage m_sheet;
};
