/*
 * Turns a player state and the play progress into the model of a lesson overview: who the learner
 * is, a row of setup pills, and one step per chosen section with its text, stats and done flag.
 * lessonOverviewModel drives the rest: it resolves the chosen sections, fills the steps, then
 * hands the model to lessonOverviewApplyRules, which counts those steps and so has to come last.
 * Stats travel as label and value lines until lessonStatsList drops the blank ones. State and
 * progress are only read; the one thing kept between calls that changes results is the arcade hub
 * override.
 */
#include "features/lessons/player/lesson_overview_details.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/state/play_progress_state.h"
#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Doubles as a marker: lessonStatsList and lessonFormatPercent compare against this exact text, so
// a lookup that returned another placeholder would be shown as a real value.
const QString kOverviewNotAvailable = QStringLiteral("N/A");

// Trimmed, so a value of nothing but spaces counts as empty in the callers' isEmpty() tests.
QString overviewRecordText(const QVariantMap &record, const char *key)
{
    return textOf(record.value(QLatin1String(key))).trimmed();
}

// The text of an optional setting, or "N/A" when it is missing or blank.
QString overviewOrNotAvailable(const std::optional<QString> &value)
{
    // Only the test is trimmed; the value goes out as stored, and lessonStatsList trims it when
    // the line is built.
    return value && !value->trimmed().isEmpty() ? *value : kOverviewNotAvailable;
}

// Same blank test as overviewOrNotAvailable, but with the caller's own fallback. An unset
// perceptSpellingFile therefore gives "Current file: N/A" beside "Launch title: DA1".
QString overviewOr(const std::optional<QString> &value, const QString &fallback)
{
    return value && !value->trimmed().isEmpty() ? *value : fallback;
}

// Both lines are marked as kept, so they appear even when the state holds an empty language or
// level.
QList<LessonStatLine> overviewLanguageAndLevel(const LessonPlayerState &state)
{
    return {{QStringLiteral("Language"), state.language, true}, {QStringLiteral("Level"), state.level, true}};
}

// The keys are alternative names for one value, in order of preference: the first with usable text
// wins.
QString overviewRecord(const LessonPlayerState &state, std::initializer_list<const char *> keys)
{
    QStringList list;
    for (const char *key : keys)
        list.append(QString::fromLatin1(key));
    return lessonStatValue(state.student, list);
}

} // namespace

// Walks the keys in order and returns the first usable text. With "null" under the first key and "
// 80 " under the second, the result is "80"; with neither usable it is "N/A".
QString lessonStatValue(const QVariantMap &record, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = textOf(record.value(key)).trimmed();
        // The word "null" in any letter case counts as missing, so the search moves on to the next
        // key instead of showing it.
        if (!value.isEmpty() && value.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
            return value;
    }
    return kOverviewNotAvailable;
}

// A line without a real value is dropped unless it is marked as kept: "Prev file" with "N/A"
// disappears, while a kept "Current file" with "N/A" becomes "Current file: N/A". The order of the
// lines is preserved.
QStringList lessonStatsList(const QList<LessonStatLine> &lines)
{
    QStringList shown;
    for (const LessonStatLine &line : lines) {
        const QString value = line.value.trimmed();
        if (!line.kept && (value.isEmpty() || value == kOverviewNotAvailable))
            continue;
        shown.append(line.label + QStringLiteral(": ") + value);
    }
    return shown;
}

// Adds a percent sign to plain numbers and returns other text trimmed but otherwise unchanged:
// "85" gives "85%", "72.46" gives "72.5%", "7/10" stays. The number is not scaled, so "0.5"
// becomes "0.5%".
QString lessonFormatPercent(const QString &value)
{
    const QString text = value.trimmed();
    // Text that already ends in a percent sign is left alone, so formatting twice does not double
    // it. "N/A" must also pass unchanged for lessonStatsList to recognise it.
    if (text.isEmpty() || text == kOverviewNotAvailable || text.endsWith(QLatin1Char('%')))
        return text;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return text;
    if (number == std::floor(number))
        return QString::number(number, 'f', 0) + QLatin1Char('%');
    return QString::number(number, 'f', 1) + QLatin1Char('%');
}

