/*
 * Holds the written help for the student dashboard and turns it into coach-mark sequences. A fixed
 * table of topics carries the wording, and each point names its control by a string key and its
 * panel by a section id, so the table itself knows no widgets. Binding joins a point to the live
 * dashboard's targets and yields a step, and the coach-mark runner plays a list of such steps. The
 * same table feeds the help list, with one action per topic, and the full guide, which picks its
 * points by position. Apart from this, one process-wide flag lets another screen ask for the full
 * guide before a dashboard exists.
 */
#include "features/help/support/student_dashboard_guide.h"

#include "features/help/support/yarla_icons.h"

#include <utility>

namespace {

// The same sentence serves every step, because a bound step cannot know in advance whether its
// control will be on screen. It therefore names the usual causes in general terms (tab, expanded
// section, student list) and no particular control.
const QString &guideMissingText()
{
    // A function-local static is built on the first call and lives until the process ends, so the
    // returned reference stays valid and nothing depends on the order in which globals are
    // initialised.
    static const QString text = QStringLiteral(
        "This control is not visible on this screen yet. Close the guide and check the selected tab, expanded section "
        "or student list.");
    return text;
}

// Binds the points one by one, keeping their order and number: a point whose control is unknown
// still yields a step, so a sequence does not silently become shorter. An empty list of points
// gives an empty list of steps.
QList<CoachmarkStep> bindAll(const QList<GuidePoint> &points, const StudentDashboardGuideTargets &targets)
{
    QList<CoachmarkStep> steps;
    // The final size is known, as each point gives exactly one step, so the list is allocated
    // once.
    steps.reserve(points.size());
    for (const GuidePoint &point : points)
        steps.append(point.bind(targets));
    return steps;
}

// A coroutine that owns its steps. They are taken by value, so they live in the coroutine's frame
// and survive a suspension even if the help action that started it is destroyed meanwhile. A
// reference parameter would dangle in that case. The context is a plain pointer that is passed on
// and not owned here.
QCoro::Task<> runTopic(QWidget *context, QList<CoachmarkStep> steps)
{
    // The steps are not needed after this call, so they are moved rather than copied. The topic's
    // task finishes when the runner's sequence does, and an exception from the runner reaches
    // whoever awaits this task.
    co_await CoachmarkRunner::runSequence(context, std::move(steps));
}

// Gives the three public functions below one shared place to read and write. It returns a
// reference to the variable itself; returning a plain bool would make the setter and the clearing
// read change a copy and lose the request.
bool &pendingGuideFlag()
{
    // Starts as false, so a dashboard opened without a request finds nothing pending. The value is
    // held in memory and is gone when the process ends.
    static bool pending = false;
    return pending;
}

} // namespace

// Copies everything the step needs out of the point and the targets, so the result depends on the
// lifetime of neither. This matters because steps are stored inside help actions and shown much
// later. Binding opens no panel and shows nothing by itself; the reveal operation is merely stored
// for the moment before the step appears.
CoachmarkStep GuidePoint::bind(const StudentDashboardGuideTargets &targets) const
{
    CoachmarkStep step;
    // A key that the dashboard did not supply gives a default-constructed target instead of an
    // error. A misspelt key therefore compiles and runs, and shows up just as a step without its
    // control, so keys in the topic table and in the dashboard's hash must be changed together.
    step.targetKey = targets.keys.value(key);
    step.title = title;
    step.body = body;
    // Source and tip are optional and stay unset when the point has none, which keeps "nothing to
    // say" distinct from an empty text.
    step.source = source;
    step.tip = tip;
    // Set on each step, found target or not, since a control that exists while binding may be
    // hidden by the time its step is reached.
    step.missingText = guideMissingText();
    // The test is for the operation, not for the section: calling an empty std::function would
    // throw, so without one beforeShow stays unset. When it is set, it also runs for points with
    // no section, and the operation has to accept that value and do nothing. Operation and section
    // are captured by copy, because the targets reference and this point may be gone when the step
    // is shown.
    if (targets.revealSection)
        step.beforeShow = [reveal = targets.revealSection, section = section]() { return reveal(section); };
    return step;
}

