/*
 * Implements the motionpath subcommands. Each run function checks its arguments, returning 2 on a
 * usage error and 1 on a failure, and otherwise loads or builds a bare track storage and then
 * saves it or prints it. new, ramp and demo share one option parser and createEmpty. convert,
 * import-funscript and import-csv reject an output name without the native suffix before doing any
 * work. info, convert, export-csv and export-funscript read through load, which reports why a file
 * failed. Notes and errors go to stderr, results to stdout.
 */
#include "commands.h"

#include "samples_csv.h"
#include "track_samples.h"

#include "ostra/file_ops.h"
#include "sdk/funscript.h"
#include "sdk/motion_path_file.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage_bare.h"
#include "sdk/transformations.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Exit status 1: the command was well formed but something failed.
int fail(const QString& message)
{
    std::fprintf(stderr, "motionpath: %s\n", qPrintable(message));
    return 1;
}

// Exit status 2 marks a usage error, kept apart from the 1 that fail returns.
int usageError(const QString& message)
{
    std::fprintf(stderr, "motionpath: %s\n", qPrintable(message));
    return 2;
}

// Loads path; on failure says why on stderr.
bool load(const QString& path, SDK::ITrackStorage& storage)
{
    QString reason;
    if (SDK::loadMotionPathFile(path, storage, &reason))
        return true;
    std::fprintf(stderr, "motionpath: failed to load motion path '%s': %s\n", qPrintable(path),
                 qPrintable(reason));
    return false;
}

// Options of "new" and "demo".
struct CreateOptions
{
    // The first argument not starting with "--"; a second such argument is an error.
    QString out;
    // -1 means no --duration was given, which parseCreateOptions rejects.
    qint64 durationMs = -1;
    qint64 intervalMs = 10;
    // All seven track identifiers, 0 through 6, unless --tracks replaces them.
    std::vector<int> tracks{0, 1, 2, 3, 4, 5, 6};
};

// Accepts only whole numbers above zero; value is written even when parsing fails.
bool parsePositive(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value > 0;
}

// Returns the first problem as a message, or an empty string when the options are complete; args
// is taken by value and consumed front to back.
QString parseCreateOptions(QStringList args, bool tracksAllowed, CreateOptions& options)
{
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!options.out.isEmpty())
                return QStringLiteral("unexpected argument '%1'").arg(arg);
            options.out = arg;
            continue;
        }
        // Every option takes a value, so an option as the last argument is an error.
        if (args.isEmpty())
            return QStringLiteral("%1 needs a value").arg(arg);
        const QString value = args.takeFirst();
        if (arg == QLatin1String("--duration")) {
            if (!parsePositive(value, options.durationMs))
                return QStringLiteral("--duration takes a positive number of milliseconds");
        } else if (arg == QLatin1String("--interval")) {
            // Capped so the interval fits the uint32_t that createEmpty casts it to.
            if (!parsePositive(value, options.intervalMs) || options.intervalMs > 0x7FFFFFFF)
                return QStringLiteral("--interval takes a positive number of milliseconds");
        } else if (arg == QLatin1String("--tracks") && tracksAllowed) {
            options.tracks.clear();
            // The list replaces the default; empty items are skipped, so "0,,2" gives 0 and 2.
            for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int id = item.trimmed().toInt(&ok);
                if (!ok || id < SDK::DownUpMovement || id > SDK::Triggers)
                    return QStringLiteral("--tracks takes identifiers 0..6, e.g. 0,1,2,6");
                options.tracks.push_back(id);
            }
        } else {
            return QStringLiteral("unknown option '%1'").arg(arg);
        }
    }
    if (options.out.isEmpty())
        return QStringLiteral("an output file is needed");
    if (options.durationMs < 0)
        return QStringLiteral("--duration is needed");
    // The sample count is duration / interval rounded down: 1005 ms at 10 ms gives 100 samples.
    if (options.durationMs / options.intervalMs > SDK::MaxSampleCount)
        return QStringLiteral("too many samples for that duration and interval (at most %1)")
            .arg(SDK::MaxSampleCount);
    return QString();
}

