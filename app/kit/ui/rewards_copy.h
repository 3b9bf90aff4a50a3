#pragma once

#include "kit/ui/kestrova_copy.h"

#include <QString>

class QWidget;

// The texts of the galaxy rewards guide and the team overview, in English and Afrikaans; the
// language comes from KestrovaCopy.
class RewardsCopy
{
public:
    explicit RewardsCopy(bool afrikaans = false) : m_afrikaans(afrikaans) {}

    static RewardsCopy of(const QWidget *widget);

    bool isAfrikaans() const { return m_afrikaans; }
    // Afrikaans first when set, then English, then the key itself.
    QString text(const QString &key) const;
    QString text(const QString &key, const KestrovaCopy::Values &values) const;

    static const KestrovaCopy::Table &englishTable();
    static const KestrovaCopy::Table &afrikaansTable();

private:
    bool m_afrikaans;
};
