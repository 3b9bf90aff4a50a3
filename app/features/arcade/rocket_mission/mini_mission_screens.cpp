/*
 * Runs three short typing and tapping games and turns the answers into one result. A shared base
 * builds the page, counts the answers, times them from markShown() and passes them to the run
 * controller that RocketMissionSelections holds. The games share one loop: show an item, start a
 * one-shot timer, judge the answer, raise the index, then show the next item or call finish().
 * finish() stops the timers before it pops the page with the result as JSON. Timer callbacks and
 * input slots test closed() before they judge or redraw, because the page can close while one is
 * still to come.
 */
#include "features/arcade/rocket_mission/mini_mission_screens.h"

#include "kit/ui/language_reread.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/app_exception.h"
#include "features/records/spelling/utils/word_loader.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_mission/mission_helpers.h"
#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_mission/rocket_mission_selections.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/wrap_layout.h"
#include "kit/ui/look_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono;

namespace {
// The hint is set once as plain text, so a caller that wants it to follow the language has to set
// the placeholder again from its own LanguageReread watch.
QLineEdit *missionInput(QWidget *parent, const QString &hint)
{
    auto *input = new QLineEdit(parent);
    input->setPlaceholderText(hint);
    input->setMaxLength(80);
    input->setStyleSheet(
        lookSheet(QStringLiteral("QLineEdit { background: %arcade.field%; color: white; border: 1px solid "
                                 "%arcade.panelBorder%; border-radius: 12px; padding: 8px 12px; }")));
    // Copies the field's own font and changes just the size; the style sheet above names no font,
    // so the two do not compete.
    QFont font = input->font();
    font.setPixelSize(20);
    input->setFont(font);
    return input;
}
} // namespace

// --- shared --------------------------------------------------------------------------------------------

