#pragma once

#include <QWidget>

namespace zoralune {
class ZoraluneBackdrop;
}

// The word mystery's page background: the light galaxy backdrop tinted by the "hangman"
// expedition, with the page's text in "Sen".
class WordMysteryBackdrop : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kExpedition = QStringLiteral("hangman");

    explicit WordMysteryBackdrop(QWidget *child, QWidget *parent = nullptr);

    zoralune::ZoraluneBackdrop *galaxy() const { return m_galaxy; }

private:
    zoralune::ZoraluneBackdrop *m_galaxy = nullptr;
};
