/*
 * Holds one child's record details and frames a titled page, with the parent flag choosing which
 * service base path serviceBasePath() reports.
 */
#include "features/family/learning/school_progress_screen.h"

#include "ui/placeholder_page.h"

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
    // Parent mode gives "/families" and staff mode "/app/arcade"; m_recordsPath is kept apart and
    // is not joined here.
    return m_parentMode ? QStringLiteral("/families") : QStringLiteral("/app/arcade");
}

#include "moc_school_progress_screen.cpp"
