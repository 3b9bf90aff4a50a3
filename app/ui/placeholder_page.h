#pragma once

#include <QString>

class QWidget;

// A routed page whose content is not built yet. Until it is, the page is the app's standard page
// frame: its title and a back control ("pageBack", also Escape and the system back) that closes
// it, and nothing else. A page that is built stops calling frame(), and everything that asks
// isPlaceholder() sees it at once.
class PlaceholderPage
{
public:
    // Call from the page's constructor, before anything else is laid out on it.
    static void frame(QWidget *page, const QString &title);
    // As above, for a page whose title exists in Afrikaans too: the title follows the language
    // of the page's language scope.
    static void frame(QWidget *page, const QString &title, const QString &afrikaansTitle);
    static bool isPlaceholder(const QWidget *page);
};
