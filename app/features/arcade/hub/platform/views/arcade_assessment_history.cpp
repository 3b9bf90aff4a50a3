/*
 * Shows a player's saved checks as a short list of cards and opens a detail page for the one
 * chosen. The list merges reading and battery results into one history when it is built; a click
 * looks the check up by position, finds its comparable predecessor in that whole history and
 * pushes a detail page wrapped in a scope guard. The detail page is built once from its arguments
 * and not refreshed, and its game buttons close it before they hand over to the caller's callback.
 * Titles, dates and percentages come from shared helpers, so both views word them alike.
 */
#include "features/arcade/hub/platform/views/arcade_assessment_history.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/services/arcade_assessment_feedback_service.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_revision_notifier.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kSeeResults = QStringLiteral("Results & next steps");

QLabel *historyText(const QString &text, QWidget *parent, int pixelSize = 16, bool bold = false,
                    const QString &objectName = QString(), const QColor &colour = check_page::kText)
{
    return check_page::text(text, parent, pixelSize, bold, objectName, colour);
}

QPushButton *textButton(const QString &label, QWidget *parent, const QString &objectName = QString())
{
    auto *button = new QPushButton(label, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    return button;
}

QString changeLine(double change)
{
    const qint64 points = check_history::percent(change);
    if (points == 0)
        return QStringLiteral("Same result as your previous comparable check");
    return (points > 0 ? QStringLiteral("+") : QString()) + QString::number(points)
           + QStringLiteral(" percentage points since your previous comparable check");
}

// Labels of the metrics that pass `keep`, each once, in first-seen order.
template<typename Keep>
QStringList distinctLabels(const ArcadeSavedCheck &check, Keep keep)
{
    QStringList labels;
    for (const ArcadeCheckMetric &metric : check.metrics()) {
        const QString label = check_history::metricLabel(check, metric);
        // `keep` sees the raw fraction, not the rounded percentage on screen.
        if (keep(metric.value) && !labels.contains(label))
            labels.append(label);
    }
    return labels;
}

} // namespace

// ---- Display -----------------------------------------------------------------------------------

QString check_history::title(const ArcadeSavedCheck &check)
{
    const std::optional<ArcadeGameDefinition> entry = ArcadeGameRepository::byId(check.checkId());
    // A check whose id the game repository does not know still gets a heading.
    return entry ? entry->title : QStringLiteral("Your check");
}

