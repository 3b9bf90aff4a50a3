/*
 * Builds the printable weekly reading roster as PDF bytes from a family's lessons.
 * buildParentFridgeRoster loads the background, starts the optional reads of logo, avatars and
 * badges, waits for them, picks each child's lessons of the week and then hands groups of up to
 * three children to FridgeRosterWriter. A failed optional read leaves a plain substitute or a gap
 * on the page, while a missing background ends the whole build with an exception. The writer
 * shares one document with its helpers: each step measures its text, makes room, draws at the
 * document's cursor and moves the cursor on, so the order of the calls is the order on the page.
 */
#include "screens/parent_schedule/parent_fridge_roster.h"

#include "features/players/identity/player_honours.h"
#include "features/players/identity/player_portrait.h"
#include "features/players/revez/revez_store.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "data/database/progress_rows.h"
#include "features/reports/report_cards/services/report_pdf_document.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "platform/plain_http_client.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Limits the web request itself and also each optional read as a whole, so an avatar's wallet read
// and picture load share one 2-second allowance.
constexpr auto kFridgeOptionalLimit = 2000ms;
constexpr qint64 kFridgeMaxPictureBytes = 5 * 1024 * 1024;
constexpr double kFridgeMarginLeft = 28;
constexpr double kFridgeMarginTop = 28;
constexpr double kFridgeMarginBottom = 25;
// One accent per child of a group, indexed by the child's place in it. The three entries match the
// groups of three made in buildParentFridgeRoster; a larger group would index past the end.
const QColor kFridgeAccents[] = {QColor::fromRgba(ArcadeColour::lilac),
                                 QColor::fromRgba(ArcadeColour::fridgeSecondAccent),
                                 QColor::fromRgba(ArcadeColour::fridgeThirdAccent)};
const QColor kFridgeInk = QColor::fromRgba(ArcadeColour::ink);
const QColor kFridgeMuted = QColor::fromRgba(ArcadeColour::fridgeMuted);
const QColor kFridgeGold = QColor::fromRgba(ArcadeColour::gold);
const QColor kFridgeGridLine = QColor::fromRgba(ArcadeColour::fridgeGridLine);
const QColor kFridgeRowA = QColor::fromRgba(ArcadeColour::fridgeRow);
const QColor kFridgeRowB = QColor::fromRgba(ArcadeColour::fridgeRowAlternate);
const QString kFridgeBackground = QStringLiteral("assets/images/arcade/space_garden.png");

// A logo is either an SVG drawing or a raster picture.
struct RosterLogo
{
    // optionalLogo fills exactly one of the two fields. The header takes the drawing when these
    // bytes are not empty and the raster otherwise; keeping the SVG as bytes lets it be rendered
    // at its final size.
    QByteArray svg;
    QImage raster;
};

// What one child's card and grid column need. Without an avatar the card shows the initial of the
// name, without badges a line of encouragement, and without lessons the column holds dashes. The
// lessons are filled in last, after the optional reads have ended.
struct RosterChild
{
    ParentScheduleStudent student;
    std::optional<QImage> avatar;
    QStringList badges;
    QList<ParentCentreLesson> lessons;
};

bool isWebAddress(const QString &source)
{
    return source.startsWith(QLatin1String("https://")) || source.startsWith(QLatin1String("http://"));
}

// A local picture is read only from the app's own data or cache folder, so that no other file of
// the person's can end up in a document they then share.
std::optional<QString> ownLocalFile(const QString &source)
{
    // Only a whole ".." segment is refused, so "a/../b.png" fails here while "photo..png" goes on.
    // Native separators are turned into slashes first, so that the split sees every segment.
    if (source.isEmpty() || QDir::fromNativeSeparators(source).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    // The canonical path has its symbolic links resolved, so a link inside the app's folder that
    // points elsewhere is judged by its target. It is empty when the file does not exist.
    const QString resolved = QFileInfo(source).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        // The root is made canonical too, or a linked data folder would not match the resolved
        // file. The added slash keeps a sibling out: with root "/data/app", the path
        // "/data/app2/x.png" does not match. An empty root, from a folder that does not exist, is
        // skipped, since otherwise any absolute path would begin with "/".
        const QString root = QFileInfo(QStandardPaths::writableLocation(location)).canonicalFilePath();
        if (!root.isEmpty() && resolved.startsWith(root + QLatin1Char('/')))
            return resolved;
    }
    return std::nullopt;
}

} // namespace

