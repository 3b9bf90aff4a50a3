#include "features/lessons/player/comprehension_screen.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "data/database/db_helper.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/comprehension_completion_dialog.h"
#include "features/lessons/player/comprehension_question_page.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/section_arguments.h"
#include "features/records/stories/story_file_loader.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString ComprehensionScreen::kVerificationFailed
    = QStringLiteral("This comprehension assessment could not be verified. Return to the lesson and refresh.");
const QString ComprehensionScreen::kQuestionsUnavailable
    = QStringLiteral("Questions could not be loaded. Return to the lesson.");

namespace {

constexpr int kComprehensionPageMs = 120;
constexpr int kComprehensionFocusRepeatMs = 60;
const QString kYarlaPicture = QStringLiteral("assets/images/zoralune/yarla.png");

QString comprehensionText(bool afrikaans, const QString &english, const QString &afrikaansText)
{
    return afrikaans ? afrikaansText : english;
}

QString comprehensionErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The assistant's round portrait; an accent disc while the picture is not in the bundle.
QPixmap comprehensionAssistantPixmap(int size)
{
    QImage picture;
    try {
        picture = QImage::fromData(AssetManifestCache::loadAsset(kYarlaPicture));
    } catch (const AppException &) {
        picture = QImage();
    }
    QPixmap round(size, size);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(circle);
    if (picture.isNull()) {
        painter.fillRect(round.rect(), LessonLook::accent());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, size, size),
                          picture.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    return round;
}

bool comprehensionUnsafePart(const QString &part)
{
    return part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part.contains(QLatin1String(".."));
}

} // namespace

ComprehensionScreen::ComprehensionScreen(QWidget *parent)
    : QWidget(parent), m_quiz(new ComprehensionUiController(this))
{
    setObjectName(QStringLiteral("ComprehensionScreen"));
    setFocusPolicy(Qt::StrongFocus);
    Navigator::setBlocksBack(this, true);
    LessonFonts::ensureRegistered();

    auto *content = new QWidget;
    content->setFocusPolicy(Qt::NoFocus);

    m_header = new QWidget(content);
    m_assistant = new QLabel(m_header);
    m_assistant->setFixedSize(44, 44);
    m_assistant->setPixmap(comprehensionAssistantPixmap(44));
    m_counter = new QLabel(m_header);
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(LessonFonts::font(LessonLook::textFamily(), 16, QFont::Bold, this));
    m_counter->setStyleSheet(QStringLiteral("color: white;"));
    m_progress = new QProgressBar(m_header);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255, 255, 255, 40); border: none;"
                                             " border-radius: 4px; }"
                                             "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                                  .arg(LessonLook::success().name()));
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(6);
    headerText->addWidget(m_counter);
    headerText->addWidget(m_progress);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(16, 12, 16, 4);
    headerRow->setSpacing(12);
    headerRow->addWidget(m_assistant, 0, Qt::AlignVCenter);
    headerRow->addLayout(headerText, 1);

    m_loading = new QProgressBar(content);
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedSize(160, 8);

    m_pageArea = new QScrollArea(content);
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setFocusPolicy(Qt::NoFocus);
    m_pageArea->setWidgetResizable(false);
    m_pageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_pageArea->viewport()->setAutoFillBackground(false);
    m_pageStrip = new QWidget;
    m_pageStrip->setAutoFillBackground(false);
    setSeeThroughPage(m_pageArea, m_pageStrip);
    m_pageAnimation = new QPropertyAnimation(m_pageArea->horizontalScrollBar(), "value", this);
    m_pageAnimation->setDuration(kComprehensionPageMs);
    m_pageAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_pageArea->viewport()->installEventFilter(this);
    QScroller::grabGesture(m_pageArea->viewport(), QScroller::LeftMouseButtonGesture);
    // A swipe turns one page, however fast it is flung (a fast fling would otherwise skip pages).
    connect(QScroller::scroller(m_pageArea->viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state == QScroller::Pressed)
            limitSwipe(m_quiz->state().index);
        else if (state == QScroller::Inactive)
            limitSwipe(-1);
    });
    connect(m_pageArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ComprehensionScreen::pageScrolled);

    m_previous = new QToolButton(content);
    m_previous->setFocusPolicy(Qt::NoFocus);
    m_previous->setIcon(LessonIcons::arrowBack(Qt::white));
    m_previous->setIconSize(QSize(26, 26));
    m_previous->setAutoRaise(true);
    connect(m_previous, &QToolButton::clicked, this, &ComprehensionScreen::goPrev);
    m_confirm = new QPushButton(content);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setIcon(LessonIcons::check(Qt::white));
    m_confirm->setIconSize(QSize(22, 22));
    m_confirm->setFont(LessonFonts::font(LessonLook::textFamily(), 17, QFont::Bold, this));
    connect(m_confirm, &QPushButton::clicked, this, &ComprehensionScreen::submitCurrentAnswer);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(16, 4, 16, 16);
    actions->setSpacing(12);
    actions->addWidget(m_previous);
    actions->addWidget(m_confirm, 1);

    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_header);
    contentLayout->addWidget(m_loading, 1, Qt::AlignCenter);
    contentLayout->addWidget(m_pageArea, 1);
    contentLayout->addLayout(actions);

    m_quizFrame = new LessonScaffold(makeAppBar(QStringLiteral("Radur avezereda"), &m_title),
                                     new LessonAdventureBackdrop(content));
    m_frames = new QStackedLayout(this);
    m_frames->setContentsMargins(0, 0, 0, 0);
    m_frames->addWidget(m_quizFrame);

    connect(m_quiz, &ComprehensionUiController::changed, this, &ComprehensionScreen::render);
    render();
}

