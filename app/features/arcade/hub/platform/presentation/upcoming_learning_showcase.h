#pragma once

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QToolButton;

// What is still to come in the Arcade: skill packs, skill checks and school readiness, each as a
// "coming soon" panel. Side by side on wide screens with normal text, else stacked.
class UpcomingLearningShowcase : public QWidget
{
    Q_OBJECT
public:
    explicit UpcomingLearningShowcase(std::optional<QString> learnerName = std::nullopt, QWidget *parent = nullptr);

    static constexpr int kSideBySideWidth = 640;
    static constexpr double kStackedTextScale = 1.5;

    bool sideBySide() const;
    QWidget *panel(int index) const;
    // A panel's "Explore the collection (n)" button; null for the school panel.
    QToolButton *expander(int index) const;
    QLabel *heading() const { return m_heading; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void arrange();

    std::optional<QString> m_learnerName;
    bool m_builtAfrikaans = false;
    QLabel *m_heading = nullptr;
    QBoxLayout *m_panels = nullptr;
    QList<QWidget *> m_panelWidgets;
    QList<QToolButton *> m_expanders;
};
