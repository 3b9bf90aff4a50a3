#pragma once

#include <QString>

struct ArcadeGameDefinition;

enum class ArcadeContentAvailability {
    available,
    planned,
    wrongLanguage,
};

// Whether a catalogue game can be played now in one language.
class ArcadeContentAccess
{
public:
    explicit ArcadeContentAccess(QString language) : m_language(std::move(language)) {}

    const QString &language() const { return m_language; }

    // Planned while the entry is not built or is planned; else available in "en" and "af" only.
    ArcadeContentAvailability game(const ArcadeGameDefinition &definition) const;

private:
    QString m_language;
};
