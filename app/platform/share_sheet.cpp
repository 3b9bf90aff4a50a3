#include "platform/share_sheet.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "platform/desktop_files.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

enum ShareChoice { kShareClosed = 0, kShareEmail, kShareReveal, kShareCopyPath, kShareOpen };

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QDialog *buildShareDialog(const QString &fileName, const std::optional<QString> &text, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("shareSheet"));
    dialog->setWindowTitle(QStringLiteral("Share"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(dialog);
    QLabel *name = plainLabel(fileName, dialog);
    name->setObjectName(QStringLiteral("shareFileName"));
    layout->addWidget(name);
    if (text && !text->isEmpty()) {
        QLabel *message = plainLabel(*text, dialog);
        message->setObjectName(QStringLiteral("shareText"));
        layout->addWidget(message);
    }

    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &label, const char *objectName, int choice) {
        auto *button = new QPushButton(label, dialog);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, choice] { dialog->done(choice); });
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Open"), "shareOpen", kShareOpen);
    addButton(QStringLiteral("Email"), "shareEmail", kShareEmail);
    addButton(QStringLiteral("Show in folder"), "shareReveal", kShareReveal);
    addButton(QStringLiteral("Copy file path"), "shareCopyPath", kShareCopyPath);
    addButton(QStringLiteral("Close"), "shareClose", kShareClosed);
    layout->addLayout(buttons);
    return dialog;
}

} // namespace

QCoro::Task<> ShareSheet::shareFile(QString path, std::optional<QString> text, QWidget *parent)
{
    const QString fileName = QFileInfo(path).fileName();
    QDialog *dialog = buildShareDialog(fileName, text, parent);
    // Not qCoro on `finished`: its queued resume targets the dialog, whose deletion on close
    // comes first and drops it. A parent that goes while the sheet is open closes it too.
    SharedResult<int> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed](int choice) mutable { closed.complete(choice); });
    QObject::connect(dialog, &QObject::destroyed, dialog, [closed]() mutable { closed.complete(kShareClosed); });
    dialog->open();
    const int choice = co_await closed;

    switch (choice) {
    case kShareEmail: {
        // A mailto link cannot carry an attachment: the file is shown beside the new message.
        QUrl mail(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), text && !text->isEmpty() ? *text : fileName);
        mail.setQuery(query);
        if (!QDesktopServices::openUrl(mail))
            throw AppException(QStringLiteral("No mail client is available."));
        co_await DesktopFiles::revealFile(path);
        break;
    }
    case kShareOpen:
        co_await DesktopFiles::openFile(path);
        break;
    case kShareReveal:
        co_await DesktopFiles::revealFile(path);
        break;
    case kShareCopyPath:
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(QDir::toNativeSeparators(path));
        else
            throw AppException(QStringLiteral("The clipboard is not available."));
        break;
    default:
        break;
    }
}
