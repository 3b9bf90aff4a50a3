#pragma once

#include <QWidget>

class LearningWorldGuideButton;
class QFrame;
class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ZidaAvatar;

// The sign-in screen's branded frame around one child (the card's content). From 900 logical
// pixels of width the brand column stands left of the card, with slogan, avatar and guide button;
// below that it stands above the card in a shorter form. The page scrolls vertically.
class AuthWelcome : public QWidget
{
    Q_OBJECT
public:
    explicit AuthWelcome(QWidget *child, QWidget *parent = nullptr);

    static constexpr int kWideFrom = 900;
    static constexpr int kNarrowUnder = 360;
    static constexpr int kCardMaxWidth = 480;
    static constexpr int kPageMaxWidth = 1040;

    QWidget *child() const { return m_child; }
    QFrame *card() const { return m_card; }
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildBrandColumn();
    void showTagline();
    // Whether the arrangement changed.
    bool arrange(int width);

    QWidget *m_child;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_brand = nullptr;
    QVBoxLayout *m_brandLayout = nullptr;
    QWidget *m_nameRow = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_slogan = nullptr;
    QLabel *m_tagline = nullptr;
    ZidaAvatar *m_avatar = nullptr;
    LearningWorldGuideButton *m_guide = nullptr;
    QFrame *m_card = nullptr;
    bool m_wide = false;
    int m_arrangedFor = -1;
};
