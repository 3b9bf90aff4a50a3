#include "features/assessments/evaluation/evaluation_linear_screen_controller.h"

#include "core/app_exception.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "data/database/story_slugs.h"
#include "features/assessments/evaluation/engine/grade_mapping_engine.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "kit/ui/kestrova_copy.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

const QString EvaluationLinearScreenController::kRestoreFailed =
    QStringLiteral("Could not restore the evaluation. Retry before entering scores.");
const QString EvaluationLinearScreenController::kSaveFailed =
    QStringLiteral("Could not save. Keep this evaluation open and retry.");
const QString EvaluationLinearScreenController::kNewSessionFailed = QStringLiteral(
    "Could not save the new evaluation. Your previous evaluation is retained. Retry saving before continuing.");
const QString EvaluationLinearScreenController::kRestored = QStringLiteral("Your saved evaluation has been restored.");

EvaluationLinearScreenController::EvaluationLinearScreenController(QString studentId, int grade,
                                                                   std::optional<QString> evaluationId, QObject *parent)
    : QObject(parent)
    , m_studentId(std::move(studentId))
    , m_grade(grade)
    , m_evaluationId(std::move(evaluationId))
    , m_notifier(evaluationNotifierProvider({m_studentId, m_grade}))
{
    connect(m_notifier.get(), &EvaluationNotifier::stateChanged, this, &EvaluationLinearScreenController::sessionChanged);
    connect(m_notifier.saveStatus(), &EvaluationSaveStatusHolder::changed, this,
            &EvaluationLinearScreenController::saveStatusChanged);
}

const EvaluationSession &EvaluationLinearScreenController::session() const
{
    return m_notifier->state();
}

void EvaluationLinearScreenController::setCurrentPage(int page)
{
    page = std::clamp(page, 0, kPageCount - 1);
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT changed();
}

void EvaluationLinearScreenController::setAllowPop(bool allow)
{
    m_allowPop = allow;
    Q_EMIT changed();
}

void EvaluationLinearScreenController::setDialogOpen(bool open)
{
    m_dialogOpen = open;
    Q_EMIT changed();
}

void EvaluationLinearScreenController::setChangingPage(bool changing)
{
    m_changingPage = changing;
    Q_EMIT changed();
}

QString EvaluationLinearScreenController::t(const QString &english, const QString &afrikaans) const
{
    return session().language == AppLanguage::af ? afrikaans : english;
}

QString EvaluationLinearScreenController::liveBand(const EvaluationSession &session, EvaluationDomain domain,
                                                   std::optional<int> total)
{
    return total ? GradeMappingEngine::mapScore(domain, session.grade, *total) : QString();
}

QCoro::Task<> EvaluationLinearScreenController::initializeJourney()
{
    // "Retry" pressed while a restore runs starts no second one.
    if (m_restoring || !m_initializing)
        co_return;
    m_restoring = true;
    const QPointer<EvaluationLinearScreenController> self(this);
    EvaluationNotifier *notifier = m_notifier.get();
    try {
        bool restored = true;
        if (m_evaluationId)
            co_await notifier->loadExistingSession(m_evaluationId);
        else
            restored = co_await notifier->resumeOrCreateSession();
        if (!self)
            co_return;
        const int stored = co_await evaluationLocalDbProvider().loadJourneyPage(self->session().id);
        if (!self)
            co_return;
        co_await self->loadStudentRow(!restored);
        if (!self)
            co_return;
        self->m_currentPage = std::clamp(stored, 0, kPageCount - 1);
        self->m_initializing = false;
        self->m_restoring = false;
        self->m_restoreError.reset();
        Q_EMIT self->changed();
        Q_EMIT self->jumpRequested(self->m_currentPage);
        if (restored)
            Q_EMIT self->message(kRestored);
    } catch (...) {
        if (!self)
            co_return;
        self->m_restoreError = kRestoreFailed;
        self->m_restoring = false;
        Q_EMIT self->changed();
    }
}

QCoro::Task<> EvaluationLinearScreenController::loadStudentRow(bool applyProfile)
{
    if (m_studentId.isEmpty())
        co_return;
    const QPointer<EvaluationLinearScreenController> self(this);
    const QString key = m_studentId;
    std::optional<QVariantMap> row;
    const QList<QVariantMap> bySlug = co_await LearnerRows::getStudentBySlug(key);
    if (!bySlug.isEmpty()) {
        row = bySlug.first();
    } else {
        std::optional<QVariantMap> byNumber = co_await LearnerRows::getStudentByNumber(key);
        if (byNumber && !byNumber->isEmpty())
            row = std::move(byNumber);
    }
    if (!self)
        co_return;
    self->m_studentRow = row;
    Q_EMIT self->changed();
    if (!row || !applyProfile)
        co_return;
    const QVariant learning = row->value(QStringLiteral("learning_language"));
    const QString languageText = learning.isValid() && !learning.isNull()
                                     ? learning.toString()
                                     : row->value(QStringLiteral("online_language")).toString();
    int level = self->m_grade;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QRegularExpressionMatch match = digits.match(row->value(QStringLiteral("online_level")).toString());
    bool ok = false;
    const int parsed = match.hasMatch() ? match.captured().toInt(&ok) : 0;
    if (ok)
        level = parsed;
    co_await self->m_notifier->setStudentProfile(AppLanguageX::fromRaw(languageText), level,
                                                 row->value(QStringLiteral("name")).toString());
}

