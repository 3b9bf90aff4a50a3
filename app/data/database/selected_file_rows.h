#pragma once

#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The file a learner chose for a feature (a word list, a story file) and its reading speed.
class SelectedFileRows
{
public:
    // Keeps the learner's choice for a feature and queues it for the node backend; a hangman
    // choice also goes into the "hangman" game progress. All of it commits together, or nothing
    // does and the error reaches the caller.
    static QCoro::Task<> upsertSelectedFile(QString feature, QString fileName, QString language, QString studentSlug,
                                            std::optional<int> speedMs = std::nullopt);
    static QCoro::Task<std::optional<QVariantMap>> getSelectedFile(QString feature, QString studentSlug);
};
