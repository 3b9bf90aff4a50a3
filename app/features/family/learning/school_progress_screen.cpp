#include "features/family/learning/school_progress_screen.h"

#include "ui/placeholder_page.h"
#include "utils/uri_component.h"

QString schoolStaffPath(const QString &slug)
{
    return QStringLiteral("/students/") + encodePathSegment(slug) + QStringLiteral("/school-records-v1");
}

QString schoolParentPath(const QString &familyId, const QString &playerId)
{
    return QLatin1Char('/') + encodePathSegment(familyId) + QStringLiteral("/players/") + encodePathSegment(playerId)
           + QStringLiteral("/school-records-v1");
}

SchoolProgressScreen::SchoolProgressScreen(QString childName, QString recordsPath, QString childLanguage, bool parentMode,
                                           QWidget *parent)
    : QWidget(parent), m_childName(std::move(childName)), m_recordsPath(std::move(recordsPath)),
      m_childLanguage(std::move(childLanguage)), m_parentMode(parentMode)
{
    setObjectName(QStringLiteral("SchoolProgressScreen"));
    PlaceholderPage::frame(this, QStringLiteral("School / preschool progress"));
}

QString SchoolProgressScreen::serviceBasePath() const
{
    return m_parentMode ? QStringLiteral("/families") : QStringLiteral("/app/arcade");
}

#include "moc_school_progress_screen.cpp"
