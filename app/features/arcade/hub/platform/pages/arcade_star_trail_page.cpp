/*
 * Presents a fixed trail of games as numbered stops and decides which of them count as done. The
 * link between playing and display is a marker in a round's extra metrics: starTrailMetrics()
 * writes it, and fromStarTrail() reads it back, both for the status texts in build() and for
 * working out whether the whole trail is complete. A round of the same game without the marker
 * therefore doesn't complete its stop.
 */
#include "features/arcade/hub/platform/pages/arcade_star_trail_page.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ArcadeStarTrailPage::ArcadeStarTrailPage(ArcadePlatformScreenState &state, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-star-trail"), parent)
{
    // Runs here and not in the base constructor, during which build() would not yet resolve to
    // this class.
    start();
}

// The sequence sets the stop numbers on the page, and starTrailMetrics() requires every id in it,
// so adding a stop also makes the trail longer to complete.
const QStringList &ArcadeStarTrailPage::stops()
{
    static const QStringList list = {QStringLiteral("word_rocket"), QStringLiteral("meteor_maths"),
                                     QStringLiteral("alien_riddles")};
    return list;
}

bool ArcadeStarTrailPage::fromStarTrail(const ArcadeGameSession &round)
{
    // The key alone isn't enough: a marker with value 0 doesn't count. Comparing as a double
    // accepts both an integer 1 and a 1.0.
    for (const auto &[key, value] : round.extraMetrics()) {
        if (key == QLatin1String("yarlaStarTrail") && value.toDouble() == 1)
            return true;
    }
    return false;
}

// Works on its own copy of the metrics and returns it, so the caller's list is unchanged and the
// result has to be used.
ArcadeExtraMetrics ArcadeStarTrailPage::starTrailMetrics(ArcadeExtraMetrics metrics, const QString &gameId,
                                                         const QList<ArcadeGameSession> &saved)
{
    // Overwrites the value if the key is already there and appends it otherwise, so running a list
    // through here twice adds no second entry.
    const auto set = [&metrics](const QString &key) {
        for (auto &[name, value] : metrics) {
            if (name == key) {
                value = qint64(1);
                return;
            }
        }
        metrics.append({key, qint64(1)});
    };
    set(QStringLiteral("yarlaStarTrail"));
    // The current round isn't in `saved` yet, so its game is counted directly. With marked rounds
    // of word_rocket and meteor_maths saved, a round of alien_riddles completes the trail; if the
    // saved meteor_maths round had no marker, it would not.
    const bool complete = std::all_of(stops().cbegin(), stops().cend(), [&](const QString &stop) {
        return stop == gameId || std::any_of(saved.cbegin(), saved.cend(), [&stop](const ArcadeGameSession &round) {
                   return round.gameId() == stop && fromStarTrail(round);
               });
    });
    // When stops are still open nothing is written, and an "adventureCompleted" entry already in
    // the metrics is left as it was.
    if (complete)
        set(QStringLiteral("adventureCompleted"));
    return metrics;
}

void ArcadeStarTrailPage::build(QVBoxLayout *column)
{
    column->addWidget(ArcadeHubWidgets::catalogueRefresh(m_state.copy(this)), 0, Qt::AlignRight);
    column->addWidget(ArcadeHubWidgets::heading(QStringLiteral("Yarla’s Star Trail"),
                                                QStringLiteral("A little reading. A clever puzzle. A new discovery.")));
    auto *picture = new StoreAssetImage(QStringLiteral("assets/images/zoralune/yarla.png"), ArtworkFit::contain,
                                        std::nullopt, 160);
    picture->setObjectName(QStringLiteral("hub-trail-picture"));
    picture->setFixedHeight(160);
    column->addWidget(picture);
    QLabel *intro = plainLabel(QStringLiteral("Three stops on a friendly journey through the Zoralune. Each completed "
                                              "mission saves your progress."),
                               nullptr, QStringLiteral("hub-trail-intro"));
    intro->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
    column->addWidget(intro);

    // Without a snapshot the list is empty, so each stop shown reads "Ready to explore".
    const QList<ArcadeGameSession> rounds = m_state.snapshot() ? m_state.snapshot()->sessions() : QList<ArcadeGameSession>();
    for (int i = 0; i < stops().size(); ++i) {
        const QString id = stops()[i];
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
        if (!game)
            continue;
        const QString title = DevelopmentalCatalogue::byId(id).titleOverride.value_or(game->title);
        const bool done = std::any_of(rounds.cbegin(), rounds.cend(), [&id](const ArcadeGameSession &round) {
            return round.gameId() == id && fromStarTrail(round);
        });
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        // The number comes from the position in stops(), not from a count of panels: if the second
        // game were not in the repository, the badges would read 1 and 3.
        QLabel *badge = plainLabel(QString::number(i + 1), body, QStringLiteral("hub-trail-badge"));
        badge->setWordWrap(false);
        badge->setAlignment(Qt::AlignCenter);
        // A side of 36 with the corner radius of 18 in the style below makes the badge a circle.
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(lookSheet(
            QStringLiteral("background: %arcade.mint%; color: black; border-radius: 18px; font-weight: 800;")));
        row->addWidget(badge);
        auto *texts = new QVBoxLayout;
        QLabel *name = plainLabel(title, body, QStringLiteral("hub-trail-title"));
        name->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
        texts->addWidget(name);
        // A finished stop changes only its text; its play button works as before.
        QLabel *status = plainLabel(done ? QStringLiteral("Mission completed · play again") : QStringLiteral("Ready to explore"),
                                    body, QStringLiteral("hub-trail-status"));
        status->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%; font-size: 12px;")));
        texts->addWidget(status);
        row->addLayout(texts, 1);
        const ArcadeGameDefinition opened = *game;
        auto *play = new SpaceIconButton(LessonIcons::play(Qt::white), QStringLiteral("Play ") + title,
                                         [this, opened] {
                                             // Checked again at the click, because the hub can
                                             // have become busy since the button was drawn.
                                             if (!m_state.busy() && m_state.openDetail)
                                                 m_state.openDetail(opened);
                                         },
                                         body);
        play->setObjectName(QStringLiteral("hub-trail-play"));
        play->setEnabled(!m_state.busy());
        row->addWidget(play);
        // The panel goes around the finished row, and its gameId property tells which stop it
        // stands for.
        auto *panel = new SpacePanel(body);
        panel->setObjectName(QStringLiteral("hub-trail-stop"));
        panel->setProperty("gameId", id);
        column->addWidget(panel);
    }
}