// Reads a picture from one of three places, chosen by the form of the source: an "assets/" name
// from the Qt resources, a web address over HTTP, and anything else as a local file that must pass
// ownLocalFile. A source that cannot be opened or fetched ends in the same StateError, so callers
// need not tell the cases apart.
QCoro::Task<QByteArray> fridgeRosterPictureBytes(QString source)
{
    const StateError unavailable(QStringLiteral("Image unavailable"));
    if (source.startsWith(QLatin1String("assets/"))) {
        QFile file(QStringLiteral(":/") + source);
        if (!file.open(QIODevice::ReadOnly))
            throw unavailable;
        co_return file.readAll();
    }
    if (isWebAddress(source)) {
        PlainHttpClient client;
        HttpRequestOptions request = HttpRequestOptions::plain("GET", source, {});
        request.totalTimeout = kFridgeOptionalLimit;
        request.maxResponseBytes = kFridgeMaxPictureBytes;
        // Every status is accepted here so that the check below decides: 200 gives the picture,
        // and another status such as 204 or 404 becomes "Image unavailable".
        request.validateStatus = [](int) { return true; };
        HttpResponse response;
        try {
            response = co_await client.send(std::move(request));
        } catch (...) {
            // The client is closed on the failing path as well as after a normal answer, before
            // the error goes on to the caller.
            client.close();
            throw unavailable;
        }
        client.close();
        if (response.statusCode != 200)
            throw unavailable;
        co_return response.body;
    }
    const std::optional<QString> path = ownLocalFile(source);
    if (!path)
        throw unavailable;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw unavailable;
    co_return file.readAll();
}

