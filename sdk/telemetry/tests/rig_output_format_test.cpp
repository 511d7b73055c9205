/*
 * Checks rig record format strings. Each case parses a format with RigOutputFormat::parse, then
 * compares the bytes that encode writes for a made-up TelemetryRecord against the expected bytes.
 * For a refused string, it compares the error's position and a phrase of its message instead.
 * recordOf spreads a list of axis values over the record's six fields. encode turns a refusal into
 * text, so accepted and refused formats compare against one expected string. A refused parse must
 * also leave the format empty.
 */
#include "sdk/rig_output_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using SDK::RigFormatError;
using SDK::RigOutputFormat;

// Axis k of the record holds values[k]; the record's fields are in track order 3 1 2 4 0 5.
SDK::TelemetryRecord recordOf(std::initializer_list<float> values, std::uint8_t triggers = 0)
{
    SDK::TelemetryRecord record{};
    // Axes the list does not reach stay 0, the rest value, so recordOf({}) is a record at rest
    // with only the triggers set.
    float axes[6] = {};
    int k = 0;
    for (float value : values)
        axes[k++] = value;
    // Placeholder {k} reads axes[k]: the case {5:i16le:-1000-1000} gets 16384 through axes[5],
    // rearFrontMovement, and expects 500 (0x01f4), since 16384 is half of the travel above rest.
    record.downUpMovement = axes[0];
    record.rearFrontRotation = axes[1];
    record.leftRightRotation = axes[2];
    record.leftRightHorizontalRotation = axes[3];
    record.leftRightMovement = axes[4];
    record.rearFrontMovement = axes[5];
    record.triggers = triggers;
    return record;
}

// Returns the written bytes, or "refused: " plus the error text, so a case whose format fails to
// parse shows the parser's reason in the mismatch.
std::string encode(const std::string& text, const SDK::TelemetryRecord& record)
{
    RigOutputFormat format;
    RigFormatError error;
    if (!RigOutputFormat::parse(text, format, error))
        return "refused: " + error.text();
    std::uint8_t out[SDK::kMaxRigRecordBytes];
    const std::size_t size = format.encode(record, out);
    // The written size may never pass maxBytes(), the bound the parser works out for the whole
    // format.
    EXPECT_LE(size, format.maxBytes()) << text;
    // Built with an explicit length so zero bytes in the output stay part of the string.
    return std::string(reinterpret_cast<const char*>(out), size);
}

TEST(RigOutputFormatTest, EncodesValuesAsWritten)
{
    // Non-finite inputs: through u8 the cases expect +inf as 0xff, -inf as 0x00 and NaN as rest,
    // 0x80.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* format;
        SDK::TelemetryRecord record;
        std::string bytes;
    };
    // Worked through u8: -32768 gives 0, 0 gives 0x80 and 32768 gives 0xff; with the range 0-100,
    // 32768 gives 100 (0x64), and the reversed 100-0 gives 0. Decimal rounds -2000.4 to -2000 and
    // pads -7 to width 4 as -0007. In the range 0-1023, the rest value 0 lands on 512. In
    // hexadecimal, 32768 is ffff and -32768 is 0.
    const Case cases[] = {
        // The whole travel -32768..+32768 onto the type's whole range; rest is the middle.
        {"A{0:u8}B{1:u8}C{2:u8}\\n", recordOf({-32768, 0, 32768}),
         std::string("A\x00"
                     "B\x80"
                     "C\xff\n",
                     7)},
        {"{0:i8}{1:i8}{2:i8}", recordOf({-32768, 0, 32768}), std::string("\x80\x00\x7f", 3)},
        {"{0:i16le}{0:i16be}", recordOf({-32768}), std::string("\x00\x80\x80\x00", 4)},
        {"{0:u16le}{1:u16be}", recordOf({32768, -32768}), std::string("\xff\xff\x00\x00", 4)},
        {"{0:u32be}{1:i32le}", recordOf({32768, -32768}),
         std::string("\xff\xff\xff\xff\x00\x00\x00\x80", 8)},
        // Decimal text is the units as they are; hexadecimal maps onto 0..65535.
        {"{0:d},{1:d},{2:d4}", recordOf({1000, -2000.4f, -7}), "1000,-2000,-0007"},
        {"{0:x}/{0:X4}/{1:x}", recordOf({32768, -32768}), "ffff/FFFF/0"},
        // Explicit ranges, also reversed (an inverted axis).
        {"{0:u8:0-100}{1:u8:100-0}", recordOf({32768, 32768}), std::string("\x64\x00", 2)},
        {"{0:d:0-1023}|{1:d:-90-90}", recordOf({0, -32768}), "512|-90"},
        {"{5:i16le:-1000-1000}", recordOf({0, 0, 0, 0, 0, 16384}), std::string("\xf4\x01", 2)},
        // Off the travel, infinite and NaN: the nearest end, and rest for NaN.
        {"{0:d}{1:u8}{2:u8}{3:u8}", recordOf({99999, inf, -inf, nan}),
         std::string("32768\xff\x00\x80", 8)},
        // Triggers: the mask as it is, one channel as 0/1 or the range's ends.
        {"{t:u8}{t:d}/{t0:d}{t1:d}{t5:d}", recordOf({}, 0x21),
         "\x21"
         "33/101"},
        {"{t7:u8:10-200}{t6:x:0-255}", recordOf({}, 0x80),
         "\xc8"
         "0"},
        // Escapes and doubled braces.
        {"{{\\x41\\t\\r\\\\}}", recordOf({}), "{A\t\r\\}"},
        {"\\0", recordOf({}), std::string("\0", 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.format, c.record), c.bytes) << c.format;
}

