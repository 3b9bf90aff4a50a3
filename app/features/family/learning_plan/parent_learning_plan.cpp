/*
 * Builds the page's fixed widgets once and from then on rewrites their text, visibility and
 * checked state from the member fields. The handlers here change those fields and call
 * scheduleRebuild, which tells listeners at once and queues a single rebuild for the next turn of
 * the event loop. The constructor, the refresh and retry buttons, the pull gesture and a switch to
 * another child all load data by launching refresh(). The page is tied to the session revision it
 * was made under: once that has moved on, rebuild replaces the plan with a notice and the loaded
 * data is dropped.
 */
#include "features/family/learning_plan/parent_learning_plan.h"

#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "features/players/revez/revez_wallet.h"
#include "core/error_zone.h"
#include "features/family/learning_plan/parent_learning_plan_text_lines.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kept in English because it doubles as the lookup text: sessionChanged stores it in m_planError,
// and rebuild passes it through copy.text when showing it, so the stored value does not depend on
// the display language.
const QString plAccountChanged = QStringLiteral("Your account changed. Reopen this player.");
const QString plDash = QStringLiteral("—");

} // namespace

const QString ParentLearningPlan::kNoCentreWork =
    QStringLiteral("Open your Vuvivovo Dered from your child’s profile for centre lessons, reports and lesson times.");

// Takes the session revision as it stands now; current() compares against this number for the life
// of the page. The widgets are made with empty texts where the wording depends on language or
// data, and the first rebuild() fills them in.
ParentLearningPlan::ParentLearningPlan(FamilySummary family, FamilyPlayer player, PlayAction onPlay,
                                       std::function<void()> onCentreWork, FamilyRepository client, bool openResultsFirst,
                                       QWidget *parent)
    : QWidget(parent)
    , m_family(std::move(family))
    , m_player(std::move(player))
    , m_onPlay(std::move(onPlay))
    , m_onCentreWork(std::move(onCentreWork))
    , m_api(std::move(client))
    , m_resultsFirstPending(openResultsFirst)
    , m_revision(SessionScopeChanges::revision())
{
    setObjectName(QStringLiteral("ParentLearningPlan"));
    const ZoriTheme &theme = ZoriLook::theme();

    m_scroll = new FamilyPullRefresh([this] { ErrorZone::launch(refresh(), this); });
    m_scroll->setObjectName(QStringLiteral("learning-plan-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("learning-plan-page"));
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);

    auto *banner = new QWidget;
    auto *bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(4);
    m_bannerName = plHeading(m_player.displayName(), banner, 26, QStringLiteral("learning-plan-name"));
    m_bannerTitle = plLine(QString(), banner, QStringLiteral("learning-plan-banner-title"), true);
    bannerColumn->addWidget(m_bannerName);
    bannerColumn->addWidget(m_bannerTitle);
    column->addWidget(new ZoriPanel(banner, theme.learning, 18, m_page));

    m_showcase = new UpcomingLearningShowcase(m_player.displayName(), m_page);
    column->addWidget(m_showcase);

    m_busy = new QProgressBar(m_page);
    m_busy->setObjectName(QStringLiteral("learning-plan-busy"));
    // A range of 0 to 0 makes Qt show a moving busy bar instead of a percentage, as the length of
    // a load is not known.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    m_busy->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(m_busy);

    m_errorBox = new QWidget(m_page);
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(0, 0, 0, 0);
    m_errorText = plLine(QString(), m_errorBox, QStringLiteral("learning-plan-error"));
    keepTextColour(m_errorText, theme.error);
    errorRow->addWidget(m_errorText, 1);
    m_retry = new QPushButton(m_errorBox);
    m_retry->setObjectName(QStringLiteral("learning-plan-retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
    errorRow->addWidget(m_retry);
    column->addWidget(m_errorBox);

    m_walletRow = new QWidget(m_page);
    auto *walletRow = new QHBoxLayout(m_walletRow);
    walletRow->setContentsMargins(0, 0, 0, 0);
    walletRow->setSpacing(8);
    m_xpChip = plLine(QString(), m_walletRow, QStringLiteral("learning-plan-xp"));
    m_xpChip->setWordWrap(false);
    m_xpChip->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 16px; padding: 4px 12px; color: %2;")
                                .arg(theme.chipOutline.name(QColor::HexArgb), theme.text.name()));
    walletRow->addWidget(m_xpChip);
    m_revezChip = new QPushButton(m_walletRow);
    m_revezChip->setObjectName(QStringLiteral("learning-plan-revez"));
    m_revezChip->setProperty("zoriChip", true);
    // The balance chip is also the way into the store: it goes through the same play action as a
    // game, with the store as the intent's destination.
    connect(m_revezChip, &QPushButton::clicked, this, [this] {
        ChildLearningIntent store;
        store.destination = ChildLearningDestination::store;
        play(store);
    });
    walletRow->addWidget(m_revezChip);
    walletRow->addStretch(1);
    column->addWidget(m_walletRow);

    auto *chips = new QWidget(m_page);
    chips->setObjectName(QStringLiteral("learning-plan-sections"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    // A chip's place in m_sectionChips, the index its click passes to showSection and the body's
    // place in m_sectionBodies must agree: 0 is progress, 1 practice, 2 centre. The labels in
    // rebuild follow the same order.
    for (int index = 0; index < 3; ++index) {
        auto *chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("learning-section-%1").arg(index));
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, index] { showSection(index); });
        chipRow->addWidget(chip);
        m_sectionChips.append(chip);
    }
    chipRow->addStretch(1);
    column->addWidget(chips);

    // The three bodies stay in the column for good and rebuild shows the one matching m_section.
    // Each body's layout is kept in its own member so that its section can be filled separately.
    for (int index = 0; index < 3; ++index) {
        auto *body = new QWidget(m_page);
        body->setObjectName(QStringLiteral("learning-section-body-%1").arg(index));
        auto *bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 0, 0, 0);
        bodyColumn->setSpacing(10);
        column->addWidget(body);
        m_sectionBodies.append(body);
        if (index == 0)
            m_progressColumn = bodyColumn;
        else if (index == 1)
            m_practiceColumn = bodyColumn;
        else
            m_centreColumn = bodyColumn;
    }
    column->addStretch(1);
    setSeeThroughPage(m_scroll, m_page);

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("learning-plan-refresh"));
    m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, theme.text, devicePixelRatioF())));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
    ZoriShell::Options frame;
    frame.actions = {m_refresh};
    frame.maxWidth = 1080;
    m_shell = new ZoriShell(QString(), m_scroll, frame, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    // The order matters from here on. The widgets exist by now, rebuild() runs directly so the
    // page has its texts before it is first shown, and refresh() comes last because a coroutine
    // task starts running at once and may touch any of them before its first wait.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentLearningPlan::sessionChanged);
    rebuild();
    LanguageReread::watch(this, [this] { scheduleRebuild(); });
    ErrorZone::launch(refresh(), this);
}

