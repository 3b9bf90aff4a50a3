/*
 * Returns whatever listings a test has put in its public fields; every call hands out a copy of
 * their present content, so a test can swap a listing between two reads, and reported languages
 * are kept in call order.
 */
#pragma once

#include "features/student/dashboard/student_dashboard_screen_controller.h"

// Story and file lists set by the test; language changes are recorded.
class EditorCatalogues : public DashboardCatalogueSource
{
public:
    Listing<QList<StoryEntry>> stories;
    Listing<QStringList> perceptReading;
    Listing<QStringList> perceptSpelling;
    Listing<QStringList> sightWords;
    QStringList languages;

    Listing<QList<StoryEntry>> storyCatalogue() const override { return stories; }
    Listing<QStringList> perceptReadingFiles() const override { return perceptReading; }
    Listing<QStringList> perceptSpellingFiles() const override { return perceptSpelling; }
    Listing<QStringList> sightWordFiles() const override { return sightWords; }
    void languageChanged(const QString &language) override { languages.append(language); }
};
