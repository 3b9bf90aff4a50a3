#include "features/reports/report_cards/report_card_info_dialog.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "features/reports/report_cards/management/reading_report_progress_charts.h"
#include "features/reports/report_cards/report_card_screen_state.h"
#include "features/reports/report_cards/report_info_form_widgets.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace {
struct InfoSkillRow
{
    const char *name;
    const char *skill;
};

constexpr std::array<InfoSkillRow, 4> kInfoSkillRows{{{"Position in Space", "position"},
                                                      {"Form Perception", "perception"},
                                                      {"Sequence", "sequence"},
                                                      {"Auditory", "auditory"}}};

constexpr std::array<const char *, 3> kAimKeys{"aim_reading_speed", "aim_comprehension", "aim_level"};

QString numberText(std::optional<int> value)
{
    return value ? QString::number(*value) : QString();
}

std::optional<int> asWhole(std::optional<qint64> value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

std::optional<qint64> asLong(std::optional<int> value)
{
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

// The typed value of a Current or Aim text of the metric.
std::optional<int> typedInfoValue(ReportInfoMetric metric, const QString &text)
{
    switch (metric) {
    case ReportInfoMetric::readingSpeed:
        return ReadingReportInfo::parseCurrent(text);
    case ReportInfoMetric::comprehension:
        return ReadingReportInfo::parseCurrent(text, 100);
    case ReportInfoMetric::level:
        return asWhole(ReadingReportProgress::parseLevel(text));
    }
    return std::nullopt;
}

std::optional<int> domainPoints(const ReadingReportInfo &info, const QString &skill)
{
    const EvaluationSession &assessment = info.assessment();
    const FinalPointScores &points = info.points();
    if (skill == QLatin1String("position"))
        return assessment.spacialRelationsTotal ? std::optional<int>(points.spacialRelations) : std::nullopt;
    if (skill == QLatin1String("perception"))
        return assessment.formPerceptionTotal ? std::optional<int>(points.formPerception) : std::nullopt;
    if (skill == QLatin1String("sequence"))
        return assessment.sequenceTotal ? std::optional<int>(points.sequence) : std::nullopt;
    return assessment.auditoryTotal ? std::optional<int>(points.auditory) : std::nullopt;
}

std::optional<int> infoTested(const ReadingReportInfo &info, ReportInfoMetric metric)
{
    switch (metric) {
    case ReportInfoMetric::readingSpeed:
        return info.testedReadingSpeed();
    case ReportInfoMetric::comprehension:
        return info.testedComprehension();
    case ReportInfoMetric::level:
        return info.testedLevel();
    }
    return std::nullopt;
}
} // namespace

QString reportInfoProgressText(ReportInfoMetric metric, const QString &currentText, std::optional<int> tested)
{
    const std::optional<int> current = typedInfoValue(metric, currentText);
    if (!current || !tested || *current < 0 || *tested < 0)
        return QString();
    return ReadingReportInfo::formatProgress(*current - *tested);
}

std::optional<int> parseReportInfoCount(const QString &text)
{
    const std::optional<int> value = parseReportInfoChange(text);
    return value && *value >= 0 ? value : std::nullopt;
}

std::optional<int> parseReportInfoChange(const QString &text)
{
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    return whole ? std::optional<int>(value) : std::nullopt;
}

EvaluationSession applyReportCardInfo(const ReadingReportInfo &info, const ReportCardInfoTexts &texts,
                                      const QDateTime &now)
{
    EvaluationSession copy = info.assessment();
    QMap<QString, QString> extras = info.updatedManualValues(texts.manual);
    for (const auto &[key, text] : {std::pair{QStringLiteral("progress_comprehension"), texts.progressComprehension},
                                    std::pair{QStringLiteral("progress_level"), texts.progressLevel}}) {
        if (const std::optional<int> change = parseReportInfoChange(text))
            extras.insert(key, QString::number(*change));
        else
            extras.remove(key);
    }
    copy.infoCurrentReadingSpeed = ReadingReportInfo::parseCurrent(texts.currentReadingSpeed);
    copy.infoProgressReadingSpeed = parseReportInfoChange(texts.progressReadingSpeed);
    const std::optional<int> comprehension = ReadingReportInfo::parseCurrent(texts.currentComprehension, 100);
    copy.infoCurrentComprehension = comprehension ? std::optional<double>(*comprehension) : std::nullopt;
    copy.infoTestLevel = parseReportInfoCount(texts.testLevel);
    copy.infoCurrentLevel = asWhole(ReadingReportProgress::parseLevel(texts.currentLevel));
    copy.infoNoClasses = parseReportInfoCount(texts.classes);
    copy.infoFeedback = texts.comment.trimmed();
    copy.infoExtras = extras;
    copy.syncStatus = QStringLiteral("pending");
    copy.lastUpdated = now;
    return copy;
}

ReportCardInfoDialog::ReportCardInfoDialog(ReadingReportInfo info, const QColor &tone, QWidget *parent)
    : QDialog(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("reportCardInfoDialog"));
    setWindowTitle(QStringLiteral("Update Report Card Info"));
    setWindowModality(Qt::WindowModal);

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);

    auto *header = new QHBoxLayout();
    auto *badge = new QLabel(QStringLiteral("\u270E"), body);
    badge->setObjectName(QStringLiteral("reportInfoBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    QColor tint = tone;
    tint.setAlpha(36);
    badge->setStyleSheet(QStringLiteral("border-radius: 20px; font-size: 18px; color: %1; background: rgba(%2, %3, %4, %5);")
                             .arg(tone.name())
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alpha()));
    auto *title = new QLabel(QStringLiteral("Update Report Card Info"), body);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    header->addWidget(badge);
    header->addWidget(title, 1);
    column->addLayout(header);

    auto *help = new QLabel(kHelp, body);
    help->setWordWrap(true);
    column->addWidget(help);
    const ReadingReportProgress progress = m_info.progress().value_or(ReadingReportProgress{});
    m_detected = new QLabel(detectedLine(progress), body);
    m_detected->setObjectName(QStringLiteral("reportInfoDetected"));
    column->addWidget(m_detected);

    // Tested, Current, Progress and Aim of the three metrics.
    auto *metrics = new QWidget(body);
    auto *metricGrid = new QGridLayout(metrics);
    reportInfoGridHeader(metricGrid, metrics,
                         {QString(), QStringLiteral("Tested"), QStringLiteral("Current"), QStringLiteral("Progress"),
                          QStringLiteral("Aim")},
                         {2, 1, 1, 1, 1});
    addMetricRow(metricGrid, 1, QStringLiteral("Reading Speed"), ReportInfoMetric::readingSpeed,
                        m_info.testedReadingSpeed(), QStringLiteral("WPM"), QStringLiteral("WPM"));
    addMetricRow(metricGrid, 2, QStringLiteral("Comprehension"), ReportInfoMetric::comprehension,
                        m_info.testedComprehension(), QStringLiteral("%"), QStringLiteral("pp"));
    addMetricRow(metricGrid, 3, QStringLiteral("Level"), ReportInfoMetric::level, m_info.testedLevel(), QString(),
                        QStringLiteral("levels"));
    column->addWidget(reportInfoSectionContainer(metrics, body));

    auto *counts = new QHBoxLayout();
    counts->addWidget(reportInfoField(m_testLevel, body, QStringLiteral("Test Level"), QString(), QString(), true, true));
    m_testLevel->setText(numberText(m_info.testedLevel()));
    counts->addWidget(reportInfoField(m_classes, body, QStringLiteral("Number of Classes"), QString(), QString(), true));
    const std::optional<int> classes = m_info.assessment().infoNoClasses;
    m_classes->setText(QString::number(classes ? *classes : std::max(0, progress.completedLessons)));
    column->addLayout(counts);

    auto *chartsBox = new QWidget(body);
    m_chartsSlot = new QVBoxLayout(chartsBox);
    m_chartsSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chartsBox);
    redrawCharts();

    auto *terms = new QWidget(body);
    auto *termGrid = new QGridLayout(terms);
    reportInfoGridHeader(termGrid, terms,
                         {QString(), QStringLiteral("Tested"), QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                          QStringLiteral("Term 3"), QStringLiteral("Term 4")},
                         {2, 1, 1, 1, 1, 1});
    int row = 1;
    for (const InfoSkillRow &skill : kInfoSkillRows) {
        const QString key = QLatin1String(skill.skill);
        addSkillRow(termGrid, row++, QLatin1String(skill.name), key);
    }
    column->addWidget(reportInfoSectionContainer(terms, body));

    column->addWidget(new QLabel(QStringLiteral("Comment"), body));
    m_comment = new QPlainTextEdit(m_info.assessment().infoFeedback, body);
    m_comment->setObjectName(QStringLiteral("reportInfoComment"));
    m_comment->setFixedHeight(m_comment->fontMetrics().lineSpacing() * 4 + 16);
    column->addWidget(m_comment);

    setSeeThroughPage(scroll, body);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save && Continue"), this);
    m_cancel->setObjectName(QStringLiteral("reportInfoCancel"));
    m_save->setObjectName(QStringLiteral("reportInfoSave"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ReportCardInfoDialog::save);
    resize(820, 760);
}

