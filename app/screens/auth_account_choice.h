#pragma once

#include <QWidget>

#include <functional>

class AuthCopy;
class QComboBox;
class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QPainter;

// The account choice of the sign-in tab: "Sign in with", a drop-down of the family and the centre
// account, the chosen account's explanation and a closing hint. It holds no state of its own: the
// page hands it the current choice and the handler each time it redraws.
class AuthAccountChoice : public QWidget
{
    Q_OBJECT
public:
    // Called with true for the centre account, false for the family account.
    using Handler = std::function<void(bool centre)>;

    explicit AuthAccountChoice(QWidget *parent = nullptr);

    // Without a handler (while the page is busy) the drop-down is disabled and dimmed.
    void setInputs(bool centre, Handler handler);

    static const QString kCentreTitle;
    static const QString kFamilyTitle;
    static constexpr int kPictureSize = 48;

    // The account's picture with soft corners, then its title over its subtitle, in `copy`'s language.
    static void paintLabel(QPainter &painter, const QRect &rect, bool centre, const AuthCopy &copy, const QFont &font,
                           const QColor &text, const QColor &muted);
    static int labelHeight();

private:
    QComboBox *m_dropdown;
    QGraphicsOpacityEffect *m_dimmed;
    QFrame *m_centrePanel;
    QLabel *m_familyText;
    Handler m_handler;
};
