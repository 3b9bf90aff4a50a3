/*
 * Marks a confirmed round of the comprehension quiz, shows the outcome and returns it to the
 * caller. submitAnswers() starts runSubmit(), which in the first round journals the answers when
 * there is a reward attempt and saves a result row, then waits for the completion dialog. The
 * dialog's choice leads either to a second round on the questions answered wrongly or to
 * returnToCaller(). m_submitting and m_dialogOpen keep two runs from overlapping. After each await
 * in runSubmit() the screen may be gone, so self is tested before any member is used.
 */
#include "features/lessons/player/comprehension_screen.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "data/database/result_rows.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/comprehension_completion_dialog.h"
#include "features/lessons/player/comprehension_screen_texts.h"
#include "features/lessons/player/section_arguments.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

ComprehensionCompletionDialog *ComprehensionScreen::completionDialog() const { return m_dialog.data(); }

void ComprehensionScreen::submitAnswers()
{
    if (m_submitting || m_dialogOpen)
        return;
    // Set before the coroutine starts, so a second confirm is dropped until finish() in
    // runSubmit() clears it.
    m_submitting = true;
    render();
    Q_EMIT submitRequested();
    ErrorZone::launch(runSubmit(), this);
}

QCoro::Task<> ComprehensionScreen::runSubmit()
{
    QPointer<ComprehensionScreen> self(this);
    // Whatever way the flow ends, a later confirm may submit again.
    auto finish = [self] {
        if (!self)
            return;
        self->m_submitting = false;
        self->render();
    };
    // A copy of the round, so marking works on fixed questions and answers whatever happens to the
    // quiz during the awaits.
    const ComprehensionUiState round = m_quiz->state();
    const bool practice = round.isRedo;

    if (!practice && m_attempt) {
        QStringList answers;
        // Answers already journalled are sent again unchanged, be they from an earlier confirm or
        // restored by loadVerified(). Otherwise the list gets one entry per question, empty where
        // nothing was chosen, so positions match the question order.
        if (m_journalledFirstAnswers) {
            answers = *m_journalledFirstAnswers;
        } else {
            for (int i = 0; i < round.count(); ++i)
                answers << round.selectedAnswers.value(i);
        }
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
        bool saved = true;
        try {
            co_await attempt->recordReadingRound(answers);
        } catch (...) {
            saved = false;
            qCWarning(lcPlay).noquote() << QStringLiteral("❌ Comprehension answers were not journalled: ")
                                               + comprehensionErrorText(std::current_exception());
        }
        if (!self)
            co_return;
        // Without a saved journal the round is not marked and no result is shown.
        // m_journalledFirstAnswers is left as it was, and the learner can confirm again.
        if (!saved) {
            finish();
            if (Navigator *navigator = Navigator::of(this))
                navigator->showSnackBar(QStringLiteral("Your answers could not be saved. Please retry."), std::chrono::seconds(4));
            co_return;
        }
        m_journalledFirstAnswers = answers;
    }

    int correct = 0;
    QList<ComprehensionReviewEntry> rightEntries;
    QList<ComprehensionReviewEntry> wrongEntries;
    QList<BgpQuestion> practiceList;
    QVariantList wrongList;
    auto optionText = [](const BgpQuestion &question, const QString &letter) -> std::optional<QString> {
        for (const BgpOption &option : question.options) {
            if (option.letter == letter)
                return option.text;
        }
        return std::nullopt;
    };
    for (int i = 0; i < round.count(); ++i) {
        const BgpQuestion &question = round.questions.at(i);
        const QString chosen = round.selectedAnswers.value(i);
        const bool right = !chosen.isEmpty() && chosen == question.answer;
        if (right)
            ++correct;
        // Choosing B where C is right gives two lines, with the option's text in brackets after
        // each letter. A question left open reads "Your answer: None ()", as optionText finds
        // nothing for it.
        const QString body
            = comprehensionText(m_afrikaans, QStringLiteral("Your answer: "), QStringLiteral("Jou antwoord: "))
              + (chosen.isEmpty() ? comprehensionText(m_afrikaans, QStringLiteral("None"), QStringLiteral("Geen")) : chosen)
              + QStringLiteral(" (") + optionText(question, chosen).value_or(QString()) + QStringLiteral(")\n")
              + comprehensionText(m_afrikaans, QStringLiteral("Correct answer: "), QStringLiteral("Korrekte antwoord: "))
              + question.answer + QStringLiteral(" (") + optionText(question, question.answer).value_or(QString())
              + QLatin1Char(')');
        // The prompt is put in by the last arg() call, so a percent sign followed by a digit in it
        // is not taken as a placeholder.
        ComprehensionReviewEntry entry{QStringLiteral("Q%1: %2").arg(i + 1).arg(question.prompt), body, right};
        if (right) {
            rightEntries << entry;
            continue;
        }
        wrongEntries << entry;
        practiceList << question;
        // The detail list is built in the first round only, so m_wrongAnswers still describes that
        // round after a second one.
        if (!practice) {
            const std::optional<QString> chosenText = chosen.isEmpty() ? std::nullopt : optionText(question, chosen);
            const std::optional<QString> answerText = optionText(question, question.answer);
            wrongList << QVariantMap{
                {QStringLiteral("questionNumber"), i + 1},
                {QStringLiteral("question"), question.prompt},
                {QStringLiteral("selectedAnswer"), chosen.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(chosen)},
                {QStringLiteral("selectedText"), chosenText ? QVariant(*chosenText) : QVariant::fromValue(nullptr)},
                {QStringLiteral("correctAnswer"), question.answer},
                {QStringLiteral("correctText"), answerText ? QVariant(*answerText) : QVariant::fromValue(nullptr)},
            };
        }
    }
    const int total = round.count();
    // With a reward attempt the first round's figures are kept, and returnToCaller() reports them
    // in place of the second round's.
    if (!practice && m_attempt) {
        m_firstCorrect = correct;
        m_firstTotal = total;
    }
    if (!practice) {
        m_wrongAnswers = wrongList;
        co_await saveResult(correct, total);
        // The screen may have been destroyed or taken off the navigator during the save. With no
        // navigator at all the flow goes on.
        if (!self || (Navigator::of(this) && !Navigator::isMounted(this))) {
            finish();
            co_return;
        }
    }

    const bool hasWrong = !wrongEntries.isEmpty();
    // The first round's review lists right answers only, so the correct answers to the others are
    // not shown before a second round; the second round's review lists those still wrong.
    const std::optional<QString> choice
        = co_await showCompletionDialog(hasWrong, correct, practice, practice ? wrongEntries : rightEntries, total);
    if (!self || (Navigator::of(this) && !Navigator::isMounted(this))) {
        finish();
        co_return;
    }
    // Only one repeat is possible: a practice round falls through to returnToCaller(), as does a
    // dialog that ends without a choice, because an empty optional equals no text.
    if (choice == QStringLiteral("redo") && !practice && hasWrong) {
        m_quiz->startRedo(practiceList);
        showPage(0, false);
        requestKeyboardFocus();
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(comprehensionText(
                m_afrikaans, QStringLiteral("Check the correct answers in your book and complete the second round."),
                QStringLiteral("Kyk die korrekte antwoorde in jou boek na en voltooi die tweede ronde.")));
        finish();
        co_return;
    }
    finish();
    returnToCaller(correct, practice, total);
}

