#pragma once

#include "features/student/dashboard/state/student_dashboard_catalogues.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"

#include <QPointer>

// The screen's catalogue lists taken from the learner's `StudentDashboardCatalogues`: each list
// shows as loading until its manifest read ends, and the stations are told when it does.
class StudentDashboardCatalogueSource : public DashboardCatalogueSource
{
    Q_OBJECT
public:
    // Reads the screen's drawn model and opening record; the screen owns the source.
    explicit StudentDashboardCatalogueSource(StudentDashboardScreenController *screen,
                                             StudentDashboardCatalogues::Options options = {});

    StudentDashboardCatalogues *catalogues() const { return m_catalogues; }

    void ensureStoryFiles() override;
    void ensurePerceptLists() override;
    void languageChanged(const QString &language) override;

    Listing<QList<StoryEntry>> storyCatalogue() const override;
    Listing<QStringList> perceptReadingFiles() const override;
    Listing<QStringList> perceptSpellingFiles() const override;
    Listing<QStringList> sightWordFiles() const override;
    std::optional<QString> resolveEffectiveReadingStory(const QList<StoryEntry> &catalogue) const override;

private:
    // Tells the stations once `result` ends, unless it is the one already awaited in that place.
    template<typename T>
    void watch(std::optional<SharedResult<T>> &watched, const std::optional<SharedResult<T>> &result);

    StudentDashboardCatalogues *m_catalogues = nullptr;
    std::optional<SharedResult<StoryCatalogue>> m_watchedStories;
    std::optional<SharedResult<QStringList>> m_watchedReading;
    std::optional<SharedResult<QStringList>> m_watchedSpelling;
    std::optional<SharedResult<QStringList>> m_watchedSightWords;
};
