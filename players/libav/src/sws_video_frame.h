#pragma once
// Software conversion: libswscale turns any decoded picture into RGBA in host memory, uploaded
// into the frame's texture each time it is drawn. Pictures on the GPU (hardware decoding) are
// copied to system memory first.
#include "video_frame.h"

#include <memory>
#include <vector>

struct SwsContext;

class SwsVideoFrameBuilder : public IVideoFrameBuilder
{
public:
    SwsVideoFrameBuilder() = default;
    ~SwsVideoFrameBuilder() override;

    void convert(std::uint8_t* destination, int sizeBytes, int lineSize, int width, int height,
                 const AVFrame& picture) override;
    AbstractVideoFrame* createFrame(int width, int height) override;

    // Where a width x height RGBA picture goes in host memory. The scaler's vector code writes
    // whole blocks, past the last pixel of a narrow row: rows start on its alignment and the
    // buffer ends with room for the last block (a 2 x 2 picture still takes whole blocks).
    struct Layout
    {
        int lineSize = 0;
        int sizeBytes = 0;
    };
    static Layout layout(int width, int height);

    // The one texture every frame of this builder is drawn from (only one picture is on screen
    // at a time): a texture per frame would hold the whole pool a second time. Context current.
    GL::Texture& uploadTexture(int width, int height);
    // Which frame's pixels the texture holds now.
    const void* uploadedFrame() const { return m_uploadedFrame; }
    void setUploadedFrame(const void* frame) { m_uploadedFrame = frame; }
    GLuint uploadTextureName() const { return m_texture ? m_texture->name() : 0; }

private:
    bool prepare(const AVFrame& picture, int width, int height);
    // The picture itself, or for a GPU surface its copy in system memory (null when the copy
    // failed).
    const AVFrame* inSystemMemory(const AVFrame& picture);

    SwsContext* m_scaler = nullptr;
    // What the scaler was made for: a picture that differs (a stream whose size or format
    // changes mid-file) gets a new one instead of being read with the wrong geometry.
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_sourceFormat = -1;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_colorSpace = -1;
    int m_colorRange = -1;
    bool m_failureLogged = false;
    AVFrame* m_transferred = nullptr;
    bool m_transferFailureLogged = false;
    std::unique_ptr<GL::Texture> m_texture;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    const void* m_uploadedFrame = nullptr;
};

class SwsVideoFrame : public AbstractVideoFrame
{
public:
    SwsVideoFrame(int width, int height, SwsVideoFrameBuilder& builder);
    void upload() override;
    void fill(const AVFrame& picture, std::int64_t timeMs) override;
    GLuint textureName() const override { return m_builder.uploadTextureName(); }
    // Row y starts at pixels() + y * lineSize(); rows are padded (see
    // SwsVideoFrameBuilder::layout).
    const std::uint8_t* pixels() const { return m_pixels.data(); }
    int lineSize() const { return m_lineSize; }

private:
    SwsVideoFrame(int width, int height, SwsVideoFrameBuilder& builder,
                  SwsVideoFrameBuilder::Layout layout);

    SwsVideoFrameBuilder& m_builder;
    std::vector<std::uint8_t> m_pixels;
    int m_lineSize;
    // Painting runs far more often than pictures change: the texture is refilled only with a
    // new picture (a 1080p frame is 8 MB).
    bool m_newPicture = false;
};
