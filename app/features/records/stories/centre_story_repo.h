#pragma once

#include "features/records/stories/centre_story_question.h"
#include "core/utils/ordered_json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class KestrovaFirestoreStore;

// The fields of a CentreStoryMeta to change in copyWith; an absent one keeps its value.
struct CentreStoryMetaChanges
{
    std::optional<QString> slug;
    std::optional<QString> name;
    std::optional<QString> language;
    std::optional<QString> level;
    std::optional<QString> grade;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QStringList> spellingWords;
    std::optional<QString> sourceStorySlug;
    std::optional<bool> isBuiltInOverride;
    std::optional<QString> changeSummary;
    std::optional<QString> changeDetails;
    std::optional<QString> lastEditedBy;
    std::optional<QString> lastEditedByName;
    std::optional<QString> lastEditedByRole;
    std::optional<QString> reviewStatus;
};

// A centre story's metadata: the ".JSON" file beside its story files and the core of its cloud copy.
struct CentreStoryMeta
{
    QString slug;
    QString name;
    QString language = QStringLiteral("EN");
    QString level = QStringLiteral("1");
    QString grade;
    QDateTime createdAt;
    QDateTime updatedAt;
    QStringList spellingWords;
    std::optional<QString> sourceStorySlug;
    bool isBuiltInOverride = false;
    QString changeSummary;
    QString changeDetails;
    QString lastEditedBy;
    QString lastEditedByName;
    QString lastEditedByRole;
    QString reviewStatus = QStringLiteral("local_only");

    // Tolerant of older keys ("story_code", "story_name"); a missing or unreadable time is now.
    // Throws TypeError when "spelling_words" is present but not a list.
    static CentreStoryMeta fromJson(const QVariantMap &json);
    // Keys in file order; "questions" last when given.
    OrderedJsonObject toJson(const std::optional<QList<CentreStoryQuestion>> &questions = std::nullopt) const;
    CentreStoryMeta copyWith(const CentreStoryMetaChanges &changes) const;

    bool operator==(const CentreStoryMeta &) const = default;
};

// A centre story as loadStory answers it.
struct CentreStoryLoad
{
    CentreStoryMeta meta;
    QString txtPath;
    QString bgpPath;
    QString storyText;
    QString bgpContent;                 // empty when the ".BGP" file cannot be read
    QList<CentreStoryQuestion> questions; // from the metadata, not parsed from bgpContent
    std::optional<QString> splPath;     // absent when there is no ".SPL" file
    QStringList spellingWords;
};

// Who saves a centre story and why.
struct CentreStorySaveAudit
{
    QString editorId;
    QString editorName;
    QString editorRole;
    QString editorNote;
    std::optional<QString> sourceStorySlug;   // the built-in story this one overrides
    bool isBuiltInOverride = false;
    bool requestSuperUserReview = false;
};

// A centre's own stories and its overrides of built-in stories: four files per story under
// <base>/CENTRE_STORIES/<centre>/<EN|AF>/<level>/, mirrored as cloud override documents so every
// device of the centre receives them. A cloud copy replaces a device copy only when it is strictly
// newer, and every cloud read waits at most the cloud deadline before the device copy alone counts.
//
// Every path is built from checked parts (one-component centre id, a level of 1 to 3 digits, a
// slug of letters, digits and "_") and must stay under the centre's folder: a request with a bad
// part answers as for a missing story, and a cloud document with one is logged and skipped.
class CentreStoryRepo
{
public:
    static constexpr std::chrono::milliseconds kCloudDeadline{3000};

    // The process-wide repository over the documents folder, with its own cloud store.
    static CentreStoryRepo &instance();

    CentreStoryRepo(QString baseFolder, std::shared_ptr<const KestrovaFirestoreStore> store,
                    std::chrono::milliseconds cloudDeadline = kCloudDeadline);

    const QString &baseFolder() const { return m_base; }
    // The folder every centre's stories live under: the base folder, then "CENTRE_STORIES".
    QString centreStoriesRoot() const;

