/*
 * Keeps the values of a new learner's form, brings them to canonical drop-down values and saves
 * them as a learner. The constructor fills the fields from the inputs, the item builders may move
 * the chosen grade or language, and save() reads whatever the fields hold when it is called.
 * save() checks first, then copies, then runs its steps one after another: lesson defaults,
 * learner row, sync message, and the optional file, parent and catch-up rows. The slug is the
 * state that save() leaves behind, so a repeated save addresses the same learner.
 */
#include "features/centre/dashboard/create_student_screen_state.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/catchup_rows.h"
#include "data/database/learner_rows.h"
#include "data/database/selected_file_rows.h"
#include "platform/assets/student_asset_utils.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonObject>

#include <exception>

namespace {

// An absent value and an empty one both come back as an empty string, so callers need only one
// isEmpty() test.
QString nonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? *value : QString();
}

// The canonical form of the value, else of the list's first entry, else that entry.
QString canonicalOr(const QString &value, const QStringList &list,
                    const std::function<std::optional<QString>(const QString &)> &canonical)
{
    if (const std::optional<QString> form = canonical(value))
        return *form;
    // first() requires a non-empty list; the callers here pass the fixed lists of this class,
    // which have entries.
    if (const std::optional<QString> form = canonical(list.first()))
        return *form;
    return list.first();
}

std::optional<QString> canonicalGrade(const QString &value)
{
    return DropdownSafe::parseGradeToCanonical(value);
}

std::optional<QString> canonicalLanguageOf(const QString &value)
{
    return DropdownSafe::canonicalLanguage(value);
}

} // namespace

CreateStudentScreenState::CreateStudentScreenState(CreateStudentInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
    name = nonEmpty(m_inputs.initialName);
    const QString initialLanguage = nonEmpty(m_inputs.initialLanguage);
    // An unrecognised language ends up like a missing one: givenLanguage stays empty and the first
    // entry of languages() decides.
    const std::optional<QString> givenLanguage =
        initialLanguage.isEmpty() ? std::nullopt : DropdownSafe::canonicalLanguage(initialLanguage);
    language = givenLanguage ? *givenLanguage : canonicalOr(languages().first(), languages(), canonicalLanguageOf);
    const QString initialAvatar = nonEmpty(m_inputs.initialAvatar);
    // A given avatar is taken as it is, even when avatars() does not list it.
    avatar = initialAvatar.isEmpty() ? avatars().first() : initialAvatar;
    grade = canonicalOr(grades().first(), grades(), canonicalGrade);
    // Approval starts switched on exactly when the page was opened with a parent id.
    approval = m_inputs.parentId.has_value();
}

const QStringList &CreateStudentScreenState::languages()
{
    // Built once on the first call, so the returned reference stays valid. The order matters: the
    // first entry is the default language.
    static const QStringList list{QStringLiteral("English"), QStringLiteral("Afrikaans")};
    return list;
}