QCoro::Task<> ComprehensionScreen::saveResult(int correct, int total)
{
    // When the stored slug is blank, the route's arguments are read once more with the same rules.
    // If that fails too the row is skipped, yet runSubmit() goes on to the dialog.
    if (m_slug.trimmed().isEmpty()) {
        const Navigator *navigator = Navigator::of(this);
        const QVariantMap arguments = sectionArgumentsOf(navigator ? navigator->settingsOf(this).arguments : QVariant());
        m_slug = learnerSlugOf(arguments, m_student);
    }
    if (m_slug.trimmed().isEmpty()) {
        qCWarning(lcPlay).noquote() << QStringLiteral("❗ Cannot save result: missing studentSlug");
        co_return;
    }
    const QDateTime now = Clock::now();
    const QString story = m_story.value_or(QString());
    // Three right of four gives a score of 75.0, and a quiz without questions 0.0, which avoids
    // dividing by zero.
    QVariantMap row{
        {QStringLiteral("student_slug"), m_slug},
        {QStringLiteral("type"), QStringLiteral("comprehension")},
        {QStringLiteral("story"), story},
        {QStringLiteral("story_label"), !m_storyLabel.isEmpty() ? m_storyLabel : story},
        {QStringLiteral("total_questions"), total},
        {QStringLiteral("correct_answers"), correct},
        {QStringLiteral("score"), total > 0 ? double(correct) / total * 100.0 : 0.0},
        {QStringLiteral("date_taken"), now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                           + now.time().toString(QStringLiteral("HH:mm:ss.zzz"))},
        {QStringLiteral("session_id"), m_sessionId.isValid() && !m_sessionId.isNull() ? QVariant(textOf(m_sessionId))
                                                                                     : QVariant::fromValue(nullptr)},
    };
    qCInfo(lcPlay).noquote() << QStringLiteral("📝 Saving result: ") + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));
    // A failed save is logged and swallowed, so the learner still gets the dialog. No member is
    // used after this await, which is why no QPointer is needed here.
    try {
        co_await ResultRows::replaceResultForSession({QStringLiteral("comprehension"), QStringLiteral("comp")}, row);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("🔥 Failed to save comprehension result: ")
                                           + comprehensionErrorText(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> ComprehensionScreen::showCompletionDialog(bool hasWrong, int correct, bool practice,
                                                                             QList<ComprehensionReviewEntry> review, int total)
{
    QPointer<ComprehensionScreen> self(this);
    // Blocks submitAnswers() while the dialog is up. It is cleared below only if the screen
    // survived the wait.
    m_dialogOpen = true;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    ComprehensionCompletionDialog::Options options;
    options.practiceRound = practice;
    options.hasWrongAnswers = hasWrong;
    options.correct = correct;
    options.total = total;
    options.feedback = m_attempt ? m_attempt->feedback() : std::nullopt;
    options.afrikaans = m_afrikaans;
    options.review = std::move(review);
    auto *dialog = new ComprehensionCompletionDialog(std::move(options), this);
    m_dialog = dialog;
    const std::optional<QString> choice = co_await ComprehensionCompletionDialog::run(dialog);
    if (self) {
        self->m_dialogOpen = false;
        self->m_dialog = nullptr;
    }
    co_return choice;
}

void ComprehensionScreen::returnToCaller(int correct, bool practice, int total)
{
    // Take a first round of 6 out of 10 and a second of 4 out of 4: with a reward attempt the
    // caller gets 6, 10 and 60 percent. Without one these fields are unset and the last round's 4
    // of 4 counts.
    if (m_firstCorrect && m_firstTotal) {
        correct = *m_firstCorrect;
        total = *m_firstTotal;
    }
    const double percentage = total > 0 ? double(correct) / total * 100.0 : 0.0;
    QVariantMap result;
    if (m_isEvaluation) {
        result = {{QStringLiteral("comprehensionPercentage"), percentage},
                  {QStringLiteral("correctCount"), correct},
                  {QStringLiteral("totalQuestions"), total},
                  {QStringLiteral("redoCompleted"), practice}};
    } else {
        result = {{QStringLiteral("completed"), true},
                  {QStringLiteral("exitReading"), true},
                  {QStringLiteral("section"), QStringLiteral("comprehension")},
                  {QStringLiteral("correctCount"), correct},
                  {QStringLiteral("totalQuestions"), total},
                  {QStringLiteral("scorePct"), percentage},
                  {QStringLiteral("redoCompleted"), practice},
                  {QStringLiteral("wrongAnswers"), m_wrongAnswers}};
    }
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(result);
}
