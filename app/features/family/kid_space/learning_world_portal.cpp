/*
 * Shows a child's learning worlds as tappable bubbles, each with a round provider mark, and a
 * button to connect another. The portal drops duplicate worlds once, then rebuild() fills its
 * column from that list whenever the language or the session revision changes. Each mark draws a
 * local fallback straight away and replaces it if its logo can be fetched and decoded. Portal and
 * bubbles both remember the session revision they were made under; after a change the portal shows
 * only a notice and a tap opens nothing.
 */
#include "features/family/kid_space/learning_world_portal.h"

#include "core/error_zone.h"
#include "kit/family/family_layout_reset.h"
#include "kit/family/family_picture.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/http_client_codec.h"
#include "platform/plain_http_client.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"

#include <QBuffer>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

const QString LearningProviderMark::kFranchiseTenant = QStringLiteral("yarla-halvery");

LearningProviderMark::LearningProviderMark(const LearningProviderIdentity &identity, int size, const QColor &colour,
                                           bool attention, QWidget *parent)
    : QLabel(parent)
    , m_colour(colour)
    , m_attention(attention)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Has to come before showFallback(), which works out its picture sizes from width().
    setFixedSize(size, size);
    setAccessibleName(spokenName(identity));
    if (attention)
    {
        setObjectName(QStringLiteral("provider-logo-attention"));
        auto *glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(QColor::fromRgba(kAttention));
        glow->setBlurRadius(18);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }
    // The fallback goes up first, so the mark has a picture while the logo loads and keeps it if
    // the logo never comes.
    showFallback(identity);
    if (usableLogoAddress(identity.logoAddress))
        ErrorZone::launch(fetchLogo(identity.logoAddress.trimmed()), this);
}

QString LearningProviderMark::spokenName(const LearningProviderIdentity &identity)
{
    const QString provider = identity.providerName.trimmed();
    // Provider "North" with display name "Maths" is spoken as "North, Maths"; a blank provider
    // leaves "Maths".
    return provider.isEmpty() ? identity.displayName() : provider + QStringLiteral(", ") + identity.displayName();
}

QColor LearningProviderMark::ringColour() const
{
    if (m_attention)
        return QColor::fromRgba(kAttention);
    QColor ring = m_colour;
    // Scales the colour's own alpha: an opaque colour ends at 0.7, one at 0.5 ends at 0.35.
    ring.setAlphaF(0.7f * ring.alphaF());
    return ring;
}

int LearningProviderMark::decodeWidth() const
{
    // In device pixels, rounded up: 45 wide at a ratio of 1.5 is 67.5, so 68.
    return int(std::ceil(width() * devicePixelRatioF()));
}

QImage LearningProviderMark::decodeLogo(const QByteArray &bytes, int width)
{
    if (bytes.isEmpty() || bytes.size() > kMaxLogoBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is asked for before any pixels are decoded, so an oversized picture is refused
    // without the memory for it. 2048 on a side still passes; a format that reports no size does
    // not.
    if (!size.isValid() || size.width() > 2048 || size.height() > 2048)
        return QImage();
    // Keeps the proportions: 400 by 100 at width 60 becomes 60 by 15. The height never falls below
    // 1, so a very flat picture remains valid.
    if (width > 0 && size.width() > 0)
        reader.setScaledSize(QSize(width, std::max(1, int(std::ceil(qreal(size.height()) * width / size.width())))));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

void LearningProviderMark::showPicture(const QImage &picture)
{
    const qreal ratio = devicePixelRatioF();
    const int side = decodeWidth();
    QPixmap round(side, side);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Leaves room for the ring and a gap of 2, in device pixels: with a ring of 3 at ratio 2 the
    // margin is 6 + 4 = 10, so a side of 96 leaves a circle 76 across.
    const qreal margin = 2 * ratio + ringWidth() * ratio;
    const QRectF inner(margin, margin, side - 2 * margin, side - 2 * margin);
    QPainterPath clip;
    clip.addEllipse(inner);
    painter.setClipPath(clip);
    // Contained: the whole picture inside the circle's square, centred.
    QSizeF fitted = QSizeF(picture.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    // A 200 by 100 picture in a square of 76 is drawn 76 by 38, with 19 free above and below.
    const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, picture);
    painter.end();
    // Set only after painting, so the drawing above works in plain device pixels and the label
    // shows the result at its logical size.
    round.setDevicePixelRatio(ratio);
    // Comes before setPixmap(), because setting a text on a QLabel clears its picture.
    setText(QString());
    setPixmap(round);
}

void LearningProviderMark::showFallback(const LearningProviderIdentity &identity)
{
    // The app's own logo stands in for this tenant. If it cannot be decoded, the code goes on to
    // the school icon.
    if (identity.tenantId == kFranchiseTenant)
    {
        const QImage logo = decodeLogo(AssetManifestCache::loadAsset(QStringLiteral("assets/png/logo.png")), decodeWidth());
        if (!logo.isNull())
        {
            showPicture(logo);
            m_showsAppLogo = true;
            return;
        }
    }
    // A mark 40 wide gets an icon of 22.
    const int iconSize = int(std::round(width() * 0.55));
    setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("school")), iconSize, m_colour, devicePixelRatioF()));
}

