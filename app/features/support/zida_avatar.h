#pragma once

#include <QWidget>

class QVariantAnimation;

// The assistant's animated avatar: a round character that floats and blinks.
class ZidaAvatar : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool glow = true;     // a soft halo behind the character
        bool shadow = true;   // a shadow under it
        bool sparkles = true; // small sparkles around it
    };

    explicit ZidaAvatar(int size, QWidget *parent = nullptr);
    ZidaAvatar(int size, Options options, QWidget *parent = nullptr);

    int avatarSize() const { return m_size; }
    Options options() const { return m_options; }
    // Whether the float-and-blink loop is running (only while shown).
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    Options m_options;
    QVariantAnimation *m_loop;
    qreal m_phase = 0;
};
