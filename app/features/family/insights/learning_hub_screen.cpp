/*
 * Fetches a learning document and shows it as one scrolling page of packs, checks, results or
 * rankings. load() fetches it and command() sends a change and merges the reply; both leave their
 * outcome in m_document and m_error and call scheduleRebuild(), after which rebuild() draws a
 * fresh page from that state. The widget may be gone when a wait ends, so the coroutines test a
 * QPointer before they touch members. They then test current(), which drops answers from an
 * earlier session. Once invalidate() has run, the page only asks to be reopened.
 */
#include "features/family/insights/learning_hub_screen.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_progress_panel.h"
#include "features/family/insights/learning_story_overview.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QBitmap>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These texts are shown as they stand, without a lookup through FamilyCopy in this file.
const QString lhRouteText = QStringLiteral("Learning activation needs the Kestrova service update. You can browse the packs and checks below.");
const QString lhRefreshFailed = QStringLiteral("Learning could not refresh. Your saved practice is safe.");
const QString lhChangeFailed = QStringLiteral("That change was not confirmed. Please try again.");
const QString lhAccountChanged = QStringLiteral("Your account changed. Reopen this page.");

QLabel *lhLine(const QString &text, QWidget *parent, const QString &name, bool muted = false)
{
    QLabel *label = plainLabel(text, parent, name);
    setTextColour(label, muted ? ZoriLook::theme().mutedText : ZoriLook::theme().text);
    return label;
}

QLabel *lhIcon(const QString &name, int size, QWidget *parent)
{
    // The parent must not be null, since its device pixel ratio sets the resolution of the tinted
    // icon.
    auto *label = new QLabel(parent);
    label->setPixmap(zoriTintedPixmap(zoriIcon(name), size, ZoriLook::theme().text, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// The tile picture decoded small, cut to rounded corners.
QLabel *lhTile(const QString &itemId, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("learning-item-tile"));
    label->setFixedSize(56, 56);
    // A built-in picture: read from the bundle, never from a file beside the program.
    const QImage image = StoreAssetImage::decodeAsset(LearningHubScreen::tilePicture(itemId), 160);
    // A picture that cannot be decoded leaves an empty label of the same 56 by 56 size, so the
    // row's texts stay aligned with those of its neighbours.
    if (image.isNull())
        return label;
    QPixmap rounded(56, 56);
    // A new pixmap holds undefined pixels; the clear fill keeps the corners outside the rounded
    // clip see-through.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 56, 56), 14, 14);
    painter.setClipPath(clip);
    StoreAssetImage::drawFitted(painter, QRectF(0, 0, 56, 56), image, ArtworkFit::cover);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    label->setPixmap(rounded);
    return label;
}

// A refusal of the player's learning rather than a passing fault.
bool lhRefused(const FamilyRequestException &error)
{
    // An error without a status compares unequal to every number and so is no refusal. For
    // example, 403 is refused, 500 is not, and 404 is refused only when the route itself is
    // available.
    const std::optional<int> &status = error.status();
    return status == 401 || status == 403 || (status == 404 && !error.routeUnavailable());
}

} // namespace

LearningHubScreen::LearningHubScreen(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("LearningHubScreen"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("learning-hub-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An embedded screen has no shell and no refresh button, so code that uses m_shell or
    // m_refresh has to test them first. The insights view then adds a refresh button of its own.
    if (m_options.embedded) {
        outer->addWidget(m_scroll);
    } else {
        m_refresh = new QToolButton;
        m_refresh->setObjectName(QStringLiteral("learning-hub-refresh"));
        m_refresh->setToolTip(QStringLiteral("Refresh learning"));
        m_refresh->setAccessibleName(QStringLiteral("Refresh learning"));
        m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, ZoriLook::theme().text, devicePixelRatioF())));
        m_refresh->setIconSize(QSize(24, 24));
        m_refresh->setMinimumSize(48, 48);
        m_refresh->setAutoRaise(true);
        connect(m_refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        ZoriShell::Options frame;
        // The shell's kid look follows from neither managing nor being a centre; the kidMode
        // option is not consulted here.
        frame.kidMode = !m_options.manageMode && !m_options.centreMode;
        if (m_options.centreMode)
            frame.eyebrow = QStringLiteral("Kestrova · Centre");
        frame.actions = {m_refresh};
        frame.maxWidth = 980;
        m_shell = new ZoriShell(title(), m_scroll, frame, this);
        outer->addWidget(m_shell);
    }
    // The first change of session scope ends this page for good; later ones are ignored because
    // the flag is already set.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (!m_accountChanged)
            invalidate();
    });
    // An answer remembered from an earlier visit fills the page while load() asks for a newer one.
    if (const std::optional<QVariantMap> cached = ZoriPresentationCache::read(cacheKey()))
        m_document = QJsonObject::fromVariantMap(*cached);
    // Draws straight away instead of queueing, so the scroll area has a page before the first
    // request is under way.
    rebuild();
    LanguageReread::watch(this, [this] { scheduleRebuild(); });
    ErrorZone::launch(load(), this);
}