std::unique_ptr<SDK::TrackStorageBare> createEmpty(const CreateOptions& options)
{
    auto storage = SDK::createBareTrackStorage();
    storage->setInterval(static_cast<std::uint32_t>(options.intervalMs));
    for (int id : options.tracks)
        storage->createTrack(id);
    // Rounded down as in parseCreateOptions, which already bounded it by MaxSampleCount.
    storage->setSampleCount(static_cast<std::uint32_t>(options.durationMs / options.intervalMs));
    return storage;
}

int save(const QString& path, SDK::ITrackStorage& storage)
{
    QString reason;
    if (!SDK::saveMotionPathFile(path, storage, &reason))
        return fail(QStringLiteral("failed to save '%1': %2").arg(path, reason));
    return 0;
}

// The loaders read a file by its suffix: any other name would never load again (and an ".mph"
// name would hold native bytes). Empty when path is a native name, else the usage error.
QString nativeOutputError(const QString& path)
{
    if (SDK::isNativeMotionPathFile(path))
        return QString();
    return QStringLiteral("the output '%1' must end in .%2, the native format's suffix")
        .arg(path, QLatin1String(SDK::NativeMotionPathExtension));
}

void note(const std::string& text)
{
    std::fprintf(stderr, "motionpath: note: %s\n", text.c_str());
}

} // namespace

int runInfo(const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("usage: motionpath info FILE"));
    auto storage = SDK::createBareTrackStorage();
    if (!load(args[0], *storage))
        return 1;
    // Widened to 64 bits before multiplying so a large count times the interval cannot wrap.
    const std::uint64_t durationMs = std::uint64_t(storage->sampleCount()) * storage->interval();
    std::printf("interval: %u ms\nsamples: %u\nduration: %llu ms\ntracks: %zu\n",
                storage->interval(), storage->sampleCount(),
                static_cast<unsigned long long>(durationMs), storage->trackIds().size());
    for (const TrackSamples& track : copyTrackSamples(*storage)) {
        // minmax_element on an empty range returns end, so min and max are read only when there
        // are values.
        const auto range = std::minmax_element(track.values.begin(), track.values.end());
        const bool empty = track.values.empty();
        std::printf("  %d  %-32s samples %zu  min %d  max %d\n", track.id,
                    qPrintable(SDK::trackDisplayName(track.id)), track.values.size(),
                    empty ? 0 : *range.first, empty ? 0 : *range.second);
    }
    return 0;
}

int runConvert(const QStringList& args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("usage: motionpath convert IN OUT"));
    const QString badOutput = nativeOutputError(args[1]);
    if (!badOutput.isEmpty())
        return usageError(badOutput);
    auto storage = SDK::createBareTrackStorage();
    if (!load(args[0], *storage))
        return 1;
    return save(args[1], *storage);
}

