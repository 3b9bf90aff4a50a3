/*
 * Holds the draft of one story and carries out its loading, checking and saving, while the screen
 * only shows the result. Setters change the draft, and where the page has to be redrawn they emit
 * changed; a finished load also emits draftReplaced, so that the text fields are refilled. The
 * long tasks are coroutines that wait on the repository or on a dialog. After each wait they check
 * that the object still exists and its page is still mounted before they touch a member. The
 * loading, importing and saving flags keep these tasks from overlapping a save.
 */
#include "screens/story_builder/story_editor_screen_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "backend/session/session_storage.h"
#include "features/records/stories/bgp_writer.h"
#include "screens/story_builder/story_editor_dialogs.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWidget>

// A saved story's own data wins: with `meta` present, the language, level and grade arguments are
// ignored. Without it they seed an empty draft.
StoryEditorScreenState::StoryEditorScreenState(QString franchiseId, QString language, QString level, QString grade,
                                               std::optional<CentreStoryMeta> meta, bool isBuiltInOverride,
                                               StoryEditorDialogs *dialogs, Services services, QObject *parent)
    : QObject(parent),
      m_franchiseId(std::move(franchiseId)),
      m_meta(std::move(meta)),
      m_isBuiltInOverrideArgument(isBuiltInOverride),
      m_dialogs(dialogs),
      m_services(services)
{
    if (m_meta) {
        m_name = m_meta->name;
        m_grade = m_meta->grade;
        m_changeSummary = m_meta->changeSummary;
        m_language = normalizeLanguage(m_meta->language);
        m_level = m_meta->level;
        m_isBuiltInOverride = m_meta->isBuiltInOverride;
        m_sourceStorySlug = m_meta->sourceStorySlug;
    } else {
        m_grade = std::move(grade);
        m_language = normalizeLanguage(language);
        m_level = std::move(level);
    }
    // Remembers the note as it was loaded, so that saveStory() can tell a new note from the old
    // summary.
    m_loadedChangeSummary = m_changeSummary;
    m_services.system.fillDefaults(nullptr);
}

StoryEditorScreenState::~StoryEditorScreenState() = default;

// To be called once the owner has connected its signals, as loading may emit at once.
void StoryEditorScreenState::start()
{
    if (m_meta)
        ErrorZone::launch(loadExisting(), this);
    // Waits for the next turn of the event loop, after the caller has finished setting up. With
    // `this` as context the call is dropped if the state is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (mounted())
            ErrorZone::launch(loadBuiltInStoryOptions(), this);
    });
}

// A repository passed in through the services takes precedence; otherwise the shared instance is
// used.
CentreStoryRepo &StoryEditorScreenState::repo() const
{
    return m_services.repo ? *m_services.repo : CentreStoryRepo::instance();
}

QString StoryEditorScreenState::levelLabel() const
{
    return m_language.toLower() == QLatin1String("afrikaans") ? QStringLiteral("VLAK") : QStringLiteral("Level");
}

// Reduces any spelling to one of the two names used as keys here. "afr" and "AFRIKAANS" become
// "Afrikaans"; everything else, an empty value included, becomes "English".
QString StoryEditorScreenState::normalizeLanguage(const QString &value)
{
    return value.toLower().startsWith(QLatin1String("afr")) ? QStringLiteral("Afrikaans") : QStringLiteral("English");
}

// Names the story by the first that is available: the trimmed name, the selected built-in story,
// or a hint to load one.
QString StoryEditorScreenState::storyInfoText(const FamilyCopy &copy) const
{
    QString story = m_name.trimmed();
    if (story.isEmpty())
        story = m_selectedBuiltInStory.value_or(copy.text(QStringLiteral("Load a story first")));
    return copy.format(QStringLiteral("Story: {story}\nLanguage: {language}  •  Level: {level}"),
                       {{QStringLiteral("story"), story},
                        {QStringLiteral("language"), copy.text(m_language)},
                        {QStringLiteral("level"), m_level}});
}

QString StoryEditorScreenState::builtInStatusText(const FamilyCopy &copy) const
{
    const QString name = m_name.trimmed();
    if (!name.isEmpty())
        return copy.format(QStringLiteral("Loaded story: {name}"), {{QStringLiteral("name"), name}});
    return copy.format(QStringLiteral("Select language, {level}, and story from the dropdown below, then load the built-in files."),
                       {{QStringLiteral("level"), copy.text(levelLabel())}});
}

