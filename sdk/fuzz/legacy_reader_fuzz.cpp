// Feeds arbitrary bytes to the legacy (Qt data stream) motion path reader.
#include "legacy_motion_path_reader.h"
#include "sdk/track_storage_bare.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto storage = SDK::createBareTrackStorage();
    SDK::readLegacyMotionPath(*storage, buffer);
    return 0;
}
