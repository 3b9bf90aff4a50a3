/*
 * Builds the "My stuff" page from a KidStuffController and builds it again from nothing whenever
 * that controller emits changed() or the language changes. render() asks the controller for its
 * lists once, then lays out the title, chips, achievements and purchases in that order, or a
 * single notice when the session is no longer current. refresh() only starts the controller's
 * reads; their results come back through changed(). m_list points into the page built last, and
 * placeSides() keeps its side margins in step with the window.
 */
#include "features/family/kid_space/kid_stuff_screen.h"

#include "features/arcade/hub/store/cosmetic_preview.h"
#include "core/error_zone.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/family/kid_space/kid_stuff_controller.h"
#include "kit/family/family_layout_reset.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kWideWindow = 1160;
constexpr int kContentWidth = 1120;
constexpr int kNarrowSide = 20;
constexpr int kEnds = 24;

// `parent` may be null for an icon handed to listRow(), which takes the view over.
QLabel *iconLabel(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(familyIconPixmap(zoriIcon(icon), size, colour, parent));
    return label;
}

// A list row: a leading view, a title and an optional line under it.
QWidget *listRow(QWidget *leading, const QString &title, const QString &subtitle)
{
    // Made without a parent, so the caller has to place it in a card or give it a parent.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(12);
    leading->setParent(row);
    line->addWidget(leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *heading = plainLabel(title, row, QStringLiteral("stuffTitle"));
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    texts->addWidget(heading);
    // Achievements titled from their id carry no description, so their row has the title alone.
    if (!subtitle.isEmpty()) {
        QLabel *under = plainLabel(subtitle, row, QStringLiteral("stuffSubtitle"));
        under->setWordWrap(true);
        under->setStyleSheet(lookSheet(QStringLiteral("color: %zori.kidStuffNote%;")));
        texts->addWidget(under);
    }
    line->addLayout(texts, 1);
    return row;
}
} // namespace

KidStuffScreen::KidStuffScreen(PlayerRepository client, std::optional<QString> arcadeId,
                               std::optional<QString> rewardPlayerId, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_arcadeId(std::move(arcadeId)),
      m_rewardPlayerId(std::move(rewardPlayerId)), m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("KidStuffScreen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    // Connected before refresh() is called, because refresh() emits changed() at its very start.
    // This call to controller() also creates the controller.
    connect(&controller(), &KidStuffController::changed, this, &KidStuffScreen::render);
    render();
    // Queued, so the old widgets are replaced from the event loop and not in the middle of the
    // language notification.
    LanguageReread::watch(this, [this] { QMetaObject::invokeMethod(this, &KidStuffScreen::render, Qt::QueuedConnection); });
    refresh();
}

KidStuffScreen::~KidStuffScreen()
{
    // The controller is a child and is deleted only after this body has run. Disposing it now cuts
    // its connections first, so no session change can reach a page that is half gone.
    if (m_controller)
        m_controller->dispose();
}

KidStuffController &KidStuffScreen::controller()
{
    // One controller serves the page for its whole life. It is not replaced after a session
    // change, so the page then stays on its notice.
    if (!m_controller)
        m_controller = new KidStuffController(m_arcadeId, m_rewardPlayerId, this);
    return *m_controller;
}

int KidStuffScreen::sideSpaceFor(int windowWidth)
{
    // At 1160 the side is 20; at 1161 it is 41 / 2 = 20 in whole numbers, so the margin does not
    // jump at the limit. A window 1400 wide gets (1400 - 1120) / 2 = 140 on each side.
    return windowWidth > kWideWindow ? (windowWidth - kContentWidth) / 2 : kNarrowSide;
}

QString KidStuffScreen::text(const char *english, const char *afrikaans) const
{
    // The literals hold characters outside ASCII, such as the curly apostrophe, so they are read
    // as UTF-8.
    return QString::fromUtf8(FamilyCopy::of(this).isAfrikaans() ? afrikaans : english);
}

void KidStuffScreen::refresh()
{
    // Asking again during a running refresh does nothing, since the controller returns at once
    // when it is busy or no longer current.
    ErrorZone::launch(controller().refresh(), this);
}

void KidStuffScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSides();
}

bool KidStuffScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A new parent or a first show can put the page in another window without resizing the page
    // itself, so the margins are worked out here too.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        placeSides();
    return handled;
}

void KidStuffScreen::placeSides()
{
    // There is no list while the session notice is shown, yet resize and show events still arrive.
    if (!m_list)
        return;
    const int side = sideSpaceFor(window()->width());
    m_list->setContentsMargins(side, kEnds, side, kEnds);
}

