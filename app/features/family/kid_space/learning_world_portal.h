#pragma once

#include "kit/family/family_home_records.h"
#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

// A provider's round mark: a dark circle ringed in the colour (lit in lime, glowing and named
// "provider-logo-attention" when something new waits) holding the provider's logo when its address
// is usable and the picture arrives and decodes, else the fallback (the app's logo for the
// franchise's own tenant, a school icon otherwise). Logos come over the network only, through a
// plain client that sends no credential, and at most kMaxLogoBytes of them. Announced as one image.
class LearningProviderMark : public QLabel
{
    Q_OBJECT
public:
    LearningProviderMark(const LearningProviderIdentity &identity, int size, const QColor &colour, bool attention,
                         QWidget *parent = nullptr);

    static constexpr qint64 kMaxLogoBytes = 1024 * 1024;
    static constexpr QRgb kAttention = ZoriColour::portalAttention;
    static const QString kFranchiseTenant;

    bool isLit() const { return m_attention; }
    // Whether the logo arrived and replaced the fallback.
    bool showsLogo() const { return m_showsLogo; }
    // The app's logo (the franchise's fallback) is shown.
    bool showsAppLogo() const { return m_showsAppLogo; }
    QColor ringColour() const;
    qreal ringWidth() const { return m_attention ? 3 : 2; }
    // An https address with a host and no user part; anything else is never fetched.
    static bool usableLogoAddress(const QString &address);
    // The logo from its bytes, decoded `width` wide keeping its shape, or a null image: more than
    // kMaxLogoBytes, not a picture, or a picture larger than 2048 x 2048.
    static QImage decodeLogo(const QByteArray &bytes, int width = 0);
    // "<provider>, <centre>" or the centre alone.
    static QString spokenName(const LearningProviderIdentity &identity);

Q_SIGNALS:
    // The logo request ended (with a logo or with the fallback kept).
    void logoSettled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetchLogo(QString address);
    void showFallback(const LearningProviderIdentity &identity);
    void showPicture(const QImage &picture);
    int decodeWidth() const;

    QColor m_colour;
    bool m_attention;
    bool m_showsLogo = false;
    bool m_showsAppLogo = false;
};

// The mark of a world: its provider's mark, or one named by the world's title and logo.
class WorldMark : public LearningProviderMark
{
    Q_OBJECT
public:
    WorldMark(const LearningWorld &world, int size, QWidget *parent = nullptr);

    static LearningProviderIdentity identityOf(const LearningWorld &world);
};

// Whether a tap may still open or run something of a world shown at `revision`: the revision is
// unchanged and the session is settled.
bool learningWorldTapAllowed(int revision);

// The worlds reduced to one per key: the first occurrence keeps its place, the last gives the record.
QList<LearningWorld> distinctLearningWorlds(const QList<LearningWorld> &worlds);

// The learning worlds as round bubbles ("world-<key>"), each opening its world's page.
class LearningWorldBubbles : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBubbleSize = 88;
    static constexpr int kMarkSize = 72;
    static constexpr int kCellWidth = 160;

    explicit LearningWorldBubbles(const QList<LearningWorld> &worlds, QWidget *parent = nullptr);

    // The provider's name (when set and unlike the title) and the status, joined by " · ".
    static QString bubbleLine(const LearningWorld &world);

private:
    void open(const LearningWorld &world);

    const int m_revision;
};

// The "Vuvivovo Dereds" section of the parent's home: the worlds, or a panel when none is
// connected, and the link that connects one. After a change of account only a line to reopen.
class LearningWorldPortal : public QWidget
{
    Q_OBJECT
public:
    LearningWorldPortal(QList<LearningWorld> worlds, FamilyAction connect, QWidget *parent = nullptr);

private:
    void rebuild();

    QString m_language;
    QList<LearningWorld> m_worlds;
    FamilyAction m_connect;
    const int m_revision;
    QVBoxLayout *m_column;
};