QCoro::Task<bool> EvaluationLinearScreenController::saveProgress(std::optional<int> page)
{
    const QPointer<EvaluationLinearScreenController> self(this);
    try {
        co_await m_notifier->flushToLocal();
        if (!self)
            co_return false;
        co_await evaluationLocalDbProvider().saveJourneyPage(self->session().id, page.value_or(self->m_currentPage));
        co_return true;
    } catch (...) {
        if (self)
            Q_EMIT self->message(kSaveFailed);
        co_return false;
    }
}

QString EvaluationLinearScreenController::rowText(const QString &key) const
{
    if (!m_studentRow)
        return QString();
    const QVariant value = m_studentRow->value(key);
    return value.isNull() ? QString() : value.toString().trimmed();
}

namespace {

std::optional<int> positiveInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// A stored number, or none for an absent or non-numeric value.
std::optional<double> readingRowNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QString readingRowText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

QString EvaluationLinearScreenController::resolvedEvaluationStorySlug() const
{
    const QString story = rowText(QStringLiteral("online_story"));
    if (story.isEmpty())
        return QString();
    const QString normalized = normalizeStorySlug(story);
    return normalized.isEmpty() ? story : normalized;
}

QString EvaluationLinearScreenController::resolvedEvaluationStoryLabel(const QString &slug) const
{
    const QString label = rowText(QStringLiteral("online_story_label"));
    return label.isEmpty() ? slug : label;
}

int EvaluationLinearScreenController::resolvedEvaluationReadingLevel(const EvaluationSession &session) const
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QRegularExpressionMatch match = digits.match(rowText(QStringLiteral("online_level")));
    std::optional<int> level;
    if (match.hasMatch()) {
        bool ok = false;
        const int parsed = match.captured().toInt(&ok);
        // A run too long for an integer is still a (very high) level.
        level = ok ? parsed : 13;
    }
    if (!level)
        level = session.readingLevelUsed;
    return std::clamp(level.value_or(m_grade), 1, 13);
}

QString EvaluationLinearScreenController::resolvedEvaluationReadingMode() const
{
    const QString method = rowText(QStringLiteral("online_reading_method")).toLower();
    if (method.startsWith(QLatin1String("word")))
        return QStringLiteral("word");
    if (method.startsWith(QLatin1String("line")))
        return QStringLiteral("line");
    return QStringLiteral("full");
}

bool EvaluationLinearScreenController::isEvaluationTestMode() const
{
    return !positiveInteger(rowText(QStringLiteral("online_reading_speed")));
}

int EvaluationLinearScreenController::resolvedEvaluationReadingWpm() const
{
    if (isEvaluationTestMode())
        return 0;
    if (const std::optional<int> tested = positiveInteger(rowText(QStringLiteral("tested_reading_speed"))))
        return *tested;
    return positiveInteger(rowText(QStringLiteral("online_reading_speed"))).value_or(0);
}

QVariantMap EvaluationLinearScreenController::readingLaunchArguments() const
{
    const EvaluationSession &s = session();
    const QString slug = resolvedEvaluationStorySlug();
    QString language = rowText(QStringLiteral("learning_language"));
    if (language.isEmpty())
        language = rowText(QStringLiteral("online_language"));
    if (language.isEmpty())
        language = QStringLiteral("eng");
    const int wpm = resolvedEvaluationReadingWpm();
    return {
        {QStringLiteral("studentId"), s.studentId},
        {QStringLiteral("student_slug"), s.studentId},
        {QStringLiteral("student"), m_studentRow ? QVariant(*m_studentRow) : QVariant()},
        {QStringLiteral("grade"), s.grade},
        {QStringLiteral("level"), QString::number(resolvedEvaluationReadingLevel(s))},
        {QStringLiteral("isEvaluation"), true},
        {QStringLiteral("session_id"), s.id},
        {QStringLiteral("story"), slug},
        {QStringLiteral("storyLabel"), resolvedEvaluationStoryLabel(slug)},
        {QStringLiteral("language"), language},
        {QStringLiteral("mode"), resolvedEvaluationReadingMode()},
        {QStringLiteral("readingWpm"), wpm},
        {QStringLiteral("wpm"), wpm},
    };
}

void EvaluationLinearScreenController::setReadingTestRunning(bool running)
{
    m_readingTestRunning = running;
    Q_EMIT changed();
}

