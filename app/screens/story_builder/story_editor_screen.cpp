/*
 * Builds the page that shows a story draft as a form and passes what the user does to the
 * StoryEditorScreenState it owns. The constructor creates the state, builds the widgets once,
 * fills the text fields, draws the rest, connects the signals and only then starts the state.
 * After that the edits flow into the state's setters, and its changed signal comes back to
 * render(), which redraws everything except the text fields. The fields are rewritten only through
 * fillFields(), when the whole draft is replaced, so typing is not disturbed. Saving and importing
 * run as coroutines in the state, and the screen shows their messages and closes itself on
 * request.
 */
#include "screens/story_builder/story_editor_screen.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "kit/ui/surface_look.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "screens/story_builder/story_editor_built_in_picker.h"
#include "screens/story_builder/story_editor_dialogs.h"
#include "screens/story_builder/story_editor_questions_panel.h"
#include "screens/story_builder/story_editor_source_files_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The level box offers 0 to 13, so a level outside that range matches no entry and leaves the box
// with nothing selected.
constexpr int kStoryEditorLevelCount = 14;

// Scales the default font instead of fixing a size: a 10 point default gives a 12 point heading.
// Callers pass an empty text and let storyEditorSays() write the words.
QLabel *storyEditorHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

// Wraps, because some captions here are whole sentences and would otherwise force the form to be
// as wide as the text.
QLabel *storyEditorCaption(const QString &text, const QString &objectName = QString())
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// Starts hidden and without text. setStoryEditorError() is what shows it, so a field without an
// error takes up no room in the layout.
QLabel *storyEditorErrorLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.storyError%;")));
    label->hide();
    return label;
}

// Bounds the height by lines of the box's own font, so it follows the font size. With a line
// spacing of 16 and a frame width of 1, 8 to 18 lines give 138 to 298 pixels.
QPlainTextEdit *storyEditorTextBox(const QString &objectName, int minLines, int maxLines)
{
    auto *box = new QPlainTextEdit;
    box->setObjectName(objectName);
    // Tab moves on to the next field instead of entering a tab character into the text.
    box->setTabChangesFocus(true);
    const int line = QFontMetrics(box->font()).lineSpacing();
    const int frame = 2 * box->frameWidth() + 8;
    box->setMinimumHeight(minLines * line + frame);
    box->setMaximumHeight(maxLines * line + frame);
    return box;
}

// Hands back two things: the panel as the result, and through the reference the layout that
// callers fill. The panel has no parent yet, so the caller must add it to a layout, which then
// takes it over.
QFrame *storyEditorPanel(QVBoxLayout *&layout, const QString &objectName)
{
    auto *panel = new QFrame;
    panel->setObjectName(objectName);
    panel->setFrameShape(QFrame::StyledPanel);
    layout = new QVBoxLayout(panel);
    return panel;
}

// `widget` shows `english` in its page's language, now and after each change.
template <typename Widget>
Widget *storyEditorSays(Widget *widget, const char *english)
{
    // The lambda keeps the bare pointer and reads it again at each language change, so `english`
    // must outlive the widget. A string literal does; a temporary buffer would not. Returning the
    // widget lets the call stand inside addWidget().
    LanguageReread::text(widget, [widget, english] { return FamilyCopy::of(widget).text(QString::fromUtf8(english)); });
    return widget;
}

// The tooltip counterpart of storyEditorSays(), with the same rule that `english` must be a string
// that stays alive.
void storyEditorTip(QWidget *widget, const char *english)
{
    const auto read = [widget, english] { widget->setToolTip(FamilyCopy::of(widget).text(QString::fromUtf8(english))); };
    // Sets the tooltip at once; the watch below is there for later changes of the language.
    read();
    LanguageReread::watch(widget, read);
}