ParentLearningPlan::~ParentLearningPlan() = default;

QString ParentLearningPlan::learnerPath() const
{
    return FamilyRepository::path({m_family.id, QStringLiteral("players"), m_player.playerId(), QStringLiteral("learning")});
}

// True while the session is settled and still the one the page was opened in. m_accountChanged is
// a latch on top of the revision check: sessionChanged sets it and setInputs leaves it set, so
// switching to another child does not revive the page.
bool ParentLearningPlan::current() const
{
    return !m_accountChanged && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

// The language is lowercased first, so "AF" and "Afrikaans" both give "af", while "zu" or an empty
// value gives "en".
QString ParentLearningPlan::languageOf(const FamilyPlayer &player)
{
    const QString language = player.language().toLower();
    return language == QLatin1String("af") || language == QLatin1String("afrikaans") ? QStringLiteral("af")
                                                                                      : QStringLiteral("en");
}

// Prefers the freshly loaded record and falls back to the one handed in, which is the case before
// the first load and after a reset.
QString ParentLearningPlan::language() const
{
    return languageOf(m_loadedPlayer.value_or(m_player));
}

// With the same family id, player id and client state, the newer records are stored without a
// rebuild or reload, and the section and loaded results stay. Any other combination resets the
// page to its first section and loads again.
void ParentLearningPlan::setInputs(FamilySummary family, FamilyPlayer player, FamilyRepository client)
{
    const bool sameClient = client.sharesStateWith(m_api);
    if (family.id == m_family.id && player.playerId() == m_player.playerId() && sameClient) {
        m_family = std::move(family);
        m_player = std::move(player);
        return;
    }
    // A number taken from m_generation before this point no longer matches, which tells work begun
    // for the previous child apart from work for the new one.
    ++m_generation;
    m_section = 0;
    m_centreOpened = false;
    if (!sameClient)
        m_api = std::move(client);
    m_family = std::move(family);
    // Compared before m_player is overwritten below, as the old name is needed. The showcase takes
    // its name at construction, so a new name needs a new widget, put back at the position read
    // before the delete.
    if (player.displayName() != m_player.displayName()) {
        auto *column = static_cast<QVBoxLayout *>(m_page->layout());
        const int at = column->indexOf(m_showcase);
        delete m_showcase;
        m_showcase = new UpcomingLearningShowcase(player.displayName(), m_page);
        column->insertWidget(at, m_showcase);
    }
    m_player = std::move(player);
    m_loadedPlayer.reset();
    m_results.reset();
    m_suggestions.clear();
    // Cleared so that the refresh launched at the end is not held to be a second load running
    // beside the previous child's.
    m_loading = false;
    m_resultsFailed = false;
    // Another child's views start from nothing.
    delete m_story;
    // These are QPointers: they turn null by themselves on delete, and deleting one that is
    // already null does nothing.
    delete m_assignments;
    delete m_centreRows;
    m_assignmentsGeneration = -1;
    m_scrollToTop = true;
    scheduleRebuild();
    ErrorZone::launch(refresh(), this);
}

// The generation moves on at every session change, but the clearing and the notice happen once.
// The loaded record, results and suggestions go, since they belong to the earlier session.
void ParentLearningPlan::sessionChanged()
{
    ++m_generation;
    if (m_accountChanged)
        return;
    m_accountChanged = true;
    m_loadedPlayer.reset();
    m_results.reset();
    m_suggestions.clear();
    m_planError = plAccountChanged;
    scheduleRebuild();
}

// Ignores an index outside 0 to 2, and also 2 when the player's source kind is not "student",
// because that chip is hidden for them. Picking the centre section sets m_centreOpened, which
// stays set until setInputs moves to another child.
void ParentLearningPlan::showSection(int index)
{
    if (index < 0 || index > 2 || (index == 2 && m_player.sourceKind() != QLatin1String("student")))
        return;
    m_section = index;
    if (index == 2)
        m_centreOpened = true;
    m_scrollToTop = true;
    scheduleRebuild();
}

// The flag is cleared before the results are queued, so hiding and showing the page again does not
// open them twice. The session is checked again when the timer fires, as it may have changed in
// between.
void ParentLearningPlan::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_resultsFirstPending)
        return;
    m_resultsFirstPending = false;
    // After the first frame, so the plan stays under the results.
    QTimer::singleShot(0, this, [this] {
        if (current())
            openResults();
    });
}


