#pragma once
// Announces a new movie: a uri different from the last announced one, once its length is known.
// A uri the player had to cut is announced as too long instead: it names no file.
#include "engine_interfaces.h"

class MediaChangeNotifier : public IMediaDataConsumer
{
    Q_OBJECT
public:
    using IMediaDataConsumer::IMediaDataConsumer;

signals:
    void mediaChanged(QString mediaUri, qint64 mediaLength);
    void mediaPathTooLong(QString cutUri, qint64 mediaLength);

public slots:
    void onDataChanged(MediaData data) override;

private:
    QString m_uri;
};
