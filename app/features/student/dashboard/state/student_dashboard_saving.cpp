/*
 * Turns each choice made on the student dashboard into a state change and, where the choice has a
 * stored key, a matching edit of the in-memory student record, then writes the result out through
 * asynchronous saves. The setters bring input into range and pass through patchStudent, which
 * publishes typed state and record together. The save coroutines build their maps from m_state,
 * hand them to SettingsRepository and report the outcome through applySaveStatus. Each of them
 * reads the slug first and stops when it is empty. As the controller may be destroyed while a save
 * is suspended, members are touched after an await only once a QPointer check has passed.
 */
#include "features/student/dashboard/state/student_dashboard_controller.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/root_scope.h"
#include "core/values/lesson_sections.h"
#include "data/database/learner_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/story_slugs.h"
#include "data/models/lesson_settings.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString withoutWhiteSpaceUpper(const QString &text)
{
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return QString(text).remove(whiteSpace).toUpper();
}

QString sectionsJson(const QStringList &ids)
{
    // Compact form keeps the stored text on one line: the ids a and b become ["a","b"], and an
    // empty list becomes [].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

qint64 wholePart(double value)
{
    // Cuts towards zero rather than rounding, so 1999.9 gives 1999. The ticket setter, the full
    // payload and the ticket save all go through here, which keeps their stored speeds equal.
    return static_cast<qint64>(std::trunc(value));
}


} // namespace

// Splits what was typed or picked into a slug for lookup and a trimmed label for display. When
// normalizeStorySlug finds no slug, the text itself becomes one: " My Tale " would then give the
// slug MYTALE and the label "My Tale". Blank input returns an empty pair, which callers have to
// test for.
StorySelectionResult parseStorySelection(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString slug = normalizeStorySlug(trimmed);
    if (slug.isEmpty())
        slug = withoutWhiteSpaceUpper(trimmed);
    return {slug, trimmed};
}

// Common path of the setters that also alter the record. The new record is made from the current
// one plus recordChanges and placed in the same change set as the typed fields, so both leave in a
// single publishChanges call. Whatever the caller put in changes.student is overwritten here.
void StudentDashboardController::patchStudent(StudentDashboardState::Changes changes, const QVariantMap &recordChanges)
{
    changes.student = updateStudentFields(m_state.student, recordChanges);
    publishChanges(changes);
}

void StudentDashboardController::setLanguage(const QString &language)
{
    StudentDashboardState::Changes c;
    c.selectedLanguage = language;
    // A new language starts again at level 1, in the state and in the record alike.
    c.selectedLevel = QStringLiteral("1");
    patchStudent(c, {{QStringLiteral("learning_language"), language},
                     {QStringLiteral("online_level"), QStringLiteral("1")},
                     {QStringLiteral("online_story"), QVariant()},
                     {QStringLiteral("online_percep_reading"), QVariant()},
                     {QStringLiteral("online_percep_spelling"), QVariant()},
                     {QStringLiteral("online_percep_spelling_adv"), QVariant()}});
}

void StudentDashboardController::setLevel(const QString &level)
{
    StudentDashboardState::Changes c;
    c.selectedLevel = level;
    patchStudent(c, {{QStringLiteral("online_level"), level}});
}

void StudentDashboardController::setStorySelection(const std::optional<QString> &story, const std::optional<QString> &txt,
                                                   const std::optional<QString> &spl, const std::optional<QString> &bgp,
                                                   const std::optional<QString> &label)
{
    // Without a label of its own the story name is shown, the same fallback fromStudent applies
    // when it loads a record.
    const std::optional<QString> shownLabel = label ? label : story;
    StudentDashboardState::Changes c;
    c.selectedStory = story;
    c.selectedStoryLabel = shownLabel;
    c.selectedTxt = txt;
    c.selectedSpl = spl;
    // The label takes no part in this test. Once the flag is set, copyWith resets the label
    // together with the other four fields, even if a label was passed.
    c.selectedBgp = bgp;
    // Choosing another level clears the story with four absent values; each absent one is emptied.
    c.clearStorySelection = !story && !txt && !spl && !bgp;
    // Keeps "no story" distinct from "empty story" in the record: an absent optional becomes a
    // null QVariant, while an empty string stays a string.
    const auto stored = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    patchStudent(c, {{QStringLiteral("online_story"), stored(story)}, {QStringLiteral("online_story_label"), stored(shownLabel)}});
}

