/*
 * Supplies the real services behind StoryEditorSystem: a file dialog, a program runner and Qt's
 * clipboard and URL opener. fillDefaults() puts them into the members that are still unset, so a
 * replacement set beforehand stays. The dialog and the runner turn Qt signals into awaitable
 * results: a handler completes a copy of a SharedResult while the coroutine waits on the original.
 */
#include "screens/story_builder/story_editor_system.h"
#include "kit/family/family_copy.h"

#include "core/app_exception.h"
#include "core/async.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>

namespace {

QCoro::Task<std::optional<QList<PickedStoryFile>>> pickStoryFilesWithDialog(QPointer<QWidget> parent, QStringList extensions)
{
    // A page that is already gone counts as a cancelled pick.
    if (!parent)
        co_return std::nullopt;
    QStringList patterns;
    for (const QString &extension : extensions) {
        // Both spellings are listed because name patterns can be case-sensitive: "txt" gives
        // "*.txt *.TXT".
        patterns.append(QStringLiteral("*.") + extension.toLower());
        patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    const FamilyCopy copy = FamilyCopy::of(parent);
    auto *dialog = new QFileDialog(parent, copy.text(QStringLiteral("Choose story files")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(copy.format(QStringLiteral("Story files ({patterns})"), {{QStringLiteral("patterns"), patterns.join(u' ')}}));

    SharedResult<std::optional<QList<PickedStoryFile>>> result;
    QObject::connect(dialog, &QFileDialog::finished, dialog, [result, dialog](int code) mutable {
        if (code != QDialog::Accepted) {
            result.complete(std::nullopt);
            return;
        }
        QList<PickedStoryFile> files;
        for (const QString &path : dialog->selectedFiles()) {
            const QFileInfo info(path);
            files.append(PickedStoryFile{info.fileName(), info.size(), info.absoluteFilePath(), std::nullopt});
        }
        result.complete(files);
    });
    // A dialog destroyed along with its parent may not report finished, and without this the
    // coroutine would wait forever. It also fires after a normal finish, so the first completion
    // has to be the one that counts.
    QObject::connect(dialog, &QObject::destroyed, dialog,
                     [result]() mutable { result.complete(std::optional<QList<PickedStoryFile>>()); });
    dialog->open();
    co_return co_await result;
}

QCoro::Task<int> runStoryEditorProgram(QString program, QStringList arguments)
{
    auto *process = new QProcess;
    SharedResult<int> result;
    QObject::connect(process, &QProcess::finished, process,
                     [result, process, program](int code, QProcess::ExitStatus status) mutable {
        if (status == QProcess::NormalExit)
            result.complete(code);
        else
            result.fail(std::make_exception_ptr(AppException(program + QStringLiteral(" stopped unexpectedly"))));
        process->deleteLater();
    });
    // A program that failed to start gives no finished signal, so this handler must fail the
    // result and delete the process. A crash is followed by finished, which does both there, hence
    // the early return for other errors.
    QObject::connect(process, &QProcess::errorOccurred, process, [result, process](QProcess::ProcessError error) mutable {
        if (error != QProcess::FailedToStart)
            return;
        result.fail(std::make_exception_ptr(AppException(process->errorString())));
        process->deleteLater();
    });
    process->start(program, arguments);
    co_return co_await result;
}

} // namespace

void StoryEditorSystem::fillDefaults(QWidget *pickerParent)
{
    if (!pickFiles) {
        QPointer<QWidget> parent(pickerParent);
        pickFiles = [parent](QStringList extensions) { return pickStoryFilesWithDialog(parent, std::move(extensions)); };
    }
    if (!storyFiles)
        storyFiles = &StudentAssetUtils::getStoryFiles;
    if (!copyText)
        copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    if (!runProgram)
        runProgram = &runStoryEditorProgram;
    if (!openUrl)
        openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // This tests whether a value was set, not whether it is true: an explicit false is kept.
    if (!useOpenCommand) {
#ifdef Q_OS_MACOS
        useOpenCommand = true;
#else
        useOpenCommand = false;
#endif
    }
}
