/*
 * Turns a user-written format string into a list of pieces and uses them to encode a telemetry
 * record as the bytes sent to a rig. RigFormatParser reads the text once, left to right. It
 * appends merged literal bytes, plus placeholders that name a movement axis or trigger channel, a
 * binary or text type, a byte order or width, and an optional range. It also keeps a running
 * worst-case byte count. parse runs it on a scratch format, and encode walks the pieces, mapping
 * each value onto its range with valueOf and writing it as bytes or digits.
 */
#include "sdk/rig_output_format.h"

#include "ostra/hex_digit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace SDK {

namespace {

// A field of -32768 maps to a range's low end and 32768 to its high end; valueOf divides by the
// travel's width to get the share between them.
constexpr double kTravelLow = -32768.0; // the whole travel of a movement axis
constexpr double kTravelUnits = 65536.0;
constexpr int kMaxNumberDigits = 10;      // a longer number is a typing slip, not a value
constexpr int kMaxTextDigits = 10;        // the widest zero-padding of a text value
// The longest an int32 value can come out as text, sign included; this is what a text piece adds
// to the worst-case size.
constexpr std::size_t kMaxTextBytes = 11; // "-2147483648"

// The record's field of each movement track 0..5.
constexpr std::size_t kAxisOffset[] = {
    offsetof(TelemetryRecord, downUpMovement),
    offsetof(TelemetryRecord, rearFrontRotation),
    offsetof(TelemetryRecord, leftRightRotation),
    offsetof(TelemetryRecord, leftRightHorizontalRotation),
    offsetof(TelemetryRecord, leftRightMovement),
    offsetof(TelemetryRecord, rearFrontMovement),
};
// Six axes; channel rejects any higher index, so valueOf always indexes kAxisOffset in range.
constexpr int kAxisCount = int(sizeof kAxisOffset / sizeof kAxisOffset[0]);
constexpr int kTriggerChannels = 8;

using Type = RigOutputFormat::Type;

// What a type name in a placeholder stands for: its byte width (0 for text) and the whole-number
// range that a piece's range must fit.
struct TypeInfo
{
    const char* name;
    Type type;
    std::size_t bytes; // 0: text
    std::int64_t min;
    std::int64_t max;
};
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// Longest names first: "u16" must not stop at "u1".
constexpr TypeInfo kTypes[] = {
    {"u16", Type::U16, 2, 0, 65535},
    {"i16", Type::I16, 2, -32768, 32767},
    {"u32", Type::U32, 4, 0, kU32Max},
    {"i32", Type::I32, 4, kI32Min, kI32Max},
    {"u8", Type::U8, 1, 0, 255},
    {"i8", Type::I8, 1, -128, 127},
    {"d", Type::Decimal, 0, kI32Min, kI32Max},
    {"x", Type::Hex, 0, 0, kU32Max},
    {"X", Type::HexUpper, 0, 0, kU32Max},
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string RigFormatError::text() const
{
    // position counts from zero, so a fault at position 4 reads "character 5: ...".
    return "character " + std::to_string(position + 1) + ": " + message;
}

// Reads the format string left to right; the first fault ends it.
class RigFormatParser
{
public:
    RigFormatParser(const std::string& text, RigOutputFormat& format, RigFormatError& error)
        : m_text(text), m_format(format), m_error(error)
    {
    }

    // Each pass consumes one literal character, escape, doubled brace or whole placeholder; the
    // size limit is checked after each, so the fault points at the item that went over.
    bool run()
    {
        if (m_text.empty())
            return fail(0, "the format is empty");
        if (m_text.size() > kMaxRigFormatChars)
            return fail(kMaxRigFormatChars, "the format is longer than " +
                                                std::to_string(kMaxRigFormatChars) + " characters");
        while (m_at < m_text.size()) {
            const std::size_t start = m_at;
            const char c = m_text[m_at];
            bool ok = true;
            if (c == '\\')
                ok = escape();
            else if (c == '{' && peek(1) == '{')
                ok = literal("{", 2);
            else if (c == '{')
                ok = placeholder();
            else if (c == '}' && peek(1) == '}')
                ok = literal("}", 2);
            else if (c == '}')
                ok = fail(m_at, "a lone '}' (write '}}' for the character)");
            else
                ok = literal(&m_text[m_at], 1);
            if (!ok)
                return false;
            if (m_format.m_maxBytes > kMaxRigRecordBytes)
                return fail(start, "the record would be longer than " +
                                       std::to_string(kMaxRigRecordBytes) + " bytes");
        }
        return true;
    }

private:
    char peek(std::size_t ahead) const
    {
        // Gives '\0' past the end, so lookahead never reads outside the text.
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0';
    }

    bool fail(std::size_t position, const std::string& message)
    {
        // Always returns false so callers can return it directly; run stops at the first fault, so
        // only that one is kept.
        m_error.position = position;
        m_error.message = message;
        return false;
    }

    bool literal(const char* bytes, std::size_t consumed, std::size_t size = 1)
    {
        // consumed is how many format characters the item took, size how many bytes it adds:
        // "\x1F" consumes 4 and adds 1. A literal following another only grows that piece, so
        // "ab\n" becomes one piece of 3 bytes whose offset is where it starts in m_literals.
        m_at += consumed;
        auto& pieces = m_format.m_pieces;
        // Neighbouring literals become one piece.
        if (pieces.empty() || !pieces.back().literal) {
            RigOutputFormat::Piece piece;
            piece.literal = true;
            piece.offset = std::uint32_t(m_format.m_literals.size());
            pieces.push_back(piece);
        }
        m_format.m_literals.append(bytes, size);
        pieces.back().size += std::uint32_t(size);
        m_format.m_maxBytes += size;
        return true;
    }

    bool escape()
    {
        const std::size_t start = m_at;
        switch (peek(1)) {
        case 'n':
            return literal("\n", 2);
        case 'r':
            return literal("\r", 2);
        case 't':
            return literal("\t", 2);
        case '0':
            // The first byte of the "\0" literal is a real NUL; append with an explicit size keeps
            // it.
            return literal("\0", 2);
        case '\\':
            return literal("\\", 2);
        case 'x': {
            const int high = Ostra::hexDigitValue(peek(2));
            const int low = Ostra::hexDigitValue(peek(3));
            if (high < 0 || low < 0)
                return fail(start, "'\\x' needs two hexadecimal digits");
            // Two hex digits make one byte: "\x1F" is 1*16+15 = 31.
            const char byte = char(high * 16 + low);
            return literal(&byte, 4);
        }
        // peek gives '\0' both at the text's end and for a NUL character in it; the size check
        // tells the two apart.
        case '\0':
            if (m_at + 1 >= m_text.size())
                return fail(start, "the format ends in a lone '\\'");
            return fail(start, "unknown escape after '\\'");
        default:
            return fail(start, std::string("unknown escape '\\") + peek(1) +
                                   "' (known: \\n \\r \\t \\0 \\\\ \\xNN)");
        }
    }

    // A signed whole number of at most kMaxNumberDigits digits.
    bool number(std::int64_t& value)
    {
        const std::size_t start = m_at;
        const bool negative = peek(0) == '-';
        if (negative)
            ++m_at;
        int digits = 0;
        value = 0;
        while (isDigit(peek(0))) {
            // At most ten digits bound the value by 9999999999, well inside int64; the fault
            // points at the number's start, minus sign included.
            if (++digits > kMaxNumberDigits)
                return fail(start, "the number has more than " + std::to_string(kMaxNumberDigits) +
                                       " digits");
            value = value * 10 + (peek(0) - '0');
            ++m_at;
        }
        // A lone '-' or no digit at all lands here, pointing just past any minus.
        if (digits == 0)
            return fail(m_at, "a number is expected here");
        if (negative)
            value = -value;
        return true;
    }

    // One digit below count, not followed by another.
    bool channel(int count, std::uint8_t& index)
    {
        // Reads one digit and moves past it even on failure; callers report the fault at the
        // field's start. "t8" fails on the count, and "12" fails because a digit follows.
        index = std::uint8_t(peek(0) - '0');
        ++m_at;
        return !isDigit(peek(0)) && index < count;
    }

    bool placeholder()
    {
        const std::size_t open = m_at;
        // Only checks that some '}' follows, so a missing one is reported at the opening brace.
        if (m_text.find('}', open) == std::string::npos)
            return fail(open, "the placeholder is not closed with '}'");
        ++m_at;
        RigOutputFormat::Piece piece;
        const std::size_t fieldAt = m_at;
        // A bare 't' is the whole trigger mask; 't' with a digit is one channel.
        if (peek(0) == 't') {
            ++m_at;
            piece.source = isDigit(peek(0)) ? RigOutputFormat::Source::TriggerBit
                                            : RigOutputFormat::Source::TriggerMask;
            if (isDigit(peek(0)) && !channel(kTriggerChannels, piece.index))
                return fail(fieldAt, "trigger channels go from t0 to t7");
        } else if (isDigit(peek(0))) {
            piece.source = RigOutputFormat::Source::Axis;
            if (!channel(kAxisCount, piece.index))
                return fail(fieldAt, "axes go from 0 to 5");
        } else {
            return fail(fieldAt, "an axis (0-5), 't' or a trigger channel (t0-t7) is expected");
        }
        if (peek(0) != ':')
            return fail(m_at, "':' and a type are expected after the field");
        ++m_at;

        const std::size_t typeAt = m_at;
        const TypeInfo* info = nullptr;
        // The first name that matches at this point wins, so the table's order decides between
        // names sharing a start; the comparison is case-sensitive, so 'x' and 'X' differ.
        for (const TypeInfo& candidate : kTypes) {
            const std::size_t length = std::strlen(candidate.name);
            if (m_text.compare(m_at, length, candidate.name) == 0) {
                info = &candidate;
                m_at += length;
                break;
            }
        }
        if (!info) {
            // The unknown name runs to the next ':' or '}' (or the text's end), so the message
            // quotes it whole.
            const std::size_t end = m_text.find_first_of(":}", m_at);
            return fail(typeAt, "unknown type '" + m_text.substr(m_at, end - m_at) +
                                    "' (known: u8 i8 u16 i16 u32 i32 d x X)");
        }
        piece.type = info->type;
        std::size_t valueBytes = info->bytes;
        // Multi-byte binary types need a byte order, as in "u16le" or "u16be"; single bytes take
        // none, and text types take an optional zero-pad width instead, as in "d5".
        if (info->bytes > 1) {
            if (m_text.compare(m_at, 2, "le") == 0) {
                m_at += 2;
            } else if (m_text.compare(m_at, 2, "be") == 0) {
                piece.bigEndian = true;
                m_at += 2;
            } else {
                return fail(m_at, std::string(info->name) + " needs a byte order: " + info->name +
                                      "le or " + info->name + "be");
            }
        } else if (info->bytes == 0) {
            if (isDigit(peek(0))) {
                std::int64_t digits = 0;
                const std::size_t digitsAt = m_at;
                if (!number(digits))
                    return false;
                if (digits < 1 || digits > kMaxTextDigits)
                    return fail(digitsAt,
                                "a text width goes from 1 to " + std::to_string(kMaxTextDigits));
                piece.digits = std::uint8_t(digits);
            }
            // A width of 10 or less still fits within the 11 bytes of "-2147483648", so text
            // pieces count 11.
            valueBytes = std::max<std::size_t>(piece.digits, kMaxTextBytes);
        }

        // The default range: the whole range of a binary type, the units as they are for a
        // decimal, 0..65535 for hexadecimal; a trigger channel gives 0 or 1.
        if (piece.source == RigOutputFormat::Source::TriggerBit) {
            piece.low = 0;
            piece.high = 1;
        } else if (info->type == Type::Decimal) {
            piece.low = -32768;
            piece.high = 32768;
        } else if (info->bytes == 0) {
            // With hexadecimal's default of 0..65535, an axis at rest (0) comes out as 32768, that
            // is "8000".
            piece.low = 0;
            piece.high = 65535;
        } else {
            piece.low = info->min;
            piece.high = info->max;
        }
        // An explicit range replaces the default. LOW may be above HIGH, which turns the axis
        // around, but both ends must fit the type: {0:u8:255-0} is accepted, {0:u8:0-300} is not.
        if (peek(0) == ':') {
            ++m_at;
            const std::size_t rangeAt = m_at;
            if (piece.source == RigOutputFormat::Source::TriggerMask)
                return fail(rangeAt, "the trigger mask takes no range");
            if (!number(piece.low))
                return false;
            if (peek(0) != '-')
                return fail(m_at, "a range is written LOW-HIGH");
            ++m_at;
            if (!number(piece.high))
                return false;
            if (std::min(piece.low, piece.high) < info->min ||
                std::max(piece.low, piece.high) > info->max)
                return fail(rangeAt, "the range does not fit " + std::string(info->name) + " (" +
                                         std::to_string(info->min) + " to " +
                                         std::to_string(info->max) + ")");
        }
        // Of the types, only i8 has a maximum below 255.
        if (piece.source == RigOutputFormat::Source::TriggerMask && info->max < 255)
            return fail(typeAt, std::string(info->name) + " cannot hold the trigger mask 0-255");
        if (peek(0) != '}')
            return fail(m_at, "'}' is expected here");
        ++m_at;
        m_format.m_pieces.push_back(piece);
        // run compares this running total with kMaxRigRecordBytes after the piece.
        m_format.m_maxBytes += valueBytes;
        return true;
    }

    const std::string& m_text;
    RigOutputFormat& m_format;
    RigFormatError& m_error;
    std::size_t m_at = 0;
};

bool RigOutputFormat::parse(const std::string& text, RigOutputFormat& format, RigFormatError& error)
{
    // Parsing into a scratch format means a failure leaves format empty rather than half-built.
    RigOutputFormat parsed;
    if (!RigFormatParser(text, parsed, error).run()) {
        format = RigOutputFormat();
        return false;
    }
    format = std::move(parsed);
    return true;
}

std::int64_t RigOutputFormat::valueOf(const Piece& piece, const TelemetryRecord& record) const
{
    // The mask goes out as stored; a trigger channel gives high when its bit is set, else low, so
    // {t3:u8:0-100} gives 100 while trigger 3 is on.
    if (piece.source == Source::TriggerMask)
        return record.triggers;
    if (piece.source == Source::TriggerBit)
        return (record.triggers >> piece.index) & 1 ? piece.high : piece.low;
    float field = 0;
    // kAxisOffset turns the piece's axis into the offset of its float field in the record.
    std::memcpy(&field, reinterpret_cast<const char*>(&record) + kAxisOffset[piece.index],
                sizeof field);
    // Anything the seat cannot take (off the travel, not a number) goes out at the nearest end,
    // a NaN at rest.
    const double units = std::isfinite(field) ? double(field) : (std::isnan(field) ? 0.0 : field);
    // The field's share of the travel, from 0 to 1, becomes the same share of the range, rounded
    // half up. At rest, 0 units is 0.5, which on 0..65535 gives 32767.5 and goes out as 32768;
    // -32768 gives 0 and 32768 gives 65535.
    const double share = std::clamp((units - kTravelLow) / kTravelUnits, 0.0, 1.0);
    const double mapped = double(piece.low) + share * double(piece.high - piece.low);
    const auto value = std::int64_t(std::floor(mapped + 0.5));
    // Clamping between the smaller and the larger end lets a reversed range work too, and keeps
    // rounding from stepping past either end.
    return std::clamp(value, std::min(piece.low, piece.high), std::max(piece.low, piece.high));
}

namespace {

// Writes the low bytes of bits, lowest first unless bigEndian: 0x1234 as u16be is 0x12 0x34, and
// as u16le it is 0x34 0x12. Through two's complement, -1 as i16 gives 0xFF 0xFF.
std::size_t writeBinary(std::uint64_t bits, std::size_t bytes, bool bigEndian, std::uint8_t* out)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out[i] = std::uint8_t(bits >> shift);
    }
    return bytes;
}

// Digits are made lowest first, then copied out reversed; the do-while writes "0" for zero. The
// width counts digits only and padding follows the sign: -5 at width 3 is "-005".
std::size_t writeText(std::int64_t value, unsigned base, bool upper, int digits, std::uint8_t* out)
{
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    int count = 0;
    std::uint64_t magnitude = value < 0 ? std::uint64_t(-value) : std::uint64_t(value);
    do {
        reversed[count++] = alphabet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    while (count < digits)
        reversed[count++] = '0';
    std::size_t size = 0;
    if (value < 0)
        out[size++] = '-';
    while (count > 0)
        out[size++] = std::uint8_t(reversed[--count]);
    return size;
}

} // namespace

// Appends each piece in order and returns the bytes written. out must have room for m_maxBytes,
// the worst case counted while parsing; text pieces often write fewer bytes, so the returned size
// can be smaller.
std::size_t RigOutputFormat::encode(const TelemetryRecord& record, std::uint8_t* out) const
{
    std::size_t size = 0;
    for (const Piece& piece : m_pieces) {
        if (piece.literal) {
            std::memcpy(out + size, m_literals.data() + piece.offset, piece.size);
            size += piece.size;
            continue;
        }
        const std::int64_t value = valueOf(piece, record);
        const auto bits = std::uint64_t(value); // two's complement for the signed types
        switch (piece.type) {
        case Type::U8:
        case Type::I8:
            size += writeBinary(bits, 1, false, out + size);
            break;
        case Type::U16:
        case Type::I16:
            size += writeBinary(bits, 2, piece.bigEndian, out + size);
            break;
        case Type::U32:
        case Type::I32:
            size += writeBinary(bits, 4, piece.bigEndian, out + size);
            break;
        case Type::Decimal:
            size += writeText(value, 10, false, piece.digits, out + size);
            break;
        case Type::Hex:
        case Type::HexUpper:
            size += writeText(value, 16, piece.type == Type::HexUpper, piece.digits, out + size);
            break;
        }
    }
    return size;
}

} // namespace SDK
