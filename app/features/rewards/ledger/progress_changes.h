#pragma once

#include <QObject>
#include <QString>

// The application-wide notice that a learner's progress changed: changed() for every change,
// localChanged() only for changes made on this device.
class ProgressChanges : public QObject
{
    Q_OBJECT
public:
    static ProgressChanges &instance();

    // Listeners hear of it after this call returns.
    static void notify(const QString &studentId, bool fromCloud = false);

Q_SIGNALS:
    void changed(const QString &studentId);
    void localChanged(const QString &studentId);

private:
    ProgressChanges() = default;
};