MiniMissionScreen::MiniMissionScreen(const QJsonObject &arguments, const QString &objectName, const char *titleKey,
                                     const char *instructionKey, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    // A missing or unreadable "mission" argument falls back to the chosen mission, and that can be
    // empty too, so later code tests mission() before using it.
    m_mission = RocketMission::fromJson(arguments.value(QLatin1String("mission")));
    if (!m_mission)
        m_mission = RocketMissionSelections::instance().selectedMission();
    QLabel *title = nullptr;
    QVBoxLayout *layout = mission_page::frame(this, QString(), &title);
    missionSays(title, titleKey);
    QLabel *instruction = mission_page::text(QString(), this, 15, false, lookSheet(QStringLiteral("%arcade.missionSoft%")));
    missionSays(instruction, instructionKey);
    layout->addWidget(instruction);
    // The derived constructors fill this layout through body(). Its stretch of 1 gives it the
    // spare height and keeps the counts at the bottom.
    m_body = new QVBoxLayout();
    layout->addLayout(m_body, 1);
    m_counts = mission_page::text(QString(), this, 15, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_counts->setObjectName(QStringLiteral("mission-counts"));
    layout->addWidget(m_counts);
    // The label stays empty here: countsText() is pure virtual and has no body to run until the
    // derived class is built. Each derived constructor therefore ends up calling refreshCounts()
    // itself.
    LanguageReread::watch(m_counts, [this] { refreshCounts(); });
    // Timers end with the screen: when it leaves its navigator, or at the latest when it goes.
    QMetaObject::invokeMethod(
        this, [this] { mission_page::whenClosed(this, [this] { closeDown(); }); }, Qt::QueuedConnection);
}

QString MiniMissionScreen::said(const char *key, const QList<QPair<QString, QVariant>> &values) const
{
    return ArcadeCopy::of(this).text(QString::fromLatin1(key), values);
}

// The derived part is already destroyed at this point, its timer handles included, so shutDown()
// is not called from here.
MiniMissionScreen::~MiniMissionScreen()
{
    m_closed = true;
}

// Reached from finish() and from the page's closing. The flag goes up before shutDown(), so a
// second call, such as the one the pop in finish() may cause, returns at once and shutDown() runs
// a single time.
void MiniMissionScreen::closeDown()
{
    if (m_closed)
        return;
    m_closed = true;
    shutDown();
}

TimerFactory &MiniMissionScreen::timers() const
{
    return RocketMissionSelections::instance().timers();
}

MissionType MiniMissionScreen::type() const
{
    return m_mission ? m_mission->type : MissionType::readingBoost;
}

void MiniMissionScreen::markShown()
{
    m_shownAt = timers().monotonicSource()();
}

// The cast to milliseconds drops the rest: 1,234,567 microseconds become 1234 ms and are returned
// as 1.234.
double MiniMissionScreen::answerSeconds() const
{
    if (!m_shownAt)
        return 1.0;
    const auto since = duration_cast<milliseconds>(timers().monotonicSource()() - *m_shownAt);
    return double(since.count()) / 1000.0;
}

// Call it before the next item's markShown(), which restarts the clock answerSeconds() reads. The
// answer time goes to the controller for correct answers; answerWrong() sends the mission type
// alone.
void MiniMissionScreen::answerCorrect()
{
    ++m_correct;
    RocketMissionSelections::instance().runController().applyCorrectAnswer(type(), answerSeconds());
    refreshCounts();
}

void MiniMissionScreen::answerWrong()
{
    ++m_wrong;
    RocketMissionSelections::instance().runController().applyWrongAnswer(type());
    refreshCounts();
}

void MiniMissionScreen::refreshCounts()
{
    m_counts->setText(countsText());
}

void MiniMissionScreen::finish(milliseconds perAnswer, milliseconds least)
{
    if (m_closed)
        return;
    RocketMissionResult result;
    result.type = type();
    result.correctCount = m_correct;
    result.wrongCount = m_wrong;
    // The max() keeps the division defined when nothing was answered, which gives an accuracy of
    // 0. With 3 correct and 1 wrong it is 3 / 4 = 0.75.
    result.accuracy = double(m_correct) / double(std::max(1, m_correct + m_wrong));
    // Three answers at 6 s each give 18 s; with no answers the product is 0 and `least` is used.
    result.duration = std::max(least, perAnswer * (m_correct + m_wrong));
    closeDown();
    // Pops only while this screen is on top; otherwise the pop would close another page and hand
    // it this result.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
        navigator->pop(QVariant(result.toJson()));
}

// --- Engine Calibration ------------------------------------------------------------------------------

EngineCalibrationScreen::EngineCalibrationScreen(QJsonObject arguments, milliseconds flash, QWidget *parent)
    : MiniMissionScreen(arguments, QStringLiteral("EngineCalibrationScreen"), "rocket.engineCalibration",
                        "rocket.engineCalibrationHint", parent),
      m_flash(flash)
{
    m_shown = mission_page::text(QString(), this, 40, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_shown->setObjectName(QStringLiteral("calibration-word"));
    m_shown->setAlignment(Qt::AlignCenter);
    m_shown->setMinimumHeight(90);
    body()->addWidget(m_shown);
    m_input = missionInput(this, said("rocket.typeSeen"));
    body()->addWidget(m_input);
    auto *row = new QHBoxLayout();
    auto *submitButton = new QPushButton(this);
    missionSays(submitButton, "rocket.submit");
    row->addWidget(submitButton);
    m_progress = mission_page::text(QString(), this, 15, false, lookSheet(QStringLiteral("%arcade.missionInk%")));
    m_progress->setObjectName(QStringLiteral("calibration-progress"));
    row->addWidget(m_progress, 1);
    body()->addLayout(row);
    body()->addStretch(1);
    connect(submitButton, &QPushButton::clicked, this, &EngineCalibrationScreen::submit);
    connect(m_input, &QLineEdit::returnPressed, this, &EngineCalibrationScreen::submit);
    // Registered after the labels and the field exist, since refresh() writes to them.
    LanguageReread::watch(m_input, [this] {
        m_input->setPlaceholderText(said("rocket.typeSeen"));
        refresh();
    });
    // The word list is not there yet, so this first pass shows an empty word with the numbers 1
    // and 0 in the progress line. loadWords() starts the first real word later.
    refresh();
    ErrorZone::launch(loadWords(), this);
}

// A coroutine that may resume after the screen is gone. What it needs across the wait is therefore
// held in locals, and the error branch touches no member.
QCoro::Task<> EngineCalibrationScreen::loadWords()
{
    if (!mission())
        co_return;
    // A copy in the coroutine's frame, because a reference into the screen would dangle if the
    // screen were destroyed during the wait.
    const RocketMission mission = *this->mission();
    QString path = buildStoryPath(mission.level, mission.language, mission.storyId);
    // Cuts off four characters, the length of a dot and a three-letter ending, so that .SPL takes
    // their place. The story path has to end that way for this to name the right file.
    path.chop(4);
    path += QStringLiteral(".SPL");
    QPointer<EngineCalibrationScreen> self(this);
    QStringList words;
    try {
        words = co_await loadWordsFromSplFile(mission.language, mission.storyId, path, mission.level);
    } catch (...) {
        // An unreadable list leaves the screen without words; Back still leaves it.
        qCInfo(lcWordGames).noquote() << QStringLiteral("[rocket] spelling list not loaded:") << describeError(std::current_exception());
        co_return;
    }
    // `self` is tested first: closed() reads a member and may be called only on a living screen.
    if (!self || closed())
        co_return;
    // A list that loads but is empty is replaced by three built-in words, so the game still has
    // something to show.
    m_words = words.isEmpty() ? QStringList{QStringLiteral("ROCKET"), QStringLiteral("ENGINE"), QStringLiteral("FUEL")} : words;
    nextWord();
}

void EngineCalibrationScreen::nextWord()
{
    if (closed())
        return;
    // Ends at the shorter of the list and kMaxWords: ten words stop after six, the three built-in
    // ones after three.
    if (m_index < m_words.size() && m_index < kMaxWords) {
        m_word = m_words.at(m_index);
        m_visible = true;
        m_answered = false;
        m_input->clear();
        markShown();
        const int shownIndex = m_index;
        // Handles are collected rather than replaced, so an earlier word's timer can still fire.
        // If word 0 is answered after 300 ms, its timer fires 600 ms into word 1, finds shownIndex
        // 0 against m_index 1 and leaves word 1 visible.
        m_hides.push_back(timers().singleShot(m_flash, [this, shownIndex] {
            // Only the word it was set for, and only while that word waits for its answer.
            if (closed() || shownIndex != m_index || m_answered)
                return;
            m_visible = false;
            refresh();
        }));
        refresh();
        return;
    }
    // Both arguments are zero, so the result's duration is 0 whatever the number of answers.
    finish(milliseconds(0), milliseconds(0));
}

// Enter or a click before the first word arrives does nothing, as m_word is still empty. After
// that, an empty field counts as a wrong answer. Case and outer spaces in the typed text do not
// matter.
void EngineCalibrationScreen::submit()
{
    if (closed() || m_word.isEmpty())
        return;
    m_answered = true;
    if (m_input->text().trimmed().toUpper() == m_word.toUpper())
        answerCorrect();
    else
        answerWrong();
    ++m_index;
    nextWord();
}

void EngineCalibrationScreen::refresh()
{
    if (m_visible) {
        m_shown->setText(m_word);
        m_shown->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.text%; background: transparent;")));
    } else {
        m_shown->setText(said("rocket.typeWord"));
        m_shown->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.missionDim%; background: transparent;")));
    }
    // With ten words and m_index 2 this reads 3 of 6. The inner max() keeps the number at 1 while
    // the list is empty, and the outer min() keeps it from passing the count after the last word.
    const qsizetype used = std::min<qsizetype>(m_words.size(), kMaxWords);
    m_progress->setText(said("rocket.wordOf", {{QStringLiteral("number"), qint64(std::min<qsizetype>(m_index + 1, std::max<qsizetype>(used, 1)))},
                                               {QStringLiteral("count"), qint64(used)}}));
    refreshCounts();
}

QString EngineCalibrationScreen::countsText() const
{
    return said("rocket.counts", {{QStringLiteral("correct"), correctCount()}, {QStringLiteral("wrong"), wrongCount()}});
}

void EngineCalibrationScreen::shutDown()
{
    m_hides.clear();
}

// --- Oxygen Leak -----------------------------------------------------------------------------------

OxygenLeakScreen::OxygenLeakScreen(QJsonObject arguments, milliseconds shown, QWidget *parent)
    : MiniMissionScreen(arguments, QStringLiteral("OxygenLeakScreen"), "rocket.oxygenLeak", "rocket.oxygenLeakHint",
                        parent),
      m_shownFor(shown)
{
    m_box = mission_page::text(QString(), this, 20, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_box->setObjectName(QStringLiteral("oxygen-box"));
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setMinimumHeight(120);
    // The label owns the effect. showBox() casts the label's effect back to this type without a
    // check, so the two places must change together.
    m_box->setGraphicsEffect(new QGraphicsOpacityEffect(m_box));
    body()->addWidget(m_box);
    m_input = missionInput(this, said("rocket.typeLast"));
    LanguageReread::watch(m_input, [this] {
        m_input->setPlaceholderText(said("rocket.typeLast"));
        showBox();
    });
    body()->addWidget(m_input);
    auto *seal = new QPushButton(this);
    missionSays(seal, "rocket.seal");
    body()->addWidget(seal);
    body()->addStretch(1);
    connect(seal, &QPushButton::clicked, this, &OxygenLeakScreen::submit);
    connect(m_input, &QLineEdit::returnPressed, this, &OxygenLeakScreen::submit);
    // Runs last because it clears the field, fills the box and starts the first timer.
    prepareRound();
}

// "Go. Stop! " splits into "Go", " Stop" and " ", and the last piece is dropped. The pieces keep
// their outer spaces; prepareRound() trims the one it picks.
QStringList OxygenLeakScreen::sentencesOf(const QString &text)
{
    static const QRegularExpression ends(QStringLiteral("[.?!]"));
    QStringList sentences;
    for (const QString &piece : text.split(ends)) {
        if (!piece.trimmed().isEmpty())
            sentences.append(piece);
    }
    return sentences;
}

void OxygenLeakScreen::prepareRound()
{
    // Dropped first, so the last round's timer cannot hide the new sentence early.
    m_hide.reset();
    QString text;
    if (mission())
        text = loadStoryText(mission()->language, mission()->level, mission()->storyId);
    const QStringList sentences = sentencesOf(text);
    // The remainder wraps short stories: with two sentences, rounds 0, 1 and 2 show sentences 0, 1
    // and 0. A story without sentences gives the built-in line in every round.
    m_sentence = sentences.isEmpty() ? QStringLiteral("Yarla checks the oxygen gauge carefully.")
                                     : sentences.at(m_round % sentences.size()).trimmed();
    const QStringList words = storyWords(m_sentence);
    m_target = words.isEmpty() ? QString() : words.last();
    m_visible = true;
    m_input->clear();
    markShown();
    showBox();
    m_hide = timers().singleShot(m_shownFor, [this] {
        if (closed())
            return;
        m_visible = false;
        showBox();
    });
    refreshCounts();
}

void OxygenLeakScreen::showBox()
{
    if (m_visible) {
        m_box->setText(m_sentence);
        m_box->setStyleSheet(
            lookSheet(QStringLiteral("color: %arcade.text%; background: %arcade.text/0.06%; border: 1px solid "
                                     "%arcade.missionLine%; border-radius: 14px; padding: 12px;")));
    } else {
        m_box->setText(said("rocket.lastWord"));
        m_box->setStyleSheet(
            lookSheet(QStringLiteral("color: %arcade.missionDim%; background: %arcade.text/0.06%; border: 1px solid "
                                     "%arcade.missionLine%; border-radius: 14px; padding: 12px;")));
    }
    auto *effect = static_cast<QGraphicsOpacityEffect *>(m_box->graphicsEffect());
    // Before the page is visible, as during the constructor, or with reduced motion on, the text
    // appears at full opacity without a fade.
    if (ReducedMotion::enabled() || !isVisible()) {
        effect->setOpacity(1);
        return;
    }
    auto *fade = new QPropertyAnimation(effect, "opacity", m_box);
    fade->setDuration(250);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// An empty answer is accepted as wrong and uses up the round. The round number rises before the
// test against kRounds, so after the third answer it is 3 and finish() reports 3 x 6 s = 18 s.
void OxygenLeakScreen::submit()
{
    if (closed())
        return;
    const QString answer = m_input->text().trimmed();
    if (!answer.isEmpty() && !m_target.isEmpty() && answer.toUpper() == m_target.toUpper())
        answerCorrect();
    else
        answerWrong();
    ++m_round;
    if (m_round < kRounds)
        prepareRound();
    else
        finish(seconds(6), seconds(6));
}

QString OxygenLeakScreen::countsText() const
{
    // Rounds are stored from 0 and shown from 1; min() keeps the display at 3 once m_round has
    // reached 3.
    return said("rocket.roundCounts", {{QStringLiteral("round"), std::min(m_round + 1, kRounds)},
                                       {QStringLiteral("rounds"), kRounds},
                                       {QStringLiteral("correct"), correctCount()},
                                       {QStringLiteral("wrong"), wrongCount()}});
}

void OxygenLeakScreen::shutDown()
{
    m_hide.reset();
}

// --- Percept Meteor Strike -------------------------------------------------------------------------

PerceptMeteorScreen::PerceptMeteorScreen(QJsonObject arguments, milliseconds meteor, QWidget *parent)
    : MiniMissionScreen(arguments, QStringLiteral("PerceptMeteorScreen"), "rocket.perceptMeteor", "rocket.perceptMeteorHint",
                        parent),
      m_meteorTime(meteor)
{
    m_targetLabel = mission_page::text(QString(), this, 36, true, lookSheet(QStringLiteral("%arcade.missionGreen%")));
    m_targetLabel->setObjectName(QStringLiteral("meteor-target"));
    m_targetLabel->setAlignment(Qt::AlignCenter);
    m_targetLabel->setStyleSheet(
        lookSheet(QStringLiteral("color: %arcade.missionGreen%; background: %arcade.text/0.06%; border: 1px solid "
                                 "%arcade.missionLine%; border-radius: 14px; padding: 12px;")));
    body()->addWidget(m_targetLabel);
    m_optionBox = new QWidget(this);
    new WrapLayout(m_optionBox, 10);
    body()->addWidget(m_optionBox);
    body()->addStretch(1);
    load();
}

void PerceptMeteorScreen::load()
{
    if (mission())
        m_words = storyWords(loadStoryText(mission()->language, mission()->level, mission()->storyId));
    if (m_words.isEmpty())
        m_words = {QStringLiteral("ROCKET"), QStringLiteral("FUEL"), QStringLiteral("ENGINE"), QStringLiteral("COW")};
    next();
}

void PerceptMeteorScreen::next()
{
    // Also covers the path that ends in finish(), so no meteor is left running after the last one.
    m_meteor.reset();
    if (closed())
        return;
    if (m_index < kMeteors && !m_words.isEmpty()) {
        QRandomGenerator &random = RocketMissionSelections::instance().random();
        std::shuffle(m_words.begin(), m_words.end(), random);
        m_target = m_words.first();
        // Story words can repeat, so the list's size says nothing about how many different options
        // exist. With just two distinct words the loop below stops at two options; waiting for
        // four would never end.
        const qsizetype distinct = QSet<QString>(m_words.begin(), m_words.end()).size();
        QStringList options{m_target};
        while (options.size() < 4 && options.size() < distinct) {
            const QString drawn = m_words.at(qsizetype(random.bounded(quint32(m_words.size()))));
            if (!options.contains(drawn))
                options.append(drawn);
        }
        // The target was put in first, so without this shuffle it would always be the first
        // button.
        std::shuffle(options.begin(), options.end(), random);
        m_options = options;
        markShown();
        rebuildOptions();
        // Running out of time is handled as a tap without an option, which counts as wrong and
        // moves on.
        m_meteor = timers().singleShot(m_meteorTime, [this] { handleTap(std::nullopt); });
        return;
    }
    finish(seconds(4), seconds(4));
}

void PerceptMeteorScreen::rebuildOptions()
{
    m_targetLabel->setText(m_target);
    // The tapped button may be the sender still running: it goes on the next turn.
    for (QPushButton *old : m_optionBox->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        m_optionBox->layout()->removeWidget(old);
        old->hide();
        // A button waiting for deletion is still a child of the box; without its name, a search
        // for "meteor-option" finds just the new buttons.
        old->setObjectName(QString());
        old->deleteLater();
    }
    for (const QString &option : std::as_const(m_options)) {
        auto *button = new QPushButton(option, m_optionBox);
        button->setObjectName(QStringLiteral("meteor-option"));
        button->setMinimumHeight(44);
        m_optionBox->layout()->addWidget(button);
        // The option is captured by value, so the button's answer does not change when m_options
        // is replaced.
        connect(button, &QPushButton::clicked, this, [this, option] { handleTap(option); });
    }
    refreshCounts();
}

// Stops the timer before judging, so one meteor cannot be counted both as tapped and as missed.
// The comparison comes before next(), which draws a new m_target. Six meteors at 4 s each make a
// result of 24 s.
void PerceptMeteorScreen::handleTap(std::optional<QString> option)
{
    m_meteor.reset();
    if (closed())
        return;
    if (option && *option == m_target)
        answerCorrect();
    else
        answerWrong();
    ++m_index;
    next();
}

QString PerceptMeteorScreen::countsText() const
{
    return said("rocket.meteorCounts", {{QStringLiteral("meteor"), std::min(m_index + 1, kMeteors)},
                                        {QStringLiteral("meteors"), kMeteors},
                                        {QStringLiteral("correct"), correctCount()},
                                        {QStringLiteral("wrong"), wrongCount()}});
}

void PerceptMeteorScreen::shutDown()
{
    m_meteor.reset();
}

#include "moc_mini_mission_screens.cpp"
