/*
 * Draws the Arcade hub and turns its taps into launches. The state object holds the data; when it
 * emits changed(), redraw() picks a presentation from the inputs, builds a new widget tree if that
 * choice or the backdrop's accent differs, and then updates the current tree in place. Taps on
 * tiles, levels and packs become signals of the screen, which the constructor connects to the
 * state's launch coroutines. Callbacks and connections must be in place before the state starts.
 * Replaced trees go through deleteLater(), since one of their own buttons may have caused the
 * redraw.
 */
#include "features/arcade/hub/platform/arcade_platform_screen.h"

#include "features/players/identity/arcade_player_watch.h"
#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/pages/arcade_assigned_practice_page.h"
#include "features/arcade/hub/platform/pages/arcade_checks_page.h"
#include "features/arcade/hub/platform/pages/arcade_home_page.h"
#include "features/arcade/hub/platform/pages/arcade_mission_choice_page.h"
#include "features/arcade/hub/platform/pages/arcade_play_page.h"
#include "features/arcade/hub/platform/pages/arcade_ready_for_school_page.h"
#include "features/arcade/hub/platform/pages/arcade_skill_sets_page.h"
#include "features/arcade/hub/platform/pages/arcade_star_trail_page.h"
#include "features/arcade/hub/platform/pages/arcade_stats_page.h"
#include "features/arcade/hub/platform/pages/arcade_store_page.h"
#include "features/arcade/hub/platform/pages/arcade_student_library_navigation.h"
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/platform/services/developmental_selector.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/platform/views/arcade_hub_pages.h"
#include "features/arcade/hub/platform/views/skill_pack_screen.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The switch names each page and has no default, so the empty string at the end is reached only by
// a value outside the enum. pageContent() uses these titles for a page that has no widget of its
// own.
QString hubPageTitle(ArcadePlatformPage page)
{
    switch (page) {
    case ArcadePlatformPage::home:
        return QStringLiteral("Home");
    case ArcadePlatformPage::play:
        return QStringLiteral("Play");
    case ArcadePlatformPage::skillPacks:
        return QStringLiteral("Skill Sets");
    case ArcadePlatformPage::readyForSchool:
        return QStringLiteral("Ready for School");
    case ArcadePlatformPage::adventures:
        return QStringLiteral("Adventures");
    case ArcadePlatformPage::assess:
        return QStringLiteral("Skill Checks");
    case ArcadePlatformPage::store:
        return QStringLiteral("Kestrova shop");
    case ArcadePlatformPage::stats:
        return QStringLiteral("My Progress");
    case ArcadePlatformPage::skills:
        return QStringLiteral("Skills");
    case ArcadePlatformPage::achievements:
        return QStringLiteral("Badges");
    case ArcadePlatformPage::revez:
        return QStringLiteral("My Revez");
    case ArcadePlatformPage::support:
        return QStringLiteral("For parents");
    }
    return {};
}

// Pushes a launch's page on the navigator holding the hub.
QCoro::Task<QVariant> pushOn(QPointer<QWidget> hub, QWidget *page, RouteSettings settings)
{
    Navigator *navigator = hub ? Navigator::of(hub) : nullptr;
    if (!navigator) {
        delete page;
        throw StateError(QStringLiteral("The Arcade is no longer shown."));
    }
    co_return co_await navigator->push(page, std::move(settings));
}

// The hub's own one-line texts.
QLabel *hubLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css)
{
    return arcadeLabel(text, parent, objectName, css, false);
}

} // namespace

