#include "platform/firebase/firebase_firestore.h"

#include "platform/firebase/firebase_app.h"

namespace {
QString s_settingsFailure;
} // namespace

FirebaseFirestore &FirebaseFirestore::shared()
{
    static FirebaseFirestore s_instance;
    return s_instance;
}

FirebaseFirestore &FirebaseFirestore::instance()
{
    FirebaseApp::app();
    return shared();
}

void FirebaseFirestore::setSettings(FirestoreSettings settings)
{
    if (!s_settingsFailure.isEmpty())
        throw FirebaseException(QStringLiteral("cloud_firestore"), QStringLiteral("failed-precondition"), s_settingsFailure);
    m_settings = settings;
}

void FirebaseFirestore::setSettingsFailureForTesting(const QString &error)
{
    s_settingsFailure = error;
}

void FirebaseFirestore::resetForTesting()
{
    s_settingsFailure.clear();
    shared().m_settings = FirestoreSettings();
}
