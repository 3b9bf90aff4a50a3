/*
 * Builds one card for each of three known file kinds found in a story's file list and shows the
 * cards in a bottom sheet. present() takes the wording from the calling page, creates the widget
 * and hands it to OverlaySheet. Each card keeps its own copy of the path, and its buttons pass
 * that path to the editor state, which does the opening, revealing or copying. The state is
 * watched, not owned, so a click after it is gone does nothing.
 */
#include "screens/story_builder/story_editor_source_files_sheet.h"

#include "core/error_zone.h"
#include "kit/ui/overlay_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

StoryEditorSourceFilesSheet::StoryEditorSourceFilesSheet(StoryEditorScreenState *state,
                                                         const QList<StoryEditorSourceFile> &files, const FamilyCopy &copy,
                                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sourceFilesSheet"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(copy.text(QStringLiteral("Open the shipped asset directly, reveal it in Finder/Explorer, or copy the path.")));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    QPointer<StoryEditorScreenState> target(state);
    // The cards follow this fixed order, whatever the order of `files`. The first entry of a kind
    // wins and a kind without an entry is skipped: a list of SPL, TXT, TXT gives two cards, the
    // first TXT and then SPL. Entries of other kinds get no card.
    for (const QString &kind : {QStringLiteral("TXT"), QStringLiteral("BGP"), QStringLiteral("SPL")}) {
        const auto file = std::find_if(files.cbegin(), files.cend(), [&](const StoryEditorSourceFile &f) { return f.kind == kind; });
        if (file == files.cend())
            continue;
        // `files` belongs to the caller and may be gone by the time of a click, so the handlers
        // capture this copy.
        const QString path = file->path;
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("sourceFileCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(card);
        auto *title = new QLabel(copy.format(QStringLiteral("{kind} File"), {{QStringLiteral("kind"), kind}}));
        title->setObjectName(QStringLiteral("sourceFileKind"));
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        auto *pathLabel = new QLabel(path);
        pathLabel->setObjectName(QStringLiteral("sourceFilePath"));
        // Plain text keeps characters such as "<" or "&" in a path from being read as markup.
        pathLabel->setTextFormat(Qt::PlainText);
        pathLabel->setWordWrap(true);
        pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(title);
        column->addWidget(pathLabel);

        auto *buttons = new QHBoxLayout;
        auto *open = new QPushButton(copy.text(QStringLiteral("Open")));
        auto *reveal = new QPushButton(copy.text(QStringLiteral("Reveal")));
        auto *copyPath = new QPushButton(copy.text(QStringLiteral("Copy Path")));
        open->setObjectName(QStringLiteral("openSourceFileButton"));
        reveal->setObjectName(QStringLiteral("revealSourceFileButton"));
        copyPath->setObjectName(QStringLiteral("copySourceFilePathButton"));
        buttons->addWidget(open);
        buttons->addWidget(reveal);
        buttons->addWidget(copyPath);
        buttons->addStretch(1);
        column->addLayout(buttons);
        layout->addWidget(card);

        // The context `this` ends the connection together with the sheet, while `target` covers
        // the case of the state going first.
        connect(open, &QPushButton::clicked, this, [target, path] {
            if (target)
                ErrorZone::launch(target->openSourceFile(path), target.data());
        });
        connect(reveal, &QPushButton::clicked, this, [target, path] {
            if (target)
                ErrorZone::launch(target->revealSourceFile(path), target.data());
        });
        connect(copyPath, &QPushButton::clicked, this, [target, path] {
            if (target)
                target->copySourceFilePath(path);
        });
    }
}

OverlaySheet *StoryEditorSourceFilesSheet::present(QWidget *from, StoryEditorScreenState *state, const QString &story,
                                                const QList<StoryEditorSourceFile> &files)
{
    const FamilyCopy copy = FamilyCopy::of(from);
    return OverlaySheet::showBottomSheet(from, new StoryEditorSourceFilesSheet(state, files, copy),
                                         copy.format(QStringLiteral("Source Files · {story}"), {{QStringLiteral("story"), story}}));
}

#include "moc_story_editor_source_files_sheet.cpp"