ArcadePlatformScreen::ArcadePlatformScreen(ArcadePlatformInputs inputs, QWidget *parent)
    : QWidget(parent), m_state(new ArcadePlatformScreenState(std::move(inputs), this))
{
    setObjectName(QStringLiteral("ArcadePlatformScreen"));
    // These three nest: the frame holds the current tree, the language scope is made around the
    // frame, and the player watch gets the scope and is what the layout shows. A rebuild swaps
    // only the tree inside the frame, so the scope and the watch stay for the screen's lifetime.
    m_frame = new QStackedWidget;
    m_scope = new ArcadeInterfaceLanguage(QString(), m_frame);
    m_watch = new ArcadePlayerWatch(m_state->inputs().playerKey, m_scope, true, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_watch);
    // The navigator is looked up at each message, because the hub may be put into one only after
    // it was constructed. Without a navigator the message is dropped.
    m_state->showMessage = [this](const QString &message) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message);
    };
    m_pages = new ArcadeHubPages(m_state, this);
    m_state->pushPage = [this](QWidget *page, RouteSettings settings) { return pushOn(this, page, std::move(settings)); };
    // The hub's own launches answer the requests of its tiles, levels and packs while it stands in
    // a navigator; nothing can open without one.
    connect(this, &ArcadePlatformScreen::gameRequested, this, [this](const ArcadeGameDefinition &game, int step) {
        if (Navigator::of(this))
            ErrorZone::launch(m_state->launch(game, step, ArcadeLaunchOptions()), m_state);
    });
    connect(this, &ArcadePlatformScreen::levelsRequested, this, [this](const ArcadeGameDefinition &game) {
        if (Navigator::of(this))
            ErrorZone::launch(m_state->launchLevels(game), m_state);
    });
    connect(this, &ArcadePlatformScreen::packRequested, this, [this](const SkillPackDefinition &pack) {
        if (Navigator::of(this))
            ErrorZone::launch(m_state->launchPack(pack), m_state);
    });
    m_state->openInitialContent = [this] {
        if (Navigator::of(this))
            ErrorZone::launch(m_state->launchInitialContent(), m_state);
    };
    m_state->openInitialPractice = [this] {
        if (Navigator::of(this))
            ErrorZone::launch(m_state->launchInitialPractice(), m_state);
    };
    // The pages emit the screen's signals instead of calling the state. A tapped game goes from
    // m_pages->launch to gameRequested(), and from there to the handler above that starts the
    // launch, so anything else connected to the signal hears the same request.
    m_pages->openLevels = [this](const ArcadeGameDefinition &game) { emit levelsRequested(game); };
    m_pages->launch = [this](const ArcadeGameDefinition &game, int step) { emit gameRequested(game, step); };
    m_pages->openPack = [this](const SkillPackDefinition &pack) { emit packRequested(pack); };
    m_pages->section = [this] { return m_state->section(); };
    // The play side's cards and packs reach the same sheet and the same pack opening.
    m_state->openDetail = [this](const ArcadeGameDefinition &game) { ErrorZone::launch(m_pages->detail(game), this); };
    m_state->openPack = [this](const SkillPackDefinition &pack) { emit packRequested(pack); };
    // A pack opens on its own page: its activities play inside the pack's run, its check outside it.
    m_state->packScreen = [](const SkillPackDefinition &pack, std::shared_ptr<ArcadePlatformStore> journal,
                             ArcadePlatformScreenState::PackPlay play,
                             ArcadePlatformScreenState::PackPlayOutside outside) -> QWidget * {
        return new SkillPackScreen(pack, *journal, std::move(play), std::move(outside));
    };
    connect(m_state, &ArcadePlatformScreenState::changed, this, &ArcadePlatformScreen::redraw);
    // The first tree is built by hand here, since changed() has not been emitted yet. start()
    // comes last, so whatever it reports or opens finds the callbacks, the connections and the
    // widgets ready.
    redraw();
    m_state->start();
}

// The state is a child of this widget, and Qt frees children only after this body has run, so it
// is disposed first. A library taken out of its tree by build() has no parent that would free it
// and is deleted by hand.
ArcadePlatformScreen::~ArcadePlatformScreen()
{
    m_state->dispose();
    if (m_library && !m_library->parent())
        delete m_library;
}

void ArcadePlatformScreen::setInputs(ArcadePlatformInputs inputs)
{
    // The key is read before the inputs are moved into the state; in the other order it would be
    // read from a moved-from object.
    m_watch->setPlayerKey(inputs.playerKey);
    m_state->updateInputs(std::move(inputs));
}

