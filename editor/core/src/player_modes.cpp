/*
 * Holds a fixed table of player modes with each mode's command-line name, translatable caption and
 * two further strings. It answers lookups by mode and by command-line name, the list of names for
 * help text, the modes offered for selection, and the translated caption of a mode.
 */
#include "editor/player_modes.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// An entry with a null name cannot be chosen by name, and one with a null caption shows an empty
// caption.
const PlayerModeInfo Modes[] = {
    {QtMultimediaPlayerMode, "video_wmf",
     QT_TRANSLATE_NOOP("AppModeSelectionDialog", "Qt Multimedia (GStreamer)"), "Loom64", "Create"},
    {PlexaSoftwarePlayerMode, "video_libav_sw",
     QT_TRANSLATE_NOOP("AppModeSelectionDialog", "LibAV (Software Decoding)"), "Plexa64",
     "CreateSw"},
    {PlexaCudaPlayerMode, "video_libav_hw",
     QT_TRANSLATE_NOOP("AppModeSelectionDialog", "LibAV (CUDA)"), "Plexa64", "CreateHw"},
    {PlexaCudaVrPlayerMode, nullptr,
     QT_TRANSLATE_NOOP("AppModeSelectionDialog", "LibAV (CUDA) + VR"), "Plexa64", "CreateHwVr"},
    {Vlc4OpenGlPlayerMode, "video_libvlc4_gl", nullptr, "Strand4_64", "CreateGL"},
    {Vlc4WindowPlayerMode, "video_libvlc4_hwnd", nullptr, "Strand4_64", "CreateHWND"},
    {VlcThreePlayerMode, "video_libvlc3", QT_TRANSLATE_NOOP("AppModeSelectionDialog", "VLC 3"),
     "Strand3_64", "Create"},
    {MotionOnlyPlayerMode, "motion_only",
     QT_TRANSLATE_NOOP("AppModeSelectionDialog", "Motion Only, No Video/Audio"), "Hush64",
     "Create"},
};

} // namespace

const PlayerModeInfo* playerModeInfo(int mode)
{
    for (const PlayerModeInfo& info : Modes) {
        // The first entry with the mode wins; an unknown mode gives nullptr.
        if (info.mode == mode)
            return &info;
    }
    return nullptr;
}

QVector<PlayerModeInfo> playerModeTable()
{
    return QVector<PlayerModeInfo>(std::begin(Modes), std::end(Modes));
}

int playerModeFromName(const QString& name)
{
    for (const PlayerModeInfo& info : Modes) {
        // Entries without a name are skipped, and an unknown name falls back to the motion-only
        // mode.
        if (info.commandLineName && name == QLatin1String(info.commandLineName))
            return info.mode;
    }
    return MotionOnlyPlayerMode;
}

QString listedPlayerModeNames()
{
    QStringList names;
    // Each mode listed here has a table entry with a name, so the dereference below finds one.
    for (int mode : {QtMultimediaPlayerMode, PlexaSoftwarePlayerMode, PlexaCudaPlayerMode,
                     VlcThreePlayerMode, MotionOnlyPlayerMode})
        names << QLatin1String(playerModeInfo(mode)->commandLineName);
    return names.join(QLatin1Char(' '));
}

QVector<int> offeredPlayerModes()
{
    // The offered order differs from the table, and the VR mode is offered though it has no
    // command-line name.
    return {QtMultimediaPlayerMode, VlcThreePlayerMode,    PlexaSoftwarePlayerMode,
            PlexaCudaPlayerMode,    PlexaCudaVrPlayerMode, MotionOnlyPlayerMode};
}

QString playerModeCaption(int mode)
{
    const PlayerModeInfo* info = playerModeInfo(mode);
    // The context matches the QT_TRANSLATE_NOOP markers in the table, so the marked captions are
    // the ones looked up.
    return info && info->caption
               ? QCoreApplication::translate("AppModeSelectionDialog", info->caption)
               : QString();
}