// An empty text means no error and hides the label, so one call both shows and clears a message.
void setStoryEditorError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// The order of the steps matters: the dialogs come before the state that points to them, the state
// before build(), which connects to it, and the widgets before the first fillFields() and
// render().
StoryEditorScreen::StoryEditorScreen(QString franchiseId, QString language, QString level, QString grade,
                                     std::optional<CentreStoryMeta> meta, bool isBuiltInOverride, Options options,
                                     QWidget *parent)
    : QWidget(parent), m_dialogs(std::move(options.dialogs))
{
    // Opened from the story builder, it stands in the dashboard's look as the builder does.
    giveDashboardPageItsLook(this);
    if (!m_dialogs)
        m_dialogs = std::make_shared<WidgetStoryEditorDialogs>(this);
    options.services.system.fillDefaults(this);
    // The state gets only a bare pointer to the dialogs. m_dialogs keeps them alive for as long as
    // the state may call them.
    m_state = new StoryEditorScreenState(std::move(franchiseId), std::move(language), std::move(level), std::move(grade),
                                         std::move(meta), isBuiltInOverride, m_dialogs.get(), options.services, this);
    // Lets the state ask, after each wait, whether this page is still there to be updated.
    m_state->setMountedCheck([this] { return isMounted(); });
    build();
    // render() leaves the text fields alone, so the initial name, grade and note have to be put in
    // here.
    fillFields();
    render();
    // Connected after the first fill and draw, but before start(), so that no signal of the first
    // load is missed.
    connect(m_state, &StoryEditorScreenState::changed, this, &StoryEditorScreen::render);
    connect(m_state, &StoryEditorScreenState::draftReplaced, this, &StoryEditorScreen::fillFields);
    // The state sends a message already worded in the page's language. Without a navigator there
    // is nowhere to show it and it is dropped.
    connect(m_state, &StoryEditorScreenState::messageRequested, this, [this](const QString &message) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message);
    });
    connect(m_state, &StoryEditorScreenState::sourceFilesReady, this,
            [this](const QString &story, const QList<StoryEditorSourceFile> &files) {
                StoryEditorSourceFilesSheet::present(this, m_state, story, files);
            });
    connect(m_state, &StoryEditorScreenState::closeRequested, this,
            [this](const StoryBuilderSaveResult &result) { close(QVariant::fromValue(result)); });
    // Last, because loading a saved story may emit changed right away, and the loading indicator
    // must be able to follow it.
    m_state->start();
}

// Left to the QWidget destructor, the state would be deleted as a child only after m_dialogs had
// been released, and would for a while hold a pointer to dialogs that are gone.
StoryEditorScreen::~StoryEditorScreen()
{
    // The state's tasks check it before touching the screen; it goes first.
    delete m_state;
}

// Notes the first time the page is shown inside a navigator. The flag is never cleared, since
// isMounted() needs to tell "not pushed yet" from "popped".
void StoryEditorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Navigator::of(this))
        m_wasPushed = true;
}

// A page that has not been pushed yet counts as mounted. The constructor starts the load before
// any push, and a plain "is it on the navigator" test could make the state drop that result. Once
// it has been shown in a navigator, the navigator decides.
bool StoryEditorScreen::isMounted() const
{
    return !m_wasPushed || Navigator::isMounted(this);
}

// Pops only when this page is on top. If another page lies over it, pop() would take that one away
// and hand it this page's result.
void StoryEditorScreen::close(const QVariant &result)
{
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->topPage() == this)
        navigator->pop(result);
}

