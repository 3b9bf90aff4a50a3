#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

class QLabel;

// The number box beside a speed slider: digits only with the unit after them. Return applies the
// entry (clamped to min … max); leaving the box applies nothing.
class NumericEntryField : public QLineEdit
{
    Q_OBJECT
public:
    using Handler = std::function<void(int)>;

    NumericEntryField(int value, int min, int max, const QString &unit, bool enabled, Handler onChanged,
                      Handler onChangeEnd = {}, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // A new value from the dashboard; the text follows only while the box has no focus.
    void setValue(int value);
    void setEntryEnabled(bool enabled);
    // Reads, clamps and writes back the entry, then runs the handlers.
    void confirm();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    int m_value;
    int m_min;
    int m_max;
    Handler m_onChanged;
    Handler m_onChangeEnd;
    QLabel *m_unit = nullptr;
};
