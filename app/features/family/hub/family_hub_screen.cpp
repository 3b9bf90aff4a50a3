/*
 * Draws the parent's family page, either as a member list or as a way into each child's devices,
 * and asks for a candidate when a child is to be linked. State lives in FamilyHubController:
 * clicks launch its operations, it emits changed(), and rebuild() replaces the page. Linking runs
 * the other way: the controller calls chooseCandidate(), which opens a dialog and suspends until a
 * row is picked or the dialog ends. m_dialog is how rebuild() and the destructor reach that dialog
 * to end it. Missions and devices open as pages pushed on the Navigator.
 */
#include "features/family/hub/family_hub_screen.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/devices/family_devices_copy.h"
#include "features/family/devices/player_devices_screen.h"
#include "kit/family/family_layout_reset.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/language_reread.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kDialogWidth = 420;
constexpr int kWideContent = 1120;

// "Linked learner" for a child linked from a centre, else "Home Player".
QString kindLabel(bool student)
{
    return student ? QStringLiteral("Linked learner") : QStringLiteral("Home Player");
}

// A card of one member: the name over its kind; a button with a chevron when it leads on.
QWidget *memberCard(const FamilyPlayer &player, const QString &kind, bool leadsOn, QWidget *parent)
{
    // The widget type carries the meaning: rebuild() connects a click only where it finds a
    // QPushButton, and a plain QFrame stays inert.
    QWidget *card = leadsOn ? static_cast<QWidget *>(new QPushButton(parent)) : new QFrame(parent);
    // The name doubles as the style sheet selector below, so the border and background apply to
    // this card and not to the labels inside it.
    card->setObjectName(QStringLiteral("member-") + player.playerId());
    card->setAccessibleName(player.displayName());
    // A card, not a filled button: the family look's button rule would fill it with the accent under
    // its light words and hold it to a button's height, cutting the second line.
    const ZoriTheme &theme = ZoriLook::theme();
    card->setStyleSheet(QStringLiteral("#%1 { min-height: 72px; padding: 0; background: %2; border: 1px solid %3;"
                                       " border-radius: 16px; }"
                                       "#%1:hover, #%1:focus { border-color: %4; }")
                            .arg(card->objectName(), theme.card.name(), theme.cardBorder.name(), theme.accent.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    QLabel *name = plainLabel(player.displayName(), card, QStringLiteral("memberName"));
    // The label's font is copied, changed and set back, which keeps its family and size and alters
    // only the weight.
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    texts->addWidget(plainLabel(kind, card, QStringLiteral("memberKind")));
    row->addLayout(texts, 1);
    if (leadsOn) {
        auto *chevron = new QLabel(card);
        chevron->setPixmap(zoriIcon(QStringLiteral("chevron_right")).pixmap(24, 24));
        row->addWidget(chevron);
    }
    // Lets clicks and hovering pass through the labels to the card beneath; otherwise a press on
    // the name might not reach the button. It has to come after the last label is added, chevron
    // included, because it covers only those found now.
    for (QLabel *label : card->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}
} // namespace

// The order matters: start() can emit changed() before it first waits, so the signal is connected
// by then, and the chooser is set because link() does nothing without one. The rebuild() before
// start() draws the busy page.
FamilyHubScreen::FamilyHubScreen(bool devices, std::optional<FamilySummary> initialFamily, QList<FamilyPlayer> initialPlayers,
                                 std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_controller(new FamilyHubController(devices, std::move(initialFamily), std::move(initialPlayers), std::move(onChanged), this))
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("FamilyHubScreen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_controller->setLinkChooser([this](FamilyHubController::LinkChoice choice) { return chooseCandidate(std::move(choice)); });
    connect(m_controller, &FamilyHubController::changed, this, &FamilyHubScreen::rebuild);
    rebuild();
    ErrorZone::launch(m_controller->start(), this);
    LanguageReread::watch(this, [this] {
        // Rebuilds only when the language differs from the one last drawn. The call is queued, so
        // the widgets are replaced after the current event is done, and it is dropped if the
        // screen goes first.
        if (FamilyCopy::of(this).isAfrikaans() != m_drawnAfrikaans)
            QMetaObject::invokeMethod(this, &FamilyHubScreen::rebuild, Qt::QueuedConnection);
    });
}

// The signal is cut first so that nothing redraws a screen being destroyed. Closing the controller
// next makes a link task stale, and rejecting the dialog then gives the waiting chooseCandidate()
// its answer of none, which the stale task ignores.
FamilyHubScreen::~FamilyHubScreen()
{
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->close();
    if (m_dialog)
        m_dialog->reject();
}

// Turns the page's English wording into the words to show. Error texts from the controller go
// through it too.
QString FamilyHubScreen::text(const QString &english) const
{
    return familyDevicesText(this, english);
}

// Throws the page away and draws it anew from the controller, in this order: heading, busy line,
// error, then one of the closed, enabled or unavailable bodies. During the first load none of the
// three bodies may apply, and the busy line stands alone.
void FamilyHubScreen::rebuild()
{
    const FamilyHubController &state = *m_controller;
    // After an account change the candidates belong to the former account, so an open dialog is
    // ended before the page is drawn.
    if (state.closed() && m_dialog)
        m_dialog->reject();
    resetFamilyLayout(m_root);
    // Remembered for the language watch in the constructor, which compares against it.
    m_drawnAfrikaans = FamilyCopy::of(this).isAfrikaans();
    const bool devices = state.devices();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(14);
    const auto line = [body, column](const QString &words, const QString &name = QString()) {
        QLabel *label = plainLabel(words, body, name);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    // Holds the controller by reference only while the page is being built; the handler itself is
    // copied into the connection. Object names are fixed words, not translated ones, so a button
    // can be found in either language.
    const auto action = [this, body, column, &state](const QString &words, const QString &name, auto run) {
        auto *button = new QPushButton(text(words), body);
        button->setObjectName(name);
        button->setEnabled(!state.busy());
        connect(button, &QPushButton::clicked, this, run);
        column->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };

    QLabel *heading = line(text(devices ? QStringLiteral("Your children’s devices") : QStringLiteral("Your team, together.")),
                           QStringLiteral("hubHeading"));
    QFont big = heading->font();
    big.setBold(true);
    // The size is relative to the label's own font: 10 points become 13.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading->setFont(big);
    if (devices)
        line(text(QStringLiteral("Choose a child to connect another phone or tablet, or remove an old device’s access. Kid "
                                 "Mode on this phone stays in your child’s card.")));
    if (state.busy())
        line(text(QStringLiteral("Connecting your family…")), QStringLiteral("hubBusy"));
    if (state.error())
        column->addWidget(new ZoriEmpty(text(QStringLiteral("A little pause")), text(*state.error()),
                                        zoriIcon(QStringLiteral("cloud_off")), body));
    // An account change also sets an error, so this panel appears below the error panel. It is
    // tested before enabled(), which may still be true from an earlier load.
    if (state.closed()) {
        column->addWidget(new ZoriEmpty(text(QStringLiteral("Your account changed")),
                                        text(QStringLiteral("Reopen Family after signing in.")), zoriIcon(QStringLiteral("lock")),
                                        body));
    } else if (state.enabled()) {
        // Waits for busy to end, since an empty list during loading does not yet mean that there
        // is no family.
        if (state.families().isEmpty() && !state.busy()) {
            column->addWidget(new ZoriEmpty(text(QStringLiteral("Your family starts here")),
                                            text(QStringLiteral("Connect the learners already linked to your account. Their "
                                                                "learning stays together.")),
                                            zoriIcon(QStringLiteral("people")), body));
            action(QStringLiteral("Create my family"), QStringLiteral("createFamily"),
                   [this] { ErrorZone::launch(m_controller->create(), this); });
        }
        // With a single family there is nothing to choose, so the chips start at two.
        if (state.families().size() > 1) {
            column->addWidget(new ZoriSection(text(QStringLiteral("Family context")), QString(), {}, body));
            auto *chips = new QWidget(body);
            auto *chipRow = new QHBoxLayout(chips);
            chipRow->setContentsMargins(0, 0, 0, 0);
            for (const FamilySummary &family : state.families()) {
                auto *chip = new QPushButton(family.name, chips);
                chip->setObjectName(QStringLiteral("familyChip-") + family.id);
                chip->setCheckable(true);
                // The check mark comes from the controller's selection. A click toggles the chip
                // by itself, but choose() leads to a rebuild that sets the marks again.
                chip->setChecked(state.selected() && state.selected()->id == family.id);
                chip->setEnabled(!state.busy());
                // The family is captured by value, because a later load may replace the list that
                // the loop reads.
                connect(chip, &QPushButton::clicked, this, [this, family] {
                    ErrorZone::launch(m_controller->choose(family), this);
                });
                chipRow->addWidget(chip);
            }
            chipRow->addStretch(1);
            column->addWidget(chips);
        }
        if (state.selected()) {
            if (QWidget *entry = _zoriEntry(body))
                column->addWidget(entry);
            column->addWidget(new ZoriSection(text(QStringLiteral("Members")), QString(), {}, body));
            QList<QWidget *> cards;
            for (const FamilyPlayer &player : state.players()) {
                // Only the devices page makes cards that lead on. The card has no parent yet and
                // is handed to the gallery below.
                QWidget *card = memberCard(player, text(kindLabel(player.sourceKind() == QLatin1String("student"))), devices,
                                           nullptr);
                // The cast gives null for the plain cards, which get no click handler.
                if (auto *button = qobject_cast<QPushButton *>(card))
                    connect(button, &QPushButton::clicked, this, [this, player] { openDevices(player); });
                cards.append(card);
            }
            if (!cards.isEmpty())
                column->addWidget(new CollectionGallery(cards, body));
            // Tests busy as well: choosing a family empties the list before its members arrive,
            // and this hint would otherwise flash up in between.
            if (state.players().isEmpty() && !state.busy())
                column->addWidget(new ZoriEmpty(text(QStringLiteral("Bring their adventures together")),
                                                text(QStringLiteral("Link an existing learner or Player to begin.")),
                                                zoriIcon(QStringLiteral("sparkle")), body));
            // A cursor means that another page exists. moreMembers() relies on it, so the button
            // is drawn only then.
            if (state.playersCursor())
                action(QStringLiteral("More members"), QStringLiteral("moreMembers"),
                       [this] { ErrorZone::launch(m_controller->moreMembers(), this); });
            if (state.canLink())
                action(QStringLiteral("Link an existing child"), QStringLiteral("linkChild"),
                       [this] { ErrorZone::launch(m_controller->link(), this); });
        }
        // Stands outside the selected-family block, because further families can be fetched
        // whether or not one is selected.
        if (state.familiesCursor())
            action(QStringLiteral("More families"), QStringLiteral("moreFamilies"),
                   [this] { ErrorZone::launch(m_controller->moreFamilies(), this); });
    } else if (!state.busy() && !state.error()) {
        column->addWidget(new ZoriEmpty(text(QStringLiteral("Family is not available")),
                                        text(QStringLiteral("Your existing learning remains available.")),
                                        zoriIcon(QStringLiteral("info")), body));
    }
    column->addStretch(1);

    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("hubRefresh"));
    refresh->setIcon(zoriIcon(QStringLiteral("refresh")));
    refresh->setToolTip(text(QStringLiteral("Refresh")));
    refresh->setAccessibleName(text(QStringLiteral("Refresh")));
    // Closed is tested here because scopeChanged() sets busy to false, which alone would leave the
    // button enabled on a page that can no longer load.
    refresh->setEnabled(!state.busy() && !state.closed());
    connect(refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(), this); });
    ZoriShell::Options options;
    options.actions = {refresh};
    // The column's 20 at each side make the page 1120 wide on windows wider than 1160.
    options.maxWidth = kWideContent + 40;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QString title = devices ? familyDevicesText(this, QStringLiteral("My Devices")) : copy.text(QStringLiteral("Team members"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("familyPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, body);
    auto *shell = new ZoriShell(title, scroll, options, this);
    m_root->addWidget(shell);
    // Needed on rebuilds: a child added to a parent that is already visible is not shown by
    // itself.
    shell->show();
}

// One maker shared by all hub screens, returned by reference so that other code can set it. It is
// empty until then, and callers must test it before the call. Being local, it is created on first
// use and does not depend on the start-up order of other static objects.
FamilyHubScreen::MissionsHubMaker &FamilyHubScreen::missionsHub()
{
    static MissionsHubMaker maker;
    return maker;
}

// Answers null when there is no maker, no selected family or no player; the caller then adds
// nothing. While the controller is busy the entry is drawn but disabled.
QWidget *FamilyHubScreen::_zoriEntry(QWidget *parent)
{
    const FamilyHubController &state = *m_controller;
    // Shown in both modes: the parent reaches the family's missions from the devices page too.
    if (!missionsHub() || !state.selected() || state.players().isEmpty())
        return nullptr;
    auto *entry = new ZoriDestination(text(QStringLiteral("Family missions")),
                                      text(QStringLiteral("Set missions and earn Reduz together")),
                                      zoriIcon(QStringLiteral("rocket_launch")), ZoriLook::theme().accent, [this] { openMissions(); }, parent);
    entry->setObjectName(QStringLiteral("family-missions-entry"));
    entry->setEnabled(!state.busy());
    return entry;
}

// Tests the conditions again, since the state may have changed between drawing the entry and the
// click. The navigator is looked up before the hub is made, so no page is created that nobody
// would take. A maker may answer null, and then nothing is pushed.
void FamilyHubScreen::openMissions()
{
    const FamilyHubController &state = *m_controller;
    if (state.closed() || !state.selected() || state.players().isEmpty() || !missionsHub())
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    if (QWidget *hub = missionsHub()(*state.selected(), state.players()))
        ErrorZone::launch(navigator->push(hub, RouteSettings{QStringLiteral("/family/missions"), QVariant()}), this);
}

// Works on the player captured with the card, while the family is read from the controller at
// click time. The page is created only when there is a navigator to push it on.
void FamilyHubScreen::openDevices(const FamilyPlayer &player)
{
    const FamilyHubController &state = *m_controller;
    if (state.closed() || !state.selected())
        return;
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new PlayerDevicesScreen(state.selected()->id, player.playerId(), player.displayName()),
                                          RouteSettings{QStringLiteral("/family/devices"), QVariant()}),
                          this);
}

// Answers the picked candidate, or none when the dialog ends in another way. The dialog is a child
// of the screen and not of the page body, so a rebuild() meanwhile leaves it standing. It deletes
// itself when closed, which is why the code that runs after a wait goes through a QPointer.
QCoro::Task<std::optional<FamilyLinkCandidate>> FamilyHubScreen::chooseCandidate(FamilyHubController::LinkChoice choice)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("linkDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text(QStringLiteral("Link an existing Player")));
    dialog->setMaximumWidth(kDialogWidth);
    m_dialog = dialog;
    auto *outer = new QVBoxLayout(dialog);
    QLabel *title = plainLabel(text(QStringLiteral("Link an existing Player")), dialog, QStringLiteral("linkDialogTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);
    auto *area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    setSeeThroughPage(area, list);
    outer->addWidget(area, 1);

    // Each handler holds its own copy of this result, and all copies lead to the one awaited
    // below.
    SharedResult<std::optional<FamilyLinkCandidate>> answer;
    // Shared between the click handler and the fetch it launches, so the cursor written by one
    // fetch is the one used by the next click.
    auto cursor = std::make_shared<std::optional<QString>>(choice.nextCursor);
    auto *more = new QPushButton(text(QStringLiteral("More Players")), dialog);
    more->setObjectName(QStringLiteral("morePlayers"));
    const QPointer<QDialog> guard(dialog);
    // Used for the first page and again for later ones. It keeps plain pointers to the screen, the
    // layout and the dialog, so it may be called only while the dialog lives.
    const auto addRow = [this, rows, dialog, answer](const FamilyLinkCandidate &candidate) {
        const bool student = candidate.source.value(QStringLiteral("kind")) == QLatin1String("student");
        auto *row = new QPushButton(candidate.displayName + QLatin1Char('\n') + text(kindLabel(student)));
        row->setObjectName(QStringLiteral("candidate"));
        row->setAccessibleName(candidate.displayName);
        connect(row, &QPushButton::clicked, dialog, [dialog, answer, candidate]() mutable {
            // The choice must be given before accept(), because accept() emits finished, whose
            // handler answers none.
            answer.complete(std::optional<FamilyLinkCandidate>(candidate));
            dialog->accept();
        });
        rows->addWidget(row);
    };
    if (choice.candidates.isEmpty()) {
        QLabel *none = plainLabel(text(QStringLiteral("No linked profiles are available. Add a Player from your parent dashboard, "
                                                      "then refresh.")),
                                  list, QStringLiteral("noCandidates"));
        none->setWordWrap(true);
        rows->addWidget(none);
    }
    for (const FamilyLinkCandidate &candidate : std::as_const(choice.candidates))
        addRow(candidate);
    // Keeps the rows at the top. The fetch below relies on this stretch being the last item of the
    // list.
    rows->addStretch(1);
    more->setVisible(cursor->has_value());
    connect(more, &QPushButton::clicked, dialog, [guard, more, cursor, choice, addRow, rows]() mutable {
        if (!cursor->has_value())
            return;
        // Disabled until the page arrives, so a second click cannot fetch the same cursor again
        // and list its candidates twice.
        more->setEnabled(false);
        // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters
        // are copied into the coroutine's frame and survive the wait, whereas captures would end
        // with the lambda object, right after this call.
        ErrorZone::launch(
            [](QPointer<QDialog> dialog, QPointer<QPushButton> more, std::shared_ptr<std::optional<QString>> cursor,
               FamilyHubController::LinkChoice choice, decltype(addRow) addRow, QVBoxLayout *rows) -> QCoro::Task<> {
                std::optional<FamilyPage<FamilyLinkCandidate>> page;
                try {
                    // A failure is swallowed here and leaves page empty. The dialog is then
                    // rejected below, so the link ends as if nothing had been chosen and without
                    // an error text.
                    page = co_await choice.more(**cursor);
                } catch (...) {
                }
                // Comes before any use of the layout or addRow: the dialog may have been closed
                // during the wait, or a newer operation may have overtaken the one that opened it,
                // in which case the dialog is ended.
                if (!dialog || !choice.current()) {
                    if (dialog)
                        dialog->reject();
                    co_return;
                }
                if (!page) {
                    dialog->reject();
                    co_return;
                }
                // New rows go above the stretch at the end of the list.
                QLayoutItem *stretch = rows->takeAt(rows->count() - 1);
                for (const FamilyLinkCandidate &candidate : std::as_const(page->items))
                    addRow(candidate);
                // Goes back to the end, where the next page will look for it.
                rows->addItem(stretch);
                *cursor = page->nextCursor;
                if (more) {
                    more->setEnabled(true);
                    // Hides the button after the last page, when the cursor is empty.
                    more->setVisible(cursor->has_value());
                }
            }(guard, more, cursor, choice, addRow, rows));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(more);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(text(QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("linkCancel"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // Covers Cancel, Escape and the reject() calls made from rebuild() and the destructor.
    connect(dialog, &QDialog::finished, dialog, [answer](int) mutable { answer.complete(std::nullopt); });
    // A dialog deleted without being closed emits no finished. Without this answer the coroutine
    // would wait forever.
    connect(dialog, &QObject::destroyed, [answer]() mutable { answer.complete(std::nullopt); });
    dialog->resize(kDialogWidth, 480);
    // Unlike exec(), open() returns at once, so the coroutine can suspend below while the normal
    // event loop goes on.
    dialog->open();
    const QPointer<FamilyHubScreen> self(this);
    std::optional<FamilyLinkCandidate> chosen = co_await answer;
    // The screen may be gone after the wait, so it is tested before its member is read. The
    // comparison keeps a newer dialog's pointer from being cleared by an older call.
    if (self && m_dialog == guard)
        m_dialog.clear();
    co_return chosen;
}

#include "moc_family_hub_screen.cpp"
