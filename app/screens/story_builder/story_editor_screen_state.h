#pragma once

#include "kit/family/family_copy.h"

#include "features/records/stories/centre_story_question.h"
#include "features/records/stories/centre_story_repo.h"
#include "screens/story_builder/story_builder_save_result.h"
#include "screens/story_builder/story_editor_system.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Preferences;
class StoryEditorDialogs;

// What the story editor works with; tests pass their own.
struct StoryEditorServices
{
    CentreStoryRepo *repo = nullptr;     // the shared repository when null
    Preferences *preferences = nullptr;  // the app's preferences when null (session record)
    StoryEditorSystem system;
};

// One shipped source file of a built-in story: its kind ("TXT", "BGP" or "SPL") and catalogue path.
struct StoryEditorSourceFile
{
    QString kind;
    QString path;

    bool operator==(const StoryEditorSourceFile &) const = default;
};

// The story editor's draft and its work: the start-up load of a saved story, the form and pre-save
// checks, and the save through the centre story repository. The screen renders it and forwards
// input; it emits changed() after every change the screen shows.
class StoryEditorScreenState : public QObject
{
    Q_OBJECT
public:
    using Services = StoryEditorServices;

    StoryEditorScreenState(QString franchiseId, QString language, QString level, QString grade,
                           std::optional<CentreStoryMeta> meta, bool isBuiltInOverride, StoryEditorDialogs *dialogs,
                           Services services = {}, QObject *parent = nullptr);
    ~StoryEditorScreenState() override;

    // Whether the screen is still shown; work that waited checks it before it touches anything.
    void setMountedCheck(std::function<bool()> isMounted) { m_isMounted = std::move(isMounted); }

    // Starts the load of a saved story (with metadata) and, after the next turn of the event loop,
    // the built-in story options.
    void start();

    const QString &franchiseId() const { return m_franchiseId; }
    const std::optional<CentreStoryMeta> &meta() const { return m_meta; }

    const QString &name() const { return m_name; }
    const QString &grade() const { return m_grade; }
    const QString &storyText() const { return m_storyText; }
    const QString &spellingText() const { return m_spellingText; }
    const QString &changeSummary() const { return m_changeSummary; }
    const QString &language() const { return m_language; }
    const QString &level() const { return m_level; }
    bool isSaving() const { return m_isSaving; }
    bool isImporting() const { return m_isImporting; }
    bool isLoading() const { return m_isLoading; }
    // Set while the saved story could not be loaded: the form is not shown and nothing saves, so
    // the stored story is never replaced by an empty draft.
    bool loadFailed() const { return m_loadFailure.has_value(); }
    // "This story could not be loaded: <reason>"; empty while none failed.
    // The state's lines are English unless `copy` says otherwise.
    QString loadFailureText(const FamilyCopy &copy = FamilyCopy()) const;
    bool canSave() const { return !m_isSaving && !m_loadFailure && !m_isLoading; }
    // Loads the saved story again after a failed load.
    void retryLoad();
    bool isLoadingBuiltIns() const { return m_isLoadingBuiltIns; }
    bool isBuiltInOverride() const { return m_isBuiltInOverride; }
    const std::optional<QString> &sourceStorySlug() const { return m_sourceStorySlug; }
    const QStringList &builtInStoryOptions() const { return m_builtInStoryOptions; }
    const std::optional<QString> &selectedBuiltInStory() const { return m_selectedBuiltInStory; }
    const QList<CentreStoryQuestion> &questions() const { return m_questions; }

    // Messages of the last form validation; empty until a save starts.
    const QString &nameError() const { return m_nameError; }
    const QString &storyTextError() const { return m_storyTextError; }

    bool isEditingExistingStory() const { return m_meta.has_value(); }
    bool allowStorySetupSelection() const { return !m_meta.has_value(); }
    bool showBuiltInImportTools() const { return m_isBuiltInOverrideArgument || m_isBuiltInOverride; }
    bool isBuiltInSelectionMode() const { return showBuiltInImportTools() && !m_meta.has_value(); }
    QString levelLabel() const;
    static QString normalizeLanguage(const QString &value);

    // The story box line of an existing story and the status line of built-in selection mode.
    QString storyInfoText(const FamilyCopy &copy = FamilyCopy()) const;
    QString builtInStatusText(const FamilyCopy &copy = FamilyCopy()) const;
    QString overrideBannerText(const FamilyCopy &copy = FamilyCopy()) const;