// Accepts either a label or a code. The input is reduced to a code first and the label is then
// derived from that code, so the two state fields cannot disagree whichever form came in.
void StudentDashboardController::setReadingModeLabel(const QString &labelOrCode)
{
    const QString code = codeFromDisplay(labelOrCode);
    StudentDashboardState::Changes c;
    c.readingModeCode = code;
    c.readingModeLabel = displayFromCode(code);
    // One mode serves both kinds of reading, so the same code goes under both keys;
    // buildUpdatePayload repeats this.
    patchStudent(c, {{QStringLiteral("online_reading_method"), code}, {QStringLiteral("online_percep_reading_method"), code}});
}

void StudentDashboardController::setReadingWpm(int wpm)
{
    // The limits match those fromStudent uses for this key, so a value set here reads back
    // unchanged: 1200 becomes 1000 and -5 becomes 0.
    const int clamped = std::clamp(wpm, 0, 1000);
    StudentDashboardState::Changes c;
    c.selectedReadingWpm = clamped;
    // A speed of 0 means no pace is set, and a paced mode needs one; the mode therefore drops to
    // full, as it does in fromStudent when the pace ends up as 0.
    if (clamped == 0) {
        c.readingModeCode = QStringLiteral("full");
        c.readingModeLabel = QStringLiteral("Full");
    }
    patchStudent(c, {{QStringLiteral("online_reading_speed"), QString::number(clamped)}});
}

void StudentDashboardController::setSpellingFlashSpeed(int ms)
{
    // The floor is 10 and not 0, so a flash speed of 0 is raised to 10 and never reaches the state
    // or the record.
    const int clamped = std::clamp(ms, 10, 2500);
    StudentDashboardState::Changes c;
    c.spellingFlashSpeedMs = clamped;
    patchStudent(c, {{QStringLiteral("online_spelling_speed"), QString::number(clamped)}});
}

void StudentDashboardController::setPerceptWpm(int wpm)
{
    // Has the same 0 to 1000 range as the reading speed, but 0 leaves the reading mode alone here.
    const int clamped = std::clamp(wpm, 0, 1000);
    StudentDashboardState::Changes c;
    c.selectedPerceptWpm = clamped;
    patchStudent(c, {{QStringLiteral("online_percep_reading_speed"), QString::number(clamped)}});
}

void StudentDashboardController::setPerceptReadingStory(const QString &file)
{
    StudentDashboardState::Changes c;
    c.selectedPerceptReadingStory = file;
    patchStudent(c, {{QStringLiteral("online_percep_reading"), file}});
}

void StudentDashboardController::setPerceptSpellingStory(const QString &file)
{
    StudentDashboardState::Changes c;
    c.selectedPerceptSpellingStory = file;
    patchStudent(c, {{QStringLiteral("online_percep_spelling"), file}});
}

void StudentDashboardController::setPerceptSpellingMs(double ms)
{
    // NaN has no order, so it must not reach std::clamp. Infinity is turned away by the same test,
    // which means it keeps the current speed instead of becoming 2500.
    const double clamped = std::isfinite(ms) ? std::clamp(ms, 10.0, 2500.0) : m_state.perceptSpellingMs;
    StudentDashboardState::Changes c;
    c.perceptSpellingMs = clamped;
    patchStudent(c, {{QStringLiteral("online_percep_spelling_speed"), realNumberText(clamped)}});
}

// Published as state only, with no record key behind it. When a record is loaded, fromStudent
// works the group out again from the perception spelling file.
void StudentDashboardController::setPerceptGroup(const QString &group)
{
    StudentDashboardState::Changes c;
    c.perceptGroup = group;
    publishChanges(c);
}

