#include "centre_look_screens.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/affiliated/institution_dashboard/roster/roster_card.h"
#include "features/affiliated/institution_dashboard/views/institution_dashboard_header.h"
#include "features/affiliated/institution_dashboard/views/institution_students_panel.h"
#include "features/shared/dashboard/dashboard_view_mode_controller.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "ui/colour_contrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// One text as drawn: where it sits in the window's picture and the least contrast it needs.
struct ShownText
{
    QString text;
    QString widget;
    QRect box;
    double minimum = 4.5;
};

bool hasWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Large text (bold from 18 px, any weight from 24 px) and placeholders need 3 : 1, the rest 4.5 : 1.
double minimumFor(const QFont &font, bool placeholder)
{
    const int pixels = QFontInfo(font).pixelSize();
    const bool large = pixels >= 24 || (pixels >= 18 && font.weight() >= QFont::DemiBold);
    return placeholder || large ? 3.0 : 4.5;
}

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *at = widget; at && path.size() < 3; at = at->parentWidget())
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    return path.join(u'/');
}

// The box of `text` laid out in `area` of `widget`, in window coordinates; empty unless all of it is
// on screen. A text cut by the edge of a scrolled view is measured at another scroll step: cut, its
// box and the ring around it would take in whatever is drawn beyond that edge.
QRect placedText(const QWidget *widget, const QWidget *window, const QRect &area, int flags, const QString &text)
{
    const QRect inWidget = QFontMetrics(widget->font()).boundingRect(area, flags, text).intersected(area);
    if (inWidget.isEmpty() || !QRegion(inWidget).subtracted(widget->visibleRegion()).isEmpty())
        return {};
    return QRect(widget->mapTo(window, inWidget.topLeft()), inWidget.size());
}

// Every label, button text, tick box text and empty field's placeholder shown under `root`.
QList<ShownText> shownTexts(QWidget *root, QWidget *window)
{
    QList<ShownText> found;
    const auto add = [&](QWidget *widget, const QString &text, const QRect &area, int flags, bool placeholder) {
        // A control that cannot be used needs no contrast.
        if (!widget->isVisible() || !widget->isEnabled() || !hasWords(text))
            return;
        const QRect box = placedText(widget, window, area, flags, text);
        if (!box.isEmpty())
            found.append({text, describe(widget), box, minimumFor(widget->font(), placeholder)});
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        QString text = label->text();
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        add(label, text, label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin()),
            flags, false);
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            add(box, text, area, Qt::AlignLeft | Qt::AlignVCenter, false);
        } else if (qobject_cast<QPushButton *>(button)) {
            add(button, text, button->rect(), Qt::AlignCenter, false);
        } else if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->toolButtonStyle() != Qt::ToolButtonIconOnly) {
            add(tool, text, tool->rect(), Qt::AlignCenter, false);
        }
    }
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->text().isEmpty())
            continue;
        const QMargins margins = field->textMargins();
        const QRect area = field->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
        add(field, field->placeholderText(), area, int(field->alignment()), true);
    }
    return found;
}

// What lies behind a text: the median colour of a ring a few pixels outside its box.
QColor backdropAround(const QImage &image, const QRect &box)
{
    QList<int> reds, greens, blues;
    const QRect outer = box.adjusted(-4, -3, 4, 3).intersected(image.rect());
    const QRect inner = box.adjusted(-1, -1, 1, 1);
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            reds.append(qRed(pixel));
            greens.append(qGreen(pixel));
            blues.append(qBlue(pixel));
        }
    }
    const auto median = [](QList<int> &values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.at(values.size() / 2);
    };
    if (reds.isEmpty())
        return Qt::black;
    return QColor(median(reds), median(greens), median(blues));
}

// The contrast of a drawn text with what lies behind it: that of its pixel farthest from the backdrop.
double drawnContrast(const QImage &image, const QRect &box)
{
    const QColor ground = backdropAround(image, box);
    double best = 1;
    const QRect inside = box.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor(image.pixel(x, y)), ground));
    }
    return best;
}

// The window's picture once it has settled: what queued work and running animations still change
// (values set a turn later, fades, a scroll) is drawn before anything is measured, however slowly
// the machine runs.
QImage settledPicture(QWidget *window)
{
    QImage previous;
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (image == previous)
            return image;
        previous = std::move(image);
        QTest::qWait(20);
    }
    return previous;
}