TEST(RigOutputFormatTest, RefusesBadStringsWithTheirPosition)
{
    struct Case
    {
        std::string format;
        std::size_t position; // 0-based
        const char* words;    // part of the message
    };
    // Positions are 0-based and point at the character to blame. For {0:u16} it is 6, the closing
    // brace where a byte order was due. For {0:u8:1-2:3} it is 9, the second ':' where '}' was
    // due. For the 1025-character string it is 1024, the first character past the limit.
    const Case cases[] = {
        {"", 0, "empty"},
        {"A{0:u8", 1, "not closed"},
        {"{0:u8}{", 6, "not closed"},
        {"{0:u8}}", 6, "lone '}'"},
        {"{6:u8}", 1, "0 to 5"},
        {"{12:u8}", 1, "0 to 5"},
        {"{t8:u8}", 1, "t0 to t7"},
        {"{q:u8}", 1, "axis"},
        {"{0}", 2, "type"},
        {"{0:u7}", 3, "unknown type 'u7'"},
        {"{0:f32}", 3, "unknown type"},
        {"{0:u16}", 6, "byte order"},
        {"{0:i32xe}", 6, "byte order"},
        {"{0:d0}", 4, "width"},
        {"{0:d11}", 4, "width"},
        {"{0:d99999999999999}", 4, "digits"},
        {"{0:u8:0-256}", 6, "does not fit u8"},
        {"{0:i8:-129-0}", 6, "does not fit"},
        {"{0:x:-1-10}", 5, "does not fit"},
        {"{0:u8:10}", 8, "LOW-HIGH"},
        {"{0:u8:-}", 7, "number"},
        {"{0:u8:1-2:3}", 9, "'}'"},
        {"{t:u8:0-1}", 6, "no range"},
        {"{t:i8}", 3, "trigger mask"},
        {"ab\\q", 2, "unknown escape"},
        {"\\x4", 0, "two hexadecimal"},
        {"\\xg0", 0, "two hexadecimal"},
        {"abc\\", 3, "lone '\\'"},
        {std::string(1025, 'a'), 1024, "longer than 1024 characters"},
        // Within the length, but what it could write is not.
        {std::string(100, ' ') +
             [] {
                 // Ninety placeholders of 5 characters make 550 characters with the spaces, well
                 // inside the character limit. Yet the expected position is the 85th placeholder:
                 // 100 + 84 × 11 = 1024 bytes still fits, so each {0:d} counts as at most 11
                 // bytes.
                 std::string many;
                 for (int i = 0; i < 90; ++i)
                     many += "{0:d}";
                 return many;
             }(),
         100 + 5 * 84, "longer than 1024 bytes"},
    };
    for (const Case& c : cases) {
        RigOutputFormat format;
        RigFormatError error;
        EXPECT_FALSE(RigOutputFormat::parse(c.format, format, error)) << c.format;
        EXPECT_EQ(error.position, c.position) << c.format << ": " << error.message;
        EXPECT_NE(error.message.find(c.words), std::string::npos)
            << c.format << ": " << error.message;
        // A refused parse must leave the output format empty, not partly filled.
        EXPECT_TRUE(format.empty());
    }
    // position is 0-based and text() shows it 1-based: 4 becomes "character 5".
    RigFormatError error{4, "why"};
    EXPECT_EQ(error.text(), "character 5: why");
}

} // namespace
