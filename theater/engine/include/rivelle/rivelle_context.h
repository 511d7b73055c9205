#pragma once
// What the control engine needs of Rivelle's application context: it hears about finished
// motion path loads and about the last player closing, and it may ask for a motion path file
// picked by hand. The program's context derives from this class.
#include "rivelle/motion_async_loader.h"

#include <QObject>
#include <QString>

class IRivelleContext : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IRivelleContext() override = default;

signals:
    // mediaLength -1 keeps the length of the movie last reported by the player.
    void loadMotionPathRequest(QString filePath, qint64 mediaLength);

public slots:
    virtual void onMotionLoaded(MotionAsyncLoader::FinishResult result, QString motionFile) = 0;
    // The last player has gone.
    virtual void onPlayerPluginClosing() = 0;
};