// The title over the shell, which differs from the titles in hubPageTitle(): the skill packs page
// is "My Skill Packs" here and "Skill Sets" there. Pages without their own case share one title,
// which depends on whether the student library is shown.
QString ArcadePlatformScreen::shellTitle(ArcadePlatformPage page, bool studentLibrary)
{
    switch (page) {
    case ArcadePlatformPage::skillPacks:
        return QStringLiteral("My Skill Packs");
    case ArcadePlatformPage::assess:
        return QStringLiteral("My Checks");
    case ArcadePlatformPage::store:
        return QStringLiteral("Kestrova shop");
    case ArcadePlatformPage::revez:
        return QStringLiteral("My Revez");
    case ArcadePlatformPage::stats:
        return QStringLiteral("Learning progress");
    default:
        return studentLibrary ? QStringLiteral("Kestrova Arcade") : QStringLiteral("Play");
    }
}

// Maps a page to the position of its button in the navigation bar, in the order of the entries in
// buildFull(). Pages without a button light up a related one: readyForSchool gives 2, the skill
// sets button, and achievements gives 4, the progress button. The store, adventures and the rest
// fall back to 0, home.
int ArcadePlatformScreen::navigationIndex(ArcadePlatformPage page)
{
    switch (page) {
    case ArcadePlatformPage::play:
        return 1;
    case ArcadePlatformPage::skillPacks:
    case ArcadePlatformPage::readyForSchool:
        return 2;
    case ArcadePlatformPage::assess:
        return 3;
    case ArcadePlatformPage::stats:
    case ArcadePlatformPage::skills:
    case ArcadePlatformPage::achievements:
        return 4;
    default:
        return 0;
    }
}

// The order of the checks decides when several inputs are set. An initial practice wins over
// everything: with childHome it gives openingPractice, without it assignedPractice. An initial
// pack or check counts only together with childHome; without it, the later checks choose, and with
// none of their flags set the result is the full hub.
ArcadePlatformScreen::Presentation ArcadePlatformScreen::choosePresentation() const
{
    const ArcadePlatformInputs &inputs = m_state->inputs();
    if (inputs.initialPractice)
        return inputs.childHome ? Presentation::openingPractice : Presentation::assignedPractice;
    if (inputs.childHome && (inputs.initialPackId || inputs.initialCheckId))
        return Presentation::openingContent;
    if (inputs.missionChoice)
        return Presentation::missionChoice;
    if (inputs.childHome || inputs.studentLibrary || inputs.destinationOnly)
        return Presentation::shell;
    return Presentation::full;
}

QString ArcadePlatformScreen::libraryLanguage() const
{
    if (m_state->snapshot())
        return m_state->snapshot()->profile().language();
    // Before the journal is read, the learner record's language: the one the load seeds the
    // profile with, so the library does not draw in English first and switch later.
    return ArcadePlatformScreenState::seededLanguage(m_state->inputs().student) == QLatin1String("af")
               ? QStringLiteral("af")
               : QStringLiteral("en");
}

// Brings the widgets in line with the state. It runs on each changed(), so the update functions it
// calls must be cheap to repeat and keep what is already right. The building flag is held from the
// first line to the last, so the function must not return early.
void ArcadePlatformScreen::redraw()
{
    m_state->setBuilding(true);
    m_watch->setEnabled(!m_state->locked());
    // Set before anything is built, because buildFull() takes its texts from the language of this
    // scope.
    m_scope->setCode(m_state->language());
    const Presentation presentation = choosePresentation();
    QColor accent = arcadeAccent(m_state->wallet());
    // The backdrop is given the wallet when it is built, so a new accent needs a new tree. A
    // wallet change that leaves the accent as it was does not rebuild.
    const bool backdropMoved = presentation == Presentation::full && m_backdropWallet &&
                               arcadeAccent(*m_backdropWallet) != accent;
    if (!m_built || presentation != m_presentation || backdropMoved)
        build(presentation);
    switch (m_presentation) {
    case Presentation::shell:
        updateShell();
        break;
    case Presentation::full:
        updateFull();
        break;
    case Presentation::openingPractice:
    case Presentation::openingContent:
        // A message from the state, such as the request to ask a parent, replaces the opening
        // text. Once the message is gone, the next redraw puts the opening text back.
        if (m_openingStatus) {
            m_openingStatus->setText(m_state->message().value_or(
                m_presentation == Presentation::openingPractice ? QStringLiteral("Opening your activity…")
                                                                : QStringLiteral("Opening your adventure…")));
        }
        break;
    default:
        break;
    }
    m_state->setBuilding(false);
}