// Takes the last non-empty part of a path, so "stories\a.txt" gives "a.txt" and "stories/" gives
// "stories". A path that is unset, blank or made only of separators gives no name.
std::optional<QString> lessonFileName(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    // Splits on slashes and backslashes alike, whatever platform the path came from; static, so
    // the pattern is built once.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]+"));
    const QStringList parts = path->trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    const QString name = parts.last().trimmed();
    // The last part can still be only spaces, as in "a/ /", and that counts as no name.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// The match is exact and case-sensitive; any mode other than "word" and "line", the empty one
// included, reads as "Full page".
QString lessonReadingModeLabel(const QString &mode)
{
    if (mode == QLatin1String("word"))
        return QStringLiteral("Word-by-word");
    if (mode == QLatin1String("line"))
        return QStringLiteral("Line-by-line");
    return QStringLiteral("Full page");
}

// Only the exact code "af-ZA" gives Afrikaans; every other value is labelled as South African
// English.
QString lessonNarrationLanguageLabel(const QString &language)
{
    return language == QLatin1String("af-ZA") ? QStringLiteral("Afrikaans") : QStringLiteral("English (South Africa)");
}

// Shared by the reading stats and the narration pill, for example "On • Afrikaans • 120 WPM".
QString lessonNarrationText(const LessonPlayerState &state)
{
    if (!state.narrationEnabled)
        return QStringLiteral("Off");
    // Chained arg() calls work here because the first value is one of two fixed labels. Free text
    // containing "%2" would be rewritten by the second call.
    return QStringLiteral("On • %1 • %2 WPM").arg(lessonNarrationLanguageLabel(state.narrationLanguage)).arg(state.preferredWpm);
}

// Splits on any run of whitespace and takes the first word; a missing or blank name gives
// "Explorer".
QString lessonFirstName(const QVariantMap &record)
{
    const QStringList words = overviewRecordText(record, "name").split(QRegularExpression(QStringLiteral("\\s+")),
                                                                       Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("Explorer") : words.first();
}

QList<LessonSection> lessonChosenSections(const LessonPlayerState &state)
{
    // An unset selection is passed as an invalid QVariant, which stays distinct from one that is
    // set but empty.
    const QVariant selection = state.lessonSections ? QVariant(*state.lessonSections) : QVariant();
    return resolveLessonSections(selection, state.ticketSelected);
}

// Each case collects the section's lines, and the shared lessonStatsList call at the end decides
// which remain. A third value of true keeps a line even when it has nothing to show.
QStringList lessonSectionStats(LessonSection section, const LessonPlayerState &state)
{
    const QString display = state.displayStory();
    const auto ms = [](int value) { return QStringLiteral("%1 ms").arg(value); };
    const auto wpm = [](int value) { return QStringLiteral("%1 WPM").arg(value); };
    // Used by the writing, spelling and practice sections, none of which keeps the line, so it
    // vanishes when there is no file.
    const QString splName = lessonFileName(state.splPath).value_or(kOverviewNotAvailable);
    QList<LessonStatLine> lines;
    switch (section) {
    case LessonSection::eyes:
        // Neither line is kept, so a record without these keys gives this section an empty list.
        lines = {{QStringLiteral("Program"), overviewRecord(state, {"online_eye_kinetics", "eye_kinetics_program"})},
                 {QStringLiteral("Last logged"), overviewRecord(state, {"eye_kinetics_last_date", "last_eye_kinetics_date"})}};
        break;
    case LessonSection::perceptReading:
        lines = overviewLanguageAndLevel(state);
        // With no perceptReadingStory, "Current file" shows "N/A" while "Launch title" falls back
        // to the display story.
        lines += {{QStringLiteral("Prev file"), overviewRecord(state, {"last_percep_reading", "percep_read_prev",
                                                                       "percept_read_prev", "prev_percept_reading_file"})},
                  {QStringLiteral("Current file"), overviewOrNotAvailable(state.perceptReadingStory), true},
                  {QStringLiteral("Launch title"), overviewOr(state.perceptReadingStory, display)},
                  {QStringLiteral("Speed"), wpm(state.perceptReadingWpm), true},
                  {QStringLiteral("Page mode"), QStringLiteral("Full page"), true},
                  {QStringLiteral("Last score"),
                   overviewRecord(state, {"last_percep_reading_score", "percept_reading_prev_score"})}};
        break;
    case LessonSection::perceptSpelling:
        lines = overviewLanguageAndLevel(state);
        lines += {{QStringLiteral("Prev file"),
                   overviewRecord(state, {"last_percep_spelling", "percept_spelling_prev", "prev_percept_spelling_file"})},
                  {QStringLiteral("Current file"), overviewOrNotAvailable(state.perceptSpellingFile), true},
                  {QStringLiteral("Launch title"), overviewOr(state.perceptSpellingFile, QStringLiteral("DA1"))},
                  {QStringLiteral("Flash"), ms(state.perceptSpellingMs), true},
                  {QStringLiteral("Last score"),
                   overviewRecord(state, {"last_percep_spelling_score", "percept_spelling_prev_score"})}};
        break;
    case LessonSection::writing:
        lines = overviewLanguageAndLevel(state);
        lines += {{QStringLiteral("Story words"), display, true},
                  {QStringLiteral("Word list"), splName},
                  {QStringLiteral("Reading story"), overviewOrNotAvailable(state.story), true},
                  {QStringLiteral("Last logged"), overviewRecord(state, {"write_words_last_date", "last_write_words_date"})}};
        break;
    case LessonSection::spelling:
        lines = overviewLanguageAndLevel(state);
        lines += {{QStringLiteral("Story"), display, true},
                  {QStringLiteral("Flash"), ms(state.spellingMs), true},
                  {QStringLiteral("SPL file"), splName},
                  {QStringLiteral("Last score"), overviewRecord(state, {"last_spelling_score", "spelling_prev_score"})}};
        break;
    case LessonSection::ticket:
        // All four lines are kept, and language and level are left out, so this section has the
        // same four labels for every state.
        lines = {{QStringLiteral("Enabled"), state.ticketSelected ? QStringLiteral("Yes") : QStringLiteral("No"), true},
                 {QStringLiteral("Group"), state.ticketGroup, true},
                 {QStringLiteral("Mode"), state.ticketMode, true},
                 {QStringLiteral("Flash"), ms(state.ticketSpeedMs), true}};
        break;
    case LessonSection::reading:
        lines = overviewLanguageAndLevel(state);
        // A missing comprehension score passes through lessonFormatPercent as "N/A", so the final
        // filter still removes its line.
        lines += {{QStringLiteral("Story"), display, true},
                  {QStringLiteral("Story slug"), overviewOrNotAvailable(state.story), true},
                  {QStringLiteral("TXT file"), lessonFileName(state.txtPath).value_or(kOverviewNotAvailable)},
                  {QStringLiteral("BGP file"), lessonFileName(state.bgpPath).value_or(kOverviewNotAvailable)},
                  {QStringLiteral("Mode"), lessonReadingModeLabel(state.readingMode), true},
                  {QStringLiteral("WPM"), wpm(state.readingWpm), true},
                  {QStringLiteral("Narration"), lessonNarrationText(state), true},
                  {QStringLiteral("Last reading score"), overviewRecord(state, {"last_reading_score", "reading_prev_score"})},
                  {QStringLiteral("Last comprehension"),
                   lessonFormatPercent(overviewRecord(state, {"last_comp_score", "comp_prev_score"}))}};
        break;
    case LessonSection::practice:
        lines = overviewLanguageAndLevel(state);
        lines += {{QStringLiteral("Speed"), ms(state.practiceSpellingMs), true},
                  {QStringLiteral("Story"), display, true},
                  {QStringLiteral("Word list"), splName}};
        break;
    case LessonSection::babe:
        lines = overviewLanguageAndLevel(state);
        lines += {{QStringLiteral("Prev file"),
                   overviewRecord(state, {"last_percep_spelling_adv", "percept_spelling_adv_prev", "prev_babe_file"})},
                  {QStringLiteral("Current file"), overviewOrNotAvailable(state.perceptSpellingAdvFile), true},
                  {QStringLiteral("Launch title"), overviewOr(state.perceptSpellingAdvFile, QStringLiteral("DA1"))},
                  {QStringLiteral("Flash"), ms(state.perceptSpellingAdvMs), true}};
        break;
    }
    return lessonStatsList(lines);
}

// The pill order is fixed here and does not follow the order of the chosen sections. The language
// and story pills are present whatever was chosen.
QList<LessonSetupPill> lessonSetupPills(const LessonPlayerState &state, const QList<LessonSection> &chosen)
{
    using Icon = LessonSetupPill::Icon;
    const bool reading = chosen.contains(LessonSection::reading);
    // The two-value arg() fills both places in one pass, so a percent sequence inside the language
    // is not replaced by the level.
    QList<LessonSetupPill> pills{{Icon::language, QStringLiteral("%1 • Level %2").arg(state.language, state.level)},
                                 {Icon::story, state.displayStory()}};
    if (reading) {
        pills.append({Icon::reading, QStringLiteral("Read %1 WPM").arg(state.readingWpm)});
        pills.append({Icon::mode, lessonReadingModeLabel(state.readingMode)});
    }
    if (chosen.contains(LessonSection::perceptReading))
        pills.append({Icon::perceptReading, QStringLiteral("Perc Read %1 WPM").arg(state.perceptReadingWpm)});
    if (chosen.contains(LessonSection::spelling))
        pills.append({Icon::spelling, QStringLiteral("Spell %1 ms").arg(state.spellingMs)});
    if (chosen.contains(LessonSection::perceptSpelling))
        pills.append({Icon::perceptSpelling, QStringLiteral("Perc Spell %1 ms").arg(state.perceptSpellingMs)});
    // Tested a second time so that narration comes after the perceptual and spelling pills instead
    // of next to the other reading pills.
    if (reading)
        pills.append({Icon::narration, QStringLiteral("Narration ") + lessonNarrationText(state)});
    if (chosen.contains(LessonSection::ticket))
        pills.append({Icon::ticket,
                      QStringLiteral("Ticket %1 • %2 • %3 ms").arg(state.ticketGroup, state.ticketMode).arg(state.ticketSpeedMs)});
    return pills;
}

LessonStepText lessonStepText(LessonSection section)
{
    const QString go = QStringLiteral("Let’s go");
    const QString adjust = QStringLiteral("Adjust & Start");
    // There is no default case, so a compiler with switch warnings on can point out a section
    // added without its text.
    switch (section) {
    case LessonSection::eyes:
        return {QStringLiteral("Eye Kinetics"), QStringLiteral("Warm up your eyes with this week’s activities."), go};
    case LessonSection::perceptReading:
        return {QStringLiteral("Perceptual Reading"), QStringLiteral("Spot it. Read it. Build your focus."), go};
    case LessonSection::perceptSpelling:
        return {QStringLiteral("Perceptual Spelling"), QStringLiteral("Catch the word, then type what you saw."), go};
    case LessonSection::writing:
        return {QStringLiteral("Write Words"), QStringLiteral("Grab your book and practise writing your words."), go};
    case LessonSection::spelling:
        return {QStringLiteral("Spelling"), QStringLiteral("A quick flash. A little memory. Your best spelling."), go};
    case LessonSection::ticket:
        return {QStringLiteral("Ticket Flash"), QStringLiteral("Watch the ticket and find the matching letter."), go};
    case LessonSection::reading:
        return {QStringLiteral("Reading & Comprehension"),
                QStringLiteral("Read your story, then show what you understood."), go};
    case LessonSection::practice:
        return {QStringLiteral("Practice Spelling"), QStringLiteral("Try your words again at your own practice speed."),
                adjust};
    case LessonSection::babe:
        return {QStringLiteral("B.A.B.E.s (Sight Words)"), QStringLiteral("Power up your instant word recognition."),
                adjust};
    }
    // Reached only by a value that matches no case; the step then has empty texts.
    return {};
}

LessonOverviewModel lessonOverviewModel(const LessonPlayerState &state, const PlayProgressState &progress)
{
    LessonOverviewModel model;
    const QString recordSlug = overviewRecordText(state.student, "slug");
    // The record's own slug comes first; the state's studentId stands in when it is blank.
    model.avatarKey = recordSlug.isEmpty() ? state.studentId : recordSlug;
    const QString avatar = overviewRecordText(state.student, "avatar");
    // A blank avatar leaves the model's field at its initial value instead of storing an empty
    // string.
    if (!avatar.isEmpty())
        model.avatar = avatar;
    model.name = overviewRecordText(state.student, "name");
    model.firstName = lessonFirstName(state.student);
    model.story = state.displayStory();
    model.subtitle = QStringLiteral("%1 • Level %2").arg(state.language, state.level);
    // Either a section launch or a finish in progress locks the model, which turns off both the
    // finish and arcade flags in lessonOverviewApplyRules.
    model.locked = state.launchingSection || state.finishing;
    model.finishing = state.finishing;
    model.rewardSlug = state.resolvedStudentSlug();
    model.sessionId = progress.sessionId();

    const QList<LessonSection> chosen = lessonChosenSections(state);
    const QList<bool> &done = progress.done();
    for (int place = 0; place < chosen.size(); ++place) {
        LessonOverviewStep step;
        step.section = chosen.at(place);
        // Progress is looked up by the section's own index, not by its place among the chosen
        // ones, while the number shown counts places from 1.
        step.progressIndex = lessonSectionProgressIndex(step.section);
        step.number = place + 1;
        // The size test must come first, because at() may not be called past the end; a section
        // beyond a short list counts as not done.
        step.completed = step.progressIndex < done.size() && done.at(step.progressIndex);
        // With fewer than nine entries the ticket step stays open, even if its index lies inside
        // the list and is set there.
        if (step.section == LessonSection::ticket && done.size() < 9)
            step.completed = false;
        step.text = lessonStepText(step.section);
        step.stats = lessonSectionStats(step.section, state);
        model.steps.append(step);
    }
    model.pills = lessonSetupPills(state, chosen);
    // Needs the finished steps and the locked flag, so it runs after both are filled in.
    lessonOverviewApplyRules(model, progress.lastXpEarned(), progress.questsCompletedToday());
    return model;
}

namespace {
// Returns a reference to one function-local value, created on first use, so the setter and the
// reader share it. Empty means no override.
std::optional<bool> &arcadeHubBuiltOverride()
{
    static std::optional<bool> s_built;
    return s_built;
}
} // namespace

// An override wins, whether true or false; otherwise the hub counts as built when ArcadeScreen is
// not a placeholder.
bool lessonArcadeHubBuilt()
{
    return arcadeHubBuiltOverride().value_or(!ArcadeScreen::isPlaceholder());
}

// The value stays for the rest of the process, so a test has to pass std::nullopt afterwards to
// return to the real answer.
void setLessonArcadeHubBuiltForTesting(std::optional<bool> built)
{
    arcadeHubBuiltOverride() = built;
}

// Derives the counts and flags from the steps and the locked flag alone, apart from the two
// progress numbers and the hub check. It resets the count first, so it can be run again after a
// step changes.
void lessonOverviewApplyRules(LessonOverviewModel &model, qint64 lastXpEarned, qint64 questsCompletedToday)
{
    model.total = int(model.steps.size());
    model.doneCount = 0;
    for (const LessonOverviewStep &step : model.steps) {
        if (step.completed)
            ++model.doneCount;
    }
    // Without the total check, an empty lesson would count as complete, since 0 equals 0.
    const bool allDone = model.total > 0 && model.doneCount == model.total;
    // Any one of the three conditions is enough, but the hub must also be built. With 2 of 3 steps
    // done, 180 XP unlocks it, while 179 XP and one quest do not.
    model.arcadeUnlocked = (allDone || lastXpEarned >= 180 || questsCompletedToday >= 2) && lessonArcadeHubBuilt();
    // One completed step is enough to finish; the whole lesson need not be done.
    model.finishEnabled = !model.locked && model.doneCount >= 1;
    // Kept apart from arcadeUnlocked, so a locked model still tells whether the arcade has been
    // earned.
    model.arcadeEnabled = !model.locked && model.arcadeUnlocked;
}
