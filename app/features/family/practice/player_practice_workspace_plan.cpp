// The practice plan tab of the practice workspace: one panel per playable game with its pick,
// level, language and Zori reward, and the catalogue's games still to come.
#include "features/family/practice/player_practice_workspace.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/text_colour.h"
#include "kit/zori/zori_colours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The game's title in the language of the screen `shown` is on.
QString ppwGameTitle(const ArcadeGameDefinition &game, const QWidget *shown)
{
    // A game with no entry of its own in the copy falls back to the title in its definition, so
    // the panel still has a name to show.
    const QString key = QStringLiteral("game.") + game.id;
    return ArcadeCopy::contains(key) ? ArcadeCopy::of(shown).text(key) : game.title;
}

// The game's tile picture at 64 × 64, cropped to fill, with rounded corners; decoded once per game.
QPixmap ppwPicture(const ArcadeGameDefinition &definition)
{
    const QString &game = definition.id;
    // The map is static, so its pictures outlive the workspace and serve later ones too. The
    // fallback for a picture that did not decode is stored in the same way and is not tried again.
    static QHash<QString, QPixmap> pictures;
    const auto found = pictures.constFind(game);
    if (found != pictures.constEnd())
        return *found;
    constexpr int side = 64;
    const QImage image = StoreAssetImage::decodeAsset(KidGameTile::art(game), 2 * side);
    // Drawing is done at 128 × 128 pixels for a picture shown at 64 × 64, so that it stays sharp
    // on dense screens. The corner radius of 28 used below therefore appears as 14.
    QPixmap rounded(2 * side, 2 * side);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 2 * side, 2 * side), 28, 28);
    painter.setClipPath(clip);
    // Without a picture the tile gets a plain darkened shade of its category's colour, cut by the
    // same rounded clip.
    if (image.isNull())
        painter.fillRect(rounded.rect(), KidGameTile::categoryAccent(definition.category).darker(160));
    else
        painter.drawImage(rounded.rect(), image.scaled(2 * side, 2 * side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    // The painter has to let go of the pixmap before the pixmap is copied into the map.
    painter.end();
    // The ratio is set after the painting because a painter opened on a pixmap with ratio 2 would
    // count in 64 units across, and the 128-unit shapes above would run off the edge.
    rounded.setDevicePixelRatio(2);
    pictures.insert(game, rounded);
    return rounded;
}

} // namespace

// Builds a fresh page from the state as it stands now: heading, one panel per pickable game, then
// the games to come. The page is thrown away and built again when the state changes, so anything
// that must survive a redraw belongs in the state or on the workspace itself, as comingSoon() does
// with its open flag.
QWidget *PlayerPracticeWorkspace::practicePage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("workspace-plan"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    const ZoriTheme &theme = ZoriLook::theme();

    auto *heading = new QWidget;
    auto *headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->addWidget(line(m_state->missionMode() ? QStringLiteral("Choose a game mission") : QStringLiteral("Attach Reduz to a game"),
                                  heading, QStringLiteral("plan-heading"), false, 20, true));
    headingColumn->addWidget(line(reduzLine(), heading, QStringLiteral("plan-reduz")));
    headingColumn->addWidget(line(QStringLiteral("Choose a game, level and language. Add Reduz for completing it. Revez belongs to "
                                                 "Zoralune; Reduz belong to your Team planet."),
                                  heading, QStringLiteral("plan-line"), true));
    // Two cases share this warning. If the older answer carried a list of practice activities,
    // paid missions can still be matched and sent, and just the practice-only plan is held back by
    // send(). Without that list neither can be offered.
    if (m_state->olderService()) {
        QLabel *warning = line(m_state->practiceActivitiesKnown()
                                   ? QStringLiteral("Practice-only plans need the service update. Eligible Zori missions use the existing service.")
                                   : QStringLiteral("Game plans and Zori game rewards need the Kestrova service update."),
                               heading, QStringLiteral("plan-older-service"));
        keepTextColour(warning, theme.error);
        headingColumn->addWidget(warning);
    }
    column->addWidget(new ZoriPanel(heading, theme.accent, 18, page));

    for (const QString &game : PlayerPracticeWorkspaceState::pickableGames())
        column->addWidget(gamePanel(game, page));
    column->addWidget(comingSoon(page));
    // The stretch takes up spare height, so the panels keep their own size at the top of a tall
    // window.
    column->addStretch(1);
    return page;
}