ComprehensionScreen::~ComprehensionScreen() = default;

QWidget *ComprehensionScreen::makeAppBar(const QString &title, QLabel **titleOut)
{
    return lessonAppBar(title, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    }, titleOut);
}

QString ComprehensionScreen::bgpFileName(const QString &story)
{
    QString name = story;
    name.remove(QLatin1Char('"'));
    if (!name.endsWith(QLatin1String(".BGP")))
        name = name.toUpper() + QStringLiteral(".BGP");
    return name;
}

std::optional<QString> ComprehensionScreen::builtInBgpLocation(const QString &story, const QString &language,
                                                               const QString &level)
{
    if (comprehensionUnsafePart(story) || comprehensionUnsafePart(level))
        return std::nullopt;
    const QString folder = (language.contains(QLatin1String("afr")) ? QStringLiteral("assets/VLAK")
                                                                     : QStringLiteral("assets/LEVEL"))
                           + level;
    return folder + QLatin1Char('/') + bgpFileName(story).toUpper();
}

QString ComprehensionScreen::quizLanguage(const QVariantMap &arguments, const QVariantMap &student)
{
    QString language = textOf(arguments.value(QStringLiteral("language")));
    for (const char *key : {"language", "online_language", "learning_language"}) {
        if (!language.isEmpty())
            break;
        language = textOf(student.value(QLatin1String(key)));
    }
    language = language.toLower();
    return language.isEmpty() ? QStringLiteral("eng") : language;
}

