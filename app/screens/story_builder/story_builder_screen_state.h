#pragma once

#include "features/records/stories/centre_story_repo.h"
#include "features/help/support/coachmark_runner.h"
#include "screens/story_builder/story_builder_save_result.h"
#include "kit/family/family_copy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct StoryBuilderServices
{
    CentreStoryRepo *repo = nullptr; // the shared repository when null
    // Used in place of the repository's listing when set: the repository itself never fails a
    // listing (it falls back to the device copy), so tests reach the error panel through this.
    std::function<QCoro::Task<QList<CentreStoryMeta>>(QString franchiseId, QString language, QString level)> listStories;
};

// The story builder page's filters and the centre stories they list. Only the latest started
// load is shown; whatever ends after the page closed is dropped.
class StoryBuilderScreenState : public QObject
{
    Q_OBJECT
public:
    using Services = StoryBuilderServices;

    static const QString kEnglish;
    static const QString kAfrikaans;
    static const QString kLoadError;

    explicit StoryBuilderScreenState(QString franchiseId, Services services = {}, QObject *parent = nullptr);

    // Whether the page is still shown; results are applied only while it answers true.
    void setMountedCheck(std::function<bool()> check) { m_mounted = std::move(check); }
    // The first load, with the starting filters.
    void start();

    const QString &franchiseId() const { return m_franchiseId; }
    const QString &language() const { return m_language; }
    const QString &level() const { return m_level; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<CentreStoryMeta> &stories() const { return m_stories; }
    int generation() const { return m_generation; }
    // Carried by the Create Story tile; both help guides point at it.
    const CoachmarkTarget &guideTarget() const { return m_guideTarget; }

    QCoro::Task<> loadStories();
    // Each sets its filter and reloads; a new language keeps the level.
    void setLanguage(const QString &language);
    void setLevel(const QString &level);
    // Another centre empties the list at once and reloads; the same centre does nothing.
    void setFranchiseId(const QString &franchiseId);
    // Points the filters at a story the editor saved (no reload).
    void showSaved(const StoryBuilderSaveResult &result);
    // Deletes a story the user confirmed, reports it and reloads (the reload is not awaited).
    QCoro::Task<> deleteStory(CentreStoryMeta meta);

    // "Afrikaans" for a value beginning with "afr" in any case, else "English".
    static QString normaliseLanguage(const QString &language);
    static QStringList levelValues();
    static QString levelLabel(const QString &language, const QString &value);
    // The language of the page the state belongs to.
    FamilyCopy pageCopy() const;

Q_SIGNALS:
    void changed();
    void messageRequested(const QString &message);

private:
    CentreStoryRepo &repo() const;
    bool isMounted() const { return !m_mounted || m_mounted(); }

    QString m_franchiseId;
    Services m_services;
    std::function<bool()> m_mounted;
    CoachmarkTarget m_guideTarget = CoachmarkTargetKey::create(QStringLiteral("storyBuilderCreateStory"));
    QString m_language = kEnglish;
    QString m_level = QStringLiteral("1");
    bool m_loading = false;
    std::optional<QString> m_error;
    QList<CentreStoryMeta> m_stories;
    int m_generation = 0;
};
