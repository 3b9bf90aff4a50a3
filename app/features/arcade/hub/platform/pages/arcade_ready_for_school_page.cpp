/*
 * Lists the school strands one below another, each with a practice count, buttons for its playable
 * activities and greyed rows for its planned ones. build() draws the page from the strand table,
 * the game repository and the hub state, and asks practised() for the number in each strand's
 * count. A click on an activity leaves the page through the hub's openDetail action, so nothing is
 * launched or stored here.
 */
#include "features/arcade/hub/platform/pages/arcade_ready_for_school_page.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/school_strand.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QToolButton>
#include <QVBoxLayout>

ArcadeReadyForSchoolPage::ArcadeReadyForSchoolPage(ArcadePlatformScreenState &state, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-ready-for-school"), parent)
{
    // Called from this constructor rather than the base one, where a virtual call could not yet
    // reach this class's build().
    start();
}

// Counts activities, not rows: any_of stops at the first matching row, so an activity with three
// matching rows still adds 1. A row in another language, or one with an evidence count of 0,
// doesn't match.
int ArcadeReadyForSchoolPage::practised(const SchoolStrand &strand) const
{
    const QString language = m_state.language();
    int count = 0;
    for (const QString &activity : strand.activities) {
        const QList<DevelopmentalProgress> &rows = m_state.developmentalProgress();
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const DevelopmentalProgress &row) {
                return row.gameId() == activity && row.language() == language && row.evidenceCount() > 0;
            }))
            ++count;
    }
    return count;
}

void ArcadeReadyForSchoolPage::build(QVBoxLayout *column)
{
    column->addWidget(ArcadeHubWidgets::heading(QStringLiteral("Ready for School"),
                                                QStringLiteral("Explore foundations one skill at a time.")));
    QLabel *notice = plainLabel(QStringLiteral("Practice completion does not mean school readiness. Each strand has its "
                                               "own progress."),
                                nullptr, QStringLiteral("hub-school-notice"));
    notice->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
    column->addWidget(notice);
    for (const SchoolStrand &strand : SchoolStrand::all()) {
        // Created without a parent; adding it to the column at the end of the loop body gives it
        // one. The widgets inside take the box as parent and go with it.
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("hub-school-strand"));
        box->setProperty("strandId", strand.id);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 8, 0, 8);
        QLabel *title = plainLabel(strand.title, box, QStringLiteral("hub-strand-title"));
        title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 700;"));
        inner->addWidget(title);
        // Each arg() call fills the lowest remaining marker, so the practised count must come
        // first: 2 practised of 5 reads "2/5".
        inner->addWidget(plainLabel(QStringLiteral("%1/%2 available activities practised")
                                        .arg(practised(strand))
                                        .arg(strand.activities.size()),
                                    box, QStringLiteral("hub-strand-count")));
        for (const QString &id : strand.activities) {
            // An id the repository doesn't know gets no button, and the loop goes on with the next
            // one.
            const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
            if (!game)
                continue;
            auto *button = new QToolButton(box);
            button->setObjectName(QStringLiteral("hub-strand-activity"));
            // The developmental catalogue's title wins where it has one; otherwise the game's own
            // title is shown.
            button->setText(DevelopmentalCatalogue::byId(id).titleOverride.value_or(game->title));
            button->setAutoRaise(true);
            button->setStyleSheet(lookSheet(QString::fromLatin1(kArcadeTextButtonStyle)));
            // The click handler runs long after this loop step has ended, so it captures its own
            // copy of the definition instead of a reference to `game`.
            const ArcadeGameDefinition opened = *game;
            // Left enabled while busy; the hub's open action ignores it then.
            connect(button, &QToolButton::clicked, this, [this, opened] {
                if (!m_state.busy() && m_state.openDetail)
                    m_state.openDetail(opened);
            });
            inner->addWidget(button, 0, Qt::AlignLeft);
        }
        for (const QString &item : strand.planned) {
            // replace() changes the string in place, so it works on a copy of the constant item.
            // An item "letter_sounds" would read "letter sounds", with the planned note on a
            // second line.
            QLabel *row = plainLabel(QString(item).replace(QLatin1Char('_'), QLatin1Char(' ')) +
                                         QStringLiteral("\nCOMING SOON / PLANNED"),
                                     box, QStringLiteral("hub-strand-planned"));
            row->setEnabled(false);
            inner->addWidget(row);
        }
        column->addWidget(box);
    }
}
