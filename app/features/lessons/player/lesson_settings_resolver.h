#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

struct LessonPlayerState;

// Turns the learner record, the learner's saved file choices and the launch overrides into the
// lesson player's effective settings. Every reader is tolerant: nulls, maps where text is
// expected and unreadable numbers fall to the next source or the default, and nothing throws.
class LessonSettingsResolver
{
public:
    // `state` must outlive the resolver.
    explicit LessonSettingsResolver(LessonPlayerState &state);

    // true, a non-zero number, or "1"/"true"/"yes" (trimmed, any case).
    static bool truthy(const QVariant &value);
    // "word", "line" or "full", or none for a method no rule recognises.
    static std::optional<QString> normalizeReadingModeOrNull(const QVariant &value);
    static QString normalizeReadingMode(const QVariant &value, const QString &fallback = QStringLiteral("full"));
    // "ML51", "ML52" or "ML53"; anything else is "ML51".
    static QString normalizePerceptReadingStory(const QVariant &value);
    static int parseIntWithFallback(const QVariant &value, int fallback);
    // The first value whose text is not blank, trimmed.
    static std::optional<QString> firstNonEmptyString(const QVariantList &values);
    static QString stringOrFallback(const QVariantList &values, const QString &fallback);
    // A whole number from an integer, a decimal (rounded) or a decimal text (rounded).
    static std::optional<int> asInt(const QVariant &value);
    // "pictures" for a mode starting "pic", else "words".
    static QString ticketModeOf(const QVariant &value);

    // Whether the launch resolves the base settings online: a route flag ("isOnline",
    // "onlineOnly", "online" true), a do-at-home lesson, given overrides or the record's
    // "online_access".
    bool usesOnlineResolution(const QVariant &routeArguments, bool overridesGiven) const;
    // The online or the local resolution, as usesOnlineResolution() decides.
    void resolveBaseSettings(const QVariant &routeArguments, bool overridesGiven);
    void applyOnlineLessonSettings();
    void applyLocalLessonSettings(const QVariant &routeArguments);
    struct SavedFileChoices
    {
        std::optional<QVariantMap> sightWords;
        std::optional<QVariantMap> ticket;
    };
    // The learner's saved sight-word and ticket choices, read from the database without the
    // resolver (it and its state may be gone when the reads end): none for an unknown learner or
    // a home task, or when a read fails.
    QCoro::Task<SavedFileChoices> readSavedFileChoices() const;
    // The saved choices, where nothing else set them.
    void applySavedFileChoices(const SavedFileChoices &choices);
    // Applies launch overrides (none or an empty map does nothing). Applying them again gives
    // the same state.
    void applyLessonOverrides(const std::optional<QVariantMap> &overrides);

    // Whether a story file path from the overrides may be read: a built-in asset key, or an
    // existing file inside the device's centre story folder.
    static bool isAllowedLessonFilePath(const QString &path);

private:
    void applyOverrideKeys(const QVariantMap &effective);
    bool isHomeTask() const;

    LessonPlayerState &m_state;
};
