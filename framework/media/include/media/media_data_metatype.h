#pragma once
// Lets MediaData travel by value through queued Qt signals; Qt programs include this, the
// VLC plug-in does not. Call qRegisterMetaType<MediaData>() once before the first connection.
#include "media/media_data.h"

#include <QMetaType>

Q_DECLARE_METATYPE(MediaData)
