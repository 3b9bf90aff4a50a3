/*
 * Shows a centre's stories as a page that is drawn entirely from a state object. The fixed parts
 * are built once; the filters and the library are redrawn whenever the state reports a change or
 * the page's language changes. User choices go the other way: the filters and buttons call the
 * state, which reloads and reports back. Editing and deleting are coroutines that wait for another
 * page or a dialog, so they hold the screen through a QPointer and check that it is still mounted
 * before they touch the state.
 */
#include "screens/story_builder/story_builder_screen.h"
#include "kit/ui/surface_look.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *storyBuilderLabel(const QString &text, const char *name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Story names and error texts pass through here, so a name such as "<b>Cat</b>" shows its tags
    // as typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The size is relative to the label's own font: with a 10 point font, a scale of 1.6 gives 16
// points.
QLabel *storyBuilderHeading(const QString &text, const char *name, qreal scale)
{
    QLabel *label = storyBuilderLabel(text, name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// `label` shows `english` in its page's language, now and after each change.
QLabel *storyBuilderReread(QLabel *label, const char *english)
{
    // The lambda keeps the bare `english` pointer and reads it again at each language change, so
    // callers must pass text that outlives the label, such as a literal. The copy is looked up
    // through the label each time, because the language belongs to the page it stands in.
    LanguageReread::text(label, [label, english] { return FamilyCopy::of(label).text(QString::fromUtf8(english)); });
    return label;
}

// `widget`'s tooltip reads `english` in its page's language, now and after each change.
void storyBuilderTip(QWidget *widget, const char *english)
{
    const auto read = [widget, english] { widget->setToolTip(FamilyCopy::of(widget).text(QString::fromUtf8(english))); };
    // The first text is set by hand; the same lambda is then handed over for the later changes.
    read();
    LanguageReread::watch(widget, read);
}

// Title, body and target are taken by value so that they stay alive in the coroutine's frame while
// the guide is on screen.
QCoro::Task<> runStoryBuilderGuide(QWidget *context, CoachmarkTarget target, QString title, QString body)
{
    CoachmarkStep step;
    step.targetKey = std::move(target);
    step.title = std::move(title);
    step.body = std::move(body);
    co_await CoachmarkRunner::runSequence(context, {step});
}

} // namespace

WidgetStoryBuilderDialogs::WidgetStoryBuilderDialogs(QWidget *parent) : m_parent(parent) {}

// Opens the box without blocking and waits on a shared answer that three signals can complete: a
// button press, the end of the dialog, or the destruction of the box.
QCoro::Task<std::optional<bool>> WidgetStoryBuilderDialogs::confirmDeleteStory(QString storyName)
{
    // The page may already be gone; no answer counts as a refusal in deleteStory().
    if (!m_parent)
        co_return std::nullopt;
    auto *box = new QMessageBox(m_parent);
    // The box frees itself once closed, so nothing here deletes it, and it must not be touched
    // after the wait.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    const FamilyCopy copy = FamilyCopy::of(m_parent);
    box->setWindowTitle(copy.text(QStringLiteral("Delete story?")));
    box->setText(copy.text(QStringLiteral("Delete story?")));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(copy.format(QStringLiteral("Remove \"{name}\" and its files? This cannot be undone."),
                                        {{QStringLiteral("name"), storyName}}));
    QPushButton *cancel = box->addButton(copy.text(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton *remove = box->addButton(copy.text(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    // The lambdas below each hold a copy of this handle, and all copies must stand for the one
    // answer awaited at the end.
    SharedResult<std::optional<bool>> answer;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, cancel, remove](QAbstractButton *button) mutable {
        if (button == remove)
            answer.complete(std::optional(true));
        else if (button == cancel)
            answer.complete(std::optional(false));
    });
    // If the page is destroyed while the box is open, the box goes with it as its child and Qt
    // does not emit finished. This connection then ends the wait, which would otherwise hang. Its
    // context is the application, so it does not depend on the box or the page.
    QObject::connect(box, &QObject::destroyed, qApp, [answer]() mutable { answer.complete(std::nullopt); });
    // Covers a box that closes without a button press. After a press, buttonClicked comes before
    // finished, so true or false is already set when this offers none; the code relies on the
    // first completion being the one that holds.
    QObject::connect(box, &QDialog::finished, box, [answer]() mutable { answer.complete(std::nullopt); });
    box->open();
    co_return co_await answer;
}

// The order matters: build() reads the state's guide target, language and levels, so the state
// must exist first, and render() needs the widgets that build() makes. Loading starts last, once
// the change and message signals are connected, so that its first report reaches the page.
StoryBuilderScreen::StoryBuilderScreen(QString franchiseId, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("storyBuilderScreen"));
    // Opened from the dashboard, it stands in the dashboard's look rather than the platform's grey.
    giveDashboardPageItsLook(this);
    // A caller's dialogs replace the real ones, for instance to answer the delete question without
    // a window.
    m_dialogs = m_options.dialogs ? m_options.dialogs : std::make_shared<WidgetStoryBuilderDialogs>(this);
    m_state = new StoryBuilderScreenState(std::move(franchiseId), m_options.services, this);
    // The state asks this after its waits, before it changes anything or sends a message.
    m_state->setMountedCheck([this] { return isMounted(); });
    build();
    render();
    connect(m_state, &StoryBuilderScreenState::changed, this, &StoryBuilderScreen::render);
    connect(m_state, &StoryBuilderScreenState::messageRequested, this, [this](const QString &message) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(message);
    });
    m_state->start();
}

void StoryBuilderScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Records that the page has stood inside a navigator at least once; the flag is not reset
    // afterwards.
    if (Navigator::of(this))
        m_wasPushed = true;
}

