#pragma once

#include "platform/assets/student_asset_utils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// One file chosen in the story editor's file picker.
struct PickedStoryFile
{
    QString name;                     // the file name, without folders
    qint64 size = 0;                  // in bytes, as the picker saw it
    QString path;                     // where to read it when the picker gives no bytes
    std::optional<QByteArray> bytes;
};

// What the story editor reaches outside the application through: the file picker, the built-in
// catalogue, the clipboard, the program runner and the platform's file opener. Unset members use
// the real ones; tests pass fakes.
struct StoryEditorSystem
{
    // The picked files in picking order, or none when the picker was cancelled.
    std::function<QCoro::Task<std::optional<QList<PickedStoryFile>>>(QStringList extensions)> pickFiles;
    std::function<QCoro::Task<QList<StoryAssetFiles>>(QString language, QString level)> storyFiles;
    std::function<void(const QString &)> copyText;
    // Runs `program` with `arguments`, without a shell, and completes with its exit code; throws
    // when it cannot be started or crashes.
    std::function<QCoro::Task<int>(QString program, QStringList arguments)> runProgram;
    std::function<bool(const QUrl &)> openUrl;
    // Reveal and open through "/usr/bin/open" (macOS) rather than the desktop services.
    std::optional<bool> useOpenCommand;
    // The running executable's folder and the working folder ("" for the real ones).
    QString executableDir;
    QString currentDir;
    std::chrono::milliseconds optionsReloadDelay{32};

    // Fills every unset member with the real service; the picker opens over `pickerParent`.
    void fillDefaults(QWidget *pickerParent);
};