int runExportCsv(const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("usage: motionpath export-csv FILE"));
    auto storage = SDK::createBareTrackStorage();
    if (!load(args[0], *storage))
        return 1;
    const std::vector<TrackSamples> tracks = copyTrackSamples(*storage);
    std::string out = "time_ms";
    for (const TrackSamples& track : tracks)
        out += ',' + SDK::trackDisplayName(track.id).toStdString();
    out += '\n';
    const std::uint64_t interval = storage->interval();
    // Each row starts with the time, i times the interval, then one value per track in the
    // header's order.
    for (std::uint32_t i = 0; i < storage->sampleCount(); ++i) {
        out += std::to_string(i * interval);
        for (const TrackSamples& track : tracks) {
            out += ',';
            out += std::to_string(track.values[i]);
        }
        out += '\n';
        // Output goes out in pieces of about 64 KiB so the whole table is never held in memory.
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed flush, such as into a closed pipe, gives exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runNew(const QStringList& args)
{
    CreateOptions options;
    const QString error = parseCreateOptions(args, true, options);
    if (!error.isEmpty())
        return usageError(error);
    auto storage = createEmpty(options);
    return save(options.out, *storage);
}

int runRamp(const QStringList& args)
{
    CreateOptions options;
    // A ramp writes only the down-up track, and --tracks is refused for it.
    options.tracks = {SDK::DownUpMovement};
    const QString error = parseCreateOptions(args, false, options);
    if (!error.isEmpty())
        return usageError(error);
    // Every sample index must fit in an int sample value.
    if (options.durationMs / options.intervalMs > 0x7FFFFFFF)
        return usageError(QStringLiteral("too many samples for a ramp of sample indices"));
    auto storage = createEmpty(options);
    // Each sample holds its own index: a position record then tells which sample was sent.
    std::vector<int> indices(storage->sampleCount());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    // For example, 1000 ms at 10 ms gives 100 samples holding 0 through 99.
    storage->applyTransformation(SDK::SetTrackDataTransformation(std::move(indices), {}),
                                 SDK::DownUpMovement);
    return save(options.out, *storage);
}

int runDemo(const QStringList& args)
{
    CreateOptions options;
    const QString error = parseCreateOptions(args, false, options);
    if (!error.isEmpty())
        return usageError(error);
    auto storage = createEmpty(options);
    const int last = static_cast<int>(storage->sampleCount()) - 1;
    // The range {0, last} below must span at least two samples.
    if (last < 1)
        return usageError(QStringLiteral("the demo needs at least two samples"));
    // Slow sines of different speeds, so each degree of freedom is told apart at a glance.
    for (int id = SDK::DownUpMovement; id <= SDK::RearFrontMovement; ++id) {
        // The frequency grows by 0.07 Hz per identifier from 0.2 Hz, so no two movement tracks
        // share a speed.
        const double frequencyHz = 0.2 + 0.07 * id;
        storage->applyTransformation(SDK::Vibration({0, last}, false, frequencyHz, 12000.0), id);
    }
    // A short pulse on one trigger channel per second, channels in turn.
    const std::uint64_t samplesPerSecond = std::max<std::uint64_t>(1, 1000 / options.intervalMs);
    std::vector<unsigned char> triggers(storage->sampleCount());
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        const std::uint64_t second = i / samplesPerSecond;
        // The first fifth of each second's samples is on, 20 of 100 at 10 ms, and the set bit
        // moves through the eight channels one second at a time.
        if (i % samplesPerSecond < samplesPerSecond / 5)
            triggers[i] = static_cast<unsigned char>(1u << (second % 8));
    }
    storage->applyTransformation(SDK::SetTrackDataTransformation({}, std::move(triggers)),
                                 SDK::Triggers);
    return save(options.out, *storage);
}

int runImportFunscript(const QStringList& args)
{
    QStringList rest = args;
    qint64 durationMs = -1;
    // --duration may stand anywhere; it and its value are removed before the positional arguments
    // are read.
    const int option = rest.indexOf(QStringLiteral("--duration"));
    if (option >= 0) {
        // The cap is checked against MaxSampleCount at 10 ms per sample.
        if (option + 1 >= rest.size() || !parsePositive(rest[option + 1], durationMs) ||
            durationMs / 10 > SDK::MaxSampleCount)
            return usageError(QStringLiteral("--duration takes a positive number of milliseconds "
                                             "(at most %1)")
                                  .arg(qint64(SDK::MaxSampleCount) * 10));
        rest.erase(rest.begin() + option, rest.begin() + option + 2);
    }
    if (rest.size() < 2)
        return usageError(QStringLiteral(
            "usage: motionpath import-funscript OUT.sph FILE.funscript... [--duration MS]"));
    const QString badOutput = nativeOutputError(rest[0]);
    if (!badOutput.isEmpty())
        return usageError(badOutput);
    std::vector<std::string> files;
    // File names go through QFile::encodeName so they reach the reader in the file system's
    // encoding.
    for (int i = 1; i < rest.size(); ++i)
        files.push_back(QFile::encodeName(rest[i]).toStdString());
    SDK::FunscriptSet set;
    std::string error;
    if (!SDK::readFunscriptFiles(files, set, error))
        return fail(QString::fromStdString(error));
    // Each repair the reader made to a script is reported as a note, not an error.
    for (const SDK::Funscript& script : set.scripts)
        for (const std::string& repair : script.repairs)
            note(repair);
    auto storage = SDK::createBareTrackStorage();
    // --duration is the user's own word: taken as it is.
    storage->setSampleCount(
        SDK::funscriptImportSampleCount(set, storage->interval(), durationMs, true));
    // A false result still saves; the scripts are cut at the duration.
    if (!SDK::applyFunscriptSet(set, *storage))
        note("the scripts run past --duration: the rest is left out");
    return save(rest[0], *storage);
}

