/*
 * Builds the lesson's modal dialogs and lets coroutines wait for their answers. Each static ask or
 * show takes a newly created dialog, and lwdRun opens it so that it deletes itself on closing;
 * callers must not use the pointer afterwards. The dialog may be gone when the coroutine resumes,
 * so ask copies the answer into shared storage while the finished signal is being handled. A
 * dialog destroyed without finishing yields the default answer: close, or no choice.
 */
#include "features/lessons/player/lesson_writing_dialogs.h"

#include "core/async.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Runs `dialog` modally without a nested event loop; completes once it closed or went.
QCoro::Task<> lwdRun(QDialog *created)
{
    QPointer<QDialog> dialog = created;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SharedResult<> closed;
    // Two signals are needed because a dialog deleted along with its parent is destroyed without
    // emitting finished, and the wait would then never end. After a normal close both arrive, so
    // complete() is called a second time.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.complete(); });
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    // open() returns at once, so both connections must already be in place here.
    dialog->open();
    co_await closed;
}

QPushButton *lwdButton(const QWidget *dialog, const QString &text)
{
    // Searches nested children as well and needs the exact text. The first match is returned, or
    // null if there is none.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

int lwdScreenHeight(const QWidget *widget)
{
    // Prefers the height of the window around `widget`, then the available height of the primary
    // screen, and finally 800 when there is no screen.
    const QWidget *window = widget ? widget->window() : nullptr;
    if (window && window->height() > 0)
        return window->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 800;
}

} // namespace

WritingWordsDialog::WritingWordsDialog(const QString &storyLabel, const QStringList &words, bool offerSpelling,
                                       QWidget *parent)
    : QDialog(parent)
{
    LessonFonts::ensureRegistered();
    setModal(true);
    setWindowTitle(QStringLiteral("Write your words — %1").arg(storyLabel));
    setFont(LessonFonts::font(LessonFonts::bundledTextFamily(), 15, QFont::Normal, this));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("writingTitle"));
    // The title contains the story label. Plain text keeps characters such as "<" visible, where
    // the default format might read them as markup.
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    // Measured on the parent because this dialog has not been laid out yet. Multiplying before
    // dividing keeps the integer result exact enough: a window 1000 high gives 450.
    const int contentHeight = lwdScreenHeight(parent) * 45 / 100;
    if (words.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No words found in the spelling file."), this);
        empty->setObjectName(QStringLiteral("writingEmpty"));
        empty->setMinimumHeight(contentHeight);
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
    } else {
        m_words = new QListWidget(this);
        m_words->setObjectName(QStringLiteral("writingWords"));
        m_words->setFixedHeight(contentHeight);
        m_words->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_words->setStyleSheet(lookSheet(
            QStringLiteral("QListWidget::item { border-bottom: 1px solid %lesson.wordListLine%; padding: 6px; }")));
        for (const QString &word : words) {
            // Item text is plain text: a word from a file is shown as written.
            auto *item = new QListWidgetItem(word, m_words);
            // The items are neither selectable nor editable, so the learner can only tick them.
            // The check state has to be set as well, as Qt draws no check box for an item without
            // one. Ticks are an aid on screen and are not part of the answer.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        layout->addWidget(m_words);
    }

    auto *buttons = new QDialogButtonBox(this);
    // A button with ActionRole does not close the dialog through the button box, so each one is
    // connected to choose with its own answer.
    auto add = [this, buttons](const QString &text, Choice choice, const QIcon &icon = QIcon()) {
        auto *button = new QPushButton(icon, text, this);
        buttons->addButton(button, QDialogButtonBox::ActionRole);
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
    };
    add(QStringLiteral("Close"), Choice::close);
    if (offerSpelling)
        add(QStringLiteral("Open Spelling"), Choice::openSpelling,
            LessonIcons::spellCheck(QColor::fromRgba(LessonColour::openSpelling)));
    add(QStringLiteral("Mark as Completed"), Choice::completed);
    layout->addWidget(buttons);
}

QPushButton *WritingWordsDialog::button(const QString &text) const
{
    return lwdButton(this, text);
}

void WritingWordsDialog::choose(Choice choice)
{
    // Must be set before accept(), which emits finished at once, and the handler in ask reads
    // m_choice at that moment. All buttons, "Close" included, end in accept(), so the answer lies
    // in m_choice and not in the dialog's result code.
    m_choice = choice;
    accept();
}

QCoro::Task<WritingWordsDialog::Choice> WritingWordsDialog::ask(WritingWordsDialog *created)
{
    auto choice = std::make_shared<Choice>(Choice::close);
    // Connected before lwdRun adds its own handler. Qt calls slots in the order they were
    // connected, so the choice is stored before the wait ends.
    QObject::connect(created, &QDialog::finished, created, [choice, created] { *choice = created->m_choice; });
    co_await lwdRun(created);
    co_return *choice;
}

