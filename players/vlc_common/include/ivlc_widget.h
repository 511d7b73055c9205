#pragma once
// What VlcPlayerBase needs from a module's video widget over libvlc (3 or 4): the media it plays
// and the widget that shows it. Every query answers 0 or false while no media is open.
#include <QString>

#include <cstdint>

class QWidget;

class IVlcWidget
{
public:
    virtual ~IVlcWidget() = default;
    virtual int videoWidth() const = 0;  // always 400
    virtual int videoHeight() const = 0; // always 300
    // Replaces the current media and starts playing it; false (logged) when it cannot be opened.
    virtual bool open(const QString& path) = 0;
    virtual void setTime(std::int64_t timeMs) = 0;
    virtual std::int64_t time() const = 0;
    virtual std::int64_t length() const = 0;
    virtual int volume() const = 0; // percent
    virtual void setVolume(int percent) = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool isStopped() const = 0;
    virtual bool isEnded() const = 0;
    virtual QWidget* widget() = 0;

    // Beyond showing a movie: whether libvlc started, the error state, and the transport.
    virtual bool hasInstance() const = 0;
    virtual bool isFailed() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};