int runExportFunscript(const QStringList& args)
{
    QStringList rest = args;
    // --single-file may stand anywhere, and removeAll also drops repeats of it.
    const bool singleFile = rest.removeAll(QStringLiteral("--single-file")) > 0;
    if (rest.size() != 2)
        return usageError(
            QStringLiteral("usage: motionpath export-funscript IN.sph OUTBASE [--single-file]"));
    auto storage = SDK::createBareTrackStorage();
    if (!load(rest[0], *storage))
        return 1;
    if (storage->hasTrack(SDK::Triggers))
        note("the trigger track is not exported: funscripts have no trigger channel");
    std::vector<std::string> written;
    std::vector<std::string> removed;
    std::string error;
    const SDK::FunscriptForm form =
        singleFile ? SDK::FunscriptForm::SingleFile : SDK::FunscriptForm::FilePerAxis;
    if (!SDK::exportFunscripts(*storage, QFile::encodeName(rest[1]).toStdString(), written, error,
                               form, &removed))
        return fail(QStringLiteral("failed to export: %1").arg(QString::fromStdString(error)));
    // Files from an earlier export that the new set has no axis for are reported.
    for (const std::string& path : removed)
        note("removed " + path + ": the new set has no such axis");
    // The export itself succeeded here but wrote nothing.
    if (written.empty())
        return fail(QStringLiteral("'%1' has no movement track with samples: nothing written")
                        .arg(rest[0]));
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    return 0;
}

int runImportCsv(const QStringList& args)
{
    if (args.size() != 1 && args.size() != 2)
        return usageError(QStringLiteral("usage: motionpath import-csv OUT.sph [FILE.csv]"));
    const QString badOutput = nativeOutputError(args[0]);
    if (!badOutput.isEmpty())
        return usageError(badOutput);
    // With no source argument, or with "-", the samples come from standard input.
    const bool fromStdin = args.size() == 1 || args[1] == QLatin1String("-");
    const QString source = fromStdin ? QStringLiteral("standard input") : args[1];
    std::FILE* in = stdin;
    if (!fromStdin) {
        std::string reason;
        in = Ostra::openRegularFile(QFile::encodeName(args[1]).toStdString(), reason);
        if (!in)
            return fail(QStringLiteral("cannot read '%1': %2")
                            .arg(source, QString::fromLocal8Bit(reason.c_str())));
    }
    SamplesCsvReader reader;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    // Chunks of 64 KiB are fed until the reader refuses one or a short read marks end of file or
    // an error, which ferror tells apart below.
    while (ok) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        ok = reader.feed(std::string_view(buffer.data(), got));
        if (got < buffer.size())
            break;
    }
    // Read before closing, since the stream cannot be asked after fclose.
    const bool readError = std::ferror(in) != 0;
    if (!fromStdin)
        std::fclose(in);
    if (readError)
        return fail(QStringLiteral("cannot read '%1'").arg(source));
    // finish is called only when every chunk was accepted; either failure reports the reader's
    // error.
    if (!ok || !reader.finish())
        return fail(QStringLiteral("%1: %2").arg(source, QString::fromStdString(reader.error())));
    auto storage = SDK::createBareTrackStorage();
    reader.apply(*storage);
    return save(args[0], *storage);
}