// Returns the one shared table by reference. Callers rely on it staying put: the full guide holds
// references to points inside it while it assembles its own list. The table is constant and
// independent of the learner and the dashboard, so whatever varies with the screen has to come in
// through the targets.
const QList<GuideTopic> &studentDashboardGuideTopics()
{
    // Built on first use, so the icon calls run then and not during program start. Positions are
    // part of the contract: runStudentDashboardGuide addresses topics by number and points by
    // index, so inserting, removing or moving an entry means rechecking its list. Each point gives
    // key, section, title, body, source and tip in that order; std::nullopt marks a missing source
    // or tip. A key may occur twice with different wording, as "builder" does under the first
    // topic and under the Ticket topic. The texts quote dashboard behaviour, such as nine modules
    // for new setups, and must change with it.
    static const QList<GuideTopic> topics{
    {QStringLiteral("Start a play journey"),
     QStringLiteral("Follow the lesson from setup to activities, results and the arcade."),
     yarlaIcon(YarlaIcon::rocket),
     {
      GuidePoint{QStringLiteral("play"), QString(), QStringLiteral("Ready for an adventure?"),
                 QStringLiteral("Join Play Journey saves the current setup first. If saving succeeds, it opens My lesson with the activities ticked in Mission settings."),
                 std::nullopt,
                 QStringLiteral("The small round play buttons inside settings launch individual activities instead. Use the journey for a complete lesson.")},
      GuidePoint{QStringLiteral("builder"), QStringLiteral("ticket"), QStringLiteral("Choose which missions appear"),
                 QStringLiteral("Tick Include in Play Journey on each settings section to choose its activities. Reading includes a separate writing checkbox; Spelling includes a separate practice checkbox. New setups start with all nine modules selected. Saved choices are kept when you return."),
                 std::nullopt,
                 QStringLiteral("Hangman is a separate practice launch, not one of the lesson-builder activities.")},
     },
     {QStringLiteral("begin"), QStringLiteral("launch"), QStringLiteral("finish"), QStringLiteral("journey"), QStringLiteral("game"), QStringLiteral("arcade")}},
    {QStringLiteral("Lesson settings"),
     QStringLiteral("Story planet: language, level, story, WPM, Test Speed and reading mode."),
     yarlaIcon(YarlaIcon::tune),
     {
      GuidePoint{QStringLiteral("language"), QStringLiteral("reading"), QStringLiteral("Choose your story language"),
                 QStringLiteral("English and Afrikaans load different story and word lists. Changing this choice also updates the sight-word file selection."),
                 QStringLiteral("Kestrova’s language-specific learning content."),
                 QStringLiteral("Choose the language first, then check the level and story again.")},
      GuidePoint{QStringLiteral("level"), QStringLiteral("reading"), QStringLiteral("Find the right challenge"),
                 QStringLiteral("Select Level changes the set of stories available for this learner. It is a reading-content level, not their school grade."),
                 std::nullopt,
                 QStringLiteral("Use the learner’s assessment and recent results when choosing a level.")},
      GuidePoint{QStringLiteral("story"), QStringLiteral("reading"), QStringLiteral("Pick the story for this journey"),
                 QStringLiteral("Select Story chooses the reading text, its comprehension questions and its linked spelling list where available."),
                 QStringLiteral("Kestrova’s story library plus centre stories available on this device."),
                 QStringLiteral("Changing a story does not change the separate perceptual-reading or perceptual-spelling file.")},
      GuidePoint{QStringLiteral("readingTest"), QStringLiteral("reading"), QStringLiteral("Test their natural pace"),
                 QStringLiteral("Test Speed sets reading speed to zero for manual timing and uses Full page. The paced speed slider is disabled while this is selected."),
                 std::nullopt,
                 QStringLiteral("Clear Test Speed to return to a paced lesson, then set the WPM you want.")},
      GuidePoint{QStringLiteral("readingSpeed"), QStringLiteral("reading"), QStringLiteral("Set the reading pace"),
                 QStringLiteral("WPM means words per minute. A larger number moves through the reading faster; a smaller number gives more time."),
                 std::nullopt,
                 QStringLiteral("This is the lesson’s chosen pace. Measured reading results appear separately in Student performance.")},
      GuidePoint{QStringLiteral("readingMode"), QStringLiteral("reading"), QStringLiteral("Choose how words appear"),
                 QStringLiteral("Full page shows the text together. Word by word and Line by line guide the learner through smaller pieces at the chosen pace."),
                 std::nullopt,
                 QStringLiteral("Test Speed uses Full page. Save the setup or use Join Play Journey when ready.")},
     },
     {QStringLiteral("difficulty"), QStringLiteral("curriculum"), QStringLiteral("reading"), QStringLiteral("pace")}},
    {QStringLiteral("Word workshop · Spelling"),
     QStringLiteral("Understand flash speed and the linked spelling activity."),
     yarlaGlyphIcon(QStringLiteral("Aa")),
     {
      GuidePoint{QStringLiteral("spellingSpeed"), QStringLiteral("spelling"), QStringLiteral("Look, remember, spell!"),
                 QStringLiteral("This sets how long each spelling word flashes before the learner types it. Milliseconds measure display time: 1,000 ms is one second. Smaller numbers make the flash faster."),
                 QStringLiteral("The spelling list belongs to the selected Story planet story."),
                 QStringLiteral("Use the small spelling play button for one activity; Join Play Journey uses the complete lesson selection.")},
     },
     {QStringLiteral("spelling"), QStringLiteral("flash"), QStringLiteral("milliseconds")}},
    {QStringLiteral("Eagle-eye station · Perceptual Reading"),
     QStringLiteral("Choose its own file, test timing and reading speed."),
     yarlaGlyphIcon(QStringLiteral("◉")),
     {
      GuidePoint{QStringLiteral("perceptReadingFile"), QStringLiteral("perceptReading"), QStringLiteral("A separate reading workout"),
                 QStringLiteral("This file supplies the perceptual-reading activity. It can differ from the main story chosen in Story planet."),
                 QStringLiteral("Kestrova’s perceptual-reading files for the chosen language."),
                 std::nullopt},
      GuidePoint{QStringLiteral("perceptReadingTest"), QStringLiteral("perceptReading"), QStringLiteral("Measure a natural reading pace"),
                 QStringLiteral("Test Speed uses manual timing instead of a paced WPM value. Clear it to choose a speed."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("perceptReadingSpeed"), QStringLiteral("perceptReading"), QStringLiteral("Tune this activity’s pace"),
                 QStringLiteral("This WPM controls Perceptual Reading only. Higher WPM is faster; it does not change the main story’s reading speed."),
                 std::nullopt,
                 std::nullopt},
     },
     {QStringLiteral("perception"), QStringLiteral("perceptual"), QStringLiteral("reading"), QStringLiteral("eyes")}},
    {QStringLiteral("Memory meteors · Perceptual Spelling"),
     QStringLiteral("Choose the file, letters or numbers, group and flash time."),
     yarlaGlyphIcon(QStringLiteral("☄")),
     {
      GuidePoint{QStringLiteral("perceptSpellingFile"), QStringLiteral("perceptSpelling"), QStringLiteral("Pick the memory challenge"),
                 QStringLiteral("This file is used for the perceptual-spelling activity. It is selected separately from the main spelling list."),
                 QStringLiteral("Kestrova’s perceptual-spelling content."),
                 std::nullopt},
      GuidePoint{QStringLiteral("perceptCategory"), QStringLiteral("perceptSpelling"), QStringLiteral("Letters or numbers?"),
                 QStringLiteral("This selector currently changes the displayed category only. It does not change the file passed to the spelling activity. Use Select Perceptual Spelling File above to choose the actual content."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("perceptGroup"), QStringLiteral("perceptSpelling"), QStringLiteral("Choose a practice group"),
                 QStringLiteral("This selector currently changes the displayed group only. The launched activity still uses Select Perceptual Spelling File. Group changes here do not select a new exercise file."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("perceptSpellingSpeed"), QStringLiteral("perceptSpelling"), QStringLiteral("Give their memory enough time"),
                 QStringLiteral("Flash time is measured in milliseconds. Higher means a longer look; lower means a quicker flash. The round launch buttons use the selected exercise settings."),
                 std::nullopt,
                 std::nullopt},
     },
     {QStringLiteral("perceptual"), QStringLiteral("spelling"), QStringLiteral("letters"), QStringLiteral("numbers"), QStringLiteral("group"), QStringLiteral("memory")}},
    {QStringLiteral("Sight-word stars · B.A.B.E.s"),
     QStringLiteral("Choose sight-word content and its flash speed."),
     yarlaGlyphIcon(QStringLiteral("★")),
     {
      GuidePoint{QStringLiteral("sightFile"), QStringLiteral("sight"), QStringLiteral("Build instant word recognition"),
                 QStringLiteral("Choose the B.A.B.E.s file for the advanced perceptual-spelling activity. English and Afrikaans have their own lists."),
                 QStringLiteral("Kestrova’s sight-word files, separate from the main story."),
                 std::nullopt},
      GuidePoint{QStringLiteral("sightSpeed"), QStringLiteral("sight"), QStringLiteral("Set the sight-word flash"),
                 QStringLiteral("This flash speed belongs to the sight-word activity. Smaller millisecond values are faster. Finishing a slider adjustment saves this selection."),
                 std::nullopt,
                 std::nullopt},
     },
     {QStringLiteral("babe"), QStringLiteral("sight words"), QStringLiteral("advanced"), QStringLiteral("flash")}},
    {QStringLiteral("Word rescue · Hangman"),
     QStringLiteral("Choose the word list for a standalone guessing game."),
     yarlaGlyphIcon(QStringLiteral("?")),
     {
      GuidePoint{QStringLiteral("hangmanLevel"), QStringLiteral("hangman"), QStringLiteral("Rescue the mystery word"),
                 QStringLiteral("Choose Primary School or High School to select the Hangman word list. The selected language chooses the English or Afrikaans version. Use the small play button to open Hangman."),
                 QStringLiteral("Kestrova’s bundled Hangman lists."),
                 QStringLiteral("The Join Play Journey button still starts the configured lesson, not Hangman on its own.")},
     },
     {QStringLiteral("hangman"), QStringLiteral("game"), QStringLiteral("guess"), QStringLiteral("letters")}},
    {QStringLiteral("Ticket to the Zoralune"),
     QStringLiteral("Understand words/pictures, groups, flash speed and lesson selection."),
     yarlaGlyphIcon(QStringLiteral("▣")),
     {
      GuidePoint{QStringLiteral("ticketMode"), QStringLiteral("ticket"), QStringLiteral("All aboard: words or pictures?"),
                 QStringLiteral("The Words option flashes a letter card; Pictures flashes a picture card. After the flash, type the matching letter. Ticket accepts one letter at a time."),
                 QStringLiteral("Kestrova’s Ticket activity assets."),
                 std::nullopt},
      GuidePoint{QStringLiteral("ticketGroup"), QStringLiteral("ticket"), QStringLiteral("Pick Ticket’s group"),
                 QStringLiteral("Groups 1–5 use their defined letter sets. Group 6 mixes six random letters from the available sets. Changing the group requests an immediate save; it is separate from the reading level."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("ticketSpeed"), QStringLiteral("ticket"), QStringLiteral("How long is the flash?"),
                 QStringLiteral("Ticket Speed is in milliseconds: 1,000 ms is one second. A smaller value flashes the prompt faster. This control saves Ticket’s settings when changed."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("builder"), QStringLiteral("ticket"), QStringLiteral("Put Ticket in the lesson"),
                 QStringLiteral("Tick Include Ticket in Play Journey in Ticket’s section to add it. Untick other modules for a Ticket-only lesson. Save settings or start the journey to keep your choices."),
                 std::nullopt,
                 QStringLiteral("The round Ticket play button opens just Ticket. The dashboard’s journey button follows all ticked modules.")},
     },
     {QStringLiteral("ticket"), QStringLiteral("group"), QStringLiteral("picture"), QStringLiteral("words"), QStringLiteral("builder"), QStringLiteral("missing activities")}},
    {QStringLiteral("Student performance"),
     QStringLiteral("Separate measured results, selected pace, XP and missing data."),
     yarlaGlyphIcon(QStringLiteral("%")),
     {
      GuidePoint{QStringLiteral("stats"), QString(), QStringLiteral("Follow their progress"),
                 QStringLiteral("The cards combine recorded results, available tested baselines, current lesson choices and rewards. T means tested; P means the previous recorded result. A dash means no available value, not a score of zero."),
                 QStringLiteral("Results recorded through Kestrova; the chosen lesson speed and imported profile fields are separate."),
                 QStringLiteral("XP and Revez are rewards, not assessment marks. Look at accuracy alongside speed before increasing difficulty.")},
      GuidePoint{QStringLiteral("dataReading"), QString(), QStringLiteral("How fast did they read?"),
                 QStringLiteral("Reading (WPM) is the latest recorded reading pace. T shows the tested baseline and P shows the previous result. If no reading result exists yet, the current value can use the tested baseline."),
                 std::nullopt,
                 QStringLiteral("Changing the lesson-speed slider does not create a measured reading result.")},
      GuidePoint{QStringLiteral("dataComp"), QString(), QStringLiteral("Did the story make sense?"),
                 QStringLiteral("Comprehension shows the latest recorded percentage from the questions. P is the previous percentage. Read this alongside WPM: faster reading alone does not show understanding."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("dataSpelling"), QString(), QStringLiteral("Spelling accuracy"),
                 QStringLiteral("This percentage comes from the scored spelling activity. P is the previous score. It is separate from the flash-time setting and the unscored practice activity."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("dataPerceptReading"), QString(), QStringLiteral("Perceptual reading has its own pace"),
                 QStringLiteral("This card displays perceptual-reading results in lines per minute (LPM). T is its tested baseline and P is its previous result. The settings slider is labelled WPM; this result card uses the activity’s line-based result."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("dataPerceptSpelling"), QString(), QStringLiteral("Memory and spelling accuracy"),
                 QStringLiteral("This is the latest perceptual-spelling percentage, with the previous score beside P. It is separate from ordinary spelling and the B.A.B.E.s sight-word files."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("dataMissions"), QString(), QStringLiteral("Count the finished journeys"),
                 QStringLiteral("Missions completed counts distinct lesson sessions with a recorded completion. Opening an activity or earning XP alone does not add a completed lesson."),
                 std::nullopt,
                 std::nullopt},
      GuidePoint{QStringLiteral("dataXp"), QString(), QStringLiteral("Celebrate their experience"),
                 QStringLiteral("Total XP comes from the learner’s Kestrova reward summary. It measures accumulated experience, not comprehension, spelling accuracy or spendable Revez. A dash means the reward summary is not available yet."),
                 std::nullopt,
                 std::nullopt},
     },
     {QStringLiteral("stats"), QStringLiteral("statistics"), QStringLiteral("scores"), QStringLiteral("accuracy"), QStringLiteral("xp"), QStringLiteral("revez")}},
    {QStringLiteral("Student profile & Zentaro"),
     QStringLiteral("Understand connected-centre records and Kestrova learning data."),
     yarlaGlyphIcon(QStringLiteral("☺")),
     {
      GuidePoint{QStringLiteral("avatar"), QString(), QStringLiteral("Who is on this adventure?"),
                 QStringLiteral("This profile identifies the learner whose lesson you are preparing. Check the learner before changing settings, starting an assessment or sending work home."),
                 QStringLiteral("For a Zentaro-connected centre, student identity and centre/parent links come through the connected account system. Kestrova also keeps shared and offline copies. Other tenants may use their own provider."),
                 QStringLiteral("Editing a profile or avatar here is not proof that a parent link was changed in Zentaro. Check a missing link with the centre administrator.")},
      GuidePoint{QStringLiteral("refresh"), QString(), QStringLiteral("Bring the dashboard up to date"),
                 QStringLiteral("Refresh and Sync reloads this learner’s dashboard and tries the available sync paths. Saved locally means this device has the data; it does not mean every other device has received it."),
                 QStringLiteral("Kestrova lesson settings and results sync separately from imported account records."),
                 QStringLiteral("Check the displayed sync result and your connection if another device still shows older information.")},
     },
     {QStringLiteral("zentaro"), QStringLiteral("parent"), QStringLiteral("import"), QStringLiteral("data"), QStringLiteral("source"), QStringLiteral("sync"), QStringLiteral("offline"), QStringLiteral("avatar")}},
    {QStringLiteral("Save & close"),
     QStringLiteral("Save the setup and understand local versus synced confirmation."),
     yarlaGlyphIcon(QStringLiteral("✓")),
     {
      GuidePoint{QStringLiteral("save"), QStringLiteral("crew"), QStringLiteral("Keep this setup"),
                 QStringLiteral("Save & close stores the current lesson setup and closes the dashboard after a successful local save. The message distinguishes saved and synced from saved locally only."),
                 std::nullopt,
                 QStringLiteral("Join Play Journey also saves before launching. A failed save keeps the journey from starting.")},
     },
     {QStringLiteral("save"), QStringLiteral("crew tools")}},
    {QStringLiteral("Send home lesson"),
     QStringLiteral("Assign the prepared lesson to the linked parent’s home-learning flow."),
     yarlaGlyphIcon(QStringLiteral("⌂")),
     {
      GuidePoint{QStringLiteral("home"), QStringLiteral("crew"), QStringLiteral("Continue learning at home"),
                 QStringLiteral("Send home lesson saves the settings first, then prepares a home task using this learner’s lesson setup and adds it to the home-workflow queue. The sent snapshot includes language, selected story, speeds and activity choices. Check the learner, parent link and settings first, then wait for the sent confirmation."),
                 QStringLiteral("The connected student/guardian link identifies the recipient; Kestrova creates and tracks the assigned lesson."),
                 QStringLiteral("Later dashboard edits do not rewrite a sent lesson. Send fresh work to update it. Review returned work in Catch Up & Home Lessons and the learner’s reports.")},
     },
     {QStringLiteral("parent"), QStringLiteral("send online"), QStringLiteral("homework")}},
    {QStringLiteral("Evaluate a student"),
     QStringLiteral("Open the assessment workflow for this learner."),
     yarlaGlyphIcon(QStringLiteral("✎")),
     {
      GuidePoint{QStringLiteral("evaluate"), QStringLiteral("crew"), QStringLiteral("Assess their next step"),
                 QStringLiteral("Evaluate saves the current settings, then opens the assessment workflow for this learner. Complete the relevant assessment there; starting a guide creates no assessment result."),
                 std::nullopt,
                 QStringLiteral("Use the assessment record and report card to review the outcome. A lesson game score is not automatically a completed formal evaluation.")},
     },
     {QStringLiteral("evaluation"), QStringLiteral("assessment"), QStringLiteral("test")}},
    {QStringLiteral("Report card"),
     QStringLiteral("Review the learner’s assessments and prepare parent-facing reports."),
     yarlaGlyphIcon(QStringLiteral("▤")),
     {
      GuidePoint{QStringLiteral("report"), QStringLiteral("crew"), QStringLiteral("Their learning story"),
                 QStringLiteral("Report card opens this learner’s report workspace. Review assessment information, lesson results and reading reports before sharing with parents."),
                 QStringLiteral("Kestrova combines available assessment and learning records; publishing and parent visibility are separate report actions."),
                 QStringLiteral("Opening this guide does not generate, publish or send a report.")},
     },
     {QStringLiteral("reports"), QStringLiteral("reporting")}},
    };
    // The same object comes back on each call, so icons and texts are created once however often
    // the help list is opened.
    return topics;
}

// Builds the help list for one dashboard. The targets are taken by value and copied into the
// actions, so an action stays usable after the caller's own object is gone. The reverse also
// holds: entries added to the caller's hash afterwards do not reach actions already made, and the
// list must be built again to pick them up. With fourteen topics the result has fifteen entries.
QList<YarlaScreenHelpAction> studentDashboardHelpActions(StudentDashboardGuideTargets targets)
{
    QList<YarlaScreenHelpAction> actions;
    // Follows the table's order, which makes the position in the help list equal to the topic
    // number used by the full guide: the first entry is topic 1, the last one before the full
    // guide is topic 14.
    for (const GuideTopic &topic : studentDashboardGuideTopics()) {
        // Topics are bound here, while the list is being built, and not when an entry is chosen.
        // No panel opens yet, since binding just stores the reveal operation in each step.
        const QList<CoachmarkStep> steps = bindAll(topic.points, targets);
        // The lambda is an ordinary function that calls a coroutine, not a coroutine itself. Its
        // captured steps are copied into runTopic's parameter, so the running sequence does not
        // depend on the lambda staying alive. Were the lambda a coroutine, its captures would
        // vanish with it at the first suspension. Keeping the original steps in the capture also
        // lets the same entry be started again.
        actions.append(YarlaScreenHelpAction{topic.title, topic.description, topic.icon,
                                             [steps](QWidget *context) { return runTopic(context, steps); },
                                             topic.keywords});
    }
    // Comes after the loop so that it closes the list without shifting the topics' positions. It
    // captures the targets instead of finished steps, so its points are bound on each start,
    // though against the same copy of the targets as the topics above. It carries no keywords of
    // its own.
    actions.append(YarlaScreenHelpAction{
        QStringLiteral("Full Dashboard Guide"),
        QStringLiteral("A guided first lesson: learner, content, activities, progress and sharing."),
        yarlaIcon(YarlaIcon::explore),
        [targets](QWidget *context) { return runStudentDashboardGuide(context, targets); },
        {}});
    return actions;
}

// Assembles its sequence from the topic table rather than keeping texts of its own, so a change of
// wording in a topic shows up here too. The targets are a by-value parameter and live in the
// coroutine's frame for the whole tour. It neither reads nor clears the pending flag; that is left
// to the code that decides to start the guide.
QCoro::Task<> runStudentDashboardGuide(QWidget *context, StudentDashboardGuideTargets targets)
{
    const QList<GuideTopic> &topics = studentDashboardGuideTopics();
    // Topics are numbered from 1 as the help list shows them.
    const auto point = [&topics](int topic, int index) -> const GuidePoint & {
        // The topic number is 1-based and the point index 0-based: (2, 4) means
        // topics.at(1).points.at(4), the reading speed in "Lesson settings". The written-out
        // return type keeps this a reference; with a deduced type the lambda would return a copy.
        // Neither number is checked here, so both must fit the table.
        return topics.at(topic - 1).points.at(index);
    };
    // The order is that of the walk, not of the table: it begins with topic 10 and returns to
    // topic 1 after the activities. From "Lesson settings" it takes points 0, 1, 2 and 4, leaving
    // out Test Speed (3) and the reading mode (5); topics 11 and 13 do not appear. Point (1, 1)
    // precedes (1, 0) so that choosing missions is explained before starting them. It lies in the
    // "ticket" panel, as does (8, 0) just before it. A wrong index that still fits the table shows
    // the wrong explanation without any error.
    const QList<GuidePoint> points{
        point(10, 0),                                        // the learner
        point(2, 0), point(2, 1), point(2, 2), point(2, 4), // language, level, story, reading speed
        point(3, 0), point(4, 0), point(5, 0), point(6, 0), point(7, 0), point(8, 0),
        point(1, 1), // which missions appear
        point(1, 0), // the start control
        point(9, 0),  point(12, 0), point(14, 0),
    };
    // All sixteen points are bound before the first one is shown, while their panels are opened
    // one at a time as the runner reaches them. The task ends together with the sequence.
    co_await CoachmarkRunner::runSequence(context, bindAll(points, targets));
}

// Records a request rather than starting anything. It is a yes-or-no value and not a counter:
// setting it twice before a dashboard opens still gives one guide, and passing false withdraws a
// request that has not been taken.
void setPendingStudentDashboardGuide(bool pending)
{
    pendingGuideFlag() = pending;
}

// Looks without clearing, so it can be asked repeatedly with the same answer. Code that goes on to
// start the guide needs the taking form below, or the request would still stand for the next
// dashboard.
bool pendingStudentDashboardGuide()
{
    return pendingGuideFlag();
}

// Reading and clearing in one call makes a request good for one guide: after a set to true, the
// first call returns true and the second returns false. Calling it when nothing is pending is
// harmless and returns false.
bool takePendingStudentDashboardGuide()
{
    // std::exchange stores false and hands back the earlier value. It works on the shared variable
    // because pendingGuideFlag returns a reference.
    return std::exchange(pendingGuideFlag(), false);
}
