#pragma once
// A displayable picture: 8-bit RGBA of a fixed size, the time it is due, and the texture it is
// drawn from. The texture is made on the first upload, inside painting, where the widget's
// OpenGL context is current; frames may therefore be made and filled before the widget is shown.
#include "gl/gl_objects.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct AVFrame;

class AbstractVideoFrame
{
public:
    AbstractVideoFrame(int width, int height) : m_width(width), m_height(height) {}
    virtual ~AbstractVideoFrame() = default;
    // Brings the picture into the texture; called under the current frame slot's lock with the
    // widget's context current.
    virtual void upload() = 0;
    // Converts a decoded picture into this frame's pixels and stamps it with its time.
    virtual void fill(const AVFrame& picture, std::int64_t timeMs) = 0;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::int64_t timeMs() const { return m_timeMs; }
    virtual GLuint textureName() const { return m_texture ? m_texture->name() : 0; }

    AbstractVideoFrame(const AbstractVideoFrame&) = delete;
    AbstractVideoFrame& operator=(const AbstractVideoFrame&) = delete;

protected:
    GL::Texture& texture()
    {
        if (!m_texture)
            m_texture = std::make_unique<GL::Texture>(m_width, m_height);
        return *m_texture;
    }

    int m_width;
    int m_height;
    std::int64_t m_timeMs = 0;

private:
    std::unique_ptr<GL::Texture> m_texture;
};

// The frame on screen now, swapped in by the decoder thread and uploaded by painting under the
// same lock, so a frame is never recycled while it is being drawn.
// How the loaded movie is meant to be seen: its width over its height on screen (the sample aspect
// ratio applied, before turning; 0 when unknown) and the clockwise turn its rotation tag asks
// for (0, 90, 180 or 270 degrees).
struct PictureShape
{
    double displayAspect = 0.0;
    int clockwiseDegrees = 0;
};

struct CurrentFrameSlot
{
    std::mutex mutex;
    AbstractVideoFrame* frame = nullptr;
    PictureShape shape; // set with each load, under the same lock
};

// Makes frames of one kind (host or device pixels) and converts pictures into them.
class IVideoFrameBuilder
{
public:
    virtual ~IVideoFrameBuilder() = default;
    // Converts `picture` into `destination`, a width x height RGBA picture with `lineSize` bytes
    // per row (`sizeBytes` in all).
    virtual void convert(std::uint8_t* destination, int sizeBytes, int lineSize, int width,
                         int height, const AVFrame& picture) = 0;
    virtual AbstractVideoFrame* createFrame(int width, int height) = 0;
};
