#pragma once

#include <QByteArray>

#include <link.h>

// Whether this process has mapped a library whose file name holds `part`.
inline bool libraryMapped(const char *part)
{
    struct Search
    {
        const char *part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            if (QByteArray(info->dlpi_name).contains(search->part))
                search->found = true;
            return 0;
        },
        &search);
    return search.found;
}
