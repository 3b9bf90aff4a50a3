#pragma once

#include <QString>

// The client of the family service under a base path: "/families" for parents, "/app/arcade" for
// centre staff.
class FamilyRepository
{
public:
    explicit FamilyRepository(QString basePath = QStringLiteral("/families"));

    const QString &basePath() const { return m_basePath; }

private:
    QString m_basePath;
};