// Falls back to the draft's name when no source slug is known, so the sentence does not end up
// with a gap.
QString StoryEditorScreenState::overrideBannerText(const FamilyCopy &copy) const
{
    const QString source = m_sourceStorySlug.value_or(QString());
    return copy.format(QStringLiteral("Saving as a tracked institution override for {source}. This will be logged for "
                                      "super-user review."),
                       {{QStringLiteral("source"), source.isEmpty() ? m_name.trimmed() : source}});
}

// The early return stops the echo when the screen writes this same name into its field.
void StoryEditorScreenState::setName(const QString &text)
{
    if (text == m_name)
        return;
    m_name = text;
    Q_EMIT changed();
}

// Emits nothing, like the setters for the other text fields below except the name: the field
// already shows what was typed, and a redraw on each key would bring nothing new.
void StoryEditorScreenState::setGrade(const QString &text)
{
    m_grade = text;
}

void StoryEditorScreenState::setStoryText(const QString &text)
{
    m_storyText = text;
}

void StoryEditorScreenState::setSpellingText(const QString &text)
{
    m_spellingText = text;
}

void StoryEditorScreenState::setChangeSummary(const QString &text)
{
    m_changeSummary = text;
}

// Expects one of the two normalized names, as the language box supplies them. The list of built-in
// stories depends on the language, so it is reloaded if the import tools are showing.
void StoryEditorScreenState::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    if (showBuiltInImportTools())
        queueBuiltInStoryOptionsReload();
    Q_EMIT changed();
}

void StoryEditorScreenState::setLevel(const QString &level)
{
    if (level == m_level)
        return;
    m_level = level;
    if (showBuiltInImportTools())
        queueBuiltInStoryOptionsReload();
    Q_EMIT changed();
}

void StoryEditorScreenState::setQuestions(QList<CentreStoryQuestion> questions)
{
    m_questions = std::move(questions);
    Q_EMIT changed();
}

// Without an index the dialog starts empty and its result is appended; with a valid index that
// question is edited and replaced.
QCoro::Task<> StoryEditorScreenState::editQuestion(std::optional<qsizetype> index)
{
    std::optional<CentreStoryQuestion> current;
    if (index && *index >= 0 && *index < m_questions.size())
        current = m_questions.at(*index);
    // The object can be deleted while the dialog is open. The guarded pointer then becomes null,
    // and it has to be tested before mounted(), which would already use the object.
    QPointer<StoryEditorScreenState> self(this);
    const std::optional<CentreStoryQuestion> saved = co_await m_dialogs->editQuestion(current, index.has_value());
    if (!self || !mounted())
        co_return;
    if (saved) {
        // The list may have changed while the dialog was open: an index past its end appends.
        if (index && *index >= 0 && *index < m_questions.size())
            m_questions[*index] = *saved;
        else
            m_questions.append(*saved);
    }
    Q_EMIT changed();
}

// Ignores an index outside the list, such as one from a card drawn before the list became shorter.
void StoryEditorScreenState::deleteQuestion(qsizetype index)
{
    if (index < 0 || index >= m_questions.size())
        return;
    m_questions.removeAt(index);
    Q_EMIT changed();
}

void StoryEditorScreenState::setImporting(bool importing)
{
    if (importing == m_isImporting)
        return;
    m_isImporting = importing;
    Q_EMIT changed();
}

