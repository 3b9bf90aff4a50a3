/*
 * Shows the leaderboard in a fixed frame of title, refresh button, scope chips and scroll area,
 * around a page that is built anew at each change. The refresh button, the chips, F5 and the wheel
 * only ask the controller to load; the board on screen follows when the controller's changed()
 * signal reaches rebuild(), which reads its texts and rows. Showing the widget starts the
 * controller and closing it stops it. A pull is remembered by load number until loadEnded()
 * reports that load or a later one.
 */
#include "features/arcade/hub/arcade_leaderboard_screen.h"

#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "features/players/identity/player_portrait.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_colours.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr QRgb kLeaderboardOwnFill = ArcadeColour::leaderboardOwnFill;
constexpr QRgb kLeaderboardOwnBorder = ArcadeColour::leaderboardOwnBorder;
constexpr QRgb kLeaderboardGoldFill = ArcadeColour::leaderboardGoldFill;
constexpr QRgb kLeaderboardGoldBorder = ArcadeColour::leaderboardGoldBorder;
constexpr QRgb kLeaderboardFrame = ZoriColour::ring;

// A range of 0 to 0 makes Qt show a busy bar without a percentage. The bar has no parent until the
// caller adds it to a layout.
QProgressBar *leaderboardBusyBar(const QString &name, int height)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    return bar;
}
} // namespace

ArcadeLeaderboardScreen::ArcadeLeaderboardScreen(ArcadeLeaderboardSettings settings, std::chrono::milliseconds period,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_controller(new ArcadeLeaderboardScreenController(std::move(settings), period, this))
{
    // Needed for F5: the widget must be able to take the focus to get key events of its own.
    setFocusPolicy(Qt::StrongFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);

    auto *bar = new QHBoxLayout;
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("leaderboardTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumWidth(40);
    // Ignored lets the layout shrink the label below its text, so a long board name does not force
    // the window wider; showTitle() cuts the text to the width left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    bar->addWidget(m_title, 1);
    m_refresh = new SpaceIconButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(),
                                    [this] { m_controller->reload(); });
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    auto *chips = new QHBoxLayout;
    // The group is exclusive by default, so one chip is checked at a time. Clicking the checked
    // one still emits clicked(), and setScope() then reloads the same board.
    auto *group = new QButtonGroup(this);
    for (const QString &scope : ArcadeLeaderboardScreenController::kScopes) {
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("chip_") + scope);
        chip->setCheckable(true);
        group->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, scope] { m_controller->setScope(scope); });
        chips->addWidget(chip);
        m_chips.insert(scope, chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("leaderboardBoard"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events over the board reach the viewport first, so the filter sits there to see them
    // before the area scrolls.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(content, RevezWallet{}));

    // The board is written on each change: written again on a change of the language too.
    LanguageReread::watch(m_title, [this] { rebuild(); });
    connect(m_controller, &ArcadeLeaderboardScreenController::changed, this, &ArcadeLeaderboardScreen::rebuild);
    // A load that was running before the pull ends with a smaller number and must not end the
    // pull. A later one may: if the pull waits for 8 and load 9 ends first, the pull is over.
    connect(m_controller, &ArcadeLeaderboardScreenController::loadEnded, this, [this](int number) {
        if (m_pulling && number >= m_pullLoad) {
            m_pulling = false;
            Q_EMIT pullEnded();
        }
    });
    // The controller has emitted nothing yet; this first call puts the spinner in place.
    rebuild();
}

void ArcadeLeaderboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Returns at once while the board counts as shown, so further show events bring no extra load;
    // after a close it loads and starts the timer again.
    m_controller->start();
}

void ArcadeLeaderboardScreen::closeEvent(QCloseEvent *event)
{
    m_controller->stop();
    QWidget::closeEvent(event);
}

void ArcadeLeaderboardScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        pull();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArcadeLeaderboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showTitle();
}

bool ArcadeLeaderboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *scrollBar = m_scroll->verticalScrollBar();
        // Turning the wheel up at the very top acts as a pull, and the event is used up. A page
        // that fits the view has its minimum and maximum both at 0, so there an upward turn counts
        // wherever the pointer is on the board.
        if (wheel->angleDelta().y() > 0 && scrollBar->value() == scrollBar->minimum()) {
            pull();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ArcadeLeaderboardScreen::pull()
{
    // One turn of the wheel can send many events; while a pull is pending the rest do nothing.
    if (m_pulling)
        return;
    m_pulling = true;
    // Worked out before reload(), which raises the counter: with the counter at 4, load() takes
    // number 5, the one awaited here.
    m_pullLoad = m_controller->loadCounter() + 1;
    m_controller->reload();
}

// Cuts from m_titleText, not from the label, whose text may already be shortened; that way a wider
// window brings the full title back.
void ArcadeLeaderboardScreen::showTitle()
{
    const int width = std::max(m_title->width(), 40);
    m_title->setText(m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, width));
    m_title->setToolTip(m_titleText);
}

void ArcadeLeaderboardScreen::addText(QVBoxLayout *layout, const QString &text, const QString &name, int pointSize,
                                      bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    // Names and messages can come from the service, so markup in them is shown as typed instead of
    // being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    layout->addWidget(label);
}

