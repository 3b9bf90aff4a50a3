#pragma once

#include <QToolButton>

class QActionGroup;

// The compact language switch for page headers: globe, "EN"/"AF" and a drop-down of "English"
// and "Afrikaans"; a choice switches the language scope it sits in.
class KestrovaLanguagePicker : public QToolButton
{
    Q_OBJECT
public:
    explicit KestrovaLanguagePicker(QWidget *parent = nullptr);

    // The language the picker shows.
    QString language() const { return m_language; }

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    QActionGroup *m_choices;
    QString m_language;
};
