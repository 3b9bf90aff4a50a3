#pragma once

#include "features/rewards/ledger/zoralune_progress.h"

#include <QWidget>

class QLabel;
class StoreAssetImage;

// The picture of one discovery in a size × size box: its artwork when it has one, else (and when
// the picture does not load) a gold key, globe or sparkle.
class DiscoveryArt : public QWidget
{
    Q_OBJECT
public:
    DiscoveryArt(const ZoraluneRule &rule, int size, QWidget *parent = nullptr);

    // "🔑" for a key or key fragment, "🌐" for a world, "✨" otherwise.
    static QString iconFor(const ZoraluneRule &rule);
    // A store path ("/store/…") resolved against the cloud API's origin; a built-in one as it is.
    static QString resolveArtwork(const QString &artwork);

    QString icon() const { return m_icon; }
    // The picture's widget, or null when the rule has no artwork.
    StoreAssetImage *picture() const { return m_picture; }
    QLabel *iconLabel() const { return m_iconLabel; }

private:
    QString m_icon;
    StoreAssetImage *m_picture = nullptr;
    QLabel *m_iconLabel = nullptr;
};
