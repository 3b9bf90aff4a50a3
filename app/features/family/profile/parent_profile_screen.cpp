/*
 * Shows the parent's own profile: picture, parent ID, account facts and the choice of avatar. The
 * page is not updated in place; each changed() from the controller and each session revision
 * signal runs rebuild(), which clears the layout and builds it again from the controller's state.
 * Opening the screen loads the profile, and a tile click saves an avatar; both then pass the
 * picture's path to the caller's callback. The session and its revision are captured at
 * construction, and once they no longer hold, the page shrinks to its title and a message.
 */
#include "features/family/profile/parent_profile_screen.h"

#include "core/error_zone.h"
#include "kit/family/family_layout_reset.h"
#include "features/family/profile/parent_profile_controller.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/zori/zori_look.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/wrap_layout.h"

#include <QClipboard>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
std::optional<AppSession> currentSession()
{
    // There may be no manager yet; that counts as having no session.
    if (SessionManager *manager = SessionRuntime::manager())
        return manager->session();
    return std::nullopt;
}

// The frame's layout is always a QVBoxLayout, which the identity panel relies on when it casts
// layout().
QFrame *panel(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(frame);
    column->setSpacing(10);
    return frame;
}

// The colon turns the asset path into a Qt resource path. A missing picture is returned null
// without scaling; otherwise the proportions are kept, so 200 x 100 at size 120 becomes 120 x 60.
QPixmap avatarPixmap(const QString &assetPath, int size)
{
    QPixmap picture(QLatin1Char(':') + assetPath);
    return picture.isNull() ? picture : picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
} // namespace

// Starts from the selection of the previous page and fades to the present one. Tiles are made anew
// on each rebuild, so the old state has to be passed in.
ParentAvatarTile::ParentAvatarTile(const QString &id, bool current, bool wasCurrent, QWidget *parent)
    : QAbstractButton(parent), m_id(id), m_selection(wasCurrent ? 1 : 0)
{
    const QString label = parentAvatarLabel(id);
    setObjectName(QStringLiteral("parent-avatar-") + id);
    setText(label);
    setAccessibleName(QStringLiteral("Choose ") + label + QStringLiteral(" avatar"));
    setCheckable(true);
    setChecked(current);
    setCursor(Qt::PointingHandCursor);
    // Decoded at 180 wide, then cropped to fill the square with soft corners.
    QImageReader reader(QLatin1Char(':') + parentAvatarAsset(id));
    // Scaling while decoding avoids holding the full picture in memory: 720 x 960 is read as 180 x
    // 240. The lower limit of 1 keeps the height valid for very wide pictures. If the size cannot
    // be read in advance, the picture is decoded at full size.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0)
        reader.setScaledSize(QSize(kDecodeWidth, qMax(1, full.height() * kDecodeWidth / full.width())));
    const QImage decoded = reader.read();
    if (!decoded.isNull()) {
        const QImage filled = decoded.scaled(kPicture, kPicture, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Expanding made both sides at least kPicture, so the offsets are not negative and the
        // crop is taken from the middle.
        const QImage square = filled.copy((filled.width() - kPicture) / 2, (filled.height() - kPicture) / 2, kPicture, kPicture);
        QPixmap rounded(kPicture, kPicture);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, kPicture, kPicture), 18, 18);
        painter.setClipPath(clip);
        painter.drawImage(0, 0, square);
        m_picture = rounded;
    }
    const qreal target = current ? 1 : 0;
    // qFuzzyCompare is unreliable when a value is zero, so both sides are moved up by one: 0
    // against 1 is compared as 1 against 2 and fades, 1 against 1 as 2 against 2 and does not.
    if (!qFuzzyCompare(m_selection + 1, target + 1)) {
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(m_selection);
        fade->setEndValue(target);
        fade->setDuration(ZoriLook::motion(this));
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_selection = value.toReal();
            update();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        // With no motion wanted, the end state is set directly and does not depend on an animation
        // step. The animation can still be read here because DeleteWhenStopped deletes it later,
        // from the event loop.
        if (fade->duration() == 0)
            m_selection = target;
    }
}

