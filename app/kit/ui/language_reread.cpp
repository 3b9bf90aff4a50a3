/*
 * Keeps texts in step with the language by attaching a small event filter object to each watched
 * widget. The text() and items() helpers set their texts at once, then hand the same reader to
 * watch() for later changes.
 */
#include "kit/ui/language_reread.h"

#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {
// A child of the widget it watches, so Qt deletes it along with that widget and watch() need not
// keep the pointer.
class Reread : public QObject
{
public:
    Reread(QWidget *widget, std::function<void()> read)
        : QObject(widget), m_widget(widget), m_read(std::move(read)), m_language(LanguageReread::languageOf(widget))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && KestrovaLanguageScope::changesLanguageOf(event)) {
            const QString language = LanguageReread::languageOf(m_widget);
            // Show and parent events often arrive with the language unchanged; comparing first
            // avoids needless reads.
            if (language != m_language) {
                m_language = language;
                m_read();
            }
        }
        // The event is only observed, so the widget still handles it.
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_read;
    QString m_language;
};
} // namespace

QString LanguageReread::languageOf(const QWidget *widget)
{
    return KestrovaCopy::of(widget).language();
}

void LanguageReread::watch(QWidget *widget, std::function<void()> read)
{
    if (widget && read)
        new Reread(widget, std::move(read));
}

void LanguageReread::text(QLabel *label, std::function<QString()> text)
{
    if (!label || !text)
        return;
    label->setText(text());
    watch(label, [label, text = std::move(text)] { label->setText(text()); });
}

void LanguageReread::text(QAbstractButton *button, std::function<QString()> text)
{
    if (!button || !text)
        return;
    button->setText(text());
    watch(button, [button, text = std::move(text)] { button->setText(text()); });
}

void LanguageReread::items(QComboBox *choice, QStringList items, std::function<QString(const QString &)> read)
{
    if (!choice || !read)
        return;
    // Reads from the stored originals, not the displayed texts, so switching back and forth works.
    // The shorter length bounds the loop: three items against two entries update indexes 0 and 1.
    const auto apply = [choice, items = std::move(items), read = std::move(read)] {
        for (int at = 0; at < std::min(int(items.size()), choice->count()); ++at)
            choice->setItemText(at, read(items.at(at)));
    };
    apply();
    watch(choice, apply);
}
