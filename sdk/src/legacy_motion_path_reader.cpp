#include "legacy_motion_path_reader.h"

#include "sdk/set_track_data_transformation.h"
#include "sdk/track_ids.h"

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QVariant>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <type_traits>

namespace SDK {
namespace {

const char* const MagicVersion0 = "EC9177C9-ADAC-49CF-AFE4-5408048E6A92_MOTION_EDITOR";
const char* const MagicVersion1 = "62BF3BCB-622E-4997-AF44-C2BF9EFD2AC6_MOTION_EDITOR";

enum HeaderKey
{
    TotalLengthMs = 1,
    IntervalMs = 2
};

class LegacyStream
{
public:
    explicit LegacyStream(QIODevice* device) : m_stream(device) {}

    bool ok() const { return m_stream.status() == QDataStream::Ok; }
    void fail() { m_stream.setStatus(QDataStream::ReadCorruptData); }

    template <typename T> T read()
    {
        T value{};
        m_stream >> value;
        return ok() ? value : T{};
    }

    // A QString as QDataStream writes it: byte length (0xFFFFFFFF for null), UTF-16 big-endian.
    QString readString()
    {
        const auto bytes = read<quint32>();
        if (!ok() || bytes == 0xFFFFFFFFu || bytes == 0)
            return QString();
        if ((bytes & 1u) || !fits(bytes)) {
            fail();
            return QString();
        }
        QByteArray raw(static_cast<int>(bytes), Qt::Uninitialized);
        if (!readRaw(raw.data(), bytes))
            return QString();
        QString text(static_cast<int>(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(raw.constData(), bytes / 2, text.data());
        return text;
    }

    // A QVector<T> of plain integers: element count, then the elements big-endian.
    template <typename T> std::vector<T> readVector()
    {
        const auto count = read<quint32>();
        const qint64 bytes = qint64(count) * qint64(sizeof(T));
        if (!ok() || !fits(bytes)) {
            fail();
            return {};
        }
        std::vector<T> values(count);
        if (count > 0 && readRaw(values.data(), bytes))
            qFromBigEndian<T>(values.data(), count, values.data());
        return ok() ? values : std::vector<T>{};
    }

    // The header map. Only the scalar variant types that a length can be stored as are
    // understood; anything else is a corrupt header (read as an empty map).
    QMap<int, qint64> readHeader()
    {
        QMap<int, qint64> header;
        const auto count = read<quint32>();
        for (quint32 n = 0; ok() && n < count; ++n) {
            const auto key = read<qint32>();
            const auto type = read<quint32>();
            read<qint8>(); // is-null flag
            const qint64 value = readVariantValue(type);
            if (ok())
                header.insert(key, value);
        }
        return ok() ? header : QMap<int, qint64>();
    }

private:
    bool fits(qint64 bytes) const
    {
        return bytes >= 0 && bytes <= std::numeric_limits<int>::max() &&
               bytes <= m_stream.device()->bytesAvailable();
    }

    bool readRaw(void* buffer, qint64 bytes)
    {
        if (m_stream.readRawData(static_cast<char*>(buffer), static_cast<int>(bytes)) != bytes)
            m_stream.setStatus(QDataStream::ReadPastEnd);
        return ok();
    }

    qint64 readVariantValue(quint32 type)
    {
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
            return read<qint8>();
        case QMetaType::UChar:
            return read<quint8>();
        case QMetaType::Short:
            return read<qint16>();
        case QMetaType::UShort:
            return read<quint16>();
        case QMetaType::Int:
            return read<qint32>();
        case QMetaType::UInt:
            return read<quint32>();
        case QMetaType::Long:
        case QMetaType::LongLong:
            return read<qint64>();
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return static_cast<qint64>(read<quint64>());
        case QMetaType::Float: // written as a double at the stream's default precision
        case QMetaType::Double: {
            const double value = read<double>();
            if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
                return 0;
            return std::llround(value);
        }
        case QMetaType::QString:
            return readString().toLongLong();
        default:
            fail();
            return 0;
        }
    }

    QDataStream m_stream;
};

// One block of tracks (movement or trigger). Records of the other kind are read and skipped:
// loading them would replace that track's samples with an empty array.
SetTrackDataTransformation trackData(std::vector<int> samples)
{
    return SetTrackDataTransformation(std::move(samples), {});
}

SetTrackDataTransformation trackData(std::vector<unsigned char> samples)
{
    return SetTrackDataTransformation({}, std::move(samples));
}

template <typename T> bool readBlock(LegacyStream& in, ITrackStorage& storage, int version)
{
    constexpr bool movement = std::is_same<T, int>::value;
    const auto trackCount = in.read<qint32>();
    for (qint32 n = 0; in.ok() && n < trackCount; ++n) {
        const auto id = in.read<qint32>();
        if (version == 0)
            in.readString(); // track name, not used
        std::vector<T> samples = in.readVector<T>();
        if (!in.ok() || samples.size() != storage.sampleCount())
            return false;
        if ((id == Triggers) == movement)
            continue;
        storage.createTrack(id);
        storage.applyTransformation(trackData(std::move(samples)), id);
    }
    return in.ok();
}

bool readBody(LegacyStream& in, ITrackStorage& storage)
{
    const QString magic = in.readString();
    int version = -1;
    if (magic == QLatin1String(MagicVersion0))
        version = 0;
    else if (magic == QLatin1String(MagicVersion1))
        version = 1;
    if (!in.ok() || version < 0)
        return false;

    const QMap<int, qint64> header = in.readHeader();
    const qint64 intervalMs = header.value(IntervalMs, 0);
    const qint64 lengthMs = header.value(TotalLengthMs, 0);
    // Everything downstream divides by the interval; a negative length is no length at all.
    if (intervalMs <= 0 || intervalMs > std::numeric_limits<qint32>::max() || lengthMs < 0)
        return false;
    storage.setInterval(static_cast<std::uint32_t>(intervalMs));
    const qint64 sampleCount = lengthMs / intervalMs;
    if (sampleCount > MaxSampleCount)
        return false;
    storage.setSampleCount(static_cast<std::uint32_t>(sampleCount));

    return readBlock<int>(in, storage, version) && readBlock<unsigned char>(in, storage, version);
}

} // namespace

bool readLegacyMotionPath(ITrackStorage& storage, QIODevice& device)
{
    const std::uint32_t previousInterval = storage.interval();
    const std::uint32_t previousSampleCount = storage.sampleCount();
    LegacyStream in(&device);
    const bool ok = readBody(in, storage);
    if (!ok) {
        // Like the native reader: a broken file leaves no tracks and no header claim, or the
        // next track created would allocate for a sample count read from garbage.
        for (int id : storage.trackIds())
            storage.removeTrack(id);
        storage.setSampleCount(previousSampleCount);
        storage.setInterval(previousInterval);
    }
    storage.clearModified();
    return ok;
}

} // namespace SDK
