#pragma once

#include "kit/family/family_visual_library.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FamilyBubbleGroup;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The body of the picture chooser: a search field, the filter chips ("Suggested", "All", then the
// categories in library order) and the pictures as bubbles keyed "picture-<id>". English in both
// languages.
class FamilyPicturePicker : public QWidget
{
    Q_OBJECT
public:
    static const QString kSuggested;
    static const QString kAll;

    FamilyPicturePicker(const QString &title, bool mission, QWidget *parent = nullptr);

    QString query() const { return m_query; }
    QString category() const { return m_category; }
    void setQuery(const QString &query);
    void setCategory(const QString &category);
    QLineEdit *searchField() const { return m_search; }
    QList<QPushButton *> chips() const { return m_chips; }
    // The ids of the pictures shown, in order.
    QStringList shownIds() const { return m_shownIds; }
    bool showsEmptyPanel() const { return m_empty != nullptr; }

    // The pictures the picker shows for a query and a category.
    static QList<FamilyVisual> shown(const QString &title, bool mission, const QString &query, const QString &category);

Q_SIGNALS:
    void picked(const FamilyVisual &visual);

private:
    void rebuild();

    QString m_title;
    bool m_mission;
    QString m_query;
    QString m_category;
    QLineEdit *m_search;
    QList<QPushButton *> m_chips;
    QVBoxLayout *m_results;
    QWidget *m_empty = nullptr;
    FamilyBubbleGroup *m_group = nullptr;
    QStringList m_shownIds;
};

// Opens the picture chooser over `context` for a mission (else a reward), suggesting pictures for
// `title`; gives the picture the parent picked, or none when the sheet is closed.
QCoro::Task<std::optional<FamilyVisual>> chooseFamilyPicture(QWidget *context, bool mission, const QString &title);