QString ComprehensionScreen::learnerSlugOf(const QVariantMap &arguments, const QVariantMap &student)
{
    const QVariant fromRecord = student.value(QStringLiteral("slug"));
    if (fromRecord.isValid() && !fromRecord.isNull())
        return textOf(fromRecord);
    for (const char *key : {"student_slug", "studentSlug", "studentNumber", "slug"}) {
        const QVariant value = arguments.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return QString();
}

void ComprehensionScreen::readArguments(const QVariantMap &arguments)
{
    const QVariant student = arguments.value(QStringLiteral("student"));
    m_student = sectionArgumentsOf(student);
    m_slug = learnerSlugOf(arguments, m_student);
    const QVariant story = arguments.value(QStringLiteral("story"));
    if (story.isValid() && !story.isNull())
        m_story = textOf(story);
    const QString label = textOf(arguments.value(QStringLiteral("storyLabel")));
    m_storyLabel = !label.isEmpty() ? label : m_story.value_or(QString());
    m_language = quizLanguage(arguments, m_student);
    m_afrikaans = m_language.contains(QLatin1String("afr"));
    const QString level = textOf(arguments.value(QStringLiteral("level")));
    m_level = level.isEmpty() ? QStringLiteral("1") : level;
    m_bgpPath = textOf(arguments.value(QStringLiteral("bgpPath")));
    m_sessionId = arguments.value(QStringLiteral("session_id"));
    const QVariant evaluation = arguments.value(QStringLiteral("isEvaluation"));
    m_isEvaluation = evaluation.typeId() == QMetaType::Bool && evaluation.toBool();
    m_attempt = rewardAttemptOf(arguments);
    m_title->setText(comprehensionText(m_afrikaans, QStringLiteral("Radur avezereda"), QStringLiteral("Storie-speurder")));
    render();
}

void ComprehensionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    requestKeyboardFocus();
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        if (m_loadStarted)
            return;
        m_loadStarted = true;
        const Navigator *navigator = Navigator::of(this);
        readArguments(sectionArgumentsOf(navigator ? navigator->settingsOf(this).arguments : QVariant()));
        ErrorZone::launch(load(), this);
    });
}

QCoro::Task<> ComprehensionScreen::load()
{
    QPointer<ComprehensionScreen> self(this);
    if (!m_story) {
        qCWarning(lcPlay).noquote() << QStringLiteral("❌ No story argument received.");
        showMessagePage(kQuestionsUnavailable, QStringLiteral("questionsMessage"));
        co_return;
    }
    if (m_attempt) {
        co_await loadVerified();
        co_return;
    }
    m_loaded = true;
    const QString bgpPath = m_bgpPath;
    const std::optional<QString> builtIn = builtInBgpLocation(*m_story, m_language, m_level);
    auto readBuiltIn = [builtIn]() -> QCoro::Task<QString> {
        if (!builtIn)
            throw ArgumentError(QStringLiteral("Invalid story file name."));
        return StoryFileLoader::loadText(*builtIn);
    };

    std::exception_ptr failure;
    try {
        const QString text = co_await (bgpPath.isEmpty() ? readBuiltIn() : StoryFileLoader::loadText(bgpPath));
        if (!self)
            co_return;
        self->processBgpContent(text);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcPlay).noquote() << QStringLiteral("❌ Failed to load comprehension file: ") + comprehensionErrorText(failure);
    if (!self)
        co_return;
    if (bgpPath.isEmpty()) {
        self->showMessagePage(kQuestionsUnavailable, QStringLiteral("questionsMessage"));
        co_return;
    }
    try {
        const QString text = co_await readBuiltIn();
        if (!self)
            co_return;
        self->processBgpContent(text);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcPlay).noquote() << QStringLiteral("❌ Failed to load fallback BGP file: ") + comprehensionErrorText(failure);
    if (self)
        self->showMessagePage(kQuestionsUnavailable, QStringLiteral("questionsMessage"));
}

