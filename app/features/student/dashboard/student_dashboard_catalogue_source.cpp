/*
 * Connects the learner's catalogue reads to the lists that the dashboard's stations draw. The
 * ensure methods and a language change ask the catalogues for their reads, then hand each running
 * read to watch, which waits for it and emits changed. The list getters start nothing: they turn
 * whatever state the read is in now into loading, error or items, so they can be called on any
 * redraw. The catalogues take the current language, level, story and student from the screen
 * through a callback.
 */
#include "features/student/dashboard/student_dashboard_catalogue_source.h"

#include "core/app_exception.h"
#include "core/error_zone.h"

namespace {

// Emits changed on success and failure alike, so a failed read also leaves the loading state. The
// result is held by value for the whole wait, and the source by a guarded pointer because it may
// be destroyed meanwhile.
template<typename T>
QCoro::Task<> sdcsAwaitEnd(QPointer<DashboardCatalogueSource> source, SharedResult<T> result)
{
    try {
        co_await result;
    } catch (...) {
        // The failure is read from the result when the stations redraw.
    }
    if (source)
        Q_EMIT source->changed();
}

// A read that was never started counts as loading, just like one still running. For a finished
// read, get either yields the items or throws, and the throw becomes the error text with the items
// left empty.
template<typename T>
DashboardCatalogueSource::Listing<T> sdcsListing(const std::optional<SharedResult<T>> &result)
{
    DashboardCatalogueSource::Listing<T> listing;
    if (!result || !result->isDone()) {
        listing.loading = true;
        return listing;
    }
    try {
        listing.items = result->get();
    } catch (...) {
        listing.error = describeError(std::current_exception());
    }
    return listing;
}

QString sdcsField(const StoryCatalogue::Entry &entry, const char *name)
{
    return entry.value(QString::fromLatin1(name)).toString();
}

} // namespace

StudentDashboardCatalogueSource::StudentDashboardCatalogueSource(StudentDashboardScreenController *screen,
                                                                 StudentDashboardCatalogues::Options options)
    : DashboardCatalogueSource(screen)
{
    // The model callback is kept by the catalogues and called later, so it guards the screen and
    // answers with an empty model once the screen is gone.
    const QPointer<StudentDashboardScreenController> owner(screen);
    const auto model = [owner] {
        if (!owner)
            return StudentDashboardCatalogues::Model{};
        const StudentDashboardState &state = owner->state();
        return StudentDashboardCatalogues::Model{state.selectedLanguage, state.selectedLevel,
                                                 state.selectedStory.value_or(QString()),
                                                 state.selectedStoryLabel.value_or(QString()), state.student};
    };
    m_catalogues = new StudentDashboardCatalogues(model, screen->studentData(), options, this);
    connect(m_catalogues, &StudentDashboardCatalogues::catalogueChanged, this, &DashboardCatalogueSource::changed);
}

template<typename T>
void StudentDashboardCatalogueSource::watch(std::optional<SharedResult<T>> &watched, const std::optional<SharedResult<T>> &result)
{
    // A finished read needs no signal, since the getters can already show it. Two ensure calls
    // during one read find the same result in the slot and start a single wait.
    if (!result || result->isDone() || watched == result)
        return;
    watched = result;
    ErrorZone::launch(sdcsAwaitEnd<T>(QPointer<DashboardCatalogueSource>(this), *result), this);
}

void StudentDashboardCatalogueSource::ensureStoryFiles()
{
    m_catalogues->ensureStoryFilesFuture();
    watch(m_watchedStories, m_catalogues->currentCatalogue());
}

void StudentDashboardCatalogueSource::ensurePerceptLists()
{
    m_catalogues->ensurePerceptFutures();
    watch(m_watchedReading, m_catalogues->perceptReadingStories());
    watch(m_watchedSpelling, m_catalogues->perceptSpellingStories());
    watch(m_watchedSightWords, m_catalogues->sightWordsStories());
}

void StudentDashboardCatalogueSource::languageChanged(const QString &language)
{
    m_catalogues->selectedLanguageChanged(language);
    // The language change may have put a new sight-word read in place, so that slot is checked
    // again.
    watch(m_watchedSightWords, m_catalogues->sightWordsStories());
}

DashboardCatalogueSource::Listing<QList<DashboardCatalogueSource::StoryEntry>>
StudentDashboardCatalogueSource::storyCatalogue() const
{
    const Listing<StoryCatalogue> catalogue = sdcsListing(m_catalogues->currentCatalogue());
    Listing<QList<StoryEntry>> listing{catalogue.loading, catalogue.error, {}};
    for (const auto &[key, entry] : catalogue.items.entries()) {
        listing.items.append({key, sdcsField(entry, "TXT"), sdcsField(entry, "SPL"), sdcsField(entry, "BGP"),
                              sdcsField(entry, "LABEL"), sdcsField(entry, "DISPLAY")});
    }
    return listing;
}

DashboardCatalogueSource::Listing<QStringList> StudentDashboardCatalogueSource::perceptReadingFiles() const
{
    return sdcsListing(m_catalogues->perceptReadingStories());
}

DashboardCatalogueSource::Listing<QStringList> StudentDashboardCatalogueSource::perceptSpellingFiles() const
{
    return sdcsListing(m_catalogues->perceptSpellingStories());
}

DashboardCatalogueSource::Listing<QStringList> StudentDashboardCatalogueSource::sightWordFiles() const
{
    return sdcsListing(m_catalogues->sightWordsStories());
}

std::optional<QString> StudentDashboardCatalogueSource::resolveEffectiveReadingStory(const QList<StoryEntry> &catalogue) const
{
    StoryCatalogue stories;
    for (const StoryEntry &story : catalogue) {
        StoryCatalogue::Entry entry;
        const QList<std::pair<const char *, QString>> fields = {
            {"SPL", story.spl}, {"TXT", story.txt}, {"BGP", story.bgp}, {"LABEL", story.label}, {"DISPLAY", story.display}};
        for (const auto &[name, value] : fields) {
            // Empty fields are left out, so a story with only a txt value becomes an entry with
            // the single key TXT.
            if (!value.isEmpty())
                entry.insert(QString::fromLatin1(name), value);
        }
        stories.insert(story.key, entry);
    }
    return m_catalogues->resolveEffectiveReadingStory(stories);
}

#include "moc_student_dashboard_catalogue_source.cpp"