QString check_history::dateLine(const ArcadeSavedCheck &check)
{
    // The day is the local one. Day and month are not padded, so 5 March 2024 reads 5/3/2024, and
    // a language other than "af" is shown as English.
    const QDate day = ArcadeTimeText::localDate(check.completedAt());
    return QStringLiteral("%1/%2/%3 · %4 · difficulty %5")
        .arg(day.day())
        .arg(day.month())
        .arg(day.year())
        .arg(check.language() == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"))
        .arg(check.difficulty());
}

QString check_history::skillLabel(const QString &skill)
{
    const std::optional<ArcadeSkillDefinition> definition = ArcadeSkillDefinition::byId(skill);
    // A skill without a definition shows its raw id, so a saved result is not dropped from the
    // page.
    return definition ? definition->label : skill;
}

QString check_history::metricLabel(const ArcadeSavedCheck &check, const ArcadeCheckMetric &metric)
{
    // With one module the skill alone is clear. With several, two games may measure the same
    // skill, so the game's title goes in front; distinctLabels() would otherwise merge them into
    // one entry.
    if (check.modules().size() == 1)
        return skillLabel(metric.skill);
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(metric.module.gameId());
    return (game ? game->title : QStringLiteral("Activity")) + QStringLiteral(": ") + skillLabel(metric.skill);
}

// Rounds to the nearest whole percent, halves away from zero: 0.125 gives 13 and -0.125 gives -13.
// Values outside 0 to 1 are not limited, as differences between checks pass through here too.
qint64 check_history::percent(double value)
{
    return std::lround(value * 100);
}

// ---- The list ----------------------------------------------------------------------------------

ArcadeAssessmentHistory::ArcadeAssessmentHistory(QList<QuickReadingCheckResult> readingResults,
                                                 QList<ArcadeAssessmentResult> batteryResults, QString language,
                                                 ArcadeOpenGame onOpenGame, IntNotifier *revision, QWidget *parent)
    : QWidget(parent)
    , m_checks(ArcadeAssessmentFeedbackService::history(batteryResults, language, readingResults))
    , m_onOpenGame(std::move(onOpenGame))
    , m_revision(revision)
{
    if (!m_revision) {
        // The session's revision, followed for as long as the list lives.
        m_revision = followSessionRevision(this);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (m_checks.isEmpty()) {
        layout->addWidget(new SpacePanel(historyText(QStringLiteral("Your first check will appear here."), nullptr)));
        return;
    }
    // The limit is on the cards alone; m_checks keeps the full history, which openResults()
    // searches for an earlier comparable check.
    for (qsizetype i = 0; i < std::min<qsizetype>(m_checks.size(), kShownChecks); ++i) {
        const ArcadeSavedCheck &check = m_checks.at(i);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(historyText(check_history::title(check), content, 18, true));
        column->addWidget(historyText(check_history::dateLine(check), content, 14, false, QString(), check_page::kMuted));
        const QList<ArcadeCheckMetric> metrics = check.metrics();
        // A card is a summary with at most three metrics; the detail page goes through the skill
        // results of every module.
        for (qsizetype m = 0; m < std::min<qsizetype>(metrics.size(), 3); ++m)
            column->addWidget(historyText(QStringLiteral("%1 %2%")
                                              .arg(check_history::metricLabel(check, metrics.at(m)))
                                              .arg(check_history::percent(metrics.at(m).value)),
                                          content, 15));
        QPushButton *results = textButton(QStringLiteral("\u2728 ") + kSeeResults, content,
                                          QStringLiteral("check-results-%1").arg(i));
        results->setAccessibleName(kSeeResults);
        // The click carries the position in m_checks, not the check, so the order of that list
        // must stay as it was when the cards were built.
        connect(results, &QPushButton::clicked, this, [this, i] { openResults(i); });
        column->addWidget(results, 0, Qt::AlignLeft);
        layout->addWidget(new SpacePanel(content));
    }
}

void ArcadeAssessmentHistory::openResults(qsizetype index)
{
    Navigator *navigator = Navigator::of(this);
    // Outside a navigator there is nowhere to show the page, so the click does nothing.
    if (!navigator || index < 0 || index >= m_checks.size())
        return;
    const ArcadeSavedCheck &check = m_checks.at(index);
    // Any listed check may be the previous one, not only the shown ones.
    const std::optional<ArcadeSavedCheck> previous = ArcadeAssessmentFeedbackService::previousComparable(check, m_checks);
    // The revision is read at the moment of opening and goes to the guard with its notifier, as
    // the value the page belongs to. Reading it any later could accept a session that changed in
    // between.
    const int expected = m_revision->value();
    auto *detail = new CheckDetail(check, previous, m_onOpenGame);
    ErrorZone::launch(navigator->push(new ArcadeScopeGuard(m_revision, expected, detail)), navigator);
}

// ---- The detail page ---------------------------------------------------------------------------

CheckDetail::CheckDetail(ArcadeSavedCheck check, std::optional<ArcadeSavedCheck> previous, ArcadeOpenGame onOpenGame,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("check-detail"));
    // The frame comes first with its heading and back button; the body is filled on its own and
    // put into it as the last step.
    const CheckPageFrame frame = CheckPageFrame::build(this, QStringLiteral("Back"), check_history::title(check),
                                                       [this] { closePage(); });
    frame.back->setObjectName(QStringLiteral("check-detail-back"));
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);

    layout->addWidget(historyText(QStringLiteral("\u2728"), body, 36, false, QString(), check_page::kAccent),
                      0, Qt::AlignHCenter);
    layout->addWidget(historyText(QStringLiteral("Look what you discovered!"), body, 24, true));
    layout->addWidget(historyText(check_history::dateLine(check), body, 15, false, QString(), check_page::kMuted));

    const ArcadeCheckChanges changes = ArcadeAssessmentFeedbackService::changes(check, previous);
    // Each module gets its own panel, with its skills in the order the round stores them.
    for (const ArcadeGameSession &round : check.modules()) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
        column->addWidget(historyText(game ? game->title : QStringLiteral("Activity"), content, 18, true));
        for (const auto &[skill, value] : round.skillResults()) {
            const QString label = check_history::skillLabel(skill);
            const qint64 shown = check_history::percent(value);
            column->addWidget(historyText(QStringLiteral("%1 · %2%").arg(label).arg(shown), content, 15));
            auto *bar = new QProgressBar(content);
            bar->setRange(0, 1000);
            // The bar counts in thousandths and so is finer than the text: 0.876 fills 876 of 1000
            // beside "88%". Only the bar is clamped, since QProgressBar ignores values outside its
            // range; a value of 1.2 fills it while the text says 120%.
            bar->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * 1000)));
            bar->setTextVisible(false);
            bar->setFixedHeight(8);
            // The bar shows no text of its own, so the name carries the figure for screen readers.
            bar->setAccessibleName(QStringLiteral("%1 %2 percent").arg(label).arg(shown));
            column->addWidget(bar);
            // The key has to be put together exactly as in the list of changes, game id, colon,
            // skill. A skill without an entry there simply gets no change line.
            const QString key = round.gameId() + QLatin1Char(':') + skill;
            for (const auto &[changedKey, change] : changes) {
                if (changedKey == key) {
                    column->addWidget(historyText(changeLine(change), content, 14, false,
                                                  QStringLiteral("check-change"), check_page::kAccent));
                    break;
                }
            }
        }
        column->addWidget(historyText(QStringLiteral("%1 correct · %2 incorrect · %3 attempts")
                                          .arg(round.correct())
                                          .arg(round.incorrect())
                                          .arg(round.attempts()),
                                      content, 14, false, QString(), check_page::kMuted));
        layout->addWidget(new SpacePanel(content));
    }

    // The comparison text depends on a predecessor having been found; a check without one is told
    // what a future comparison needs.
    layout->addWidget(historyText(
        previous ? QStringLiteral("Compared with your check on ") + check_history::dateLine(*previous)
                       + QStringLiteral(". These activities use the same content and measurement version. Familiarity "
                                        "with repeated activities may help your score.")
                 : QStringLiteral("A future check with the same activities, difficulty and language can show your "
                                  "progress."),
        body, 14));

    // This test and the one for "Keep exploring" complement each other, so a metric falls on one
    // side: exactly 0.8 is a strength. The raw value counts, so 0.796 is shown as 80% yet belongs
    // to "Keep exploring". Change both limits together.
    const QStringList strengths = distinctLabels(check, [](double value) { return value >= 0.8; });
    if (!strengths.isEmpty()) {
        layout->addWidget(historyText(QStringLiteral("Your strengths in this check"), body, 17, true));
        auto *chips = new QHBoxLayout;
        for (const QString &label : strengths) {
            QLabel *chip = historyText(label, body, 14, true, QStringLiteral("check-strength"), check_page::kAccent);
            // In a horizontal row a wrapping label can be squeezed into a narrow column, so each
            // chip stays on one line.
            chip->setWordWrap(false);
            chips->addWidget(chip);
        }
        chips->addStretch();
        layout->addLayout(chips);
    }
    const QStringList exploring = distinctLabels(check, [](double value) { return value < 0.8; });
    if (!exploring.isEmpty()) {
        layout->addWidget(historyText(QStringLiteral("Keep exploring"), body, 17, true));
        layout->addWidget(historyText(exploring.join(QStringLiteral(" · ")), body, 14, false,
                                      QStringLiteral("check-keep-exploring")));
    }

    // The pointer is null for a check without a reading part. It points into this constructor's
    // own check, which is gone once the page is built; that works because ReadingDetail puts what
    // it needs into its labels at once.
    if (const QuickReadingCheckResult *reading = check.reading())
        layout->addWidget(new ReadingDetail(*reading, body));

    layout->addWidget(historyText(QStringLiteral("Try next"), body, 17, true));
    for (const ArcadeGameDefinition &game : ArcadeAssessmentFeedbackService::nextGames(check)) {
        // The game and the callback are captured by value, because the loop variable and the
        // constructor's parameter no longer exist when the button is clicked.
        auto *button = new SpaceButton(game.title, QIcon(), check_page::kAccent, 15,
                                       [this, game, onOpenGame] {
                                           // The page goes first, so that the game does not open
                                           // on top of it. The button has this lambda as its
                                           // action and is therefore enabled even without a
                                           // callback; a click then just closes the page.
                                           closePage();
                                           if (onOpenGame)
                                               onOpenGame(game);
                                       },
                                       body);
        button->setObjectName(QStringLiteral("check-try-") + game.id);
        layout->addWidget(button);
    }
    layout->addWidget(historyText(QStringLiteral("Saved on this device. Kestrova checks describe these activities; they "
                                                 "are not a diagnosis or a formal evaluation."),
                                  body, 12, false, QString(), check_page::kMuted));
    // The frame holds no earlier body yet, so the pointer to the one being replaced is empty.
    QPointer<QWidget> none;
    frame.replaceBody(none, body);
}

