#pragma once

#include <QString>
#include <QToolButton>

#include <functional>

class QMenu;

// The Arcade's English/Afrikaans picker: a translucent pill with the current language's name and a
// menu of both languages. A pick goes to the handler; the owner rebuilds the button with the new
// code, so the button never changes its own face.
class ArcadeLanguageButton : public QToolButton
{
    Q_OBJECT
public:
    ArcadeLanguageButton(const QString &code, std::function<void(const QString &)> onSelected, bool enabled,
                         QWidget *parent = nullptr);

    QString code() const { return m_code; }
    QMenu *languageMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();
    void markCurrent();

    QString m_code;
    std::function<void(const QString &)> m_onSelected;
    QMenu *m_menu;
};