// Draws one game from its pick. Controls do not alter each other directly: each calls a setter on
// the state, which checks the change and emits changed() when it accepts it, and the redraw then
// shows the result.
QWidget *PlayerPracticeWorkspace::gamePanel(const QString &game, QWidget *parent)
{
    // An id without a definition is tolerated: the panel then shows the bare id as its title and
    // leaves the picture empty.
    const std::optional<ArcadeGameDefinition> definition = ArcadeGameRepository::byId(game);
    // Null means the game is not ticked. The pointer leads into the state's own list, which a
    // later change may move or shrink, so it is used here while building and the handlers below
    // capture the game id instead.
    const PracticePick *pick = m_state->pick(game);
    // Two degrees of freedom: choosable covers game, level and language, while editable covers
    // everything about the reward and also needs a finished load without an error. During a
    // refresh, for example, the level box stays usable while the amount box is greyed.
    const bool choosable = m_state->current() && !m_state->sending() && !m_state->accessLost();
    const bool editable = m_state->editable();
    const ZoriTheme &theme = ZoriLook::theme();
    const QPointer<PlayerPracticeWorkspace> self(this);
    // Wraps a state change as a click handler. The change is copied into the handler, and the
    // guarded pointer is tested at the time of the click.
    const auto act = [self](std::function<void(PlayerPracticeWorkspaceState &)> change) {
        return [self, change] {
            if (self)
                change(*self->m_state);
        };
    };

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("workspace-picture-") + game);
    picture->setFixedSize(64, 64);
    if (definition)
        picture->setPixmap(ppwPicture(*definition));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = definition ? ppwGameTitle(*definition, this) : game;
    // Qt reads an ampersand in a button's text as a shortcut mark, so the visible text goes
    // through literalAmpersands, while the accessible name takes the title as it is.
    auto *check = new QCheckBox(literalAmpersands(title), content);
    check->setObjectName(QStringLiteral("workspace-pick-") + game);
    check->setAccessibleName(title);
    check->setChecked(pick != nullptr);
    check->setEnabled(choosable);
    QFont bold = check->font();
    bold.setBold(true);
    check->setFont(bold);
    setTextColour(check, theme.text);
    // The clicked signal answers the user and not setChecked(), so ticking the box from the state
    // while drawing does not toggle the game back.
    connect(check, &QCheckBox::clicked, this, act([game](PlayerPracticeWorkspaceState &state) { state.toggleGame(game); }));
    // A check box answers clicks on its box and text only: it keeps its own width.
    texts->addWidget(check, 0, Qt::AlignLeft);
    const QList<int> levels = PlayerPracticeWorkspaceState::levels(game);
    // A trial pick for the hint below: the game's first level, or 1 if it has none, in the child's
    // default language. It is not added to the plan.
    const PracticePick first{.game = game, .band = levels.value(0, 1), .language = m_state->defaultLanguage()};
    // The hint speaks for that one level and language alone. A game whose rewards start at its
    // third level therefore shows the "checked by level" wording, and the exact answer appears in
    // the availability line once the game is ticked.
    texts->addWidget(line(m_state->zoriOptions(first).isEmpty() ? QStringLiteral("Practice game · Zori eligibility checked by level")
                                                                : QStringLiteral("Optional Zori reward available"),
                          content, QStringLiteral("workspace-eligibility-") + game, true, 12));
    row->addLayout(texts, 1);
    column->addLayout(row);

    // Everything from here to the confirmation mark belongs to a pick, so an unticked game stays a
    // short panel with its title and hint.
    if (pick) {
        auto *choices = new QHBoxLayout;
        QComboBox *level = choice(levels, pick->band, [](int band) { return QStringLiteral("Level ") + QString::number(band); },
                                  QStringLiteral("workspace-level-") + game, content, [self, game](int band) {
                                      if (self)
                                          self->m_state->setLevel(game, band);
                                  });
        level->setEnabled(choosable);
        choices->addWidget(level);
        auto *language = new QComboBox(content);
        language->setObjectName(QStringLiteral("workspace-language-") + game);
        // The code is stored as item data beside the shown name, and the handler reads that data.
        // The order matters as well, since setCurrentIndex below counts on Afrikaans being at
        // index 1.
        language->addItem(QStringLiteral("English"), QStringLiteral("en"));
        language->addItem(QStringLiteral("Afrikaans"), QStringLiteral("af"));
        language->setCurrentIndex(pick->language == QLatin1String("af") ? 1 : 0);
        language->setEnabled(choosable);
        // Like clicked, activated reports a choice by the user, so setting the index above would
        // not reach the state.
        connect(language, &QComboBox::activated, this, [self, game, language](int index) {
            if (self)
                self->m_state->setLanguage(game, language->itemData(index).toString());
        });
        choices->addWidget(language);
        choices->addStretch(1);
        column->addLayout(choices);

        const bool hasOptions = !m_state->zoriOptions(*pick).isEmpty();
        auto *zori = new QCheckBox(QStringLiteral("Add a Zori reward"), content);
        zori->setObjectName(QStringLiteral("workspace-zori-") + game);
        zori->setChecked(pick->stars > 0);
        zori->setEnabled(editable && hasOptions);
        setTextColour(zori, theme.text);
        connect(zori, &QCheckBox::clicked, this, [self, game](bool on) {
            if (self)
                self->m_state->setZori(game, on);
        });
        column->addWidget(zori, 0, Qt::AlignLeft);
        // Shown whether or not the reward is on, because this line explains why a reward can or
        // cannot be had for the chosen level and language.
        column->addWidget(line(m_state->zoriAvailabilityText(*pick), content, QStringLiteral("workspace-availability-") + game, true, 12));

        // An amount above zero is what marks a pick as paid. Turning the reward on sets it to 1,
        // so the amount box first opens on "1 Reduz".
        if (pick->stars > 0) {
            auto *paid = new QHBoxLayout;
            QComboBox *stars = choice(PlayerPracticeWorkspaceState::kStarChoices, pick->stars,
                                      [](int n) { return QString::number(n) + QStringLiteral(" Reduz"); },
                                      QStringLiteral("workspace-stars-") + game, content, [self, game](int n) {
                                          if (self)
                                              self->m_state->setStars(game, n);
                                      });
            stars->setEnabled(editable);
            paid->addWidget(stars);
            // Mission mode offers no accuracy target, which matches the state: setTarget() refuses
            // there and missionCommand() sends 0.
            if (!m_state->missionMode()) {
                QComboBox *target = choice(PlayerPracticeWorkspaceState::kTargetChoices, pick->minimumAccuracy,
                                           [](int percent) {
                                               // Zero stands for no accuracy demand and is worded
                                               // as completion, while 75 reads "At least 75%".
                                               return percent == 0 ? QStringLiteral("Complete activity")
                                                                   : QStringLiteral("At least ") + QString::number(percent) + QStringLiteral("%");
                                           },
                                           QStringLiteral("workspace-target-") + game, content, [self, game](int percent) {
                                               if (self)
                                                   self->m_state->setTarget(game, percent);
                                           });
                target->setEnabled(editable);
                paid->addWidget(target);
            }
            paid->addStretch(1);
            column->addLayout(paid);
        }
        // The mark follows the mission as it was sent. Changing level, language, amount or target
        // clears the flag in the state, so the mark goes away with the next redraw.
        if (pick->confirmed) {
            QLabel *confirmed = line(QStringLiteral("✓ Zori mission confirmed"), content, QStringLiteral("workspace-confirmed-") + game);
            keepTextColour(confirmed, QColor::fromRgba(ZoriColour::practiceConfirmed));
            column->addWidget(confirmed);
        }
    }
    // The accent border sets a ticked game apart from the rest.
    auto *panel = new ZoriPanel(content, pick ? theme.accent : theme.cardBorder, 14, parent);
    panel->setObjectName(QStringLiteral("workspace-game-") + game);
    return panel;
}

