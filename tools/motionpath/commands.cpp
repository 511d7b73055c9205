#include "commands.h"

#include "track_samples.h"

#include "sdk/motion_path_file.h"
#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage_bare.h"
#include "sdk/transformations.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "motionpath: %s\n", qPrintable(message));
    return 1;
}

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
    QString out;
    qint64 durationMs = -1;
    qint64 intervalMs = 10;
    std::vector<int> tracks{0, 1, 2, 3, 4, 5, 6};
};

bool parsePositive(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value > 0;
}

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
        if (args.isEmpty())
            return QStringLiteral("%1 needs a value").arg(arg);
        const QString value = args.takeFirst();
        if (arg == QLatin1String("--duration")) {
            if (!parsePositive(value, options.durationMs))
                return QStringLiteral("--duration takes a positive number of milliseconds");
        } else if (arg == QLatin1String("--interval")) {
            if (!parsePositive(value, options.intervalMs) || options.intervalMs > 0x7FFFFFFF)
                return QStringLiteral("--interval takes a positive number of milliseconds");
        } else if (arg == QLatin1String("--tracks") && tracksAllowed) {
            options.tracks.clear();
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

} // namespace

int runInfo(const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("usage: motionpath info FILE"));
    auto storage = SDK::createBareTrackStorage();
    if (!load(args[0], *storage))
        return 1;
    const std::uint64_t durationMs = std::uint64_t(storage->sampleCount()) * storage->interval();
    std::printf("interval: %u ms\nsamples: %u\nduration: %llu ms\ntracks: %zu\n",
                storage->interval(), storage->sampleCount(),
                static_cast<unsigned long long>(durationMs), storage->trackIds().size());
    for (const TrackSamples& track : copyTrackSamples(*storage)) {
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
    // The loaders read a file by its suffix: any other name would never load again (and an
    // ".mph" name would hold native bytes).
    if (QFileInfo(args[1]).suffix() != QLatin1String(SDK::NativeMotionPathExtension))
        return usageError(QStringLiteral("the output '%1' must end in .%2, the native format's "
                                         "suffix")
                              .arg(args[1], QLatin1String(SDK::NativeMotionPathExtension)));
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
    for (std::uint32_t i = 0; i < storage->sampleCount(); ++i) {
        out += std::to_string(i * interval);
        for (const TrackSamples& track : tracks) {
            out += ',';
            out += std::to_string(track.values[i]);
        }
        out += '\n';
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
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
    options.tracks = {SDK::DownUpMovement};
    const QString error = parseCreateOptions(args, false, options);
    if (!error.isEmpty())
        return usageError(error);
    if (options.durationMs / options.intervalMs > 0x7FFFFFFF)
        return usageError(QStringLiteral("too many samples for a ramp of sample indices"));
    auto storage = createEmpty(options);
    // Each sample holds its own index: a position record then tells which sample was sent.
    std::vector<int> indices(storage->sampleCount());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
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
    if (last < 1)
        return usageError(QStringLiteral("the demo needs at least two samples"));
    // Slow sines of different speeds, so each degree of freedom is told apart at a glance.
    for (int id = SDK::DownUpMovement; id <= SDK::RearFrontMovement; ++id) {
        const double frequencyHz = 0.2 + 0.07 * id;
        storage->applyTransformation(SDK::Vibration({0, last}, false, frequencyHz, 12000.0), id);
    }
    // A short pulse on one trigger channel per second, channels in turn.
    const std::uint64_t samplesPerSecond = std::max<std::uint64_t>(1, 1000 / options.intervalMs);
    std::vector<unsigned char> triggers(storage->sampleCount());
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        const std::uint64_t second = i / samplesPerSecond;
        if (i % samplesPerSecond < samplesPerSecond / 5)
            triggers[i] = static_cast<unsigned char>(1u << (second % 8));
    }
    storage->applyTransformation(SDK::SetTrackDataTransformation({}, std::move(triggers)),
                                 SDK::Triggers);
    return save(options.out, *storage);
}