// Draws one of three pages: a busy bar while there is no result, the message with a retry button
// after a failure, or the board, topped by a thin bar while it reloads. The texts are fetched
// again each time, which is what makes a change of language take effect.
void ArcadeLeaderboardScreen::rebuild()
{
    const ArcadeLeaderboardScreenController &state = *m_controller;
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_titleText = state.title(copy);
    // The centre's own board is named as the dashboard's button names it, in the page's language.
    if (state.settings().centreMode && state.scope() == QLatin1String("centre"))
        m_titleText = KestrovaCopy::of(this).text(QStringLiteral("centre.leaderboard"));
    showTitle();
    m_refresh->setToolTip(copy.text(QStringLiteral("board.refresh")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        it.value()->setText(ArcadeLeaderboardScreenController::scopeLabel(it.key(), copy));
        // setChecked() does not emit clicked(), so marking the chip here does not call setScope()
        // again.
        it.value()->setChecked(it.key() == state.scope());
    }

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("leaderboardPage"));
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(12);

    const std::optional<ArcadeLeaderboardScreenController::Result> &result = state.result();
    if (!result) {
        column->addWidget(leaderboardBusyBar(QStringLiteral("spinner"), 6));
    } else if (!result->answer) {
        addText(column, ArcadeLeaderboardScreenController::failureIn(result->failure, copy), QStringLiteral("failureText"));
        auto *retry = new QPushButton(copy.text(QStringLiteral("kid.retry")));
        retry->setObjectName(QStringLiteral("tryAgain"));
        connect(retry, &QPushButton::clicked, this, [this] { m_controller->reload(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    } else {
        if (state.reloadingSameScope())
            column->addWidget(leaderboardBusyBar(QStringLiteral("progressLine"), 3));
        column->addWidget(heroPanel(copy));
        // The own row comes from the answer's "me" entry and the list is not filtered for it, so a
        // learner who is also among the entries appears in both places.
        if (const std::optional<ArcadeLeaderboardRow> own = state.ownRow(copy))
            column->addWidget(rowPanel(*own));
        addText(column, state.heading(copy), QStringLiteral("heading"), 16, true);
        if (!state.hasEntries())
            addText(column, state.emptySentence(copy), QStringLiteral("emptySentence"));
        for (const ArcadeLeaderboardRow &row : state.rows(copy))
            column->addWidget(rowPanel(row));
        addText(column, state.footer(copy), QStringLiteral("footer"));
    }
    column->addStretch(1);

    // Read before the page is taken out, since the bar's range depends on the page.
    const int position = m_scroll->verticalScrollBar()->value();
    // A click on the retry button gets here while the button's own signal is still being handled,
    // because reload() emits changed() at once. Deleting the page directly would destroy the
    // button in the middle of that, hence deleteLater().
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    setSeeThroughPage(m_scroll, page);
    // The new page has its height only once laid out; a refresh keeps the reader's place.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll, position] { scroll->verticalScrollBar()->setValue(position); });
}

QWidget *ArcadeLeaderboardScreen::heroPanel(const ArcadeCopy &copy)
{
    const ArcadeLeaderboardScreenController &state = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    addText(column, QStringLiteral("🏆"), QStringLiteral("heroTrophy"), 28);
    addText(column, state.eyebrow(copy), QStringLiteral("eyebrow"));
    addText(column, state.heroTitle(copy), QStringLiteral("heroTitle"), 20, true);
    addText(column, copy.text(QStringLiteral("board.tagline")), QStringLiteral("tagline"));
    addText(column, state.explanation(copy), QStringLiteral("explanation"));
    const bool centre = state.settings().centreMode;
    // The mode is copied into the handler. New settings clear the result and so replace this
    // panel, which keeps the copy from going stale.
    auto *guide = new SpaceButton(copy.text(QStringLiteral("board.rewardsGuide")), QIcon(), arcadeAccent(RevezWallet{}), 15,
                                  [this, centre] { ErrorZone::launch(showZoraluneRewardsGuide(this, centre), this); });
    guide->setObjectName(QStringLiteral("rewardsGuideButton"));
    column->addWidget(guide, 0, Qt::AlignLeft);
    auto *panel = new SpacePanel(inner, 20);
    panel->setObjectName(QStringLiteral("heroPanel"));
    return panel;
}

QWidget *ArcadeLeaderboardScreen::rowPanel(const ArcadeLeaderboardRow &row)
{
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new PlayerPortrait(row.wallet(), row.avatar, row.name, 44, QColor::fromRgba(kLeaderboardFrame)));
    auto *texts = new QVBoxLayout;
    addText(texts, row.firstLine, QStringLiteral("firstLine"), 0, true);
    if (!row.branchLine.isEmpty())
        addText(texts, row.branchLine, QStringLiteral("branchLine"));
    addText(texts, row.nextLine, QStringLiteral("nextLine"));
    line->addLayout(texts, 1);
    auto *xp = new QLabel(row.xpLine);
    xp->setObjectName(QStringLiteral("xpLine"));
    xp->setTextFormat(Qt::PlainText);
    line->addWidget(xp);
    if (row.trophy) {
        auto *trophy = new QLabel(QStringLiteral("🏆"));
        trophy->setObjectName(QStringLiteral("trophy"));
        line->addWidget(trophy);
    }
    // Both stay empty for a plain row, which leaves its look to SpacePanel. The trophy above does
    // not depend on the emphasis, so an own row at rank 2 shows it together with the own colours.
    std::optional<QColor> fill;
    std::optional<QColor> border;
    if (row.emphasis == ArcadeLeaderboardRow::Emphasis::own) {
        fill = QColor::fromRgba(kLeaderboardOwnFill);
        border = QColor::fromRgba(kLeaderboardOwnBorder);
    } else if (row.emphasis == ArcadeLeaderboardRow::Emphasis::gold) {
        fill = QColor::fromRgba(kLeaderboardGoldFill);
        border = QColor::fromRgba(kLeaderboardGoldBorder);
    }
    auto *panel = new SpacePanel(inner, 12, fill, border);
    panel->setObjectName(row.emphasis == ArcadeLeaderboardRow::Emphasis::own ? QStringLiteral("ownRow")
                                                                               : QStringLiteral("leaderboardRow"));
    return panel;
}

#include "moc_arcade_leaderboard_screen.cpp"