// Lives in the state only, like the group, and is likewise derived anew from the spelling file on
// load.
void StudentDashboardController::setPerceptCategory(const QString &category)
{
    StudentDashboardState::Changes c;
    c.perceptCategory = category;
    publishChanges(c);
}

void StudentDashboardController::setAdvPerceptStory(const QString &file)
{
    StudentDashboardState::Changes c;
    c.selectedPerceptSpellingAdvStory = file;
    patchStudent(c, {{QStringLiteral("online_percep_spelling_adv"), file}});
}

void StudentDashboardController::setAdvPerceptSpeed(int ms)
{
    // Same bounds as wholeSetting is given for this key on load, so 5 is held as 10 and 4000 as
    // 2500.
    const int clamped = std::clamp(ms, 10, 2500);
    StudentDashboardState::Changes c;
    c.advSpellingFlashSpeedMs = clamped;
    patchStudent(c, {{QStringLiteral("online_percep_spelling_adv_speed"), QString::number(clamped)}});
}

void StudentDashboardController::setTicketGroup(const QString &group)
{
    // Normalised before either copy is made, so state and record hold the same text: "Group 9" is
    // kept as "6" in both.
    const QString normalized = StudentDashboardState::normalizeTicketGroup(group);
    StudentDashboardState::Changes c;
    c.selectedTicketGroup = normalized;
    patchStudent(c, {{QStringLiteral("online_ticket_group"), normalized}});
}

void StudentDashboardController::setTicketSpeed(double ms)
{
    // A speed that is not finite keeps the current one, since std::clamp cannot place NaN.
    const double clamped = std::isfinite(ms) ? std::clamp(ms, 10.0, 2500.0) : m_state.ticketSpeedMs;
    StudentDashboardState::Changes c;
    c.ticketSpeedMs = clamped;
    // The state keeps the fraction while the record gets whole milliseconds: 1250.7 stays 1250.7
    // in the state and is written as "1250".
    patchStudent(c, {{QStringLiteral("online_ticket_speed"), QString::number(wholePart(clamped))}});
}

void StudentDashboardController::setTicketMode(const QString &mode)
{
    // Reduces free text to "pictures" or "words", the two values the rest of the code has to
    // handle.
    const QString normalized = StudentDashboardState::normalizeTicketMode(mode);
    StudentDashboardState::Changes c;
    c.selectedTicketMode = normalized;
    patchStudent(c, {{QStringLiteral("online_ticket_type"), normalized}});
}

// Differs from the other setters in that the student record is not touched. The level is published
// at once and then stored as a selected file row, for which both a level and a student slug are
// needed; an empty level changes the state but writes no row.
void StudentDashboardController::setHangmanLevel(const QString &level)
{
    StudentDashboardState::Changes c;
    c.selectedHangmanLevel = level;
    publishChanges(c);
    const QString studentSlug = slug();
    if (!level.isEmpty() && !studentSlug.isEmpty())
        ErrorZone::launch(SelectedFileRows::upsertSelectedFile(QStringLiteral("hangman_settings"), level,
                                                                  m_state.selectedLanguage, studentSlug));
}

void StudentDashboardController::setLessonSections(const QVariant &sections)
{
    // Sections that cannot be parsed leave both record entries as they were, rather than emptying
    // the list.
    const std::optional<QStringList> ids = parseLessonSections(sections);
    if (!ids)
        return;
    // The ticket flag is derived from the list and written with it, so the two stay in step: a
    // list holding "ticket" stores 1, one without it stores 0. No typed state field mirrors them,
    // hence the empty change set.
    patchStudent({}, {{QStringLiteral("online_lesson_sections"), sectionsJson(*ids)},
                      {QStringLiteral("online_ticket_selected"), ids->contains(QStringLiteral("ticket")) ? 1 : 0}});
}