QString ReportCardInfoDialog::detectedLine(const ReadingReportProgress &progress)
{
    QString line = QStringLiteral("Detected from play sessions: %1 classes").arg(progress.completedLessons);
    if (progress.currentReadingSpeed)
        line += QStringLiteral(" \u2022 %1 WPM").arg(*progress.currentReadingSpeed);
    if (progress.currentComprehension)
        line += QStringLiteral(" \u2022 %1% comprehension").arg(*progress.currentComprehension);
    return line;
}

void ReportCardInfoDialog::addMetricRow(QGridLayout *grid, int row, const QString &name, ReportInfoMetric metric,
                                        std::optional<int> tested, const QString &currentSuffix,
                                        const QString &progressSuffix)
{
    const ReportInfoMetricFields fields =
        reportInfoMetricRow(grid, grid->parentWidget(), row, name, tested, currentSuffix, progressSuffix);
    QLineEdit *current = fields.current;
    QLineEdit *progress = fields.progress;
    QLineEdit *aim = fields.aim;
    connect(current, &QLineEdit::textChanged, this, [this]() { updateProgress(); });
    connect(aim, &QLineEdit::textChanged, this, [this]() { redrawCharts(); });
    m_tested[index(metric)] = fields.tested;
    m_current[index(metric)] = current;
    m_progress[index(metric)] = progress;
    m_aim[index(metric)] = aim;

    // Filled after the fields exist so their first signals find every field in place.
    const QMap<QString, QString> manual = m_info.manualValues();
    QSignalBlocker holdCurrent(current);
    QSignalBlocker holdAim(aim);
    switch (metric) {
    case ReportInfoMetric::readingSpeed:
        current->setText(numberText(m_info.currentReadingSpeed()));
        progress->setText(ReadingReportInfo::formatProgress(m_info.progressReadingSpeed()));
        break;
    case ReportInfoMetric::comprehension:
        current->setText(numberText(m_info.currentComprehension()));
        progress->setText(ReadingReportInfo::formatProgress(m_info.progressComprehension()));
        break;
    case ReportInfoMetric::level:
        current->setText(numberText(m_info.currentLevel()));
        progress->setText(ReadingReportInfo::formatProgress(m_info.progressLevel()));
        break;
    }
    aim->setText(manual.value(QLatin1String(kAimKeys[index(metric)])));
}