// Replaces the whole tree inside the frame. It leaves the page content empty; the update function
// that redraw() calls next fills it in.
void ArcadePlatformScreen::build(Presentation presentation)
{
    m_presentation = presentation;
    m_built = true;
    // The library keeps its chosen section and world across rebuilds.
    if (m_library)
        m_library->setParent(nullptr);
    // The old root is only scheduled for deletion, since the click that led here may still be
    // running in one of its buttons.
    if (m_root) {
        m_frame->removeWidget(m_root);
        m_root->deleteLater();
    }
    // The buttons in this list die with the old root. Clearing m_shownPage makes the next update
    // build its page even if the page is the same as before, and m_backdropWallet is set again
    // only by buildFull().
    m_navigation.clear();
    m_shownPage.reset();
    m_backdropWallet.reset();
    QWidget *root = nullptr;
    const ArcadePlatformInputs &inputs = m_state->inputs();
    switch (presentation) {
    case Presentation::assignedPractice:
    case Presentation::missionChoice: {
        ZoriShell::Options options;
        options.onBack = inputs.onExit;
        auto *shell = presentation == Presentation::assignedPractice
                          ? new ZoriShell(QStringLiteral("Family learning mission"),
                                          new ArcadeAssignedPracticePage(*m_state), options)
                          : new ZoriShell(QStringLiteral("Choose your Family mission"),
                                          new ArcadeMissionChoicePage(*m_state), options);
        if (presentation == Presentation::assignedPractice && shell->backButton())
            shell->backButton()->setToolTip(QStringLiteral("Back to Family"));
        root = shell;
        break;
    }
    case Presentation::openingPractice:
    case Presentation::openingContent:
        root = buildOpening(presentation);
        break;
    case Presentation::shell: {
        ZoriShell::Options options;
        options.kidMode = inputs.childHome || inputs.studentLibrary;
        options.onBack = inputs.onExit;
        if (inputs.studentLibrary) {
            options.eyebrow = inputs.playerName;
            options.bottomBar = new ArcadeStudentLibraryNavigation(*m_state);
        }
        // The shell starts without a body; updateShell() puts the library or a page into it within
        // the same redraw.
        m_shell = new ZoriShell(shellTitle(m_state->page(), inputs.studentLibrary), nullptr, options);
        root = m_shell;
        break;
    }
    case Presentation::full:
        root = buildFull();
        break;
    }
    // The library was detached above and would have no owner in these presentations, so it is
    // deleted here. updateLibrary() makes a new one when the shell needs it.
    if (presentation != Presentation::shell && m_library)
        delete m_library;
    applyArcadeTheme(root);
    m_root = root;
    m_frame->addWidget(root);
    m_frame->setCurrentWidget(root);
}

