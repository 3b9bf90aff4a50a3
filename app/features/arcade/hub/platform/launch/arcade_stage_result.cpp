/*
 * Shows how a finished stage went and passes the player's choice of what to do next to a callback.
 * The constructor builds the whole page once from the completion, and nothing is rebuilt later.
 * The first show starts a single animation whose value drives both the stars and the burst; with
 * reduced motion or accessible navigation it jumps to the end. Each button goes through choose(),
 * which accepts one choice and hands on a stage, or no stage for the way back to the map.
 */
#include "features/arcade/hub/platform/launch/arcade_stage_result.h"

#include "features/arcade/hub/platform/presentation/arcade_launch_backdrop.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The three big stars: the middle one at 88, the outer ones at 70, each scaling in after the one
// before it.
class ResultStars : public QWidget
{
public:
    // Keeps no animation state: each paint asks the result for the current scales, so the result
    // must outlive this widget, as its parent does.
    explicit ResultStars(const ArcadeStageResult *result, int earned, QWidget *parent = nullptr)
        : QWidget(parent), m_result(result), m_earned(earned)
    {
        // The middle star's size peaks near 88 × 1.1, about 97, while it overshoots, which still
        // fits in 100.
        setFixedHeight(100);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double centreX = width() / 2.0;
        const double sizes[] = {70.0, 88.0, 70.0};
        const double offsets[] = {-86.0, 0.0, 86.0};
        for (int i = 0; i < 3; ++i)
            paintLaunchStar(painter, QPointF(centreX + offsets[i], height() / 2.0), sizes[i] * m_result->starScale(i),
                            i < m_earned);
    }

private:
    const ArcadeStageResult *m_result;
    int m_earned;
};

QLabel *resultLabel(const QString &text, int pointSize, bool bold, const QString &colour)
{
    QLabel *label = plainLabel(text, nullptr);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return label;
}

// An empty value means no override, so the real accessibility state is used. Being a function's
// static, it is created on first use and shared by all results.
std::optional<bool> &accessibleNavigationOverride()
{
    static std::optional<bool> active;
    return active;
}

// One decimal: 12340 ms gives "12.3".
QString secondsText(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

ArcadeStageResult::ArcadeStageResult(ArcadeStage stage, ArcadeStageCompletion completion, Choose onChoose,
                                     QString language, QWidget *parent)
    : QWidget(parent), m_stage(stage), m_completion(std::move(completion)), m_onChoose(std::move(onChoose)),
      m_language(std::move(language))
{
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kAnimationMs);
    // build() must run before the connection below, since the handler uses m_stars without a null
    // test. The burst is tested because only a passed stage has one.
    build();
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        if (m_burst)
            m_burst->setProgress(animationValue());
        m_stars->update();
    });
}

ArcadeStageResult::~ArcadeStageResult()
{
    // Stopped first, so that no value change reaches the handler while the widgets it updates are
    // being destroyed.
    m_animation->stop();
}

bool ArcadeStageResult::accessibleNavigation()
{
    return accessibleNavigationOverride().value_or(QAccessible::isActive());
}

void ArcadeStageResult::setAccessibleNavigationForTesting(std::optional<bool> active)
{
    accessibleNavigationOverride() = active;
}

// True only for a pass that opens a level. Stage 2:3 qualifies the first time it makes 3:1
// playable, but not on a replay; 2:2 ends no level, and 5:3 has no next stage.
bool ArcadeStageResult::levelUnlocked() const
{
    return passed() && m_stage.stage() == ArcadeStage::stagesPerLevel && m_stage.next().has_value()
           && m_completion.nextNewlyUnlocked;
}

double ArcadeStageResult::animationValue() const
{
    // Holds the stars at scale 0 until the first show.
    if (!m_started)
        return 0.0;
    return m_animation->currentValue().toDouble();
}

double ArcadeStageResult::starScale(int index) const
{
    // Each star takes 0.55 of the run and starts 0.13 after the one before: star 0 runs from 0 to
    // 0.55, star 1 from 0.13 to 0.68, star 2 from 0.26 to 0.81. At 0.4, star 1 has t = 0.27 /
    // 0.55, about 0.49.
    const double t = std::clamp((animationValue() - 0.13 * index) / 0.55, 0.0, 1.0);
    // OutBack rises a little above 1 before it settles there, so a star briefly grows past its
    // final size.
    return QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
}