QWidget *PlayerPracticeWorkspace::comingSoon(QWidget *parent)
{
    QList<ArcadeGameDefinition> planned;
    // Checks are left out although they may be planned, so the count below covers games alone.
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
        if (game.planned && !game.isCheck)
            planned.append(game);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QToolButton(content);
    header->setObjectName(QStringLiteral("workspace-coming-soon"));
    header->setText(QStringLiteral("More games · coming soon"));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setCheckable(true);
    setTextColour(header, ZoriLook::theme().text);
    column->addWidget(header);
    column->addWidget(line(QString::number(planned.size()) + QStringLiteral(" catalogue previews; these are not playable yet."), content,
                           QStringLiteral("workspace-coming-soon-line"), true, 12));
    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("workspace-coming-soon-list"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 0);
    for (const ArcadeGameDefinition &game : std::as_const(planned)) {
        auto *row = new QHBoxLayout;
        row->addWidget(line(ppwGameTitle(game, this), list, QStringLiteral("workspace-planned-") + game.id), 1);
        row->addWidget(line(QStringLiteral("Coming soon"), list, QString(), true, 12));
        rows->addLayout(row);
    }
    // The open flag is a dynamic property of the workspace, because this panel is built anew on
    // each redraw and would otherwise fold shut. A property not yet set reads as false, so the
    // list starts closed.
    const bool open = property("comingSoonOpen").toBool();
    header->setChecked(open);
    header->setIcon(zoriIcon(open ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down")));
    list->setVisible(open);
    // Connected after setChecked() above, so restoring the flag does not run the handler. Opening
    // and closing changes the arrow and the list in place and needs no redraw of the page.
    connect(header, &QToolButton::toggled, this, [this, header, list](bool on) {
        setProperty("comingSoonOpen", on);
        header->setIcon(zoriIcon(on ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down")));
        list->setVisible(on);
    });
    column->addWidget(list);
    return new ZoriPanel(content, ZoriLook::theme().cardBorder, 14, parent);
}
