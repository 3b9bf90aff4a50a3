/*
 * Shows the quick reading check from the introduction through reading and questions to the
 * results. Taps go to m_state, whose changed signal leads to rebuild, and that builds a whole new
 * body for the current phase. Widgets therefore read the state once, when they are built, and
 * whatever must outlast a change has to live in the state or be carried over by hand, as the XP
 * burst is. While a save is running, leaving the screen is blocked.
 */
#include "features/arcade/hub/platform/assessments/quick_reading_check_screen.h"

#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// QProgressBar holds whole numbers, so the fraction is shown in thousandths: 2 of 3 becomes 667.
// The clamp matters because the bar ignores a value outside its range.
QProgressBar *readingBar(double fraction, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    return bar;
}

} // namespace

// m_state has to exist before the constructor body runs, since the header texts already come from
// it. The closing rebuild draws the first phase; the changed signal, connected just before, serves
// the later ones.
QuickReadingCheckScreen::QuickReadingCheckScreen(QuickReadingCheckInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_state(new QuickReadingCheckState(std::move(inputs), this))
{
    setObjectName(QStringLiteral("quick-reading-check"));
    m_frame = CheckPageFrame::build(
        this, m_state->text(QStringLiteral("Back to Arcade"), QStringLiteral("Terug na Arcade")),
        m_state->text(QStringLiteral("Quick Reading Check"), QStringLiteral("Vinnige leestoets")),
        [this] { closeWithResult(); });
    m_frame.back->setObjectName(QStringLiteral("reading-check-back"));

    // Going back through the navigator takes the same route as the header arrow, so both deliver
    // the result and both hold still during a save.
    Navigator::setBackHandler(this, [this] { closeWithResult(); });
    // The state is told about the app's activity directly. A pause can reach the buttons only
    // through changed, because they read paused() when they are built.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_state,
            &QuickReadingCheckState::applicationStateChanged);
    connect(m_state, &QuickReadingCheckState::changed, this, &QuickReadingCheckScreen::rebuild);
    rebuild();
}

// Called here because the state still exists at this point; as a child of the screen it is deleted
// later, in the base class destructor.
QuickReadingCheckScreen::~QuickReadingCheckScreen()
{
    m_state->close();
}

void QuickReadingCheckScreen::closeWithResult()
{
    // rebuild already disables the arrow and blocks back during a save. This test also stops a
    // call that arrives by another way.
    if (m_state->saving())
        return;
    // Outside a navigator there is nothing to pop and the call does nothing. The receiver gets
    // whatever result the state holds at this moment, also when saving it has failed.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(QVariant::fromValue(m_state->result()));
}

void QuickReadingCheckScreen::rebuild()
{
    // Set again on every change, so the arrow and the navigator open up once saving() turns false,
    // whether the save worked or failed.
    m_frame.back->setEnabled(!m_state->saving());
    Navigator::setBlocksBack(this, m_state->saving());
    QWidget *next = nullptr;
    switch (m_state->phase()) {
    case QuickReadingCheckState::Phase::intro:
        next = buildIntro();
        break;
    case QuickReadingCheckState::Phase::reading:
        next = buildReading();
        break;
    case QuickReadingCheckState::Phase::questions:
        next = buildQuestion();
        break;
    case QuickReadingCheckState::Phase::results:
        next = buildResults();
        break;
    }
    // The new body is finished before the old one is let go. buildResults depends on this order:
    // it first moves a running XP burst out of the old body, which would otherwise take the burst
    // with it when deleted.
    m_frame.replaceBody(m_body, next);
}

QWidget *QuickReadingCheckScreen::buildIntro()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    layout->addWidget(new StoreAssetImage(QStringLiteral("assets/images/arcade/astronaut_cow.png"),
                                          ArtworkFit::contain, 140, 140, new QWidget, body),
                      0, Qt::AlignHCenter);
    layout->addWidget(check_page::text(m_state->text(QStringLiteral("Read. Explore. Discover."),
                                                 QStringLiteral("Lees. Verken. Ontdek.")),
                                   body, 29, true));
    layout->addWidget(check_page::text(
        m_state->text(QStringLiteral("Read at your own pace. Answer questions about the text and match words. You can "
                                     "look back at the text. Beginning readers may need an adult to explain the "
                                     "instructions; if the text is too difficult, stop and practise together instead."),
                      QStringLiteral("Lees teen jou eie pas. Beantwoord vrae oor die teks en pas woorde. Jy kan weer na "
                                     "die teks kyk. ’n Volwassene kan die instruksies vir beginnerlesers verduidelik; as "
                                     "die teks te moeilik is, stop en oefen eerder saam.")),
        body, 19));
    layout->addWidget(check_page::text(
        m_state->text(QStringLiteral("Reading time is self-timed. This check measures performance in this activity; it "
                                     "does not diagnose a condition or measure spoken reading accuracy."),
                      QStringLiteral("Leestyd word self gemeet. Hierdie toets meet prestasie in hierdie aktiwiteit; dit "
                                     "diagnoseer nie ’n toestand of meet mondelinge leesakkuraatheid nie.")),
        body, 15, false, QString(), check_page::kMuted));
    auto *start = new SpaceButton(m_state->text(QStringLiteral("Start reading"), QStringLiteral("Begin lees")),
                                  LessonIcons::play(QColor(SpaceButton::kEnabledText)), check_page::kAccent, 16,
                                  [state = m_state] { state->startReading(); }, body);
    layout->addWidget(start);
    return body;
}

