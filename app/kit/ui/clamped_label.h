#pragma once

#include <QLabel>

// A plain-text label that shows at most `maxLines` wrapped lines, the last one elided.
class ClampedLabel : public QLabel
{
public:
    ClampedLabel(QString text, int maxLines, QWidget *parent = nullptr);

    const QString &fullText() const { return m_full; }
    void setFullText(QString text);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void clamp();

    QString m_full;
    int m_maxLines;
};