// The picture with a border on both sides, then the gap and one line of text. paintEvent uses the
// same sums, so the two must change together.
QSize ParentAvatarTile::sizeHint() const
{
    const int side = kPicture + 2 * kBorder;
    return QSize(side, side + kGap + fontMetrics().height());
}

void ParentAvatarTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = kPicture + 2 * kBorder;
    const int left = (width() - side) / 2;
    if (!m_picture.isNull())
        painter.drawPixmap(left + kBorder, kBorder, m_picture);
    QColor border = QColor::fromRgba(kLime);
    // The selection value, 0 to 1, is the border's opacity; an unselected tile has a fully
    // transparent border.
    border.setAlphaF(float(m_selection));
    painter.setPen(QPen(border, kBorder));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so the rectangle is moved in by half a border to keep the
    // whole line inside the tile.
    painter.drawRoundedRect(QRectF(left + kBorder / 2.0, kBorder / 2.0, side - kBorder, side - kBorder), 20, 20);
    // The tile paints itself, so it has to pick the disabled colour on its own.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(0, side + kGap, width(), height() - side - kGap), Qt::AlignHCenter | Qt::AlignTop, text());
}

// An ID of 42 gives "guardian_avatar_42". Without an ID the name is used, trimmed and in lower
// case, so " Mum " and "mum" share "guardian_avatar_mum"; a blank name gives
// "guardian_avatar_default".
QString guardianAvatarPreferenceKey(std::optional<int> parentId, const QString &parentName)
{
    if (parentId)
        return QStringLiteral("guardian_avatar_") + QString::number(*parentId);
    const QString name = parentName.trimmed().toLower();
    return QStringLiteral("guardian_avatar_") + (name.isEmpty() ? QStringLiteral("default") : name);
}

const QString ParentProfileScreen::kAccountChanged = QStringLiteral("Your account changed. Reopen your profile.");

ParentProfileScreen::ParentProfileScreen(QString name, std::optional<FamilySummary> family, AvatarSaved onAvatar,
                                         QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_onAvatar(std::move(onAvatar))
    , m_revision(SessionScopeChanges::revision())
    , m_session(currentSession())
    , m_controller(new ParentProfileController(std::move(family), this))
    , m_root(new QVBoxLayout(this))
{
    m_root->setContentsMargins(0, 0, 0, 0);
    ZoriLook::applyTo(this);
    // Connected before the load starts, so that the loading state it announces at once is drawn
    // too.
    connect(m_controller, &ParentProfileController::changed, this, &ParentProfileScreen::rebuild);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentProfileScreen::rebuild);
    rebuild();
    ErrorZone::launch(loadProfile(), this);
}

ParentProfileScreen::~ParentProfileScreen()
{
    // Both signals are cut first, so rebuild() cannot run on a partly destroyed screen. The
    // controller is a child and is deleted only later, by the base class.
    disconnect(m_controller, nullptr, this, nullptr);
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    m_controller->dispose();
}

