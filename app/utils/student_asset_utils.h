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
    // Afrikaans content when the lower-cased language is "afrikaans", English otherwise. The level
    // goes into the folder name as given ("1" -> assets/LEVEL1). In the bundle's listing order.
    static QCoro::Task<QList<StoryAssetFiles>> getStoryFiles(QString language, QString level);
    // The reading sets ML51, ML52 and ML53 that the bundle holds, sorted.
    static QCoro::Task<QStringList> getPerceptReadingStories();
    // Every perceptual spelling list, sight-word lists included, sorted.
    static QCoro::Task<QStringList> getPerceptSpellingStories();
    // The sight-word lists of the language ("DA…" Afrikaans, "DE…" otherwise), sorted.
    static QCoro::Task<QStringList> getPerceptSpellingAdvStories(QString language);

    // The catalogue's order: by lower-cased name, code unit by code unit (DA10 before DA2).
    static void sortNames(QStringList &names);

    // Tests: forget the loaded lists.
    static void resetForTesting();

private:
    // Asset keys in listing order; loading them also fills the lower-case index.
    static QCoro::Task<QStringList> assetList();
    // The keys of the bundle's manifest, in listing order.
    static QCoro::Task<QStringList> manifest();
    static QCoro::Task<QStringList> perceptNames(QString folder, QString extension);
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