// Runs once, with m_state already set, because the pickers, panels and connections below use it.
// Texts and visibility that depend on the state are left to render().
void StoryEditorScreen::build()
{
    setObjectName(QStringLiteral("storyEditorScreen"));
    auto *root = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    m_backButton = new QToolButton;
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setArrowType(Qt::LeftArrow);
    storyEditorTip(m_backButton, "Back");
    m_title = new QLabel;
    // The title and the state's lines are written on each change: written again on a change of the language too.
    LanguageReread::watch(m_title, [this] { render(); });
    m_title->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    m_helpButton = new QToolButton;
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setText(QStringLiteral("?"));
    m_helpButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    storyEditorTip(m_helpButton, "Help");
    bar->addWidget(m_backButton);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_helpButton);
    root->addLayout(bar);

    m_loadingIndicator = new QProgressBar;
    m_loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    // An empty range makes the bar run as a busy indicator without a percentage.
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setTextVisible(false);
    m_loadingIndicator->setMaximumWidth(160);
    // The indicator, the failure page and the form all sit in the root layout with stretch 1.
    // render() shows exactly one of them, and the hidden ones take no space, so the visible one
    // fills the page.
    root->addWidget(m_loadingIndicator, 1, Qt::AlignCenter);

    m_loadFailure = new QWidget;
    m_loadFailure->setObjectName(QStringLiteral("loadFailure"));
    auto *failure = new QVBoxLayout(m_loadFailure);
    m_loadFailureText = new QLabel;
    m_loadFailureText->setObjectName(QStringLiteral("loadFailureText"));
    m_loadFailureText->setTextFormat(Qt::PlainText);
    m_loadFailureText->setWordWrap(true);
    m_loadFailureText->setAlignment(Qt::AlignCenter);
    failure->addStretch(1);
    failure->addWidget(m_loadFailureText);
    auto *failureButtons = new QHBoxLayout;
    auto *failureBack = storyEditorSays(new QPushButton, "Back");
    failureBack->setObjectName(QStringLiteral("loadFailureBackButton"));
    auto *retry = storyEditorSays(new QPushButton, "Try again");
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    failureButtons->addStretch(1);
    failureButtons->addWidget(failureBack);
    failureButtons->addWidget(retry);
    failureButtons->addStretch(1);
    failure->addLayout(failureButtons);
    failure->addStretch(1);
    root->addWidget(m_loadFailure, 1);
    // Leaves without a result, just as the back button in the title bar does.
    connect(failureBack, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    connect(retry, &QPushButton::clicked, m_state, &StoryEditorScreenState::retryLoad);

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);

    // Story Setup
    QVBoxLayout *setup = nullptr;
    // storyEditorPanel() sets `setup` through its reference, so the layout can be used only after
    // this call.
    form->addWidget(storyEditorPanel(setup, QStringLiteral("storySetupPanel")));
    setup->addWidget(storyEditorSays(storyEditorHeading(QString()), "Story Setup"));
    m_storyInfoBox = new QLabel;
    m_storyInfoBox->setObjectName(QStringLiteral("storyInfoBox"));
    m_storyInfoBox->setTextFormat(Qt::PlainText);
    m_storyInfoBox->setFrameShape(QFrame::StyledPanel);
    m_storyInfoBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setup->addWidget(m_storyInfoBox);
    m_builtInStatus = new QLabel;
    m_builtInStatus->setObjectName(QStringLiteral("builtInStatusLine"));
    m_builtInStatus->setTextFormat(Qt::PlainText);
    m_builtInStatus->setWordWrap(true);
    setup->addWidget(m_builtInStatus);
    // Caption, field and error share one widget, so render() can hide the whole name entry with a
    // single call.
    m_nameBlock = new QWidget;
    auto *nameLayout = new QVBoxLayout(m_nameBlock);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(storyEditorSays(storyEditorCaption(QString()), "Story Name"));
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("nameField"));
    nameLayout->addWidget(m_nameField);
    m_nameError = storyEditorErrorLabel(QStringLiteral("nameError"));
    nameLayout->addWidget(m_nameError);
    setup->addWidget(m_nameBlock);
    setup->addWidget(storyEditorSays(storyEditorCaption(QString()), "Grade"));
    m_gradeField = new QLineEdit;
    m_gradeField->setObjectName(QStringLiteral("gradeField"));
    setup->addWidget(m_gradeField);

    m_selectionBlock = new QWidget;
    auto *selection = new QHBoxLayout(m_selectionBlock);
    selection->setContentsMargins(0, 0, 0, 0);
    auto *languageColumn = new QVBoxLayout;
    languageColumn->addWidget(storyEditorSays(storyEditorCaption(QString()), "Language"));
    m_languageBox = new QComboBox;
    m_languageBox->setObjectName(QStringLiteral("languageBox"));
    // The second argument is the value the state works with. It stays English while the visible
    // text is translated, so a change of the page's language cannot alter the stored language.
    m_languageBox->addItem(QStringLiteral("English"), QStringLiteral("English"));
    m_languageBox->addItem(QStringLiteral("Afrikaans"), QStringLiteral("Afrikaans"));
    LanguageReread::items(m_languageBox, {QStringLiteral("English"), QStringLiteral("Afrikaans")},
                          [box = m_languageBox](const QString &english) { return FamilyCopy::of(box).text(english); });
    languageColumn->addWidget(m_languageBox);
    auto *levelColumn = new QVBoxLayout;
    m_levelLabel = storyEditorCaption(QString(), QStringLiteral("levelLabel"));
    levelColumn->addWidget(m_levelLabel);
    m_levelBox = new QComboBox;
    m_levelBox->setObjectName(QStringLiteral("levelBox"));
    // Only the data, "0" to "13", is set here. The visible text depends on the story's language
    // and is written by render().
    for (int level = 0; level < kStoryEditorLevelCount; ++level)
        m_levelBox->addItem(QString(), QString::number(level));
    levelColumn->addWidget(m_levelBox);
    selection->addLayout(languageColumn, 1);
    selection->addLayout(levelColumn, 1);
    setup->addWidget(m_selectionBlock);

    // The host is what render() shows or hides, so whatever is placed in its slot comes and goes
    // with it.
    m_builtInPickerHost = new QWidget;
    m_builtInPickerHost->setObjectName(QStringLiteral("builtInPicker"));
    m_builtInPickerSlot = new QVBoxLayout(m_builtInPickerHost);
    m_builtInPickerSlot->setContentsMargins(0, 0, 0, 0);
    m_builtInPickerSlot->addWidget(new StoryEditorBuiltInPicker(m_state));
    setup->addWidget(m_builtInPickerHost);
    m_overrideBanner = new QLabel;
    m_overrideBanner->setObjectName(QStringLiteral("overrideBanner"));
    m_overrideBanner->setTextFormat(Qt::PlainText);
    m_overrideBanner->setWordWrap(true);
    m_overrideBanner->setStyleSheet(
        lookSheet(QStringLiteral("background: %dashboard.overrideBanner%; color: %dashboard.overrideBannerText%; "
                                 "padding: 8px; border-radius: 6px;")));
    setup->addWidget(m_overrideBanner);
    m_undoChangesHost = new QWidget;
    m_undoChangesHost->setObjectName(QStringLiteral("undoChanges"));
    m_undoChangesSlot = new QVBoxLayout(m_undoChangesHost);
    m_undoChangesSlot->setContentsMargins(0, 0, 0, 0);
    auto *undo = storyEditorSays(new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString()), "Undo Changes");
    undo->setObjectName(QStringLiteral("undoChangesButton"));
    m_undoChangesSlot->addWidget(undo, 0, Qt::AlignLeft);
    // Undoing here means importing the selected built-in story again, not stepping back through
    // single edits.
    connect(undo, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->importSelectedBuiltInStory(), m_state); });
    setup->addWidget(m_undoChangesHost);

    // Story Content
    QVBoxLayout *storyContent = nullptr;
    form->addWidget(storyEditorPanel(storyContent, QStringLiteral("storyContentPanel")));
    storyContent->addWidget(storyEditorSays(storyEditorHeading(QString()), "Story Content"));
    // Has no text yet: render() writes it, since it changes while files are being read.
    m_uploadButton = new QPushButton;
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    storyContent->addWidget(m_uploadButton, 0, Qt::AlignLeft);
    storyContent->addWidget(storyEditorSays(storyEditorCaption(QString()), "Story Text (TXT content)"));
    m_storyField = storyEditorTextBox(QStringLiteral("storyTextField"), 8, 18);
    storyContent->addWidget(m_storyField);
    m_storyError = storyEditorErrorLabel(QStringLiteral("storyTextError"));
    storyContent->addWidget(m_storyError);
    storyContent->addWidget(storyEditorSays(storyEditorCaption(QString()), "Spelling Words (one per line)"));
    m_spellingField = storyEditorTextBox(QStringLiteral("spellingField"), 4, 10);
    storyContent->addWidget(m_spellingField);
    storyContent->addWidget(storyEditorSays(storyEditorCaption(QString()), "These words generate the .SPL spelling practice file."));
    storyContent->addWidget(storyEditorSays(storyEditorCaption(QString()), "Editor Note"));
    m_noteField = storyEditorTextBox(QStringLiteral("noteField"), 2, 4);
    storyContent->addWidget(m_noteField);
    storyContent->addWidget(storyEditorSays(storyEditorCaption(QString()),
                                            "Optional. The saved review summary is auto-generated from the exact TXT, BGP, "
                                            "SPL, question, and metadata changes."));

    // A layout of its own holds the place between the content panel and the save row, and is
    // handed out by questionsPanelSlot().
    m_questionsPanelSlot = new QVBoxLayout;
    form->addLayout(m_questionsPanelSlot);
    m_questionsPanelSlot->addWidget(new StoryEditorQuestionsPanel(m_state));

    auto *saveRow = new QHBoxLayout;
    // Another busy indicator, next to the save button and visible only while a save runs.
    m_saveSpinner = new QProgressBar;
    m_saveSpinner->setObjectName(QStringLiteral("saveSpinner"));
    m_saveSpinner->setRange(0, 0);
    m_saveSpinner->setTextVisible(false);
    m_saveSpinner->setMaximumWidth(48);
    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    saveRow->addWidget(m_saveSpinner);
    saveRow->addWidget(m_saveButton, 1);
    form->addLayout(saveRow);
    // Takes up the spare height on a tall page, so the panels keep together at the top.
    form->addStretch(1);

    m_form = new QScrollArea;
    m_form->setObjectName(QStringLiteral("storyEditorForm"));
    m_form->setWidgetResizable(true);
    setSeeThroughPage(m_form, content);
    root->addWidget(m_form, 1);

    connect(m_backButton, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    connect(m_helpButton, &QToolButton::clicked, m_state, &StoryEditorScreenState::showEditorHelp);
    // textChanged also fires when fillFields() sets a text. That does no harm, because the state
    // then receives the value it already has, and setName() returns early on an equal name.
    connect(m_nameField, &QLineEdit::textChanged, m_state, &StoryEditorScreenState::setName);
    connect(m_gradeField, &QLineEdit::textChanged, m_state, &StoryEditorScreenState::setGrade);
    // QPlainTextEdit's signal carries no text, so the lambda reads the whole box and passes it on.
    connect(m_storyField, &QPlainTextEdit::textChanged, this, [this] { m_state->setStoryText(m_storyField->toPlainText()); });
    connect(m_spellingField, &QPlainTextEdit::textChanged, this,
            [this] { m_state->setSpellingText(m_spellingField->toPlainText()); });
    connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] { m_state->setChangeSummary(m_noteField->toPlainText()); });
    // activated fires only on a choice by the user. render() sets the index on each draw, and with
    // currentIndexChanged those calls would come back to the state as if the user had chosen.
    connect(m_languageBox, &QComboBox::activated, this,
            [this](int index) { m_state->setLanguage(m_languageBox->itemData(index).toString()); });
    connect(m_levelBox, &QComboBox::activated, this,
            [this](int index) { m_state->setLevel(m_levelBox->itemData(index).toString()); });
    // importFiles() is a coroutine, so the click only launches it and the page stays responsive.
    // Its progress comes back through the changed signal.
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->importFiles(), m_state); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->saveStory(), m_state); });
}