// Collects the full set of columns for one save without changing anything. Choices come from the
// typed state, while name, centre, grade, ticket flag and lesson sections have no state field and
// are taken from the record. Optional columns are left out when they have no value, so that the
// save carries no blank for them.
QVariantMap StudentDashboardController::buildUpdatePayload(const QString &name) const
{
    const StudentDashboardState &s = m_state;
    const QVariantMap &record = s.student;
    QVariantMap payload;

    QString storedName = name.trimmed();
    // The given name wins, then the name in the record; "New Student" is used only when the record
    // has none or a null one.
    if (storedName.isEmpty())
        storedName = dashboard_values::textOf(record, QStringLiteral("name")).value_or(QStringLiteral("New Student"));
    payload.insert(QStringLiteral("name"), storedName);
    // A record handed over without its centre must not clear the centre of the stored row.
    if (const QVariant franchise = record.value(QStringLiteral("franchise_id")); franchise.isValid() && !franchise.isNull())
        payload.insert(QStringLiteral("franchise_id"), franchise);
    // The language is written under two keys and has to be the same in both.
    payload.insert(QStringLiteral("learning_language"), s.selectedLanguage);
    payload.insert(QStringLiteral("online_language"), s.selectedLanguage);
    payload.insert(QStringLiteral("online_level"), s.selectedLevel);
    if (const QVariant grade = record.value(QStringLiteral("school_grade")); grade.isValid() && !grade.isNull())
        payload.insert(QStringLiteral("school_grade"), grade);

    // The story falls back to the label, then to "Story 1". With no story and the label " My Tale
    // ", the label is stored as "My Tale" and the slug is made from that text. With a story but no
    // label, the trimmed story doubles as the label. With neither, both come from "Story 1", so
    // the two columns are never blank.
    QString story = s.selectedStory.value_or(QString()).trimmed();
    QString label = s.selectedStoryLabel.value_or(QString()).trimmed();
    if (story.isEmpty())
        story = label;
    const StorySelectionResult selection = parseStorySelection(story.isEmpty() ? QStringLiteral("Story 1") : story);
    if (label.isEmpty())
        label = selection.labelToStore.isEmpty() ? QStringLiteral("Story 1") : selection.labelToStore;
    QString storedStory = selection.slugToStore;
    if (storedStory.isEmpty())
        storedStory = normalizeStorySlug(label);
    if (storedStory.isEmpty())
        storedStory = withoutWhiteSpaceUpper(label);
    payload.insert(QStringLiteral("online_story"), storedStory);
    payload.insert(QStringLiteral("online_story_label"), label);

    payload.insert(QStringLiteral("online_reading_speed"), QString::number(s.selectedReadingWpm));
    payload.insert(QStringLiteral("online_reading_method"), s.readingModeCode);
    payload.insert(QStringLiteral("online_spelling_speed"), QString::number(s.spellingFlashSpeedMs));
    payload.insert(QStringLiteral("online_percep_reading"), s.selectedPerceptReadingStory);
    payload.insert(QStringLiteral("online_percep_reading_speed"), QString::number(s.selectedPerceptWpm));
    payload.insert(QStringLiteral("online_percep_reading_method"), s.readingModeCode);
    // No choice is sent as empty text rather than left out, so a file cleared on the dashboard
    // also replaces the one stored before.
    payload.insert(QStringLiteral("online_percep_spelling"), s.selectedPerceptSpellingStory.value_or(QString()));
    // Rounded to the nearest whole millisecond, unlike the ticket speed below, which is cut: 250.6
    // is sent as "251" here, but as "250" for the ticket.
    payload.insert(QStringLiteral("online_percep_spelling_speed"), QString::number(std::llround(s.perceptSpellingMs)));
    payload.insert(QStringLiteral("online_percep_spelling_adv"), s.selectedPerceptSpellingAdvStory.value_or(QString()));
    payload.insert(QStringLiteral("online_percep_spelling_adv_speed"), QString::number(s.advSpellingFlashSpeedMs));
    payload.insert(QStringLiteral("online_ticket_group"), s.selectedTicketGroup);
    payload.insert(QStringLiteral("online_ticket_speed"), QString::number(wholePart(s.ticketSpeedMs)));
    payload.insert(QStringLiteral("online_ticket_type"), s.selectedTicketMode);
    payload.insert(QStringLiteral("online_ticket_selected"),
                   dashboard_values::textOf(record, QStringLiteral("online_ticket_selected")).value_or(QStringLiteral("0")));
    // An unreadable list is left out of the payload, and a readable one is written again in the
    // compact form setLessonSections uses.
    if (const auto ids = parseLessonSections(record.value(QStringLiteral("online_lesson_sections"))))
        payload.insert(QStringLiteral("online_lesson_sections"), sectionsJson(*ids));
    return payload;
}

