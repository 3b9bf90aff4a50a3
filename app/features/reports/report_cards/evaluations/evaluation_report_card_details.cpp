/*
 * Lets the user edit the report card details of one assessment, then stores them and, where the
 * assessment is already linked online, sends them. syncCurrentProgressInfo() drives the flow: it
 * gathers the learner's results into a progress summary, opens the form with it and awaits the
 * answer. The form works on its own copy and hands back a new assessment only when accepted. That
 * assessment is saved locally before anything is sent, so a failed send does not lose the edit.
 * Both the form and the list can disappear during an await, so the list is held by a guarded
 * pointer.
 */
#include "features/reports/report_cards/evaluations/evaluation_report_card_details.h"

#include "core/async.h"
#include "core/clock.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/management/reading_report_progress_charts.h"
#include "features/reports/report_cards/report_card_info_dialog.h"
#include "features/reports/report_cards/report_info_form_widgets.h"
#include "features/records/student_sync/student_home_results.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"
#include "kit/ui/look_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace report_card_details {

// Reads a whole number with an optional sign: " +12 " gives 12 and "-5" gives -5, while empty
// text, "1.5" and ten digits give none. The limit of nine digits keeps the largest value,
// 999999999, within int, so toInt() cannot overflow.
std::optional<int> readSignedWhole(const QString &text)
{
    static const QRegularExpression signedWhole(QStringLiteral("^[+-]?\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!signedWhole.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

// As readSignedWhole(), but a sign is refused, so "-3" and "+3" both give none.
std::optional<int> readCount(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

} // namespace report_card_details

namespace {

using report_card_details::readCount;
using report_card_details::readSignedWhole;

// An absent value becomes an empty field rather than "0", and the readers above turn an empty
// field back into none.
QString detailsNumber(std::optional<int> value)
{
    return value ? QString::number(*value) : QString();
}

// The "Update Report Card Info" form of one assessment; it keeps its own texts and builds the
// saved assessment from them.
class ReportCardDetailsForm : public QDialog
{
public:
    // Builds the whole form from info and keeps a copy of it in m_info, which later supplies the
    // tested values and the assessment that saved() starts from. reviewFirst changes only the text
    // of the save button; what happens after saving is decided in syncCurrentProgressInfo().
    ReportCardDetailsForm(const ReadingReportInfo &info, bool reviewFirst, const QColor &tone, QWidget *parent)
        : QDialog(parent), m_info(info)
    {
        setObjectName(QStringLiteral("reportCardDetailsForm"));
        setWindowTitle(QStringLiteral("Update Report Card Info"));
        // The dialog deletes itself once closed, so its fields have to be read while finished is
        // being handled.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::WindowModal);
        setStyleSheet(QStringLiteral("#reportCardDetailsForm { background: white; }"
                                     "QFrame#reportCardDetailsCard { background: white; border-radius: 18px; }"));
        resize(760, 820);

        auto *outer = new QVBoxLayout(this);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(scroll);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("reportCardDetailsCard"));
        setSeeThroughPage(scroll, card);
        auto *column = new QVBoxLayout(card);
        column->setSpacing(12);

        auto *head = new QHBoxLayout;
        auto *badge = new QLabel(QStringLiteral("✎"), card);
        badge->setObjectName(QStringLiteral("reportCardDetailsBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(40, 40);
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 20px; font-size: 18px;")
                                 .arg(tone.name()));
        head->addWidget(badge);
        QLabel *title = plainLabel(QStringLiteral("Update Report Card Info"), card, QStringLiteral("reportCardDetailsTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        title->setFont(bold);
        head->addWidget(title, 1);
        column->addLayout(head);

        column->addWidget(plainLabel(ReportCardInfoDialog::kHelp, card));

        // An assessment without progress falls back to a default one, so the detected line and the
        // class count below still have something to read.
        const ReadingReportProgress progress = info.progress().value_or(ReadingReportProgress());
        QLabel *detectedLine = plainLabel(ReportCardInfoDialog::detectedLine(progress), card,
                                            QStringLiteral("reportCardDetected"));
        detectedLine->setStyleSheet(
            lookSheet(QStringLiteral("background: %dashboard.slate100%; border-radius: 8px; padding: 8px;")));
        column->addWidget(detectedLine);

        auto *grid = new QGridLayout;
        reportInfoGridHeader(grid, card,
                             {QString(), QStringLiteral("Tested"), QStringLiteral("Current"), QStringLiteral("Progress"),
                              QStringLiteral("Aim")},
                             {2, 1, 1, 1, 1});
        // These stored texts fill the aim fields here and the term fields further down, under the
        // same keys that saved() writes back.
        const QManualValues manual = info.manualValues();
        addMetricRow(grid, card, 1, QStringLiteral("Reading Speed"), info.testedReadingSpeed(), info.currentReadingSpeed(),
                     QStringLiteral("speed"), QStringLiteral("WPM"), QStringLiteral("WPM"),
                     manual.value(QStringLiteral("aim_reading_speed")));
        addMetricRow(grid, card, 2, QStringLiteral("Comprehension"), info.testedComprehension(),
                     info.currentComprehension(), QStringLiteral("comprehension"), QStringLiteral("%"),
                     QStringLiteral("pp"), manual.value(QStringLiteral("aim_comprehension")));
        addMetricRow(grid, card, 3, QStringLiteral("Level"), info.testedLevel(), info.currentLevel(),
                     QStringLiteral("level"), QString(), QStringLiteral("levels"), manual.value(QStringLiteral("aim_level")));
        column->addLayout(grid);

        auto *counts = new QHBoxLayout;
        // reportInfoField() sets the pointer it is given, so m_testLevel can be named and filled
        // only after this call.
        counts->addWidget(reportInfoField(m_testLevel, card, QStringLiteral("Test Level"), QString(), QString(), true, true), 1);
        m_testLevel->setObjectName(QStringLiteral("testLevel"));
        m_testLevel->setText(detailsNumber(info.testedLevel()));
        const EvaluationSession &s = info.assessment();
        // A stored count wins even when it is 0. With none stored, the completed lessons are used
        // and a negative number is raised to 0: stored 0 with 12 lessons shows 0, nothing stored
        // with 12 lessons shows 12.
        const int classes = s.infoNoClasses ? *s.infoNoClasses : std::max(0, progress.completedLessons);
        counts->addWidget(reportInfoField(m_classes, card, QStringLiteral("Number of Classes"), QString(), QString(), true), 1);
        m_classes->setObjectName(QStringLiteral("noClasses"));
        m_classes->setText(QString::number(classes));
        // Only digits can be typed. Empty text is accepted as well, and readCount() then yields no
        // count instead of 0.
        m_classes->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_classes));
        column->addLayout(counts);

        // The charts get a holder with a layout of its own, so rebuildCharts() can swap them
        // without disturbing the rest of the column.
        m_chartSlot = new QWidget(card);
        m_chartSlot->setObjectName(QStringLiteral("reportCardChartSlot"));
        new QVBoxLayout(m_chartSlot);
        m_chartSlot->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_chartSlot);
        // This has to follow the metric rows, because the charts read the aim fields that
        // addMetricRow() assigns.
        rebuildCharts();

        auto *terms = new QGridLayout;
        reportInfoGridHeader(terms, card,
                             {QString(), QStringLiteral("Tested"), QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                              QStringLiteral("Term 3"), QStringLiteral("Term 4")},
                             {2, 1, 1, 1, 1, 1});
        const FinalPointScores &points = info.points();
        const struct
        {
            QString label;
            // First half of the keys for the four term fields, and the ending of the Tested
            // field's object name.
            QString prefix;
            // Separates a domain that was not tested from one that scored 0: without a stored
            // total the Tested cell is given no value, whatever the points say.
            bool recorded;
            int points;
        } domains[] = {
            {QStringLiteral("Position in Space"), QStringLiteral("position"), s.spacialRelationsTotal.has_value(),
             points.spacialRelations},
            {QStringLiteral("Form Perception"), QStringLiteral("perception"), s.formPerceptionTotal.has_value(),
             points.formPerception},
            {QStringLiteral("Sequence"), QStringLiteral("sequence"), s.sequenceTotal.has_value(), points.sequence},
            {QStringLiteral("Auditory"), QStringLiteral("auditory"), s.auditoryTotal.has_value(), points.auditory},
        };
        int row = 1;
        for (const auto &domain : domains) {
            const ReportInfoEvaluationFields fields = reportInfoEvaluationRow(
                terms, card, row++, domain.label, domain.recorded ? std::optional<int>(domain.points) : std::nullopt);
            fields.tested->setObjectName(QStringLiteral("tested_") + domain.prefix);
            for (int term = 1; term <= 4; ++term) {
                // Gives "position_1" to "position_4" and likewise for the other domains, 16 keys
                // in all. The same key names the widget, finds the stored text and files the field
                // in m_manual, so a change to its form would cut off texts already stored.
                const QString key = domain.prefix + QLatin1Char('_') + QString::number(term);
                QLineEdit *entry = fields.terms.at(term - 1);
                entry->setObjectName(key);
                entry->setText(manual.value(key));
                m_manual.insert(key, entry);
            }
        }
        column->addLayout(terms);

        column->addWidget(plainLabel(QStringLiteral("Comment"), card));
        m_comment = new QPlainTextEdit(s.infoFeedback, card);
        m_comment->setObjectName(QStringLiteral("comment"));
        // Room for about eight lines of text plus 12 pixels; longer comments scroll.
        m_comment->setMaximumHeight(m_comment->fontMetrics().lineSpacing() * 8 + 12);
        column->addWidget(m_comment);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelReportCardDetails"));
        auto *save = new QPushButton(reviewFirst ? QStringLiteral("Save and review Zentaro update")
                                                 : QStringLiteral("Save changes to linked Zentaro report"),
                                     this);
        save->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        save->setObjectName(QStringLiteral("saveReportCardDetails"));
        save->setStyleSheet(lookSheet(QStringLiteral(
            "QPushButton { background: %dashboard.linkBlue%; color: white; border-radius: 8px; padding: 8px 16px; }")));
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        outer->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Accepting ends in finished, where askReportCardDetails() calls saved(); the button
        // itself stores nothing.
        connect(save, &QPushButton::clicked, this, &QDialog::accept);

        // The progress fields are filled once by hand because the current fields got their text
        // before these connections existed. updateProgress() writes only to progress fields, which
        // are not connected to it, so it cannot trigger itself.
        updateProgress();
        for (QLineEdit *current : {m_currentSpeed, m_currentComprehension, m_currentLevel})
            connect(current, &QLineEdit::textChanged, this, [this] { updateProgress(); });
        // Aims affect the charts but not the progress texts, so an edit here rebuilds only the
        // charts.
        for (QLineEdit *aim : {m_aimSpeed, m_aimComprehension, m_aimLevel})
            connect(aim, &QLineEdit::textChanged, this, [this] { rebuildCharts(); });
    }

    // The assessment with the form's values, as saving stores it.
    EvaluationSession saved() const
    {
        // Collects the text of every field in m_manual, the three aims and the sixteen term
        // entries, under its stored key. Nothing in the form or m_info is altered, since the
        // result is built as a copy.
        QMap<QString, QString> texts;
        for (auto it = m_manual.cbegin(); it != m_manual.cend(); ++it)
            texts.insert(it.key(), it.value()->text());
        QMap<QString, QString> extras = m_info.updatedManualValues(texts);
        // Stores the number in plain form, so "+5" becomes "5" and "007" becomes "7". Text that is
        // not a whole number removes the key, so an older value does not linger after the field is
        // cleared.
        const auto setSigned = [&extras](const QString &key, const QString &text) {
            if (const std::optional<int> value = readSignedWhole(text))
                extras.insert(key, QString::number(*value));
            else
                extras.remove(key);
        };
        // Progress in comprehension and level is kept among the extras, while progress in reading
        // speed has a field of its own in the changes below. These two are written after
        // updatedManualValues(), so they replace whatever it returned for their keys.
        setSigned(QStringLiteral("progress_comprehension"), m_progressComprehension->text());
        setSigned(QStringLiteral("progress_level"), m_progressLevel->text());

        const std::optional<int> comprehension = ReadingReportInfo::parseCurrent(m_currentComprehension->text(), 100);
        const std::optional<qint64> level = ReadingReportProgress::parseLevel(m_currentLevel->text());
        EvaluationSession::Changes changes;
        changes.infoCurrentReadingSpeed = ReadingReportInfo::parseCurrent(m_currentSpeed->text());
        changes.infoProgressReadingSpeed = readSignedWhole(m_progressSpeed->text());
        // The form deals in whole percentages but the assessment holds a double, so the value is
        // converted, and an unreadable field stays none rather than becoming 0.
        changes.infoCurrentComprehension =
            comprehension ? std::optional<double>(double(*comprehension)) : std::optional<double>();
        changes.infoTestLevel = readCount(m_testLevel->text());
        changes.infoCurrentLevel = level ? std::optional<int>(int(*level)) : std::optional<int>();
        changes.infoNoClasses = readCount(m_classes->text());
        changes.infoFeedback = m_comment->toPlainText().trimmed();
        changes.infoExtras = extras;
        // Marks the edit as not yet sent. If no send follows, syncFeedbackMessage() reports such
        // an assessment as saved on this device.
        changes.syncStatus = QStringLiteral("pending");
        changes.lastUpdated = Clock::now();
        return m_info.assessment().copyWith(changes);
    }

private:
    using QManualValues = QMap<QString, QString>;

    // Adds one row of the metric grid and remembers its current, progress and aim fields in the
    // members for that metric. The key must be "speed", "comprehension" or "level": any other text
    // would fall into the last branch and replace the level fields.
    void addMetricRow(QGridLayout *grid, QWidget *parent, int row, const QString &label, std::optional<int> tested,
                      std::optional<int> current, const QString &key, const QString &currentSuffix,
                      const QString &progressSuffix, const QString &aim)
    {
        const ReportInfoMetricFields fields =
            reportInfoMetricRow(grid, parent, row, label, tested, currentSuffix, progressSuffix);
        fields.tested->setObjectName(QStringLiteral("tested_") + key);
        QLineEdit *currentField = fields.current;
        QLineEdit *progressField = fields.progress;
        QLineEdit *aimField = fields.aim;
        currentField->setObjectName(QStringLiteral("current_") + key);
        currentField->setText(detailsNumber(current));
        progressField->setObjectName(QStringLiteral("progress_") + key);
        aimField->setObjectName(QStringLiteral("aim_") + key);
        aimField->setText(aim);
        if (key == QLatin1String("speed")) {
            m_currentSpeed = currentField;
            m_progressSpeed = progressField;
            m_aimSpeed = aimField;
        } else if (key == QLatin1String("comprehension")) {
            m_currentComprehension = currentField;
            m_progressComprehension = progressField;
            m_aimComprehension = aimField;
        } else {
            m_currentLevel = currentField;
            m_progressLevel = progressField;
            m_aimLevel = aimField;
        }
        // The stored key differs from the widget name for speed: the field is called "aim_speed"
        // but its text is kept under "aim_reading_speed", the key the constructor reads.
        m_manual.insert(key == QLatin1String("speed")           ? QStringLiteral("aim_reading_speed")
                        : key == QLatin1String("comprehension") ? QStringLiteral("aim_comprehension")
                                                                : QStringLiteral("aim_level"),
                        aimField);
    }

    // Works out all three progress texts from the current fields and the tested values in m_info,
    // whichever current field was edited. Any text already in a progress field is replaced.
    void updateProgress()
    {
        m_progressSpeed->setText(
            reportInfoProgressText(ReportInfoMetric::readingSpeed, m_currentSpeed->text(), m_info.testedReadingSpeed()));
        m_progressComprehension->setText(reportInfoProgressText(
            ReportInfoMetric::comprehension, m_currentComprehension->text(), m_info.testedComprehension()));
        m_progressLevel->setText(
            reportInfoProgressText(ReportInfoMetric::level, m_currentLevel->text(), m_info.testedLevel()));
    }

    // Replaces the charts with new ones drawn from the aims as typed now. Tested values and
    // progress come from m_info and stay the same while the form is open.
    void rebuildCharts()
    {
        // Widens an optional int to the optional qint64 the charts take, keeping none as none;
        // parseLevel() already returns that type.
        const auto asLong = [](std::optional<int> v) { return v ? std::optional<qint64>(*v) : std::nullopt; };
        auto *charts = new ReadingReportProgressCharts(
            m_info.progress().value_or(ReadingReportProgress()), asLong(m_info.testedReadingSpeed()),
            asLong(m_info.testedComprehension()), asLong(ReadingReportInfo::parseCurrent(m_aimSpeed->text())),
            asLong(ReadingReportInfo::parseCurrent(m_aimComprehension->text(), 100)), asLong(m_info.testedLevel()),
            ReadingReportProgress::parseLevel(m_aimLevel->text()), m_chartSlot);
        charts->setObjectName(QStringLiteral("reportCardCharts"));
        QLayout *layout = m_chartSlot->layout();
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately. The old charts are hidden first because deleteLater() removes them only when
        // control returns to the event loop, and they would otherwise show beside the new ones. On
        // the first call the layout is empty and the loop does nothing.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        layout->addWidget(charts);
    }

    // A copy, so the tested values stay a fixed baseline while the fields change.
    ReadingReportInfo m_info;
    QLineEdit *m_currentSpeed = nullptr;
    QLineEdit *m_currentComprehension = nullptr;
    QLineEdit *m_currentLevel = nullptr;
    QLineEdit *m_progressSpeed = nullptr;
    QLineEdit *m_progressComprehension = nullptr;
    QLineEdit *m_progressLevel = nullptr;
    QLineEdit *m_aimSpeed = nullptr;
    QLineEdit *m_aimComprehension = nullptr;
    QLineEdit *m_aimLevel = nullptr;
    QLineEdit *m_testLevel = nullptr;
    QLineEdit *m_classes = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QWidget *m_chartSlot = nullptr;
    // The fields whose texts are stored by key, filled by addMetricRow() and the term loop. The
    // map does not own the widgets, and a field left out of it would not reach saved() through the
    // manual texts.
    QMap<QString, QLineEdit *> m_manual;
};

// The form opened and awaited: the assessment to save, or none after Cancel or a dismissal.
QCoro::Task<std::optional<EvaluationSession>> askReportCardDetails(ReadingReportInfo info, bool reviewFirst, QColor tone,
                                                                   QWidget *parent)
{
    // The dialog is opened without blocking and the coroutine waits on a shared answer, which two
    // signals can complete. The form is created with new and never deleted here, since it removes
    // itself on closing.
    auto *form = new ReportCardDetailsForm(info, reviewFirst, tone, parent);
    SharedResult<std::optional<EvaluationSession>> answer;
    // Deletion on close is deferred, so the form still exists at this point and its fields can be
    // read by saved().
    QObject::connect(form, &QDialog::finished, form, [answer, form](int result) mutable {
        answer.complete(result == QDialog::Accepted ? std::optional<EvaluationSession>(form->saved()) : std::nullopt);
    });
    // Covers a form destroyed without finishing, for example along with its parent window; without
    // it the caller would wait for ever. It also fires after a normal close, so the flow counts on
    // the first answer standing.
    QObject::connect(form, &QObject::destroyed, [answer]() mutable { answer.complete(std::nullopt); });
    form->open();
    co_return co_await answer;
}

} // namespace

// Joins the learner's results from three places, local rows, remote results and completed home
// results, and sums them up together with the learner's online level. The sources are awaited one
// after another and simply appended. A learner with no local row gives no level, and the summary
// is still made.
QCoro::Task<ReadingReportProgress> EvaluationReportList::loadPlayProgressSummary(EvaluationSession session)
{
    const QString slug = session.studentId;
    QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(slug);
    rows += co_await StudentResultsCloudRepository::instance().loadRemoteResults(slug);
    rows += co_await loadCompletedHomeResults(slug);
    const QList<QVariantMap> learner = co_await LearnerRows::getStudentBySlug(slug);
    const std::optional<qint64> onlineLevel =
        learner.isEmpty() ? std::nullopt : ReadingReportProgress::parseLevel(learner.first().value(QStringLiteral("online_level")));
    co_return ReadingReportProgress::fromResults(rows, onlineLevel, slug);
}

QString EvaluationReportList::syncFeedbackMessage(const EvaluationSession &session)
{
    // Spaces and letter case are ignored, so " Synced " counts as synced.
    const QString state = session.syncStatus.trimmed().toLower();
    if (state == QLatin1String("synced"))
        return QStringLiteral("Saved in Zentaro.");
    // A status of "syncing" can outlast the send it described, for instance when the app closed
    // midway. If no send is running for this id, the outcome is unknown and is reported like a
    // failure. This test must come before the plain "syncing" one, which would otherwise claim
    // that sending goes on.
    if (state == QLatin1String("failed") || (state == QLatin1String("syncing") && !EvaluationSyncService::isSending(session.id)))
        return QStringLiteral("Saved on this device. Zentaro has not confirmed the save. Open the save options to check "
                              "before sending again.");
    if (state == QLatin1String("syncing"))
        return QStringLiteral("Sending to Zentaro.");
    // Reached by "pending", an empty status and any other text.
    return QStringLiteral("Saved on this device. Open the save options when you want to send the results to Zentaro.");
}

QCoro::Task<> EvaluationReportList::syncCurrentProgressInfo(EvaluationSession session)
{
    // Each await below may outlive the list, so it is checked through this pointer before being
    // used again.
    const QPointer<EvaluationReportList> self(this);
    // The sync service gets a bare pointer to the store. Declaring the store first means it is
    // destroyed last, after the service that uses it.
    auto store = std::make_shared<EvaluationLocalDb>(LocalDatabase::instance());
    auto sync = std::make_shared<EvaluationSyncService>(store.get());
    const QColor tone = evaluation_report_labels::toneFromKey(session.studentId);

    // A blank name is looked up in the learner's row, and the student id stands in when there is
    // no row or its name is blank too. The form builds its result from this session, so the name
    // found is saved with it.
    if (session.studentName.trimmed().isEmpty()) {
        const QList<QVariantMap> learner = co_await LearnerRows::getStudentBySlug(session.studentId);
        const QString name = learner.isEmpty() ? QString() : textOf(learner.first().value(QStringLiteral("name"))).trimmed();
        session = session.copyWith({.studentName = name.isEmpty() ? session.studentId : name});
    }
    const ReadingReportProgress summary = co_await loadPlayProgressSummary(session);
    const bool linked = !session.remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty();
    const bool explicitReplacement =
        session.infoExtras.value(EvaluationSyncService::kExplicitReplacementKey) == QLatin1String("true");
    // True for an assessment with no remote slug, or one flagged as an explicit replacement. A
    // linked assessment without the flag gives false, and its save button then speaks of the
    // linked report.
    const bool reviewFirst = !linked || explicitReplacement;
    const ReadingReportInfo info(session, summary, true);
    // Loading may have taken a while; a form should not open over a list that is no longer shown.
    if (!isShown(self))
        co_return;

    const std::optional<EvaluationSession> changed = co_await askReportCardDetails(info, reviewFirst, tone, self->window());
    if (!changed)
        co_return;
    // Saved without first checking the list, so an accepted edit is kept even if the list went
    // away while the form was open.
    co_await store->saveSession(*changed);

    // The opposite of the reviewFirst test, but read from the assessment as saved. A slug of only
    // spaces counts as not linked.
    const bool publishNow = !changed->remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty()
                            && changed->infoExtras.value(EvaluationSyncService::kExplicitReplacementKey)
                                   != QLatin1String("true");
    if (publishNow) {
        const EvaluationSession published = co_await sync->queueForSync(*changed);
        // The send has already finished here; a list no longer shown merely misses the refresh and
        // the message.
        if (!isShown(self))
            co_return;
        self->refresh();
        QString message;
        // Anything but "synced" prefers the specific failure kept for this id and falls back to
        // the general message for the status.
        if (published.syncStatus == QLatin1String("synced"))
            message = QStringLiteral("Report card details saved in Zentaro.");
        else
            message = sync->failureFor(published.id).value_or(syncFeedbackMessage(published));
        self->showSnack(message);
        co_return;
    }
    // Nothing has been sent on this path. The results open instead, so that the user can go on
    // from there.
    if (isShown(self))
        co_await self->openResults(*changed);
}