WritingResultDialog::WritingResultDialog(const SectionRewardFeedback &feedback, int wordCount, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Write words"));
    LessonResultPanel::Inputs inputs;
    inputs.rewardFeedback = feedback;
    inputs.eyebrow = QStringLiteral("Write words");
    inputs.headline = QStringLiteral("Words worth celebrating!");
    inputs.message = QStringLiteral("Writing practice complete. Keep those words growing!");
    inputs.statusText = feedback.message();
    inputs.metricValue = QString::number(wordCount);
    inputs.metricLabel = QStringLiteral("Words in this lesson");
    // The action holds a QPointer instead of `this`, so running it after the dialog has gone does
    // nothing.
    auto *back = new LessonResultAction(QStringLiteral("Back to lesson"), LessonIcons::arrowForward(Qt::white),
                                        [self = QPointer<WritingResultDialog>(this)]() -> QCoro::Task<> {
                                            if (self)
                                                self->accept();
                                            co_return;
                                        });
    inputs.actions = {back};
    // `inputs` is moved from here, so everything the panel shows must be set above this line.
    m_panel = new LessonResultPanel(std::move(inputs));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LessonViewport(m_panel, LessonViewport::kPanelWidth, this));
    // Opens large enough to show the whole panel with its button, as far as the screen allows.
    const int panelWidth = LessonViewport::kPanelWidth + 32;
    QSize size(panelWidth, m_panel->heightForWidth(LessonViewport::kPanelWidth) + 32);
    // heightForWidth gives -1 for a widget whose height does not depend on its width. That makes
    // -1 + 32 = 31, which this test catches, and the panel's size hint is used instead.
    if (size.height() <= 32)
        size.setHeight(m_panel->sizeHint().height() + 32);
    // Caps the dialog at nine tenths of the available area: on 1000 x 700 it gets at most 900 x
    // 630. Without any screen the size is not limited.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

void WritingResultDialog::reject()
{
    // Escape and the window's close box go back to the lesson, as the button does.
    accept();
}

QCoro::Task<> WritingResultDialog::show(WritingResultDialog *dialog)
{
    co_await lwdRun(dialog);
}

FlashTimeDialog::FlashTimeDialog(const QString &title, const QString &confirmText, int initialMs, const QStringList &files,
                                 const QString &selectedFile, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(title);
    // The answer is filled in before any control exists, so confirming without a change returns
    // the initial file and the clamped speed.
    m_choice.file = selectedFile;
    m_choice.ms = std::clamp(initialMs, FlashSpeedAdjuster::kMinimumMs, FlashSpeedAdjuster::kMaximumMs);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    // With an empty list there is no file box, and the answer keeps `selectedFile` as passed.
    // Practice spelling uses the dialog in this way, for the speed alone.
    if (!files.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("Sight words file"), body);
        m_files = new QComboBox(body);
        m_files->setObjectName(QStringLiteral("sightWordsFile"));
        m_files->addItems(files);
        // An unknown file has index -1, which becomes 0, the first entry. The change signal is
        // connected only afterwards, so this preset does not write m_choice; pass a `selectedFile`
        // from `files` so that box and answer agree.
        m_files->setCurrentIndex(std::max(0, int(files.indexOf(selectedFile))));
        connect(m_files, &QComboBox::currentTextChanged, this, [this](const QString &file) {
            if (!file.trimmed().isEmpty())
                m_choice.file = file;
        });
        label->setBuddy(m_files);
        bodyLayout->addWidget(label);
        bodyLayout->addWidget(m_files);
    }
    // Each reported speed goes straight into m_choice, so the start button has nothing left to
    // collect.
    m_adjuster = new FlashSpeedAdjuster(m_choice.ms, [this](int ms) { m_choice.ms = ms; }, body);
    bodyLayout->addWidget(m_adjuster);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    setSeeThroughPage(scroll, body);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    layout->addWidget(scroll);
    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto *start = buttons->addButton(confirmText, QDialogButtonBox::AcceptRole);
    // Cancel ends in reject and the other button in accept; ask tells them apart by the result
    // code.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QPushButton *FlashTimeDialog::button(const QString &text) const
{
    return lwdButton(this, text);
}

QCoro::Task<std::optional<FlashTimeDialog::Choice>> FlashTimeDialog::ask(FlashTimeDialog *created)
{
    // Starts empty and is filled only on acceptance. Cancel, Escape and a dialog destroyed early
    // all give no choice, on which the callers leave their settings untouched.
    auto choice = std::make_shared<std::optional<Choice>>();
    QObject::connect(created, &QDialog::finished, created, [choice, created](int code) {
        if (code == QDialog::Accepted)
            *choice = created->m_choice;
    });
    co_await lwdRun(created);
    co_return *choice;
}

#include "moc_lesson_writing_dialogs.cpp"
