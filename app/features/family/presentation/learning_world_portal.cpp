/*
 * Draws the round provider marks and builds the learning-worlds part of the parent's home. A mark
 * shows an initial at once, then a coroutine started in its constructor may put a downloaded
 * picture in its place. The portal keeps the list of worlds and rebuilds its whole column on a
 * language change or a session revision signal. Each rebuild compares the session revision with
 * the one stored at construction before it adds any worlds, so a portal made for one session does
 * not go on listing them in the next.
 */
#include "features/family/presentation/learning_world_portal.h"

#include "core/error_zone.h"
#include "features/family/presentation/kit/family_layout_reset.h"
#include "features/family/presentation/kit/family_views.h"
#include "platform/http_client_codec.h"
#include "platform/plain_http_client.h"
#include "features/family/zori/zori_icons.h"
#include "features/family/zori/zori_views.h"
#include "session/session_scope_changes.h"
#include "ui/kestrova_copy.h"
#include "ui/kestrova_language_scope.h"
#include "ui/plain_label.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QPainterPath>
#include <QPointer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

LearningProviderMark::LearningProviderMark(const LearningProviderIdentity &identity, int size, const QColor &colour,
                                           bool attention, QWidget *parent)
    : QLabel(parent)
    , m_colour(colour)
    , m_attention(attention)
{
    // Provider names are data, so the label must not interpret them as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFixedSize(size, size);
    const QString name = identity.displayName();
    // The initial goes in before the fetch starts, so the mark has content during the wait and
    // after a failure: "maple" gives "M", an empty name gives no text.
    setText(name.isEmpty() ? QString() : name.left(1).toUpper());
    setAccessibleName(name);
    if (attention)
        setObjectName(QStringLiteral("provider-logo-attention"));
    // The check trims the address itself, so the fetch must get the trimmed form too.
    if (usableLogoAddress(identity.logoAddress))
        ErrorZone::launch(fetchLogo(identity.logoAddress.trimmed()), this);
}

