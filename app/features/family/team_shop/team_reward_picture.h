#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A reward's picture, 1.22 times as wide as high: a built-in reward picture covering the frame
// (decoded 600 pixels wide), a gift on the dark card colour when that picture cannot be read, or
// the family picture of any other id on a faint accent tint. Decorative: it names nothing.
class TeamRewardPicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kAspect = 1.22;
    static constexpr int kDecodeWidth = 600;

    explicit TeamRewardPicture(const QString &visualId, QWidget *parent = nullptr);

    QString visualId() const { return m_visualId; }
    // Whether the built-in picture is drawn, and its decoded size.
    bool showsArt() const { return !m_art.isNull(); }
    QSize decodedSize() const { return m_art.size(); }
    // A built-in id whose picture could not be read.
    bool showsGift() const { return m_gift; }
    // Decodes a picture file at kDecodeWidth wide; a null image when it cannot be read.
    static QImage decode(const QString &path);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_visualId;
    QImage m_art;
    bool m_gift = false;
    QWidget *m_family = nullptr;
};
