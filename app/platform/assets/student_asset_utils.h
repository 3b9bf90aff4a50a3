#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The asset keys of one built-in story. The spelling list defines the story; the text and the
// question file are there only when the bundle has them.
struct StoryAssetFiles
{
    QString story;   // the spelling list's file name without extension, as listed
    QString spl;
    std::optional<QString> txt;
    std::optional<QString> bgp;
};

// The catalogue of the lesson content built into the app: graded stories under
// "assets/LEVEL<n>" (English) and "assets/VLAK<n>" (Afrikaans), perceptual reading sets under
// "assets/PERSEP/Preading" and perceptual spelling and sight-word lists under
// "assets/PERSEP/Pspelling". It lists names and keys only and never reads the content. Nothing
// here throws: an empty result means nothing is available.
class StudentAssetUtils
{
public:
    // The folder beside the executable that holds a copy of the built-in assets as real files.
    static inline const QString kEngineAssetDirectory = QStringLiteral("kestrova_assets");

    // Afrikaans content when the lower-cased language is "afrikaans", English otherwise. The level
    // goes into the folder name as given ("1" -> assets/LEVEL1). In the bundle's listing order;
    // when the bundle has no story there, the stories found as real files on disk (paths then, not
    // keys), searched only for a level of one to three digits.
    static QCoro::Task<QList<StoryAssetFiles>> getStoryFiles(QString language, QString level);
    // The reading sets ML51, ML52 and ML53 that the bundle holds, sorted.
    static QCoro::Task<QStringList> getPerceptReadingStories();
    // Every perceptual spelling list, sight-word lists included, sorted.
    static QCoro::Task<QStringList> getPerceptSpellingStories();
    // The sight-word lists of the language ("DA…" Afrikaans, "DE…" otherwise), sorted.
    static QCoro::Task<QStringList> getPerceptSpellingAdvStories(QString language);

    // The catalogue's order: by lower-cased name, code unit by code unit (DA10 before DA2).
    static void sortNames(QStringList &names);

    // The directories to try for `folder` from `start` upwards: `start` and at most 11 of its
    // ancestors (the root included when reached), each joined with `folder`, without repeats.
    static QStringList ancestorAssetDirCandidates(const QString &start, const QString &folder);

    // Tests: forget the loaded lists.
    static void resetForTesting();
    // Tests: the executable and working directories the disk fallback searches from ("" restores
    // the real ones).
    static void setSearchDirectoriesForTesting(const QString &executableDir, const QString &currentDir);

private:
    // Asset keys in listing order; loading them also fills the lower-case index.
    static QCoro::Task<QStringList> assetList();
    // The keys of the bundle's manifest, in listing order.
    static QCoro::Task<QStringList> manifest();
    static QCoro::Task<QStringList> perceptNames(QString folder, QString extension);
    // The stories of `folder` ("assets/LEVEL1") found as real files near the executable or the
    // working directory; empty when none is found. Never cached.
    static QList<StoryAssetFiles> loadStoryFilesFromDisk(const QString &folder);
};

// A learner's default lesson content for one language and level, from the built-in catalogue.
struct StudentLessonDefaults
{
    std::optional<QString> story;
    QString perceptReading;   // "ML51" when the catalogue has no reading set
    std::optional<QString> perceptSpelling;
    std::optional<QString> perceptSpellingAdv;

    // `language` "English" or "Afrikaans", `level` a level number as text. Each part is the first
    // of its list in catalogue order; a part that cannot be worked out is absent. Never fails.
    static QCoro::Task<StudentLessonDefaults> resolve(QString language, QString level);
};
