// Loaded into the program the first-frame test starts (LD_PRELOAD): the person at the screen, who
// reads what the window says once it has stopped waiting, writes it down and closes the window;
// or, when told a widget's name, closes the window as soon as that widget shows.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace {

constexpr const char *kNotesVariable = "KESTROVA_TEST_PERSON_NOTES";
constexpr const char *kClosesAtVariable = "KESTROVA_TEST_PERSON_CLOSES_AT";

class Person : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QString closesAt = qEnvironmentVariable(kClosesAtVariable);
        if (event->type() == QEvent::Paint && !closesAt.isEmpty()) {
            if (watched->objectName() == closesAt && !m_looking) {
                m_looking = true;
                QPointer<QWidget> shown = static_cast<QWidget *>(watched);
                QMetaObject::invokeMethod(this, [shown] { if (shown) shown->window()->close(); }, Qt::QueuedConnection);
            }
            return false;
        }
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("host-waiting-page") && !m_looking) {
            m_looking = true;
            QPointer<QWidget> page = static_cast<QWidget *>(watched);
            QMetaObject::invokeMethod(this, [this, page] { look(page); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void look(QWidget *page)
    {
        m_looking = false;
        auto *spinner = page ? page->findChild<QProgressBar *>() : nullptr;
        if (!spinner || spinner->isVisible())
            return;
        QFile notes(qEnvironmentVariable(kNotesVariable));
        if (notes.open(QIODevice::WriteOnly)) {
            for (QLabel *label : page->findChildren<QLabel *>()) {
                if (label->isVisible())
                    notes.write(label->text().toUtf8() + '\n');
            }
        }
        notes.close();
        page->window()->close();
    }

    bool m_looking = false;
};

void arrive()
{
    if (qEnvironmentVariableIsEmpty(kNotesVariable) && qEnvironmentVariableIsEmpty(kClosesAtVariable))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new Person(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(arrive)
