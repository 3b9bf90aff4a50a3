#pragma once

#include "features/help/support/yarla_help_actions.h"
#include "screens/story_builder/story_builder_screen_state.h"
#include "screens/story_builder/story_editor_screen.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class YarlaAssistantWidget;

// The story builder's dialog, behind a seam so the page can be driven without real windows.
class StoryBuilderDialogs
{
public:
    virtual ~StoryBuilderDialogs() = default;
    // "Delete story?": true for "Delete", false for "Cancel", none when closed any other way.
    virtual QCoro::Task<std::optional<bool>> confirmDeleteStory(QString storyName) = 0;
};

// The real dialog, window-modal over `parent`, awaited through its finished signal.
class WidgetStoryBuilderDialogs : public StoryBuilderDialogs
{
public:
    explicit WidgetStoryBuilderDialogs(QWidget *parent);
    QCoro::Task<std::optional<bool>> confirmDeleteStory(QString storyName) override;

private:
    QPointer<QWidget> m_parent;
};

struct StoryBuilderScreenOptions
{
    StoryBuilderServices services;
    // The real dialog over the page when null.
    std::shared_ptr<StoryBuilderDialogs> dialogs;
    // Handed to every story editor the page opens.
    StoryEditorScreenOptions editor;
};

// The centre staff's page for the centre's own stories: lists them by language and level, opens
// the story editor to create or change one, deletes them, and offers two help guides.
class StoryBuilderScreen : public QWidget
{
    Q_OBJECT
public:
    using Options = StoryBuilderScreenOptions;

    explicit StoryBuilderScreen(QString franchiseId, Options options = {}, QWidget *parent = nullptr);

    StoryBuilderScreenState *state() const { return m_state; }
    YarlaAssistantWidget *assistant() const { return m_assistant; }
    // The page rebuilt for a centre.
    void setFranchiseId(const QString &franchiseId) { m_state->setFranchiseId(franchiseId); }

    // Opens the editor for `meta`, or for a new story; reloads after a save.
    QCoro::Task<> openEditor(std::optional<CentreStoryMeta> meta = std::nullopt);
    // Asks, deletes, reports and reloads.
    QCoro::Task<> deleteStory(CentreStoryMeta meta);
    QList<YarlaScreenHelpAction> storyBuilderHelpActions();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    QWidget *storyCard(const CentreStoryMeta &meta);
    bool isMounted() const;

    Options m_options;
    std::shared_ptr<StoryBuilderDialogs> m_dialogs;
    StoryBuilderScreenState *m_state = nullptr;
    YarlaAssistantWidget *m_assistant = nullptr;
    bool m_wasPushed = false;

    QPushButton *m_createTile = nullptr;
    QComboBox *m_languageBox = nullptr;
    QComboBox *m_levelBox = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QVBoxLayout *m_library = nullptr;
};
