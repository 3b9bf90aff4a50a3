/*
 * Checks the weekly lesson poster that is built as a PDF for a parent: which lessons are picked,
 * how children and days are spread over pages, and which pictures may be loaded. Small helpers
 * turn short text specs into lessons, and build() runs the asynchronous roster task to its end and
 * hands back the PDF bytes. Most tests open those bytes with pdf_read_back and look at text, word
 * boxes or rendered pixels, because the poster has no widget to inspect. Lesson picking and
 * picture loading are also called directly, with a FakeBackend answering the web requests. Day
 * offsets count from one fixed Monday throughout.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "screens/parent_schedule/parent_fridge_roster.h"

#include "../../features/reports/report_cards/pdf_read_back.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"

#include "features/players/identity/player_honours.h"
#include "data/database/progress_rows.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

namespace {

// 3 March 2025 is a Monday, so offset 0 is Monday and 6 is Sunday, while -1 and 7 are the nearest
// days outside the week.
const QDate kMonday(2025, 3, 3);

// "day offset|slot|space|session|status" → a lesson of one child.
ParentCentreLesson lessonFrom(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char('|'));
    ParentCentreLesson lesson;
    lesson.studentSlug = QStringLiteral("s-1");
    lesson.centreId = QStringLiteral("c-1");
    lesson.day = kMonday.addDays(parts.at(0).toInt());
    lesson.slot = parts.at(1);
    lesson.teachingSpaceSlug = parts.at(2);
    lesson.classSessionSlug = parts.at(3);
    // Many specs have only four fields. value(4) then gives an empty status, where at(4) would be
    // out of range.
    lesson.status = parts.value(4);
    // The whole spec is kept as the room name, so weekLessons() can tell from one string which
    // lessons came back, and which of two copies it was.
    lesson.teachingSpaceName = spec;
    return lesson;
}

ParentScheduleStudent childNamed(const QString &id, const QString &name, const QString &avatar = QString())
{
    return ParentScheduleStudent{id, name, avatar, {}, {}};
}

// Goes through lessonFrom, so the space slug follows the room: two calls with the same day, slot
// and room describe the same booking. A room or slot containing "|" would shift the fields.
ParentCentreLesson weekLesson(int dayOffset, const QString &slot, const QString &room = QStringLiteral("Blue room"),
                              const QString &target = QString(), const QString &status = QString())
{
    ParentCentreLesson lesson = lessonFrom(QStringLiteral("%1|%2|r-%3|s|%4").arg(dayOffset).arg(slot, room, status));
    // Replaces the full spec that lessonFrom stored as the name, so the poster prints the room
    // alone.
    lesson.teachingSpaceName = room;
    lesson.target = target;
    return lesson;
}

// Lessons are looked up by student id, so the keys of `lessons` must equal the ids given to
// childNamed. A child may be left out of the hash, as Ben is in printsSharpWithNaturalColumns, and
// simply has no lessons.
QByteArray build(const QList<ParentScheduleStudent> &students, const QHash<QString, QList<ParentCentreLesson>> &lessons,
                 const ParentScheduleBranding &branding = {})
{
    return awaitTask(buildParentFridgeRoster(branding, QStringLiteral("Sunrise Centre"), lessons, students, kMonday));
}

// The share of pixels of `box` on a rendered page that are near `colour`.
double shareNear(const pdf_read_back::ReadBack &pdf, int page, const QRectF &box, const QColor &colour)
{
    // Boxes are in points, 72 to the inch. At 144 dots per inch one point is two pixels, hence the
    // factor 2 in the loops below.
    const QImage image = pdf.page(page)->renderToImage(144, 144);
    int near = 0;
    int all = 0;
    for (int y = int(box.top() * 2); y < int(box.bottom() * 2); ++y) {
        for (int x = int(box.left() * 2); x < int(box.right() * 2); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            // The distance is the sum of the three channel differences, which leaves room for
            // smoothed edges. Against (208, 32, 32), a pixel (220, 40, 40) differs by 12 + 8 + 8 =
            // 28 and counts, while white differs by 47 + 223 + 223 = 493 and does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60)
                ++near;
        }
    }
    // A box without pixels gives 0 instead of a division by zero.
    return all ? double(near) / all : 0;
}

} // namespace

class ParentFridgeRosterTest : public QObject
{
    Q_OBJECT

private slots:
    void weekLessons_data()
    {
        QTest::addColumn<QStringList>("lessons");
        QTest::addColumn<QStringList>("printed");
        // Compared as plain text "10:00" would come before "9:00", since "1" sorts before "9".
        // This row demands the order of the clock.
        QTest::newRow("padded time order") << QStringList{"0|10:00|a|x", "0|9:00|a|x"} << QStringList{"0|9:00|a|x", "0|10:00|a|x"};
        QTest::newRow("weekday before time") << QStringList{"4|08:00|a|x", "1|16:00|a|x"} << QStringList{"1|16:00|a|x", "4|08:00|a|x"};
        // The copies differ only in their status, empty against "booked". The expected spec ends
        // in a bare "|", so it is the first copy that must survive.
        QTest::newRow("one booking twice") << QStringList{"2|15:00|a|x|", "2|15:00|a|x|booked"} << QStringList{"2|15:00|a|x|"};
        QTest::newRow("other room kept") << QStringList{"2|15:00|a|x", "2|15:00|b|x"} << QStringList{"2|15:00|a|x", "2|15:00|b|x"};
        // The status is matched without regard to case and in both spellings. "done" is not a
        // cancellation, so that lesson stays.
        QTest::newRow("cancelled, canceled, removed") << QStringList{"0|9:00|a|x|Cancelled", "1|9:00|a|x|canceled", "2|9:00|a|x|REMOVED", "3|9:00|a|x|done"}
                                                      << QStringList{"3|9:00|a|x|done"};
        // The week runs from Monday to Sunday inclusive: offsets -1 and 7 fall out, 6 stays.
        QTest::newRow("outside the week") << QStringList{"-1|9:00|a|x", "7|9:00|a|x", "6|9:00|a|x"} << QStringList{"6|9:00|a|x"};
        // Cancelled lessons have to go before duplicates are merged. In the other order the
        // cancelled copy, being first, would replace the live one and then be dropped itself,
        // leaving nothing.
        QTest::newRow("a cancelled copy does not hide the booking") << QStringList{"2|15:00|a|x|cancelled", "2|15:00|a|x"} << QStringList{"2|15:00|a|x"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void weekLessons()
    {
        QFETCH(QStringList, lessons);
        QFETCH(QStringList, printed);
        QList<ParentCentreLesson> input;
        for (const QString &spec : lessons)
            input << lessonFrom(spec);
        QStringList result;
        for (const ParentCentreLesson &lesson : fridgeLessonsForWeek(input, kMonday))
            result << lesson.teachingSpaceName;
        QCOMPARE(result, printed);
    }

    void oneChildPoster()
    {
        DatabaseFixture database;
        // The streak is unlocked before the first lesson, so the badge order checked below cannot
        // come from the order of unlocking.
        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("L1"), QStringLiteral("STREAK_3")));
        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("L1"), QStringLiteral("FIRST_LESSON")));
        // The 9:00 lesson is entered twice and after the 10:00 one, to exercise merging and
        // sorting. The three called-off lessons have times found nowhere else, so a search of the
        // page text shows whether they leaked in. The last two have no room, and one of them is a
        // lesson at home.
        const QList<ParentCentreLesson> lessons{weekLesson(0, QStringLiteral("10:00")),
                                                weekLesson(0, QStringLiteral("9:00"), QStringLiteral("Green room")),
                                                weekLesson(0, QStringLiteral("9:00"), QStringLiteral("Green room")),
                                                weekLesson(1, QStringLiteral("11:11"), QStringLiteral("X"), {}, QStringLiteral("Cancelled")),
                                                weekLesson(2, QStringLiteral("12:12"), QStringLiteral("Y"), {}, QStringLiteral("canceled")),
                                                weekLesson(3, QStringLiteral("13:13"), QStringLiteral("Z"), {}, QStringLiteral("removed")),
                                                weekLesson(3, QStringLiteral("16:00"), QString(), QStringLiteral("Home")),
                                                weekLesson(4, QStringLiteral("14:30"), QString())};
        ParentScheduleBranding branding;
        branding.name = QStringLiteral("Bright Minds");
        branding.phone = QStringLiteral("012-345-6789");
        const pdf_read_back::ReadBack pdf(build({childNamed(QStringLiteral("L1"), QStringLiteral("Zola"))},
                                                {{QStringLiteral("L1"), lessons}}, branding));
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.pageCount(), 1);
        // A4 upright in points: 210 mm / 25.4 × 72 = 595.28 and 297 mm / 25.4 × 72 = 841.89, with
        // one point of tolerance.
        QVERIFY(std::abs(pdf.pageSize(0).width() - 595.28) < 1 && std::abs(pdf.pageSize(0).height() - 841.89) < 1);
        const QString text = pdf.text();
        for (const QString &expected : {"Our reading week", "Zola", "Bright Minds", "Sunrise Centre", "At home", "Monday",
                                        "Friday", "012-345-6789", "Ready, set, read!"})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // Nothing is booked on the weekend here, so the days stop at Friday. pageGroups() covers a
        // Saturday that does appear.
        QVERIFY(!text.contains(QLatin1String("Saturday")) && !text.contains(QLatin1String("Sunday")));
        QVERIFY(!text.contains(QLatin1String("|")));
        for (const QString &gone : {"11:11", "12:12", "13:13"})
            QVERIFY(!text.contains(gone));
        // This counts substrings, so a lesson at 19:00 added above would be counted too and break
        // the check.
        QCOMPARE(text.count(QStringLiteral("9:00")), 1);
        QVERIFY(text.indexOf(QStringLiteral("9:00")) < text.indexOf(QStringLiteral("10:00")));
        // The first lesson badge comes before the streak, as in the catalogue.
        QVERIFY(text.indexOf(QStringLiteral("First Mission")) >= 0);
        QVERIFY(text.indexOf(QStringLiteral("First Mission")) < text.indexOf(QStringLiteral("3-Day Streak")));
        QVERIFY(!text.contains(QLatin1String("My next adventure starts here!")));
        // The equipped (default) avatar is drawn, not the initial.
        QVERIFY(!pdf.hasWord(QStringLiteral("Z")));
        const auto words = pdf.words();
        // 14:30 is used by one lesson only, so the first match is that lesson's time. The height
        // of its box, in points, stands for the printed size of the times.
        const auto time = std::find_if(words.cbegin(), words.cend(), [](const auto &w) { return w.text == QLatin1String("14:30"); });
        QVERIFY(time != words.cend());
        QVERIFY2(time->box.height() > 12 && time->box.height() < 21, qPrintable(QString::number(time->box.height())));
        QCOMPARE(pdf.fonts().size() > 0, true);
    }

    // The background goes in at print resolution (150 ppi or more at its printed size), and each
    // child's column is as wide as what it holds asks, not an equal share.
    void printsSharpWithNaturalColumns()
    {
        DatabaseFixture database;
        const QList<ParentCentreLesson> zola{weekLesson(0, QStringLiteral("15:00"), QStringLiteral("The big blue reading room upstairs")),
                                             weekLesson(2, QStringLiteral("9:00"), QStringLiteral("The big blue reading room upstairs"))};
        // Ben has no lessons and Zola has a long room name, so the two columns need very different
        // widths.
        const QByteArray bytes = build({childNamed(QStringLiteral("L1"), QStringLiteral("Zola")),
                                        childNamed(QStringLiteral("L2"), QStringLiteral("Ben"))},
                                       {{QStringLiteral("L1"), zola}});
        // Finds the pixel sizes in the raw PDF text, and so depends on Width and Height following
        // Subtype in this order. fromLatin1 maps each byte to one character, so the binary streams
        // in between do no harm.
        static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image\\s*/Width\\s+(\\d+)\\s*/Height\\s+(\\d+)"));
        int widest = 0;
        int tallest = 0;
        for (auto it = image.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The height is taken from the widest image rather than as a maximum of its own, so
            // that both numbers belong to the same picture.
            if (match.captured(1).toInt() > widest) {
                widest = match.captured(1).toInt();
                tallest = match.captured(2).toInt();
            }
        }
        // The background fills the whole A4 sheet (8.27 × 11.69 inches).
        QVERIFY2(widest / (595.28 / 72) >= 150, qPrintable(QString::number(widest)));
        // At 150 pixels per inch the smallest sizes that pass are 1241 wide and 1754 tall.
        QVERIFY2(tallest / (841.89 / 72) >= 150, qPrintable(QString::number(tallest)));

        const pdf_read_back::ReadBack pdf(bytes);
        QVERIFY(pdf.isValid());
        const auto words = pdf.words();
        // Gives the left edge of the first word that equals the text exactly, or -1 if there is
        // none, so a name that was not printed fails the check for a position above 0.
        const auto at = [&words](const QString &text) {
            const auto found = std::find_if(words.cbegin(), words.cend(), [&text](const auto &w) { return w.text == text; });
            return found == words.cend() ? -1.0 : found->box.left();
        };
        const double zolaColumn = at(QStringLiteral("Zola"));
        const double benColumn = at(QStringLiteral("Ben"));
        QVERIFY(zolaColumn > 0 && benColumn > zolaColumn);
        // An equal share would be (539.28 − 83) / 2 ≈ 228 points each.
        QVERIFY2(benColumn - zolaColumn > 250, qPrintable(QString::number(benColumn - zolaColumn)));
        // Nothing of the long room name runs past the page.
        for (const auto &word : words)
            QVERIFY(word.box.right() <= 595.28 - 28 + 1);
    }

    // Three children share the first page and the fourth moves to a second one. Each page also
    // picks its own days: a Saturday lesson of the fourth child must not add a Saturday to the
    // page of the others.
    void pageGroups()
    {
        QList<ParentScheduleStudent> students;
        QHash<QString, QList<ParentCentreLesson>> lessons;
        for (int i = 1; i <= 4; ++i) {
            students << childNamed(QStringLiteral("L%1").arg(i), QStringLiteral("Child%1").arg(i));
            // Each child gets a day and time of its own: child 2, for example, has Tuesday at
            // 15:02.
            lessons[QStringLiteral("L%1").arg(i)] = {weekLesson(i - 1, QStringLiteral("15:0%1").arg(i))};
        }
        lessons[QStringLiteral("L4")] << weekLesson(5, QStringLiteral("08:30"));
        const QByteArray bytes = build(students, lessons);
        // The PDF and a picture of its first page stay in the working directory after the run,
        // where they can be looked at.
        QDir().mkpath(QStringLiteral("parent_fridge_roster"));
        QFile kept(QStringLiteral("parent_fridge_roster/four-children.pdf"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(bytes) == bytes.size());
        kept.close();
        const pdf_read_back::ReadBack pdf(bytes);
        QCOMPARE(pdf.pageCount(), 2);
        pdf.page(0)->renderToImage(100, 100).save(QStringLiteral("parent_fridge_roster/four-children-1.png"));
        QVERIFY(pdf.pageText(0).contains(QLatin1String("Child3")) && !pdf.pageText(0).contains(QLatin1String("Child4")));
        QVERIFY(!pdf.pageText(0).contains(QLatin1String("Saturday")));
        QVERIFY(pdf.pageText(1).contains(QLatin1String("Saturday")));
        QVERIFY(!pdf.pageText(1).contains(QLatin1String("Sunday")));
        // The fourth child is the first of its page: the first accent, in its column heading too.
        QList<QRectF> boxes;
        for (const auto &word : pdf.words()) {
            if (word.page == 1 && word.text == QLatin1String("Child4"))
                boxes << word.box;
        }
        // The name must stand exactly twice on the second page, because the last box is taken to
        // be the column heading. Another mention of the name would move the colour checks to a
        // different place.
        QCOMPARE(boxes.size(), 2);
        QVERIFY(shareNear(pdf, 1, boxes.last(), QColor(0xC4, 0xB0, 0xFF)) > 0.08);
        // The two accents are 41 + 55 + 48 = 144 apart, more than twice the tolerance of 60 in
        // shareNear, so no pixel can count for both.
        QVERIFY(shareNear(pdf, 1, boxes.last(), QColor(0x9B, 0xE7, 0xCF)) < 0.02);
    }

    // Without children the poster is still one valid page: a lessons part with five dashes, as
    // many as there are days from Monday to Friday, and no achievements part.
    void noStudents()
    {
        const pdf_read_back::ReadBack pdf(build({}, {}));
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.text().contains(QLatin1String("LESSONS")));
        QCOMPARE(pdf.text().count(QStringLiteral("—")), 5);
        QVERIFY(!pdf.text().contains(QLatin1String("MY ACHIEVEMENTS")));
    }

    void logos_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drawn");
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' fill='#d02020'/></svg>";
        QTest::newRow("svg") << svg << 0 << 200 << true;
        // Blanks and an XML declaration come before the svg element, so looking for "<svg" at the
        // very start of the data would not be enough.
        QTest::newRow("svg with declaration") << QByteArray("  <?xml version='1.0'?>\n") + svg << 0 << 200 << true;
        // The reply takes 3000 ms, longer than the 2700 ms logos() allows for the whole build, so
        // the poster has to stop waiting and go out without the logo.
        QTest::newRow("slow server") << svg << 3000 << 200 << false;
        // The body is a good picture, so only the 404 status can keep it off the page.
        QTest::newRow("not found") << svg << 0 << 404 << false;
        // The red square by itself would be drawn. Expecting no red means that an SVG pointing to
        // a local file is refused whole, not just stripped of that element.
        QTest::newRow("outside file") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 10 10'>"
                                                    "<image href='file:///etc/hosts' width='10' height='10'/><rect width='10' height='10' fill='#d02020'/></svg>")
                                      << 0 << 200 << false;
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(QColor(0xd0, 0x20, 0x20));
        QByteArray pngBytes;
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        QTest::newRow("png") << pngBytes << 0 << 200 << true;
    }
    void logos()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, status);
        QFETCH(bool, drawn);
        FakeBackend backend;
        // The content type says SVG for the PNG row as well, so that logo is drawn only if its
        // kind is not decided by the header alone.
        backend.route("GET", QStringLiteral("/logo"), FakeReply::raw(body, "image/svg+xml", status).after(std::chrono::milliseconds(delayMs)));
        ParentScheduleBranding branding;
        branding.logoUrl = backend.url(QStringLiteral("/logo"));
        QElapsedTimer timer;
        timer.start();
        const pdf_read_back::ReadBack pdf(build({}, {}, branding));
        QVERIFY2(timer.elapsed() < 2700, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(pdf.isValid());
        // The logo's circle sits at the top left, inside the margins.
        const QRectF logo(28 + 12, 28 + 12, 30, 30);
        // Compared in both directions: a logo that should be drawn must fill over half of the box
        // with its red, and a refused one must not.
        QCOMPARE(shareNear(pdf, 0, logo, QColor(0xd0, 0x20, 0x20)) > 0.5, drawn);
    }

    // DATA and CACHE are placeholders, which pictureSources() replaces with the real folders.
    void pictureSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("read");
        QTest::newRow("system file") << "/etc/passwd" << false;
        QTest::newRow("climbing path") << "../../x.png" << false;
        QTest::newRow("own data folder") << "DATA/avatar.png" << true;
        QTest::newRow("own cache folder") << "CACHE/avatar.png" << true;
        // The path starts with the data folder and a readable picture lies at its end, so only
        // resolving the ".." can lead to the refusal.
        QTest::newRow("climbing out of the data folder") << "DATA/../outside.png" << false;
        // The link itself lies inside the data folder; it is the target that lies outside, so the
        // check has to follow links.
        QTest::newRow("link out of the data folder") << "DATA/link.png" << false;
        QTest::newRow("missing asset") << "assets/none.png" << false;
        QTest::newRow("bundled asset") << "assets/images/arcade/space_garden.png" << true;
    }
    void pictureSources()
    {
        QFETCH(QString, source);
        QFETCH(bool, read);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(cache));
        QImage png(16, 16, QImage::Format_RGB32);
        png.fill(Qt::red);
        const QString outside = QFileInfo(data + QStringLiteral("/../outside.png")).absoluteFilePath();
        QVERIFY(png.save(data + QStringLiteral("/avatar.png")) && png.save(cache + QStringLiteral("/avatar.png")) && png.save(outside));
        // A link left by an earlier run would make QFile::link fail, as it does not replace an
        // existing name.
        QFile::remove(data + QStringLiteral("/link.png"));
        QVERIFY(QFile::link(outside, data + QStringLiteral("/link.png")));
        source.replace(QStringLiteral("DATA"), data).replace(QStringLiteral("CACHE"), cache);
        // Both outcomes share this block. A picture that loads although it should be refused fails
        // at QVERIFY(read), and a StateError for an allowed one fails at QVERIFY(!read).
        try {
            const QByteArray bytes = awaitTask(fridgeRosterPictureBytes(source));
            QVERIFY(read);
            QVERIFY(!QImage::fromData(bytes).isNull());
        } catch (const StateError &error) {
            QVERIFY(!read);
            // Refused and absent pictures give the same message, so the caller cannot tell from it
            // whether a file exists.
            QCOMPARE(error.message(), QStringLiteral("Image unavailable"));
        }
    }

    void downloadsAreCapped()
    {
        FakeBackend backend;
        // The body is 5,242,881 bytes, one more than 5 MiB, and must end in a StateError just as
        // the 404 does.
        backend.route("GET", QStringLiteral("/big"), FakeReply::raw(QByteArray(5 * 1024 * 1024 + 1, 'x'), "image/png"));
        backend.route("GET", QStringLiteral("/gone"), FakeReply::empty(404));
        for (const QString &path : {QStringLiteral("/big"), QStringLiteral("/gone")})
            QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(fridgeRosterPictureBytes(backend.url(path))));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentFridgeRosterTest)
#include "parent_fridge_roster_test.moc"
