#pragma once
// "Rivelle --follow-sound MOVIE [--sound-source NAME]": read from the command line, and carried
// from a second start to the running instance as a single-instance message.
#include <QString>
#include <QStringList>

#include <optional>

struct FollowSoundRequest
{
    QString moviePath;   // absolute
    QString soundSource; // empty: the default sink's monitor

    bool operator==(const FollowSoundRequest& other) const
    {
        return moviePath == other.moviePath && soundSource == other.soundSource;
    }
};

namespace FollowSound {

constexpr const char* Argument = "--follow-sound";
constexpr const char* SoundSourceArgument = "--sound-source";

// From the program's arguments (the program's name first); a relative movie path is taken from
// workingFolder. Nothing without "--follow-sound"; error says what is wrong when its movie or
// the source's name is missing.
std::optional<FollowSoundRequest> fromArguments(const QStringList& arguments,
                                                const QString& workingFolder, QString& error);

QString toMessage(const FollowSoundRequest& request);
// Nothing for a message that is not a follow request.
std::optional<FollowSoundRequest> fromMessage(const QString& message);

} // namespace FollowSound
