#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPushButton>

#include <optional>

class QLabel;
class QVariantAnimation;

// The sign-in screen's line icons, drawn in one colour so they sit on any banner or theme.
enum class AuthGlyph { info, mail, lock, eye, eyeOff, person, verified, restart, face, location, google };

class AuthGlyphs
{
public:
    static QPixmap pixmap(AuthGlyph glyph, const QColor &colour, int size);
    static QIcon icon(AuthGlyph glyph, const QColor &colour, int size = 20);
};

// A button that shows a small spinning indicator instead of its label (and icon) while busy;
// its text stays for accessibility.
class AuthBusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AuthBusyButton(const QString &text, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setIndicatorColour(const QColor &colour) { m_indicator = colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncSpin();

    bool m_busy = false;
    QColor m_indicator;
    QVariantAnimation *m_spin;
    qreal m_angle = 0;
};

// An information icon and a message, both in the banner's colour, on a lightly tinted box with
// a border of that colour. The message label carries `textName`; the box `textName` + "-box".
class AuthBanner : public QFrame
{
    Q_OBJECT
public:
    AuthBanner(const QString &textName, const QColor &colour, QWidget *parent = nullptr);

    // Hidden without a message.
    void setMessage(const std::optional<QString> &message);
    QString message() const;

private:
    QColor m_colour;
    QLabel *m_icon;
    QLabel *m_text;
};