    // The metadata of one centre, language and level, device and cloud merged, newest first.
    QCoro::Task<QList<CentreStoryMeta>> listStories(QString franchiseId, QString language, QString level) const;
    // Slug to story name over every language and level of the centre; cloud names win.
    QCoro::Task<QMap<QString, QString>> listAllStoryLabels(QString franchiseId) const;
    // The device copy, or a strictly newer cloud copy written to the device first. A failing
    // write of that copy reaches the caller.
    QCoro::Task<std::optional<CentreStoryLoad>> loadStory(QString franchiseId, QString language, QString level,
                                                          QString slug) const;
    // "TXT", "BGP", "JSON", "SPL" to the story's file paths, restoring missing files where it can.
    // Throws AppException "Missing files for <slug>" when the story cannot be found.
    QCoro::Task<QMap<QString, QString>> getStoryPaths(QString franchiseId, CentreStoryMeta meta) const;

    // Writes the story's four files, then its cloud copy; a real change also leaves a revision
    // history file and a review event. A failing device write reaches the caller before anything
    // is sent. Throws ArgumentError "Invalid centre story location." for a centre, level or slug
    // that fails the path checks.
    QCoro::Task<> saveStory(CentreStorySaveAudit audit, QString bgpText, QString franchiseId, CentreStoryMeta meta,
                            QList<CentreStoryQuestion> questions, QStringList spellingWords, QString storyText) const;
    // Deletes the story's files (also where a newer cloud copy was just placed) and its cloud copy,
    // and records the deletion. A file that cannot be deleted fails the call at that point.
    QCoro::Task<> deleteStory(QString franchiseId, CentreStoryMeta meta) const;

    // The change texts of a save: `meta` holds the new slug, spelling words, source story and
    // override flag; `stored` is the last saved version.
    static QString buildChangeDetails(const CentreStoryMeta &meta, const QList<CentreStoryQuestion> &questions,
                                      const QString &storyText, const QString &bgpText,
                                      const std::optional<CentreStoryLoad> &stored);
    static QString buildSpellingWordChangeDetails(const QStringList &oldWords, const QStringList &newWords);
    static QString buildChangeSummary(const QString &details, const CentreStoryMeta &meta, bool hasStored,
                                      const QString &editorNote);

    static QString sanitizeSlug(const QString &text);
    static QString generateSlug(const QString &franchiseId, const QString &level, const QString &name);
    // "AF" for a language beginning with "afr" (trimmed, any case), else "EN".
    static QString languageFolder(const QString &language);

    // Times as the story files hold them: local ISO-8601 with milliseconds, no zone. Reading takes
    // any ISO-8601 form (a zone, an offset, more fraction digits than milliseconds).
    static QString timeText(const QDateTime &time);
    static std::optional<QDateTime> parseTime(const QVariant &value);

private:
    struct StoryFiles
    {
        QString folder;
        QString txt;
        QString bgp;
        QString spl;
        QString json;
    };

    // The centre's folder, none for a centre id that is not one plain path component.
    std::optional<QString> centreFolder(const QString &franchiseId) const;
    std::optional<QString> storyFolder(const QString &franchiseId, const QString &language, const QString &level) const;
    std::optional<StoryFiles> storyFiles(const QString &franchiseId, const QString &language, const QString &level,
                                         const QString &slug) const;

    QCoro::Task<std::optional<QVariantMap>> cloudStory(QString franchiseId, QString slug) const;
    QCoro::Task<QVariantList> cloudStories(QString franchiseId, QString language, QString level) const;
    std::optional<CentreStoryLoad> readDeviceCopy(const StoryFiles &files, const QString &slug) const;
    CentreStoryLoad materialise(const QString &franchiseId, const CentreStoryLoad &cloud) const;
    void writeStoryFiles(const StoryFiles &files, const CentreStoryMeta &meta, const QList<CentreStoryQuestion> &questions,
                         const QString &storyText, const QString &bgpText, const QStringList &spellingWords) const;
    // Logs and goes on when the file cannot be written.
    void writeHistory(const QString &franchiseId, const CentreStoryMeta &meta, const QList<CentreStoryQuestion> &questions,
                      const QString &storyText, const QString &bgpText, const QStringList &spellingWords) const;

    QString m_base;
    std::shared_ptr<const KestrovaFirestoreStore> m_store;
    std::chrono::milliseconds m_cloudDeadline;
};
