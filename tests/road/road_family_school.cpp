// A school record by hand: the child's overview → "School / preschool progress" → "Add marks,
// symbols or report" → the context and one mark typed → saved; the record's card shows the mark;
// "Archive" → "Confirm" hides the card until archived records are included; back on the overview.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <utility>

namespace FamilyRoad {
namespace {

using namespace Road;

// Types `text` into the field a person finds by its label, in place of what it holds.
bool typeInto(const QString &label, const QString &text)
{
    QLineEdit *field = nullptr;
    if (!QTest::qWaitFor([&] { return (field = shown<QLineEdit>(label)) != nullptr; }, kScreenLimitMs))
        return reportMissing(QStringLiteral("no '%1' on the screen").arg(label));
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    return true;
}

// Presses the button named `name` once it can be pressed: the page redraws while it loads.
bool clickWhenEnabled(const QString &name)
{
    const auto ready = [&name] {
        QAbstractButton *button = shown<QAbstractButton>(name);
        return button && button->isEnabled() ? button : nullptr;
    };
    if (!QTest::qWaitFor([&] { return ready() != nullptr; }, kScreenLimitMs))
        return reportMissing(QStringLiteral("no '%1' to press").arg(name));
    QTest::mouseClick(ready(), Qt::LeftButton);
    return true;
}

void walkSchoolRecordSavedThenArchived()
{
    openThePlayersOverview();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("School / preschool progress"));
    QVERIFY(clickWhenEnabled(QStringLiteral("Add marks, symbols or report")));
    for (const auto &[label, text] : {std::pair{QStringLiteral("Record title"), QStringLiteral("Term 1 report")},
                                      std::pair{QStringLiteral("Term / reporting period"), QStringLiteral("Term 1")},
                                      std::pair{QStringLiteral("Report date (YYYY-MM-DD)"), QStringLiteral("2026-03-27")},
                                      std::pair{QStringLiteral("Subject"), QStringLiteral("Mathematics")},
                                      std::pair{QStringLiteral("Mark"), QStringLiteral("75")}})
        QVERIFY2(typeInto(label, text), qPrintable(label));
    QVERIFY(clickWhenEnabled(QStringLiteral("Save record & upload report")));
    ROAD_TEXT_SHOWN(QStringLiteral("Saved & available to authorised Vuvivovo Dereds"));
    ROAD_TEXT_SHOWN(QStringLiteral("Mathematics: 75%"));
    QVERIFY(clickWhenEnabled(QStringLiteral("Archive")));
    ROAD_CLICK(QStringLiteral("Confirm"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Mathematics: 75%")), qPrintable(screenText()), kScreenLimitMs);
    QVERIFY(clickWhenEnabled(QStringLiteral("Include archived & corrected")));
    ROAD_TEXT_SHOWN(QStringLiteral("Mathematics: 75%"));
    ROAD_TEXT_SHOWN(QStringLiteral("Archived"));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Your Kestrova player"));
    closeTheWindow();
}

const WalkRegistration schoolRecordSavedThenArchivedWalk("schoolRecordSavedThenArchived", &walkSchoolRecordSavedThenArchived);

} // namespace
} // namespace FamilyRoad
