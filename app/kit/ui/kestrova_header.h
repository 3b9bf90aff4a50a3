#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// The product's title block: the "KESTROVA" wordmark, the title (two lines at most) and an
// optional subtitle, with trailing actions. Texts are shown as plain text.
class KestrovaHeader : public QWidget
{
    Q_OBJECT

public:
    explicit KestrovaHeader(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                            const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

    QLabel *wordmark() const { return m_wordmark; }
    QLabel *title() const { return m_title; }
    // Null without a subtitle.
    QLabel *subtitle() const { return m_subtitle; }

private:
    QLabel *m_wordmark = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