void ReportCardInfoDialog::addSkillRow(QGridLayout *grid, int row, const QString &name, const QString &skill)
{
    const ReportInfoEvaluationFields fields =
        reportInfoEvaluationRow(grid, grid->parentWidget(), row, name, domainPoints(m_info, skill));
    m_domainTested.insert(skill, fields.tested);
    const QMap<QString, QString> manual = m_info.manualValues();
    for (int term = 1; term <= 4; ++term) {
        const QString key = skill + QLatin1Char('_') + QString::number(term);
        QLineEdit *band = fields.terms.at(term - 1);
        band->setText(manual.value(key));
        m_bands.insert(key, band);
    }
}

QLineEdit *ReportCardInfoDialog::bandField(const QString &skill, int term) const
{
    return m_bands.value(skill + QLatin1Char('_') + QString::number(term));
}

void ReportCardInfoDialog::updateProgress()
{
    for (ReportInfoMetric metric : {ReportInfoMetric::readingSpeed, ReportInfoMetric::comprehension, ReportInfoMetric::level}) {
        if (m_current[index(metric)] && m_progress[index(metric)])
            m_progress[index(metric)]->setText(
                reportInfoProgressText(metric, m_current[index(metric)]->text(), infoTested(m_info, metric)));
    }
}

void ReportCardInfoDialog::redrawCharts()
{
    if (!m_chartsSlot)
        return;
    const auto aimOf = [this](ReportInfoMetric metric) {
        QLineEdit *field = m_aim[index(metric)];
        return asLong(field ? typedInfoValue(metric, field->text()) : std::nullopt);
    };
    auto *charts = new ReadingReportProgressCharts(
        m_info.progress().value_or(ReadingReportProgress{}), asLong(m_info.testedReadingSpeed()),
        asLong(m_info.testedComprehension()), aimOf(ReportInfoMetric::readingSpeed),
        aimOf(ReportInfoMetric::comprehension), asLong(m_info.testedLevel()), aimOf(ReportInfoMetric::level));
    charts->setObjectName(QStringLiteral("reportInfoCharts"));
    if (m_charts) {
        delete m_chartsSlot->replaceWidget(m_charts, charts);
        delete m_charts;
    } else {
        m_chartsSlot->addWidget(charts);
    }
    m_charts = charts;
    // A child added to a form already on screen stays hidden until shown.
    m_charts->show();
}