QCoro::Task<> ComprehensionScreen::loadVerified()
{
    QPointer<ComprehensionScreen> self(this);
    m_loaded = true;
    const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
    const QString bgpPath = m_bgpPath;
    std::exception_ptr failure;
    try {
        const QVariantMap assessment = attempt->key();
        if (!bgpPath.isEmpty() && bgpPath != textOf(assessment.value(QStringLiteral("assetPath"))))
            throw StateError(QStringLiteral("Different comprehension file."));
        const QString text = co_await attempt->loadText();
        const QStringList restored = co_await attempt->restore();
        if (!self)
            co_return;
        self->processBgpContent(text);
        if (self->m_quiz->state().count() != assessment.value(QStringLiteral("questionCount")).toLongLong())
            throw StateError(QStringLiteral("Question count changed."));
        if (!restored.isEmpty()) {
            self->m_journalledFirstAnswers = restored;
            for (int i = 0; i < restored.size(); ++i) {
                if (!restored.at(i).isEmpty())
                    self->m_quiz->selectOption(i, restored.at(i));
            }
            self->submitAnswers();
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcPlay).noquote() << QStringLiteral("❌ Comprehension verification failed: ") + comprehensionErrorText(failure);
    if (self)
        self->showVerificationFailure();
}

void ComprehensionScreen::processBgpContent(const QString &text)
{
    const QList<BgpQuestion> questions = parseBgpQuestions(text);
    if (questions.isEmpty()) {
        // Nothing to ask: a message and a way back, not a spinner that never ends.
        qCWarning(lcPlay).noquote() << QStringLiteral("❌ The comprehension file holds no question.");
        showMessagePage(kQuestionsUnavailable, QStringLiteral("questionsMessage"));
        return;
    }
    m_quiz->setQuestions(questions);
    m_loaded = true;
    requestKeyboardFocus();
    qCInfo(lcPlay).noquote() << QStringLiteral("📄 File loaded with %1 questions").arg(questions.size());
}

void ComprehensionScreen::showVerificationFailure()
{
    showMessagePage(kVerificationFailed, QStringLiteral("verificationMessage"));
}

// The failure frame: the message centred under an app bar whose back control returns to the lesson.
void ComprehensionScreen::showMessagePage(const QString &text, const QString &name)
{
    m_errorMessage = text;
    if (m_messagePage)
        return;
    auto *message = new QLabel(text);
    message->setObjectName(name);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setFont(LessonFonts::font(LessonLook::textFamily(), 18, QFont::Normal, this));
    message->setStyleSheet(QStringLiteral("color: %1;").arg(LessonLook::ink().name()));
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(message, 1, Qt::AlignCenter);
    m_messagePage = new LessonScaffold(makeAppBar(QString(), nullptr), body);
    m_frames->addWidget(m_messagePage);
    m_frames->setCurrentWidget(m_messagePage);
}

void ComprehensionScreen::selectOption(int position, const QString &letter)
{
    if (m_submitting)
        return;
    if (!m_quiz->state().isRedo && m_journalledFirstAnswers)
        return;
    m_quiz->selectOption(position, letter);
    requestKeyboardFocus();
}

void ComprehensionScreen::submitCurrentAnswer()
{
    const std::optional<QString> answer = m_quiz->currentHighlightedAnswer();
    if (!answer)
        return;
    selectOption(m_quiz->state().index, *answer);
    goNext();
}

void ComprehensionScreen::goNext()
{
    const ComprehensionUiState &state = m_quiz->state();
    if (state.index < state.count() - 1) {
        m_quiz->moveQuestion(+1);
        showPage(m_quiz->state().index, true);
        requestKeyboardFocus();
        return;
    }
    submitAnswers();
}

void ComprehensionScreen::goPrev()
{
    if (m_quiz->state().index <= 0)
        return;
    m_quiz->moveQuestion(-1);
    showPage(m_quiz->state().index, true);
    requestKeyboardFocus();
}

ComprehensionCompletionDialog *ComprehensionScreen::completionDialog() const { return m_dialog.data(); }

void ComprehensionScreen::submitAnswers()
{
    if (m_submitting || m_dialogOpen)
        return;
    m_submitting = true;
    render();
    Q_EMIT submitRequested();
    ErrorZone::launch(runSubmit(), this);
}

QCoro::Task<> ComprehensionScreen::runSubmit()
{
    QPointer<ComprehensionScreen> self(this);
    // Whatever way the flow ends, a later confirm may submit again.
    auto finish = [self] {
        if (!self)
            return;
        self->m_submitting = false;
        self->render();
    };
    const ComprehensionUiState round = m_quiz->state();
    const bool practice = round.isRedo;

    if (!practice && m_attempt) {
        QStringList answers;
        if (m_journalledFirstAnswers) {
            answers = *m_journalledFirstAnswers;
        } else {
            for (int i = 0; i < round.count(); ++i)
                answers << round.selectedAnswers.value(i);
        }
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
        bool saved = true;
        try {
            co_await attempt->recordReadingRound(answers);
        } catch (...) {
            saved = false;
            qCWarning(lcPlay).noquote() << QStringLiteral("❌ Comprehension answers were not journalled: ")
                                               + comprehensionErrorText(std::current_exception());
        }
        if (!self)
            co_return;
        if (!saved) {
            finish();
            if (Navigator *navigator = Navigator::of(this))
                navigator->showSnackBar(QStringLiteral("Your answers could not be saved. Please retry."), std::chrono::seconds(4));
            co_return;
        }
        m_journalledFirstAnswers = answers;
    }

    int correct = 0;
    QList<ComprehensionReviewEntry> rightEntries;
    QList<ComprehensionReviewEntry> wrongEntries;
    QList<BgpQuestion> practiceList;
    QVariantList wrongList;
    auto optionText = [](const BgpQuestion &question, const QString &letter) -> std::optional<QString> {
        for (const BgpOption &option : question.options) {
            if (option.letter == letter)
                return option.text;
        }
        return std::nullopt;
    };
    for (int i = 0; i < round.count(); ++i) {
        const BgpQuestion &question = round.questions.at(i);
        const QString chosen = round.selectedAnswers.value(i);
        const bool right = !chosen.isEmpty() && chosen == question.answer;
        if (right)
            ++correct;
        const QString body
            = comprehensionText(m_afrikaans, QStringLiteral("Your answer: "), QStringLiteral("Jou antwoord: "))
              + (chosen.isEmpty() ? comprehensionText(m_afrikaans, QStringLiteral("None"), QStringLiteral("Geen")) : chosen)
              + QStringLiteral(" (") + optionText(question, chosen).value_or(QString()) + QStringLiteral(")\n")
              + comprehensionText(m_afrikaans, QStringLiteral("Correct answer: "), QStringLiteral("Korrekte antwoord: "))
              + question.answer + QStringLiteral(" (") + optionText(question, question.answer).value_or(QString())
              + QLatin1Char(')');
        ComprehensionReviewEntry entry{QStringLiteral("Q%1: %2").arg(i + 1).arg(question.prompt), body, right};
        if (right) {
            rightEntries << entry;
            continue;
        }
        wrongEntries << entry;
        practiceList << question;
        if (!practice) {
            const std::optional<QString> chosenText = chosen.isEmpty() ? std::nullopt : optionText(question, chosen);
            const std::optional<QString> answerText = optionText(question, question.answer);
            wrongList << QVariantMap{
                {QStringLiteral("questionNumber"), i + 1},
                {QStringLiteral("question"), question.prompt},
                {QStringLiteral("selectedAnswer"), chosen.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(chosen)},
                {QStringLiteral("selectedText"), chosenText ? QVariant(*chosenText) : QVariant::fromValue(nullptr)},
                {QStringLiteral("correctAnswer"), question.answer},
                {QStringLiteral("correctText"), answerText ? QVariant(*answerText) : QVariant::fromValue(nullptr)},
            };
        }
    }
    const int total = round.count();
    if (!practice && m_attempt) {
        m_firstCorrect = correct;
        m_firstTotal = total;
    }
    if (!practice) {
        m_wrongAnswers = wrongList;
        co_await saveResult(correct, total);
        if (!self || (Navigator::of(this) && !Navigator::isMounted(this))) {
            finish();
            co_return;
        }
    }

    const bool hasWrong = !wrongEntries.isEmpty();
    const std::optional<QString> choice
        = co_await showCompletionDialog(hasWrong, correct, practice, practice ? wrongEntries : rightEntries, total);
    if (!self || (Navigator::of(this) && !Navigator::isMounted(this))) {
        finish();
        co_return;
    }
    if (choice == QStringLiteral("redo") && !practice && hasWrong) {
        m_quiz->startRedo(practiceList);
        showPage(0, false);
        requestKeyboardFocus();
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(comprehensionText(
                m_afrikaans, QStringLiteral("Check the correct answers in your book and complete the second round."),
                QStringLiteral("Kyk die korrekte antwoorde in jou boek na en voltooi die tweede ronde.")));
        finish();
        co_return;
    }
    finish();
    returnToCaller(correct, practice, total);
}

QCoro::Task<> ComprehensionScreen::saveResult(int correct, int total)
{
    if (m_slug.trimmed().isEmpty()) {
        const Navigator *navigator = Navigator::of(this);
        const QVariantMap arguments = sectionArgumentsOf(navigator ? navigator->settingsOf(this).arguments : QVariant());
        m_slug = learnerSlugOf(arguments, m_student);
    }
    if (m_slug.trimmed().isEmpty()) {
        qCWarning(lcPlay).noquote() << QStringLiteral("❗ Cannot save result: missing studentSlug");
        co_return;
    }
    const QDateTime now = Clock::now();
    const QString story = m_story.value_or(QString());
    QVariantMap row{
        {QStringLiteral("student_slug"), m_slug},
        {QStringLiteral("type"), QStringLiteral("comprehension")},
        {QStringLiteral("story"), story},
        {QStringLiteral("story_label"), !m_storyLabel.isEmpty() ? m_storyLabel : story},
        {QStringLiteral("total_questions"), total},
        {QStringLiteral("correct_answers"), correct},
        {QStringLiteral("score"), total > 0 ? double(correct) / total * 100.0 : 0.0},
        {QStringLiteral("date_taken"), now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                           + now.time().toString(QStringLiteral("HH:mm:ss.zzz"))},
        {QStringLiteral("session_id"), m_sessionId.isValid() && !m_sessionId.isNull() ? QVariant(textOf(m_sessionId))
                                                                                     : QVariant::fromValue(nullptr)},
    };
    qCInfo(lcPlay).noquote() << QStringLiteral("📝 Saving result: ") + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));
    try {
        co_await DBHelper::instance().replaceResultForSession({QStringLiteral("comprehension"), QStringLiteral("comp")}, row);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("🔥 Failed to save comprehension result: ")
                                           + comprehensionErrorText(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> ComprehensionScreen::showCompletionDialog(bool hasWrong, int correct, bool practice,
                                                                             QList<ComprehensionReviewEntry> review, int total)
{
    QPointer<ComprehensionScreen> self(this);
    m_dialogOpen = true;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    ComprehensionCompletionDialog::Options options;
    options.practiceRound = practice;
    options.hasWrongAnswers = hasWrong;
    options.correct = correct;
    options.total = total;
    options.feedback = m_attempt ? m_attempt->feedback() : std::nullopt;
    options.afrikaans = m_afrikaans;
    options.review = std::move(review);
    auto *dialog = new ComprehensionCompletionDialog(std::move(options), this);
    m_dialog = dialog;
    const std::optional<QString> choice = co_await ComprehensionCompletionDialog::run(dialog);
    if (self) {
        self->m_dialogOpen = false;
        self->m_dialog = nullptr;
    }
    co_return choice;
}

void ComprehensionScreen::returnToCaller(int correct, bool practice, int total)
{
    if (m_firstCorrect && m_firstTotal) {
        correct = *m_firstCorrect;
        total = *m_firstTotal;
    }
    const double percentage = total > 0 ? double(correct) / total * 100.0 : 0.0;
    QVariantMap result;
    if (m_isEvaluation) {
        result = {{QStringLiteral("comprehensionPercentage"), percentage},
                  {QStringLiteral("correctCount"), correct},
                  {QStringLiteral("totalQuestions"), total},
                  {QStringLiteral("redoCompleted"), practice}};
    } else {
        result = {{QStringLiteral("completed"), true},
                  {QStringLiteral("exitReading"), true},
                  {QStringLiteral("section"), QStringLiteral("comprehension")},
                  {QStringLiteral("correctCount"), correct},
                  {QStringLiteral("totalQuestions"), total},
                  {QStringLiteral("scorePct"), percentage},
                  {QStringLiteral("redoCompleted"), practice},
                  {QStringLiteral("wrongAnswers"), m_wrongAnswers}};
    }
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(result);
}

void ComprehensionScreen::requestKeyboardFocus()
{
    auto focus = [this] {
        if (Navigator::of(this) && !Navigator::isMounted(this))
            return;
        if (isVisible() && focusPolicy() != Qt::NoFocus) {
            // A dialog that just closed may have left its window active; nothing else brings
            // the quiz's window back.
            window()->activateWindow();
            setFocus(Qt::OtherFocusReason);
        }
    };
    QTimer::singleShot(0, this, focus);
    QTimer::singleShot(kComprehensionFocusRepeatMs, this, focus);
}

bool ComprehensionScreen::handlesKey(const QKeyEvent *event) const
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_A:
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_D:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        return true;
    default:
        return false;
    }
}