QCoro::Task<> EvaluationLinearScreenController::startGradeReadingTest()
{
    const QPointer<EvaluationLinearScreenController> self(this);
    if (!co_await saveProgress() || !self)
        co_return;
    if (m_readingTestRunning)
        co_return;
    const QString slug = resolvedEvaluationStorySlug();
    if (slug.isEmpty()) {
        Q_EMIT message(QStringLiteral("Assign a reading story to this student before testing."));
        co_return;
    }
    const QVariantMap arguments = readingLaunchArguments();
    const int level = arguments.value(QStringLiteral("level")).toInt();
    const QString sessionId = session().id;
    const QString studentSlug = session().studentId;
    setReadingTestRunning(true);
    const KestrovaCopy copy(session().language == AppLanguage::af ? QStringLiteral("af") : QStringLiteral("en"));
    const auto readingLine = [copy](const ReadingEvaluationResult &result) {
        return copy.text(QStringLiteral("evaluation.readingResult"),
                         {{QStringLiteral("speed"), QString::number(result.speedWpm, 'f', 1)},
                          {QStringLiteral("comprehension"), QString::number(result.comprehensionPercentage, 'f', 1)}});
    };
    try {
        co_await ResultRows::deleteResultsForSessionTypes(
            sessionId, studentSlug, {QStringLiteral("reading"), QStringLiteral("reading_test"), QStringLiteral("comprehension")});
        if (!self)
            co_return;
        if (!m_openRoute)
            throw StateError(QStringLiteral("The reading activity cannot be opened from here."));
        const QVariant returned = co_await m_openRoute(QStringLiteral("/reading"), arguments);
        if (!self)
            co_return;
        co_await m_notifier->loadExistingSession(sessionId);
        if (!self)
            co_return;
        if (returned.metaType() == QMetaType::fromType<ReadingEvaluationResult>()) {
            const ReadingEvaluationResult result = returned.value<ReadingEvaluationResult>();
            co_await applyReadingResult(result, sessionId);
            if (!self)
                co_return;
            Q_EMIT message(readingLine(result));
        } else if (returned.typeId() == QMetaType::QVariantMap || returned.typeId() == QMetaType::QJsonObject) {
            const QJsonObject json = returned.typeId() == QMetaType::QJsonObject
                                         ? returned.toJsonObject()
                                         : QJsonObject::fromVariantMap(returned.toMap());
            co_await applyReadingResult(ReadingEvaluationResult::fromJson(json), sessionId);
            if (!self)
                co_return;
        } else {
            const std::optional<ReadingEvaluationResult> stored =
                co_await loadReadingResultFromDb(level, sessionId, studentSlug);
            if (!self)
                co_return;
            if (stored) {
                co_await applyReadingResult(*stored, sessionId);
                if (!self)
                    co_return;
                Q_EMIT message(readingLine(*stored));
            }
        }
    } catch (...) {
        if (self)
            self->setReadingTestRunning(false);
        throw;
    }
    setReadingTestRunning(false);
}

QCoro::Task<> EvaluationLinearScreenController::applyReadingResult(ReadingEvaluationResult result, QString sessionId)
{
    const QPointer<EvaluationLinearScreenController> self(this);
    // Held here: the notifier must outlive the waits even if the journey closes meanwhile.
    const EvaluationNotifierHandle notifier = m_notifier;
    co_await notifier->updateReadingResult(result);
    co_await notifier->loadExistingSession(sessionId);
    if (self)
        Q_EMIT self->sessionChanged();
}

QCoro::Task<std::optional<ReadingEvaluationResult>>
EvaluationLinearScreenController::loadReadingResultFromDb(int level, QString sessionId, QString studentSlug)
{
    const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(studentSlug);
    // Rows come newest first: the first qualifying row of each kind belongs to the latest reading.
    std::optional<double> speed;
    std::optional<double> comprehension;
    for (const QVariantMap &row : rows) {
        if (readingRowText(row.value(QStringLiteral("session_id"))) != sessionId)
            continue;
        const QString type = readingRowText(row.value(QStringLiteral("type"))).toLower();
        if (type == QLatin1String("reading") || type == QLatin1String("reading_test")) {
            if (speed)
                continue;
            std::optional<double> value = readingRowNumber(row.value(QStringLiteral("reading_wpm")));
            if (!value)
                value = readingRowNumber(row.value(QStringLiteral("score")));
            if (value && *value > 0)
                speed = value;
        } else if (type.contains(QLatin1String("comp")) && !comprehension) {
            comprehension = readingRowNumber(row.value(QStringLiteral("score"))).value_or(0);
        }
    }
    if (!speed)
        co_return std::nullopt;
    co_return ReadingEvaluationResult{*speed, comprehension.value_or(0), level};
}

QCoro::Task<> EvaluationLinearScreenController::startNewSession()
{
    const QPointer<EvaluationLinearScreenController> self(this);
    if (!co_await saveProgress() || !self)
        co_return;
    const EvaluationSession current = session();
    try {
        co_await m_notifier->initializeNewSession(m_grade, current.studentId, current.language, current.studentName);
    } catch (...) {
        if (self)
            Q_EMIT self->message(kNewSessionFailed);
        co_return;
    }
    if (!self)
        co_return;
    self->m_currentPage = 0;
    Q_EMIT self->changed();
    Q_EMIT self->jumpRequested(0);
}
