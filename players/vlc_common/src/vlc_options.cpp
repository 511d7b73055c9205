/*
 * Builds libvlc_new's arguments: the verbosity first, then each word of ARVENKO_VLC_OPTIONS.
 */
#include "vlc_options.h"

#include <QList>
#include <QtGlobal>

std::vector<QByteArray> vlcInstanceOptions(const char* verbosity)
{
    std::vector<QByteArray> options{QByteArray(verbosity)};
    const QByteArray extra = qgetenv("ARVENKO_VLC_OPTIONS");
    // simplified() collapses runs of whitespace, so splitting on single blanks yields one option
    // per word; an unset variable yields one empty piece, skipped below.
    for (const QByteArray& option : extra.simplified().split(' ')) {
        if (!option.isEmpty())
            options.push_back(option);
    }
    return options;
}