// Derives the settings that accompany a learner row from the record as it will look once the
// payload is applied, not as it is now. Passing the same payload to both arguments of
// saveStudentChange is what keeps row and settings in agreement.
QVariantMap StudentDashboardController::buildIdentitySettingsFromPayload(const QVariantMap &payload) const
{
    QVariantMap settings{{QStringLiteral("name"), payload.value(QStringLiteral("name"))}};
    if (const QVariant grade = payload.value(QStringLiteral("school_grade")); grade.isValid() && !grade.isNull())
        settings.insert(QStringLiteral("school_grade"), grade);
    // Works on an updated copy; m_state.student itself is patched only after the save has
    // succeeded.
    const QVariantMap lesson = lessonSettingsFromStudent(updateStudentFields(m_state.student, payload));
    for (auto it = lesson.cbegin(); it != lesson.cend(); ++it)
        settings.insert(it.key(), it.value());
    return settings;
}

// Reads a whole number from a loosely typed value, or returns nothing for null, unreadable or
// out-of-range input. Integers pass through unchanged, and other numbers are rounded with halves
// going away from zero: 2.5 gives 3 and -2.5 gives -3. Text is tried as an integer before it is
// tried as a real, since a large integer could lose digits on its way through double.
std::optional<qint64> StudentDashboardController::toInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isIntegerVariant(value))
        return value.toLongLong();
    const auto rounded = [](double real) -> std::optional<qint64> {
        // Converting a double beyond the range of qint64 is undefined, and that range ends near
        // 9.22e18; the limit stays just below it.
        if (!std::isfinite(real) || std::fabs(real) > 9.0e18)
            return std::nullopt;
        return static_cast<qint64>(std::round(real));
    };
    if (isNumberVariant(value))
        return rounded(value.toDouble());
    const QString text = textOf(value).trimmed();
    if (const auto whole = dashboard_values::wholeNumber(text))
        return whole;
    if (const auto real = dashboard_values::realNumber(text))
        return rounded(*real);
    return std::nullopt;
}

// Turns the result of a finished save into the status fields. It runs only after saveStudentChange
// has returned without throwing, which is why local settings count as available even when the sync
// did not happen.
void StudentDashboardController::applySaveStatus(const SettingsSaveResult &result)
{
    StudentDashboardState::Changes c;
    c.settingsSource = result.synced ? QStringLiteral("gateway") : QStringLiteral("local");
    c.localSettingsAvailable = true;
    c.firestoreSettingsAvailable = false;
    c.gatewaySettingsAvailable = result.synced;
    c.settingsCloudFailureReason = result.failureReason;
    // An absent change means "keep" in copyWith, so an old failure reason needs this flag to
    // disappear after a synced save.
    c.clearSettingsCloudFailureReason = result.synced;
    publishChanges(c);
}

