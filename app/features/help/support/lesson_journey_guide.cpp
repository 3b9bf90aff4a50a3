/*
 * Turns fixed texts and a table of target keys into help actions for a lesson screen. The first
 * action walks through the whole screen, and one more follows for each section, with a single
 * card. Building the actions shows nothing: each holds its own copy of its steps and hands them to
 * CoachmarkRunner when it is called with a widget. The keys are shared handles, so a control may
 * attach itself, or be replaced, between building an action and running it.
 */
#include "features/help/support/lesson_journey_guide.h"

#include "features/help/support/yarla_icons.h"

#include <optional>

namespace {

// Given to each step built here in place of the general default, so a card without a target points
// to the lesson's activity selection.
const QString &lessonGuideMissingText()
{
    static const QString text = QStringLiteral(
        "This activity is not visible in the current lesson. Check the chosen lesson activities on the student "
        "dashboard.");
    return text;
}

struct LessonGuideStepText
{
    // Looked up in the caller's table of keys and not put on the card; a misspelt name still
    // compiles and gives a step without a target.
    QString target;
    QString title;
    QString body;
    // Left empty, this and the tip stay absent in the finished step, which is different from
    // holding an empty string.
    std::optional<QString> source;
    std::optional<QString> tip;
};

const QList<LessonGuideStepText> &lessonWalkthroughTexts()
{
    // The order here is the order of the cards. Rules quoted in the texts, such as the 180 XP for
    // the arcade, are plain prose and not read from any setting, so a change to such a rule has to
    // be repeated here by hand.
    static const QList<LessonGuideStepText> steps{
        {QStringLiteral("header"), QStringLiteral("Your lesson, one mission at a time"),
         QStringLiteral("The counter shows completed activities out of the activities selected for this lesson. Each "
                        "card opens one activity; its completion state updates as you work."),
         QStringLiteral("The saved lesson selection, or the assigned home lesson’s snapshot."),
         QStringLiteral("Missing a game? A teacher can tick Include in Play Journey in that activity’s "
                        "student-dashboard section. A shorter lesson may intentionally omit activities.")},
        {QStringLiteral("details"), QStringLiteral("Check the setup before you start"),
         QStringLiteral("Lesson details shows the configuration used by this session. An activity’s own details "
                        "button shows its settings and available previous results."),
         std::nullopt,
         QStringLiteral("Details may offer Mark as done. That marks completion; it does not generate correct answers "
                        "or a score.")},
        {QStringLiteral("finish"), QStringLiteral("Bring the adventure back home"),
         QStringLiteral("Complete and submit my lesson saves your lesson after one or more sections are done. You can "
                        "submit before every activity is finished; unfinished sections stay incomplete. Earned this "
                        "lesson shows confirmed XP and Revez, with pending rewards listed separately."),
         QStringLiteral("Kestrova records results and handles the lesson/home-task completion workflow."),
         QStringLiteral("Do not assume the parent or centre has received a result until submission/sync is "
                        "confirmed.")},
        {QStringLiteral("arcade"), QStringLiteral("Why is the arcade locked?"),
         QStringLiteral("This screen enables the arcade when all selected activities are done, the latest lesson XP is "
                        "at least 180, or two quests have been completed today. The button first runs the lesson "
                        "finish/save flow, then opens the arcade."),
         std::nullopt,
         QStringLiteral("Arcade access and spendable Revez are different. Check each game’s displayed cost and "
                        "availability before starting.")},
        {QStringLiteral("rewards"), QStringLiteral("XP, Revez and scores do different jobs"),
         QStringLiteral("This panel explains lesson Revez: completion, accuracy and eligible level progress can "
                        "contribute, subject to the daily lesson limit shown here. XP tracks progress; neither XP nor "
                        "Revez is an assessment mark."),
         QStringLiteral("Kestrova’s lesson/reward system, not a Zentaro student-profile field."),
         QStringLiteral("The completion summary shows the actual reward response. Being eligible is not proof a "
                        "reward has already been credited.")},
    };
    return steps;
}

CoachmarkStep lessonGuideStep(const QHash<QString, CoachmarkTarget> &keys, const LessonJourneyReveal &reveal,
                              const LessonGuideStepText &text)
{
    CoachmarkStep step;
    // A name that is not in the table gives a null key, not a failure: the step is still built,
    // the runner skips the scrolling, and findRect reports no rectangle.
    const CoachmarkTarget key = keys.value(text.target);
    step.targetKey = key;
    // Without both a key and a reveal function beforeShow stays empty, and the runner goes
    // straight to scrolling. Both are captured by value because the step runs long after this
    // function has returned.
    if (key && reveal)
        step.beforeShow = [reveal, key]() { return reveal(key); };
    step.missingText = lessonGuideMissingText();
    step.title = text.title;
    step.body = text.body;
    step.source = text.source;
    step.tip = text.tip;
    return step;
}

QCoro::Task<> runLessonGuide(QWidget *context, QList<CoachmarkStep> steps)
{
    // The runner's answer is dropped, so an action that was left early ends like one that was read
    // to the last card. Taking the steps by value keeps them alive in the coroutine while cards
    // are open.
    co_await CoachmarkRunner::runSequence(context, std::move(steps));
}

} // namespace

