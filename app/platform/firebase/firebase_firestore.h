#pragma once

#include <QString>

struct FirestoreSettings
{
    // Whether documents are cached on the device between runs.
    bool persistenceEnabled = true;
};

// The default Cloud Firestore instance of the default Firebase app. This client keeps nothing on
// disk whatever the settings say; the switch records what the app asked for.
class FirebaseFirestore
{
public:
    // Throws FirebaseException [core/no-app] when Firebase has no default app.
    static FirebaseFirestore &instance();

    FirestoreSettings settings() const { return m_settings; }
    // Throws FirebaseException when the settings cannot be applied.
    void setSettings(FirestoreSettings settings);

    // Tests: setSettings fails with this text (empty: succeeds again).
    static void setSettingsFailureForTesting(const QString &error);
    static void resetForTesting();

private:
    FirebaseFirestore() = default;
    static FirebaseFirestore &shared();
    FirestoreSettings m_settings;
};
