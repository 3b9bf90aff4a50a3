#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"

#include "core/clock.h"
#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"
#include "features/players/identity/player_portrait.h"

#include <algorithm>

namespace {

const QString kDash = QStringLiteral("--");

const QString &afrikaansDiscussion()
{
    static const QString text = QStringList{
        QStringLiteral("BESPREKING VAN LEESVAARDIGHEIDSTOETS"),
        QStringLiteral("1. RUIMTELIKE ORIËNTASIE - verwys na die kind se vermoë om iets van een posisie in die ruimte na 'n "
                       "ander posisie in die ruimte te verskuif."),
        QStringLiteral("2. VORMWAARNEMING - verwys na die kind se vermoë om letters en woorde van mekaar te onderskei."),
        QStringLiteral("3. OPEENVOLGING - verwys na die kind se spelvermoë. Dit wys dikwels of 'n kind sy of haar "
                       "spelreëls verstaan."),
        QStringLiteral("4. OUDITIEWE DISKRIMINASIE - verwys na die kind se vermoë om te luister. Dit het niks met gehoor te "
                       "doen nie."),
        QStringLiteral("5. OOGSPIERBEWEGING - verwys na die oogspierbewegings wat van kardinale belang in die leesaksie is."),
        QStringLiteral("6. WILKINS TOETS - wys 'n voorgrond-agtergrond probleem uit indien dit bestaan."),
        QStringLiteral("7. DOMINANSIE - indien daar 'n gekruiste dominansie bestaan, kan dit omkerings in spelling, lees en "
                       "skryf tot gevolg hê."),
    }.join(QLatin1Char('\n'));
    return text;
}

const QString &englishDiscussion()
{
    static const QString text = QStringList{
        QStringLiteral("DISCUSSION OF READING TEST SKILLS"),
        QStringLiteral("1. SPATIAL RELATIONS - refers to the student's ability to move something from one position in space "
                       "to another."),
        QStringLiteral("2. FORM PERCEPTION - refers to the student's ability to differentiate between words and letters."),
        QStringLiteral("3. SEQUENCING - refers to the student's ability to spell and to apply spelling rules consistently."),
        QStringLiteral("4. AUDITORY DISCRIMINATION - refers to the student's ability to listen. It has nothing to do with "
                       "hearing."),
        QStringLiteral("5. EYE MUSCLE MOVEMENT - refers to the eye muscle movements which are important in reading."),
        QStringLiteral("6. WILKINS TEST - confirms whether a foreground-background problem exists."),
        QStringLiteral("7. DOMINANCE - crossed dominance can result in reversals in reading, spelling and writing."),
    }.join(QLatin1Char('\n'));
    return text;
}

QString yesNoOrDash(const std::optional<bool> &value)
{
    if (!value)
        return kDash;
    return *value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString overrideOr(const QMap<QString, QString> &overrides, const QString &key, const QString &fallback)
{
    const auto found = overrides.constFind(key);
    return found != overrides.constEnd() ? *found : fallback;
}

ReportPdfPanel skillsBlock(const ReportPdfFonts &fonts, const QString &title, const QString &body)
{
    ReportPdfPanel panel;
    panel.items.append({title, fonts.boldFont(12)});
    panel.items.append({body, fonts.body(10.5), report_pdf_colors::kText, 8, 3});
    return panel;
}

} // namespace

KestrovaReadingSkillsTestService::KestrovaReadingSkillsTestService(ReportPdfFontFiles fonts, QString logoAsset)
    : m_fonts(std::move(fonts)), m_logoAsset(std::move(logoAsset))
{
}

QString KestrovaReadingSkillsTestService::dateText(const QDate &date) const
{
    return m_locale.toString(date, m_dateFormat);
}

QCoro::Task<GeneratedKestrovaReadingSkillsTest>
KestrovaReadingSkillsTestService::build(std::optional<QString> centreName, QMap<QString, QString> overrides,
                                        EvaluationSession session, std::optional<QString> avatar, QString studentName,
                                        std::optional<QString> term, QString title, std::optional<int> year) const
{
    const ReportPdfFonts fonts = ReportPdfFonts::load(m_fonts);
    const std::optional<QImage> logo = report_pdf::loadAssetImage(m_logoAsset);
    const std::optional<QImage> avatarImage = report_pdf::loadAssetImage(resolveStudentAvatarAsset(avatar));
    const QString heading = reportHeading(title, term, year);

    ReportPdfDocument document(fonts, heading);
    document.header({logo, avatarImage, KestrovaReadingReportService::normalizedCentreName(centreName), heading,
                     report_pdf::metaLine(term, year, dateText(Clock::now().date())), studentName, initials(studentName)});
    document.space(18);
    document.table({{2.2, 2.2, 1}, scoreRows(session, overrides)});
    document.space(18);

    ReportPdfPanel legend;
    legend.items.append({QStringLiteral("Beskrywing van Assessering / Description of Assessment"), fonts.boldFont(12),
                         report_pdf_colors::kText, 0, 0, Qt::AlignLeft, 8});
    for (const QString &line : report_pdf::legendLines())
        legend.items.append({line, fonts.body(10.5), report_pdf_colors::kText, 0, 0, Qt::AlignLeft, 4});
    document.panel(legend);
    document.space(18);
    document.panel(skillsBlock(fonts, QStringLiteral("Termyn/Term"), termText(term, year)));
    document.space(12);
    document.panel(skillsBlock(fonts, QStringLiteral("BESPREKING VAN LEESVAARDIGHEIDSTOETS"), afrikaansDiscussion()));
    document.space(12);
    document.panel(skillsBlock(fonts, QStringLiteral("DISCUSSION OF READING TEST SKILLS"), englishDiscussion()));

    GeneratedKestrovaReadingSkillsTest result{fileName(studentName, term, year), document.finish()};
    co_return result;
}

QString KestrovaReadingSkillsTestService::reportHeading(const QString &title, const std::optional<QString> &term,
                                                        std::optional<int> year)
{
    return report_pdf::heading(title, term, year, QStringLiteral("Reading Skills Test"));
}

QString KestrovaReadingSkillsTestService::fileName(const QString &studentName, const std::optional<QString> &term,
                                                   std::optional<int> year)
{
    return report_pdf::fileName(studentName, term, year, QStringLiteral("kestrova-reading-skills-test"));
}

QString KestrovaReadingSkillsTestService::initials(const QString &name)
{
    return report_pdf::initials(name);
}

QString KestrovaReadingSkillsTestService::dominanceTriplet(const EvaluationSession &session)
{
    const QStringList parts{session.dominantEye.value_or(QString()).trimmed(),
                            session.dominantHand.value_or(QString()).trimmed(),
                            session.dominantEar.value_or(QString()).trimmed()};
    if (std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.isEmpty(); }))
        return kDash;
    QStringList shown;
    for (const QString &part : parts)
        shown << (part.isEmpty() ? QStringLiteral("-") : part);
    return shown.join(QStringLiteral(" / "));
}