LearningHubScreen::~LearningHubScreen()
{
    // Closes the client only when the options hand that duty to this screen; otherwise the caller
    // keeps it open for its own use.
    if (m_options.closeClientOnDispose)
        m_options.client.close();
}

QString LearningHubScreen::title() const
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // Kid mode is tested first, so its title applies whatever the view is.
    if (m_options.kidMode)
        return copy.text(QStringLiteral("My learning galaxy"));
    const QString &view = m_options.view;
    if (view == QLatin1String("checks"))
        return copy.text(QStringLiteral("My Checks"));
    if (view == QLatin1String("insights"))
        return copy.text(m_options.centreMode ? QStringLiteral("Learning guidance") : QStringLiteral("Learning progress"));
    if (view == QLatin1String("leaderboard"))
        return copy.text(QStringLiteral("Leaderboard"));
    // Any view not named above, "packs" among them, ends up here.
    return copy.text(m_options.manageMode ? QStringLiteral("Learning packs") : QStringLiteral("My Skill Packs"));
}

QString LearningHubScreen::cacheKey() const
{
    // The key holds everything that tells one document from another. With base path B and learning
    // path P, a parent managing packs gets "learning:B:P:packs:true:false". Kid mode adds
    // ":child:" and the player id, so one child's results are never read back for another.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    QString key = QStringLiteral("learning:") + m_options.client.basePath() + QLatin1Char(':') + m_options.learningPath +
                  QLatin1Char(':') + m_options.view + QLatin1Char(':') + flag(m_options.manageMode) + QLatin1Char(':') +
                  flag(m_options.centreMode);
    if (m_options.kidMode)
        key += QStringLiteral(":child:") + m_options.kidPlayerId;
    return key;
}

void LearningHubScreen::setInputs(Options options)
{
    // These inputs decide whose document is shown and where it comes from. If one of them differs,
    // the document on screen no longer belongs to the options. A change elsewhere, such as kidName
    // or a handler, only needs a redraw.
    const bool another = options.kidMode != m_options.kidMode || options.kidPlayerId != m_options.kidPlayerId ||
                         options.learningPath != m_options.learningPath || options.view != m_options.view ||
                         !options.client.sharesStateWith(m_options.client);
    // The owned client stays the one this screen closes.
    const FamilyRepository owned = m_options.client;
    m_options = std::move(options);
    if (another) {
        // When only the view or the child changed, the new client shares state with the old one
        // and has to stay open. A truly different client means the old one has no further use
        // here.
        if (m_options.closeClientOnDispose && !owned.sharesStateWith(m_options.client))
            owned.close();
        // The screen does not load the new inputs itself: it turns into the notice that asks for
        // it to be reopened.
        invalidate();
    } else {
        scheduleRebuild();
    }
}

QList<QJsonObject> LearningHubScreen::builtInCatalogue()
{
    // The entries have the same id, kind and title fields that catalogueRows() reads from a
    // fetched catalogue, so it can treat both alike.
    QList<QJsonObject> items;
    for (const SkillPackDefinition &pack : skillPacks())
        items.append(QJsonObject{{QStringLiteral("id"), pack.id}, {QStringLiteral("kind"), QStringLiteral("pack")},
                                 {QStringLiteral("title"), pack.title}});
    for (const ArcadeGameDefinition &check : ArcadeGameRepository::assessments()) {
        // A check that cannot be launched is left out, so nobody is offered something that would
        // not open.
        if (check.isLaunchable())
            items.append(QJsonObject{{QStringLiteral("id"), check.id}, {QStringLiteral("kind"), QStringLiteral("check")},
                                     {QStringLiteral("title"), check.title}});
    }
    return items;
}

