#pragma once

#include "core/async.h"
#include "core/utils/ordered_json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class CentreStoryRepo;

// An ordered list of (story key, entry). An entry keeps its keys in the order set: "SPL", "TXT",
// "BGP", "LABEL" and, for a centre story, "DISPLAY"; every value is a text.
class StoryCatalogue
{
public:
    using Entry = OrderedJsonObject;

    const QList<std::pair<QString, Entry>> &entries() const { return m_entries; }
    QStringList keys() const;
    bool contains(const QString &key) const;
    // None when the key is not in the catalogue.
    std::optional<Entry> entry(const QString &key) const;
    // Adds the entry at the end; a key already present keeps its place and takes the entry.
    void insert(const QString &key, const Entry &entry);
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool operator==(const StoryCatalogue &) const = default;

private:
    QList<std::pair<QString, Entry>> m_entries;
};

// The story and word-list choices of one student dashboard screen: the built-in reading stories of
// the learner's language and level (with the centre's own stories merged in the background), the
// perceptual reading texts and spelling lists, and the sight-words list of the learner's language.
// Each list is read from the asset manifest once and kept while the screen lives.
class StudentDashboardCatalogues : public QObject
{
    Q_OBJECT
public:
    // What the catalogues read of the learner's dashboard model.
    struct Model
    {
        QString selectedLanguage;
        QString selectedLevel;
        QString selectedStory;
        QString selectedStoryLabel;
        // The learner's row.
        QVariantMap student;
    };
    using ModelReader = std::function<Model()>;

    struct Options
    {
        // None: CentreStoryRepo::instance(). A given repository must outlive the catalogues.
        CentreStoryRepo *centreStories = nullptr;
        // Empty: the user's documents folder.
        QString documentsFolder;
        // The longest wait for the centre stories of one language and level.
        std::chrono::milliseconds centreStoryLimit{6000};
    };

    // `studentData` is the learner record the dashboard was opened with.
    StudentDashboardCatalogues(ModelReader model, QVariantMap studentData, Options options, QObject *parent = nullptr);
    StudentDashboardCatalogues(ModelReader model, QVariantMap studentData, QObject *parent = nullptr);

    // The built-in reading stories of the language and level ("assets/LEVEL3", "assets/VLAK3").
    QCoro::Task<StoryCatalogue> getAllStoryFiles(QString language, QString level) const;
    // The centre's stories of the learner's franchise (newest first), then the built-in stories by
    // key; a centre story hides the built-in story of its slug. A failing centre story is skipped,
    // a failing listing skips them all.
    QCoro::Task<StoryCatalogue> getAllStoryFilesMerged(QString language, QString level) const;
    // Removes a stale copy of a level from the documents folder: only "<documents>/<word><level>"
    // for a level of one or two digits, only when it holds nothing but story files and is no
    // symbolic link. Never fails.
    QCoro::Task<> purgeDocumentsLevelIfExists(QString folderWord, QString level) const;

    // The model row's "franchise_id", else the opening record's, trimmed; "" when neither.
    QString studentFranchiseId() const;

    // Makes the model's language and level the current reading catalogue: the cached one, else the
    // built-in one at once and the centre refresh of its key in the background.
    void ensureStoryFilesFuture();
    void scheduleCentreStoryRefresh(const QString &language, const QString &level, const QString &key);
    // Caches the merged catalogue of the key; makes it the current one (and emits
    // catalogueChanged()) while the model is still on this language and level. A failure or a
    // merge slower than the limit keeps the built-in catalogue.
    QCoro::Task<> refreshCentreStories(QString language, QString level, QString key);
    // The current reading catalogue, none before ensureStoryFilesFuture().
    std::optional<SharedResult<StoryCatalogue>> currentCatalogue() const { return m_current; }

    // Perceptual reading texts ML51 to ML53, perceptual spelling lists and sight-words lists ("DA…"
    // in Afrikaans, else "DE…"), by name in manifest order.
    QCoro::Task<QStringList> getPerceptReadingStories() const;
    QCoro::Task<QStringList> getPerceptSpellingStories() const;
    QCoro::Task<QStringList> getPerceptSpellingAdvStoriesForLanguage(QString language) const;
    QCoro::Task<QStringList> getPerceptSpellingAdvStories() const;

    // Makes the perceptual lists and the sight-words list of the model's language, once.
    void ensurePerceptFutures();
    // The learner's language changed: the sight-words list of that language becomes the current one.
    void selectedLanguageChanged(const QString &language);
    std::optional<SharedResult<QStringList>> perceptReadingStories() const { return m_perceptReading; }
    std::optional<SharedResult<QStringList>> perceptSpellingStories() const { return m_perceptSpelling; }
    std::optional<SharedResult<QStringList>> sightWordsStories() const { return m_sightWords; }

    // The sight-words list of `language` matching `current`: "DE12" becomes "DA12" in Afrikaans;
    // any other name, or none, gives "DA1" or "DE1".
    static QString mapSightWordsFileForLanguage(const std::optional<QString> &current, const QString &language);
    // The catalogue key the learner's saved story names, else the first key; none for an empty
    // catalogue.
    std::optional<QString> resolveEffectiveReadingStory(const StoryCatalogue &catalogue) const;

Q_SIGNALS:
    // The current reading catalogue was replaced by its merged form.
    void catalogueChanged();

private:
    SharedResult<QStringList> sightWordsFor(const QString &language);

    ModelReader m_model;
    QVariantMap m_studentData;
    CentreStoryRepo *m_centreStories = nullptr;
    QString m_documents;
    std::chrono::milliseconds m_centreStoryLimit;

    // Keyed by language + "|" + level.
    QHash<QString, SharedResult<StoryCatalogue>> m_catalogues;
    std::optional<SharedResult<StoryCatalogue>> m_current;
    std::optional<std::pair<QString, QString>> m_currentLanguageLevel;
    QSet<QString> m_refreshesStarted;

    QHash<QString, SharedResult<QStringList>> m_sightWordsByLanguage;
    std::optional<SharedResult<QStringList>> m_sightWords;
    std::optional<SharedResult<QStringList>> m_perceptReading;
    std::optional<SharedResult<QStringList>> m_perceptSpelling;
};