    void setName(const QString &text);
    void setGrade(const QString &text);
    void setStoryText(const QString &text);
    void setSpellingText(const QString &text);
    void setChangeSummary(const QString &text);
    void setLanguage(const QString &language);
    void setLevel(const QString &level);
    // For the questions panel and the file import.
    void setQuestions(QList<CentreStoryQuestion> questions);
    void setImporting(bool importing);

    // Opens the question dialog: without an index it adds a question, with one it edits that
    // question. Completes when the dialog has closed.
    QCoro::Task<> editQuestion(std::optional<qsizetype> index = std::nullopt);
    void deleteQuestion(qsizetype index);

    QStringList normalizedSpellingWords() const;
    QStringList validateBeforeSave(const QString &storyText, const QStringList &spellingWords,
                                   const FamilyCopy &copy = FamilyCopy()) const;
    // The language of the page the state belongs to.
    FamilyCopy pageCopy() const;

    QCoro::Task<> loadExisting();

    // Picks TXT, SPL and BGP files and, once confirmed, puts the parts they hold into the draft.
    QCoro::Task<> importFiles();

    // Fills the built-in story picker for the current language and level. Only the newest of
    // overlapping loads sets the options.
    QCoro::Task<> loadBuiltInStoryOptions();
    void queueBuiltInStoryOptionsReload();
    // The picker's choice; it also becomes the story name.
    void selectBuiltInStory(const QString &name);
    // Loads the selected built-in story into the draft, which becomes an override of it.
    QCoro::Task<> importSelectedBuiltInStory();
    // The text at a catalogue path: a built-in asset ("assets/…"), else a file read as UTF-8.
    static QString readAssetOrFile(const QString &path);

    // The selected built-in story, else the story the draft overrides.
    std::optional<QString> currentBuiltInStory() const;
    QCoro::Task<QList<StoryEditorSourceFile>> currentBuiltInStoryFiles();
    // Asks the screen, through sourceFilesReady, to show the current story's source files.
    QCoro::Task<> showBuiltInSourceFiles();
    // An existing local file for a catalogue path, as an absolute path.
    std::optional<QString> resolveSourceFilePath(const QString &path) const;
    QCoro::Task<> openSourceFile(QString path);
    QCoro::Task<> revealSourceFile(QString path);
    void copySourceFilePath(const QString &path);
    QCoro::Task<> saveStory(bool requestSuperUserReview = false);
    void showEditorHelp();

Q_SIGNALS:
    void changed();
    // The text fields were replaced as a whole (a loaded story); the screen refills its fields.
    void draftReplaced();
    void messageRequested(const QString &message);
    void closeRequested(const StoryBuilderSaveResult &result);
    void sourceFilesReady(const QString &story, const QList<StoryEditorSourceFile> &files);

private:
    bool mounted() const { return !m_isMounted || m_isMounted(); }
    // The form fields: "Story Name" when shown, and the story text.
    bool validateForm();
    CentreStoryRepo &repo() const;
    QString newStorySlug() const;
    QCoro::Task<bool> slugIsTaken(QString slug) const;

    const QString m_franchiseId;
    const std::optional<CentreStoryMeta> m_meta;
    const bool m_isBuiltInOverrideArgument;
    StoryEditorDialogs *m_dialogs;
    Services m_services;
    std::function<bool()> m_isMounted;

    QString m_name;
    QString m_grade;
    QString m_storyText;
    QString m_spellingText;
    QString m_changeSummary;
    // The note box as the saved story filled it: unchanged, it is no editor note.
    QString m_loadedChangeSummary;
    QString m_language;
    QString m_level;
    bool m_isSaving = false;
    bool m_isImporting = false;
    bool m_isLoading = false;
    std::optional<QString> m_loadFailure;
    bool m_isLoadingBuiltIns = false;
    bool m_isBuiltInOverride = false;
    std::optional<QString> m_sourceStorySlug;
    QStringList m_builtInStoryOptions;
    std::optional<QString> m_selectedBuiltInStory;
    QList<CentreStoryQuestion> m_questions;
    QString m_nameError;
    QString m_storyTextError;
    quint64 m_optionsGeneration = 0;
};
