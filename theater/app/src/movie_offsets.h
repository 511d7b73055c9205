#pragma once
// The time offset remembered for one movie, kept with Rivelle's settings under
// "MovieTimeOffsets/<the movie's uri, percent-encoded>" (milliseconds). A movie without one gets
// the global offset.
#include <QSettings>
#include <QString>

#include <optional>

namespace MovieOffsets {

constexpr double kLimitMs = 500.0; // each way, as the settings dialog allows

QString key(const QString& movieUri);
// The movie's own offset; none when there is none, or when the stored value is not a number
// within the limits (logged, and the global offset is used).
std::optional<double> load(QSettings& store, const QString& movieUri);
void save(QSettings& store, const QString& movieUri, double offsetMs);
void remove(QSettings& store, const QString& movieUri);

} // namespace MovieOffsets