// Copies the draft into the text fields, at the start and whenever the state replaces the draft.
// Each field is written only if its text differs, because setting it resets the cursor, and in the
// larger boxes the undo history too.
void StoryEditorScreen::fillFields()
{
    // Takes the current text as an argument and serves the three larger boxes; the two line edits
    // use another setter and are handled separately.
    const auto refill = [](auto *field, const QString &text, auto current) {
        if (current != text)
            field->setPlainText(text);
    };
    if (m_nameField->text() != m_state->name())
        m_nameField->setText(m_state->name());
    if (m_gradeField->text() != m_state->grade())
        m_gradeField->setText(m_state->grade());
    refill(m_storyField, m_state->storyText(), m_storyField->toPlainText());
    refill(m_spellingField, m_state->spellingText(), m_spellingField->toPlainText());
    refill(m_noteField, m_state->changeSummary(), m_noteField->toPlainText());
}

void StoryEditorScreen::showTitle()
{
    const bool editing = m_state && m_state->isEditingExistingStory();
    m_title->setText(FamilyCopy::of(m_title).text(editing ? QStringLiteral("Edit Story") : QStringLiteral("Create Story")));
}

// Redraws from the state alone and keeps nothing of its own, so it can run at any time after
// build(), and as often as needed. It also runs when the page's language changes, which is why it
// writes the texts again.
void StoryEditorScreen::render()
{
    const StoryEditorScreenState &s = *m_state;
    const FamilyCopy copy = FamilyCopy::of(this);
    showTitle();

    m_loadingIndicator->setVisible(s.isLoading());
    // A retry sets loading first, so the old failure gives way to the indicator and does not stand
    // beside it.
    m_loadFailure->setVisible(!s.isLoading() && s.loadFailed());
    m_loadFailureText->setText(s.loadFailureText(copy));
    m_form->setVisible(!s.isLoading() && !s.loadFailed());

    // One of three blocks is shown: the info box for a saved story, the status line when picking a
    // built-in one, or the name entry for a story written from scratch.
    m_storyInfoBox->setVisible(s.isEditingExistingStory());
    m_builtInStatus->setVisible(!s.isEditingExistingStory() && s.isBuiltInSelectionMode());
    m_nameBlock->setVisible(!s.isEditingExistingStory() && !s.isBuiltInSelectionMode());
    if (s.isEditingExistingStory())
        m_storyInfoBox->setText(s.storyInfoText(copy));
    else if (s.isBuiltInSelectionMode())
        m_builtInStatus->setText(s.builtInStatusText(copy));
    // The state keeps its errors as English source texts. Translating them here lets an error that
    // is already showing follow a change of language.
    setStoryEditorError(m_nameError, copy.text(s.nameError()));

    m_selectionBlock->setVisible(s.allowStorySetupSelection());
    // The story's own language names its levels; an English name reads the page's language.
    const QString levelLabel = copy.text(s.levelLabel());
    m_levelLabel->setText(levelLabel);
    // Joins the label with the entry's own data: for an Afrikaans story, the entry with data "3"
    // reads "VLAK 3".
    for (int i = 0; i < m_levelBox->count(); ++i)
        m_levelBox->setItemText(i, levelLabel + u' ' + m_levelBox->itemData(i).toString());
    // findData() gives -1 for a value that is not listed, and the box then shows no selection
    // instead of a wrong one.
    m_languageBox->setCurrentIndex(m_languageBox->findData(s.language()));
    m_levelBox->setCurrentIndex(m_levelBox->findData(s.level()));

    m_builtInPickerHost->setVisible(s.showBuiltInImportTools());
    m_overrideBanner->setVisible(s.isBuiltInOverride());
    // The text is written only while the banner is visible, as it names the story being
    // overridden.
    if (s.isBuiltInOverride())
        m_overrideBanner->setText(s.overrideBannerText(copy));
    m_undoChangesHost->setVisible(s.showBuiltInImportTools());

    m_uploadButton->setText(copy.text(s.isImporting() ? QStringLiteral("Reading files...") : QStringLiteral("Upload TXT / SPL / BGP")));
    // Locked while loading, saving or importing, so that an import cannot start in the middle of
    // another task.
    m_uploadButton->setEnabled(!s.isSaving() && !s.isImporting() && !s.isLoading());
    setStoryEditorError(m_storyError, copy.text(s.storyTextError()));

    m_saveButton->setText(copy.text(s.isSaving() ? QStringLiteral("Saving...") : QStringLiteral("Save Story")));
    // The state decides when a save is possible; the button only mirrors it.
    m_saveButton->setEnabled(s.canSave());
    m_saveSpinner->setVisible(s.isSaving());
}

#include "moc_story_editor_screen.cpp"