// One word per line, trimmed, with blank lines left out: " cat ", an empty line and "dog" give
// "cat" and "dog". Order and duplicates are kept, as validateBeforeSave() reports the duplicates.
QStringList StoryEditorScreenState::normalizedSpellingWords() const
{
    QStringList words;
    for (const QString &line : m_spellingText.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

// Takes the language from the screen that owns this state. Without a widget as parent the cast
// gives null.
FamilyCopy StoryEditorScreenState::pageCopy() const
{
    return FamilyCopy::of(qobject_cast<const QWidget *>(parent()));
}

// Collects every problem instead of stopping at the first, so the dialog can list them together.
// These are warnings that the user may override; the errors that stop a save come from
// validateForm().
QStringList StoryEditorScreenState::validateBeforeSave(const QString &storyText, const QStringList &spellingWords,
                                                       const FamilyCopy &copy) const
{
    QStringList messages;
    if (spellingWords.isEmpty())
        messages.append(copy.text(QStringLiteral("Add at least one spelling word.")));

    QSet<QString> seenWords;
    QStringList duplicates;
    // Words are compared without regard to case, but reported as typed and each spelling once:
    // "Cat", "cat", "cat" reports only "cat".
    for (const QString &word : spellingWords) {
        const QString key = word.toLower();
        if (seenWords.contains(key)) {
            if (!duplicates.contains(word))
                duplicates.append(word);
        } else {
            seenWords.insert(key);
        }
    }
    if (!duplicates.isEmpty()) {
        duplicates.sort(Qt::CaseSensitive);
        messages.append(copy.format(QStringLiteral("Remove duplicate spelling words: {words}"),
                                    {{QStringLiteral("words"), duplicates.join(QStringLiteral(", "))}}));
    }

    if (m_questions.isEmpty())
        messages.append(copy.text(QStringLiteral("Add at least one comprehension question.")));
    for (qsizetype i = 0; i < m_questions.size(); ++i) {
        const CentreStoryQuestion &question = m_questions.at(i);
        // Counts from 1 for the reader, so the question at index 0 is reported as number 1.
        const auto says = [&copy, i](const char *english) {
            return copy.format(QString::fromUtf8(english), {{QStringLiteral("number"), qint64(i + 1)}});
        };
        if (question.prompt.trimmed().isEmpty())
            messages.append(says("Question {number} is missing a prompt."));
        if (question.options.size() < 2)
            messages.append(says("Question {number} needs at least two options."));
        QSet<QString> seenOptions;
        for (const QString &option : question.options) {
            const QString key = option.trimmed().toLower();
            if (key.isEmpty()) {
                messages.append(says("Question {number} has a blank answer option."));
                // A blank option is reported each time and never counts as a duplicate, while the
                // first real duplicate ends the check of this question. "Yes", " yes " and a blank
                // give just the duplicate message; two blanks and "No" give two blank messages.
                continue;
            }
            if (seenOptions.contains(key)) {
                messages.append(says("Question {number} has duplicate answer options."));
                break;
            }
            seenOptions.insert(key);
        }
    }

    static const QRegularExpression repeatedSpaces(QStringLiteral(" {2,}"));
    // Three line ends in a row mean two empty lines. A single empty line between paragraphs
    // passes.
    static const QRegularExpression blankGaps(QStringLiteral("(\r?\n){3,}"));
    if (repeatedSpaces.match(storyText).hasMatch())
        messages.append(copy.text(QStringLiteral("Story text has repeated spaces. Clean spacing before saving.")));
    if (blankGaps.match(storyText).hasMatch())
        messages.append(copy.text(QStringLiteral("Story text has large blank gaps. Clean spacing before saving.")));
    return messages;
}

// Stores the errors for the page to show, and clears those that no longer apply. The name is
// required only where its field is shown, since an error on a hidden field could not be seen.
bool StoryEditorScreenState::validateForm()
{
    const bool nameShown = !isEditingExistingStory() && !isBuiltInSelectionMode();
    m_nameError = nameShown && m_name.trimmed().isEmpty() ? QStringLiteral("Name required") : QString();
    m_storyTextError = m_storyText.trimmed().isEmpty() ? QStringLiteral("Story text required") : QString();
    return m_nameError.isEmpty() && m_storyTextError.isEmpty();
}

// Reads the saved story and replaces the draft with it. A failure is kept in m_loadFailure, which
// brings up the failure page and blocks saving, so an unread story is not overwritten by an
// incomplete draft.
QCoro::Task<> StoryEditorScreenState::loadExisting()
{
    // Nothing to load for a new story, and a second call during a load returns without effect.
    if (!m_meta || m_isLoading)
        co_return;
    m_isLoading = true;
    m_loadFailure.reset();
    Q_EMIT changed();

    QPointer<StoryEditorScreenState> self(this);
    std::optional<CentreStoryLoad> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await repo().loadStory(m_franchiseId, m_language, m_level, m_meta->slug);
        // The repository can also report a failure by returning nothing, which is treated like an
        // exception.
        if (!loaded)
            failure = QStringLiteral("its files could not be read");
    } catch (const AppException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self || !mounted())
        co_return;
    if (failure) {
        // A blank message is replaced, so the failure page always has a reason to show.
        m_loadFailure = failure->trimmed().isEmpty() ? QStringLiteral("unknown error") : *failure;
    } else {
        m_language = normalizeLanguage(loaded->meta.language);
        m_level = loaded->meta.level;
        m_grade = loaded->meta.grade;
        m_storyText = loaded->storyText;
        // The reverse of normalizedSpellingWords(): the list becomes one word per line for the
        // text box.
        m_spellingText = loaded->spellingWords.join(u'\n');
        m_changeSummary = loaded->meta.changeSummary;
        m_loadedChangeSummary = m_changeSummary;
        m_isBuiltInOverride = loaded->meta.isBuiltInOverride;
        m_sourceStorySlug = loaded->meta.sourceStorySlug;
        m_questions = loaded->questions;
        // Tells the screen to refill its text fields, which the changed signal below does not do.
        Q_EMIT draftReplaced();
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QString StoryEditorScreenState::loadFailureText(const FamilyCopy &copy) const
{
    return m_loadFailure ? copy.format(QStringLiteral("This story could not be loaded: {reason}"),
                                       {{QStringLiteral("reason"), *m_loadFailure}})
                         : QString();
}

// Works only after a failed load. loadExisting() clears the failure when it begins, so a second
// click finds nothing to retry.
void StoryEditorScreenState::retryLoad()
{
    if (m_loadFailure)
        ErrorZone::launch(loadExisting(), this);
}

// An override takes its source's slug in upper case, so " abc01 " gives "ABC01". Any other new
// story gets one generated from franchise, level and name.
QString StoryEditorScreenState::newStorySlug() const
{
    const QString source = m_sourceStorySlug.value_or(QString()).trimmed();
    if (m_isBuiltInOverride && !source.isEmpty())
        return source.toUpper();
    return CentreStoryRepo::generateSlug(m_franchiseId, m_level, m_name);
}

// Takes the slug by value, because a coroutine's reference parameter could dangle once it has been
// suspended. Slugs are compared trimmed and without regard to case, among the stories of the
// current level.
QCoro::Task<bool> StoryEditorScreenState::slugIsTaken(QString slug) const
{
    // The cloud keeps one document per slug, so a story of the other language collides too.
    const QString wanted = slug.trimmed().toUpper();
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("Afrikaans")}) {
        const QList<CentreStoryMeta> stories = co_await repo().listStories(m_franchiseId, language, m_level);
        for (const CentreStoryMeta &story : stories) {
            if (story.slug.trimmed().toUpper() == wanted)
                co_return true;
        }
    }
    co_return false;
}

// Checks the form, lets the user decide on warnings and on replacing a story, then saves and asks
// the page to close. Each way out that leaves the page open must clear m_isSaving, or the guard
// below would refuse every later save.
QCoro::Task<> StoryEditorScreenState::saveStory(bool requestSuperUserReview)
{
    if (m_isImporting || m_isSaving || m_isLoading || m_loadFailure)
        co_return;
    const bool formValid = validateForm();
    // Emitted even if the form is invalid, so that the error labels appear or disappear.
    Q_EMIT changed();
    if (!formValid)
        co_return;
    // Set before the first wait, so a second click is turned away by the guard above.
    m_isSaving = true;
    Q_EMIT changed();

    QPointer<StoryEditorScreenState> self(this);
    std::optional<QString> failure;
    try {
        const QString slug = m_meta ? m_meta->slug : newStorySlug();
        CentreStoryMeta base;
        if (m_meta) {
            // Starts from the saved data, so whatever the changes below don't name is carried over
            // from it.
            base = *m_meta;
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            base.slug = slug;
            base.name = m_name.trimmed();
            base.language = m_language;
            base.level = m_level;
            base.grade = m_grade.trimmed();
            base.createdAt = now;
            base.updatedAt = now;
            base.sourceStorySlug = m_sourceStorySlug;
            base.isBuiltInOverride = m_isBuiltInOverride;
            base.reviewStatus = QStringLiteral("local_only");
        }
        CentreStoryMetaChanges changes;
        changes.name = m_name.trimmed();
        changes.language = m_language;
        changes.level = m_level;
        changes.grade = m_grade.trimmed();
        if (m_sourceStorySlug)
            changes.sourceStorySlug = m_sourceStorySlug;
        changes.isBuiltInOverride = m_isBuiltInOverride;
        CentreStoryMeta meta = base.copyWith(changes);

        // Copies taken before any dialog opens. The BGP text, the questions, the story and the
        // words then belong together, even if the draft changes during a wait.
        const QList<CentreStoryQuestion> questions = m_questions;
        const QString bgpText = BgpWriter::build(questions);
        const QString storyText = m_storyText;
        const QStringList spellingWords = normalizedSpellingWords();

        const QStringList problems = validateBeforeSave(storyText, spellingWords, pageCopy());
        if (!problems.isEmpty()) {
            if (!mounted())
                co_return;
            const ValidationDecision decision = co_await m_dialogs->confirmPreSave(problems);
            if (!self || !mounted())
                co_return;
            // Any answer other than saveAnyway, such as closing the dialog, leaves the draft open
            // for editing.
            if (decision != ValidationDecision::saveAnyway) {
                m_isSaving = false;
                Q_EMIT changed();
                co_return;
            }
        }

        // Only a wholly new story can collide by accident: a saved one already owns its slug, and
        // an override shares its source's.
        if (!m_meta && !m_isBuiltInOverride) {
            const bool taken = co_await slugIsTaken(meta.slug);
            if (!self || !mounted())
                co_return;
            if (taken) {
                const bool replace = co_await m_dialogs->confirmReplace(meta.name);
                if (!self || !mounted())
                    co_return;
                if (!replace) {
                    m_isSaving = false;
                    Q_EMIT changed();
                    co_return;
                }
            }
        }

        const SessionData session = co_await SessionStorage(m_services.preferences).read();
        if (!self || !mounted())
            co_return;
        CentreStoryMetaChanges words;
        words.spellingWords = spellingWords;
        meta = meta.copyWith(words);

        // The note box starts with the saved summary; only text the editor changed is a note.
        const QString note = m_changeSummary.trimmed();
        CentreStorySaveAudit audit;
        audit.editorId = session.userSlug;
        audit.editorName = session.displayName;
        audit.editorRole = session.role;
        // An untouched note is sent as empty. If "Fixed typos" was loaded and is still there,
        // perhaps with a space added, it doesn't count as a new note.
        audit.editorNote = note == m_loadedChangeSummary.trimmed() ? QString() : note;
        audit.sourceStorySlug = m_sourceStorySlug;
        audit.isBuiltInOverride = m_isBuiltInOverride;
        audit.requestSuperUserReview = requestSuperUserReview;

        co_await repo().saveStory(audit, bgpText, m_franchiseId, meta, questions, spellingWords, storyText);
        if (!self || !mounted())
            co_return;
        // Sent before the close request, while the page is still on the navigator that shows the
        // message.
        Q_EMIT messageRequested(pageCopy().format(requestSuperUserReview ? QStringLiteral("Saved and sent {name} to super user review.")
                                                                         : QStringLiteral("Saved {name}"),
                                                  {{QStringLiteral("name"), meta.name}}));
        // Carries the language and level that were saved, which the user may have changed since
        // opening the page.
        Q_EMIT closeRequested(StoryBuilderSaveResult{meta.language, meta.level});
    } catch (...) {
        // Turned into text here because the current exception is available only inside the
        // handler.
        failure = describeError(std::current_exception());
    }
    // On success the close request may already have taken the page away, and then there is nothing
    // left to update.
    if (!self || !mounted())
        co_return;
    // The page stays open with the draft intact, so the user can try again.
    if (failure)
        Q_EMIT messageRequested(pageCopy().format(QStringLiteral("Failed to save story: {reason}"), {{QStringLiteral("reason"), *failure}}));
    m_isSaving = false;
    Q_EMIT changed();
}

void StoryEditorScreenState::showEditorHelp()
{
    m_dialogs->showHelp();
}

#include "moc_story_editor_screen_state.cpp"
