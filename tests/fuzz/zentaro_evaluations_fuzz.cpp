// Feeds arbitrary answers of the school-management service through the evaluation readers.
#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData does not copy: the byte array borrows the fuzzer's buffer, which stays valid for
    // the whole call.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    // Text that is not JSON gives a null document, and a top-level array such as [1] is no object
    // either.
    if (!document.isObject())
        return 0;
    const QJsonObject answer = document.object();
    try {
        const EvaluationIndex index = zentaro_read::evaluationIndex(answer);
        (void)index.gradeLabel();
    } catch (const FormatException &) {
    }
    // A block of its own, so an answer that evaluationIndex rejects still reaches evaluationItem.
    // An exception other than FormatException escapes and ends the run.
    try {
        (void)zentaro_read::evaluationItem(answer);
    } catch (const FormatException &) {
    }
    (void)zentaro_read::fieldErrors(answer.value(QStringLiteral("errors")));
    (void)zentaro_read::isReplacementFingerprint(answer.value(QStringLiteral("replacementFingerprint")));
    return 0;
}
