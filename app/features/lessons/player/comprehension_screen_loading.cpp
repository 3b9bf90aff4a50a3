/*
 * Turns the route's arguments into the comprehension screen's state, then reads the story's
 * question file and hands the parsed questions to m_quiz. readArguments() has to come before
 * load(), which works from the story, language, level and path it stored. load() passes to
 * loadVerified() when a reward attempt is present; otherwise it tries the given path and then the
 * built-in file. Both routes meet in processBgpContent(), and failures end in showMessagePage().
 * Each coroutine holds a QPointer to the screen, because the screen may be destroyed while a read
 * is suspended.
 */
#include "features/lessons/player/comprehension_screen.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/comprehension_screen_texts.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/section_arguments.h"
#include "features/records/stories/story_file_loader.h"
#include "core/utils/json_read.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

bool comprehensionUnsafePart(const QString &part)
{
    return part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part.contains(QLatin1String(".."));
}

} // namespace

QString ComprehensionScreen::bgpFileName(const QString &story)
{
    // For example, "fox" with its quotes becomes FOX.BGP; a name that already ends in .BGP keeps
    // its case here, and builtInBgpLocation() upper-cases it afterwards.
    QString name = story;
    name.remove(QLatin1Char('"'));
    if (!name.endsWith(QLatin1String(".BGP")))
        name = name.toUpper() + QStringLiteral(".BGP");
    return name;
}

std::optional<QString> ComprehensionScreen::builtInBgpLocation(const QString &story, const QString &language,
                                                               const QString &level)
{
    // A story or level with a slash, a backslash or two dots in a row gives no location, which
    // load() reports as an ArgumentError when it tries the built-in file.
    if (comprehensionUnsafePart(story) || comprehensionUnsafePart(level))
        return std::nullopt;
    // A language text containing afr picks the VLAK folders; otherwise level 2 with story fox
    // gives assets/LEVEL2/FOX.BGP. The test is case-sensitive, so it relies on quizLanguage()
    // having lower-cased the value.
    const QString folder = (language.contains(QLatin1String("afr")) ? QStringLiteral("assets/VLAK")
                                                                     : QStringLiteral("assets/LEVEL"))
                           + level;
    return folder + QLatin1Char('/') + bgpFileName(story).toUpper();
}

QString ComprehensionScreen::quizLanguage(const QVariantMap &arguments, const QVariantMap &student)
{
    // The lesson's own argument wins, then the first non-empty of three student fields in the
    // order listed, then eng.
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
    // A slug present in the student record is returned even when its text is empty, so the
    // argument names below are tried only if the record has none or a null.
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
    // learnerSlugOf() and quizLanguage() read this map, so it has to be filled before either is
    // called.
    m_student = sectionArgumentsOf(student);
    m_slug = learnerSlugOf(arguments, m_student);
    const QVariant story = arguments.value(QStringLiteral("story"));
    // An absent or null story leaves m_story as it was; load() shows the message page if it is
    // unset.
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
    // Only a real bool counts: the text "true" leaves the screen out of evaluation mode.
    m_isEvaluation = evaluation.typeId() == QMetaType::Bool && evaluation.toBool();
    m_attempt = rewardAttemptOf(arguments);
    m_title->setText(comprehensionText(m_afrikaans, QStringLiteral("Radur avezereda"), QStringLiteral("Storie-speurder")));
    render();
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
    // This is a plain lambda, not a coroutine, so the throw happens at the call itself, which both
    // uses place inside a try block.
    auto readBuiltIn = [builtIn]() -> QCoro::Task<QString> {
        if (!builtIn)
            throw ArgumentError(QStringLiteral("Invalid story file name."));
        return StoryFileLoader::loadText(*builtIn);
    };

    std::exception_ptr failure;
    try {
        // Anything thrown here, by the read or by the parsing, leads to the fallback when a path
        // was given. A file that reads well but holds no question does not: processBgpContent()
        // shows the message and returns normally.
        const QString text = co_await (bgpPath.isEmpty() ? readBuiltIn() : StoryFileLoader::loadText(bgpPath));
        if (!self)
            co_return;
        self->processBgpContent(text);
        co_return;
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the error is kept and the second read
        // runs after the handler has ended.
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
    // The local shared_ptr keeps the attempt alive across both awaits even if the screen, and with
    // it m_attempt, is destroyed.
    const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
    const QString bgpPath = m_bgpPath;
    std::exception_ptr failure;
    try {
        const QVariantMap assessment = attempt->key();
        // A path in the arguments must match the one in the attempt's key; none at all is
        // accepted. The throw lands in the handler below and ends in the verification message.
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
            // Restored answers stand in question order, with an empty text for a question left
            // open. They are stored before submitAnswers(), so runSubmit() journals exactly this
            // list again and then marks the round as if the learner had just confirmed it.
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