// The waiting page for a launch that starts by itself: a picture or symbol, the title, a busy bar
// and a retry button. choosePresentation() guarantees the inputs it reads, an initial practice for
// openingPractice and a pack or a check for openingContent.
QWidget *ArcadePlatformScreen::buildOpening(Presentation presentation)
{
    const ArcadePlatformInputs &inputs = m_state->inputs();
    const ArcadeCopy copy = ArcadeCopy::forLanguage(libraryLanguage());
    QString title = QStringLiteral("Your adventure");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    if (presentation == Presentation::openingPractice) {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(inputs.initialPractice->gameId());
        // A practice whose game is not in the repository shows its raw game id as the title.
        title = game ? copy.game(*game) : inputs.initialPractice->gameId();
        auto *picture = new StoreAssetImage(KidGameTile::art(inputs.initialPractice->gameId()), ArtworkFit::cover,
                                            std::nullopt, 190, nullptr, body);
        picture->setObjectName(QStringLiteral("hub-opening-picture"));
        picture->setFixedHeight(190);
        column->addWidget(picture);
    } else {
        // The pack goes first, so the check id is read only when there is no pack id, where it
        // must be set. An id that finds nothing leaves the title "Your adventure".
        if (inputs.initialPackId) {
            if (const std::optional<SkillPackDefinition> pack = skillPackById(*inputs.initialPackId))
                title = pack->title;
        } else if (const std::optional<ArcadeGameDefinition> check = ArcadeGameRepository::byId(*inputs.initialCheckId)) {
            title = check->title;
        }
        column->addWidget(
            new ArcadeSymbolView(ArcadeSymbol::travelExplore, QColor::fromRgba(ZoriColour::learning), 56, body), 0,
            Qt::AlignHCenter);
    }
    column->addWidget(hubLabel(title, body, QStringLiteral("hub-opening-title"),
                               QStringLiteral("color: white; font-size: 22px; font-weight: 800;")));
    auto *bar = new QProgressBar(body);
    bar->setObjectName(QStringLiteral("hub-opening-progress"));
    // An equal minimum and maximum makes QProgressBar show a moving busy bar, as there is no known
    // share of work to report.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    // Created empty; redraw() writes the text straight after the build and again on each change.
    m_openingStatus = hubLabel(QString(), body, QStringLiteral("hub-opening-status"),
                               lookSheet(QStringLiteral("color: %arcade.cloud%;")));
    column->addWidget(m_openingStatus);
    auto *retry = new QPushButton(QStringLiteral("Try again"), body);
    retry->setObjectName(QStringLiteral("hub-opening-retry"));
    // Retries the step that failed. Without a snapshot the journal has to be loaded first; with
    // one, only the opening is started again. The presentation is read at the click, and a locked
    // hub ignores it.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_state->locked())
            return;
        if (!m_state->snapshot()) {
            ErrorZone::launch(m_state->load(), m_state);
        } else if (m_presentation == Presentation::openingPractice) {
            if (m_state->openInitialPractice)
                m_state->openInitialPractice();
        } else if (m_state->openInitialContent) {
            m_state->openInitialContent();
        }
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    column->addStretch(1);
    // The bar is the context object, so Qt drops this connection when the bar is destroyed and the
    // captured pointers are not used after their page is gone. A message means failure here: it
    // hides the bar and shows the retry button.
    connect(m_state, &ArcadePlatformScreenState::changed, bar, [this, bar, retry] {
        const bool failed = m_state->message().has_value();
        bar->setVisible(!failed);
        retry->setVisible(failed);
        retry->setEnabled(!m_state->locked());
    });
    // The handler above runs only on the next change, so the first state is set by hand.
    bar->setVisible(!m_state->message());
    retry->setVisible(m_state->message().has_value());
    ZoriShell::Options options;
    options.kidMode = true;
    options.onBack = inputs.onExit;
    return new ZoriShell(title, body, options);
}

