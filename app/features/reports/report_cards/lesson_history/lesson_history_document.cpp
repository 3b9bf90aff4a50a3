/*
 * Lays out a learner's lesson history as a PDF by running one drawing function twice. The first
 * run only counts the pages, and the second produces the bytes with that total in each footer.
 * Both runs must get the same fonts, time, texts and sessions, because the total holds only while
 * the page breaks fall in the same places.
 */
#include "features/reports/report_cards/lesson_history/lesson_history_document.h"

#include "core/clock.h"
#include "features/reports/report_cards/services/report_pdf_document.h"
#include "kit/shared/print/print_colours.h"

#include <QFontMetricsF>

#include <memory>

namespace {

const QColor kLhdAccent = QColor::fromRgba(PrintColour::historyAccent);
constexpr double kLhdMargin = 32;
constexpr double kLhdHeaderSize = 15;
constexpr double kLhdHeaderGap = 12;
constexpr double kLhdFooterSize = 8;
constexpr double kLhdFooterGap = 12;
const QString kLhdHeader = QStringLiteral("ZENTARO  /  LESSON HISTORY & RESULTS");

// Draws the document once; `pageCount` is the total shown in the footers. With `pagesDrawn` it only
// lays the pages out and counts them.
QByteArray drawLessonHistory(const ReportPdfFonts &fonts, const QDateTime &generatedAt, int pageCount, int *pagesDrawn,
                             const QString &statusLine,
                             const QString &filterLabel, const QList<LessonHistorySession> &sessions,
                             const QString &slug, const QString &name)
{
    const QFont headerFont = fonts.boldFont(kLhdHeaderSize);
    const QFont footerFont = fonts.body(kLhdFooterSize);
    // The measured heights serve twice: for the room kept free of body text and for the rectangles
    // the header and footer are drawn in. A new font size therefore moves both together.
    const double headerHeight = QFontMetricsF(headerFont).height();
    const double footerHeight = QFontMetricsF(footerFont).height();
    // The page callback captures by value, and a captured plain int could not be counted up in its
    // const call operator. Through the shared pointer, every copy of the callback counts the same
    // number.
    auto page = std::make_shared<int>(0);

    ReportPdfPageSetup setup;
    // Passing a place for the count is what selects the counting run, so the two cannot disagree.
    setup.countPagesOnly = pagesDrawn != nullptr;
    setup.margin = kLhdMargin;
    setup.topInset = headerHeight + kLhdHeaderGap;
    setup.bottomInset = footerHeight + kLhdFooterGap;
    setup.pageBackground = [=](QPainter &painter, const QRectF &sheet) {
        // Counted up before anything is drawn, so the first sheet is page 1.
        ++*page;
        const double width = sheet.width() - 2 * kLhdMargin;
        painter.setPen(kLhdAccent);
        painter.setFont(headerFont);
        painter.drawText(QRectF(kLhdMargin, kLhdMargin, width, headerHeight), Qt::AlignLeft | Qt::AlignTop, kLhdHeader);
        painter.setPen(QColor::fromRgba(PrintColour::historyMuted));
        painter.setFont(footerFont);
        // The footer ends one margin above the sheet's lower edge: on a sheet 842 high with a
        // footer 10 high, its top lies at 842 - 32 - 10 = 800.
        const QRectF footer(kLhdMargin, sheet.height() - kLhdMargin - footerHeight, width, footerHeight);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Confidential learner report"));
        // While the total is still unknown it arrives as 0 and the current page stands in, giving
        // "Page 3 / 3". With a total of 7 the same sheet reads "Page 3 / 7".
        painter.drawText(footer, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Page %1 / %2").arg(*page).arg(pageCount > 0 ? pageCount : *page));
    };

    ReportPdfDocument document(fonts, QStringLiteral("Zentaro lesson history"), setup);
    const auto text = [&document](const QString &value, const QFont &font, const QColor &color = report_pdf_colors::kText) {
        document.text(ReportPdfText{value, font, color});
    };

    text(name, fonts.boldFont(22));
    text(QStringLiteral("Learner: ") + slug, fonts.body(9));
    document.space(8);
    // Only a count of exactly 1 reads "session"; 0 and 2 both read "sessions". The status line and
    // the time go in through one call, so a percent sign with a digit in the status line is not
    // taken for the time's placeholder.
    text(QStringLiteral("%1 | %2 %3\n%4\nGenerated: %5")
             .arg(filterLabel)
             .arg(sessions.size())
             .arg(sessions.size() == 1 ? QStringLiteral("session") : QStringLiteral("sessions"))
             .arg(statusLine, lessonTimeLabel(generatedAt.toString(Qt::ISODateWithMs))),
         fonts.body(9));
    document.space(16);

    for (const LessonHistorySession &session : sessions) {
        // Asked for ahead of the title, so that the request covers the whole start of the
        // session's block and not just its table.
        document.keepRoom(150);
        text(session.title(), fonts.boldFont(14), kLhdAccent);
        const QString level = session.level().isEmpty() ? QStringLiteral("Not recorded") : session.level();
        text(QStringLiteral("%1 | %2\n%3 | Level: %4")
                 .arg(session.context(), session.status(), lessonTimeLabel(session.completedAt()), level),
             fonts.body(10));
        text(session.linked() ? QStringLiteral("Session: ") + session.id() : QStringLiteral("Session ID not recorded"),
             fonts.body(8));
        const QString summary = session.summaryResult();
        if (!summary.isEmpty())
            text(summary, fonts.body(9));
        document.space(8);
        const QList<LessonHistoryActivity> activities = session.activities();
        // A session without activities gets a sentence instead of a table that would hold nothing
        // but its column titles.
        if (activities.isEmpty()) {
            text(QStringLiteral("Only the session summary was recorded; activity details are unavailable."), fonts.body(9));
        } else {
            ReportPdfTable table;
            // One ratio for each of the four cells that every row below supplies, in the same
            // order. A column added to the rows needs a ratio here too.
            table.ratios = {2, 3, 3, 3};
            // The column titles are the first row, so three activities make a table of four rows.
            table.rows.append({QStringLiteral("Activity"), QStringLiteral("Result / status"), QStringLiteral("Content"),
                               QStringLiteral("Date & time")});
            for (const LessonHistoryActivity &activity : activities)
                table.rows.append(
                    {lessonActivityLabel(activity.type()), activity.result(), activity.content(), activity.timeLabel()});
            table.fontSize = 8;
            table.paddingX = 6;
            table.paddingY = 6;
            table.borderWidth = 0.4;
            ReportPdfTableLook look;
            look.headerFontSize = 9;
            look.borderColor = QColor::fromRgba(PrintColour::historyBorder);
            look.headerFill = kLhdAccent;
            look.headerTextColor = QColor(Qt::white);
            look.headerAlignment = Qt::AlignHCenter;
            look.stripeFill = QColor::fromRgba(PrintColour::historyStripe);
            document.table(table, look);
        }
        document.space(20);
    }
    text(QStringLiteral("Home/class describes the recorded lesson context. Older records may not contain this "
                        "information. Unscored activities show completion only."),
         fonts.body(8));
    // Read after the closing note, since that text can still start another page.
    if (pagesDrawn)
        *pagesDrawn = document.pageCount();
    return document.finish();
}

} // namespace

QByteArray buildLessonHistoryPdf(const QString &statusLine, const QString &filterLabel,
                                 const QList<LessonHistorySession> &sessions, const QString &slug, const QString &name)
{
    // The fonts and the time are taken once here and handed on, so both drawing runs work with the
    // same values.
    return buildLessonHistoryPdf(ReportPdfFonts::load(ReportPdfFontFiles{}), Clock::nowUtc(), statusLine, filterLabel, sessions,
                                 slug, name);
}

QByteArray buildLessonHistoryPdf(const ReportPdfFonts &fonts, const QDateTime &generatedAt, const QString &statusLine,
                                 const QString &filterLabel, const QList<LessonHistorySession> &sessions, const QString &slug,
                                 const QString &name)
{
    // The first pass counts the pages the footers name.
    int pages = 0;
    // The total is not known yet, hence the 0, and the returned bytes are dropped: only the count
    // is wanted.
    drawLessonHistory(fonts, generatedAt, 0, &pages, statusLine, filterLabel, sessions, slug, name);
    return drawLessonHistory(fonts, generatedAt, pages, nullptr, statusLine, filterLabel, sessions, slug, name);
}