// The stored revision is not renewed, so a screen that has outlived its session has to be opened
// again.
bool ParentProfileScreen::sessionValid() const
{
    return SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

// A missing profile, an empty value and an unknown id all give "zori", so there is always one tile
// to mark as current.
QString ParentProfileScreen::currentAvatarId() const
{
    const QString avatar =
        m_controller->profile() ? m_controller->profile()->value(QStringLiteral("avatar")).toString() : QString();
    return parentAvatarIds().contains(avatar) ? avatar : QStringLiteral("zori");
}

// Prefers the ID from the profile, then derives one from the user ID. The last text is a prompt
// and not an ID, so the copy button is disabled in that case.
QString ParentProfileScreen::shownParentId() const
{
    if (m_controller->profile())
    {
        const QJsonValue parentId = m_controller->profile()->value(QStringLiteral("parentId"));
        if (parentId.isString())
            return parentId.toString();
    }
    if (m_session && !m_session->userId.isEmpty())
        return stableParentId(m_session->userId);
    return QStringLiteral("Sign in to view your ID");
}

QCoro::Task<> ParentProfileScreen::loadProfile()
{
    const QPointer<ParentProfileScreen> self(this);
    co_await m_controller->load();
    // self is tested first because the other conditions read members. A failed load that kept an
    // older profile still goes on to the callback.
    if (!self || !sessionValid() || !m_controller->profile() || !m_onAvatar)
        co_return;
    const QString avatar = m_controller->profile()->value(QStringLiteral("avatar")).toString();
    co_await m_onAvatar(parentAvatarAsset(avatar.isEmpty() ? QStringLiteral("zori") : avatar));
}

void ParentProfileScreen::chooseAvatar(const QString &id)
{
    const QPointer<ParentProfileScreen> self(this);
    // The lambda captures nothing on purpose: the closure is gone after this statement, while its
    // parameters are copied into the coroutine and last through the waits.
    ErrorZone::launch([](QPointer<ParentProfileScreen> screen, QString chosen) -> QCoro::Task<> {
        // The task starts running at once, so the screen still exists here; after the wait it has
        // to be tested again.
        const bool saved = co_await screen->m_controller->avatar(chosen);
        if (saved && screen && screen->sessionValid() && screen->m_onAvatar)
            co_await screen->m_onAvatar(parentAvatarAsset(chosen));
    }(self, id), this);
}

void ParentProfileScreen::rebuild()
{
    // These point into the page about to be cleared. They are reset first, so they stay empty if
    // the method returns early below.
    m_copy = nullptr;
    m_tiles.clear();
    m_scroll = nullptr;
    resetFamilyLayout(m_root);
    auto *title = plainLabel(QStringLiteral("Your parent profile"), this);
    title->setObjectName(QStringLiteral("parent-profile-title"));
    QFont heading = title->font();
    heading.setBold(true);
    // Relative to the current font, so a base of 10 points gives 13.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    title->setFont(heading);
    m_root->addWidget(title);
    title->show();
    // Stops before any profile, session or family data is drawn.
    if (!sessionValid())
    {
        auto *changed = plainLabel(kAccountChanged, this);
        changed->setAlignment(Qt::AlignCenter);
        m_root->addWidget(changed, 1);
        changed->show();
        return;
    }

    const ParentProfileController &controller = *m_controller;
    const QPointer<ParentProfileScreen> self(this);
    // The callback holds a QPointer, so a pull that arrives after the screen has gone does
    // nothing.
    m_scroll = new FamilyPullRefresh([self] {
        if (self)
            ErrorZone::launch(self->loadProfile(), self);
    }, this);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    auto *column = new QWidget(page);
    column->setMaximumWidth(680);
    auto *rows = new QVBoxLayout(column);
    rows->setSpacing(16);
    centre->addStretch(1);
    // The middle column takes nearly all the width until its maximum of 680; after that the equal
    // stretches centre it. At 1000 wide, about 160 is left on each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);

    // 1. Identity.
    QFrame *identity = panel(column);
    // The cast is needed because the avatar is added with an alignment, which plain QLayout does
    // not offer.
    auto *identityColumn = static_cast<QVBoxLayout *>(identity->layout());
    identityColumn->addWidget(plainLabel(QStringLiteral("ZORALUNE • MISSION CONTROL"), identity));
    auto *avatar = new QLabel(identity);
    avatar->setObjectName(QStringLiteral("parent-profile-avatar"));
    avatar->setFixedSize(120, 120);
    avatar->setPixmap(avatarPixmap(parentAvatarAsset(currentAvatarId()), 120));
    avatar->setAccessibleName(parentAvatarLabel(currentAvatarId()));
    identityColumn->addWidget(avatar, 0, Qt::AlignHCenter);
    identityColumn->addWidget(plainLabel(m_name, identity, QStringLiteral("parent-profile-name")));
    identityColumn->addWidget(plainLabel(QStringLiteral("Captain of your family’s next adventure"), identity));
    const QString parentId = shownParentId();
    m_copy = new QPushButton(parentId, identity);
    m_copy->setObjectName(QStringLiteral("parent-profile-copy-id"));
    m_copy->setEnabled(m_session && !m_session->userId.isEmpty());
    // Captures the text on the button, so the copied ID is the one the parent saw.
    connect(m_copy, &QPushButton::clicked, this, [this, parentId] {
        QGuiApplication::clipboard()->setText(parentId);
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(QStringLiteral("Parent ID copied"));
    });
    identityColumn->addWidget(m_copy);
    identityColumn->addWidget(plainLabel(QStringLiteral("Your permanent parent ID"), identity));
    rows->addWidget(identity);

    // 2. and 3. Progress and failure.
    if (controller.loading())
    {
        auto *progress = new QProgressBar(column);
        // An empty range makes the bar a busy indicator, since the load reports no progress.
        progress->setRange(0, 0);
        rows->addWidget(progress);
    }
    if (controller.error())
    {
        QFrame *failure = panel(column);
        failure->setObjectName(QStringLiteral("parent-profile-error"));
        failure->layout()->addWidget(plainLabel(*controller.error(), failure));
        auto *refresh = new QPushButton(QStringLiteral("Refresh"), failure);
        refresh->setEnabled(!controller.loading());
        // Calls the controller directly, so unlike a pull refresh it does not run the avatar
        // callback.
        connect(refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(), this); });
        failure->layout()->addWidget(refresh);
        rows->addWidget(failure);
    }

    // 4. The account.
    QFrame *account = panel(column);
    account->layout()->addWidget(plainLabel(QStringLiteral("Your account"), account));
    if (m_session && !m_session->email.isEmpty())
        account->layout()->addWidget(plainLabel(m_session->email, account));
    // Without a session the count is 0 and the line is still shown.
    const qsizetype tenants = m_session ? m_session->tenantIds.size() : 0;
    account->layout()->addWidget(
        plainLabel(QString::number(tenants) + QStringLiteral(" connected Vuvivovo Dereds"), account));
    if (controller.family())
        account->layout()->addWidget(plainLabel(QStringLiteral("Family: ") + controller.family()->name, account));
    account->layout()->addWidget(plainLabel(QStringLiteral("Follow your children’s learning, practice and progress."), account));
    rows->addWidget(account);

    // 5. No family yet.
    if (!controller.family() && !controller.loading() && !controller.error())
    {
        QFrame *start = panel(column);
        start->layout()->addWidget(plainLabel(QStringLiteral("Start your family adventure"), start));
        start->layout()->addWidget(
            plainLabel(QStringLiteral("Create your family to save an avatar and connect your players."), start));
        auto *create = new QPushButton(QStringLiteral("Create my family"), start);
        connect(create, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->createFamily(), this); });
        start->layout()->addWidget(create);
        rows->addWidget(start);
    }

    // 6. The captains.
    if (controller.profile())
    {
        QFrame *captains = panel(column);
        captains->layout()->addWidget(plainLabel(QStringLiteral("Choose your captain"), captains));
        captains->layout()->addWidget(plainLabel(QStringLiteral("A little personality for your parent profile."), captains));
        auto *tiles = new QWidget(captains);
        tiles->setObjectName(QStringLiteral("parent-avatar-tiles"));
        auto *tileRow = new WrapLayout(tiles, 12);
        const QString current = currentAvatarId();
        // Remembers the avatar drawn last time so that only a real change fades. Going from "zori"
        // to "luna", the first tile fades out and the second in, while the others stay still. On
        // the first build shown is empty and current stands in, so nothing moves. Storing current
        // right away keeps later rebuilds from repeating the fade.
        const QString shown = m_shownAvatar;
        m_shownAvatar = current;
        for (const QString &id : parentAvatarIds())
        {
            auto *tile = new ParentAvatarTile(id, id == current, id == (shown.isEmpty() ? current : shown), tiles);
            // The controller refuses a choice while loading, so the tiles are disabled for that
            // time.
            tile->setEnabled(!controller.loading());
            connect(tile, &QAbstractButton::clicked, this, [this, id, tile] {
                // The click has already toggled the tile, so the check goes back to the stored
                // avatar; the mark moves only once the save succeeds. This must come before
                // chooseAvatar, which starts the save and so triggers a rebuild that replaces the
                // tiles.
                tile->setChecked(id == currentAvatarId());
                chooseAvatar(id);
            });
            tileRow->addWidget(tile);
            m_tiles.append(tile);
        }
        captains->layout()->addWidget(tiles);
        rows->addWidget(captains);
    }
    rows->addStretch(1);
    setSeeThroughPage(m_scroll, page);
    // The stretch factor gives the scroll area all the height left under the title.
    m_root->addWidget(m_scroll, 1);
    // Rebuilds also happen while the screen is visible, and widgets added then start hidden.
    m_scroll->show();
}
