/*
 * Turns one saved round into a clickable row and, on a click, into a dialog with the full figures.
 * The constructor lays out icon, texts and value inside the button, taking its wording from the
 * static functions title(), subtitle() and result(). openDialog() reuses title() and adds
 * details() as the body. Those functions depend only on the round passed in, so they can be called
 * without a tile.
 */
#include "features/arcade/hub/platform/pages/arcade_result_tile.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_time.h"
#include "features/players/revez/revez_wallet.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

// The round is moved into the member, so the body has to read m_round: the parameter of the same
// name as the accessor is already moved from.
ArcadeResultTile::ArcadeResultTile(ArcadeGameSession round, bool best, QWidget *parent)
    : QPushButton(parent), m_round(std::move(round)), m_best(best)
{
    setObjectName(QStringLiteral("hub-result-tile"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(60);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("hub-result-icon"));
    const QColor colour = best ? QColor::fromRgba(ArcadeColour::butter) : QColor::fromRgba(ArcadeColour::mint);
    icon->setPixmap((best ? dashboardIcon(DashboardIcon::trophy, colour) : LessonIcons::checkCircle(colour)).pixmap(28, 28));
    // The icon and the labels let mouse events through, so a press anywhere on the row reaches the
    // button beneath them.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Title and subtitle differ only in text, object name and style, so one loop builds both, in
    // top to bottom order.
    for (const auto &[text, name, css] :
         {std::tuple{title(m_round), QStringLiteral("hub-result-title"),
                     QStringLiteral("color: white; font-weight: 800;")},
          std::tuple{subtitle(m_round), QStringLiteral("hub-result-subtitle"),
                     lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 12px;"))}}) {
        QLabel *label = arcadeLabel(text, this, name, css);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    QLabel *trailing = arcadeLabel(result(m_round), this, QStringLiteral("hub-result-value"),
                                   QStringLiteral("color: white; font-weight: 800;"));
    trailing->setWordWrap(false);
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(trailing);
    // The tile is the dialog's parent, so destroying the tile also destroys a dialog that is still
    // open.
    connect(this, &QPushButton::clicked, this, [this] { openDialog(m_round, this); });
}

QString ArcadeResultTile::title(const ArcadeGameSession &round)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    return game ? game->title : QStringLiteral("Arcade mission");
}

QString ArcadeResultTile::subtitle(const ArcadeGameSession &round)
{
    const QDate day = ArcadeTimeText::localDate(round.completedAt());
    // Dividing by 1000.0 keeps the fraction for llround, which rounds halves away from zero: 59400
    // ms gives 59 sec and 59500 ms gives 60. Day and month carry no leading zero and no year, so 7
    // April is "7/4".
    return QStringLiteral("Difficulty ") + QString::number(round.difficulty()) + QStringLiteral(" · ") +
           QString::number(std::llround(double(round.durationMs()) / 1000.0)) + QStringLiteral(" sec · ") +
           QString::number(day.day()) + QLatin1Char('/') + QString::number(day.month());
}

QString ArcadeResultTile::result(const ArcadeGameSession &round)
{
    // The test is for a missing value, not for zero: a measured accuracy of 0 shows "0%", not
    // "Saved".
    const std::optional<double> accuracy = round.measuredAccuracy();
    if (!accuracy)
        return QStringLiteral("Saved");
    // The accuracy is a fraction, so 0.875 becomes 87.5 and is shown as "88%".
    return QString::number(std::llround(*accuracy * 100.0)) + QLatin1Char('%');
}

QString ArcadeResultTile::details(const ArcadeGameSession &round)
{
    // These four lines appear for every round; the ones appended below depend on what the round
    // recorded.
    QStringList lines{
        QStringLiteral("Saved on this device"),
        QString::number(round.correct()) + QStringLiteral(" correct · ") + QString::number(round.incorrect()) +
            QStringLiteral(" incorrect"),
        QString::number(round.attempts()) + QStringLiteral(" attempts · difficulty ") + QString::number(round.difficulty()),
        QString::number(round.practiceXp()) + QStringLiteral(" practice XP")};
    // Earned XP and Revez are listed only when the round carries the metric with value 1. Without
    // it the amounts are left out altogether instead of being shown as unconfirmed.
    if (round.extraMetricIs(QStringLiteral("rewardConfirmed"), 1)) {
        lines.append(QString::number(round.xpEarned()) + QStringLiteral(" confirmed XP · ") +
                     RevezWallet::formatUnits(round.revezEarnedUnits()) + QStringLiteral(" confirmed Revez"));
    }
    if (round.reactionTimeMedian())
        lines.append(QStringLiteral("Median response: ") + QString::number(std::llround(*round.reactionTimeMedian())) +
                     QStringLiteral(" ms"));
    // As with the median above, presence decides: a recorded count of 0 still gets its line,
    // "Missed signals: 0", while a round that never measured it gets none.
    if (round.omissionErrors())
        lines.append(QStringLiteral("Missed signals: ") + QString::number(*round.omissionErrors()));
    if (round.commissionErrors())
        lines.append(QStringLiteral("Distractor responses: ") + QString::number(*round.commissionErrors()));
    return lines.join(QLatin1Char('\n'));
}

// open() returns at once, so the caller has the dialog while it is still showing. It deletes
// itself when closed, so a caller that keeps the pointer needs a guarded one such as QPointer.
QDialog *ArcadeResultTile::openDialog(const ArcadeGameSession &round, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("hub-result-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title(round));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(arcadeLabel(title(round), dialog, QStringLiteral("hub-result-dialog-title"),
                                  QStringLiteral("font-weight: 800;")));
    column->addWidget(arcadeLabel(details(round), dialog, QStringLiteral("hub-result-dialog-body"), QString()));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("hub-result-done"));
    // Closing through close() is what triggers the deletion requested by WA_DeleteOnClose.
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::close);
    column->addWidget(buttons);
    dialog->open();
    return dialog;
}
