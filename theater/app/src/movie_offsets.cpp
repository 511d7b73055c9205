/*
 * Keeps a per-movie time offset in a QSettings store under a key derived from the movie's uri.
 * load turns away anything that is not a finite number within kLimitMs, while save clamps into
 * that range, so a saved value always loads back.
 */
#include "movie_offsets.h"

#include "ostra/log.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace MovieOffsets {

QString key(const QString& movieUri)
{
    // Encoded whole: a '/' would make groups of the path, and QSettings keys are not case-safe
    // on every platform for other characters.
    return QStringLiteral("MovieTimeOffsets/") +
           QString::fromLatin1(QUrl::toPercentEncoding(movieUri));
}

std::optional<double> load(QSettings& store, const QString& movieUri)
{
    if (movieUri.isEmpty())
        return std::nullopt;
    const QVariant value = store.value(key(movieUri));
    // An absent key gives an invalid variant, meaning the movie has no offset of its own.
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Read through toString so a value stored as a number and one typed into the file as text
    // parse alike.
    const double offsetMs = value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(offsetMs) || std::fabs(offsetMs) > kLimitMs) {
        Ostra::logDebug(
            "Time offset: %s=%s is not an offset within +-500 ms; the global one is used",
            key(movieUri).toUtf8().constData(), value.toString().toUtf8().constData());
        return std::nullopt;
    }
    return offsetMs;
}

void save(QSettings& store, const QString& movieUri, double offsetMs)
{
    // Example: 750 is stored as 500 and -620 as -500; an empty uri or a NaN offset stores nothing.
    if (!movieUri.isEmpty() && std::isfinite(offsetMs))
        store.setValue(key(movieUri), std::clamp(offsetMs, -kLimitMs, kLimitMs));
}

void remove(QSettings& store, const QString& movieUri)
{
    store.remove(key(movieUri));
}

} // namespace MovieOffsets
