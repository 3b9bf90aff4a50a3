#include "features/reports/report_cards/management/report_workspace_lines.h"

#include "kit/ui/kestrova_copy.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The text table's keys of the workspace's lines: whole lines, then forms, those with the most
// words of their own first (a reviewed line is also of the running line's form). A form's
// placeholders named action, type, summary or line hold a text of their own, read in turn; the
// others (names, numbers, terms) are shown as they are. A summary or a line takes all it can (it
// may hold the form's own separator), the others as little as they can.
constexpr const char *kLineKeys[] = {
    "reportCards.loadFailed",
    "reportCards.checking",
    "reportCards.stoppingNote",
    "reportCards.sessionChanged",
    "reportCards.folderFailed",
    "reportCards.chooseTerm",
    "reportCards.notStarted",
    "reportCards.notStartedKept",
    "reportCards.printQueueCancelled",
    "reportCards.staffRequired",
    "reportCards.chooseSelection",
    "reportCards.evaluationGone",
    "reportCards.noSavedReport",
    "reportCards.alreadySaved",
    "reportCards.generated",
    "reportCards.notSavedHere",
    "reportCards.noSavedPdf",
    "reportCards.notReady",
    "reportCards.shared",
    "reportCards.printed",
    "reportCards.printCancelled",
    "reportCards.submittedReady",
    "reportCards.readyShared",
    "reportCards.readyPrintCancelled",
    "reportCards.readyPrinted",
    "reportCards.stopped",
    "reportCards.generate",
    "reportCards.print",
    "reportCards.share",
    "reportCards.evaluationReport",
    "reportCards.readingReport",
    "reportCards.skillsTest",
    "reportCards.zentaroEvaluations",
    "reportCards.checkSync",
    "reportCards.savedHere",
    "reportCards.selectedFor",
    "reportCards.checksFailed",
    "reportCards.preparingBatch",
    "reportCards.ended",
    "reportCards.summaryCancelled",
    "reportCards.summary",
    "reportCards.preparingOne",
    "reportCards.evaluationTail",
    "reportCards.reviewed",
    "reportCards.running",
    "reportCards.chooseAnEvaluation",
    "reportCards.chooseZentaro",
    "reportCards.needsGradeLanguage",
    "reportCards.needsSkillsScores",
    "reportCards.fromZentaroOnly",
    "reportCards.selectSynced",
    "reportCards.notThisStudent",
    "reportCards.resultsUnavailable",
    "reportCards.noLinkedParent",
    "reportCards.reportChanged",
    "reportCards.noCurrentPdf",
    "reportCards.zentaroNotReady",
    "reportCards.sourceGone",
    "reportCards.zentaroSignIn",
    "reportCards.signInAgain",
    "reportCards.accessDenied",
    "reportCards.notFound",
    "reportCards.rejected",
    "reportCards.connectionFailed",
    "reportCards.unconfirmed",
    "reportCards.stageGenerate",
    "reportCards.stageSave",
    "reportCards.stageCreate",
    "reportCards.stageUpload",
    "reportCards.serverStatus",
    "reportCards.typeTermYear",
    "reportCards.typeTerm",
    "reportCards.typeYear",
    // A failure at one step of a generation: the step, then what went wrong.
    "reportCards.stageFailed",
};

const QStringList kReadInTurn = {QStringLiteral("action"), QStringLiteral("type"), QStringLiteral("summary"),
                                 QStringLiteral("line")};
const QStringList kTakesAll = {QStringLiteral("summary"), QStringLiteral("line")};

struct Form
{
    QString key;
    QRegularExpression pattern;
    QStringList names;
};

const QList<Form> &forms()
{
    static const QList<Form> s_forms = [] {
        static const QRegularExpression kPlaceholder(QStringLiteral("\\{([a-z]+)\\}"));
        const KestrovaCopy english;
        QList<Form> made;
        for (const char *key : kLineKeys) {
            const QString text = english.text(QString::fromLatin1(key));
            Form form{QString::fromLatin1(key), {}, {}};
            QString pattern;
            qsizetype from = 0;
            for (auto it = kPlaceholder.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                pattern += QRegularExpression::escape(text.mid(from, match.capturedStart() - from));
                pattern += kTakesAll.contains(match.captured(1)) ? QStringLiteral("(.+)") : QStringLiteral("(.+?)");
                form.names.append(match.captured(1));
                from = match.capturedEnd();
            }
            pattern += QRegularExpression::escape(text.mid(from));
            form.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                              QRegularExpression::DotMatchesEverythingOption);
            made.append(form);
        }
        return made;
    }();
    return s_forms;
}

} // namespace

QString reportWorkspaceLine(const QString &line, const KestrovaCopy &copy)
{
    if (!copy.isAfrikaans() || line.isEmpty())
        return line;
    for (const Form &form : forms()) {
        const QRegularExpressionMatch match = form.pattern.match(line);
        if (!match.hasMatch())
            continue;
        KestrovaCopy::Values values;
        for (int at = 0; at < form.names.size(); ++at) {
            const QString part = match.captured(at + 1);
            const QString &name = form.names.at(at);
            values.append({name, kReadInTurn.contains(name) ? reportWorkspaceLine(part, copy) : part});
        }
        return copy.text(form.key, values);
    }
    return line;
}