// Full save: store, patch the record in memory, reload it from the database, then invalidate the
// student list. The name is taken by value because the coroutine frame must own it across
// suspensions. isSaving goes up before the first await and comes down on success and on failure
// alike, provided the controller still exists.
QCoro::Task<SaveSettingsResult> StudentDashboardController::saveSettings(QString name)
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return SaveSettingsResult{false};
    // Built before the first await, so edits made while the save is running do not alter these
    // values.
    const QVariantMap payload = buildUpdatePayload(name);
    StudentDashboardState::Changes saving;
    saving.isSaving = true;
    publishChanges(saving);

    const QPointer<StudentDashboardController> self(this);
    QString error;
    try {
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Saving online program for %1 story=%2 label=%3")
                                                    .arg(studentSlug, payload.value(QStringLiteral("online_story")).toString(),
                                                         payload.value(QStringLiteral("online_story_label")).toString());
        // The advanced file row goes first, and an exception from it jumps to the catch block, so
        // the learner row is then not written.
        const QString advFile = m_state.selectedPerceptSpellingAdvStory.value_or(QString());
        if (!advFile.isEmpty()) {
            co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), advFile, m_state.selectedLanguage, studentSlug,
                                           m_state.advSpellingFlashSpeedMs);
            if (!self)
                co_return SaveSettingsResult{false};
        }
        // The learner row, its settings and their outbox row are stored as one change.
        const SettingsSaveResult result = co_await SettingsRepository::instance().saveStudentChange(
            studentSlug, payload, buildIdentitySettingsFromPayload(payload), m_state.student, true);
        // The controller may have been destroyed during the await. m_state and every member call
        // below depend on this check, which has to follow each await in turn.
        if (!self)
            co_return SaveSettingsResult{false};
        // Done only now, so that a failed save leaves the record in memory as it was.
        patchStudent({}, payload);
        co_await LearnerRows::debugDumpStudent(studentSlug);
        if (!self)
            co_return SaveSettingsResult{false};
        applySaveStatus(result);
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("cloud/local student settings only slug=%1").arg(studentSlug);
        co_await refreshStudentFromDb();
        if (!self)
            co_return SaveSettingsResult{false};
        // There may be no current scope, in which case there is no list to invalidate. This
        // follows the reload, so the controller's own record is refreshed first.
        if (RootScope *scope = RootScope::current())
            scope->studentsProvider().invalidate();
        qCInfo(lcStudentDashboard).noquote()
            << QStringLiteral("Reloaded %1 after saving online program settings.").arg(studentSlug);
        StudentDashboardState::Changes done;
        done.isSaving = false;
        publishChanges(done);
        co_return SaveSettingsResult{true};
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentDashboard).noquote() << QStringLiteral("Failed to save settings for %1: %2").arg(studentSlug, error);
    // An exception can also arrive after the controller has gone, so the flag is reset only if it
    // still exists.
    if (self) {
        StudentDashboardState::Changes done;
        done.isSaving = false;
        publishChanges(done);
    }
    co_return SaveSettingsResult{false};
}

// Shorter form of saveSettings with the same payload, guards and isSaving handling. It neither
// reloads the record from the database nor invalidates the student list, so what the dashboard
// shows afterwards rests on the patched record alone. It also passes false as the last argument of
// saveStudentChange, where the full save passes true.
QCoro::Task<bool> StudentDashboardController::saveSettingsQuick(QString name)
{
    const QString studentSlug = slug();
    if (studentSlug.isEmpty())
        co_return false;
    const QVariantMap payload = buildUpdatePayload(name);
    StudentDashboardState::Changes saving;
    saving.isSaving = true;
    publishChanges(saving);

    const QPointer<StudentDashboardController> self(this);
    QString error;
    try {
        const QString advFile = m_state.selectedPerceptSpellingAdvStory.value_or(QString());
        if (!advFile.isEmpty()) {
            co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), advFile, m_state.selectedLanguage, studentSlug,
                                           m_state.advSpellingFlashSpeedMs);
            if (!self)
                co_return false;
        }
        const SettingsSaveResult result = co_await SettingsRepository::instance().saveStudentChange(
            studentSlug, payload, buildIdentitySettingsFromPayload(payload), m_state.student, false);
        if (!self)
            co_return false;
        // With no reload to follow, this patch is what brings the record in memory up to the
        // stored values.
        patchStudent({}, payload);
        applySaveStatus(result);
        StudentDashboardState::Changes done;
        done.isSaving = false;
        publishChanges(done);
        co_return true;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentDashboard).noquote() << QStringLiteral("Failed quick-save settings for %1: %2").arg(studentSlug, error);
    if (self) {
        StudentDashboardState::Changes done;
        done.isSaving = false;
        publishChanges(done);
    }
    co_return false;
}

