#pragma once

#include "features/records/stories/centre_story_repo.h"
#include "screens/story_builder/story_editor_screen_state.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StoryEditorDialogs;

struct StoryEditorScreenOptions
{
    StoryEditorServices services;
    // The real dialogs over the screen when null.
    std::shared_ptr<StoryEditorDialogs> dialogs;
};

// The page on which centre staff write a new story or edit a saved one. Pushed on the navigator,
// it completes with a StoryBuilderSaveResult after a save and with nothing when left by "back".
class StoryEditorScreen : public QWidget
{
    Q_OBJECT
public:
    using Options = StoryEditorScreenOptions;

    StoryEditorScreen(QString franchiseId, QString language, QString level, QString grade,
                      std::optional<CentreStoryMeta> meta, bool isBuiltInOverride, Options options = {},
                      QWidget *parent = nullptr);
    ~StoryEditorScreen() override;

    StoryEditorScreenState *state() const { return m_state; }

    // Where the later panels go: the built-in story picker and "Undo Changes" in the setup panel,
    // the comprehension questions between the content panel and the save button.
    QVBoxLayout *builtInPickerSlot() const { return m_builtInPickerSlot; }
    QVBoxLayout *undoChangesSlot() const { return m_undoChangesSlot; }
    QVBoxLayout *questionsPanelSlot() const { return m_questionsPanelSlot; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void showTitle();
    void render();
    void fillFields();
    void close(const QVariant &result);
    bool isMounted() const;

    std::shared_ptr<StoryEditorDialogs> m_dialogs;
    StoryEditorScreenState *m_state = nullptr;
    bool m_wasPushed = false;

    QLabel *m_title = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_helpButton = nullptr;
    QProgressBar *m_loadingIndicator = nullptr;
    QWidget *m_loadFailure = nullptr;
    QLabel *m_loadFailureText = nullptr;
    QScrollArea *m_form = nullptr;

    QLabel *m_storyInfoBox = nullptr;
    QLabel *m_builtInStatus = nullptr;
    QWidget *m_nameBlock = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_gradeField = nullptr;
    QWidget *m_selectionBlock = nullptr;
    QComboBox *m_languageBox = nullptr;
    QLabel *m_levelLabel = nullptr;
    QComboBox *m_levelBox = nullptr;
    QWidget *m_builtInPickerHost = nullptr;
    QVBoxLayout *m_builtInPickerSlot = nullptr;
    QLabel *m_overrideBanner = nullptr;
    QWidget *m_undoChangesHost = nullptr;
    QVBoxLayout *m_undoChangesSlot = nullptr;

    QPushButton *m_uploadButton = nullptr;
    QPlainTextEdit *m_storyField = nullptr;
    QLabel *m_storyError = nullptr;
    QPlainTextEdit *m_spellingField = nullptr;
    QPlainTextEdit *m_noteField = nullptr;
    QVBoxLayout *m_questionsPanelSlot = nullptr;

    QPushButton *m_saveButton = nullptr;
    QProgressBar *m_saveSpinner = nullptr;
};
