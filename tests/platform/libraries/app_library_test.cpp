/*
 * Checks that App's separately built libraries load at run time, and that App does not name their
 * Qt libraries as needed. The first test runs once per pair of library name and entry point, and
 * calls app_library::load with good folders, an empty folder, a broken file, a higher interface
 * version and a list of two places. The second finds the binary that holds app_library, reads its
 * ELF dynamic section directly and compares the names there with a table. The ELF reader reports
 * trouble as a bracketed text in the returned list, so the failing check prints the cause.
 */
#include "test_environment.h"

#include "platform/assets/media_backend.h"
#include "platform/charts/line_chart.h"
#include "platform/documents/pdf_backend.h"
#include "platform/google_sign_in_backend.h"
#include "platform/libraries/app_library.h"
#include "platform/web/web_view_backend.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

namespace {

// The libraries App names as needed, read from the ELF file's dynamic section.
QStringList neededLibraries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable %1>").arg(path)};
    // The mapping belongs to the QFile and ends with it, so pointers derived from base must not
    // leave this function; the names are copied into QStrings. An empty file cannot be mapped and
    // gives null.
    const uchar *base = file.map(0, file.size());
    if (!base || file.size() < qint64(sizeof(Elf64_Ehdr)))
        return {QStringLiteral("<unmappable>")};
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(base);
    // The class byte sits at the same place in 32-bit and 64-bit files, so it can be checked
    // before the Elf64 structures are used for the rest.
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return {QStringLiteral("<not a 64-bit ELF file>")};
    const auto *segments = reinterpret_cast<const Elf64_Phdr *>(base + header->e_phoff);
    // Addresses in the dynamic section are virtual: a loaded segment maps them to the file.
    const auto fileOffset = [&](Elf64_Addr address) -> qint64 {
        for (int i = 0; i < header->e_phnum; ++i) {
            const Elf64_Phdr &segment = segments[i];
            // p_filesz is the limit, not p_memsz: what a segment has beyond it is zero-filled
            // memory without bytes in the file. With p_vaddr 0x2000, p_offset 0x1000 and p_filesz
            // 0x500, address 0x2300 lies at file offset 0x1300, while 0x2500 is already outside.
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz)
                return qint64(address - segment.p_vaddr + segment.p_offset);
        }
        return -1;
    };
    for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type != PT_DYNAMIC)
            continue;
        const auto *entries = reinterpret_cast<const Elf64_Dyn *>(base + segments[i].p_offset);
        const size_t count = segments[i].p_filesz / sizeof(Elf64_Dyn);
        // The table is found in a pass of its own because a DT_NEEDED entry may stand before
        // DT_STRTAB. The -1 stays if there is no such entry, and comes back if no loaded segment
        // covers its address.
        qint64 strings = -1;
        for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            if (entries[e].d_tag == DT_STRTAB)
                strings = fileOffset(entries[e].d_un.d_ptr);
        }
        if (strings < 0)
            return {QStringLiteral("<no string table>")};
        QStringList needed;
        for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            // The value of DT_NEEDED is an offset into the string table, not an address, so it
            // does not go through fileOffset.
            if (entries[e].d_tag == DT_NEEDED)
                needed << QString::fromLatin1(reinterpret_cast<const char *>(base + strings + entries[e].d_un.d_val));
        }
        return needed;
    }
    return {QStringLiteral("<no dynamic section>")};
}

QString appLibraryPath()
{
    // dladdr names the loaded file that contains the function, so the check follows app_library
    // into whichever binary it was linked.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&app_library::defaultFolders), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

} // namespace

class AppLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("videos and sounds") << QString::fromLatin1(kMediaLibraryName) << QByteArray(kMediaLibraryEntry);
        QTest::newRow("PDF pages and printing") << QString::fromLatin1(kPdfLibraryName) << QByteArray(kPdfLibraryEntry);
        QTest::newRow("charts") << QString::fromLatin1(kChartsLibraryName) << QByteArray(kChartsLibraryEntry);
        QTest::newRow("Google sign-in") << QString::fromLatin1(kGoogleSignInLibraryName)
                                        << QByteArray(kGoogleSignInLibraryEntry);
        QTest::newRow("web pages") << QString::fromLatin1(kWebLibraryName) << QByteArray(kWebLibraryEntry);
    }

    // Each library is built beside App and loads from there; a missing file, a file that is not a
    // library and a library of another version each fail with the file's name and the reason.
    void loadsOrSaysWhyNot()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, entry);
        const QString file = QStringLiteral("lib") + name + QStringLiteral(".so");

        const app_library::Load real = app_library::load(name, entry.constData());
        QVERIFY2(real.backend, qPrintable(real.error));
        QVERIFY(real.error.isEmpty());

        // The folder list passed to load stands in for the default folders; with those, the real
        // library would be found.
        QTemporaryDir empty;
        const app_library::Load missing = app_library::load(name, entry.constData(), {empty.path()});
        QVERIFY(!missing.backend);
        QVERIFY2(missing.error.contains(empty.filePath(file)) && missing.error.contains(QStringLiteral("no such file")),
                 qPrintable(missing.error));

        QTemporaryDir broken;
        QFile garbage(broken.filePath(file));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a library\n");
        // Closing writes the buffered bytes out, so load meets the text and not an empty file.
        garbage.close();
        const app_library::Load unreadable = app_library::load(name, entry.constData(), {broken.path()});
        QVERIFY(!unreadable.backend);
        QVERIFY2(unreadable.error.contains(file), qPrintable(unreadable.error));

        // The same folders as in the successful load, so the version number alone can cause this
        // refusal.
        const app_library::Load otherVersion = app_library::load(name, entry.constData(), app_library::defaultFolders(),
                                                                 app_library::kInterfaceVersion + 1);
        QVERIFY(!otherVersion.backend);
        QVERIFY2(otherVersion.error.contains(file) && otherVersion.error.contains(QStringLiteral("another version")),
                 qPrintable(otherVersion.error));

        // The next folder is tried when the first cannot serve.
        const app_library::Load fallback =
            app_library::load(name, entry.constData(), QStringList{empty.path()} + app_library::defaultFolders());
        QVERIFY2(fallback.backend, qPrintable(fallback.error));
    }

    void appNamesNoneOfTheLibrariesItLoadsLater_data()
    {
        QTest::addColumn<QString>("library");
        for (const char *library : {"libQt6Pdf.so", "libQt6PdfWidgets.so", "libQt6PrintSupport.so", "libQt6Charts.so",
                                    "libQt6NetworkAuth.so", "libQt6Multimedia.so", "libQt6MultimediaWidgets.so",
                                    "libQt6TextToSpeech.so", "libQt6WebEngineWidgets.so", "libQt6WebEngineCore.so"})
            QTest::newRow(library) << QString::fromLatin1(library);
    }

    // What App names as needed is mapped and bound at every start, before the first frame.
    void appNamesNoneOfTheLibrariesItLoadsLater()
    {
        QFETCH(QString, library);
        const QStringList needed = neededLibraries(appLibraryPath());
        // Proves that the list was really read: an error text or an empty list stops here, while
        // the loop below would let both pass.
        QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(u' ')));
        // The dot ends the match at the full library name: libQt6Pdf.so finds libQt6Pdf.so.6, but
        // not libQt6PdfWidgets.so.6.
        for (const QString &name : needed)
            QVERIFY2(!name.startsWith(library + u'.'), qPrintable(name));
    }
};

KESTROVA_WIDGET_TEST_MAIN(AppLibraryTest)
#include "app_library_test.moc"