QWidget *QuickReadingCheckScreen::buildReading()
{
    const ArcadeReadingPassage &passage = m_state->passage();
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    layout->addWidget(check_page::text(passage.title, body, 27, true));
    layout->addWidget(check_page::text(passage.text, body, 27));
    layout->addWidget(check_page::text(m_state->text(QStringLiteral("Take your time. Tap when you have read the whole story."),
                                                 QStringLiteral("Neem jou tyd. Tik wanneer jy die hele storie gelees het.")),
                                   body, 17, false, QString(), check_page::kMuted));
    auto *done = new SpaceButton(m_state->text(QStringLiteral("Done reading"), QStringLiteral("Klaar gelees")),
                                 LessonIcons::check(QColor(SpaceButton::kEnabledText)), check_page::kAccent, 16,
                                 [state = m_state] { state->doneReading(); }, body);
    // Keeps the reading from being ended while the state counts as paused. The value is fixed for
    // this body, so the button comes back only with the next rebuild.
    done->setEnabled(!m_state->paused());
    layout->addWidget(done);
    return body;
}

QWidget *QuickReadingCheckScreen::buildQuestion()
{
    const QuickReadingCheckEngine &engine = m_state->engine();
    // The number of answers is also the zero-based index of the open question. With 2 of 5
    // answered the label says Question 3 / 5 while the bar stands at 400 of 1000, since it fills
    // for finished questions only.
    const qsizetype answered = engine.answers().size();
    const qsizetype total = engine.passage().questions.size();
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    layout->addWidget(check_page::text(m_state->text(QStringLiteral("Question %1 / %2"), QStringLiteral("Vraag %1 / %2"))
                                       .arg(answered + 1)
                                       .arg(total),
                                   body, 17, true, QStringLiteral("reading-question-count"), check_page::kMuted));
    layout->addWidget(readingBar(total > 0 ? double(answered) / double(total) : 0, body));
    const std::optional<ArcadeReadingQuestion> question = engine.current();
    // current() is empty once the last answer is recorded, so the prompt and the buttons are built
    // only while a question is open.
    if (question) {
        layout->addWidget(check_page::text(question->prompt, body, 27, true, QStringLiteral("reading-question-prompt")));
        // The options come from the state's lists, not from question->options, where
        // passageFromContent puts the right answer first. A question can be rebuilt several times,
        // for instance around a pause, so its list has to keep its order or the buttons would
        // change places. value() gives an empty list for a missing index.
        for (const QString &option : m_state->options().value(answered)) {
            // The option is copied into the handler, because the loop reference is gone by the
            // time of a tap. Its text has to stay unchanged, since the engine accepts only a
            // string found in the question's options.
            auto *button = new SpaceButton(option, QIcon(), check_page::kAccent, 16,
                                           [state = m_state, option] { state->choose(option); }, body);
            button->setEnabled(!m_state->paused());
            layout->addWidget(button);
        }
    }
    // The story starts folded in every new body, so one that was opened folds up again whenever
    // the page is rebuilt.
    auto *lookBack = new QToolButton(body);
    lookBack->setObjectName(QStringLiteral("reading-look-back"));
    lookBack->setText(m_state->text(QStringLiteral("Look back at the story"), QStringLiteral("Kyk weer na die storie")));
    lookBack->setCheckable(true);
    lookBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lookBack->setArrowType(Qt::RightArrow);
    QLabel *story = check_page::text(engine.passage().text, body, 19, false, QStringLiteral("reading-look-back-text"));
    story->setVisible(false);
    // story is the context object, so the connection ends with it. Both widgets belong to the same
    // body and go together, which keeps the captured pointers valid.
    connect(lookBack, &QToolButton::toggled, story, [lookBack, story](bool open) {
        story->setVisible(open);
        lookBack->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(lookBack);
    layout->addWidget(story);
    return body;
}

// Valid only once the state holds a result, so it belongs to the results phase.
QWidget *QuickReadingCheckScreen::skillRow(const QString &label, const QString &skill) const
{
    const QuickReadingCheckResult &result = *m_state->result();
    const double accuracy = result.accuracyFor(skill);
    const auto questions = std::count_if(result.passage().questions.cbegin(), result.passage().questions.cend(),
                                         [&](const ArcadeReadingQuestion &q) { return q.skill == skill; });
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    line->addWidget(check_page::text(label, row, 19, true), 1);
    // Turns the share back into a count. 2 of 3 right is stored as 0.666…, and three times that
    // may land just beside 2, so it is rounded; cutting it off could print 1 / 3.
    line->addWidget(check_page::text(QStringLiteral("%1 / %2").arg(std::lround(double(questions) * accuracy)).arg(questions),
                                 row, 19, true, QStringLiteral("reading-skill-") + skill));
    layout->addLayout(line);
    layout->addWidget(readingBar(accuracy, row));
    return row;
}

// Runs again on every change in the results phase, so the same page serves a running save, a
// failed one and a finished one. The texts and scores stay the same; the status line, the buttons
// and the burst differ. The state has to hold a result in all three cases.
QWidget *QuickReadingCheckScreen::buildResults()
{
    const QuickReadingCheckResult &result = *m_state->result();
    // a is the share of right comprehension answers and b that of the word matches. The advice
    // below rests on these two alone; vocabulary has no part in it.
    const double a = result.accuracyFor(QStringLiteral("comprehension"));
    const double b = result.accuracyFor(QStringLiteral("word_recognition"));
    // The texts are read as UTF-8 because they hold characters outside ASCII, such as the curly
    // apostrophe in the Afrikaans article.
    const auto t = [this](const char *english, const char *afrikaans) {
        return m_state->text(QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->addWidget(check_page::text(QStringLiteral("\U0001F4D6"), body, 29));
    heading->addWidget(check_page::text(t("Your reading check", "Jou leestoets"), body, 29, true), 1);
    layout->addLayout(heading);
    layout->addWidget(skillRow(t("Story understanding", "Storiebegrip"), QStringLiteral("comprehension")));
    layout->addWidget(skillRow(t("Word matching", "Woordpassing"), QStringLiteral("word_recognition")));

    // A reading too short for a speed gets an explanation in its place. Both labels carry the same
    // object name, so the line can be found either way.
    if (const std::optional<int> wpm = result.selfTimedWpm())
        layout->addWidget(check_page::text(t("Self-timed reading: %1 words per minute", "Selfgemete lees: %1 woorde per minuut")
                                           .arg(*wpm),
                                       body, 19, false, QStringLiteral("reading-speed")));
    else
        layout->addWidget(check_page::text(t("Reading speed was not shown because the reading time was too short to interpret.",
                                         "Leesspoed word nie gewys nie omdat die leestyd te kort was om te interpreteer."),
                                       body, 19, false, QStringLiteral("reading-speed")));

    layout->addWidget(check_page::text(t("STRENGTHS", "STERK PUNTE"), body, 16, true, QString(), check_page::kAccent));
    QString strength;
    // One skill at 0.7 is enough, and the higher one is named; a tie goes to the story. With a =
    // 0.5 and b = 1 the text praises word matching, while 0.5 and 0.5 get the neutral sentence.
    if (a >= 0.7 || b >= 0.7)
        strength = t("A strength in this check: %1.", "’n Sterk punt in hierdie toets: %1.")
                       .arg(a >= b ? t("Understanding the story", "Om die storie te verstaan")
                                   : t("Matching written words", "Om geskrewe woorde te pas"));
    else
        strength = t("You completed the check. Your answers help us choose useful practice.",
                     "Jy het die toets voltooi. Jou antwoorde help ons om nuttige oefening te kies.");
    layout->addWidget(check_page::text(strength, body, 19, false, QStringLiteral("reading-strength")));

    layout->addWidget(check_page::text(t("DEVELOPING SKILLS", "VAARDIGHEDE OM TE ONTWIKKEL"), body, 16, true, QString(),
                                   check_page::kAccent));
    QString developing;
    // The limit here is 0.8, and the story is tested first even when matching is weaker: a = 0.5
    // and b = 0 leads to story practice. A share between the two limits, such as 3 of 4 = 0.75,
    // can be named as a strength above and still be given practice here.
    if (a < 0.8)
        developing = t("Try Radur Avezereda in Reading Booster. Look for clues in the text before choosing.",
                       "Probeer Radur Avezereda in Reading Booster. Soek leidrade in die teks voordat jy kies.");
    else if (b < 0.8)
        developing = t("Try Dod-uduvo Redav or Spelling Bee to explore similar words.",
                       "Probeer Dod-uduvo Redav of Spelling Bee om soortgelyke woorde te verken.");
    else
        developing = t("You understood this story well. Try another reading challenge.",
                       "Jy het hierdie storie goed verstaan. Probeer nog ’n leesuitdaging.");
    layout->addWidget(check_page::text(developing, body, 19, false, QStringLiteral("reading-developing")));

    // Without this test, a passage that has no vocabulary question would show a row of 0 / 0 with
    // an empty bar.
    if (result.passage().hasSkill(QStringLiteral("vocabulary")))
        layout->addWidget(skillRow(t("Vocabulary in context", "Woordeskat in konteks"), QStringLiteral("vocabulary")));

    layout->addWidget(check_page::text(t("RECOMMENDED PRACTICE", "AANBEVOLE OEFENING"), body, 16, true, QString(),
                                   check_page::kAccent));
    layout->addWidget(check_page::text(t("Reading Booster: practise words, spelling and story understanding.",
                                     "Reading Booster: oefen woorde, spelling en storiebegrip."),
                                   body, 19));
    // Opening the booster and the lower back button wait for a stored check. After a failed save
    // both stay disabled and a retry is offered, while the header arrow works again because it
    // depends on saving() alone.
    const bool settled = m_state->saved() && !m_state->saving();
    const std::function<void()> booster = m_state->inputs().onOpenReadingBooster;
    // The callback is copied and may be empty. The button is then disabled, and the test inside
    // the handler covers the same case, since calling an empty std::function throws.
    auto *openBooster = new SpaceButton(t("Open Reading Booster", "Maak Reading Booster oop"), QIcon(), check_page::kAccent,
                                        15, [booster] { if (booster) booster(); }, body);
    openBooster->setObjectName(QStringLiteral("reading-open-booster"));
    openBooster->setEnabled(settled && bool(booster));
    layout->addWidget(openBooster);

    layout->addWidget(check_page::text(
        t("Word matching checks visual matching, not decoding. These few questions are not age norms. Self-timing does "
          "not measure oral fluency or spoken accuracy.",
          "Woordpassing toets visuele passing, nie dekodering nie. Hierdie paar vrae is nie ouderdomsnorme nie. "
          "Selftydmeting meet nie mondelinge vlotheid of uitspraakakkuraatheid nie."),
        body, 16, false, QString(), check_page::kMuted));
    layout->addWidget(check_page::text(t("Kestrova performance indicators · This is one short activity, not a clinical "
                                     "assessment.",
                                     "Kestrova-prestasieaanwysers · Dit is een kort aktiwiteit, nie ’n kliniese "
                                     "evaluering nie."),
                                   body, 13, false, QString(), check_page::kMuted));

    QString status;
    // The order matters: a save in progress is reported even if an earlier error is still held,
    // and an error wins over saved. When none applies the label stays empty but can still be found
    // by its name.
    if (m_state->saving())
        status = t("Saving your reading check…", "Jou leestoets word gestoor…");
    else if (m_state->error())
        status = *m_state->error();
    else if (m_state->saved())
        status = t("Reading check saved.", "Leestoets gestoor.");
    layout->addWidget(check_page::text(status, body, 17, true, QStringLiteral("reading-save-status")));

    if (m_state->error()) {
        // The guarded pointer turns null when the state is destroyed, and a tap then starts
        // nothing.
        auto *retry = new SpaceButton(t("Retry save", "Probeer weer stoor"), LessonIcons::replay(QColor(SpaceButton::kEnabledText)),
                                      check_page::kAccent, 15,
                                      [state = QPointer<QuickReadingCheckState>(m_state)] {
                                          if (state)
                                              ErrorZone::launch(state->save(), state);
                                      },
                                      body);
        retry->setObjectName(QStringLiteral("reading-retry-save"));
        retry->setEnabled(!m_state->saving());
        layout->addWidget(retry);
    }

    const qint64 xp = result.session().practiceXp();
    if (m_state->saved() && xp > 0) {
        // The practice XP celebration, keyed by the round so a rebuild keeps it and it plays once.
        const QString key = QStringLiteral("practice-xp-") + result.session().sessionId();
        // A burst already made for this round is used again, because a new widget would start the
        // celebration over. One left from another round is deleted first.
        if (!m_burst || m_burst->objectName() != key) {
            delete m_burst;
            m_burst = new ArcadePracticeXpBurst(xp, m_state->afrikaans());
            m_burst->setObjectName(key);
        }
        m_burst->setParent(body);
        layout->addWidget(m_burst, 0, Qt::AlignHCenter);
    }

    auto *back = new SpaceButton(t("Back to Arcade", "Terug na Arcade"), LessonIcons::arrowBack(QColor(SpaceButton::kEnabledText)),
                                 check_page::kAccent, 15, [this] { closeWithResult(); }, body);
    back->setObjectName(QStringLiteral("reading-back-to-arcade"));
    back->setEnabled(settled);
    layout->addWidget(back);
    return body;
}