// Listeners hear of every call, before the widgets have caught up, so they should read the fields
// and not the labels. The redraw is merged: three calls in one turn emit changed() three times but
// run rebuild() once.
void ParentLearningPlan::scheduleRebuild()
{
    Q_EMIT changed();
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ParentLearningPlan::rebuild()
{
    // Cleared first, so a change made while rebuilding can queue another pass.
    m_rebuildQueued = false;
    const FamilyCopy copy = FamilyCopy::of(this);
    if (!current()) {
        m_shell->setTitle(copy.text(QStringLiteral("Learning plan")));
        m_refresh->setEnabled(false);
        if (!m_accountText) {
            QLabel *text = plLine(copy.text(plAccountChanged), nullptr, QStringLiteral("learning-plan-account-changed"));
            text->setAlignment(Qt::AlignCenter);
            m_accountText = text;
            // The plan's list stays with the page, out of sight.
            QWidget *list = m_shell->replaceBody(text);
            // Taking the old body over keeps m_scroll, m_page and the labels alive. They are raw
            // pointers, and setInputs still reaches into m_page's layout after the notice is up.
            if (list) {
                list->hide();
                list->setParent(this);
            }
        }
        return;
    }
    const FamilyPlayer &player = m_player;
    const bool student = player.sourceKind() == QLatin1String("student");
    m_shell->setTitle(player.displayName().isEmpty()
                          ? copy.text(QStringLiteral("Learning plan"))
                          : player.displayName() + QStringLiteral(" · ") + copy.text(QStringLiteral("Learning plan")));
    m_refresh->setEnabled(!m_loading);
    m_refresh->setToolTip(copy.text(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(copy.text(QStringLiteral("Refresh")));
    if (!m_loading)
        m_scroll->setRefreshing(false);
    m_bannerName->setText(player.displayName());
    m_bannerTitle->setText(copy.text(QStringLiteral("Learning plan")));
    m_busy->setVisible(m_loading);
    m_errorBox->setVisible(m_planError.has_value());
    m_errorText->setText(m_planError ? copy.text(*m_planError) : QString());
    m_retry->setText(copy.text(QStringLiteral("Retry")));
    m_retry->setEnabled(!m_loading);

    // Hidden until a record is loaded. A value missing from that record shows as a dash, not as
    // zero: 120 points read "120 XP", none read "— XP".
    m_walletRow->setVisible(m_loadedPlayer.has_value());
    if (m_loadedPlayer) {
        const std::optional<qint64> xp = m_loadedPlayer->xp();
        const std::optional<qint64> units = m_loadedPlayer->balanceUnits();
        m_xpChip->setText((xp ? QString::number(*xp) : plDash) + QStringLiteral(" XP"));
        m_revezChip->setText((units ? RevezWallet::formatUnits(*units) : plDash) + QStringLiteral(" Revez"));
    }

    static const char *const labels[] = {"Progress", "Practice next", "From your centre"};
    for (int index = 0; index < 3; ++index) {
        QPushButton *chip = m_sectionChips.at(index);
        chip->setText(copy.text(QLatin1String(labels[index])));
        chip->setVisible(index < 2 || student);
        chip->setChecked(index == m_section);
        m_sectionBodies.at(index)->setVisible(index == m_section);
    }
    // The hidden sections are brought up to date as well, so switching to one does not show old
    // content.
    rebuildProgress();
    rebuildPractice();
    rebuildCentre();
    // Done last, once the sections have been refilled, and once per request, so an ordinary
    // rebuild leaves the reader's scroll position alone.
    if (m_scrollToTop) {
        m_scrollToTop = false;
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

#include "moc_parent_learning_plan.cpp"
