#pragma once
// The format string of an output for a home-built rig: literal text and placeholders such as
// "A{0:u8}B{1:u8}\n" or "{0:i16le}{t:u8}" that turn each position record into the bytes the rig
// expects. The grammar is in docs/rig-outputs.md. Parsing refuses a bad string with the
// character where it goes wrong; encoding allocates nothing and has a fixed upper size, so it can
// run in the 10 ms send pass. No Qt.
#include "sdk/telemetry_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SDK {

constexpr std::size_t kMaxRigFormatChars = 1024; // a longer format string is refused
constexpr std::size_t kMaxRigRecordBytes = 1024; // a format that could write more is refused

struct RigFormatError
{
    std::size_t position = 0; // 0-based character (byte) of the format string
    std::string message;
    // "character N: message", N counted from 1, as the user reads it.
    std::string text() const;
};

class RigOutputFormat
{
public:
    // Parses text into format; on a bad string returns false, fills error and leaves format empty.
    static bool parse(const std::string& text, RigOutputFormat& format, RigFormatError& error);

    // Writes the bytes for record into out (room for kMaxRigRecordBytes) and returns how many.
    std::size_t encode(const TelemetryRecord& record, std::uint8_t* out) const;
    // The most bytes encode can write for this format.
    std::size_t maxBytes() const { return m_maxBytes; }
    bool empty() const { return m_pieces.empty(); }

    enum class Source : std::uint8_t
    {
        Axis,        // a movement track 0..5
        TriggerMask, // the eight trigger channels, bit k = channel k
        TriggerBit,  // one trigger channel: off gives the range's low end, on its high end
    };
    enum class Type : std::uint8_t
    {
        U8,
        I8,
        U16,
        I16,
        U32,
        I32,
        Decimal,
        Hex,      // lower-case digits
        HexUpper, // upper-case digits
    };

private:
    struct Piece
    {
        bool literal = false;
        std::uint32_t offset = 0; // literal: bytes in m_literals
        std::uint32_t size = 0;
        Source source = Source::Axis;
        std::uint8_t index = 0; // axis or trigger channel
        Type type = Type::U8;
        bool bigEndian = false;
        std::uint8_t digits = 0; // text: at least this many digits, zero-padded
        std::int64_t low = 0;    // the value range the axis's -32768..+32768 maps onto
        std::int64_t high = 0;
    };
    std::int64_t valueOf(const Piece& piece, const TelemetryRecord& record) const;

    std::vector<Piece> m_pieces;
    std::string m_literals;
    std::size_t m_maxBytes = 0;

    friend class RigFormatParser;
};

} // namespace SDK
