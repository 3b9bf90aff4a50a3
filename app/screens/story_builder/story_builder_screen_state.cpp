/*
 * Holds the filters, the story list, and the loading and error status behind the story page, and
 * signals each change so the page can redraw. A change of filter or centre starts a fresh listing,
 * and a generation counter lets only the newest one deliver its result. After each wait the code
 * checks that the object still exists and is mounted before it writes or signals.
 */
#include "screens/story_builder/story_builder_screen_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"

#include <QWidget>

const QString StoryBuilderScreenState::kEnglish = QStringLiteral("English");
const QString StoryBuilderScreenState::kAfrikaans = QStringLiteral("Afrikaans");
const QString StoryBuilderScreenState::kLoadError = QStringLiteral("Could not load stories. Please try again.");

StoryBuilderScreenState::StoryBuilderScreenState(QString franchiseId, Services services, QObject *parent)
    : QObject(parent), m_franchiseId(std::move(franchiseId)), m_services(services)
{
}

CentreStoryRepo &StoryBuilderScreenState::repo() const
{
    return m_services.repo ? *m_services.repo : CentreStoryRepo::instance();
}

void StoryBuilderScreenState::start()
{
    ErrorZone::launch(loadStories(), this);
}

// Clears the old result and reports the loading state before the first wait, then lists with the
// current centre, language and level.
QCoro::Task<> StoryBuilderScreenState::loadStories()
{
    QPointer<StoryBuilderScreenState> self = this;
    // If a second load begins while the first waits, the counter goes from 4 to 5 and the first,
    // still holding 4, is dropped below.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_stories.clear();
    Q_EMIT changed();

    std::optional<QList<CentreStoryMeta>> listed;
    try {
        listed = m_services.listStories ? co_await m_services.listStories(m_franchiseId, m_language, m_level)
                                        : co_await repo().listStories(m_franchiseId, m_language, m_level);
    } catch (...) {
        // A failure is not passed on: the empty optional becomes the load error, while an empty
        // list means that there are no stories.
        listed.reset();
    }
    // A stale load leaves the loading flag alone, since the newer one still needs it.
    if (!self || !self->isMounted() || self->m_generation != generation)
        co_return;
    if (listed) {
        for (const CentreStoryMeta &meta : *listed) {
            // Entries marked as built-in overrides are left out of the centre's list.
            if (!meta.isBuiltInOverride)
                self->m_stories.append(meta);
        }
    } else {
        self->m_error = kLoadError;
    }
    self->m_loading = false;
    Q_EMIT self->changed();
}

void StoryBuilderScreenState::setLanguage(const QString &language)
{
    m_language = language;
    ErrorZone::launch(loadStories(), this);
}

void StoryBuilderScreenState::setLevel(const QString &level)
{
    m_level = level;
    ErrorZone::launch(loadStories(), this);
}

void StoryBuilderScreenState::setFranchiseId(const QString &franchiseId)
{
    if (franchiseId == m_franchiseId)
        return;
    m_franchiseId = franchiseId;
    ++m_generation;
    m_stories.clear();
    Q_EMIT changed();
    ErrorZone::launch(loadStories(), this);
}

// Moves the filters without loading; openEditor() starts the load right afterwards.
void StoryBuilderScreenState::showSaved(const StoryBuilderSaveResult &result)
{
    m_language = normaliseLanguage(result.language);
    m_level = result.level;
    Q_EMIT changed();
}

QCoro::Task<> StoryBuilderScreenState::deleteStory(CentreStoryMeta meta)
{
    QPointer<StoryBuilderScreenState> self = this;
    // Copied first because `meta` is moved into the delete call and the message needs the name
    // later.
    const QString name = meta.name;
    std::optional<QString> failure;
    try {
        co_await repo().deleteStory(m_franchiseId, std::move(meta));
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self || !self->isMounted())
        co_return;
    // On failure the list stays as it was.
    if (failure) {
        Q_EMIT self->messageRequested(self->pageCopy().format(QStringLiteral("Failed to delete story: {reason}"),
                                                              {{QStringLiteral("reason"), *failure}}));
        co_return;
    }
    Q_EMIT self->messageRequested(self->pageCopy().format(QStringLiteral("Deleted {name}"), {{QStringLiteral("name"), name}}));
    // The reload is launched on its own, so this task ends without waiting for it.
    ErrorZone::launch(self->loadStories(), self);
}

// "afr" and "AFRIKAANS" give Afrikaans; anything else, even an empty text, gives English.
QString StoryBuilderScreenState::normaliseLanguage(const QString &language)
{
    return language.startsWith(QLatin1String("afr"), Qt::CaseInsensitive) ? kAfrikaans : kEnglish;
}

// Gives 14 values, "0" to "13", both ends included.
QStringList StoryBuilderScreenState::levelValues()
{
    QStringList values;
    for (int level = 0; level <= 13; ++level)
        values.append(QString::number(level));
    return values;
}

FamilyCopy StoryBuilderScreenState::pageCopy() const
{
    return FamilyCopy::of(qobject_cast<const QWidget *>(parent()));
}

QString StoryBuilderScreenState::levelLabel(const QString &language, const QString &value)
{
    return (language == kAfrikaans ? QStringLiteral("VLAK ") : QStringLiteral("Level ")) + value;
}

#include "moc_story_builder_screen_state.cpp"