// Builds the full hub from top to bottom: header, language button, pending rewards line, message
// button, page area and navigation bar. Only the frame is made here; updateFull() chooses what is
// visible and fills in the page.
QWidget *ArcadePlatformScreen::buildFull()
{
    // Remembers the wallet this backdrop is made with, which redraw() compares with the current
    // one.
    m_backdropWallet = m_state->wallet();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("hub-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    column->addWidget(m_pages->header(content));

    auto *languageRow = new QHBoxLayout;
    languageRow->addStretch(1);
    // Stays empty until a snapshot exists, because the button put into it shows the language of
    // the profile.
    m_languageSlot = new QWidget(content);
    m_languageSlot->setObjectName(QStringLiteral("hub-language-row"));
    auto *slotLayout = new QHBoxLayout(m_languageSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    languageRow->addWidget(m_languageSlot);
    column->addLayout(languageRow);

    m_pendingLine = hubLabel(kPendingRewards, content, QStringLiteral("hub-pending"),
                             lookSheet(QStringLiteral("color: %arcade.gold%;")));
    m_pendingLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_pendingLine);

    m_messageButton = new QToolButton(content);
    m_messageButton->setObjectName(QStringLiteral("hub-message"));
    m_messageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_messageButton->setAutoRaise(true);
    // One button with two meanings, which updateFull() marks with its icon: on a locked hub it
    // leaves through onExit, if there is one, and otherwise it loads the journal again.
    connect(m_messageButton, &QToolButton::clicked, this, [this] {
        if (m_state->locked()) {
            if (m_state->inputs().onExit)
                m_state->inputs().onExit();
        } else {
            ErrorZone::launch(m_state->load(), m_state);
        }
    });
    column->addWidget(m_messageButton, 0, Qt::AlignHCenter);

    // updateFull() picks these by index, so the order in which they are added matters: 0 is the
    // loading bar, 1 the getting-ready text and 2 the scrolled page.
    m_body = new QStackedWidget(content);
    auto *loading = new QProgressBar(m_body);
    loading->setObjectName(QStringLiteral("hub-loading"));
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumHeight(6);
    auto *loadingHolder = new QWidget(m_body);
    auto *loadingColumn = new QVBoxLayout(loadingHolder);
    loadingColumn->addWidget(loading, 0, Qt::AlignTop);
    m_body->addWidget(loadingHolder);
    m_body->addWidget(hubLabel(kGettingReady, m_body, QStringLiteral("hub-getting-ready"),
                               lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
    m_pageScroll = new QScrollArea(m_body);
    m_pageScroll->setObjectName(QStringLiteral("hub-page-scroll"));
    m_pageScroll->setWidgetResizable(true);
    m_pageScroll->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_pageScroll);
    column->addWidget(m_body, 1);

    auto *navigation = new QWidget(content);
    navigation->setObjectName(QStringLiteral("hub-navigation"));
    auto *navRow = new QHBoxLayout(navigation);
    navRow->setContentsMargins(0, 6, 0, 6);
    auto *group = new QButtonGroup(navigation);
    const ArcadeCopy copy = ArcadeCopy::of(m_scope);
    // The order must match navigationIndex(): skillPacks stands third here and gives index 2
    // there. Moving an entry without changing that function lights up the wrong button.
    const QList<std::pair<QString, ArcadePlatformPage>> entries = {
        {QStringLiteral("home"), ArcadePlatformPage::home},     {QStringLiteral("play"), ArcadePlatformPage::play},
        {QStringLiteral("sets"), ArcadePlatformPage::skillPacks}, {QStringLiteral("checks"), ArcadePlatformPage::assess},
        {QStringLiteral("progress"), ArcadePlatformPage::stats}};
    for (const auto &[key, page] : entries) {
        auto *entry = new QToolButton(navigation);
        entry->setObjectName(QStringLiteral("hub-nav-") + key);
        entry->setText(copy.text(key));
        entry->setCheckable(true);
        entry->setAutoRaise(true);
        // The bar lies on the galaxy backdrop: light words, the chosen one filled.
        entry->setStyleSheet(arcadeBarButtonStyle());
        // Keeps the text key on the button, so updateFull() can write the label in another
        // language without building the bar again.
        entry->setProperty("hubKey", key);
        group->addButton(entry);
        const ArcadePlatformPage target = page;
        connect(entry, &QToolButton::clicked, this, [this, target] { m_state->go(target); });
        navRow->addWidget(entry, 1);
        m_navigation.append(entry);
    }
    column->addWidget(navigation);
    return new SpaceBackdrop(content, m_state->wallet());
}

// Returns a new holder without a parent on each call; the caller puts it into a scroll area, which
// then owns it. ArcadeHubPages is asked first, and a page it does not build, or gives no widget
// for, gets a column with its own widget or just its title.
QWidget *ArcadePlatformScreen::pageContent(ArcadePlatformPage page)
{
    // The hub's own pages first, then the pages of the play side; the rest show their title
    // until their content lands.
    QWidget *body = ArcadeHubPages::builds(page) ? m_pages->content(page) : nullptr;
    if (!body) {
        body = new QWidget;
        body->setObjectName(QStringLiteral("hub-page-") + arcadePlatformPageName(page));
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 8, 0, 24);
        if (page == ArcadePlatformPage::play)
            column->addWidget(new ArcadePlayPage(*m_state, body));
        else if (page == ArcadePlatformPage::skillPacks)
            column->addWidget(new ArcadeSkillSetsPage(*m_state, body));
        else if (page == ArcadePlatformPage::adventures)
            column->addWidget(new ArcadeStarTrailPage(*m_state, body));
        else if (page == ArcadePlatformPage::readyForSchool)
            column->addWidget(new ArcadeReadyForSchoolPage(*m_state, body));
        else if (page == ArcadePlatformPage::store)
            column->addWidget(new ArcadeStorePage(*m_state, body));
        else if (page == ArcadePlatformPage::home)
            column->addWidget(new ArcadeHomePage(*m_state, *m_pages, body));
        else if (page == ArcadePlatformPage::assess)
            column->addWidget(new ArcadeChecksPage(*m_state, body));
        else if (page == ArcadePlatformPage::stats)
            column->addWidget(new ArcadeStatsPage(*m_state, body));
        else
            column->addWidget(hubLabel(hubPageTitle(page), body, QStringLiteral("hub-page-title"),
                                       QStringLiteral("color: white; font-size: 26px; font-weight: 800;")));
        column->addStretch(1);
    }
    // Beyond this width the two stretches take up the rest, so a wide window gets margins and not
    // longer lines.
    body->setMaximumWidth(kMaxContentWidth);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // Centred between two stretches, not by alignment: an aligned page is laid out at its size hint's
    // width but given the height its texts need at the full width, which squeezes its wrapped texts
    // to one line.
    centre->addStretch(1);
    centre->addWidget(body, 0, Qt::AlignTop);
    centre->addStretch(1);
    return holder;
}

// Creates the library on first use and afterwards pushes the current state into the same widget,
// which keeps what the child has chosen in it. The callbacks are made anew each time, and an empty
// one means the action is not available now.
void ArcadePlatformScreen::updateLibrary()
{
    const ArcadePlatformInputs &inputs = m_state->inputs();
    // A game can open only with a loaded journal and while the hub is neither loading, locked nor
    // busy.
    const bool canPlay = !m_state->loading() && !m_state->locked() && !m_state->busy() && m_state->snapshot();
    KidGameLibrary::OpenGame open;
    if (canPlay) {
        open = [this](const ArcadeGameDefinition &game) {
            // The snapshot is checked again at the tap, because it may have gone since the
            // callback was made. The step is also worked out then, so it follows the latest
            // progress and not that of the last redraw.
            if (!m_state->snapshot())
                return;
            const int step = DevelopmentalSelector::step(DevelopmentalCatalogue::byId(game.id),
                                                         m_state->snapshot()->profile(),
                                                         m_state->developmentalProgress());
            emit gameRequested(game, step);
        };
    }
    std::function<void()> retry;
    if (!m_state->locked())
        retry = [this] { ErrorZone::launch(m_state->load(), m_state); };
    KidGameLibrary::LanguageChange language;
    if (m_state->snapshot() && !m_state->busy()) {
        // The library may still hold this callback when the state is gone. The QPointer notices
        // that, and the change ends with SessionChangedError.
        QPointer<ArcadePlatformScreenState> state(m_state);
        language = [state](QString code) -> QCoro::Task<> {
            if (!state)
                throw SessionChangedError();
            co_await state->changeArcadeLanguage(code);
        };
    }
    if (!m_library) {
        // The learner id is left out when a wallet loader is set. The generation goes with it both
        // here and in the update below, so the two calls must keep the same rule.
        m_library = new KidGameLibrary(std::nullopt, libraryLanguage(), open, m_state->loading(), m_state->message(),
                                       retry, inputs.walletLoader ? std::nullopt : std::optional<QString>(inputs.playerKey),
                                       m_state->generation(), language);
        return;
    }
    m_library->setLanguage(libraryLanguage());
    m_library->setPreparing(m_state->loading());
    m_library->setOnOpenGame(open);
    m_library->setError(m_state->message(), retry);
    m_library->setOnLanguageChanged(language);
    m_library->setJourneyLearnerId(inputs.walletLoader ? std::nullopt : std::optional<QString>(inputs.playerKey), m_state->generation());
}

// Fills the shell for the current page. Home and play share the library, which is kept and
// updated; any other page is built new and its predecessor deleted.
void ArcadePlatformScreen::updateShell()
{
    const ArcadePlatformPage page = m_state->page();
    m_shell->setTitle(shellTitle(page, m_state->inputs().studentLibrary));
    if (page == ArcadePlatformPage::home || page == ArcadePlatformPage::play) {
        updateLibrary();
        // The library is put in only if it is not there already, so a plain redraw does not
        // disturb it.
        if (m_shell->body() != m_library) {
            QWidget *previous = m_shell->replaceBody(m_library);
            if (previous && previous != m_library)
                previous->deleteLater();
        }
        // Forgets the last built page. After going from stats to home and back, stats is therefore
        // built again; otherwise the check below would take it as still shown.
        m_shownPage.reset();
        return;
    }
    // A page already on show is left alone, with its scroll position, unless loading has begun or
    // it is a hub page whose content is stale.
    if (m_shownPage == page && !m_state->loading() && !(ArcadeHubPages::builds(page) && m_pages->stale()))
        return;
    QWidget *next = nullptr;
    if (m_state->loading()) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("hub-loading"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        next = bar;
        // With no page remembered, the first redraw after loading builds the real page in place of
        // the bar.
        m_shownPage.reset();
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("hub-page-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        setSeeThroughPage(scroll, pageContent(page));
        next = scroll;
        m_shownPage = page;
    }
    QWidget *previous = m_shell->replaceBody(next);
    // The library is the one body that is reused, so it must survive being replaced;
    // updateLibrary() goes on using it at the next visit to home or play.
    if (previous && previous != m_library)
        previous->deleteLater();
}

// Refreshes the tree made by buildFull() without replacing it. Only the language button and the
// page content are made new, and only when they no longer fit the state.
void ArcadePlatformScreen::updateFull()
{
    m_pages->refreshHeader();
    m_languageSlot->setVisible(m_state->snapshot().has_value());
    const QString language = m_state->language();
    const bool enabled = !m_state->busy();
    if (m_state->snapshot() && (!m_languageButton || m_languageButton->code() != language ||
                                m_languageButton->isEnabled() != enabled)) {
        // The button shows the profile's language; a new language or state gets a new button.
        delete m_languageButton;
        m_languageButton = new ArcadeLanguageButton(
            language, [this](const QString &code) { m_state->selectArcadeLanguage(code); }, enabled, m_languageSlot);
        m_languageSlot->layout()->addWidget(m_languageButton);
    }
    m_pendingLine->setVisible(m_state->rewardsPending());
    const std::optional<QString> &message = m_state->message();
    m_messageButton->setVisible(message.has_value());
    if (message) {
        m_messageButton->setText(*message);
        m_messageButton->setIcon(m_state->locked() ? LessonIcons::arrowBack(Qt::white) : LessonIcons::replay(Qt::white));
    }
    // Loading comes first, so a reload hides the page even though the old snapshot is still there.
    // The page itself is kept, and returns as it was if it is still the right one and not stale.
    if (m_state->loading()) {
        m_body->setCurrentIndex(0);
    } else if (!m_state->snapshot()) {
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(2);
        // After a build m_shownPage is empty and differs from any page, so the first pass with a
        // snapshot always fills the scroll area.
        if (m_shownPage != m_state->page() || (ArcadeHubPages::builds(m_state->page()) && m_pages->stale())) {
            // A page change starts at the top; a page built again keeps its place.
            const bool samePage = m_shownPage == m_state->page();
            // Read before the old page is taken out, because setting a new widget moves the bars
            // of a QScrollArea back to 0.
            const int place = m_pageScroll->verticalScrollBar()->value();
            // A page may change the page from one of its own buttons: it goes once that returns.
            if (QWidget *previous = m_pageScroll->takeWidget())
                previous->deleteLater();
            setSeeThroughPage(m_pageScroll, pageContent(m_state->page()));
            m_pageScroll->verticalScrollBar()->setValue(samePage ? place : 0);
            m_shownPage = m_state->page();
        }
    }
    // The labels are written again on each pass, so a changed language reaches the bar. The
    // checked button follows the state's page and not the last click, so a page opened from
    // elsewhere is marked too.
    const int highlighted = navigationIndex(m_state->page());
    const ArcadeCopy copy = ArcadeCopy::of(m_scope);
    for (int i = 0; i < m_navigation.size(); ++i) {
        m_navigation[i]->setText(copy.text(m_navigation[i]->property("hubKey").toString()));
        m_navigation[i]->setChecked(i == highlighted);
    }
}
