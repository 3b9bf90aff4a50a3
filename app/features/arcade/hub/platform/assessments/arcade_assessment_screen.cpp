/*
 * Shows one battery check as a page drawn from an ArcadeAssessmentState, which holds the progress
 * and runs the flow. The buttons start the state's coroutines; the state emits changed(), and
 * rebuild() answers by swapping in a new body and locking or unlocking the ways back. The header
 * button, the navigator's back handler and the final button share leave(), which closes the page
 * with the result if it was saved. The inputs are validated before the widget is constructed.
 */
#include "features/arcade/hub/platform/assessments/arcade_assessment_screen.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// An id the repository does not know is shown as it stands, so its row is not left blank.
QString gameTitle(const QString &gameId)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
    return game ? game->title : gameId;
}

QString skillLabel(const QString &skill)
{
    const std::optional<ArcadeSkillDefinition> definition = ArcadeSkillDefinition::byId(skill);
    return definition ? definition->label : skill;
}

} // namespace

std::unique_ptr<ArcadeAssessmentScreen> ArcadeAssessmentScreen::create(ArcadeAssessmentInputs inputs, QWidget *parent)
{
    // Has to run before the move on the next line, which may leave the inputs emptied. The state's
    // constructor validates once more.
    ArcadeAssessmentState::validate(inputs);
    return std::unique_ptr<ArcadeAssessmentScreen>(new ArcadeAssessmentScreen(std::move(inputs), parent));
}

ArcadeAssessmentScreen::ArcadeAssessmentScreen(ArcadeAssessmentInputs inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("arcade-assessment"));
    // The state comes first because the frame's label and title and the first rebuild() read from
    // it. The navigator is looked up at each push, not here, so building the page needs none for
    // the modules.
    m_state = new ArcadeAssessmentState(
        std::move(inputs), [this](QWidget *page) { return Navigator::require(this).push(page); }, this);

    m_frame = CheckPageFrame::build(
        this, m_state->text(QStringLiteral("Back to Arcade"), QStringLiteral("Terug na Arcade")),
        m_state->definition().title, [this] { leave(); });
    m_frame.back->setObjectName(QStringLiteral("assessment-back"));

    Navigator::setBackHandler(this, [this] { leave(); });
    connect(m_state, &ArcadeAssessmentState::changed, this, &ArcadeAssessmentScreen::rebuild);
    rebuild();
}

ArcadeAssessmentScreen::~ArcadeAssessmentScreen()
{
    // The state is a child object, so it is destroyed only after this body, by the base class.
    // Closing it first makes capture() refuse late rounds and makes a nextModule() or save() that
    // resumes during teardown return without emitting changed().
    m_state->close();
}

void ArcadeAssessmentScreen::updateInputs(const QString &playerId, const QString &assessmentId,
                                          const QString &language, int difficulty)
{
    m_state->updateInputs(playerId, assessmentId, language, difficulty);
}

void ArcadeAssessmentScreen::leave()
{
    // The outcome of a running save decides what the page returns, so leaving waits until it is
    // known.
    if (m_state->saving())
        return;
    if (Navigator *navigator = Navigator::of(this)) {
        // A result that was built but not saved is not handed back: the opener then gets an empty
        // optional, wrapped in the same type as a saved one.
        const std::optional<ArcadeAssessmentResult> result =
            m_state->saved() ? m_state->result() : std::optional<ArcadeAssessmentResult>();
        navigator->pop(QVariant::fromValue(result));
    }
}

void ArcadeAssessmentScreen::rebuild()
{
    // The header button and the navigator's own back are locked together for the length of a save
    // and released by the changed() that ends it.
    m_frame.back->setEnabled(!m_state->saving());
    Navigator::setBlocksBack(this, m_state->saving());
    m_frame.replaceBody(m_body, buildBody());
}

