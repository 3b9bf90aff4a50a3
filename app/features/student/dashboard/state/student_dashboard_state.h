#pragma once

#include "core/async_value.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The newest comprehension, perceptual spelling and spelling scores of a learner (0 when there is
// none), whether the perceptual reading pace stays, and the key of the result rows they came from.
struct AdjustmentsInput
{
    double compScore = 0;
    double perceptSpellScore = 0;
    double spellScore = 0;
    bool keepPerceptReadingSpeed = false;
    QString resultsKey;

    friend bool operator==(const AdjustmentsInput &, const AdjustmentsInput &) = default;
};

size_t qHash(const AdjustmentsInput &input, size_t seed = 0);

// Everything the student dashboard shows and edits for one learner. Never changed in place: the
// controller publishes copies made by copyWith, or a fresh fromStudent when it reloads the record.
class StudentDashboardState
{
public:
    QVariantMap student;
    QString selectedLanguage = QStringLiteral("English");
    QString selectedLevel = QStringLiteral("1");
    std::optional<QString> selectedStory;
    std::optional<QString> selectedStoryLabel;
    std::optional<QString> selectedTxt;
    std::optional<QString> selectedSpl;
    std::optional<QString> selectedBgp;
    QString selectedPerceptReadingStory = QStringLiteral("ML51");
    std::optional<QString> selectedPerceptSpellingStory;
    std::optional<QString> selectedPerceptSpellingAdvStory;
    QString perceptCategory = QStringLiteral("letters");
    QString perceptGroup = QStringLiteral("1");
    std::optional<QString> selectedHangmanLevel = QStringLiteral("Primary School");
    QString selectedTicketMode = QStringLiteral("words");
    QString selectedTicketGroup = QStringLiteral("1");
    double ticketSpeedMs = 2000.0;
    int selectedReadingWpm = 0;
    int selectedPerceptWpm = 0;
    QString readingModeCode = QStringLiteral("full");
    QString readingModeLabel = QStringLiteral("Full");
    int spellingFlashSpeedMs = 2000;
    double perceptSpellingMs = 250.0;
    int advSpellingFlashSpeedMs = 50;
    bool isSaving = false;
    AsyncValue<QList<QVariantMap>> results;
    std::optional<AdjustmentsInput> adjustmentsInput;
    AsyncValue<QVariantMap> adjustments;
    QMap<QString, QString> centreStoryLabels;
    QString settingsSource = QStringLiteral("none");
    bool localSettingsAvailable = false;
    bool firestoreSettingsAvailable = false;
    bool gatewaySettingsAvailable = false;
    std::optional<QString> settingsCloudFailureReason;

    // One member per field; an absent member keeps the field.
    struct Changes
    {
        std::optional<QVariantMap> student;
        std::optional<QString> selectedLanguage;
        std::optional<QString> selectedLevel;
        std::optional<QString> selectedStory;
        std::optional<QString> selectedStoryLabel;
        std::optional<QString> selectedTxt;
        std::optional<QString> selectedSpl;
        std::optional<QString> selectedBgp;
        std::optional<QString> selectedPerceptReadingStory;
        std::optional<QString> selectedPerceptSpellingStory;
        std::optional<QString> selectedPerceptSpellingAdvStory;
        std::optional<QString> perceptCategory;
        std::optional<QString> perceptGroup;
        std::optional<QString> selectedHangmanLevel;
        std::optional<QString> selectedTicketMode;
        std::optional<QString> selectedTicketGroup;
        std::optional<double> ticketSpeedMs;
        std::optional<int> selectedReadingWpm;
        std::optional<int> selectedPerceptWpm;
        std::optional<QString> readingModeCode;
        std::optional<QString> readingModeLabel;
        std::optional<int> spellingFlashSpeedMs;
        std::optional<double> perceptSpellingMs;
        std::optional<int> advSpellingFlashSpeedMs;
        std::optional<bool> isSaving;
        std::optional<AsyncValue<QList<QVariantMap>>> results;
        std::optional<AdjustmentsInput> adjustmentsInput;
        std::optional<AsyncValue<QVariantMap>> adjustments;
        std::optional<QMap<QString, QString>> centreStoryLabels;
        std::optional<QString> settingsSource;
        std::optional<bool> localSettingsAvailable;
        std::optional<bool> firestoreSettingsAvailable;
        std::optional<bool> gatewaySettingsAvailable;
        std::optional<QString> settingsCloudFailureReason;
        bool clearSettingsCloudFailureReason = false;
        // Empties the story and its files (absent members cannot say that).
        bool clearStorySelection = false;
    };

    // Never fails: every unreadable value of the record takes its default. The caller's map is
    // copied, never changed.
    static StudentDashboardState fromStudent(const QVariantMap &record);

    StudentDashboardState copyWith(const Changes &changes) const;

    static QString normalizeLanguage(const QString &value);
    static QString gradeAsLevel(const QVariantMap &student);
    static QString normalizePerceptReadingStory(const QVariant &value);
    static QString normalizeReadingMode(const QString &value);
    static QString normalizeTicketMode(const std::optional<QString> &value);
    static QString normalizeTicketGroup(const std::optional<QString> &value);
    static double normalizeTicketSpeed(const QVariant &value);
    static QString derivePerceptCategory(const std::optional<QString> &value);
    static QString derivePerceptGroup(const std::optional<QString> &value);
};

// Record value helpers shared by the dashboard's state and controller: absent keys and nulls count
// as absent.
namespace dashboard_values {
// The value's text, or none for an absent key or a null.
std::optional<QString> textOf(const QVariantMap &record, const QString &key);
// A whole number from trimmed text ("12"); anything else gives none.
std::optional<qint64> wholeNumber(const QString &text);
// A real number from trimmed text ("12.5", "1e3"); anything else gives none.
std::optional<double> realNumber(const QString &text);
// An integer as is, a real cut toward zero, a text read as a whole number; else none.
std::optional<qint64> integerOf(const QVariant &value);
} // namespace dashboard_values
