#pragma once
// A funscript set beside a movie (film.funscript, film.pitch.funscript, ...) ridden as its motion
// path when the movie has no motion path file of its own.
#include "sdk/cancel_flag.h"

#include <QString>

namespace SDK {
class ITrackStorage;
}

// The first file, in track order, of the funscript set beside the movie at fileUri (or of the
// set that a funscript picked by hand belongs to); empty when there is none.
QString findFunscriptSet(const QString& fileUri);

// Reads the whole set that file belongs to into the storage, which is reset first: as long as
// the movie (the set's own length when the movie's is unknown), the set's tracks filled, the
// others left out. Repairs are logged as notes; a set that cannot be read is logged and false.
// Once cancel is set it stops soon, false, with the storage cleared and nothing logged.
bool loadFunscriptSet(const QString& file, SDK::ITrackStorage& storage, qint64 mediaLengthMs,
                      const SDK::CancelFlag* cancel = nullptr);