void ArcadeStageResult::build()
{
    const int level = m_stage.level();
    const int stageNumber = m_stage.stage();
    const std::optional<ArcadeStage> next = m_stage.next();
    // Both values are needed, as the time line below dereferences both.
    const bool timed = m_completion.timeTargetMs && m_completion.timeUsedMs;

    QString headline;
    // The order sets the priority: opening a level with three stars announces the new level, not
    // the perfect stage.
    if (levelUnlocked())
        headline = tr(QStringLiteral("New level unlocked!"), QStringLiteral("Nuwe vlak ontsluit!"));
    else if (adventureComplete())
        headline = tr(QStringLiteral("Adventure complete!"), QStringLiteral("Avontuur voltooi!"));
    else if (m_completion.stars >= 3)
        headline = tr(QStringLiteral("Perfect stage!"), QStringLiteral("Perfekte fase!"));
    else if (passed())
        headline = tr(QStringLiteral("Stage cleared!"), QStringLiteral("Fase voltooi!"));
    else
        headline = tr(QStringLiteral("One more try!"), QString::fromUtf8("Probeer nog ’n keer!"));

    // After an unlock the label names the level just opened: clearing 2:3 gives "LEVEL 3".
    // Otherwise it names the stage played, "LEVEL 2  ·  STAGE 3".
    const QString label = levelUnlocked()
                              ? tr(QStringLiteral("LEVEL "), QStringLiteral("VLAK ")) + QString::number(level + 1)
                              : tr(QStringLiteral("LEVEL"), QStringLiteral("VLAK")) + QLatin1Char(' ') + QString::number(level)
                                    + QStringLiteral("  ·  ") + tr(QStringLiteral("STAGE"), QStringLiteral("FASE"))
                                    + QLatin1Char(' ') + QString::number(stageNumber);

    QString message;
    if (passed() && adventureComplete())
        message = tr(QStringLiteral("All 15 stages cleared. Keep playing to collect every star."),
                     QStringLiteral("Al 15 fases voltooi. Speel weer om elke ster te versamel."));
    else if (passed() && levelUnlocked())
        message = tr(QStringLiteral("Three stages conquered. Your next adventure is ready."),
                     QStringLiteral("Drie fases oorwin. Jou volgende avontuur is gereed."));
    else if (passed())
        message = tr(QStringLiteral("You earned your stars. The next stage is ready to play."),
                     QStringLiteral("Jy het jou sterre verdien. Die volgende fase is gereed om te speel."));
    else if (!m_completion.timeTargetMs)
        message = tr(QString::fromUtf8("You need 2 stars to move on. Reach 80% and try again — your best score stays saved."),
                     QString::fromUtf8("Jy het 2 sterre nodig om aan te gaan. Mik vir 80% en probeer weer — jou beste telling bly gestoor."));
    else
        message = tr(QStringLiteral("Meet both the time target and 80% accuracy to move on. Your best result stays saved."),
                     QString::fromUtf8("Haal die tydteiken én 80% akkuraatheid om aan te gaan. Jou beste uitslag bly gestoor."));

    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);

    m_headline = resultLabel(headline, 24, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_headline->setObjectName(QStringLiteral("arcade-result-headline"));
    m_headline->setAccessibleName(headline);
    layout->addWidget(m_headline);
    m_label = resultLabel(label, 12, true, lookSheet(QStringLiteral("%zori.learning%")));
    layout->addWidget(m_label);
    m_stars = new ResultStars(this, m_completion.stars);
    layout->addWidget(m_stars);
    m_message = resultLabel(message, 14, false, lookSheet(QStringLiteral("%arcade.resultMessage%")));
    layout->addWidget(m_message);
    if (timed) {
        m_timeLine = resultLabel(tr(QStringLiteral("Time"), QStringLiteral("Tyd")) + QStringLiteral(": ")
                                     + secondsText(*m_completion.timeUsedMs) + QString::fromUtf8("s · ")
                                     + tr(QStringLiteral("target"), QStringLiteral("teiken")) + QStringLiteral(": ")
                                     + secondsText(*m_completion.timeTargetMs) + QStringLiteral("s"),
                                 13, false, lookSheet(QStringLiteral("%arcade.slate%")));
        layout->addWidget(m_timeLine);
    }
    if (m_completion.accuracy) {
        // A hair's tolerance keeps 0.29 at 29 where binary fractions fall just short.
        const double clamped = std::clamp(*m_completion.accuracy, 0.0, 1.0);
        // Rounds down, so 0.796 shows as 79% and does not appear to have met the 80% that the
        // message asks for.
        const int percent = int(std::floor(clamped * 100.0 + 1e-9));
        m_score =
            resultLabel(QString::number(percent) + QString::fromUtf8("%   ·   ") + QString::number(m_completion.stars)
                            + QStringLiteral("/3 ") + tr(QStringLiteral("stars"), QStringLiteral("sterre")),
                        16, true, lookSheet(QStringLiteral("%arcade.star%")));
        layout->addWidget(m_score);
    }
    m_rewardNote = resultLabel(
        tr(QString::fromUtf8(
               "Online rewards: 1 star = 1 Revez. Complete all 3 stages to collect this level’s accumulated stars. "
               "Each level pays once, in full. Earlier grades and difficulties are practice only."),
           QString::fromUtf8(
               "Aanlynbelonings: 1 ster = 1 Revez. Voltooi al 3 fases om hierdie vlak se opgehoopte sterre te ontvang. "
               "Elke vlak betaal een keer, binne jou Revez-limiete.")),
        11, false, lookSheet(QStringLiteral("%arcade.slate%")));
    layout->addWidget(m_rewardNote);
    // Without confirmation no amounts are shown, only the general note above. The awarded units go
    // on unconverted, still in thousandths.
    if (m_completion.rewardConfirmed) {
        ArcadeRewardSummaryController::Arguments arguments;
        arguments.roundKey = m_completion.id;
        arguments.xpAwarded = m_completion.xpAwarded;
        arguments.revezAwardedUnits = m_completion.revezUnitsAwarded;
        arguments.pending = false;
        arguments.afrikaans = af();
        m_rewardSummary = new ArcadeRewardSummary(arguments);
        layout->addWidget(m_rewardSummary);
    }

    // A next stage may exist without being playable yet. With 2:3 passed and 3:1 ready, the
    // primary button leads to 3:1; if 3:1 is not ready, it keeps the current stage.
    const bool goesOn = passed() && next.has_value();
    const bool nextReady = goesOn && m_completion.nextReady;
    QString primaryText;
    // Optional because choose() takes an empty value as the way back to the map; the primary
    // button always carries a stage.
    std::optional<ArcadeStage> primaryStage = m_stage;
    if (nextReady) {
        primaryText = levelUnlocked() ? tr(QStringLiteral("Play Level "), QStringLiteral("Speel Vlak ")) + QString::number(level + 1)
                                      : tr(QStringLiteral("Play next stage"), QStringLiteral("Speel volgende fase"));
        primaryStage = next;
    } else {
        primaryText = passed() ? tr(QStringLiteral("Play again"), QStringLiteral("Speel weer"))
                               : tr(QStringLiteral("Try again"), QStringLiteral("Probeer weer"));
    }
    // A single & in button text would mark a keyboard shortcut, so it is doubled to show as
    // itself.
    m_primary = new QPushButton(primaryText.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_primary->setObjectName(QStringLiteral("arcade-result-primary"));
    m_primary->setIcon(style()->standardIcon(goesOn ? QStyle::SP_ArrowUp : QStyle::SP_BrowserReload));
    m_primary->setProperty("arcadeIcon", goesOn ? QStringLiteral("rocket") : QStringLiteral("replay"));
    // The stage is captured by value, since the local variable is gone by the time of a click.
    connect(m_primary, &QPushButton::clicked, this, [this, primaryStage] { choose(primaryStage); });
    layout->addWidget(m_primary);
    if (goesOn) {
        // Exists only when there is a stage to go on to; m_replay otherwise stays unset, which
        // choose() allows for.
        m_replay = new QPushButton(tr(QStringLiteral("Replay this stage"), QStringLiteral("Speel hierdie fase weer")));
        m_replay->setObjectName(QStringLiteral("arcade-result-replay"));
        connect(m_replay, &QPushButton::clicked, this, [this] { choose(m_stage); });
        layout->addWidget(m_replay);
    }
    m_back = new QPushButton(tr(QStringLiteral("Back to adventure map"), QStringLiteral("Terug na die avontuurkaart")));
    m_back->setObjectName(QStringLiteral("arcade-result-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    layout->addWidget(m_back);
    layout->addStretch(1);

    auto *centred = new QWidget;
    centred->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(centred);
    row->addStretch(1);
    // With stretch 100 against 1 and 1, the column takes nearly all the width until it reaches
    // kColumnWidth; the rest then goes evenly to both sides and centres it.
    row->addWidget(column, 100);
    row->addStretch(1);
    QScrollArea *scroll = launchScrollArea(centred);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ArcadeLaunchBackdrop(scroll));
    if (passed()) {
        // The burst belongs to no layout, so it lies over the page and gets its size in
        // resizeEvent. Creating it after the page and raising it keeps it on top.
        m_burst = new ArcadeUnlockBurst(0.0, this);
        m_burst->raise();
    }
}

void ArcadeStageResult::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the widget again neither replays the animation nor repeats the alert.
    if (m_started)
        return;
    // Must be set before the animation moves, because animationValue() returns 0 until then and
    // the value handler reads it.
    m_started = true;
    if (ReducedMotion::enabled() || accessibleNavigation()) {
        // Moves straight to the end value without running, so the stars are drawn at full size
        // from the first paint.
        m_animation->setCurrentTime(kAnimationMs);
        if (m_burst)
            m_burst->setProgress(1.0);
    } else {
        m_animation->start();
    }
    // Tells assistive technology about the headline, which has the focus of the result, through
    // the accessible name set in build().
    QAccessibleEvent alert(m_headline, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    m_stars->update();
}

void ArcadeStageResult::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_burst) {
        m_burst->setGeometry(rect());
        m_burst->raise();
    }
}

// Takes the first choice only: a second click, or one on another button, is ignored, and nothing
// here makes the buttons usable again.
void ArcadeStageResult::choose(std::optional<ArcadeStage> stage)
{
    if (m_busy)
        return;
    // Set before the callback, so a choice made while it runs is turned away.
    m_busy = true;
    for (QPushButton *button : {m_primary, m_replay, m_back}) {
        if (button)
            button->setEnabled(false);
    }
    // Called last, because the callback may lead to this widget being taken down; no member is
    // touched afterwards.
    if (m_onChoose)
        m_onChoose(stage);
}
