#pragma once

#include <QString>

// Child processes of tests only: as SqliteWorker::killBeforeWriteForTesting(1), right before the
// first data-changing statement that starts with `statementStart` (whatever its case); empty
// clears it.
void killBeforeWriteStartingWithForTesting(const QString &statementStart);

// Tests only: as SqliteWorker::failWriteForTesting(1), for the first data-changing statement that
// starts with `statementStart` (whatever its case), so no other write takes the failure; empty
// clears it.
void failWriteStartingWithForTesting(const QString &statementStart);
