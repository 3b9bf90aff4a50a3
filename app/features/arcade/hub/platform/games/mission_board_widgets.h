#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class SpaceButton;

// A plain-text, word-wrapped label of a mission board in one pixel size, weight and colour.
QLabel *missionLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour,
                     Qt::Alignment alignment = Qt::AlignHCenter, QWidget *parent = nullptr);
// The thin bar shown while an answer is being saved.
QProgressBar *missionRecordingBar(QWidget *parent);
// "Retry answer save" / "Probeer antwoord weer stoor" (Afrikaans for exactly "af") on a button of
// `colour` with `icon`, calling `onRetry`.
SpaceButton *missionRetryButton(const QString &language, const QIcon &icon, const QColor &colour,
                                std::function<void()> onRetry, QWidget *parent);

// The answer buttons of a mission board laid in one or two columns, 12 apart both ways. The owner
// says how many columns a width takes; every button of a row gets the same width.
class MissionOptionGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    MissionOptionGrid(QList<QWidget *> buttons, std::function<int(int width)> columnsFor, int minimumButtonHeight,
                      QWidget *parent = nullptr);

    // (width − 12 × (columns − 1)) / columns.
    static qreal buttonWidth(qreal width, int columns);

    const QList<QWidget *> &buttons() const { return m_buttons; }
    // Called with the buttons' width before they are placed, so their content can follow it.
    void setButtonFitter(std::function<void(int buttonWidth)> fitter) { m_fitter = std::move(fitter); }
    int columnsFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int arrange(int width, bool place) const;

    QList<QWidget *> m_buttons;
    std::function<int(int)> m_columnsFor;
    int m_minimumButtonHeight;
    std::function<void(int)> m_fitter;
};
