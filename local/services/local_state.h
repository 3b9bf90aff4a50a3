#pragma once

#include "local/fake_backend.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

// The services' state in their folder: the changes made since the seed (every request that
// changed something, passwords only as salted digests), replayed over the seed on start. The file
// is replaced whole, atomically, after each change, before its answer goes out.
class LocalState
{
public:
    // Raised when the seed changes shape: an older state is not replayed over a newer seed.
    static constexpr int kSeedVersion = 1;

    explicit LocalState(QString folder);

    QString folder() const { return m_folder; }
    QString path() const;

    struct Loaded
    {
        QList<FakeRequest> changes;
        // Set when the file could not be used: why, and where it was kept.
        QString damage;
        QString keptAs;
    };
    // Reads the file (none: the seed alone). A damaged one is moved beside, under a name of its own,
    // and the services go on from the seed.
    Loaded load();
    // Starts again from the seed: the file is removed.
    bool reset(QString *error);

    QByteArray salt() const { return m_salt; }

    // Whether the request, answered with `status`, changed what the services hold.
    static bool isChange(const FakeRequest &request, int status);
    // Adds a change and writes the file; false (with why) when it could not be written.
    bool record(const FakeRequest &request, QString *error);

    // Writes `bytes` to `path` atomically (a new file renamed over the old).
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

private:
    bool write(QString *error);

    QString m_folder;
    QByteArray m_salt;
    QJsonArray m_changes;
};