// Stores just the ticket choices, without isSaving and without a result for the caller. The record
// itself is not patched, because the ticket setters have already put group, speed and mode into
// it.
QCoro::Task<> StudentDashboardController::saveTicketSettings()
{
    const QString studentSlug = slug();
    const QString group = m_state.selectedTicketGroup;
    if (studentSlug.isEmpty() || group.isEmpty())
        co_return;
    const QPointer<StudentDashboardController> self(this);
    try {
        // Copied into locals before the await, so the learner row, the settings and the later file
        // row all carry the same values even if a setter runs in between.
        const qint64 speed = wholePart(m_state.ticketSpeedMs);
        const QString mode = m_state.selectedTicketMode;
        const QVariant selected = m_state.student.value(QStringLiteral("online_ticket_selected"));
        const QString selectedText = selected.isValid() && !selected.isNull() ? textOf(selected) : QStringLiteral("0");
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("saveTicketSettings slug=%1 group=%2 speed=%3 mode=%4 selected=%5")
                                                    .arg(studentSlug, group)
                                                    .arg(speed)
                                                    .arg(mode, textOf(selected));
        // Two shapes of the same choices: the learner columns hold text, the settings hold a
        // number for the speed. A speed of 1500 is "1500" here and 1500 below.
        const QVariantMap fields{{QStringLiteral("online_ticket_group"), group},
                                 {QStringLiteral("online_ticket_speed"), QString::number(speed)},
                                 {QStringLiteral("online_ticket_type"), mode},
                                 {QStringLiteral("online_ticket_selected"), selectedText}};
        QVariantMap settings{{QStringLiteral("ticketGroup"), group},
                             {QStringLiteral("ticketSpeedMs"), speed},
                             {QStringLiteral("ticketType"), mode},
                             {QStringLiteral("ticketMode"), mode}};
        // A missing flag differs between the two maps: the column gets "0", while the setting is
        // present with a null value.
        if (const auto ticketSelected = toInt(selected))
            settings.insert(QStringLiteral("ticketSelected"), *ticketSelected);
        else
            settings.insert(QStringLiteral("ticketSelected"), QVariant());
        const SettingsSaveResult result
            = co_await SettingsRepository::instance().saveStudentChange(studentSlug, fields, settings, m_state.student, true);
        if (!self)
            co_return;
        applySaveStatus(result);
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("cloud/local ticket settings only slug=%1").arg(studentSlug);
        // Runs last, after the status has been published, so a failure here leaves the reported
        // save status standing. The narrowing to int is harmless, as the speed is held between 10
        // and 2500.
        co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("ticket_settings"), group, m_state.selectedLanguage, studentSlug, int(speed));
    } catch (...) {
        // The model shows the last status it reached.
    }
}

// Stores the chosen advanced spelling file and its speed alone, and does nothing until a file has
// been chosen. As in the ticket save, the repository write comes first and the selected file row
// second, with the status published in between.
QCoro::Task<> StudentDashboardController::persistAdvPercepSelection()
{
    const QString studentSlug = slug();
    const QString file = m_state.selectedPerceptSpellingAdvStory.value_or(QString());
    if (studentSlug.isEmpty() || file.isEmpty())
        co_return;
    const QPointer<StudentDashboardController> self(this);
    try {
        // Held in a local so that both maps and the file row get one speed, whatever is set during
        // the await.
        const int speed = m_state.advSpellingFlashSpeedMs;
        const SettingsSaveResult result = co_await SettingsRepository::instance().saveStudentChange(
            studentSlug,
            {{QStringLiteral("online_percep_spelling_adv"), file},
             {QStringLiteral("online_percep_spelling_adv_speed"), QString::number(speed)}},
            {{QStringLiteral("percepSpellingAdvFile"), file}, {QStringLiteral("percepSpellingAdvSpeedMs"), speed}},
            m_state.student, true);
        if (!self)
            co_return;
        applySaveStatus(result);
        co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), file, m_state.selectedLanguage, studentSlug, speed);
    } catch (...) {
        // The model shows the last status it reached.
    }
}
