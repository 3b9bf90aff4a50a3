/*
 * Puts a plain QLabel and a measuring label through the same steps and demands equal answers, so
 * no expected pixel size is written down and the result does not hang on the fonts of the machine.
 * The size tests ask once before a change, which gives the label something to keep, then change
 * both labels and ask again. The paint test instead renders both into images and compares the
 * pixels.
 */
#include "test_environment.h"

#include "kit/ui/glyph_label.h"
#include "kit/ui/wrapped_label.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

// The glyph and wrapped labels keep what they measured; they must still answer as a plain QLabel
// with the same text, font and margins would, also after any of those changed.
class MeasuredLabelsTest : public QObject
{
    Q_OBJECT

private:
    // Without word wrap this text would stay on one line and its height would not depend on the
    // width asked for.
    static void alike(QLabel &plain, QLabel &measured)
    {
        for (QLabel *label : {&plain, &measured}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
        }
    }

private Q_SLOTS:
    // Each row changes one thing the height reads after the heights were asked for.
    void wrappedHeightFollowsWhatItReads_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("text") << 0;
        QTest::newRow("font") << 1;
        QTest::newRow("margin") << 2;
        QTest::newRow("contents margins") << 3;
        QTest::newRow("minimum width") << 4;
        QTest::newRow("indent") << 5;
    }

    void wrappedHeightFollowsWhatItReads()
    {
        QFETCH(int, change);
        const QString text = QStringLiteral("Read a story every day and your speed climbs with each page you finish");
        QLabel plain(text);
        WrappedLabel measured(text);
        alike(plain, measured);
        // The widths rise and then return to 90 and 40, so a height asked for earlier is asked for
        // again after others came between.
        const QList<int> widths{40, 90, 160, 320, 90, 40};
        QList<int> before;
        for (const int width : widths) {
            before << plain.heightForWidth(width);
            QCOMPARE(measured.heightForWidth(width), before.last());
        }
        // The changes go through QLabel pointers, and these setters are not virtual, so the
        // measuring label has to notice each change by itself. The casts give the list one element
        // type.
        for (QLabel *label : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)}) {
            switch (change) {
            case 0:
                label->setText(text + QStringLiteral(" and then another page, and one more after it"));
                break;
            case 1: {
                QFont font = label->font();
                font.setPixelSize(26);
                label->setFont(font);
                break;
            }
            case 2:
                label->setMargin(9);
                break;
            case 3:
                label->setContentsMargins(12, 4, 30, 6);
                break;
            // QLabel measures at no less than its minimum width: with 200, the asks for 40, 90 and
            // 160 are all answered as for 200, while 320 keeps its height.
            case 4:
                label->setMinimumWidth(200);
                break;
            default:
                label->setIndent(24);
            }
        }
        QList<int> after;
        for (const int width : widths) {
            after << plain.heightForWidth(width);
            QCOMPARE(measured.heightForWidth(width), after.last());
        }
        // The change moved at least one height, or the row shows nothing.
        QVERIFY(after != before);
    }

    void glyphSizeFollowsItsFont()
    {
        // The rocket lies outside the basic plane and takes two UTF-16 units; the other two glyphs
        // take one each.
        for (const QString &glyph : {QStringLiteral("🚀"), QStringLiteral("✏"), QStringLiteral("⭐")}) {
            QLabel plain(glyph);
            GlyphLabel measured(glyph);
            // Only the plain label is told its format; the glyph label is compared as its
            // constructor leaves it.
            plain.setTextFormat(Qt::PlainText);
            QCOMPARE(measured.text(), glyph);
            QVERIFY(!measured.wordWrap());
            QCOMPARE(measured.sizeHint(), plain.sizeHint());
            QCOMPARE(measured.minimumSizeHint(), plain.minimumSizeHint());
            for (QLabel *label : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)}) {
                QFont font = label->font();
                font.setPixelSize(40);
                label->setFont(font);
                label->setMargin(3);
            }
            QCOMPARE(measured.sizeHint(), plain.sizeHint());
            QCOMPARE(measured.minimumSizeHint(), plain.minimumSizeHint());
        }
    }

    // The kept picture is what QLabel draws, and another colour or text is drawn anew.
    void glyphPaintsAsALabel()
    {
        const auto picture = [](QLabel &label, const QColor &colour) {
            QPalette palette = label.palette();
            palette.setColor(QPalette::WindowText, colour);
            label.setPalette(palette);
            label.setAlignment(Qt::AlignCenter);
            label.resize(60, 50);
            // A new QImage holds undefined pixels, so it is filled before the label is rendered,
            // or equal labels could give unequal images.
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            label.render(&image);
            return image;
        };
        // Labels are made afresh for each pair, and both texts come in black before they come in
        // red, so a picture shared between labels by text alone would show the wrong colour.
        for (const QColor &colour : {QColor(Qt::black), QColor(Qt::red)}) {
            for (const QString &text : {QStringLiteral("✏"), QStringLiteral("A")}) {
                QLabel plain(text);
                GlyphLabel measured(text);
                QCOMPARE(picture(measured, colour), picture(plain, colour));
            }
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(MeasuredLabelsTest)
#include "measured_labels_test.moc"
