#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

// How a game's own label looks; anything unset follows the surrounding widgets.
struct FlagshipTextStyle
{
    std::optional<QFont> font;
    std::optional<QColor> colour;
};

// A label in a game's own look (titles, level lines, card-mode choices). It shows its text as it
// was given, as plain text, in whatever language scope it stands.
class FlagshipText : public QLabel
{
    Q_OBJECT

public:
    explicit FlagshipText(const QString &text, const FlagshipTextStyle &style = {}, QWidget *parent = nullptr);
};

// A scope that tells game labels whether Afrikaans is wanted. No screen places one yet.
class FlagshipLanguage : public QWidget
{
    Q_OBJECT

public:
    FlagshipLanguage(bool afrikaans, QWidget *child, QWidget *parent = nullptr);

    bool afrikaans() const { return m_afrikaans; }

    // The nearest scope's answer above `widget`; false without one.
    static bool isAf(const QWidget *widget);

private:
    bool m_afrikaans;
};