// An SVG may name other files or entities that the renderer would pull in; such a logo is not drawn.
namespace {

// Refuses an SVG that declares an entity or has an href leading out of the document. For example,
// href="#leaf" and href="data:image/png;base64,..." pass, while href="leaf.png", a web address or
// an empty href makes the whole logo fail.
bool svgIsSelfContained(const QString &svg)
{
    if (svg.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive))
        return false;
    // The value may stand in double or single quotes, which gives two capture groups; the loop
    // below takes whichever one matched.
    static const QRegularExpression reference(QStringLiteral("\\b(?:xlink:)?href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (auto it = reference.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString value = (match.hasCaptured(1) ? match.captured(1) : match.captured(2)).trimmed();
        if (!value.startsWith(QLatin1String("data:")) && !value.startsWith(QLatin1Char('#')))
            return false;
    }
    return true;
}

// Turns an address into a drawable logo, or nothing when it is empty, of another kind, late,
// unreadable or not a picture. Unlike an avatar, a logo may not come from a local file: only
// "assets/" names and web addresses are read.
QCoro::Task<std::optional<RosterLogo>> optionalLogo(QString address)
{
    address = address.trimmed();
    if (address.isEmpty() || !(address.startsWith(QLatin1String("assets/")) || isWebAddress(address)))
        co_return std::nullopt;
    QByteArray bytes;
    try {
        bytes = co_await withTimeLimit(fridgeRosterPictureBytes(address), kFridgeOptionalLimit, QStringLiteral("fridge roster logo"));
    } catch (...) {
        co_return std::nullopt;
    }
    // The kind is judged by the content and not by a file extension. Leading white space is
    // removed first, because the test looks at the very start of the text; the raster path further
    // down still decodes the untouched bytes.
    QString text = QString::fromUtf8(bytes);
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    if (text.startsWith(QLatin1String("<svg")) || (text.startsWith(QLatin1String("<?xml")) && text.contains(QLatin1String("<svg")))) {
        const QByteArray svg = text.toUtf8();
        // The order matters: the reference check runs before a renderer is built, so a refused
        // drawing is not parsed by QSvgRenderer at all.
        if (!svgIsSelfContained(text) || !QSvgRenderer(svg).isValid())
            co_return std::nullopt;
        co_return RosterLogo{svg, {}};
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return std::nullopt;
    co_return RosterLogo{{}, image};
}

// Loads the picture the child currently wears. The avatar of the student record is the starting
// choice, and an equipped avatar with a non-blank asset path replaces it. Throws when the chosen
// picture cannot be read or decoded; optionalAvatar turns that into no picture.
QCoro::Task<QImage> loadRosterAvatar(ParentScheduleStudent student)
{
    QString source = resolveStudentAvatarAsset(student.avatar.isEmpty() ? std::nullopt : std::optional(student.avatar));
    try {
        // A failure here is swallowed on purpose of the fallback: source still holds the student
        // record's avatar, so an unreadable wallet costs the equipped picture but not the
        // portrait.
        const RevezWallet wallet = co_await RevezStore(student.linkedStudentId).readAppearance();
        const ArcadeCosmetic equipped = wallet.selected(CosmeticKind::avatar);
        if (equipped.assetPath && !equipped.assetPath->trimmed().isEmpty())
            source = equipped.assetPath->trimmed();
    } catch (...) {
    }
    const QImage image = QImage::fromData(co_await fridgeRosterPictureBytes(source));
    if (image.isNull())
        throw StateError(QStringLiteral("Image unavailable"));
    co_return image;
}

QCoro::Task<std::optional<QImage>> optionalAvatar(ParentScheduleStudent student)
{
    try {
        co_return co_await withTimeLimit(loadRosterAvatar(student), kFridgeOptionalLimit, QStringLiteral("fridge roster avatar"));
    } catch (...) {
        co_return std::nullopt;
    }
}

// Gives the titles of the earned badges in catalogue order, not in the order they were earned.
// Codes without a catalogue entry are left out. A failed or late read leaves the set empty, so the
// child's card looks the same as that of a child with no badges yet.
QCoro::Task<QStringList> earnedBadges(QString linkedStudentId)
{
    QSet<QString> codes;
    try {
        codes = co_await withTimeLimit(ProgressRows::getAchievementCodes(linkedStudentId), kFridgeOptionalLimit,
                                       QStringLiteral("fridge roster achievements"));
    } catch (...) {
    }
    QStringList titles;
    for (const PlayerBadge &badge : PlayerBadge::catalogue()) {
        if (codes.contains(badge.code))
            titles << badge.title;
    }
    co_return titles;
}


// Takes Qt's day numbers, 1 for Monday to 7 for Sunday. Other values, such as the 0 of an invalid
// date, would read outside the table; the grid passes only numbers from its own list of days.
QString dayName(int weekday)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(names[weekday - 1]);
}

// Draws the image centred and clipped to the circle. The image must not be null, as its sides are
// divisors. A 200 by 100 picture in a 40 by 40 circle gets the larger of 0.2 and 0.4, is drawn at
// 80 by 40, and loses 20 on the left and right. The save and restore keep the clip from cutting
// off what is drawn next.
void drawRoundPicture(QPainter &painter, const QRectF &circle, const QImage &image)
{
    painter.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    // Covering: the shorter side fills the circle.
    const double scale = std::max(circle.width() / image.width(), circle.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    painter.drawImage(QRectF(circle.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    painter.restore();
}

// Lays out and draws the roster for one group of children at a time on a document that the caller
// owns.
class FridgeRosterWriter
{
public:
    FridgeRosterWriter(ReportPdfDocument &doc, const ParentScheduleBranding &branding, const QString &centreName,
                       const std::optional<RosterLogo> &logo)
        : m_doc(doc), m_fonts(doc.fonts()), m_branding(branding), m_centreName(centreName), m_logo(logo)
    {
    }

    // Draws one group from header to footer. It expects at most three children and a fresh page,
    // since the header draws at the cursor without asking for room. An empty list is allowed: the
    // cards are skipped and the grid shows a column of dashes.
    void group(const QList<RosterChild> &children)
    {
        // Monday to Friday have a row even without lessons; a weekend day gets one only if a child
        // of this group has a lesson on it. Lessons on Sunday alone give 1, 2, 3, 4, 5, 7: six
        // rows, so roomy is false and the tighter gaps and smaller title apply. The list stays in
        // ascending order because 6 is tried before 7.
        QList<int> days{1, 2, 3, 4, 5};
        for (int weekend : {6, 7}) {
            for (const RosterChild &child : children) {
                if (std::any_of(child.lessons.cbegin(), child.lessons.cend(),
                                [weekend](const ParentCentreLesson &l) { return l.day.dayOfWeek() == weekend; })) {
                    days << weekend;
                    break;
                }
            }
        }
        const bool roomy = days.size() <= 5;
        const double gap = roomy ? 20 : 12;
        header();
        m_doc.advance(gap);
        line(QStringLiteral("Our reading week"), m_fonts.displayFont(roomy ? 40 : 34), kFridgeGold);
        m_doc.advance(3);
        line(QStringLiteral("Little readers. Big adventures. Every single week."), m_fonts.body(12), kFridgeMuted);
        m_doc.advance(gap);
        if (!children.isEmpty())
            cards(children);
        m_doc.advance(gap);
        line(QStringLiteral("OUR WEEKLY MISSIONS"), m_fonts.boldFont(10), kFridgeGold);
        m_doc.advance(9);
        grid(children, days, roomy);
        m_doc.space(18);
        footer();
    }

private:
    double width() const { return m_doc.contentWidth(); }
    double left() const { return kFridgeMarginLeft; }

    // Only measures and lays out the text; the caller draws the result. That lets heights be
    // summed and room be made before anything reaches the page.
    ReportPdfTextBlock block(const QString &text, const QFont &font, const QColor &colour, double width,
                             Qt::Alignment align = Qt::AlignLeft) const
    {
        ReportPdfText item{text, font, colour};
        item.alignment = align;
        return m_doc.layoutText(item, width);
    }

    void line(const QString &text, const QFont &font, const QColor &colour, Qt::Alignment align = Qt::AlignLeft)
    {
        const ReportPdfTextBlock text_ = block(text, font, colour, width(), align);
        // Room is made before the painter and cursor are used, because making room may move the
        // drawing to a new page.
        m_doc.keepRoom(text_.height());
        text_.draw(m_doc.painter(), QPointF(left(), m_doc.cursor()));
        m_doc.advance(text_.height());
    }

    void header()
    {
        QPainter &painter = m_doc.painter();
        const double top = m_doc.cursor();
        double x = left();
        const ReportPdfTextBlock motto = block(QStringLiteral("LEARN. PLAY. GROW."), m_fonts.body(8), kFridgeMuted, width());
        // The motto's own width, plus 2 points of slack, is set aside on the right. The names get
        // what remains after the logo's 54 and its gap of 12, the motto, and a gap of 8.
        const double mottoWidth = m_doc.textWidth(QStringLiteral("LEARN. PLAY. GROW."), m_fonts.body(8)) + 2;
        double textHeight = 0;
        const double columnWidth = width() - (m_logo ? 66 : 0) - mottoWidth - 8;
        std::optional<ReportPdfTextBlock> brand;
        if (!m_branding.name.isEmpty()) {
            brand = block(m_branding.name, m_fonts.displayFont(14), kFridgeGold, columnWidth);
            textHeight += brand->height();
        }
        const ReportPdfTextBlock centre = block(m_centreName, m_fonts.displayFont(20), Qt::white, columnWidth);
        textHeight += centre.height();
        // The taller of logo and names sets the header's height, and logo, names and motto are
        // each centred in it. With names 40 high beside a logo, the height is 54 and the names
        // start 7 below the top.
        const double height = std::max(m_logo ? 54.0 : 0.0, textHeight);
        if (m_logo) {
            const QRectF circle(x, top + (height - 54) / 2, 54, 54);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(circle);
            // The logo sits 7 inside the white disc, so its clip circle is 40 wide. Both kinds are
            // fitted whole, with their proportions kept, unlike the avatars, which are scaled to
            // cover.
            const QRectF inner = circle.adjusted(7, 7, -7, -7);
            painter.save();
            QPainterPath clip;
            clip.addEllipse(inner);
            painter.setClipPath(clip);
            if (!m_logo->svg.isEmpty()) {
                QSvgRenderer renderer(m_logo->svg);
                renderer.setAspectRatioMode(Qt::KeepAspectRatio);
                renderer.render(&painter, inner);
            } else {
                const QSizeF fitted = QSizeF(m_logo->raster.size()).scaled(inner.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_logo->raster);
            }
            painter.restore();
            x += 54 + 12;
        }
        double y = top + (height - textHeight) / 2;
        if (brand) {
            brand->draw(painter, QPointF(x, y));
            y += brand->height();
        }
        centre.draw(painter, QPointF(x, y));
        motto.draw(painter, QPointF(left() + width() - mottoWidth, top + (height - motto.height()) / 2));
        m_doc.advance(height);
    }

    // Works in two passes: first every card is measured, then all are drawn side by side at the
    // height of the tallest. The list must not be empty, as its size is a divisor. With a width of
    // 540 and three children, each card is (540 - 20) / 3, about 173, wide.
    void cards(const QList<RosterChild> &children)
    {
        const double cardWidth = (width() - 10 * (children.size() - 1)) / children.size();
        const double inner = cardWidth - 24;
        struct Laid
        {
            ReportPdfTextBlock name;
            ReportPdfTextBlock heading;
            std::optional<ReportPdfTextBlock> none;
            QList<std::pair<QRectF, QString>> chips;
            double height = 0;
        };
        std::vector<Laid> laid;
        double tallest = 0;
        for (const RosterChild &child : children) {
            Laid card;
            const QColor accent = kFridgeAccents[laid.size()];
            // The name's width leaves out the 46-point portrait ring and the gap of 9 beside it.
            card.name = block(child.student.name, m_fonts.boldFont(17), accent, inner - 46 - 9);
            card.heading = block(QStringLiteral("MY ACHIEVEMENTS"), m_fonts.boldFont(8), kFridgeGold, inner);
            double body = 0;
            if (child.badges.isEmpty()) {
                card.none = block(QStringLiteral("My next adventure starts here!"), m_fonts.body(9), kFridgeMuted, inner);
                body = card.none->height();
            } else {
                double cx = 0;
                double cy = 0;
                const double chipHeight = block(QStringLiteral("X"), m_fonts.boldFont(8), kFridgeInk, inner).height() + 8;
                for (const QString &title : child.badges) {
                    const double w = std::min(inner, m_doc.textWidth(title, m_fonts.boldFont(8)) + 12);
                    // Chips flow from left to right and wrap when the next one would pass the
                    // inner width. With 150 available and chips of 60, 70 and 50, the first two
                    // start at 0 and 64; the third would end at 188, so it starts a new line. The
                    // test for cx > 0 keeps a chip at the start of a line where it is, even when
                    // it takes the full width.
                    if (cx > 0 && cx + w > inner) {
                        cx = 0;
                        cy += chipHeight + 4;
                    }
                    card.chips.append({QRectF(cx, cy, w, chipHeight), title});
                    cx += w + 4;
                }
                body = cy + chipHeight;
            }
            // This sum must match the steps of the drawing pass below: padding 12, the portrait
            // row, 10, the heading, 6, the body, padding 12. A change in only one of the two
            // places makes the content and the box disagree.
            card.height = 12 + std::max(46.0, card.name.height()) + 10 + card.heading.height() + 6 + body + 12;
            tallest = std::max(tallest, card.height);
            laid.push_back(std::move(card));
        }
        // Asked for once with the tallest card, before the top is read, so that all cards of the
        // group stand on the same page and line.
        m_doc.keepRoom(tallest);
        QPainter &painter = m_doc.painter();
        const double top = m_doc.cursor();
        for (qsizetype i = 0; i < children.size(); ++i) {
            const RosterChild &child = children.at(i);
            const Laid &card = laid[size_t(i)];
            const QColor accent = kFridgeAccents[i];
            const double x = left() + i * (cardWidth + 10);
            m_doc.drawBox(QRectF(x, top, cardWidth, tallest), kFridgeInk, accent, 16, 1);
            const double rowHeight = std::max(46.0, card.name.height());
            const QRectF ring(x + 12, top + 12 + (rowHeight - 46) / 2, 46, 46);
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(ring);
            const QRectF picture = ring.adjusted(3, 3, -3, -3);
            if (child.avatar) {
                drawRoundPicture(painter, picture, *child.avatar);
            } else {
                const QString initial = child.student.name.isEmpty() ? QStringLiteral("?") : child.student.name.left(1);
                const ReportPdfTextBlock letter = block(initial, m_fonts.boldFont(24), kFridgeInk, picture.width(), Qt::AlignHCenter);
                letter.draw(painter, QPointF(picture.left(), picture.center().y() - letter.height() / 2));
            }
            card.name.draw(painter, QPointF(x + 12 + 46 + 9, top + 12 + (rowHeight - card.name.height()) / 2));
            double y = top + 12 + rowHeight + 10;
            card.heading.draw(painter, QPointF(x + 12, y));
            y += card.heading.height() + 6;
            if (card.none) {
                card.none->draw(painter, QPointF(x + 12, y));
            } else {
                for (const auto &[box, title] : card.chips) {
                    // The chip boxes were measured from the body's own corner and are moved into
                    // place here. The text is inset by 6 and 4, the halves of the 12 and 8 added
                    // to the chip's width and height when it was measured.
                    const QRectF placed = box.translated(x + 12, y);
                    m_doc.drawBox(placed, accent, accent, 7, 0);
                    block(title, m_fonts.boldFont(8), kFridgeInk, placed.width() - 12).draw(painter, placed.topLeft() + QPointF(6, 4));
                }
            }
        }
        m_doc.advance(tallest);
    }

    // One measured grid cell: its text blocks, each with its distance from the row's top, and the
    // height it needs with its insets.
    struct Cell
    {
        std::vector<std::pair<ReportPdfTextBlock, double>> blocks;
        double height = 0;
        double insetX = 0;
    };

    // Lists the texts of one child's day: each lesson gives its slot and, when there is one, the
    // place beneath it. A home lesson shows "At home" whatever its teaching space. The lessons
    // come already sorted, so their order is kept. The result is not empty, as a free day gives a
    // dash.
    QList<ReportPdfText> lessonItems(const RosterChild &child, int weekday, double slotSize, const QColor &accent) const
    {
        QList<ReportPdfText> items;
        for (const ParentCentreLesson &lesson : child.lessons) {
            if (lesson.day.dayOfWeek() != weekday)
                continue;
            items.append({lesson.slot, m_fonts.boldFont(slotSize), accent});
            const QString under = lesson.target.toLower() == QLatin1String("home") ? QStringLiteral("At home") : lesson.teachingSpaceName;
            if (!under.isEmpty())
                items.append({under, m_fonts.body(8), kFridgeMuted});
            // The gap goes after the lesson's last text, which is the place or, without one, the
            // slot itself, so a slot and its place stay together.
            items.back().spaceAfter = 3;
        }
        if (items.isEmpty())
            items.append({QStringLiteral("—"), m_fonts.body(11), kFridgeMuted});
        return items;
    }

    // The children's columns at their natural widths (their widest text and its insets), shared
    // out in that proportion over the width the day column leaves, so the grid spans the page.
    std::vector<double> columnWidths(const std::vector<std::vector<QList<ReportPdfText>>> &columns,
                                     const std::vector<double> &insets, double dayWidth) const
    {
        const double available = std::max(0.0, width() - dayWidth);
        std::vector<double> natural;
        double total = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            double widest = 0;
            for (const QList<ReportPdfText> &cell : columns[c]) {
                for (const ReportPdfText &item : cell)
                    widest = std::max(widest, m_doc.textWidth(item.text, item.font));
            }
            // For example, natural widths of 100, 50 and 50 share 400 points as 200, 100 and 100.
            // When the texts need more than there is, the same formula shrinks the columns: 300
            // and 300 become 200 each. If nothing has a width, the columns are made equal.
            natural.push_back(widest + 2 * insets[c]);
            total += natural.back();
        }
        // The day column comes first, so the column of child c is widths[c + 1]; grid and drawRow
        // rely on this.
        std::vector<double> widths{dayWidth};
        for (const double w : natural)
            widths.push_back(total > 0 ? available * w / total : available / double(natural.size()));
        return widths;
    }

    // Builds the texts of all columns first, since the widths depend on every cell, and only then
    // lays out and draws the rows one by one.
    void grid(const QList<RosterChild> &children, const QList<int> &days, bool roomy)
    {
        const double dayWidth = 83;
        const double slotSize = children.size() >= 3 ? 12 : 15;
        const double inset = roomy ? 11 : 8;
        // Column by column: the heading's text first, then one cell per day row.
        std::vector<std::vector<QList<ReportPdfText>>> columns;
        if (children.isEmpty()) {
            columns.push_back({{{QStringLiteral("LESSONS"), m_fonts.body(11), Qt::white}}});
            for (qsizetype d = 0; d < days.size(); ++d)
                columns.back().push_back({{QStringLiteral("—"), m_fonts.body(11), Qt::white}});
        } else {
            for (qsizetype i = 0; i < children.size(); ++i) {
                columns.push_back({{{children.at(i).student.name, m_fonts.boldFont(12), kFridgeAccents[i]}}});
                for (int weekday : days)
                    columns.back().push_back(lessonItems(children.at(i), weekday, slotSize, kFridgeAccents[i]));
            }
        }
        // Heading cells are inset by 10 and lesson cells by 11 or 8, so the larger value is used
        // for the natural widths and covers both.
        std::vector<double> insets(columns.size(), std::max(10.0, inset));
        const std::vector<double> widths = columnWidths(columns, insets, dayWidth);

        std::vector<Cell> heading;
        heading.push_back(cellOf({{QStringLiteral("DAY"), m_fonts.boldFont(10), kFridgeMuted}}, dayWidth, 10, 10));
        for (size_t c = 0; c < columns.size(); ++c)
            heading.push_back(cellOf(columns[c].front(), widths[c + 1], 10, 10));
        bool headingDrawn = false;
        for (qsizetype d = 0; d < days.size(); ++d) {
            const int weekday = days.at(d);
            std::vector<Cell> row;
            row.push_back(cellOf({{dayName(weekday), m_fonts.boldFont(11), Qt::white}}, dayWidth, 10, roomy ? 16 : 9));
            // Index 0 of a column is its heading, so the cell for day d is at d + 1.
            for (size_t c = 0; c < columns.size(); ++c)
                row.push_back(cellOf(columns[c][size_t(d) + 1], widths[c + 1], inset, inset));
            const double rowHeight = heightOf(row);
            // The heading is drawn before the first row and again whenever a row no longer fits,
            // so each page of the grid names its columns. With a heading of 35, a row of 50 and 70
            // points left, the first row asks for 85, and the heading is not left alone at the
            // bottom of a page.
            if (!headingDrawn || m_doc.room() < rowHeight) {
                if (headingDrawn || m_doc.room() < heightOf(heading) + rowHeight)
                    m_doc.keepRoom(heightOf(heading) + rowHeight);
                drawRow(heading, kFridgeInk, widths);
                headingDrawn = true;
            }
            // The shade follows the weekday and not the row's position, so a day looks the same on
            // every page, whichever weekend rows are there.
            drawRow(row, (weekday % 2 == 1) ? kFridgeRowA : kFridgeRowB, widths);
        }
    }

    // Stacks the items from top to bottom at the column's width less both insets. With an inset of
    // 11, a slot 18 high and a place 10 high with 3 after it, the blocks start at 11 and 29 and
    // the cell is 42 + 11 = 53 high.
    Cell cellOf(const QList<ReportPdfText> &items, double columnWidth, double insetX, double insetY) const
    {
        Cell cell;
        cell.insetX = insetX;
        double y = insetY;
        for (const ReportPdfText &item : items) {
            ReportPdfTextBlock text = m_doc.layoutText(item, columnWidth - 2 * insetX);
            const double h = text.height();
            cell.blocks.emplace_back(std::move(text), y);
            y += h + item.spaceAfter;
        }
        cell.height = y + insetY;
        return cell;
    }

    static double heightOf(const std::vector<Cell> &row)
    {
        double h = 0;
        for (const Cell &cell : row)
            h = std::max(h, cell.height);
        return h;
    }

    // Draws one row at the cursor and moves past it. It makes no room itself, so the caller must
    // have checked that the row fits, and widths needs an entry for each cell.
    void drawRow(const std::vector<Cell> &row, const QColor &fill, const std::vector<double> &widths)
    {
        const double h = heightOf(row);
        QPainter &painter = m_doc.painter();
        const double top = m_doc.cursor();
        painter.setPen(QPen(kFridgeGridLine, 0.5));
        painter.setBrush(fill);
        painter.drawRect(QRectF(left(), top, width(), h));
        double x = left();
        for (size_t i = 0; i < row.size(); ++i) {
            const double w = widths[i];
            if (i > 0) {
                // The pen is set again for every divider because the text of the cell before it
                // has been drawn in between.
                painter.setPen(QPen(kFridgeGridLine, 0.5));
                painter.drawLine(QPointF(x, top), QPointF(x, top + h));
            }
            for (const auto &[text, y] : row[i].blocks)
                text.draw(painter, QPointF(x + row[i].insetX, top + y));
            x += w;
        }
        m_doc.advance(h);
    }

    // Closes the group with the centre's contact panel and two centred lines. Empty address,
    // phone, email and website fields are left out; with only a phone number, the contact line has
    // no separator.
    void footer()
    {
        QList<ReportPdfText> items{{m_centreName, m_fonts.displayFont(16), kFridgeGold}};
        if (!m_branding.address.isEmpty()) {
            items.append({m_branding.address, m_fonts.body(9), Qt::white});
            items.back().spaceBefore = 5;
        }
        QStringList contact;
        for (const QString &part : {m_branding.phone, m_branding.email}) {
            if (!part.isEmpty())
                contact << part;
        }
        if (!contact.isEmpty()) {
            items.append({contact.join(QStringLiteral("  |  ")), m_fonts.body(9), Qt::white});
            items.back().spaceBefore = 5;
        }
        if (!m_branding.website.isEmpty()) {
            items.append({m_branding.website, m_fonts.body(9), kFridgeMuted});
            items.back().spaceBefore = 4;
        }
        m_doc.panel(ReportPdfPanel{items, kFridgeInk, kFridgeGold, 14, 14});
        const ReportPdfTextBlock cheer = block(QStringLiteral("Ready, set, read!"), m_fonts.displayFont(23), kFridgeGold, width(), Qt::AlignHCenter);
        const ReportPdfTextBlock note = block(QStringLiteral("Weekly routine · Check with your centre for holidays and timetable changes."),
                                              m_fonts.body(8), kFridgeMuted, width(), Qt::AlignHCenter);
        // Room for both lines and their gaps is requested at once, so the cheer and the note stay
        // on one page.
        m_doc.keepRoom(12 + cheer.height() + 5 + note.height());
        m_doc.space(12);
        cheer.draw(m_doc.painter(), QPointF(left(), m_doc.cursor()));
        m_doc.advance(cheer.height() + 5);
        note.draw(m_doc.painter(), QPointF(left(), m_doc.cursor()));
        m_doc.advance(note.height());
    }

    // The document, the branding and the logo are held by reference, so they must outlive the
    // writer; in buildParentFridgeRoster they live in the same coroutine.
    ReportPdfDocument &m_doc;
    ReportPdfFonts m_fonts;
    const ParentScheduleBranding &m_branding;
    QString m_centreName;
    const std::optional<RosterLogo> &m_logo;
};

} // namespace

// Keeps the lessons of the seven days from weekStart, sorted by day and slot, without cancelled or
// removed ones. The end is exclusive: a lesson on weekStart plus 7 belongs to the next week.
QList<ParentCentreLesson> fridgeLessonsForWeek(const QList<ParentCentreLesson> &lessons, const QDate &weekStart)
{
    static const QSet<QString> dropped{QStringLiteral("cancelled"), QStringLiteral("canceled"), QStringLiteral("removed")};
    const QDate weekEnd = weekStart.addDays(7);
    QList<ParentCentreLesson> kept;
    QSet<QString> seen;
    for (const ParentCentreLesson &lesson : lessons) {
        if (dropped.contains(lesson.status.toLower()) || lesson.day < weekStart || lesson.day >= weekEnd)
            continue;
        // Two lessons with the same weekday, slot, teaching space and class session count as one,
        // and the first in the list wins. The weekday is enough for the key because the range
        // holds each weekday once. A cancelled copy is skipped before this point, so it cannot
        // hide an active one.
        const QString key = QStringList{QString::number(lesson.day.dayOfWeek()), lesson.slot, lesson.teachingSpaceSlug,
                                        lesson.classSessionSlug}
                                .join(QLatin1Char('|'));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept << lesson;
    }
    // "9:00" pads to "09:00" so that it sorts before "10:00".
    std::stable_sort(kept.begin(), kept.end(), [](const ParentCentreLesson &a, const ParentCentreLesson &b) {
        if (a.day.dayOfWeek() != b.day.dayOfWeek())
            return a.day.dayOfWeek() < b.day.dayOfWeek();
        return a.slot.rightJustified(5, QLatin1Char('0')) < b.slot.rightJustified(5, QLatin1Char('0'));
    });
    return kept;
}

namespace {
// The part of `picture` that covers a sheet of `sheet` points (scaled to cover, centred), resampled
// smoothly to the pixels it takes at print resolution: a printer never enlarges a small picture
// into blocks, whatever the picture's own size.
QImage sheetBackground(const QImage &picture, const QSizeF &sheet)
{
    constexpr double kPrintPpi = 150;
    const QSize pixels(int(std::ceil(sheet.width() / 72 * kPrintPpi)), int(std::ceil(sheet.height() / 72 * kPrintPpi)));
    // The larger ratio makes the picture cover the sheet, and dividing by it gives the visible
    // part in picture pixels. A 1000 by 1000 picture on a sheet of 595.28 by 841.89 has a scale of
    // 0.84189, so about 707 by 1000 pixels are kept, starting near x = 146. The target is 1241 by
    // 1754 pixels.
    const double scale = std::max(sheet.width() / picture.width(), sheet.height() / picture.height());
    const QSizeF shown(sheet.width() / scale, sheet.height() / scale);
    const QRect crop(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2).toPoint(),
                     shown.toSize());
    // Rounding may push the crop a pixel past the edge, where copy would add blank pixels, so it
    // is cut to the picture. The crop already has the sheet's proportions to within rounding,
    // which is why the aspect ratio can be ignored.
    return picture.copy(crop.intersected(picture.rect()))
        .convertToFormat(QImage::Format_RGB32)
        .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

QCoro::Task<QByteArray> buildParentFridgeRoster(ParentScheduleBranding branding, QString centreName,
                                                QHash<QString, QList<ParentCentreLesson>> lessonsByStudent,
                                                QList<ParentScheduleStudent> students, QDate weekStart)
{
    const ReportPdfFonts fonts = ReportPdfFonts::load(ReportPdfFontFiles{});
    // The background is required, so this is checked before any optional read is started.
    const QImage picture = StoreAssetImage::decodeAsset(kFridgeBackground, 0);
    if (picture.isNull())
        throw AppException(QStringLiteral("Unable to load image asset: \"%1\".").arg(kFridgeBackground));
    const QImage background = sheetBackground(picture, QSizeF(595.28, 841.89));

    // The optional reads all start now and run together, each under its own limit.
    QCoro::Task<std::optional<RosterLogo>> logoTask = optionalLogo(branding.logoUrl);
    std::vector<QCoro::Task<std::optional<QImage>>> avatarTasks;
    std::vector<QCoro::Task<QStringList>> badgeTasks;
    for (const ParentScheduleStudent &student : std::as_const(students)) {
        avatarTasks.push_back(optionalAvatar(student));
        badgeTasks.push_back(earnedBadges(student.linkedStudentId));
    }
    QList<RosterChild> children;
    for (qsizetype i = 0; i < students.size(); ++i) {
        // Each task is moved out and awaited once, in the students' order, so pictures and badges
        // stay with their child. As the reads are already running, waiting in turn costs about as
        // long as the slowest and not the sum of all.
        RosterChild child{students.at(i), co_await std::move(avatarTasks[size_t(i)]), co_await std::move(badgeTasks[size_t(i)]), {}};
        children << child;
    }
    const std::optional<RosterLogo> logo = co_await std::move(logoTask);
    // A child without an entry in the map gets an empty list and so a column of dashes.
    for (RosterChild &child : children)
        child.lessons = fridgeLessonsForWeek(lessonsByStudent.value(child.student.linkedStudentId), weekStart);

    ReportPdfPageSetup setup;
    // The insets correct the common margin of 28 for each edge: 28 + 0 = 28 at the top and 28 - 3
    // = 25 at the bottom.
    setup.margin = kFridgeMarginLeft;
    setup.topInset = kFridgeMarginTop - kFridgeMarginLeft;
    setup.bottomInset = kFridgeMarginBottom - kFridgeMarginLeft;
    setup.author = centreName;
    // The callback holds its own copy of the image. The picture goes down first and the dark, 28
    // percent opaque layer over it, so the texts drawn later stand on a dimmer background.
    setup.pageBackground = [background](QPainter &painter, const QRectF &page) {
        painter.drawImage(page, background);
        painter.fillRect(page, QColor::fromRgbF(0.07f, 0.06f, 0.16f, 0.28f));
    };
    ReportPdfDocument doc(fonts, QStringLiteral("Our reading week"), setup);
    FridgeRosterWriter writer(doc, branding, centreName, logo);
    // Rounds up to whole groups of three: 3 children give 1 group, 4 give 2 and 7 give 3. With no
    // children, the minimum of 1 still gives a page with an empty timetable.
    const qsizetype groups = std::max<qsizetype>(1, (children.size() + 2) / 3);
    for (qsizetype g = 0; g < groups; ++g) {
        // The first group uses the page the document opens with; each later one starts its own,
        // which its header relies on.
        if (g > 0)
            doc.newPage();
        writer.group(children.mid(g * 3, 3));
    }
    co_return doc.finish();
}
