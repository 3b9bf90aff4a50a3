#include "centre_look_screens.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/lessons/player/lesson_overview_view.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>

namespace {
QString widgetName(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

// Whether `character` is drawn as a glyph in `font`, with the fallback fonts Qt picks for it (a
// missing one is drawn as glyph 0, the empty box).
bool drawnInFont(const QString &character, const QFont &font)
{
    QTextLayout layout(character, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

// Every text shown under `root` (labels, button and tick box texts, placeholders): the characters
// no font draws, and the button texts whose "&" Qt would take for a shortcut mark.
QStringList glyphFaults(QWidget *root)
{
    QList<std::pair<QWidget *, QString>> texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        texts.append({label, label->text()});
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts.append({button, button->text()});
    for (QLineEdit *field : root->findChildren<QLineEdit *>())
        texts.append({field, field->placeholderText()});

    QStringList faults;
    for (const auto &[widget, text] : std::as_const(texts)) {
        for (qsizetype at = 0; at < text.size();) {
            const char32_t code = text.at(at).isHighSurrogate() && at + 1 < text.size()
                                      ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                      : text.at(at).unicode();
            const QString character = QString::fromUcs4(&code, 1);
            at += character.size();
            // Joiners and variation selectors are drawn with the character before them.
            if (QChar::isSpace(code) || QChar::category(code) == QChar::Other_Control || QChar::category(code) == QChar::Other_Format
                || QChar::category(code) == QChar::Mark_NonSpacing)
                continue;
            if (!drawnInFont(character, widget->font()))
                faults.append(QStringLiteral("%1 \"%2\": U+%3 has no glyph")
                                  .arg(widgetName(widget), text.simplified().left(40))
                                  .arg(uint(code), 4, 16, QLatin1Char('0')));
        }
        if (qobject_cast<QAbstractButton *>(widget)) {
            const QString withoutDoubled = QString(text).remove(QStringLiteral("&&"));
            if (withoutDoubled.contains(QLatin1Char('&')))
                faults.append(QStringLiteral("%1 \"%2\": a lone \"&\" is drawn as a shortcut underline")
                                  .arg(widgetName(widget), text));
        }
    }
    faults.removeDuplicates();
    for (const QString &fault : std::as_const(faults))
        qWarning().noquote() << fault;
    return faults;
}
} // namespace

// Every character of the staff screens' texts is drawn by a font (the colour emoji font covers the
// pictographs), and a "&" in a button's text is shown, not taken for a shortcut mark.
class ScreenGlyphsTest : public QObject, public CentreLookScreens
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }

    void init() { lookInit(); }
    void cleanup() { lookCleanup(); }

    void centreDashboardTabs()
    {
        m_centre = std::make_unique<InstitutionDashboardFixture>();
        AcceptedInstitutionDashboard *dashboard = openCentre();
        QVERIFY(dashboard);
        QStringList faults;
        for (const int tab : {InstitutionDashboardState::rosterTab, InstitutionDashboardState::studentsTab,
                              InstitutionDashboardState::catchupTab, InstitutionDashboardState::reportCardTab}) {
            dashboard->state()->selectTab(tab);
            if (tab == InstitutionDashboardState::studentsTab)
                QTRY_VERIFY(!dashboard->studentsPanel()->column()->builtWidgets().isEmpty());
            faults += glyphFaults(dashboard);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, first %2").arg(faults.size()).arg(faults.value(0))));
    }

    void learnerDashboard()
    {
        fixtureInit();
        StudentDashboard *dashboard = open(ana());
        const QStringList faults = glyphFaults(dashboard);
        fixtureCleanup();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, first %2").arg(faults.size()).arg(faults.value(0))));
    }

    void lessonOverviewAndResult()
    {
        LessonOverviewView overview({});
        overview.resize(1280, 800);
        overview.show();
        LessonResultPanel::Inputs inputs;
        inputs.eyebrow = QStringLiteral("Reading");
        inputs.metricValue = QStringLiteral("92");
        inputs.metricLabel = QStringLiteral("Words per minute");
        inputs.statusText = QStringLiteral("Great reading!");
        inputs.correct = 4;
        inputs.total = 5;
        LessonResultPanel result(inputs);
        result.show();
        const QStringList faults = glyphFaults(&overview) + glyphFaults(&result);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, first %2").arg(faults.size()).arg(faults.value(0))));
    }

    // The check itself: a rank chip's pictograph is drawn, a character no font has and a lone "&"
    // on a button are both found.
    void theCheckFindsBoxesAndShortcutMarks()
    {
        QWidget root;
        new QLabel(QStringLiteral("\U0001F397 Starter · Rank 1 \U0001F3C5"), &root);
        new QPushButton(QStringLiteral("Save settings && exit"), &root);
        QVERIFY(glyphFaults(&root).isEmpty());
        new QLabel(QString(QChar(0xE000)), &root);
        new QCheckBox(QStringLiteral("Include Reading & Comprehension in Play Journey"), &root);
        const QStringList faults = glyphFaults(&root);
        QCOMPARE(faults.size(), 2);
        QVERIFY(faults.at(0).contains(QStringLiteral("U+e000")));
        QVERIFY(faults.at(1).contains(QStringLiteral("shortcut underline")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ScreenGlyphsTest)
#include "screen_glyphs_test.moc"