const QStringList &CreateStudentScreenState::grades()
{
    // "R" comes first and is therefore the default grade, both for a new form and as the fallback
    // in save().
    static const QStringList list{QStringLiteral("R"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                  QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                                  QStringLiteral("12")};
    return list;
}

const QStringList &CreateStudentScreenState::avatars()
{
    static const QStringList list{QStringLiteral("assets/images/zoralune/yarla.png")};
    return list;
}

QList<DropdownItem> CreateStudentScreenState::itemsFor(const QStringList &values,
                                                       const DropdownSafe::Canonicalizer &canonical, QString &chosen)
{
    const QList<DropdownItem> items = DropdownSafe::buildUniqueItems(values, canonical);
    // Leaves the choice untouched when there is nothing to show, and protects the first() call
    // below.
    if (items.isEmpty())
        return items;
    // The item values are canonical, so the choice has to be brought to the same form before
    // comparing. A choice without a canonical form is compared as it stands.
    const std::optional<QString> form = canonical(chosen);
    const QString wanted = form ? *form : chosen;
    QString shown = items.first().value;
    for (const DropdownItem &item : items) {
        if (item.value == wanted) {
            shown = item.value;
            break;
        }
    }
    // Writes through the reference into the member grade or language, so that a later save()
    // stores what the drop-down shows.
    chosen = shown;
    return items;
}

QList<DropdownItem> CreateStudentScreenState::gradeItems()
{
    return itemsFor(grades(), canonicalGrade, grade);
}

QList<DropdownItem> CreateStudentScreenState::languageItems()
{
    return itemsFor(languages(), canonicalLanguageOf, language);
}

QString CreateStudentScreenState::birthDateText() const
{
    return birthDate ? birthDate->toString(Qt::ISODateWithMs) : QString();
}

QString CreateStudentScreenState::birthDateLabel() const
{
    if (!birthDate)
        return QStringLiteral("Pick Birth Date");
    // The ISO text starts with the ten characters of the date: "2015-03-09T00:00:00.000" is cut to
    // "2015-03-09".
    return QStringLiteral("Birth Date: ") + birthDateText().left(10);
}

QString CreateStudentScreenState::nameError(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

QCoro::Task<CreateStudentSaveOutcome> CreateStudentScreenState::save()
{
    using Kind = CreateStudentSaveOutcome::Kind;
    // Checked before the slug is made and before any step runs, so a refused save changes neither
    // this object nor the database.
    if (!nameError(name).isEmpty() || !birthDate || m_inputs.franchiseId.isEmpty())
        co_return CreateStudentSaveOutcome{Kind::missingFields, {}, {}};

    // Everything the steps need is copied here: the page may close while they run.
    const CreateStudentInputs inputs = m_inputs;
    const QString learnerName = name.trimmed();
    // The key comes from the clock in milliseconds: 1700000000000 gives
    // "new_student_1700000000000". It is stored before the first co_await, while this object is
    // still sure to exist.
    if (m_slug.isEmpty())
        m_slug = QStringLiteral("new_student_%1").arg(Clock::nowMs());
    const QString slug = m_slug;
    const QString chosenLanguage = language;
    const QString chosenAvatar = avatar;
    const QString birth = birthDateText();
    const bool isOnline = online;
    const bool wantsApproval = approval;

    // Nothing has been awaited yet, so the members can still be read directly. After the first
    // co_await below, only the local copies may be used.
    const QString lang = canonicalOr(language, languages(), canonicalLanguageOf);
    const std::optional<QString> gradeForm = DropdownSafe::parseGradeToCanonical(grade);
    const std::optional<QString> firstGrade = DropdownSafe::parseGradeToCanonical(grades().first());
    // Three stages: the canonical chosen grade, else the canonical first grade, else "1". The
    // value is therefore set even when the parser accepts neither.
    const QString gradeValue = gradeForm ? *gradeForm : firstGrade ? *firstGrade : QStringLiteral("1");
    const std::optional<QString> levelForm = DropdownSafe::parseLevelToCanonical(gradeValue);
    // A grade that has no level form serves as the level itself.
    const QString level = levelForm ? *levelForm : gradeValue;

    try {
        const StudentLessonDefaults defaults = co_await StudentLessonDefaults::resolve(lang, level);
        // Missing defaults become empty texts, so the row and the payload carry the same keys for
        // every learner.
        const QString story = defaults.story.value_or(QString());
        const QString spelling = defaults.perceptSpelling.value_or(QString());
        const QString spellingAdv = defaults.perceptSpellingAdv.value_or(QString());

        // The status is "pending" only with both a parent and the approval choice; approval
        // without a parent still gives "accepted". A learner without a parent gets parent_id -1
        // rather than null. The one canonical language fills both learning_language and
        // online_language.
        const QVariantMap row{
            {QStringLiteral("slug"), slug},
            {QStringLiteral("name"), learnerName},
            {QStringLiteral("franchise_id"), inputs.franchiseId},
            {QStringLiteral("learning_language"), lang},
            {QStringLiteral("school_grade"), gradeValue},
            {QStringLiteral("birth_date"), birth},
            {QStringLiteral("avatar"), chosenAvatar},
            {QStringLiteral("online_access"), isOnline ? 1 : 0},
            {QStringLiteral("online_language"), lang},
            {QStringLiteral("online_level"), level},
            {QStringLiteral("online_story"), story},
            {QStringLiteral("online_reading_speed"), QStringLiteral("0")},
            {QStringLiteral("online_reading_method"), QStringLiteral("full")},
            {QStringLiteral("online_spelling_speed"), QStringLiteral("2000")},
            {QStringLiteral("online_percep_reading"), defaults.perceptReading},
            {QStringLiteral("online_percep_reading_speed"), QStringLiteral("0")},
            {QStringLiteral("online_percep_reading_method"), QStringLiteral("full")},
            {QStringLiteral("online_percep_spelling"), spelling},
            {QStringLiteral("online_percep_spelling_speed"), QStringLiteral("250")},
            {QStringLiteral("online_percep_spelling_adv"), spellingAdv},
            {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("50")},
            {QStringLiteral("parent_id"), inputs.parentId ? QVariant(*inputs.parentId) : QVariant(-1)},
            {QStringLiteral("status"),
             inputs.parentId && wantsApproval ? QStringLiteral("pending") : QStringLiteral("accepted")},
        };
        // The local row is written before anything is sent, so a failure here means no message
        // goes out for a learner that was not stored.
        co_await LearnerRows::createStudent(row);

        // Repeats values of the row under partly different keys, such as "language" for
        // learning_language and "percepReadingFile" for online_percep_reading. A setting that both
        // sides need has to be added to both maps.
        const QJsonObject payload{
            {QStringLiteral("name"), learnerName},
            {QStringLiteral("avatar"), chosenAvatar},
            {QStringLiteral("school_grade"), gradeValue},
            {QStringLiteral("birth_date"), birth},
            {QStringLiteral("language"), lang},
            {QStringLiteral("level"), level},
            {QStringLiteral("online_access"), isOnline ? 1 : 0},
            {QStringLiteral("story"), story},
            {QStringLiteral("percepReadingFile"), defaults.perceptReading},
            {QStringLiteral("percepSpellingFile"), spelling},
            {QStringLiteral("percepSpellingAdvFile"), spellingAdv},
        };
        co_await NodeSyncService::instance().sendOrQueue(slug, QStringLiteral("student"),
                                                         QStringLiteral("SAVE_STUDENT_SETTINGS"), payload);

        // Runs only when the defaults name such a file. The 50 is the same number as the
        // online_percep_spelling_adv_speed in the row above, so the two should change together.
        if (!spellingAdv.isEmpty())
            co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), spellingAdv, chosenLanguage, slug, 50);
        // Does not depend on approval: the parent of a learner still "pending" is linked as well.
        if (inputs.parentId && !inputs.franchiseId.isEmpty())
            co_await LearnerRows::linkParentToFranchise(*inputs.parentId, inputs.franchiseId);
        if (isOnline && !inputs.franchiseId.isEmpty()) {
            // Dated with the day on which this step runs, which can differ from the day of the key
            // press around midnight.
            co_await CatchupRows::addCatchupRequest(inputs.franchiseId, Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
                                          QStringLiteral("Online"), slug, QStringLiteral("home"), true,
                                          inputs.parentId.has_value());
        }
    } catch (...) {
        // An exception from any step ends here and skips the steps after it. Nothing is rolled
        // back, and m_slug keeps its value for the next attempt.
        co_return CreateStudentSaveOutcome{Kind::failed, describeError(std::current_exception()), {}};
    }
    co_return CreateStudentSaveOutcome{
        Kind::saved, {}, QVariantMap{{QStringLiteral("slug"), slug}, {QStringLiteral("franchiseId"), inputs.franchiseId}}};
}

#include "moc_create_student_screen_state.cpp"