bool ComprehensionScreen::event(QEvent *event)
{
    // Keys the quiz handles (Escape and Backspace above all) never reach a shortcut such as the
    // navigator's back; while a submit runs or the dialog is open every key is held here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_submitting || m_dialogOpen || handlesKey(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ComprehensionScreen::keyPressEvent(QKeyEvent *event)
{
    if (m_submitting || m_dialogOpen) {
        event->accept();
        return;
    }
    const int index = m_quiz->state().index;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submitCurrentAnswer();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        m_quiz->moveHighlight(+1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        m_quiz->moveHighlight(-1);
        break;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        goPrev();
        break;
    case Qt::Key_A:
    case Qt::Key_1:
        selectOption(index, QStringLiteral("A"));
        break;
    case Qt::Key_B:
    case Qt::Key_2:
        selectOption(index, QStringLiteral("B"));
        break;
    case Qt::Key_C:
    case Qt::Key_3:
        selectOption(index, QStringLiteral("C"));
        break;
    case Qt::Key_D:
    case Qt::Key_4:
        selectOption(index, QStringLiteral("D"));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ComprehensionScreen::mousePressEvent(QMouseEvent *event)
{
    requestKeyboardFocus();
    QWidget::mousePressEvent(event);
}

bool ComprehensionScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageArea->viewport() && event->type() == QEvent::Resize)
        layoutPages();
    return QWidget::eventFilter(watched, event);
}

void ComprehensionScreen::render()
{
    const ComprehensionUiState &state = m_quiz->state();
    if (state.isRedo != m_pagesForRedo || state.questions != m_pageQuestions)
        rebuildPages();
    const int count = state.count();
    const bool hasQuestions = count > 0;
    m_header->setVisible(hasQuestions);
    m_loading->setVisible(!hasQuestions);
    m_pageArea->setVisible(hasQuestions);
    if (hasQuestions) {
        m_counter->setText(comprehensionText(m_afrikaans, QStringLiteral("Question %1 of %2"), QStringLiteral("Vraag %1 van %2"))
                               .arg(state.index + 1)
                               .arg(count));
        m_progress->setRange(0, count);
        m_progress->setValue(std::clamp(state.index + 1, 0, count));
    }
    m_previous->setToolTip(comprehensionText(m_afrikaans, QStringLiteral("Previous question"), QStringLiteral("Vorige vraag")));
    m_previous->setAccessibleName(m_previous->toolTip());
    const bool last = hasQuestions && state.index >= count - 1;
    m_confirm->setText(literalAmpersands(last ? comprehensionText(m_afrikaans, QStringLiteral("Finish"), QStringLiteral("Voltooi"))
                                              : comprehensionText(m_afrikaans, QStringLiteral("Check & next"),
                                                                  QStringLiteral("Kontroleer & volgende"))));
    m_confirm->setEnabled(!m_submitting && hasQuestions);

    for (int i = 0; i < m_pages.size(); ++i) {
        const QStringList letters = ComprehensionUiState::optionLetters(state.questions.at(i));
        const auto cursor = state.highlightedOptionIndex.constFind(i);
        const QString highlighted = cursor != state.highlightedOptionIndex.cend() && !letters.isEmpty()
                                        ? letters.at(std::clamp(*cursor, 0, int(letters.size()) - 1))
                                        : QString();
        m_pages.at(i)->setMarks(state.selectedAnswers.value(i), highlighted);
    }
}

void ComprehensionScreen::rebuildPages()
{
    const ComprehensionUiState &state = m_quiz->state();
    qDeleteAll(m_pages);
    m_pages.clear();
    m_pageQuestions = state.questions;
    m_pagesForRedo = state.isRedo;
    for (int i = 0; i < state.count(); ++i) {
        auto *page = new ComprehensionQuestionPage(state.questions.at(i), m_afrikaans, state.isRedo,
                                                   [this, i](const QString &letter) { selectOption(i, letter); },
                                                   m_pageStrip);
        page->show();
        m_pages << page;
    }
    layoutPages();
}

void ComprehensionScreen::layoutPages()
{
    const QSize size = m_pageArea->viewport()->size();
    const int width = std::max(1, size.width());
    int height = size.height();
    for (ComprehensionQuestionPage *page : std::as_const(m_pages))
        height = std::max(height, page->heightForWidth(width) > 0 ? page->heightForWidth(width) : page->sizeHint().height());
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages.at(i)->setGeometry(i * width, 0, width, height);
    }
    m_pageStrip->resize(width * std::max<qsizetype>(1, m_pages.size()), height);
    limitSwipe(-1);
    showPage(m_quiz->state().index, false);
}