QString LearningHubScreen::tilePicture(const QString &itemId)
{
    // A pack is shown by its first game. A pack without games and an id not listed here both fall
    // through to the last case, so there is always a picture name.
    QString game;
    if (const std::optional<SkillPackDefinition> pack = skillPackById(itemId); pack && !pack->games.isEmpty())
        game = pack->games.first();
    else if (itemId == QLatin1String("quick_reading_check"))
        game = QStringLiteral("story_detective");
    else if (itemId == QLatin1String("memory_check"))
        game = QStringLiteral("cargo_recall");
    else if (itemId == QLatin1String("attention_profile"))
        game = QStringLiteral("space_radar");
    else
        game = QStringLiteral("meteor_maths");
    return KidGameTile::art(game);
}

bool LearningHubScreen::current() const
{
    // Before the first load no revision is fixed and only the other two tests count. After that
    // the number must match exactly: a page fixed at revision 4 stops being current as soon as the
    // revision is 5.
    return !m_accountChanged && SessionScopeChanges::steady() && (!m_revisionFixed || SessionScopeChanges::revision() == m_revision);
}

void LearningHubScreen::invalidate()
{
    // Nothing in this file clears the flag again, so current() stays false from here on and
    // load(), command() and replayRound() return at once.
    m_accountChanged = true;
    // The document goes too, so that nothing of the earlier account stays in memory or on the
    // page.
    m_document.reset();
    m_error.reset();
    // A load still waiting will not clear this flag itself, because it does so only while
    // current() holds.
    m_loading = false;
    scheduleRebuild();
}

QCoro::Task<> LearningHubScreen::load()
{
    // The first load ties the screen to the session revision of that moment. Later loads keep it,
    // so a refresh cannot quietly move the page to another account.
    if (!m_revisionFixed) {
        m_revision = SessionScopeChanges::revision();
        m_revisionFixed = true;
    }
    // One request at a time: a second call while one is waiting returns at once and is not queued.
    if (!current() || m_inFlight)
        co_return;
    const QPointer<LearningHubScreen> self(this);
    m_inFlight = true;
    m_loading = true;
    m_error.reset();
    scheduleRebuild();
    // setInputs() may replace m_options during the wait. The copies keep the request, its checks
    // and the cache key on the same inputs.
    const Options options = m_options;
    const QString key = cacheKey();
    // With learning path P, insights asks for P/results and the leaderboard for P/leaderboard.
    // Packs and checks both ask for P, but the view in the cache key keeps their entries apart.
    QString path = options.learningPath;
    if (options.view == QLatin1String("insights"))
        path += QStringLiteral("/results");
    else if (options.view == QLatin1String("leaderboard"))
        path += QStringLiteral("/leaderboard");
    std::exception_ptr failure;
    QJsonObject answer;
    try {
        answer = co_await options.client.request(path);
        // A child's answer is checked before it can be shown or cached. Missing items count as a
        // passing fault, while another player's id is thrown as a 403 and takes the refusal path
        // below, which also clears the cache. An absent or null playerId is accepted.
        if (options.kidMode) {
            if (!answer.value(QStringLiteral("items")).isArray())
                throw FormatException(QStringLiteral("The learning results hold no items."));
            const QJsonValue player = answer.value(QStringLiteral("playerId"));
            if (!player.isUndefined() && !player.isNull() && player.toString() != options.kidPlayerId)
                throw FamilyRequestException(QStringLiteral("These results are not available for this player."), 403);
        }
    } catch (...) {
        // The failure is only kept here and sorted out further down, once it is known that the
        // screen still exists and is current.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // If the account or the inputs changed during the wait, the answer or failure is dropped and
    // not cached.
    if (current()) {
        if (!failure) {
            m_document = answer;
            ZoriPresentationCache::remember(key, answer.toVariantMap());
            m_accessLost = false;
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const FamilyRequestException &error) {
                if (error.routeUnavailable()) {
                    // The service has no such route, which says nothing about the learner's
                    // rights. m_accessLost stays false, so packs and checks can still show the
                    // built-in catalogue under the message.
                    m_document.reset();
                    ZoriPresentationCache::forget(key);
                    m_accessLost = false;
                    m_error = lhRouteText;
                } else if (lhRefused(error)) {
                    // After a refusal neither the page nor the cache may keep the old document,
                    // and m_accessLost also holds back the built-in catalogue. The page then shows
                    // the message and the retry button.
                    m_document.reset();
                    ZoriPresentationCache::forget(key);
                    m_accessLost = true;
                    m_error = error.message();
                } else {
                    // A passing fault keeps the document already shown, and the message appears
                    // above it. m_accessLost is left as it was, so a lost connection does not undo
                    // an earlier refusal.
                    m_error = lhRefreshFailed;
                }
            } catch (...) {
                m_error = lhRefreshFailed;
            }
        }
    }
    // Cleared even when the answer was dropped, as this request is over either way.
    m_inFlight = false;
    if (current())
        m_loading = false;
    scheduleRebuild();
}

