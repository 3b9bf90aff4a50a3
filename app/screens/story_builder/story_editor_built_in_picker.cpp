/*
 * Builds the picker's widgets once and afterwards only redraws them from the editor state, which
 * holds the loading flag, the options and the selection. The state's `changed` signal and a change
 * of the page language both lead to render(), which shows either the progress bar, the empty
 * notice or the chooser. User actions go the other way: picking a row or pressing a button calls
 * the state, and the picker is redrawn at the next `changed`.
 */
#include "screens/story_builder/story_editor_built_in_picker.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"

#include "core/error_zone.h"
#include "screens/story_builder/story_editor_screen_state.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// `widget` shows `english` in its page's language, now and after each change.
template <typename Widget>
Widget *builtInSays(Widget *widget, const char *english)
{
    // The pointer `english` is captured, not the characters, and is read again when the language
    // changes, so it must outlive the widget; the callers pass string literals.
    LanguageReread::text(widget, [widget, english] { return FamilyCopy::of(widget).text(QString::fromUtf8(english)); });
    return widget;
}
} // namespace

StoryEditorBuiltInPicker::StoryEditorBuiltInPicker(StoryEditorScreenState *state, QWidget *parent)
    : QFrame(parent), m_state(state)
{
    setObjectName(QStringLiteral("builtInStoryPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *heading = builtInSays(new QLabel, "Built-In Story Picker");
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);

    m_loading = new QProgressBar;
    m_loading->setObjectName(QStringLiteral("builtInLoading"));
    // Equal bounds of 0 turn the bar into a busy indicator without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(4);
    layout->addWidget(m_loading);

    m_empty = builtInSays(new QLabel, "No built-in stories found for this language and level.");
    m_empty->setObjectName(QStringLiteral("noBuiltInStories"));
    m_empty->setFrameShape(QFrame::StyledPanel);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);

    m_chooser = new QWidget;
    auto *chooser = new QVBoxLayout(m_chooser);
    chooser->setContentsMargins(0, 0, 0, 0);
    chooser->addWidget(builtInSays(new QLabel, "Story"));
    m_stories = new QComboBox;
    m_stories->setObjectName(QStringLiteral("builtInStoryBox"));
    chooser->addWidget(m_stories);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("builtInStoryHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    chooser->addWidget(m_hint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *reveal = builtInSays(new QPushButton(style()->standardIcon(QStyle::SP_DirIcon), QString()), "Reveal Source Files");
    reveal->setObjectName(QStringLiteral("revealSourceFilesButton"));
    auto *load = builtInSays(new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString()), "Load Selected Built-In Story");
    load->setObjectName(QStringLiteral("loadBuiltInStoryButton"));
    buttons->addWidget(reveal);
    buttons->addWidget(load);
    chooser->addLayout(buttons);
    layout->addWidget(m_chooser);

    // `activated` fires for a choice by the user but not for setCurrentIndex(), so render() can
    // move the selection without calling back into the state.
    connect(m_stories, &QComboBox::activated, this,
            [this](int index) { m_state->selectBuiltInStory(m_stories->itemText(index)); });
    connect(reveal, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->showBuiltInSourceFiles(), m_state); });
    connect(load, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->importSelectedBuiltInStory(), m_state); });
    connect(m_state, &StoryEditorScreenState::changed, this, &StoryEditorBuiltInPicker::render);
    LanguageReread::watch(m_hint, [this] { render(); });
    // Runs last because render() touches the widgets made above; it fills the picker before the
    // first `changed`.
    render();
}

void StoryEditorBuiltInPicker::render()
{
    const StoryEditorScreenState &s = *m_state;
    const QStringList &options = s.builtInStoryOptions();
    m_loading->setVisible(s.isLoadingBuiltIns());
    m_empty->setVisible(!s.isLoadingBuiltIns() && options.isEmpty());
    m_chooser->setVisible(!s.isLoadingBuiltIns() && !options.isEmpty());
    // Refilling only for a different list keeps the box's rows in place when `changed` was about
    // something else. The selection is set afterwards because clear() drops it.
    if (options != m_shownOptions) {
        m_shownOptions = options;
        m_stories->clear();
        m_stories->addItems(options);
    }
    // A selection that is unset or not among the options gives -1, which the next line turns into
    // row 0; with options A, B and C, a selected C gives row 2. An empty list keeps -1, no row.
    const qsizetype selected = s.selectedBuiltInStory() ? options.indexOf(*s.selectedBuiltInStory()) : -1;
    m_stories->setCurrentIndex(options.isEmpty() ? -1 : int(std::max<qsizetype>(selected, 0)));
    const FamilyCopy copy = FamilyCopy::of(m_hint);
    m_hint->setText(copy.format(QStringLiteral("Choose a shipped story for {language} {level}, then load .TXT, .BGP, and .SPL."),
                                {{QStringLiteral("language"), copy.text(s.language())},
                                 {QStringLiteral("level"), copy.text(s.levelLabel()) + u' ' + s.level()}}));
}

#include "moc_story_editor_built_in_picker.cpp"
