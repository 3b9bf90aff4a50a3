/*
 * Carries out saves and deletions of centre stories and describes what changed. Both operations
 * first call loadStory for the last saved version, which feeds the change texts, the counts and
 * the history. The device files are then written or removed before the cloud copy is touched, and
 * the history file and the review event come last. An exception stops the sequence where it
 * occurs, except in writeHistory, which logs it and lets the review event follow. The change texts
 * are built by static methods without input or output, so they depend on their arguments alone.
 */
#include "features/records/stories/centre_story_repo.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/records/stories/centre_story_files.h"
#include "features/records/stories/story_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
void csrMakeFolder(const QString &path)
{
    // mkpath also creates missing parents and accepts a folder that is already there; the second
    // test makes sure that the path really is a folder before files are written into it.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw AppException(QStringLiteral("Cannot create folder \"%1\".").arg(path));
}

QString csrCounted(qsizetype count, const QString &noun)
{
    // The plural is a plain "s", so the noun must allow it: 1 gives "1 question", 0 gives "0
    // questions".
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString csrCounts(qsizetype questions, qsizetype words)
{
    return csrCounted(questions, QStringLiteral("question")) + QStringLiteral(" and ") + csrCounted(words, QStringLiteral("spelling word"));
}

// Compares the lists without regard to order by sorting its own copies. Repeats, case and spaces
// still count: "cat, dog" equals "dog, cat", but "cat, cat" differs from "cat" and "cat " differs
// from "cat".
bool csrSameWords(QStringList a, QStringList b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Trimmed, blank ones dropped, each once.
QSet<QString> csrWordSet(const QStringList &words)
{
    QSet<QString> set;
    for (const QString &word : words) {
        const QString trimmed = story_text::trim(word);
        if (!trimmed.isEmpty())
            set.insert(trimmed);
    }
    return set;
}

QString csrWordList(QStringList words)
{
    // The words arrive from a QSet, whose order is not fixed, so sorting is what makes the text
    // repeatable. Seven words a to g give "a, b, c, d, e +2 more".
    std::sort(words.begin(), words.end());
    QString text = words.mid(0, 5).join(QStringLiteral(", "));
    if (words.size() > 5)
        text += QStringLiteral(" +%1 more").arg(words.size() - 5);
    return text;
}

void csrRemoveFile(const QString &path)
{
    QFile file(path);
    // A missing file counts as deleted, so a deletion that broke off halfway can be run again.
    if (file.exists() && !file.remove())
        throw AppException(QStringLiteral("Cannot delete file \"%1\": %2").arg(path, file.errorString()));
}
} // namespace

// ---- Saving and deleting ----------------------------------------------------------------------

void CentreStoryRepo::writeStoryFiles(const StoryFiles &files, const CentreStoryMeta &meta,
                                      const QList<CentreStoryQuestion> &questions, const QString &storyText,
                                      const QString &bgpText, const QStringList &spellingWords) const
{
    // The spelling words go to the ".SPL" file from the parameter and to the ".JSON" file from
    // meta, so the caller must pass the same list in both.
    csrMakeFolder(files.folder);
    csrWriteFile(files.txt, storyText.toUtf8());
    csrWriteFile(files.bgp, bgpText.toUtf8());
    // Written for an empty list too. If an old file were left in place, readDeviceCopy would find
    // no words in the metadata and bring the removed ones back from it.
    csrWriteFile(files.spl, spellingWords.join(u'\n').toUtf8());
    // The metadata goes last. When a first save breaks off earlier there is no ".JSON" file, so
    // the story is neither listed nor loaded; when a later save breaks off, the old updatedAt
    // remains and a newer cloud copy can still replace the half-written files.
    csrWriteFile(files.json, ordered_json::write(QVariant::fromValue(meta.toJson(questions))));
}

void CentreStoryRepo::writeHistory(const QString &franchiseId, const CentreStoryMeta &meta,
                                   const QList<CentreStoryQuestion> &questions, const QString &storyText,
                                   const QString &bgpText, const QStringList &spellingWords) const
{
    // Everything is inside the try because the story itself has already been saved or deleted by
    // now; a lost history file must not make that look like a failure.
    try {
        const std::optional<QString> centre = centreFolder(franchiseId);
        // This path is not built by storyFiles, so the slug and the final location are checked
        // here as well, before the folder is created.
        if (!centre || !csrValidSlug(meta.slug))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
        const QString folder = *centre + QStringLiteral("/_history");
        // The time in milliseconds gives each revision its own file: slug CAT_1 at 1500 becomes
        // "CAT_1_1500.json". Two revisions of a slug within the same millisecond would share a
        // name.
        const QString path = folder + u'/' + meta.slug + u'_' + QString::number(Clock::nowMs()) + QStringLiteral(".json");
        if (!csrInside(*centre, path))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
        OrderedJsonObject history;
        history.insert(QStringLiteral("meta"), QVariant::fromValue(meta.toJson(questions)));
        history.insert(QStringLiteral("story_text"), storyText);
        history.insert(QStringLiteral("bgp_content"), bgpText);
        history.insert(QStringLiteral("spelling_words"), spellingWords);
        csrMakeFolder(folder);
        csrWriteFile(path, ordered_json::write(QVariant::fromValue(history)));
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("Failed to write centre story history for %1: %2")
                                              .arg(meta.slug, describeError(std::current_exception()));
    }
}

QString CentreStoryRepo::buildSpellingWordChangeDetails(const QStringList &oldWords, const QStringList &newWords)
{
    // The sets decide which words are named, while the counts in the text come from the lists as
    // given. Old "cat, dog" and new "dog, sun, sun" give "(2 -> 3). Added: sun. Removed: cat."
    const QSet<QString> before = csrWordSet(oldWords);
    const QSet<QString> after = csrWordSet(newWords);
    // subtract() changes the set it is called on, hence the copies: both originals are needed for
    // the opposite difference.
    const QStringList added = QSet<QString>(after).subtract(before).values();
    const QStringList removed = QSet<QString>(before).subtract(after).values();
    // Reached with lists that differ only in spaces, repeats, blank entries or order.
    // buildChangeDetails does not call for a mere change of order, since csrSameWords has already
    // treated it as equal.
    if (added.isEmpty() && removed.isEmpty())
        return QStringLiteral("Spelling words reordered or formatting adjusted.");
    QString text = QStringLiteral("Spelling words updated (%1 -> %2).").arg(oldWords.size()).arg(newWords.size());
    if (!added.isEmpty())
        text += QStringLiteral(" Added: ") + csrWordList(added) + u'.';
    if (!removed.isEmpty())
        text += QStringLiteral(" Removed: ") + csrWordList(removed) + u'.';
    return text;
}

// Yields one line for each difference between the stored version and the new one. The new words,
// source and override flag are read from meta, so the caller must have put them there first. The
// result is not empty on any path.
QString CentreStoryRepo::buildChangeDetails(const CentreStoryMeta &meta, const QList<CentreStoryQuestion> &questions,
                                            const QString &storyText, const QString &bgpText,
                                            const std::optional<CentreStoryLoad> &stored)
{
    // A story without a source counts as its own source, so an override text still has a slug to
    // name.
    const QString source = story_text::trim(meta.sourceStorySlug.value_or(meta.slug));
    if (!stored) {
        if (meta.reviewStatus == QLatin1String("deleted"))
            return QStringLiteral("Deleted story override.");
        const QString counts = csrCounts(questions.size(), meta.spellingWords.size());
        if (meta.isBuiltInOverride)
            return QStringLiteral("Created a new override for built-in story %1 with %2.").arg(source, counts);
        return QStringLiteral("Created a new centre story from scratch with %1.").arg(counts);
    }

    const CentreStoryMeta &old = stored->meta;
    QStringList lines;
    // The comparison is exact, so a change of case or spacing is reported as well. All three
    // values go in through one arg() call, which keeps a "%2" typed into a story name as plain
    // text.
    const auto changed = [&lines](const QString &what, const QString &from, const QString &to) {
        if (from != to)
            lines.append(QStringLiteral("%1 changed from '%2' to '%3'.").arg(what, from, to));
    };
    changed(QStringLiteral("Story name"), old.name, meta.name);
    changed(QStringLiteral("Grade"), old.grade, meta.grade);
    changed(QStringLiteral("Language"), old.language, meta.language);
    changed(QStringLiteral("Level"), old.level, meta.level);
    // An absent source is shown as the story's own slug: for CAT_1 with no source before and DOG_1
    // now, the line reads "from 'CAT_1' to 'DOG_1'".
    if (old.sourceStorySlug != meta.sourceStorySlug)
        lines.append(QStringLiteral("Source story changed from '%1' to '%2'.")
                         .arg(old.sourceStorySlug.value_or(old.slug), meta.sourceStorySlug.value_or(meta.slug)));
    if (old.isBuiltInOverride != meta.isBuiltInOverride)
        lines.append(meta.isBuiltInOverride ? QStringLiteral("Story is now tracked as a built-in override.")
                                            : QStringLiteral("Story is no longer tracked as a built-in override."));
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji, adds
    // two.
    if (stored->storyText != storyText)
        lines.append(QStringLiteral("Story text updated (%1 -> %2 characters).").arg(stored->storyText.size()).arg(storyText.size()));
    if (stored->bgpContent != bgpText)
        lines.append(QStringLiteral("BGP question content text changed."));
    // A different count is reported as numbers only; with equal counts the line says that
    // something in the questions changed but not which one.
    if (stored->questions != questions) {
        if (stored->questions.size() == questions.size())
            lines.append(QStringLiteral("Question prompts, answers, or correct options were updated."));
        else
            lines.append(QStringLiteral("Question count changed (%1 -> %2).").arg(stored->questions.size()).arg(questions.size()));
    }
    if (!csrSameWords(stored->spellingWords, meta.spellingWords))
        lines.append(buildSpellingWordChangeDetails(stored->spellingWords, meta.spellingWords));
    if (lines.isEmpty())
        return QStringLiteral("Metadata note updated without content changes.");
    return lines.join(u'\n');
}

// Folds the lines of the details into one. "Grade changed from '1' to '2'." and "BGP question
// content text changed." are joined by " | ", and an editor note is added at the end in the same
// way.
QString CentreStoryRepo::buildChangeSummary(const QString &details, const CentreStoryMeta &meta, bool hasStored,
                                            const QString &editorNote)
{
    QStringList parts;
    for (const QString &line : details.split(u'\n')) {
        const QString trimmed = story_text::trim(line);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    QString summary = parts.join(QStringLiteral(" | "));
    // Blank details still get a sentence, chosen by whether a stored version exists and, if not,
    // by the override flag.
    if (summary.isEmpty()) {
        if (hasStored)
            summary = QStringLiteral("Updated story %1.").arg(meta.slug);
        else if (meta.isBuiltInOverride)
            summary = QStringLiteral("Created a built-in story override for %1.").arg(story_text::trim(meta.sourceStorySlug.value_or(meta.slug)));
        else
            summary = QStringLiteral("Created story %1.").arg(meta.slug);
    }
    const QString note = story_text::trim(editorNote);
    if (!note.isEmpty())
        summary += QStringLiteral(" | Editor note: ") + note;
    return summary;
}

QCoro::Task<> CentreStoryRepo::saveStory(CentreStorySaveAudit audit, QString bgpText, QString franchiseId,
                                         CentreStoryMeta meta, QList<CentreStoryQuestion> questions,
                                         QStringList spellingWords, QString storyText) const
{
    const QString slug = sanitizeSlug(meta.slug);
    // Taken once, before the waits, so that the metadata, the cloud copy and the review event
    // carry the same time.
    const QDateTime saveTime = Clock::now();
    // Checked before loadStory, which would answer a bad location with nullopt and so make it look
    // like a new story.
    if (!storyFiles(franchiseId, meta.language, meta.level, slug))
        throw ArgumentError(QStringLiteral("Invalid centre story location."));

    // May itself place a newer cloud copy on the device, so the change texts compare against the
    // newest version known. That copy can come from another language or level, which is how a move
    // between levels gets its own line.
    const std::optional<CentreStoryLoad> stored = co_await loadStory(franchiseId, meta.language, meta.level, slug);
    // The source from the audit goes before the one in meta, and an absent one keeps it. The
    // override flag has no such fallback: the audit's value is taken even when it is false.
    const std::optional<QString> source = audit.sourceStorySlug ? audit.sourceStorySlug : meta.sourceStorySlug;

    CentreStoryMeta changed = meta.copyWith({.slug = slug, .spellingWords = spellingWords, .isBuiltInOverride = audit.isBuiltInOverride});
    changed.sourceStorySlug = source;
    // Has to follow the two steps above, because the details are drawn from the new words, source
    // and flag in this copy.
    const QString details = buildChangeDetails(changed, questions, storyText, bgpText, stored);
    const QString summary = buildChangeSummary(details, changed, stored.has_value(), audit.editorNote);

    // A blank editor field keeps the value already in the metadata instead of erasing it.
    const auto editorField = [](const QString &given, const QString &kept) {
        const QString trimmed = story_text::trim(given);
        return trimmed.isEmpty() ? kept : trimmed;
    };
    // One of the three reasons is enough: an override, an explicit request or a note that is not
    // blank. Without them the review status stays as it came in.
    const bool needsReview = audit.isBuiltInOverride || audit.requestSuperUserReview || !csrIsBlank(audit.editorNote);

    CentreStoryMeta saved = changed.copyWith({.updatedAt = saveTime,
                                              .changeSummary = summary,
                                              .changeDetails = details,
                                              .lastEditedBy = editorField(audit.editorId, meta.lastEditedBy),
                                              .lastEditedByName = editorField(audit.editorName, meta.lastEditedByName),
                                              .lastEditedByRole = editorField(audit.editorRole, meta.lastEditedByRole),
                                              .reviewStatus = needsReview ? QStringLiteral("needs_super_review") : meta.reviewStatus});

    const std::optional<StoryFiles> files = storyFiles(franchiseId, saved.language, saved.level, slug);
    if (!files)
        throw ArgumentError(QStringLiteral("Invalid centre story location."));
    // Comes before the cloud call so that a failing disk stops the save while other devices still
    // have the old version.
    writeStoryFiles(*files, saved, questions, storyText, bgpText, spellingWords);

    // The story text, question text and words are added under the keys loadStory reads back, since
    // the metadata alone would not let another device rebuild the four files.
    QVariantMap document = saved.toJson(questions).toVariantMap();
    document.insert(QStringLiteral("story_text"), storyText);
    document.insert(QStringLiteral("bgp_content"), bgpText);
    document.insert(QStringLiteral("spelling_words"), QVariant(spellingWords).toList());
    document.insert(QStringLiteral("updated_at"), timeText(saved.updatedAt));
    // If this call throws, the device files are already saved, and their later updatedAt keeps an
    // older cloud copy from replacing them on the next load.
    co_await m_store->saveCentreStoryOverride(franchiseId, document, slug);

    // Only the content and its classification are compared. Editor, change texts and review status
    // are left out, so a save that differs in nothing else updates the files and the cloud copy
    // but adds no history file and no review event. Without a stored version the result is false.
    const bool unchanged = stored && stored->storyText == storyText && stored->bgpContent == bgpText
                           && stored->meta.name == saved.name && stored->meta.language == saved.language
                           && stored->meta.level == saved.level && stored->meta.grade == saved.grade
                           && stored->meta.sourceStorySlug == saved.sourceStorySlug
                           && stored->meta.isBuiltInOverride == saved.isBuiltInOverride
                           && csrSameWords(stored->spellingWords, spellingWords) && stored->questions == questions;
    if (unchanged) {
        qCInfo(lcStories).noquote() << QStringLiteral("Skipped history/review log for unchanged story ") + slug;
        co_return;
    }

    writeHistory(franchiseId, saved, questions, storyText, bgpText, spellingWords);

    const qint64 eventMs = Clock::nowMs();
    QVariantMap event;
    // Slug CAT_1 at 1500 ms gives "cat_1_1500". This clock is read after the waits, so the number
    // can be later than updated_at, which holds the time of the save.
    event.insert(QStringLiteral("event_id"), (slug + u'_' + QString::number(eventMs)).toLower());
    event.insert(QStringLiteral("story_slug"), slug);
    event.insert(QStringLiteral("story_name"), saved.name);
    event.insert(QStringLiteral("language"), saved.language);
    event.insert(QStringLiteral("level"), saved.level);
    event.insert(QStringLiteral("grade"), saved.grade);
    event.insert(QStringLiteral("updated_at"), timeText(saveTime));
    event.insert(QStringLiteral("source_story_slug"), story_text::trim(saved.sourceStorySlug.value_or(slug)));
    event.insert(QStringLiteral("is_built_in_override"), saved.isBuiltInOverride);
    event.insert(QStringLiteral("change_summary"), saved.changeSummary);
    event.insert(QStringLiteral("change_details"), saved.changeDetails);
    event.insert(QStringLiteral("review_status"), saved.reviewStatus);
    event.insert(QStringLiteral("last_edited_by"), saved.lastEditedBy);
    event.insert(QStringLiteral("last_edited_by_name"), saved.lastEditedByName);
    event.insert(QStringLiteral("last_edited_by_role"), saved.lastEditedByRole);
    event.insert(QStringLiteral("requested_super_user_review"), audit.requestSuperUserReview);
    // The cast fixes the stored type at 64 bits, since qsizetype is narrower on 32-bit platforms.
    event.insert(QStringLiteral("question_count"), qint64(questions.size()));
    event.insert(QStringLiteral("spelling_word_count"), qint64(spellingWords.size()));
    co_await m_store->saveStoryReviewEvent(event, franchiseId);

    qCInfo(lcStories).noquote() << QStringLiteral("Saved centre story %1 at %2").arg(slug, files->folder);
}

QCoro::Task<> CentreStoryRepo::deleteStory(QString franchiseId, CentreStoryMeta meta) const
{
    // The slug is used as given, without the sanitizeSlug step of saveStory, so the caller has to
    // pass it in its stored form.
    const std::optional<StoryFiles> files = storyFiles(franchiseId, meta.language, meta.level, meta.slug);
    if (!files)
        throw ArgumentError(QStringLiteral("Invalid centre story location."));

    // Must run before the files are removed, for two reasons: it supplies the content for the
    // history and the counts, and it may write a cloud copy to disk, which would survive if the
    // removal came first.
    const std::optional<CentreStoryLoad> stored = co_await loadStory(franchiseId, meta.language, meta.level, meta.slug);

    if (QFileInfo(files->folder).isDir()) {
        for (const QString &path : {files->txt, files->bgp, files->json, files->spl})
            csrRemoveFile(path);
    }
    // Loading may just have placed a newer cloud copy in another language or level folder; it
    // would bring the story back on this device.
    if (stored && stored->txtPath != files->txt) {
        // CentreStoryLoad has no field for the metadata path, so it is derived from the text path:
        // dropping the four characters of ".TXT" from "CAT_1.TXT" and adding ".JSON" gives
        // "CAT_1.JSON".
        QString json = stored->txtPath;
        json.chop(4);
        json += QStringLiteral(".JSON");
        for (const QString &path : {stored->txtPath, stored->bgpPath, json, stored->splPath.value_or(QString())}) {
            // An absent ".SPL" path arrives here as an empty string and is skipped; the others are
            // removed only when they lie within the centre's own folder.
            if (!path.isEmpty() && centreFolder(franchiseId) && csrInside(*centreFolder(franchiseId), path))
                csrRemoveFile(path);
        }
    }

    // Follows the device files, so a file that cannot be deleted leaves the cloud copy in place.
    // While that copy exists, loadStory can put the story back on a device.
    co_await m_store->deleteCentreStoryOverride(franchiseId, meta.slug);

    // With nothing stored, the details end in "0 questions and 0 spelling words".
    const qsizetype questionCount = stored ? stored->questions.size() : 0;
    const qsizetype wordCount = stored ? stored->spellingWords.size() : 0;
    const QString summary = csrIsBlank(meta.changeSummary) ? QStringLiteral("Deleted story override") : meta.changeSummary;
    const QString details =
        QStringLiteral("Deleted story override. Last saved version had %1.").arg(csrCounts(questionCount, wordCount));
    const QDateTime now = Clock::now();
    // This copy goes into the history file only; no ".JSON" story file is written with the status
    // "deleted".
    const CentreStoryMeta deleted = meta.copyWith(
        {.updatedAt = now, .changeSummary = summary, .changeDetails = details, .reviewStatus = QStringLiteral("deleted")});

    // The content comes from the stored version and not from the caller, so the history file holds
    // the last text, questions and words the story had.
    writeHistory(franchiseId, deleted, stored ? stored->questions : QList<CentreStoryQuestion>(),
                 stored ? stored->storyText : QString(), stored ? stored->bgpContent : QString(),
                 stored ? stored->spellingWords : QStringList());

    const qint64 eventMs = Clock::nowMs();
    QVariantMap event;
    // The suffix keeps this id apart from that of a save of the same slug in the same millisecond:
    // "cat_1_1500_deleted" against "cat_1_1500".
    event.insert(QStringLiteral("event_id"), (meta.slug + u'_' + QString::number(eventMs) + QStringLiteral("_deleted")).toLower());
    event.insert(QStringLiteral("story_slug"), meta.slug);
    event.insert(QStringLiteral("story_name"), meta.name);
    event.insert(QStringLiteral("language"), meta.language);
    event.insert(QStringLiteral("level"), meta.level);
    event.insert(QStringLiteral("grade"), meta.grade);
    event.insert(QStringLiteral("updated_at"), timeText(now));
    event.insert(QStringLiteral("source_story_slug"), story_text::trim(meta.sourceStorySlug.value_or(meta.slug)));
    event.insert(QStringLiteral("is_built_in_override"), meta.isBuiltInOverride);
    event.insert(QStringLiteral("change_summary"), summary);
    event.insert(QStringLiteral("change_details"), details);
    event.insert(QStringLiteral("review_status"), QStringLiteral("deleted"));
    // There is no audit argument here, so the event names whoever stands in the given metadata; a
    // caller that wants the deleting person recorded must set these fields first.
    event.insert(QStringLiteral("last_edited_by"), meta.lastEditedBy);
    event.insert(QStringLiteral("last_edited_by_name"), meta.lastEditedByName);
    event.insert(QStringLiteral("last_edited_by_role"), meta.lastEditedByRole);
    event.insert(QStringLiteral("question_count"), qint64(questionCount));
    event.insert(QStringLiteral("spelling_word_count"), qint64(wordCount));
    co_await m_store->saveStoryReviewEvent(event, franchiseId);

    qCInfo(lcStories).noquote() << QStringLiteral("🗑️ Deleted centre story ") + meta.slug;
}