// Builds a fresh body from the state on each change, so no label or button here is updated in
// place. A new piece of state shows up only if its change emits changed().
QWidget *ArcadeAssessmentScreen::buildBody()
{
    ArcadeAssessmentState &state = *m_state;
    const ArcadeAssessmentDefinition &definition = state.definition();
    const auto t = [&state](const char *english, const char *afrikaans) {
        return state.text(QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    // When the opener's inputs no longer match, the body ends here with the message alone. There
    // is no action button, and the way out is the frame's back button.
    if (!state.samePlayer()) {
        layout->addWidget(check_page::text(t("Your player changed. Reopen this check from Arcade.",
                                       "Jou speler het verander. Maak hierdie toets weer vanaf Arcade oop."),
                                     body, 21, true, QStringLiteral("assessment-player-changed")));
        return body;
    }

    layout->addWidget(check_page::text(state.saved() ? QStringLiteral("\u2714") : QStringLiteral("\U0001F9ED"), body, 48,
                                 false, QStringLiteral("assessment-icon"), check_page::kAccent),
                      0, Qt::AlignHCenter);
    layout->addWidget(check_page::text(state.saved() ? t("Your check is saved", "Jou toets is gestoor") : definition.title,
                                 body, 29, true, QStringLiteral("assessment-heading")));
    layout->addWidget(check_page::text(definition.description, body, 19, false, QString(), check_page::kMuted));

    // Rounds are captured strictly in order, so this count alone tells which modules are done.
    // With 2 captured of 3, rows 0 and 1 get the filled mark and row 2 the hollow one.
    const qsizetype captured = state.modules().size();
    const qsizetype total = definition.modules.size();
    layout->addWidget(check_page::text(t("%1 of %2 activities completed · Difficulty %3",
                                   "%1 van %2 aktiwiteite voltooi · Moeilikheid %3")
                                     .arg(captured)
                                     .arg(total)
                                     .arg(state.difficulty()),
                                 body, 17, true, QStringLiteral("assessment-progress")));
    auto *bar = new QProgressBar(body);
    bar->setRange(0, int(total));
    bar->setValue(int(captured));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    layout->addWidget(bar);
    for (qsizetype i = 0; i < total; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(check_page::text(i < captured ? QStringLiteral("\u25C9") : QStringLiteral("\u25CB"), body, 21,
                                  false, QStringLiteral("assessment-module-mark-%1").arg(i), check_page::kAccent));
        row->addWidget(check_page::text(gameTitle(definition.modules.at(i)), body, 19), 1);
        layout->addLayout(row);
    }

    if (const std::optional<ArcadeAssessmentResult> &result = state.result()) {
        for (const ArcadeGameSession &round : result->modules()) {
            layout->addWidget(check_page::text(gameTitle(round.gameId()), body, 20, true));
            // Skill values are fractions and are shown as whole percentages: 0.756 becomes 75.6
            // and is rounded to 76. The last percent sign in the pattern has no digit after it, so
            // arg() leaves it as text.
            for (const auto &[skill, value] : round.skillResults())
                layout->addWidget(check_page::text(
                    QStringLiteral("%1: %2%").arg(skillLabel(skill)).arg(std::lround(value * 100)), body, 19));
        }
    }

    layout->addWidget(check_page::text(t("These activities describe performance today. They are not diagnostic scores. Each "
                                   "activity returns here; save the full check when all are complete.",
                                   "Hierdie aktiwiteite beskryf vandag se prestasie. Dit is nie diagnostiese tellings "
                                   "nie. Elke aktiwiteit bring jou hier terug; stoor die volle toets wanneer almal "
                                   "voltooi is."),
                                 body, 16, false, QString(), check_page::kMuted));
    if (state.error())
        layout->addWidget(check_page::text(*state.error(), body, 19, true, QStringLiteral("assessment-save-error"), check_page::kError));

    // The callbacks hold the state through a QPointer, so a press after it is gone does nothing.
    // Both coroutines emit changed() before their first await, so this body is already being
    // replaced while the press is still handled.
    const QPointer<ArcadeAssessmentState> guard(m_state);
    SpaceButton *action = nullptr;
    // The three cases are tested in order: modules still to play, then a finished save, then
    // saving. The first needs both a missing result and a round still to capture.
    if (!state.result() && captured < total) {
        action = new SpaceButton(captured == 0 ? t("Start check", "Begin toets") : t("Next activity", "Volgende aktiwiteit"),
                                 LessonIcons::play(QColor(SpaceButton::kEnabledText)), check_page::kAccent, 16,
                                 [guard] {
                                     if (guard)
                                         ErrorZone::launch(guard->nextModule(), guard);
                                 },
                                 body);
        action->setObjectName(QStringLiteral("assessment-next-module"));
        // Disabled while a module page is open. nextModule() checks the same flag itself, so a
        // second start is refused even without the button.
        action->setEnabled(!state.moduleOpen());
    } else if (state.saved()) {
        action = new SpaceButton(t("Back to Arcade", "Terug na Arcade"),
                                 LessonIcons::arrowBack(QColor(SpaceButton::kEnabledText)), check_page::kAccent, 16,
                                 [this] { leave(); }, body);
        action->setObjectName(QStringLiteral("assessment-done"));
    } else {
        // Saving is tested before the error, and save() clears the old error when it starts, so a
        // retry shows the saving label and goes back to the retry label only if it fails again.
        const QString label = state.saving() ? t("Saving your check…", "Jou toets word gestoor…")
                              : state.error() ? t("Retry save", "Probeer weer stoor")
                                              : t("Save my check", "Stoor my toets");
        action = new SpaceButton(label, LessonIcons::check(QColor(SpaceButton::kEnabledText)), check_page::kAccent, 16,
                                 [guard] {
                                     if (guard)
                                         ErrorZone::launch(guard->save(), guard);
                                 },
                                 body);
        action->setObjectName(QStringLiteral("assessment-save"));
        action->setEnabled(!state.saving());
    }
    layout->addWidget(action);
    return body;
}
