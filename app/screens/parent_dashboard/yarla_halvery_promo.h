#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QPushButton;
class QToolButton;

// One selling point of the franchise centre: an icon beside its bold title over the detail.
class Benefit : public QWidget
{
    Q_OBJECT
public:
    Benefit(const QIcon &icon, const QString &title, const QString &detail, QWidget *parent = nullptr);
};

// The franchise centre's card in the centre directory: its logo, tagline and name, its promise, the
// benefits behind "Why choose Yarla Halvery?", the enrol button (`enrolLabel`, running `onEnrol`) and
// "Visit website". English apart from `enrolLabel`.
class YarlaHalveryPromo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLogoSize = 64;
    static constexpr int kLogoDecodeWidth = 192;
    // Below this width the two buttons stand one above the other.
    static constexpr int kWrapWidth = 420;

    YarlaHalveryPromo(std::function<void()> onEnrol, const QString &enrolLabel, QWidget *parent = nullptr);

    // https://<the configured website host>/, or an empty address when the setting gives none.
    static QUrl websiteAddress();

    QPushButton *enrolButton() const { return m_enrol; }
    QPushButton *websiteButton() const { return m_website; }
    QToolButton *benefitsToggle() const { return m_toggle; }
    QWidget *benefits() const { return m_benefits; }
    bool buttonsWrapped() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void openWebsite();

    std::function<void()> m_onEnrol;
    QPushButton *m_enrol;
    QPushButton *m_website;
    QToolButton *m_toggle;
    QWidget *m_benefits;
    QBoxLayout *m_buttons;
};
