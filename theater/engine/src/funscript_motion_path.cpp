#include "funscript_motion_path.h"

#include "ostra/log.h"
#include "sdk/funscript.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage.h"

#include <QFile>
#include <QFileInfo>

namespace {

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString decoded(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

QString findFunscriptSet(const QString& fileUri)
{
    const QString candidate =
        SDK::motionPathFileName(fileUri, QString::fromLatin1(SDK::FunscriptExtension));
    // A movie without a suffix keeps its own name: that is never a funscript.
    if (!SDK::isFunscriptFile(encoded(candidate)))
        return {};
    const std::string base = encoded(candidate.chopped(int(qstrlen(SDK::FunscriptExtension)) + 1));
    // Suffixes in any letter case ("film.Funscript"), as everywhere else.
    for (const std::string& member : SDK::funscriptMemberFiles(base)) {
        const QString file = decoded(member);
        // Only a regular file: a FIFO of that name is no script and must not be waited on.
        if (!member.empty() && QFileInfo(file).isFile())
            return file;
    }
    return {};
}

bool loadFunscriptSet(const QString& file, SDK::ITrackStorage& storage, qint64 mediaLengthMs,
                      const SDK::CancelFlag* cancel)
{
    SDK::clearTrackStorage(storage);
    SDK::FunscriptSet set;
    std::string error;
    std::vector<std::string> skipped;
    const std::vector<std::string> files = SDK::funscriptSetFiles(encoded(file), &skipped);
    for (const std::string& note : skipped)
        Ostra::logWarning("Funscript set: %s", note.c_str());
    if (!SDK::readFunscriptFiles(files, set, error, cancel)) {
        if (!SDK::isCancelled(cancel))
            Ostra::logError("Funscript import failed: %s", error.c_str());
        return false;
    }
    for (const SDK::Funscript& script : set.scripts)
        for (const std::string& repair : script.repairs)
            Ostra::logWarning("Funscript repaired: %s", repair.c_str());
    storage.setSampleCount(SDK::funscriptImportSampleCount(set, storage.interval(), mediaLengthMs));
    const bool whole = SDK::applyFunscriptSet(set, storage, cancel);
    if (SDK::isCancelled(cancel)) {
        SDK::clearTrackStorage(storage);
        return false;
    }
    if (!whole)
        Ostra::logWarning("Funscripts run past the movie's end: the rest is left out");
    storage.clearModified(); // as a motion path file loads: nothing to save
    return true;
}
