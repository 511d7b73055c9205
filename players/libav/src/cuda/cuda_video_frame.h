#pragma once
// GPU conversion: pictures decoded on the GPU (NV12 surfaces) or planar 4:2:0 pictures in host
// memory become RGBA in device memory, copied into the frame's texture when it is drawn. Any
// other picture (gpuPathFor) is converted in software and its RGBA copied to the device.
#include "sws_video_frame.h"
#include "video_frame.h"
#include "yuv_to_rgb.h"

#include <cuda_runtime.h>

#include <vector>

struct cudaGraphicsResource;

class CudaVideoFrameBuilder : public IVideoFrameBuilder
{
public:
    CudaVideoFrameBuilder() = default;
    ~CudaVideoFrameBuilder() override;

    void convert(std::uint8_t* destination, int sizeBytes, int lineSize, int width, int height,
                 const AVFrame& picture) override;
    AbstractVideoFrame* createFrame(int width, int height) override;

    // True when the CUDA runtime sees at least one device.
    static bool deviceAvailable();

private:
    bool ensureStaging(std::size_t sizeBytes);
    void convertInSoftware(std::uint8_t* destination, int lineSize, int width, int height,
                           const AVFrame& picture);

    std::uint8_t* m_staging = nullptr;
    std::size_t m_stagingBytes = 0;
    cudaStream_t m_stream = nullptr;
    bool m_reportedSize = false;
    bool m_reportedSoftware = false;
    SwsVideoFrameBuilder m_software;
    std::vector<std::uint8_t> m_softwarePixels;
};

class CudaVideoFrame : public AbstractVideoFrame
{
public:
    CudaVideoFrame(int width, int height, CudaVideoFrameBuilder& builder);
    ~CudaVideoFrame() override;
    void upload() override;
    void fill(const AVFrame& picture, std::int64_t timeMs) override;

private:
    CudaVideoFrameBuilder& m_builder;
    std::uint8_t* m_pixels = nullptr; // device memory
    int m_sizeBytes;
    int m_lineSize;
    cudaGraphicsResource* m_resource = nullptr;
    bool m_newPicture = false;
};

// Logs a failed CUDA call ("Cuda error (code, name), file: F, line: L"); the work goes on.
bool cudaSucceeded(cudaError_t result, const char* file, int line);
#define PLEXA_CUDA_CHECK(call) cudaSucceeded((call), __FILE__, __LINE__)