// The texts under `root` whose contrast falls below their minimum, one line each.
QStringList faintTexts(QWidget *root, QWidget *window, const QString &tag, int &measured)
{
    const QImage image = settledPicture(window);
    if (const QString folder = qEnvironmentVariable("KESTROVA_CONTRAST_SHOTS"); !folder.isEmpty())
        image.save(QStringLiteral("%1/%2.png").arg(folder, QString(tag).replace(u' ', u'_')));
    QStringList faint;
    for (const ShownText &shown : shownTexts(root, window)) {
        ++measured;
        const double ratio = drawnContrast(image, shown.box);
        if (qEnvironmentVariableIsSet("KESTROVA_CONTRAST_TABLE"))
            qInfo().noquote() << QStringLiteral("%1 | %2 | %3 | %4").arg(tag, shown.text.simplified().left(40)).arg(ratio, 0, 'f', 2).arg(shown.minimum);
        if (ratio < shown.minimum)
            faint.append(QStringLiteral("\"%1\" (%2): %3 : 1, needs %4")
                             .arg(shown.text.simplified().left(48), shown.widget)
                             .arg(ratio, 0, 'f', 2)
                             .arg(shown.minimum));
    }
    return faint;
}

// The faint texts of `roots`, with `scroll` moved half a screen at a time from top to bottom, so
// every text is measured where it is shown.
QStringList faintTextsScrolled(QScrollArea *scroll, const QList<QWidget *> &roots, QWidget *window, const QString &tag)
{
    QStringList faint;
    int measured = 0;
    QScrollBar *bar = scroll->verticalScrollBar();
    for (int at = 0;; at += scroll->viewport()->height() / 2) {
        bar->setValue(at);
        for (QWidget *root : roots)
            faint += faintTexts(root, window, QStringLiteral("%1 %2").arg(tag).arg(bar->value()), measured);
        if (bar->value() >= bar->maximum())
            break;
    }
    faint.removeDuplicates();
    if (measured == 0)
        faint.append(QStringLiteral("no text was measured"));
    // QtTest cuts long messages: each one is logged on its own line.
    for (const QString &line : std::as_const(faint))
        qWarning().noquote() << "too faint:" << line;
    return faint;
}
} // namespace

// Every text on the centre dashboard's tabs and on a learner's dashboard can be read in both looks:
// the picture each screen draws offscreen is measured around every text.
class DashboardContrastTest : public QObject, public CentreLookScreens
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }

    void init() { lookInit(); }
    void cleanup() { lookCleanup(); }

    void centreTabsCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("tab");
        for (const auto &[look, lookName] : {std::pair{DashboardViewMode::colourful, "colourful"},
                                             std::pair{DashboardViewMode::classic, "classic"}}) {
            for (const auto &[tab, tabName] : {std::pair{int(InstitutionDashboardState::rosterTab), "roster"},
                                               std::pair{int(InstitutionDashboardState::studentsTab), "students"},
                                               std::pair{int(InstitutionDashboardState::catchupTab), "catch up"},
                                               std::pair{int(InstitutionDashboardState::reportCardTab), "report card"}})
                QTest::addRow("%s %s", lookName, tabName) << int(look) << tab;
        }
    }

    void centreTabsCanBeRead()
    {
        QFETCH(int, look);
        QFETCH(int, tab);
        useLook(DashboardViewMode(look));
        m_centre = std::make_unique<InstitutionDashboardFixture>();
        AcceptedInstitutionDashboard *dashboard = openCentre();
        QVERIFY(dashboard);
        dashboard->state()->selectTab(tab);
        if (tab == InstitutionDashboardState::studentsTab)
            QTRY_VERIFY(!dashboard->studentsPanel()->column()->builtWidgets().isEmpty());
        if (tab == InstitutionDashboardState::rosterTab)
            QTRY_VERIFY(dashboard->rosterCard());
        // The header with its five tabs, then the tab's own body.
        const QStringList faint = faintTextsScrolled(dashboard->scrollArea(), {dashboard->header(), dashboard->tabBodies()->currentWidget()},
                                                     m_centre->navigator().window(), QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 texts too faint, first %2").arg(faint.size()).arg(faint.value(0))));
    }

    void learnerDashboardCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        QTest::newRow("colourful") << int(DashboardViewMode::colourful);
        QTest::newRow("classic") << int(DashboardViewMode::classic);
    }

    void learnerDashboardCanBeRead()
    {
        QFETCH(int, look);
        useLook(DashboardViewMode(look));
        fixtureInit();
        StudentDashboard *dashboard = open(ana());
        m_navigator->resize(1280, 800);
        const QStringList faint = faintTextsScrolled(dashboard->scrollArea(), {dashboard}, m_navigator->window(),
                                                     QString::fromLatin1(QTest::currentDataTag()));
        fixtureCleanup();
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 texts too faint, first %2").arg(faint.size()).arg(faint.value(0))));
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardContrastTest)
#include "dashboard_contrast_test.moc"
