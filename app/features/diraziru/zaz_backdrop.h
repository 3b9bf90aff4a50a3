#pragma once

#include <QWidget>

// The word mystery's page background: the light galaxy backdrop tinted by the "hangman"
// expedition, with the page's text in "Sen".
class ZazBackdrop : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kExpedition = QStringLiteral("hangman");

    explicit ZazBackdrop(QWidget *child, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