// A page that has not been shown inside a navigator, such as one standing alone in a window,
// counts as mounted. Once it has been, the navigator decides, so results that arrive after the
// page was popped are dropped.
bool StoryBuilderScreen::isMounted() const
{
    return !m_wasPushed || Navigator::isMounted(this);
}

// Builds the fixed widgets once. The story list gets just an empty layout here, which render()
// fills and empties. The whole body is finally wrapped in the help overlay, the only widget in the
// page's own layout.
void StoryBuilderScreen::build()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("storyBuilderBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(body);
    back->setObjectName(QStringLiteral("storyBuilderBack"));
    storyBuilderTip(back, "Back");
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(storyBuilderReread(storyBuilderHeading(QString(), "storyBuilderTitleBar", 1.2), "Story Builder"), 1);
    // An empty place in the title bar, passed to the help overlay below as the slot for its
    // button.
    auto *helpSlot = new QWidget(body);
    helpSlot->setObjectName(QStringLiteral("storyBuilderHelpSlot"));
    bar->addWidget(helpSlot);
    column->addLayout(bar);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("storyBuilderScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *content = new QVBoxLayout(page);
    content->setContentsMargins(20, 12, 20, 80);
    content->setSpacing(12);
    content->addWidget(storyBuilderReread(storyBuilderHeading(QString(), "storyBuilderHeading", 1.6), "Story Builder"));
    content->addWidget(storyBuilderReread(storyBuilderLabel(QString(), "storyBuilderLine"),
                                          "Turn your ideas into reading adventures. Write a story or import your files, "
                                          "then add spelling words and questions."));

    m_createTile = new QPushButton(page);
    m_createTile->setObjectName(QStringLiteral("createStoryTile"));
    // The button has no text of its own, since its words are in child labels, so it needs a name
    // for screen readers. The name is set once below and again here at each change of language.
    LanguageReread::watch(m_createTile, [tile = m_createTile] {
        tile->setAccessibleName(FamilyCopy::of(tile).text(QStringLiteral("Create Story")));
    });
    m_createTile->setAccessibleName(FamilyCopy::of(m_createTile).text(QStringLiteral("Create Story")));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so without a minimum height the labels could be squeezed.
    m_createTile->setMinimumHeight(72);
    auto *tile = new QHBoxLayout(m_createTile);
    auto *tileText = new QVBoxLayout;
    QLabel *tileTitle = storyBuilderReread(storyBuilderHeading(QString(), "createStoryTitle", 1.15), "Create Story");
    QLabel *tileLine = storyBuilderReread(storyBuilderLabel(QString(), "createStoryLine"),
                                          "Write a new story or upload TXT, SPL, and BGP files in the editor.");
    auto *arrow = new QLabel;
    arrow->setObjectName(QStringLiteral("createStoryArrow"));
    arrow->setPixmap(style()->standardIcon(QStyle::SP_ArrowForward).pixmap(20, 20));
    // The labels lie on top of the button; mouse events pass through them so that the whole tile
    // reacts to clicks and hovering.
    for (QLabel *label : {tileTitle, tileLine, arrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    tileText->addWidget(tileTitle);
    tileText->addWidget(tileLine);
    tile->addLayout(tileText, 1);
    tile->addWidget(arrow);
    // Both help guides point at this tile.
    m_state->guideTarget()->attach(m_createTile);
    connect(m_createTile, &QPushButton::clicked, this, [this] { ErrorZone::launch(openEditor(), this); });
    content->addWidget(m_createTile);

    content->addWidget(storyBuilderReread(storyBuilderHeading(QString(), "storyLibraryHeading", 1.3), "Your story library"));

    auto *filters = new QHBoxLayout;
    m_languageBox = new QComboBox(page);
    m_languageBox->setObjectName(QStringLiteral("storyLanguageBox"));
    // The stories' languages keep their English names in the state; the list names them in the page's.
    const QStringList languages{StoryBuilderScreenState::kEnglish, StoryBuilderScreenState::kAfrikaans};
    // The order is relied on elsewhere: render() selects index 0 for English and 1 for Afrikaans.
    m_languageBox->addItems(languages);
    LanguageReread::items(m_languageBox, languages,
                          [box = m_languageBox](const QString &english) { return FamilyCopy::of(box).text(english); });
    // `activated` fires for a user's choice but not when render() sets the index, so a redraw
    // cannot start a new load. The language is taken from the list by index because the visible
    // text may be translated.
    connect(m_languageBox, &QComboBox::activated, this,
            [this, languages](int index) { m_state->setLanguage(languages.value(index)); });
    m_levelBox = new QComboBox(page);
    m_levelBox->setObjectName(QStringLiteral("storyLevelBox"));
    // The bare number is kept as item data and is what the state receives. The visible text is
    // just a label, rewritten by render().
    for (const QString &value : StoryBuilderScreenState::levelValues())
        m_levelBox->addItem(StoryBuilderScreenState::levelLabel(m_state->language(), value), value);
    connect(m_levelBox, &QComboBox::activated, this,
            [this](int index) { m_state->setLevel(m_levelBox->itemData(index).toString()); });
    m_refreshButton = new QToolButton(page);
    m_refreshButton->setObjectName(QStringLiteral("storyRefreshButton"));
    storyBuilderTip(m_refreshButton, "Refresh stories");
    m_refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { ErrorZone::launch(m_state->loadStories(), m_state); });
    filters->addWidget(m_languageBox, 1);
    filters->addWidget(m_levelBox, 1);
    filters->addWidget(m_refreshButton);
    content->addLayout(filters);

    auto *library = new QWidget(page);
    library->setObjectName(QStringLiteral("storyLibrary"));
    // Holds nothing but widgets, with no stretch or spacer; the last loop of render() depends on
    // that.
    m_library = new QVBoxLayout(library);
    m_library->setContentsMargins(0, 0, 0, 0);
    m_library->setSpacing(10);
    content->addWidget(library);
    content->addStretch(1);
    setSeeThroughPage(scroll, page);
    column->addWidget(scroll, 1);

    // Takes in the finished body. The help actions are made here, so the state with its guide
    // target must already exist.
    m_assistant = new YarlaAssistantOverlay(
        body,
        YarlaAreaSummary{QStringLiteral("Story Builder"),
                         QStringLiteral("This screen is used to create and manage centre stories."),
                         style()->standardIcon(QStyle::SP_FileDialogContentsView), std::nullopt},
        QStringLiteral("Helpful guidance for filtering, creating, editing, and saving stories."),
        storyBuilderHelpActions(), YarlaButtonOffsets{.slot = helpSlot}, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_assistant);
    // The library is written on each change: written again on a change of the language too.
    LanguageReread::watch(library, [this] { render(); });
}

// Redraws the filters and the library from the state and keeps nothing from the previous drawing,
// so it can be called at any time after build().
void StoryBuilderScreen::render()
{
    {
        // Keeps both boxes silent while they are brought in line with the state; the signals are
        // released at the end of this inner block.
        const QSignalBlocker languageBlock(m_languageBox);
        const QSignalBlocker levelBlock(m_levelBox);
        m_languageBox->setCurrentIndex(m_state->language() == StoryBuilderScreenState::kAfrikaans ? 1 : 0);
        // The stories' own language names their levels; an English name reads the page's language.
        const FamilyCopy copy = FamilyCopy::of(this);
        // For level "3", Afrikaans stories give "VLAK 3" whatever the page's language, while
        // English ones give "Level 3" in the page's own language.
        for (int i = 0; i < m_levelBox->count(); ++i) {
            const QString value = m_levelBox->itemData(i).toString();
            m_levelBox->setItemText(i, m_state->language() == StoryBuilderScreenState::kAfrikaans
                                           ? StoryBuilderScreenState::levelLabel(m_state->language(), value)
                                           : copy.format(QStringLiteral("Level {level}"), {{QStringLiteral("level"), value}}));
        }
        // Levels are matched by item data. A level that is not in the list, such as "14", gives -1
        // and leaves the box with no selection.
        m_levelBox->setCurrentIndex(m_levelBox->findData(m_state->level()));
    }

    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget is hidden at once, since deleteLater() waits for the event loop and the old card
    // would linger beside the new ones. Deleting it directly would be risky, as a redraw may begin
    // in a click on one of its buttons.
    while (QLayoutItem *item = m_library->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *library = m_library->parentWidget();
    const FamilyCopy copy = FamilyCopy::of(this);
    // Loading is tested first because the state empties its list when a load begins; otherwise the
    // "No centre stories yet." note would appear during each load.
    if (m_state->isLoading()) {
        auto *progress = new QProgressBar(library);
        progress->setObjectName(QStringLiteral("storyLibraryLoading"));
        // Equal limits make Qt show a busy bar without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        m_library->addWidget(progress);
    } else if (m_state->error()) {
        // The state keeps its error in English; it is translated here, so a change of language
        // redraws it correctly.
        m_library->addWidget(
            storyBuilderLabel(copy.format(QStringLiteral("Error: {error}"), {{QStringLiteral("error"), copy.text(*m_state->error())}}),
                              "storyLibraryError", library));
    } else if (m_state->stories().isEmpty()) {
        auto *empty = new QFrame(library);
        empty->setObjectName(QStringLiteral("storyLibraryEmpty"));
        auto *column = new QVBoxLayout(empty);
        column->addWidget(storyBuilderHeading(copy.text(QStringLiteral("No centre stories yet.")), "storyLibraryEmptyHeading", 1.1));
        column->addWidget(storyBuilderLabel(copy.text(QStringLiteral("Create a story or upload files to get started. Try "
                                                                     "another language or level to find earlier stories.")),
                                            "storyLibraryEmptyLine"));
        m_library->addWidget(empty);
    } else {
        for (const CentreStoryMeta &meta : m_state->stories())
            m_library->addWidget(storyCard(meta));
    }
    // Children added to a parent that is already visible start hidden, so they are shown now. Each
    // item is a widget, which is why widget() is used without a check.
    for (int i = 0; i < m_library->count(); ++i)
        m_library->itemAt(i)->widget()->show();
}

// Builds one card owned by the library widget. The button handlers capture `meta` by value,
// because the state may clear its list while the card or a task started from it still exists.
QWidget *StoryBuilderScreen::storyCard(const CentreStoryMeta &meta)
{
    auto *card = new QFrame(m_library->parentWidget());
    card->setObjectName(QStringLiteral("storyCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(card);
    auto *column = new QVBoxLayout;
    column->addWidget(storyBuilderHeading(meta.name, "storyCardName", 1.1));
    auto *chips = new QHBoxLayout;
    const FamilyCopy copy = FamilyCopy::of(this);
    QStringList chipTexts{copy.text(meta.language), copy.format(QStringLiteral("Level {level}"), {{QStringLiteral("level"), meta.level}})};
    // A blank grade gets no chip; language and level are shown on each card.
    if (!meta.grade.trimmed().isEmpty())
        chipTexts.append(copy.format(QStringLiteral("Grade {grade}"), {{QStringLiteral("grade"), meta.grade}}));
    for (const QString &text : chipTexts) {
        QLabel *chip = storyBuilderLabel(text, "storyChip");
        // Chips stay on one line; the shared label helper turns wrapping on.
        chip->setWordWrap(false);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // The date is the user's local one: a change at 23:30 UTC shows as the following day at UTC+2.
    column->addWidget(storyBuilderLabel(copy.format(QStringLiteral("Slug: {slug}\nUpdated: {date}"),
                                                    {{QStringLiteral("slug"), meta.slug},
                                                     {QStringLiteral("date"), meta.updatedAt.toLocalTime().date().toString(Qt::ISODate)}}),
                                        "storyCardInfo"));
    row->addLayout(column, 1);

    auto *edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("storyCardEdit"));
    edit->setToolTip(copy.text(QStringLiteral("Edit")));
    edit->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(edit, &QToolButton::clicked, this, [this, meta] { ErrorZone::launch(openEditor(meta), this); });
    auto *remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("storyCardDelete"));
    remove->setToolTip(copy.text(QStringLiteral("Delete")));
    remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(remove, &QToolButton::clicked, this, [this, meta] { ErrorZone::launch(deleteStory(meta), this); });
    row->addWidget(edit);
    row->addWidget(remove);
    return card;
}

// Pushes the editor and waits until it is closed. An existing story brings its own language, level
// and grade; a new one starts from the current filters with an empty grade.
QCoro::Task<> StoryBuilderScreen::openEditor(std::optional<CentreStoryMeta> meta)
{
    QPointer<StoryBuilderScreen> self = this;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto *editor = new StoryEditorScreen(m_state->franchiseId(), meta ? meta->language : m_state->language(),
                                         meta ? meta->level : m_state->level(), meta ? meta->grade : QString(), meta,
                                         meta ? meta->isBuiltInOverride : false, m_options.editor);
    const QVariant result = co_await navigator->push(editor);
    // The screen may have been destroyed or popped while the editor was open, so `self` is tested
    // before any member is used.
    if (!self || !self->isMounted())
        co_return;
    // An invalid or null result, or a plain false, means there is nothing to reload. A plain true
    // goes on and reloads with the filters as they are.
    if (!result.isValid() || result.isNull() || (result.metaType() == QMetaType::fromType<bool>() && !result.toBool()))
        co_return;
    // The filters move before the load, which reads them. If the list stood at English level 2 and
    // the story was saved to Afrikaans level 5, the reload lists the latter and the story comes
    // into view.
    if (result.metaType() == QMetaType::fromType<StoryBuilderSaveResult>())
        self->m_state->showSaved(result.value<StoryBuilderSaveResult>());
    co_await self->m_state->loadStories();
}

QCoro::Task<> StoryBuilderScreen::deleteStory(CentreStoryMeta meta)
{
    QPointer<StoryBuilderScreen> self = this;
    // A copy of the shared pointer keeps the dialogs alive during the wait even if the screen is
    // destroyed.
    const std::shared_ptr<StoryBuilderDialogs> dialogs = m_dialogs;
    const std::optional<bool> answer = co_await dialogs->confirmDeleteStory(meta.name);
    // Comparing with true rejects both "Cancel" and a box closed without an answer; only a clear
    // "Delete" goes on.
    if (!self || !self->isMounted() || answer != true)
        co_return;
    co_await self->m_state->deleteStory(std::move(meta));
}

// Both guides highlight the Create Story tile and differ in their words alone. The actions capture
// the target rather than the screen.
QList<YarlaScreenHelpAction> StoryBuilderScreen::storyBuilderHelpActions()
{
    const CoachmarkTarget target = m_state->guideTarget();
    const QIcon icon = style()->standardIcon(QStyle::SP_DialogHelpButton);
    YarlaScreenHelpAction create{
        QStringLiteral("Create Story"), QStringLiteral("Learn how to create a new story for your centre."), icon,
        [target](QWidget *context) -> QCoro::Task<> {
            // The lambda returns the helper's task instead of being a coroutine itself. A
            // coroutine lambda would reach its captures through the closure, which may be gone
            // after a suspension; here the target is copied into the helper's own frame.
            return runStoryBuilderGuide(
                context, target, QStringLiteral("Create Story"),
                QStringLiteral("Create Story opens a clean editor for a new story, its spelling words, and its "
                               "comprehension questions."));
        },
        {}};
    YarlaScreenHelpAction questions{
        QStringLiteral("Questions and Save"),
        QStringLiteral("See why question quality and saving matter in the story workflow."), icon,
        [target](QWidget *context) -> QCoro::Task<> {
            return runStoryBuilderGuide(
                context, target, QStringLiteral("Questions and Save"),
                QStringLiteral("Start from Create Story, then finish the editor carefully. Once the story text and "
                               "questions are correct, save it so it becomes available in the centre content set."));
        },
        {}};
    return {create, questions};
}

#include "moc_story_builder_screen.cpp"
