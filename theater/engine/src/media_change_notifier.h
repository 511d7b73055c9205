#pragma once
// Announces a new movie: a uri different from the last announced one, once its length is known.
#include "engine_interfaces.h"

class MediaChangeNotifier : public IMediaDataConsumer
{
    Q_OBJECT
public:
    using IMediaDataConsumer::IMediaDataConsumer;

signals:
    void mediaChanged(QString mediaUri, qint64 mediaLength);

public slots:
    void onDataChanged(MediaData data) override;

private:
    QString m_uri;
};
