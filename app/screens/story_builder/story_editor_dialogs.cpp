/*
 * Puts the story editor's questions to the user in window-modal dialogs and turns the way each one
 * closes into a value for the waiting coroutine. The three confirmations share one path:
 * makeStoryEditorDialog() builds the window, its buttons close it with a code, and
 * runStoryEditorDialog() awaits that code. The help uses the same builder without waiting, while
 * the question editor has its own dialog class and yields a question instead of a code. With the
 * parent widget gone, a method gives its negative answer or does nothing.
 */
#include "screens/story_builder/story_editor_dialogs.h"

#include "core/async.h"
#include "platform/routing/navigator.h"
#include "screens/story_builder/story_editor_question_dialog.h"
#include "kit/family/family_copy.h"
#include "kit/ui/see_through_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kStoryEditorDialogWidth = 420;

struct StoryEditorDialogButton
{
    QString text;
    int code;
};

// A titled dialog with a scrolling text body of the editor's dialog width and a row of buttons,
// each closing it with its code. Deleted when it closes.
QDialog *makeStoryEditorDialog(QWidget *parent, const QString &title, const QString &body,
                               const QList<StoryEditorDialogButton> &buttons)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);

    auto *text = new QLabel(body);
    text->setObjectName(QStringLiteral("dialogText"));
    // Story names and messages reach this label, so markup in them is shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, text);
    scroll->setFixedWidth(kStoryEditorDialogWidth);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const StoryEditorDialogButton &button : buttons) {
        auto *push = new QPushButton(button.text);
        // A push button in a QDialog is auto-default otherwise, and Enter could then press one,
        // such as "Replace", unasked.
        push->setAutoDefault(false);
        // Copied because `button` refers into the caller's temporary list, which is gone by the
        // time of a click.
        const int code = button.code;
        QObject::connect(push, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
        row->addWidget(push);
    }

    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(row);
    return dialog;
}

// Opens `dialog` and completes with its result code; a dialog destroyed unanswered (its parent
// went away) counts as rejected.
QCoro::Task<int> runStoryEditorDialog(QDialog *dialog)
{
    // The handlers hold copies of `result` and complete it for the coroutine waiting below. After
    // an ordinary close both run, `finished` first and `destroyed` later through WA_DeleteOnClose,
    // so this relies on the first code standing.
    SharedResult<int> result;
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.complete(code); });
    QObject::connect(dialog, &QObject::destroyed, dialog,
                     [result]() mutable { result.complete(int(QDialog::Rejected)); });
    dialog->open();
    co_return co_await result;
}

// Must differ from QDialog::Rejected (0), the code of Escape and of the window's close button, or
// dismissing a dialog would count as consent.
constexpr int kStoryEditorAccepted = 1;
constexpr int kStoryEditorHelpClose = 0;

} // namespace

WidgetStoryEditorDialogs::WidgetStoryEditorDialogs(QWidget *parent) : m_parent(parent) {}

// The English wording, which showHelp() hands to FamilyCopy as one phrase. The static lives until
// the program ends, which keeps the returned reference valid.
const QString &WidgetStoryEditorDialogs::helpText()
{
    static const QString text = QStringLiteral(
        "1. Choose a story name, language, and level.\n\n"
        "2. Write your story or use Upload TXT / SPL / BGP to import files.\n\n"
        "3. Review the story text, spelling words, and questions.\n\n"
        "4. Add an optional editor note.\n\n"
        "5. Select Save Story to save and return to your library.");
    return text;
}