LessonActivityGuideText lessonActivityGuideText(const QString &sectionId)
{
    static const QHash<QString, LessonActivityGuideText> table{
        {QStringLiteral("eye_kinetics"),
         {QStringLiteral("Warm up those explorer eyes"),
          QStringLiteral("Let’s go opens Eye Kinetics. Follow the exercises available for the current programme/week "
                         "and return to the lesson when finished.")}},
        {QStringLiteral("perceptual_reading"),
         {QStringLiteral("Spot it, read it"),
          QStringLiteral("Read the selected perceptual-reading file. Its file and pace are separate from the main "
                         "story. A zero WPM setting uses manual timing.")}},
        {QStringLiteral("perceptual_spelling"),
         {QStringLiteral("Catch it in your memory"),
          QStringLiteral("Watch the perceptual-spelling flash, then enter what you saw. The chosen file and flash time "
                         "come from Memory meteors on the student dashboard.")}},
        {QStringLiteral("writing"),
         {QStringLiteral("Pencil ready?"),
          QStringLiteral("Open the writing prompt, copy the words into your book, then choose Mark as Completed when "
                         "the writing is complete. This is an off-screen writing task; the app does not grade the "
                         "handwriting.")}},
        {QStringLiteral("spelling"),
         {QStringLiteral("Flash, remember, spell"),
          QStringLiteral("Watch each word appear briefly, then type it and check your answer. The list is linked to "
                         "this lesson’s story, and flash time comes from Word workshop.")}},
        {QStringLiteral("ticket"),
         {QStringLiteral("Your ticket to a quick-thinking challenge"),
          QStringLiteral("Press Play or Enter in Ticket to begin. Watch the letter or picture flash, then type its "
                         "matching letter. The mode, group and flash time come from Ticket’s settings.")}},
        {QStringLiteral("reading"),
         {QStringLiteral("Read for the story, not just the speed"),
          QStringLiteral("Read the selected story, then answer its comprehension questions. The pace and full-page, "
                         "word or line mode come from Story planet. Test Speed uses manual timing.")}},
        {QStringLiteral("practice_spelling"),
         {QStringLiteral("Practise with less pressure"),
          QStringLiteral("Adjust & Start lets you choose a practice flash time before opening the spelling activity. "
                         "This is a practice run, separate from the scored spelling activity and its dashboard "
                         "results.")}},
        {QStringLiteral("perceptual_spelling_adv"),
         {QStringLiteral("Make familiar words feel instant"),
          QStringLiteral("Adjust & Start lets you choose the sight-word file and flash speed. Start B.A.B.E.s saves "
                         "that selection, then opens the advanced perceptual-spelling activity.")}},
    };
    // An unknown id gives a default entry with an empty title and body. The title then reaches the
    // step as a present but empty string, so the card's fallback for an absent title does not
    // apply; a new section needs an entry in this table.
    return table.value(sectionId);
}

QList<YarlaScreenHelpAction> lessonJourneyHelpActions(QHash<QString, CoachmarkTarget> keys, LessonJourneyReveal reveal,
                                                      QList<LessonJourneySection> sections)
{
    // The walkthrough is built once and copied into the action below, so the action can be run
    // again and starts from the first card each time.
    QList<CoachmarkStep> walkthrough;
    for (const LessonGuideStepText &text : lessonWalkthroughTexts())
        walkthrough.append(lessonGuideStep(keys, reveal, text));

    QList<YarlaScreenHelpAction> actions;
    actions.append(YarlaScreenHelpAction{
        QStringLiteral("How this lesson works"), QStringLiteral("Activities, completion, saved results and the arcade."),
        yarlaIcon(YarlaIcon::explore),
        [walkthrough](QWidget *context) { return runLessonGuide(context, walkthrough); },
        {QStringLiteral("finish"), QStringLiteral("save"), QStringLiteral("zentaro"), QStringLiteral("progress"),
         QStringLiteral("missing"), QStringLiteral("arcade"), QStringLiteral("xp"), QStringLiteral("revez")}});

    // The section's id does three jobs: it finds the text, names the target in the table of keys,
    // and goes into the action's closing list of words. Three sections give four actions, with the
    // walkthrough first and the sections in the order they were passed.
    for (const LessonJourneySection &section : sections) {
        const LessonActivityGuideText text = lessonActivityGuideText(section.id);
        // With one step the index starts at 0 of 1: next ends the run, and a back answer would
        // show the same card again.
        const QList<CoachmarkStep> steps{lessonGuideStep(
            keys, reveal,
            {section.id, text.title, text.body, std::nullopt,
             QStringLiteral("Close the guide and use the activity’s launch button when ready. This walkthrough does "
                            "not start or complete it.")})};
        // The same body serves twice, as the action's description and as the text on the card, so
        // a change to the table shows in both places.
        actions.append(YarlaScreenHelpAction{section.label, text.body, yarlaIcon(YarlaIcon::gameController),
                                             [steps](QWidget *context) { return runLessonGuide(context, steps); },
                                             {section.id, QStringLiteral("game"), QStringLiteral("how to play")}});
    }
    return actions;
}