QString KestrovaReadingSkillsTestService::textOrDash(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? kDash : trimmed;
}

QList<QStringList> KestrovaReadingSkillsTestService::scoreRows(const EvaluationSession &session,
                                                               const QMap<QString, QString> &overrides)
{
    const FinalPointScores points = FinalPointScoreEngine::fromSession(session);
    return {
        {QStringLiteral("Afrikaans"), QStringLiteral("English"), QStringLiteral("Kode / Code")},
        {QStringLiteral("Ruimtelike Oriëntasie"), QStringLiteral("Spatial Orientation"), QString::number(points.spacialRelations)},
        {QStringLiteral("Vormwaarneming"), QStringLiteral("Form Perception"), QString::number(points.formPerception)},
        {QStringLiteral("Opeenvolging"), QStringLiteral("Sequence"), QString::number(points.sequence)},
        {QStringLiteral("Ouditief"), QStringLiteral("Auditory"), QString::number(points.auditory)},
        {QStringLiteral("Oogspierbeweging"), QStringLiteral("Eye muscle movement"),
         overrideOr(overrides, QStringLiteral("eye_muscle_movement"), textOrDash(session.eyeMovementNote))},
        {QStringLiteral("Wilkins Toets"), QStringLiteral("Wilkins Test"),
         overrideOr(overrides, QStringLiteral("wilkins_test"), yesNoOrDash(session.wilkinsTest))},
        {QStringLiteral("Dominansie (Oog/Hand/Oor)"), QStringLiteral("Dominance (Eye/Hand/Ear)"),
         overrideOr(overrides, QStringLiteral("eye_hand_ear"), dominanceTriplet(session))},
        {QStringLiteral("Gekruiste Dominansie"), QStringLiteral("Cross Dominance"),
         overrideOr(overrides, QStringLiteral("cross_dominance"), yesNoOrDash(session.crossDominance))},
        {QStringLiteral("Spelling Graad"), QStringLiteral("Spelling Grade"), textOrDash(session.spellingGrade)},
        {QStringLiteral("Spelling Termyn"), QStringLiteral("Spelling Term"), textOrDash(session.spellingTerm)},
    };
}

QString KestrovaReadingSkillsTestService::termText(const std::optional<QString> &term, std::optional<int> year)
{
    const QString trimmed = term.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return year ? QString::number(*year) : kDash;
}
