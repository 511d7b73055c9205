/*
 * Turns a follow-by-sound request into and out of its two carriers: the program's arguments, and a
 * text message for the running instance. A message is MessagePrefix followed by compact JSON with
 * movie and source fields. fromMessage accepts only that shape, so toMessage's output for a
 * request with a movie reads back to an equal request.
 */
#include "follow_sound_request.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace FollowSound {
namespace {

const QString MessagePrefix = QStringLiteral("FollowSound ");

} // namespace

std::optional<FollowSoundRequest> fromArguments(const QStringList& arguments,
                                                const QString& workingFolder, QString& error)
{
    error.clear();
    // The search starts at 1, so the program's own name is never taken for the flag.
    const int follow = arguments.indexOf(QLatin1String(Argument), 1);
    if (follow < 0)
        return std::nullopt;
    FollowSoundRequest request;
    // A following value that starts with "--" is taken for the next flag, not a movie; the sound
    // source's value gets no such check.
    if (follow + 1 >= arguments.size() || arguments[follow + 1].isEmpty() ||
        arguments[follow + 1].startsWith(QLatin1String("--"))) {
        error = QStringLiteral("%1 needs the movie to follow").arg(QLatin1String(Argument));
        return std::nullopt;
    }
    // A relative path is resolved against workingFolder and tidied, e.g. "a/../b.mkv" from
    // "/films" gives "/films/b.mkv".
    request.moviePath =
        QDir::cleanPath(QDir(workingFolder).absoluteFilePath(arguments[follow + 1]));
    const int source = arguments.indexOf(QLatin1String(SoundSourceArgument), 1);
    if (source >= 0) {
        if (source + 1 >= arguments.size() || arguments[source + 1].isEmpty()) {
            error = QStringLiteral("%1 needs the name of a sound source")
                        .arg(QLatin1String(SoundSourceArgument));
            return std::nullopt;
        }
        request.soundSource = arguments[source + 1];
    }
    return request;
}

QString toMessage(const FollowSoundRequest& request)
{
    QJsonObject object;
    object.insert(QStringLiteral("movie"), request.moviePath);
    object.insert(QStringLiteral("source"), request.soundSource);
    return MessagePrefix + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<FollowSoundRequest> fromMessage(const QString& message)
{
    if (!message.startsWith(MessagePrefix))
        return std::nullopt;
    const QJsonDocument document =
        QJsonDocument::fromJson(message.mid(MessagePrefix.size()).toUtf8());
    const QJsonObject object = document.object();
    const QJsonValue movie = object.value(QStringLiteral("movie"));
    const QJsonValue source = object.value(QStringLiteral("source"));
    // A missing source is allowed and reads as empty. A source of any other JSON type, or a
    // missing or empty movie, rejects the message.
    if (!document.isObject() || !movie.isString() || movie.toString().isEmpty() ||
        !(source.isString() || source.isUndefined()))
        return std::nullopt;
    return FollowSoundRequest{movie.toString(), source.toString()};
}

} // namespace FollowSound