QImage LearningProviderMark::decodeLogo(const QByteArray &bytes)
{
    // The request carries the same limit, but this static method can be called with bytes from
    // elsewhere and so checks again.
    if (bytes.isEmpty() || bytes.size() > kMaxLogoBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size comes from the image header, before the pixels are decoded. A small compressed file
    // can unpack to a huge picture; 2048 x 2048 at four bytes a pixel is already 16 MiB. A format
    // that cannot tell its size in advance is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 2048 || size.height() > 2048)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

// The address is taken by value because the coroutine outlives the caller's string.
QCoro::Task<> LearningProviderMark::fetchLogo(QString address)
{
    // The mark may be destroyed while the request is pending, so members are touched only after
    // this pointer is checked again.
    const QPointer<LearningProviderMark> self(this);
    QByteArray bytes;
    try
    {
        PlainHttpClient client;
        HttpRequestOptions request = HttpRequestOptions::plain("GET", address, {});
        request.maxResponseBytes = kMaxLogoBytes;
        request.responseType = HttpResponseType::bytes;
        // Only the first address went through usableLogoAddress, so redirects are not followed; a
        // 3xx answer falls outside 200 to 299 and the initial stays.
        request.followRedirects = false;
        request.totalTimeout = std::chrono::seconds(15);
        const HttpResponse answer = co_await client.send(std::move(request));
        if (answer.statusCode >= 200 && answer.statusCode < 300)
            bytes = answer.body;
    }
    catch (const std::exception &)
    {
        // The initial stays.
    }
    if (!self)
        co_return;
    // A failed request leaves bytes empty, which decodes to a null image, so failure and a bad
    // picture share one path.
    const QImage logo = decodeLogo(bytes);
    if (!logo.isNull())
    {
        // The constructor fixed the widget to a square, so the width serves for both sides.
        const int side = width();
        QPixmap round(side, side);
        round.fill(Qt::transparent);
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The inset of 2 leaves room for the ring that paintEvent draws: a mark of 40 gets a
        // picture 36 across.
        clip.addEllipse(QRectF(2, 2, side - 4, side - 4));
        painter.setClipPath(clip);
        painter.drawImage(QRect(2, 2, side - 4, side - 4),
                          logo.scaled(side - 4, side - 4, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // Painting must end before the pixmap is handed to the label.
        painter.end();
        setText(QString());
        setPixmap(round);
        m_showsLogo = true;
    }
    // Sent for success and failure alike, but not when the mark has gone.
    Q_EMIT logoSettled();
}

bool LearningProviderMark::usableLogoAddress(const QString &address)
{
    // Strict parsing rejects malformed text instead of repairing it. QUrl lower-cases the scheme,
    // so one comparison is enough.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

// Paints the disc and ring first, then lets QLabel draw the initial or the logo on top.
void LearningProviderMark::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the widest pen, 3, so the stroke stays within the widget.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(m_attention ? QColor(0xFF, 0xC8, 0x3D) : m_colour, m_attention ? 3 : 1.5));
    painter.drawEllipse(frame);
    // QLabel opens its own painter on this widget, so this one has to be closed first.
    painter.end();
    QLabel::paintEvent(event);
}

LearningWorldBubbles::LearningWorldBubbles(const QList<LearningWorld> &worlds, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const LearningWorld &world : worlds)
    {
        auto *bubble = new QPushButton(world.name, this);
        bubble->setIcon(zoriIcon(QStringLiteral("school")));
        bubble->setToolTip(world.status);
        // The action is copied into the click handler, so the list passed in need not outlive the
        // constructor. A world without actions gets a disabled bubble.
        const FamilyAction open = world.actions.isEmpty() ? FamilyAction() : world.actions.first().action;
        bubble->setEnabled(bool(open));
        connect(bubble, &QPushButton::clicked, this, [open] {
            if (open)
                open();
        });
        row->addWidget(bubble);
    }
    row->addStretch(1);
}

LearningWorldPortal::LearningWorldPortal(QList<LearningWorld> worlds, FamilyAction connect, QWidget *parent)
    : QWidget(parent)
    , m_worlds(std::move(worlds))
    , m_connect(std::move(connect))
    , m_revision(SessionScopeChanges::revision())
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The qualified name is needed because the parameter called connect hides QObject::connect
    // here.
    QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                     &LearningWorldPortal::rebuild);
    rebuild();
}

void LearningWorldPortal::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

void LearningWorldPortal::rebuild()
{
    resetFamilyLayout(m_column);
    // Looked up on each rebuild, which is how a language change reaches the texts.
    const KestrovaCopy copy = KestrovaCopy::of(this);
    // m_revision is const, so this portal does not adopt a new session; showing worlds again takes
    // a new portal.
    if (SessionScopeChanges::revision() != m_revision)
    {
        m_column->addWidget(plainLabel(copy.text(QStringLiteral("worlds.changed")), this));
        return;
    }
    m_column->addWidget(new ZoriSection(copy.text(QStringLiteral("worlds")), QString(), {}, this));
    m_column->addWidget(plainLabel(copy.text(QStringLiteral("worlds.description")), this));
    if (m_worlds.isEmpty())
        m_column->addWidget(new FamilyEmpty(copy.text(QStringLiteral("worlds.empty")),
                                            copy.text(QStringLiteral("worlds.directory")), zoriIcon(QStringLiteral("globe")),
                                            this));
    else
        m_column->addWidget(new LearningWorldBubbles(m_worlds, this));
    auto *connectButton = new QPushButton(copy.text(QStringLiteral("worlds.connect")), this);
    connectButton->setIcon(zoriIcon(QStringLiteral("link")));
    QObject::connect(connectButton, &QPushButton::clicked, this, [this] {
        if (m_connect)
            m_connect();
    });
    m_column->addWidget(connectButton);
}