QCoro::Task<> LearningHubScreen::command(QJsonObject body)
{
    // Changes wait for a settled page: nothing loading, no other change running and no error
    // showing. After a failure the user therefore has to reload first, which clears m_error.
    // canManage must be the JSON value true; a missing field or a string does not count.
    if (!current() || m_loading || m_error || m_busy || !m_options.manageMode || !m_document ||
        m_document->value(QStringLiteral("canManage")) != QJsonValue(true))
        co_return;
    const QPointer<LearningHubScreen> self(this);
    // Forgotten before the request goes out: the change may take effect even if its reply is lost,
    // and a reopened page must not show the old switches. The next successful load fills the cache
    // again.
    ZoriPresentationCache::forget(cacheKey());
    m_busy = true;
    scheduleRebuild();
    const FamilyRepository client = m_options.client;
    std::exception_ptr failure;
    QJsonObject answer;
    try {
        answer = co_await client.request(m_options.learningPath + QStringLiteral("/commands"), std::nullopt, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (current()) {
        if (!failure) {
            // Keys in the reply replace the old ones and the rest stay. For example, a reply with
            // only "activated" updates the switches and keeps the catalogue. Nested values are
            // replaced whole, not merged.
            QJsonObject merged = m_document.value_or(QJsonObject());
            for (auto it = answer.constBegin(); it != answer.constEnd(); ++it)
                merged.insert(it.key(), it.value());
            m_document = merged;
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const SessionChangedError &) {
                m_error = lhAccountChanged;
            } catch (const FamilyRequestException &error) {
                // The cache entry is already gone, so a refusal only has to clear the document.
                // Other request errors keep it and show their message above it.
                if (lhRefused(error)) {
                    m_document.reset();
                    m_accessLost = true;
                }
                m_error = error.message();
            } catch (...) {
                m_error = lhChangeFailed;
            }
        }
        m_busy = false;
    }
    // A clicked switch has already flipped on screen. The redraw sets it from m_document again, so
    // an unconfirmed change goes back to its old position.
    scheduleRebuild();
}

QCoro::Task<> LearningHubScreen::replayRound(QJsonObject round)
{
    if (!current() || m_loading || m_busy || m_error || !m_options.onReplayRound)
        co_return;
    const QPointer<LearningHubScreen> self(this);
    // Copied because setInputs() may replace the options while the round is being played, and the
    // handler has to outlive its own task.
    const ReplayRound replay = m_options.onReplayRound;
    m_busy = true;
    scheduleRebuild();
    bool failed = false;
    try {
        co_await replay(std::move(round));
        // Fetches the results again so that the finished round can appear in them. m_busy is still
        // set here, which load() does not test; it keeps other rounds and changes out until the
        // refresh is done.
        if (self && current())
            co_await load();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (current()) {
        // The message also blocks further replays until a reload clears m_error.
        if (failed)
            m_error = FamilyCopy::of(this).text(QStringLiteral("That adventure could not open. Try again when you are ready."));
        m_busy = false;
    }
    scheduleRebuild();
}

// Both strings are taken by value, because a rebuild can remove the button that supplied them
// while the item is open. A failure of the handler is not caught here and passes to ErrorZone.
QCoro::Task<> LearningHubScreen::openItem(QString kind, QString id)
{
    if (!m_options.onOpenItem)
        co_return;
    const QPointer<LearningHubScreen> self(this);
    const OpenItem open = m_options.onOpenItem;
    co_await open(std::move(kind), std::move(id));
    // What was done in the item may have changed the document, so it is fetched again, unless the
    // session moved on meanwhile.
    if (self && current())
        co_await load();
}


void LearningHubScreen::scheduleRebuild()
{
    // Listeners hear of every call, while redraws are merged: three calls before the event loop
    // runs give three signals and one rebuild.
    Q_EMIT changed();
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Queued because the caller may be a click handler of a button on the very page that rebuild()
    // replaces. If the screen is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void LearningHubScreen::rebuild()
{
    // Cleared first, so a change reported during the redraw queues another one.
    m_rebuildQueued = false;
    if (m_shell)
        m_shell->setTitle(title());
    if (m_refresh)
        m_refresh->setEnabled(!m_loading && !m_busy && !m_accountChanged);
    // The kept results views leave the old page before it goes.
    if (m_story)
        m_story->setParent(nullptr);
    // Without this the panel would still be a child of the old page and be lost with it, along
    // with whatever state it holds.
    if (m_panel)
        m_panel->setParent(nullptr);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("learning-hub-body"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);
    const bool catalogueMode = m_options.view == QLatin1String("packs") || m_options.view == QLatin1String("checks");
    // Every way out of this method has to call it, or the new page would never reach the scroll
    // area.
    const auto finish = [&] {
        column->addStretch(1);
        if (m_story && !m_story->parent())
            delete m_story;
        // A kept view placed on the new page has a parent again by now. One without a parent is
        // not part of this view and would otherwise be left over.
        if (m_panel && !m_panel->parent())
            delete m_panel;
        setSeeThroughPage(m_scroll, page);
        m_page = page;
    };
    // Comes before all other states, so a changed account shows neither content nor a retry
    // button.
    if (m_accountChanged) {
        QLabel *text = lhLine(lhAccountChanged, page, QStringLiteral("learning-hub-account-changed"));
        text->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(text);
        finish();
        return;
    }
    // The large spinner is for views with nothing to show yet. Packs and checks have built-in rows
    // and get the thin bar below instead, and a cached document is shown while it is refreshed.
    if (m_loading && !m_document && !catalogueMode) {
        auto *spinner = new QProgressBar(page);
        spinner->setObjectName(QStringLiteral("learning-hub-spinner"));
        // A range of 0 to 0 makes the bar show activity without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        finish();
        return;
    }
    if (m_loading && catalogueMode) {
        auto *bar = new QProgressBar(page);
        bar->setObjectName(QStringLiteral("learning-hub-progress"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        column->addWidget(bar);
    }
    // Does not return: a document that survived the failure is still drawn below the message.
    if (m_error) {
        column->addWidget(lhLine(*m_error, page, QStringLiteral("learning-hub-error")));
        auto *retry = new QPushButton(FamilyCopy::of(this).text(QStringLiteral("Try again")), page);
        retry->setObjectName(QStringLiteral("learning-hub-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (!m_document) {
        // Without a document only packs and checks have something to draw, and only if access was
        // not refused. Insights and the leaderboard show just the message.
        if (catalogueMode && !m_accessLost)
            column->addWidget(catalogueRows(page));
    } else if (m_options.view == QLatin1String("insights")) {
        insightsRows(column, page);
    } else if (m_options.view == QLatin1String("leaderboard")) {
        column->addWidget(leaderboardRows(page));
    } else {
        column->addWidget(catalogueRows(page));
    }
    finish();
}

QWidget *LearningHubScreen::catalogueRows(QWidget *parent)
{
    auto *rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("learning-hub-catalogue"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without a document the object is empty: nothing counts as activated and canManage is false,
    // so the built-in rows appear switched off and cannot be changed.
    const QJsonObject document = m_document.value_or(QJsonObject());
    QStringList activated;
    for (const QJsonValue &id : document.value(QStringLiteral("activated")).toArray())
        activated.append(id.toString());
    QList<QJsonObject> all;
    // A fetched catalogue wins even when it is empty, which leads to the empty notice below. The
    // built-in list stands in only when the field is missing or not an array.
    if (document.value(QStringLiteral("catalogue")).isArray()) {
        for (const QJsonValue &item : document.value(QStringLiteral("catalogue")).toArray())
            if (item.isObject())
                all.append(item.toObject());
    } else {
        all = builtInCatalogue();
    }
    const bool checks = m_options.view == QLatin1String("checks");
    const QString wanted = checks ? QStringLiteral("check") : QStringLiteral("pack");
    QList<QJsonObject> items;
    for (const QJsonObject &item : all)
        if (item.value(QStringLiteral("kind")).toString() == wanted)
            items.append(item);

    const FamilyCopy copy = FamilyCopy::of(this);
    QString intro;
    if (!m_options.manageMode)
        intro = QStringLiteral("Your grown-up picks these adventures for you.");
    else if (checks)
        intro = QStringLiteral("Turn on a short check. Your child opens it from My Checks in Kid Mode; results help you choose practice.");
    else
        intro = QStringLiteral("Turn on a Skill Pack. Your child finds its linked games under My Skill Packs in Kid Mode.");
    column->addWidget(lhLine(copy.text(intro), rows, QStringLiteral("learning-hub-intro"), true));
    if (items.isEmpty()) {
        column->addWidget(new ZoriEmpty(copy.text(QStringLiteral("Your adventures are getting ready")),
                                        copy.text(QStringLiteral("Ask your parent to add a pack or check.")), zoriIcon(QStringLiteral("rocket")), rows));
        return rows;
    }
    const bool canManage = document.value(QStringLiteral("canManage")) == QJsonValue(true);
    for (const QJsonObject &item : items) {
        const QString id = item.value(QStringLiteral("id")).toString();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        const QString itemTitle = item.value(QStringLiteral("title")).toString();
        const bool on = activated.contains(id);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *heading = lhLine(itemTitle, content, QStringLiteral("learning-item-title"));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        texts->addWidget(heading);
        if (m_options.manageMode) {
            row->addWidget(lhTile(id, content), 0, Qt::AlignTop);
            // The descriptions come from the app's own definitions. An id the app does not know
            // still gets a general line, so a catalogue may list newer items.
            QString subtitle;
            if (kind == QLatin1String("check")) {
                const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
                subtitle = game ? game->description : copy.text(QStringLiteral("A short educational check"));
            } else {
                const std::optional<SkillPackDefinition> pack = skillPackById(id);
                subtitle = pack ? pack->description : QStringLiteral("A practice adventure");
            }
            texts->addWidget(lhLine(subtitle, content, QStringLiteral("learning-item-subtitle"), true));
            row->addLayout(texts, 1);
            auto *toggle = new QCheckBox(content);
            toggle->setObjectName(QStringLiteral("learning-item-switch"));
            toggle->setProperty("itemId", id);
            toggle->setAccessibleName(itemTitle);
            toggle->setChecked(on);
            // Follows the conditions at the top of command(), so a switch is not offered when its
            // change would be ignored.
            toggle->setEnabled(!m_busy && !m_loading && !m_error && canManage);
            // Uses clicked, which setChecked() does not emit; building the row therefore sends no
            // change. The id is captured by value because the row goes with the next redraw.
            connect(toggle, &QCheckBox::clicked, this, [this, id](bool value) {
                ErrorZone::launch(command(QJsonObject{{QStringLiteral("kind"), QStringLiteral("activation")},
                                                      {QStringLiteral("contentId"), id},
                                                      {QStringLiteral("active"), value}}),
                                  this);
            });
            row->addWidget(toggle, 0, Qt::AlignVCenter);
        } else {
            row->addWidget(lhIcon(kind == QLatin1String("check") ? QStringLiteral("compass") : QStringLiteral("book"), 28, content));
            texts->addWidget(lhLine(on ? QStringLiteral("Ready to explore") : QStringLiteral("Ask your parent to add this"), content,
                                    QStringLiteral("learning-item-subtitle"), true));
            row->addLayout(texts, 1);
            row->addWidget(lhIcon(on ? QStringLiteral("play") : QStringLiteral("lock"), 24, content));
        }
        auto *panel = new ZoriPanel(content, ZoriLook::theme().text, 14, rows);
        panel->setObjectName(QStringLiteral("learning-item"));
        panel->setProperty("itemId", id);
        if (!m_options.manageMode) {
            auto *open = new QPushButton(itemTitle, panel);
            open->setObjectName(QStringLiteral("learning-item-open"));
            open->setFlat(true);
            // The item has to be activated and a handler present; otherwise the button stays
            // visible but cannot be pressed.
            open->setEnabled(on && !m_loading && !m_error && bool(m_options.onOpenItem));
            connect(open, &QPushButton::clicked, this, [this, kind, id] { ErrorZone::launch(openItem(kind, id), this); });
            panel->column()->addWidget(open, 0, Qt::AlignRight);
        }
        column->addWidget(panel);
    }
    return rows;
}

QWidget *LearningHubScreen::leaderboardRows(QWidget *parent)
{
    // Reads m_document without a test, so it may be called only when there is one, as rebuild()
    // makes sure.
    auto *rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("learning-hub-leaderboard"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ZoriSection(QStringLiteral("Learning leaderboard"), QString(), {}, rows));
    column->addWidget(lhLine(QStringLiteral("Confirmed lesson XP. Game XP is tracked separately."), rows,
                             QStringLiteral("learning-hub-leaderboard-line"), true));
    int shown = 0;
    for (const QJsonValue &value : m_document->value(QStringLiteral("entries")).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        const QJsonValue rankValue = entry.value(QStringLiteral("rank"));
        // The rank may come as a number or as text: 3 and "3" both read "3".
        QLabel *rank = lhLine(rankValue.isDouble() ? QString::number(rankValue.toDouble()) : rankValue.toString(), content,
                              QStringLiteral("learning-entry-rank"));
        QFont large = rank->font();
        large.setPointSizeF(large.pointSizeF() * 1.5);
        large.setBold(true);
        rank->setFont(large);
        rank->setMinimumWidth(40);
        row->addWidget(rank);
        const QString alias = entry.value(QStringLiteral("alias")).toString();
        row->addWidget(lhLine(alias.isEmpty() ? QStringLiteral("Explorer") : alias, content, QStringLiteral("learning-entry-alias")), 1);
        const QJsonValue xp = entry.value(QStringLiteral("lessonXp"));
        row->addWidget(lhLine((xp.isDouble() ? QString::number(xp.toDouble()) : xp.toString()) + QStringLiteral(" XP"), content,
                              QStringLiteral("learning-entry-xp")));
        column->addWidget(new ZoriPanel(content, ZoriLook::theme().text, 14, rows));
        // Counts the rows really drawn. A list whose entries are all skipped still gets the empty
        // notice.
        ++shown;
    }
    if (shown == 0)
        column->addWidget(new ZoriEmpty(QStringLiteral("Your journey is just beginning"),
                                        QStringLiteral("Your own achievements keep growing. Rankings appear after confirmed lessons."),
                                        zoriIcon(QStringLiteral("trophy")), rows));
    return rows;
}

void LearningHubScreen::insightsRows(QVBoxLayout *column, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // Needs a document, like leaderboardRows(). The reference is used only while the page is being
    // built; the callbacks below do not capture it.
    const QJsonObject &document = *m_document;
    const QString learner = document.value(QStringLiteral("learnerId")).toString();
    const QPointer<LearningHubScreen> self(this);
    if (m_options.kidMode) {
        LearningStoryOverview::Inputs inputs;
        inputs.response = document;
        // Takes the first id that is not empty: the document's learnerId, then kidPlayerId, then
        // the learning path.
        inputs.learnerId = !learner.isEmpty() ? learner
                           : !m_options.kidPlayerId.isEmpty() ? m_options.kidPlayerId
                                                              : m_options.learningPath;
        inputs.title = m_options.kidName;
        if (m_options.onReplayRound)
            inputs.onPractice = [self](const QJsonObject &round) {
                if (self)
                    ErrorZone::launch(self->replayRound(round), self);
            };
        // Covers the states in which replayRound() would refuse to start, an error on the page
        // included.
        inputs.refreshing = m_loading || m_busy || m_error.has_value();
        inputs.childWording = true;
        // The path and child are fixed for the screen's life, so one overview serves it.
        if (m_story)
            m_story->setInputs(inputs);
        else
            m_story = new LearningStoryOverview(inputs);
        m_story->setObjectName(QStringLiteral("kid-story-") + m_options.kidPlayerId + QLatin1Char('-') + m_options.learningPath);
        column->addWidget(m_story);
        // Changing a widget's parent hides it, so a kept overview has to be shown again after the
        // move.
        m_story->show();
        return;
    }
    if (m_options.embedded) {
        auto *refresh = new QPushButton(copy.text(QStringLiteral("Refresh results")), parent);
        refresh->setObjectName(QStringLiteral("learning-hub-refresh-results"));
        refresh->setEnabled(!m_loading && !m_busy && current());
        connect(refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addWidget(refresh, 0, Qt::AlignRight);
    }
    // The sharing switch appears only for a managing parent whose document names a centre; a null
    // centreId counts as none.
    if (m_options.manageMode && document.contains(QStringLiteral("centreId")) && !document.value(QStringLiteral("centreId")).isNull()) {
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(lhLine(copy.text(QStringLiteral("Share guidance with your linked Centre")), content,
                                QStringLiteral("learning-sharing-title")));
        texts->addWidget(lhLine(copy.text(QStringLiteral("Educational activity observations only. You can turn sharing off.")), content,
                                QStringLiteral("learning-sharing-subtitle"), true));
        row->addLayout(texts, 1);
        auto *toggle = new QCheckBox(content);
        toggle->setObjectName(QStringLiteral("learning-sharing-switch"));
        toggle->setAccessibleName(copy.text(QStringLiteral("Share guidance with your linked Centre")));
        // Sharing shows as on only for the JSON value true, so a missing field reads as off.
        toggle->setChecked(document.value(QStringLiteral("centreSharing")) == QJsonValue(true));
        toggle->setEnabled(!m_busy && !m_loading && !m_error);
        connect(toggle, &QCheckBox::clicked, this, [this](bool value) {
            ErrorZone::launch(command(QJsonObject{{QStringLiteral("kind"), QStringLiteral("centre-sharing")},
                                                  {QStringLiteral("enabled"), value}}),
                              this);
        });
        row->addWidget(toggle);
        column->addWidget(new ZoriPanel(content, ZoriLook::theme().text, 14, parent));
    }
    // A centre sees results only when the document says outright that they are shared. Returning
    // here leaves a kept panel without a parent, and finish() in rebuild() then deletes it.
    if (m_options.centreMode && document.value(QStringLiteral("shared")) != QJsonValue(true)) {
        auto *empty = new ZoriEmpty(copy.text(QStringLiteral("No shared guidance yet")),
                                    copy.text(QStringLiteral("The parent can share this learner’s Kestrova practice observations.")),
                                    zoriIcon(QStringLiteral("insights")), parent);
        empty->setObjectName(QStringLiteral("learning-hub-not-shared"));
        column->addWidget(empty);
        return;
    }
    LearningProgressPanel::Inputs inputs;
    inputs.response = document;
    inputs.learnerId = !learner.isEmpty() ? learner : m_options.learningPath;
    inputs.refreshing = m_loading || m_error.has_value();
    inputs.initialDays = 30;
    // The handler that takes the whole row is preferred. With only the game handler, the row is
    // reduced to its gameId, and with neither the panel gets no practice action.
    if (m_options.onPracticeRow) {
        inputs.onPractice = m_options.onPracticeRow;
    } else if (m_options.onPracticeGame) {
        const PracticeGame practise = m_options.onPracticeGame;
        inputs.onPractice = [practise](const QJsonObject &row) { practise(row.value(QStringLiteral("gameId")).toString()); };
    }
    if (m_panel)
        m_panel->setInputs(inputs);
    else
        m_panel = new LearningProgressPanel(inputs);
    column->addWidget(m_panel);
    // Needed for the same reason as with the overview: a kept panel is hidden after its move to
    // the new page.
    m_panel->show();
}

#include "moc_learning_hub_screen.cpp"
