/*
 * Fills the story draft from picked TXT, SPL and BGP files or from a built-in story, and finds
 * that story's source files for viewing, opening, revealing or copying their path. The longer work
 * runs as coroutines on the injected system services and dialogs, so the state can change, be
 * unmounted or be destroyed while one is suspended. The imports gather and parse all their input
 * into locals first and write the draft in one block. draftReplaced() then makes the screen refill
 * its fields, and changed() makes it redraw. The option list steers the rest: its selection
 * decides which story is imported and whose files are shown.
 */
#include "screens/story_builder/story_editor_screen_state.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/story_file_import.h"
#include "screens/story_builder/story_editor_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

// The editor's file import and built-in story tools.

namespace {

// Marks a path as a catalogue key. Only such paths are tried as bundled assets or looked for in
// the copies on disk.
const QString kStoryEditorAssetPrefix = QStringLiteral("assets/");

// The message of an error for staff: an application error's own text, else its description.
QString storyEditorErrorText(const std::exception_ptr &error)
{
    // Rethrowing is the only way to get the type back out of an exception_ptr. The empty catch-all
    // lets any other exception fall through to the general description.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &exception) {
        return exception.message();
    } catch (...) {
    }
    return describeError(error);
}

// At most one byte over the import limit, so a file that grew after it was picked still fails
// the size check without being read whole.
QByteArray readPickedStoryFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(StoryFileImport::kMaxFileBytes + 1);
    // A failed read returns empty or short data, just as a small file does, so only the error
    // state tells the two apart.
    if (file.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

// Runs pick, read, parse, confirm and apply in that order. A cancelled picker ends it silently. An
// error before the apply step leaves the draft as it was and is reported once at the end.
QCoro::Task<> StoryEditorScreenState::importFiles()
{
    // The flag is set before the first suspension, so a second call made while the picker or the
    // dialog is open returns here.
    if (m_isImporting)
        co_return;
    setImporting(true);
    // The coroutine frame can outlive the state. The pointer turns null when the state is
    // destroyed, so it has to be tested before mounted(), which reads a member.
    QPointer<StoryEditorScreenState> self(this);
    std::optional<QString> failure;
    try {
        const std::optional<QList<PickedStoryFile>> picked = co_await m_services.system.pickFiles(
            {QStringLiteral("txt"), QStringLiteral("spl"), QStringLiteral("bgp")});
        if (!self || !mounted())
            co_return;
        if (!picked) {
            setImporting(false);
            co_return;
        }

        StoryFileImport::Files files;
        QSet<QString> names;
        for (const PickedStoryFile &file : *picked) {
            // The size the picker reported is tested before any read, so an oversized file is
            // refused without loading it.
            if (file.size > StoryFileImport::kMaxFileBytes)
                throw FormatException(QStringLiteral("Each file must be 1 MB or smaller."));
            if (names.contains(file.name))
                throw FormatException(QStringLiteral("Choose only one file of each type."));
            names.insert(file.name);
            // Bytes the picker already delivered are used as they are; otherwise the file is read
            // from its path.
            files.append({file.name, file.bytes ? *file.bytes : readPickedStoryFile(file.path)});
        }
        const StoryFileImport imported = StoryFileImport::parse(files);

        const FamilyCopy copy = pageCopy();
        // Fills one summary line through the page's language: in English, "Spelling: {count}
        // words" with 12 gives "Spelling: 12 words".
        const auto count = [&copy](const char *english, qsizetype value) {
            return copy.format(QString::fromUtf8(english), {{QStringLiteral("count"), qint64(value)}});
        };
        QStringList lines;
        // A section missing from the files gets no line here and is not touched below. The size
        // counts UTF-16 units, so an emoji can count as two.
        if (imported.storyText)
            lines.append(count("Story text: {count} characters", imported.storyText->size()));
        if (imported.spellingWords)
            lines.append(count("Spelling: {count} words", imported.spellingWords->size()));
        if (imported.questions)
            lines.append(count("Questions: {count}", imported.questions->size()));
        lines.append(QString());
        lines.append(copy.text(QStringLiteral("Only the selected sections will be replaced. Review your draft, then save when ready.")));
        const bool confirmed = co_await m_dialogs->confirmImport(lines.join(u'\n'));
        if (!self || !mounted())
            co_return;
        if (confirmed) {
            // The name is the one part that never overwrites: it is taken only when the draft's
            // own is blank. Text, spelling and questions replace what is there as a whole.
            if (m_name.trimmed().isEmpty() && imported.storyName)
                m_name = *imported.storyName;
            if (imported.storyText)
                m_storyText = *imported.storyText;
            // The spelling box holds one word per line.
            if (imported.spellingWords)
                m_spellingText = imported.spellingWords->join(u'\n');
            if (imported.questions)
                m_questions = *imported.questions;
            Q_EMIT draftReplaced();
        }
    } catch (const FormatException &error) {
        // Format errors carry wording meant for staff and are shown as they are. Any other error
        // goes to the log in detail, while staff see a general line.
        failure = error.message();
    } catch (...) {
        qCWarning(lcStories).noquote() << "Story file import failed:" << describeError(std::current_exception());
        failure = QStringLiteral("Could not import files. Check the files and try again.");
    }
    // Needed again because an exception thrown by an awaited call jumps past the checks that
    // follow it.
    if (!self || !mounted())
        co_return;
    if (failure)
        Q_EMIT messageRequested(pageCopy().text(*failure));
    // Reached after confirming, declining or failing, so the screen never stays in its importing
    // state. One changed() covers both the flag and any replaced parts.
    m_isImporting = false;
    Q_EMIT changed();
}

QCoro::Task<> StoryEditorScreenState::loadBuiltInStoryOptions()
{
    // Only the newest load may set the options: an older listing can finish last.
    const quint64 generation = ++m_optionsGeneration;
    m_isLoadingBuiltIns = true;
    Q_EMIT changed();
    QPointer<StoryEditorScreenState> self(this);
    // If a load starts as generation 1 and a level change starts generation 2, the first finds 1
    // != 2 when it resumes and stops. It leaves the loading flag set, since the newer load clears
    // it.
    const auto current = [&] { return self && mounted() && generation == m_optionsGeneration; };
    try {
        const QList<StoryAssetFiles> stories = co_await m_services.system.storyFiles(m_language, m_level);
        if (!current())
            co_return;
        QStringList names;
        for (const StoryAssetFiles &files : stories)
            names.append(files.story);
        // Plain QString order is case-sensitive: "Zoo" comes before "apple". The first name in
        // this order is the default choice below.
        std::sort(names.begin(), names.end());
        m_builtInStoryOptions = names;
        const bool nothingSelected = !m_selectedBuiltInStory || m_selectedBuiltInStory->isEmpty();
        // With options A, B and C: no selection and source B selects B; a selection of C stays; a
        // selection of D, not offered here, becomes A. An empty list leaves nothing selected.
        if (m_sourceStorySlug && names.contains(*m_sourceStorySlug) && nothingSelected) {
            m_selectedBuiltInStory = m_sourceStorySlug;
        } else if (!m_selectedBuiltInStory || !names.contains(*m_selectedBuiltInStory)) {
            m_selectedBuiltInStory = names.isEmpty() ? std::nullopt : std::optional<QString>(names.first());
        }
        // Only a saved story with a blank name takes the selected name here. A new story's name is
        // left alone.
        if (m_meta && m_name.trimmed().isEmpty() && m_selectedBuiltInStory && !m_selectedBuiltInStory->isEmpty()) {
            m_name = *m_selectedBuiltInStory;
            Q_EMIT draftReplaced();
        }
    } catch (...) {
        // An outdated load that fails must not clear the options a newer one has set.
        if (!current())
            co_return;
        qCWarning(lcStories).noquote() << "Built-in story options failed:" << describeError(std::current_exception());
        m_builtInStoryOptions.clear();
        m_selectedBuiltInStory.reset();
    }
    if (!current())
        co_return;
    m_isLoadingBuiltIns = false;
    Q_EMIT changed();
}

void StoryEditorScreenState::queueBuiltInStoryOptionsReload()
{
    // Passing this as context drops the timer if the state is destroyed first. Calls are not
    // merged: each starts its own load, and the generation count lets the last one win.
    QTimer::singleShot(m_services.system.optionsReloadDelay, this, [this] {
        if (mounted())
            ErrorZone::launch(loadBuiltInStoryOptions(), this);
    });
}

// Overwrites a name already typed. The story's text and questions stay as they are until
// importSelectedBuiltInStory() runs.
void StoryEditorScreenState::selectBuiltInStory(const QString &name)
{
    m_selectedBuiltInStory = name;
    m_name = name;
    Q_EMIT draftReplaced();
    Q_EMIT changed();
}

// Throws AppException when the file cannot be opened and FormatException when its bytes are not
// valid UTF-8, so damaged text never reaches the draft.
QString StoryEditorScreenState::readAssetOrFile(const QString &path)
{
    if (path.startsWith(kStoryEditorAssetPrefix)) {
        try {
            return AssetManifestCache::loadText(path);
        } catch (...) {
            // Not in the bundle: it may lie on disk under the same relative path.
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    // Stateless makes a sequence cut off at the end of the file an error, for example a lone final
    // byte 0xC3, instead of holding it for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy proxy, and conversion to QString does the work. With auto here,
    // hasError() would be asked before anything was decoded.
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in %1").arg(path));
    return text;
}

QCoro::Task<> StoryEditorScreenState::importSelectedBuiltInStory()
{
    QPointer<StoryEditorScreenState> self(this);
    std::optional<QString> message;
    try {
        const QList<StoryAssetFiles> stories = co_await m_services.system.storyFiles(m_language, m_level);
        if (!self || !mounted())
            co_return;
        if (stories.isEmpty()) {
            Q_EMIT messageRequested(pageCopy().text(QStringLiteral("No built-in stories for this level.")));
            co_return;
        }
        // Read after the wait, so a choice made while the listing ran is the one imported.
        const QString name = m_selectedBuiltInStory.value_or(QString()).trimmed();
        if (name.isEmpty()) {
            Q_EMIT messageRequested(pageCopy().text(QStringLiteral("Select a built-in story first.")));
            co_return;
        }
        const auto entry = std::find_if(stories.cbegin(), stories.cend(),
                                        [&](const StoryAssetFiles &files) { return files.story == name; });
        if (entry == stories.cend())
            co_return;
        // The text and the questions are both required; the spelling list is optional.
        if (!entry->txt || !entry->bgp) {
            Q_EMIT messageRequested(pageCopy().text(QStringLiteral("Story is missing TXT or BGP asset")));
            co_return;
        }
        const QString storyText = readAssetOrFile(*entry->txt);
        const QString bgpText = readAssetOrFile(*entry->bgp);
        QString spellingText;
        if (!entry->spl.isEmpty()) {
            try {
                spellingText = readAssetOrFile(entry->spl);
            } catch (...) {
                // A story without its spelling list still loads; staff add the words.
            }
        }
        // Parsed before the draft is touched, so a story without usable questions leaves the
        // current draft in place.
        const QList<CentreStoryQuestion> questions = BgpParser::parseToCentreQuestions(bgpText);
        if (questions.isEmpty()) {
            Q_EMIT messageRequested(pageCopy().text(QStringLiteral("Could not parse BGP questions.")));
            co_return;
        }
        // From here nothing waits, so the draft changes as one unit. Recording the source slug
        // lets currentBuiltInStory() still find the story when nothing is selected.
        m_name = name;
        m_storyText = storyText;
        m_spellingText = spellingText;
        m_changeSummary.clear();
        m_isBuiltInOverride = true;
        m_sourceStorySlug = name;
        m_questions = questions;
        Q_EMIT draftReplaced();
        Q_EMIT changed();
        // An empty spelling list gets the reminder whether the SPL file was absent, unreadable or
        // simply empty.
        message = pageCopy().format(spellingText.isEmpty() ? QStringLiteral("Loaded {name}. Add spelling words before saving.")
                                                           : QStringLiteral("Loaded {name} from assets."),
                                    {{QStringLiteral("name"), name}});
    } catch (...) {
        message = pageCopy().format(QStringLiteral("Failed to import: {reason}"),
                                    {{QStringLiteral("reason"), storyEditorErrorText(std::current_exception())}});
    }
    if (self && mounted() && message)
        Q_EMIT messageRequested(*message);
}

// Blank counts as unset: a selection of two spaces with source "Fox" gives "Fox". The result is
// trimmed.
std::optional<QString> StoryEditorScreenState::currentBuiltInStory() const
{
    const QString selected = m_selectedBuiltInStory.value_or(QString()).trimmed();
    if (!selected.isEmpty())
        return selected;
    const QString source = m_sourceStorySlug.value_or(QString()).trimmed();
    if (!source.isEmpty())
        return source;
    return std::nullopt;
}

QCoro::Task<QList<StoryEditorSourceFile>> StoryEditorScreenState::currentBuiltInStoryFiles()
{
    QList<StoryEditorSourceFile> files;
    const std::optional<QString> story = currentBuiltInStory();
    if (!story)
        co_return files;
    // After this wait only locals are used, so the callers do the check on the state. A listing
    // error passes through to them.
    const QList<StoryAssetFiles> stories = co_await m_services.system.storyFiles(m_language, m_level);
    for (const StoryAssetFiles &entry : stories) {
        if (entry.story != *story)
            continue;
        if (entry.txt)
            files.append({QStringLiteral("TXT"), *entry.txt});
        if (entry.bgp)
            files.append({QStringLiteral("BGP"), *entry.bgp});
        if (!entry.spl.isEmpty())
            files.append({QStringLiteral("SPL"), entry.spl});
        break;
    }
    co_return files;
}

QCoro::Task<> StoryEditorScreenState::showBuiltInSourceFiles()
{
    const std::optional<QString> story = currentBuiltInStory();
    if (!story) {
        Q_EMIT messageRequested(pageCopy().text(QStringLiteral("Select a built-in story first.")));
        co_return;
    }
    QPointer<StoryEditorScreenState> self(this);
    QList<StoryEditorSourceFile> files;
    try {
        // On an error the list stays empty, so staff get the same "No source files" message as for
        // a story without files.
        files = co_await currentBuiltInStoryFiles();
    } catch (...) {
        qCWarning(lcStories).noquote() << "Built-in story files failed:" << describeError(std::current_exception());
    }
    if (!self || !mounted())
        co_return;
    if (files.isEmpty()) {
        Q_EMIT messageRequested(pageCopy().format(QStringLiteral("No source files found for {story}."), {{QStringLiteral("story"), *story}}));
        co_return;
    }
    Q_EMIT sourceFilesReady(*story, files);
}

// A path that is itself an existing file wins, whatever its prefix. Otherwise the key must start
// with the prefix and have no ".." segment: "assets/../x" is refused, while "assets/a..b" passes.
std::optional<QString> StoryEditorScreenState::resolveSourceFilePath(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    if (const QFileInfo direct(path); direct.isFile())
        return direct.absoluteFilePath();
    // Only a catalogue key is looked for in the copies on disk, and never outside them.
    if (!path.startsWith(kStoryEditorAssetPrefix) || path.split(u'/').contains(QStringLiteral("..")))
        return std::nullopt;
    const StoryEditorSystem &system = m_services.system;
    // Empty directories in the services mean the real ones of the running program.
    const QString executableDir = system.executableDir.isEmpty() ? QCoreApplication::applicationDirPath() : system.executableDir;
    const QString currentDir = system.currentDir.isEmpty() ? QDir::currentPath() : system.currentDir;
    const QString engine = StudentAssetUtils::kEngineAssetDirectory + u'/' + path;
    // The order is the priority, and the first existing file wins. With /work as current
    // directory, "assets/fox.txt" is tried as /work/assets/fox.txt before the copies near the
    // executable.
    const QStringList candidates{
        currentDir + u'/' + path,
        executableDir + u'/' + engine,
        executableDir + QStringLiteral("/data/") + engine,
        QDir::cleanPath(executableDir + QStringLiteral("/../../Frameworks/App.framework/Resources/") + engine),
    };
    for (const QString &candidate : candidates) {
        if (const QFileInfo info(candidate); info.isFile())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return std::nullopt;
}

// The path is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> StoryEditorScreenState::openSourceFile(QString path)
{
    const std::optional<QString> resolved = resolveSourceFilePath(path);
    if (!resolved) {
        Q_EMIT messageRequested(pageCopy().format(QStringLiteral("Could not resolve a local file for {path}"), {{QStringLiteral("path"), path}}));
        co_return;
    }
    QPointer<StoryEditorScreenState> self(this);
    // A copy in the coroutine frame, so the calls after the wait do not depend on the state still
    // existing.
    const StoryEditorSystem system = m_services.system;
    std::optional<QString> failure;
    try {
        const QUrl url = QUrl::fromLocalFile(*resolved);
        if (*system.useOpenCommand) {
            const int code = co_await system.runProgram(QStringLiteral("/usr/bin/open"), {*resolved});
            // A non-zero exit falls back to the URL opener instead of counting as a failure.
            if (code != 0)
                system.openUrl(url);
        } else if (!system.openUrl(url)) {
            throw AppException(QStringLiteral("No application opened ") + *resolved);
        }
    } catch (...) {
        failure = storyEditorErrorText(std::current_exception());
    }
    if (!failure || !self || !mounted())
        co_return;
    qCDebug(lcStories).noquote() << QStringLiteral("Open source file failed: ") + *failure;
    Q_EMIT messageRequested(pageCopy().format(QStringLiteral("Could not open source file: {path}"), {{QStringLiteral("path"), *resolved}}));
}

QCoro::Task<> StoryEditorScreenState::revealSourceFile(QString path)
{
    const std::optional<QString> resolved = resolveSourceFilePath(path);
    if (!resolved) {
        Q_EMIT messageRequested(pageCopy().format(QStringLiteral("Could not resolve a local file for {path}"), {{QStringLiteral("path"), path}}));
        co_return;
    }
    QPointer<StoryEditorScreenState> self(this);
    const StoryEditorSystem system = m_services.system;
    std::optional<QString> failure;
    try {
        // The -R option shows the file selected in Finder. Without the command, the containing
        // folder is opened instead.
        if (*system.useOpenCommand) {
            const int code = co_await system.runProgram(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), *resolved});
            if (code != 0)
                throw AppException(QStringLiteral("Reveal command failed for ") + *resolved);
        } else if (!system.openUrl(QUrl::fromLocalFile(QFileInfo(*resolved).absolutePath()))) {
            throw AppException(QStringLiteral("Reveal command failed for ") + *resolved);
        }
    } catch (...) {
        failure = storyEditorErrorText(std::current_exception());
    }
    if (!failure || !self || !mounted())
        co_return;
    qCDebug(lcStories).noquote() << QStringLiteral("Reveal source file failed: ") + *failure;
    // The message gives the full path, so staff can still find the file by hand.
    Q_EMIT messageRequested(pageCopy().format(QStringLiteral("Source file path: {path}"), {{QStringLiteral("path"), *resolved}}));
}

void StoryEditorScreenState::copySourceFilePath(const QString &path)
{
    // A path with no local file is copied as given.
    m_services.system.copyText(resolveSourceFilePath(path).value_or(path));
    Q_EMIT messageRequested(pageCopy().text(QStringLiteral("Source path copied")));
}
