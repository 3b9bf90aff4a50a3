#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QString>

#include <array>

// A word-wrapped plain-text label that keeps its height for the last few widths it was asked
// about. QLabel shapes its whole text on every such question, and nested layouts ask each label
// many times per pass; the heights are kept only while the text, font and margins they were
// measured with stay.
class WrappedLabel : public QLabel
{
public:
    explicit WrappedLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

private:
    // Everything QLabel's measure of a plain text reads.
    struct Basis
    {
        QString text;
        QFont font;
        QMargins contents;
        std::array<int, 9> numbers{};
        bool operator==(const Basis &) const = default;
    };
    Basis basis() const;

    mutable Basis m_basis;
    mutable QList<QPair<int, int>> m_heights;
};
