/*
 * Finds an icon by name among the program's SVG resources. A name is first looked up in a cache,
 * then translated through the table of desktop names, then turned into a resource path; the
 * resulting icon, null or not, is cached for the life of the program.
 */
#include "kit/ui/program_icon.h"

#include "core/logging.h"

#include <QFile>
#include <QHash>

namespace {
// Desktop icon names the screens ask for, and the program's file that draws each.
const QHash<QString, QString> &desktopNames()
{
    // Several names may share a file ("edit-delete" and "user-trash" both give "delete"). The
    // right-hand names are file names without ".svg" and are not looked up again, so an entry must
    // lead straight to a file.
    static const QHash<QString, QString> s_names = {
        {"accessories-dictionary", "book"},     {"accessories-text-editor", "edit"},  {"add", "plus"},
        {"application-pdf", "document"},        {"applications-education", "school"}, {"applications-games", "game_controller"},
        {"appointment-soon", "clock"},          {"archive-insert", "archive"},        {"audio-volume-high", "volume"},
        {"checkbox", "check_circle"},           {"dialog-information", "info"},       {"document-edit", "edit"},
        {"document-open", "open_in_new"},       {"document-open-recent", "history"},  {"document-preview", "eye"},
        {"document-print", "print"},            {"document-save", "save"},            {"document-send", "send"},
        {"document-share", "share"},            {"draw-freehand", "edit"},            {"edit-clear", "close"},
        {"edit-delete", "delete"},              {"edit-select-all", "check_circle"},  {"emblem-default", "verified"},
        {"emblem-favorite", "heart"},           {"emblem-ok", "check"},               {"emblem-shared", "share"},
        {"evaluation-report", "document"},      {"folder-download", "download"},      {"folder-publicshare", "share"},
        {"format-justify-right", "list"},       {"go-previous", "chevron_left"},      {"help-about", "info"},
        {"help-contents", "help"},              {"input-gaming", "game_controller"},  {"list-add", "plus"},
        {"mail-folder-inbox", "box"},           {"mail-send", "send"},                {"media-playback-start", "play"},
        {"media-record", "record"},             {"network-offline", "cloud_off"},     {"object-select", "check"},
        {"overflow-menu", "more"},              {"overlay-sheet-close", "close"},     {"phone", "devices"},
        {"reading-report", "document"},         {"reading-skills-test", "task"},      {"report-game-rewards", "trophy"},
        {"tools-check-spelling", "book"},       {"uploaded-pdf", "document"},         {"user-trash", "delete"},
        {"view-grid", "grid"},                  {"view-list-details", "list"},        {"view-refresh", "refresh"},
        {"view-visible", "eye"},                {"weather-clear", "sun"},             {"weather-overcast", "cloud"},
        {"weather-storm", "cloud"},             {"x-office-document", "document"},
    };
    return s_names;
}
} // namespace

QIcon programIcon(const QString &name)
{
    // One icon per name, so its rendered pixmaps are reused by every view that draws it.
    static QHash<QString, QIcon> icons;
    const auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    // A name outside the table is taken as a file name: "document-print" becomes "print", while
    // "share" stays "share". The table goes first, so a file called "add" would not be reached
    // under that name, which leads to "plus".
    const QString file = desktopNames().value(name, name);
    const QString path = QStringLiteral(":/assets/images/icons/%1.svg").arg(file);
    // Stays null when no file exists. An empty name gives the null icon without a warning.
    QIcon icon;
    if (QFile::exists(path))
        icon = QIcon(path);
    else if (!name.isEmpty())
        qCWarning(lcStartup).noquote() << "[kit] the program has no icon named" << name;
    // Null icons are stored too, so an unknown name is warned about once and not on every repaint.
    icons.insert(name, icon);
    return icon;
}