void ComprehensionScreen::limitSwipe(int fromPage)
{
    const int width = std::max(1, m_pageArea->viewport()->width());
    QList<qreal> snaps;
    for (int i = 0; i < m_pages.size(); ++i)
        if (fromPage < 0 || std::abs(i - fromPage) <= 1)
            snaps << qreal(i * width);
    QScroller::scroller(m_pageArea->viewport())->setSnapPositionsX(snaps);
}

void ComprehensionScreen::showPage(int page, bool animate)
{
    QScrollBar *bar = m_pageArea->horizontalScrollBar();
    const int target = std::max(0, page) * std::max(1, m_pageArea->viewport()->width());
    m_pageAnimation->stop();
    if (!animate || ReducedMotion::enabled()) {
        bar->setValue(target);
        return;
    }
    m_pageAnimation->setStartValue(bar->value());
    m_pageAnimation->setEndValue(target);
    m_pageAnimation->start();
}

void ComprehensionScreen::pageScrolled(int value)
{
    if (m_pageAnimation->state() == QAbstractAnimation::Running || m_pages.isEmpty())
        return;
    const int width = std::max(1, m_pageArea->viewport()->width());
    const int page = std::clamp(int(std::lround(double(value) / width)), 0, int(m_pages.size()) - 1);
    if (page != m_quiz->state().index)
        m_quiz->setQuestionIndex(page);
}

#include "moc_comprehension_screen.cpp"
