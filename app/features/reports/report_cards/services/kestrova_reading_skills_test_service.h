#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/services/report_pdf_document.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

struct GeneratedKestrovaReadingSkillsTest
{
    QString fileName;
    QByteArray bytes;
};

// The bilingual reading-skills test of one assessment as an A4 PDF in memory: the four points,
// the eye, dominance and spelling observations, a legend, the term and a fixed discussion.
class KestrovaReadingSkillsTestService
{
public:
    static inline const QString kLogoAsset = QStringLiteral("assets/png/logo.png");

    explicit KestrovaReadingSkillsTestService(ReportPdfFontFiles fonts = {}, QString logoAsset = kLogoAsset);

    // `overrides` may hold "eye_muscle_movement", "wilkins_test", "eye_hand_ear" and
    // "cross_dominance"; a key that is present wins even when its text is empty. Fails with
    // AppException when a font does not load or the PDF cannot be written.
    QCoro::Task<GeneratedKestrovaReadingSkillsTest>
    build(std::optional<QString> centreName, QMap<QString, QString> overrides, EvaluationSession session,
          std::optional<QString> avatar, QString studentName, std::optional<QString> term, QString title,
          std::optional<int> year) const;

    QString dateText(const QDate &date) const;

    static QString reportHeading(const QString &title, const std::optional<QString> &term, std::optional<int> year);
    static QString fileName(const QString &studentName, const std::optional<QString> &term, std::optional<int> year);
    static QString initials(const QString &name);
    // "--" when eye, hand and ear are all blank; else "eye / hand / ear" with "-" for a blank one.
    static QString dominanceTriplet(const EvaluationSession &session);
    static QString textOrDash(const QString &text);
    // The header row and the ten rows of the score table: Afrikaans, English, code.
    static QList<QStringList> scoreRows(const EvaluationSession &session, const QMap<QString, QString> &overrides);
    // The term block's body: the term, else the year, else "--".
    static QString termText(const std::optional<QString> &term, std::optional<int> year);

private:
    QLocale m_locale;
    QString m_dateFormat = QStringLiteral("dd MMM yyyy");
    ReportPdfFontFiles m_fonts;
    QString m_logoAsset;
};
