/*
 * Opens the clip, picks its best video stream, opens a decoder for it, and feeds that stream's
 * packets until one picture comes out. If the packets run out first, it drains the decoder with an
 * empty packet. It returns null if any step fails, and frees the format, decoder and packet
 * contexts on every path.
 */
#pragma once
// Test helper: the first decoded picture of a clip, read with FFmpeg directly.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameDeleter>;

inline FramePointer firstPicture(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    FramePointer picture(av_frame_alloc());
    bool found = false;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec =
            stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id)
                        : nullptr;
        AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (context &&
            avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
            avcodec_open2(context, codec, nullptr) >= 0) {
            AVPacket* packet = av_packet_alloc();
            // Packets of other streams are only unreferenced. The loop stops at the first received
            // picture.
            while (!found && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
                    found = avcodec_receive_frame(context, picture.get()) >= 0;
                av_packet_unref(packet);
            }
            // A decoder that holds pictures back gives them up only after the null packet signals
            // end of stream.
            if (!found && avcodec_send_packet(context, nullptr) >= 0)
                found = avcodec_receive_frame(context, picture.get()) >= 0;
            av_packet_free(&packet);
        }
        avcodec_free_context(&context);
    }
    avformat_close_input(&format);
    return found ? std::move(picture) : nullptr;
}
