#include "media_change_notifier.h"

void MediaChangeNotifier::onDataChanged(MediaData data)
{
    if (data.duration < 1)
        return; // the length is not known yet; the lookup waits for it
    const QString uri = QString::fromStdString(mediaText(data.uri));
    if (uri == m_uri)
        return;
    m_uri = uri;
    if (mediaTextWasCut(data.uri))
        emit mediaPathTooLong(uri, data.duration);
    else
        emit mediaChanged(uri, data.duration);
}