// Nothing after the await touches `this` or the parent. If the parent is destroyed while the
// dialog is open, the dialog goes with it and the answer is `cancel`.
QCoro::Task<ValidationDecision> WidgetStoryEditorDialogs::confirmPreSave(QStringList messages)
{
    if (!m_parent)
        co_return ValidationDecision::cancel;
    const FamilyCopy copy = FamilyCopy::of(m_parent);
    QDialog *dialog = makeStoryEditorDialog(m_parent, copy.text(QStringLiteral("Fix Story Before Saving")),
                                            messages.join(QStringLiteral("\n\n")),
                                            {{copy.text(QStringLiteral("Cancel")), QDialog::Rejected},
                                             {copy.text(QStringLiteral("Save Anyway")), kStoryEditorAccepted}});
    const int code = co_await runStoryEditorDialog(dialog);
    co_return code == kStoryEditorAccepted ? ValidationDecision::saveAnyway : ValidationDecision::cancel;
}

QCoro::Task<bool> WidgetStoryEditorDialogs::confirmReplace(QString storyName)
{
    if (!m_parent)
        co_return false;
    const FamilyCopy copy = FamilyCopy::of(m_parent);
    QDialog *dialog = makeStoryEditorDialog(
        m_parent, copy.text(QStringLiteral("Replace existing story?")),
        copy.format(QStringLiteral("A story saved as \"{name}\" at this level already exists. Replacing it overwrites its files."),
                    {{QStringLiteral("name"), storyName}}),
        {{copy.text(QStringLiteral("Cancel")), QDialog::Rejected}, {copy.text(QStringLiteral("Replace")), kStoryEditorAccepted}});
    const int code = co_await runStoryEditorDialog(dialog);
    co_return code == kStoryEditorAccepted;
}

// Only the title and the buttons are translated here; `summary` is shown as it comes. Escape and
// Cancel both give false.
QCoro::Task<bool> WidgetStoryEditorDialogs::confirmImport(QString summary)
{
    if (!m_parent)
        co_return false;
    const FamilyCopy copy = FamilyCopy::of(m_parent);
    QDialog *dialog = makeStoryEditorDialog(
        m_parent, copy.text(QStringLiteral("Import into this draft?")), summary,
        {{copy.text(QStringLiteral("Cancel")), QDialog::Rejected}, {copy.text(QStringLiteral("Import draft")), kStoryEditorAccepted}});
    const int code = co_await runStoryEditorDialog(dialog);
    co_return code == kStoryEditorAccepted;
}

void WidgetStoryEditorDialogs::showHelp()
{
    if (!m_parent)
        return;
    const FamilyCopy copy = FamilyCopy::of(m_parent);
    QDialog *dialog = makeStoryEditorDialog(m_parent, copy.text(QStringLiteral("Story Builder Help")), copy.text(helpText()),
                                            {{copy.text(QStringLiteral("Close")), kStoryEditorHelpClose}});
    dialog->open();
}

QCoro::Task<std::optional<CentreStoryQuestion>>
WidgetStoryEditorDialogs::editQuestion(std::optional<CentreStoryQuestion> question, bool editing)
{
    if (!m_parent)
        co_return std::nullopt;
    // The callback keeps its own guarded pointer, so a message raised after the parent is gone is
    // dropped, as is one for which no navigator is found.
    QPointer<QWidget> parent = m_parent;
    auto *dialog = new StoryEditorQuestionDialog(
        question, editing,
        [parent](const QString &message) {
            if (Navigator *navigator = parent ? Navigator::of(parent) : nullptr)
                navigator->showSnackBar(message);
        },
        m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    SharedResult<std::optional<CentreStoryQuestion>> result;
    // The saved question is read while `finished` is being emitted, when the dialog still exists;
    // its deletion comes later.
    QObject::connect(dialog, &QDialog::finished, dialog, [result, dialog](int code) mutable {
        result.complete(code == QDialog::Accepted ? dialog->savedQuestion() : std::nullopt);
    });
    // By now the StoryEditorQuestionDialog part is already destroyed, so this handler must not
    // read savedQuestion() and answers with no question.
    QObject::connect(dialog, &QObject::destroyed, dialog,
                     [result]() mutable { result.complete(std::optional<CentreStoryQuestion>()); });
    dialog->open();
    co_return co_await result;
}