void KidStuffScreen::render()
{
    KidStuffController &stuff = controller();
    resetFamilyLayout(m_root);
    // The old list goes with the old page. Clearing the pointer here keeps placeSides() from
    // touching it, and it stays null on the notice branch.
    m_list = nullptr;
    QWidget *body = nullptr;
    if (!stuff.current()) {
        body = new ZoriEmpty(text("Your session changed", "Jou sessie het verander"),
                             text("Ask your grown-up for help.", "Vra jou grootmens om hulp."), zoriIcon(QStringLiteral("sparkle")));
    } else {
        // The pull view keeps this callback, so it checks through a QPointer that the screen still
        // exists.
        const QPointer<KidStuffScreen> self(this);
        auto *pull = new FamilyPullRefresh([self] {
            if (self)
                self->refresh();
        });
        pull->setObjectName(QStringLiteral("myStuffList"));
        pull->setRefreshing(stuff.refreshing());
        auto *page = new QWidget;
        m_list = new QVBoxLayout(page);
        m_list->setSpacing(12);
        const auto line = [page, this](const QString &words, const QString &name = QString()) {
            QLabel *label = plainLabel(words, page, name);
            label->setWordWrap(true);
            m_list->addWidget(label);
            return label;
        };

        const QList<ArcadeAchievementDefinition> achievements = stuff.achievements();
        const QList<ArcadeCosmetic> collection = stuff.collection();
        QStringList unlisted(stuff.unlistedOwnedIds().cbegin(), stuff.unlistedOwnedIds().cend());
        // The ids come from a set without a stable order; sorting gives the rows the same order on
        // every render.
        std::sort(unlisted.begin(), unlisted.end());
        const std::optional<RevezWallet> wallet = stuff.wallet();
        const KidAppearanceController *look = stuff.appearance();
        // Without a reward account `look` is null and this is false: the achievements section then
        // shows no notice, while the purchases section still asks to connect because there is no
        // wallet.
        const bool unconfirmed = look && !look->confirmed();

        // 1. Title and refresh.
        auto *top = new QWidget(page);
        auto *topRow = new QHBoxLayout(top);
        topRow->setContentsMargins(0, 0, 0, 0);
        QLabel *title = plainLabel(text("Look what you’ve collected!", "Kyk wat jy versamel het!"), top, QStringLiteral("myStuffTitle"));
        QFont big = title->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.4);
        title->setFont(big);
        topRow->addWidget(title, 1);
        auto *again = new QToolButton(top);
        again->setObjectName(QStringLiteral("refreshMyStuff"));
        again->setIcon(zoriIcon(QStringLiteral("refresh")));
        again->setToolTip(text("Refresh my stuff", "Verfris my goed"));
        // The button has only an icon, so a screen reader needs the words from the tooltip.
        again->setAccessibleName(again->toolTip());
        // The button is built anew on each render, so the changed() that ends a refresh brings it
        // back enabled.
        again->setEnabled(!stuff.refreshing());
        connect(again, &QToolButton::clicked, this, &KidStuffScreen::refresh);
        topRow->addWidget(again);
        m_list->addWidget(top);

        // 2. The two chips.
        auto *chips = new QWidget(page);
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        const auto chip = [chips, chipRow](const QString &icon, const QString &words, const QString &name) {
            auto *box = new QFrame(chips);
            box->setObjectName(name);
            auto *inner = new QHBoxLayout(box);
            inner->setContentsMargins(10, 4, 12, 4);
            inner->addWidget(iconLabel(icon, QColor::fromRgba(ZoriColour::kidStuffIcon), 18, box));
            inner->addWidget(plainLabel(words, box, name + QStringLiteral("Text")));
            chipRow->addWidget(box);
        };
        chip(QStringLiteral("sparkle"), QString::number(achievements.size()) + text(" achievements", " prestasies"),
             QStringLiteral("achievementsChip"));
        // Counts items with and without details: 5 in the collection and 2 unlisted read "7
        // collected".
        chip(QStringLiteral("backpack"),
             QString::number(collection.size() + unlisted.size()) + text(" collected", " versamel"),
             QStringLiteral("collectedChip"));
        chipRow->addStretch(1);
        m_list->addWidget(chips);

        // 3. Progress.
        if (stuff.refreshing()) {
            auto *progress = new QProgressBar(page);
            progress->setObjectName(QStringLiteral("myStuffProgress"));
            // A range from 0 to 0 makes QProgressBar show a busy state, which fits because the
            // reads report no share done.
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            m_list->addWidget(progress);
        }

        // 4.–8. Achievements.
        m_list->addWidget(new ZoriSection(text("Achievements", "Prestasies"), QString(), {}, page));
        line(text("Your Kestrova achievements and Arcade discoveries.", "Jou Kestrova-prestasies en Arcade-ontdekkings."));
        if (stuff.arcadeFailed())
            line(text("Could not refresh Arcade discoveries. Try again.", "Kon nie Arcade-ontdekkings verfris nie. Probeer weer."),
                 QStringLiteral("arcadeNotice"));
        // With a wallet at hand the achievements may be old but are shown as last confirmed;
        // without one the child is asked to connect.
        if (unconfirmed)
            line(wallet ? text("Showing last confirmed Kestrova achievements.", "Wys laas bevestigde Kestrova-prestasies.")
                        : text("Connect to load your Kestrova achievements.", "Koppel om jou Kestrova-prestasies te laai."),
                 QStringLiteral("achievementNotice"));
        // Held back during a refresh, because achievements may still arrive and an invitation
        // shown now would flicker away.
        if (!stuff.refreshing() && achievements.isEmpty())
            line(text("Keep practising to collect your next achievement.", "Hou aan oefen om jou volgende prestasie te versamel."));
        QList<QWidget *> earned;
        for (const ArcadeAchievementDefinition &achievement : achievements) {
            auto *card = new CollectionCard(listRow(iconLabel(QStringLiteral("verified"), QColor::fromRgba(kLime), 28, nullptr),
                                                    achievement.title, achievement.description),
                                            QColor::fromRgba(kLime));
            card->setObjectName(QStringLiteral("kid-earned-") + achievement.id);
            earned.append(card);
        }
        if (!earned.isEmpty())
            m_list->addWidget(new CollectionGallery(earned, page));

        // 9.–10. Purchases.
        m_list->addWidget(new ZoriSection(text("Revez purchases", "Revez-aankope"), QString(), {}, page));
        line(text("Your owned Store items, including your saved collection.",
                  "Jou eie Winkel-items, ook jou gestoorde versameling."));
        // The wallet is missing when there is no reward account or when the controller has none to
        // give. That differs from an empty wallet, which reaches the branch below and its "will
        // appear here" line.
        if (!wallet) {
            line(text("Connect to load your Revez collection.", "Koppel om jou Revez-versameling te laai."),
                 QStringLiteral("collectionNotice"));
        } else {
            if (unconfirmed)
                line(text("Last confirmed collection · connect to refresh", "Laas bevestigde versameling · koppel om te verfris"),
                     QStringLiteral("collectionNotice"));
            // Both lists have to be empty, since a purchase without details is still a purchase
            // and gets its own row further down.
            if (collection.isEmpty() && unlisted.isEmpty())
                line(text("Your purchased items will appear here.", "Jou gekoopte items sal hier verskyn."));
            QList<QWidget *> owned;
            // Gathers the equipped ids once, so each card below needs only a lookup to choose
            // between "Owned" and "Owned · equipped".
            QSet<QString> worn;
            for (const QString &id : wallet->equipped)
                worn.insert(id);
            for (const ArcadeCosmetic &item : collection) {
                auto *preview = new CosmeticPreview(item, *wallet, QString());
                preview->setFixedSize(56, 56);
                auto *card = new CollectionCard(
                    listRow(preview, item.name, worn.contains(item.id) ? text("Owned · equipped", "Besit · aangetrek") : text("Owned", "Besit")),
                    QColor::fromRgba(kViolet));
                card->setObjectName(QStringLiteral("kid-owned-") + item.id);
                owned.append(card);
            }
            if (!owned.isEmpty())
                m_list->addWidget(new CollectionGallery(owned, page));
            // Retired avatars the child bought end up here as well, so each purchased id has
            // either a card or a row.
            for (const QString &id : std::as_const(unlisted)) {
                QWidget *row = listRow(iconLabel(QStringLiteral("box"), QColor::fromRgba(kViolet), 28, nullptr),
                                       text("Saved collection item", "Gestoorde versamelitem"),
                                       text("Owned · item details unavailable", "Besit · itembesonderhede nie beskikbaar nie"));
                row->setObjectName(QStringLiteral("kid-owned-unlisted-") + id);
                row->setParent(page);
                m_list->addWidget(row);
            }
        }
        // Takes up the spare height, so a short list stays at the top.
        m_list->addStretch(1);
        setSeeThroughPage(pull, page);
        pull->setWidgetResizable(true);
        body = pull;
        // The new list still has its default margins and no resize needs to follow a render, so
        // they are set here.
        placeSides();
    }
    ZoriShell::Options options;
    options.kidMode = true;
    // The shell's own width limit is lifted because placeSides() already centres the content
    // through the margins.
    options.maxWidth = QWIDGETSIZE_MAX;
    auto *shell = new ZoriShell(text("My stuff", "My goed"), body, options, this);
    m_root->addWidget(shell);
    // A widget created under a parent that is already visible starts out hidden, which is the case
    // on each render after the page has opened.
    shell->show();
}