// Pops the navigator's top page, so it must run while this page is the top one. Outside a
// navigator it does nothing.
void CheckDetail::closePage()
{
    // The page on the navigator is the scope guard around this one.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}

// ---- The reading part --------------------------------------------------------------------------

ReadingDetail::ReadingDetail(const QuickReadingCheckResult &result, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The speed is optional, and without one its line is left out; the reading time below is shown
    // either way.
    if (const std::optional<int> wpm = result.selfTimedWpm())
        layout->addWidget(historyText(QStringLiteral("%1 words/min · self-timed silent reading").arg(*wpm), this, 15,
                                      false, QStringLiteral("reading-detail-speed")));
    // The cast drops the fraction and does not round: 59.9 seconds reads as 59.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(result.readingDuration()).count();
    layout->addWidget(historyText(QStringLiteral("%1 seconds of reading").arg(seconds), this, 15, false,
                                  QStringLiteral("reading-detail-time")));

    auto *toggle = new QToolButton(this);
    toggle->setObjectName(QStringLiteral("reading-detail-answers"));
    toggle->setText(QStringLiteral("Your saved answers"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    auto *answers = new QWidget(this);
    auto *list = new QVBoxLayout(answers);
    for (const ArcadeReadingAnswer &answer : result.answers()) {
        // The answer stores just the question's id, so the prompt is looked up in the passage. If
        // no question has that id the prompt stays empty, and the answer is still listed.
        QString prompt;
        for (const ArcadeReadingQuestion &question : result.passage().questions) {
            if (question.id == answer.questionId) {
                prompt = question.prompt;
                break;
            }
        }
        auto *row = new QHBoxLayout;
        row->addWidget(historyText(answer.correct ? QStringLiteral("\u2714") : QStringLiteral("\u2728"), answers, 16,
                                   false, QString(), check_page::kAccent),
                       0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(historyText(prompt, answers, 15, true));
        // The outcome is also given in words, so it does not depend on the symbol alone.
        texts->addWidget(historyText(answer.input + QStringLiteral(" · ")
                                         + (answer.correct ? QStringLiteral("Correct") : QStringLiteral("Keep practising")),
                                     answers, 14));
        row->addLayout(texts, 1);
        list->addLayout(row);
    }
    // The hidden list has to match the unchecked button and its right arrow, because `toggled` is
    // sent on a change and not for the initial state.
    answers->setVisible(false);
    // With `answers` as the context object the connection ends when that widget is destroyed, so
    // the lambda cannot run on a deleted list. `toggle` is the sender and exists whenever the
    // signal arrives.
    connect(toggle, &QToolButton::toggled, answers, [toggle, answers](bool open) {
        answers->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(toggle);
    layout->addWidget(answers);
}