ReportCardInfoTexts ReportCardInfoDialog::texts() const
{
    ReportCardInfoTexts texts;
    texts.currentReadingSpeed = m_current[0]->text();
    texts.currentComprehension = m_current[1]->text();
    texts.currentLevel = m_current[2]->text();
    texts.progressReadingSpeed = m_progress[0]->text();
    texts.progressComprehension = m_progress[1]->text();
    texts.progressLevel = m_progress[2]->text();
    texts.testLevel = m_testLevel->text();
    texts.classes = m_classes->text();
    texts.comment = m_comment->toPlainText();
    for (int i = 0; i < 3; ++i)
        texts.manual.insert(QLatin1String(kAimKeys[i]), m_aim[i]->text());
    for (auto band = m_bands.cbegin(); band != m_bands.cend(); ++band)
        texts.manual.insert(band.key(), band.value()->text());
    return texts;
}

void ReportCardInfoDialog::save()
{
    m_answer = texts();
    accept();
}

QCoro::Task<std::optional<ReportCardInfoTexts>> ReportCardInfoDialog::ask(QWidget *parent, ReadingReportInfo info,
                                                                          QColor tone)
{
    auto *dialog = new ReportCardInfoDialog(std::move(info), tone, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SharedResult<std::optional<ReportCardInfoTexts>> answer;
    connect(dialog, &QDialog::finished, dialog, [answer, dialog](int result) mutable {
        answer.complete(result == QDialog::Accepted ? dialog->answer() : std::nullopt);
    });
    connect(dialog, &QObject::destroyed, dialog, [answer]() mutable { answer.complete(std::nullopt); });
    dialog->open();
    co_return co_await answer;
}

// The form's members of the report card screen.

QColor ReportCardScreenState::reportCardInfoTone(const EvaluationSession &assessment)
{
    static const std::array<QColor, 6> tones{
        QColor::fromRgba(DashboardColour::linkBlue),     QColor::fromRgba(DashboardColour::tealDark),
        QColor::fromRgba(DashboardColour::keyToneThird), QColor::fromRgba(DashboardColour::keyToneFourth),
        QColor::fromRgba(DashboardColour::keyToneFifth), QColor::fromRgba(DashboardColour::successGreen)};
    const QString key = assessment.studentId.trimmed();
    if (key.isEmpty())
        return tones[0];
    quint64 sum = 0;
    for (const QChar unit : key)
        sum += unit.unicode();
    return tones[sum % tones.size()];
}

QCoro::Task<EvaluationSession> ReportCardScreenState::hydrateReportCardStudentName(EvaluationSession assessment)
{
    if (!assessment.studentName.trimmed().isEmpty())
        co_return assessment;
    const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(assessment.studentId);
    const QString name = rows.isEmpty() ? QString() : textOf(rows.first().value(QStringLiteral("name"))).trimmed();
    assessment.studentName = name.isEmpty() ? assessment.studentId : name;
    co_return assessment;
}

QCoro::Task<ReadingReportProgress> ReportCardScreenState::loadReportCardProgressSummary(EvaluationSession assessment)
{
    const QString slug = assessment.studentId;
    const QList<QVariantMap> merged = co_await loadMergedReportCardResults(slug);
    const QList<QVariantMap> learner = co_await LearnerRows::getStudentBySlug(slug);
    const std::optional<qint64> onlineLevel =
        learner.isEmpty() ? std::nullopt : ReadingReportProgress::parseLevel(learner.first().value(QStringLiteral("online_level")));
    co_return ReadingReportProgress::fromResults(merged, onlineLevel, slug);
}

QCoro::Task<std::optional<EvaluationSession>> ReportCardScreenState::updateReportCardInfoForSession(
    EvaluationSession assessment)
{
    const QPointer<ReportCardScreenState> self(this);
    const EvaluationSession named = co_await hydrateReportCardStudentName(assessment);
    if (!self)
        co_return std::nullopt;
    const ReadingReportProgress progress = co_await self->loadReportCardProgressSummary(named);
    if (!self || !self->isShown())
        co_return std::nullopt;
    const ReadingReportInfo info(named, progress, true);
    const std::optional<ReportCardInfoTexts> texts =
        co_await ReportCardInfoDialog::ask(self->m_host, info, reportCardInfoTone(named));
    if (!texts)
        co_return std::nullopt;
    if (!self)
        throw SessionChangedError();
    const EvaluationSession copy = applyReportCardInfo(info, *texts, Clock::now());

    const std::optional<ReportSource> source = self->m_sources.value(copy.id);
    if (source && source->evaluation) {
        self->checkGeneratorScope();
        ReportSource edited = *source;
        edited.assessment = copy;
        edited.synced = true;
        self->m_sources.replace(copy.id, edited);
        co_return copy;
    }
    self->checkGeneratorScope();
    if (copy.studentId != self->m_slug)
        throw StateError(QStringLiteral("The selected student changed. Reopen the report."));
    co_await EvaluationLocalDb(LocalDatabase::instance()).saveSession(copy);
    try {
        co_return co_await EvaluationSyncService().queueForSync(copy);
    } catch (...) {
        co_return copy;
    }
}

#include "moc_report_card_info_dialog.cpp"