// `address` is taken by value, since the coroutine goes on after the caller's string is gone.
QCoro::Task<> LearningProviderMark::fetchLogo(QString address)
{
    const QPointer<LearningProviderMark> self(this);
    QByteArray bytes;
    try
    {
        PlainHttpClient client;
        HttpRequestOptions request = HttpRequestOptions::plain("GET", address, {});
        request.maxResponseBytes = kMaxLogoBytes;
        request.responseType = HttpResponseType::bytes;
        // Only the address that passed usableLogoAddress() is asked. A redirect answer is outside
        // 200 to 299, so it leaves `bytes` empty and the fallback in place.
        request.followRedirects = false;
        request.totalTimeout = std::chrono::seconds(15);
        const HttpResponse answer = co_await client.send(std::move(request));
        if (answer.statusCode >= 200 && answer.statusCode < 300)
            bytes = answer.body;
    }
    catch (const std::exception &)
    {
        // The fallback stays.
    }
    // The mark may have been deleted during the request, for example by a rebuild of the portal,
    // so no member is touched before this test.
    if (!self)
        co_return;
    const QImage logo = decodeLogo(bytes, decodeWidth());
    if (!logo.isNull())
    {
        showPicture(logo);
        m_showsLogo = true;
        m_showsAppLogo = false;
    }
    // Sent after success and failure alike, but not when the address was unusable, since no fetch
    // starts then.
    Q_EMIT logoSettled();
}

bool LearningProviderMark::usableLogoAddress(const QString &address)
{
    // Strict mode rejects a malformed address where the default mode would try to repair it. An
    // empty address fails as well.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

void LearningProviderMark::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = ringWidth();
    // A pen is centred on its path, so insetting by half its width keeps the whole ring inside the
    // widget: a ring of 4 is inset by 2.
    const QRectF frame = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    painter.setBrush(QColor::fromRgba(ZoriColour::portalWell));
    painter.setPen(QPen(ringColour(), ring));
    painter.drawEllipse(frame);
    // Has to end before QLabel::paintEvent() starts its own painter on the same widget. The label
    // then draws the picture over the well.
    painter.end();
    QLabel::paintEvent(event);
}

LearningProviderIdentity WorldMark::identityOf(const LearningWorld &world)
{
    if (world.provider)
        return *world.provider;
    return LearningProviderIdentity{QString(), QString(), world.name, world.logoAddress};
}

WorldMark::WorldMark(const LearningWorld &world, int size, QWidget *parent)
    : LearningProviderMark(identityOf(world), size, world.accent, world.needsAttention, parent)
{
}

bool learningWorldTapAllowed(int revision)
{
    // `revision` is the one the caller was built under, so a tap on a bubble from an earlier
    // session is refused, as is one while the session is unsteady.
    return SessionScopeChanges::revision() == revision && SessionScopeChanges::steady();
}

QList<LearningWorld> distinctLearningWorlds(const QList<LearningWorld> &worlds)
{
    QList<LearningWorld> result;
    QHash<QString, qsizetype> places;
    for (const LearningWorld &world : worlds)
    {
        const auto place = places.constFind(world.key);
        // A repeated key keeps its first place but takes the later data: A, B, A2 with A and A2
        // sharing a key becomes A2, B.
        if (place != places.constEnd())
        {
            result[*place] = world;
            continue;
        }
        places.insert(world.key, result.size());
        result.append(world);
    }
    return result;
}

QString LearningWorldBubbles::bubbleLine(const LearningWorld &world)
{
    QStringList parts;
    // A provider named like the world would only repeat the title. World "Maths" from provider
    // "North" with status "New" reads "North · New"; with neither part the line is empty.
    if (world.provider && !world.provider->providerName.isEmpty() && world.provider->providerName != world.name)
        parts.append(world.provider->providerName);
    if (!world.status.isEmpty())
        parts.append(world.status);
    return parts.join(QStringLiteral(" · "));
}

LearningWorldBubbles::LearningWorldBubbles(const QList<LearningWorld> &worlds, QWidget *parent)
    : QWidget(parent)
    , m_revision(SessionScopeChanges::revision())
{
    const KestrovaCopy copy = KestrovaCopy::of(parent);
    QList<QWidget *> bubbles;
    for (const LearningWorld &world : worlds)
    {
        FamilyBubble::Options options;
        options.subtitle = bubbleLine(world);
        options.accent = world.accent;
        options.size = kBubbleSize;
        options.attention = world.needsAttention;
        options.attentionLabel = copy.text(QStringLiteral("provider.update"));
        options.leading = [world](QWidget *owner) -> QWidget * { return new WorldMark(world, kMarkSize, owner); };
        // `world` is copied into the callback, because a tap comes long after the loop and the
        // caller's list may be gone.
        options.onTap = [this, world] { open(world); };
        auto *bubble = new FamilyBubble(world.name, zoriIcon(QStringLiteral("school")), options);
        bubble->setObjectName(QStringLiteral("world-") + world.key);
        bubbles.append(bubble);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new FamilyBubbleGroup(bubbles, kCellWidth, this));
}

void LearningWorldBubbles::open(const LearningWorld &world)
{
    if (!learningWorldTapAllowed(m_revision))
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Launched on the navigator and not on this widget, which a rebuild of the portal can replace
    // while the pushed page is open.
    ErrorZone::launch(navigator->push(new LearningWorldScreen(world)), navigator);
}

LearningWorldPortal::LearningWorldPortal(QList<LearningWorld> worlds, FamilyAction connect, QWidget *parent)
    : QWidget(parent)
    , m_worlds(distinctLearningWorlds(worlds))
    , m_connect(std::move(connect))
    , m_revision(SessionScopeChanges::revision())
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Written with QObject:: because the constructor's own parameter `connect` hides the member
    // function of that name.
    QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                     &LearningWorldPortal::rebuild);
    rebuild();
    LanguageReread::watch(this, [this] {
        // rebuild() records the language it used, so a notification that leaves the language as it
        // was does not rebuild the column.
        if (KestrovaCopy::of(this).language() != m_language)
            rebuild();
    });
}

void LearningWorldPortal::rebuild()
{
    resetFamilyLayout(m_column);
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_language = copy.language();
    // m_revision is never updated, so the portal does not pick up a new session by itself: the
    // worlds and the connect button stay away until a new portal is made.
    if (SessionScopeChanges::revision() != m_revision)
    {
        m_column->addWidget(plainLabel(copy.text(QStringLiteral("worlds.changed")), this));
        return;
    }
    m_column->addWidget(new ZoriSection(copy.text(QStringLiteral("worlds")), QString(), {}, this));
    m_column->addWidget(learningWorldMutedLabel(copy.text(QStringLiteral("worlds.description")), this));
    m_column->addSpacing(16);
    if (m_worlds.isEmpty())
        m_column->addWidget(new ZoriEmpty(copy.text(QStringLiteral("worlds.empty")),
                                          copy.text(QStringLiteral("worlds.directory")), zoriIcon(QStringLiteral("globe")),
                                          this));
    else
        m_column->addWidget(new LearningWorldBubbles(m_worlds, this));
    m_column->addSpacing(8);
    auto *connectButton = new QPushButton(copy.text(QStringLiteral("worlds.connect")), this);
    connectButton->setObjectName(QStringLiteral("worlds-connect"));
    connectButton->setFlat(true);
    connectButton->setIcon(zoriIcon(QStringLiteral("link")));
    QObject::connect(connectButton, &QPushButton::clicked, this, [this] {
        if (m_connect)
            m_connect();
    });
    m_column->addWidget(connectButton, 0, Qt::AlignLeft);
}
