/*
 * Reads JSON in place over a borrowed string_view, with one cursor, m_pos, that every reader moves
 * forward only on success. peek, consume and expect skip blanks before they look. readString,
 * readNumber and readBool each leave the cursor just past their value, so a caller can interleave
 * them with consume(',') and consume('}') to walk an object. fail keeps only the first error, with
 * its line and column. skipValue recurses through objects and arrays, counting depth, to pass over
 * anything unwanted.
 */
#include "json_scanner.h"

#include "ostra/hex_digit.h"

#include <charconv>
#include <cmath>

namespace SDK {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Picks 1 to 4 bytes by range and packs 6 payload bits per continuation byte; 0xE9 gives 0xC3
// 0xA9.
void appendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | codePoint >> 6);
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | codePoint >> 12);
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | codePoint >> 18);
        out += char(0x80 | (codePoint >> 12 & 0x3F));
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

JsonScanner::JsonScanner(std::string_view text) : m_text(text)
{
    // Editors on some systems start UTF-8 text with a byte order mark.
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
}

void JsonScanner::skipBlanks()
{
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_pos;
    }
}

char JsonScanner::peek()
{
    skipBlanks();
    return m_pos < m_text.size() ? m_text[m_pos] : '\0';
}

bool JsonScanner::consume(char c)
{
    // peek reports the end as '\0', so without the size check consume('\0') would succeed and step
    // past the end.
    if (peek() != c || m_pos >= m_text.size())
        return false;
    ++m_pos;
    return true;
}

bool JsonScanner::expect(char c, const char* what)
{
    return consume(c) || fail(std::string("expected ") + what);
}

bool JsonScanner::atEnd()
{
    skipBlanks();
    return m_pos == m_text.size();
}

bool JsonScanner::fail(const std::string& what)
{
    // Later failures from callers unwinding return false without replacing the message, which
    // keeps the innermost cause.
    if (!m_error.empty())
        return false;
    int line = 1;
    std::size_t lineStart = 0;
    // seek may have placed m_pos past the end, so counting stops at the text's size.
    const std::size_t end = std::min(m_pos, m_text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (m_text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    m_error = "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1) +
              ": " + what;
    return false;
}

bool JsonScanner::readString(std::string& out)
{
    out.clear();
    // Other bytes of 0x20 and above are copied byte for byte, so UTF-8 passes through undecoded.
    if (!expect('"', "a string"))
        return false;
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos++];
        if (c == '"')
            return true;
        if (static_cast<unsigned char>(c) < 0x20)
            return fail("a control character inside a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte falls through to the "not closed" failure.
        if (m_pos >= m_text.size())
            break;
        const char escape = m_text[m_pos++];
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out += escape;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned codePoint = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = m_pos < m_text.size() ? Ostra::hexDigitValue(m_text[m_pos]) : -1;
                if (digit < 0)
                    return fail("a \\u escape needs four hexadecimal digits");
                codePoint = codePoint << 4 | unsigned(digit);
                ++m_pos;
            }
            // Surrogates are not decoded into pairs: the keys we look for are plain ASCII, so a
            // replacement character keeps any other text distinct from them.
            appendUtf8(out, codePoint >= 0xD800 && codePoint <= 0xDFFF ? 0xFFFD : codePoint);
            break;
        }
        default:
            // Stepping back makes the error column point at the escape letter rather than after
            // it.
            --m_pos;
            return fail("an unknown escape in a string");
        }
    }
    return fail("a string that is not closed");
}

bool JsonScanner::readNumber(double& out)
{
    skipBlanks();
    const std::size_t start = m_pos;
    std::size_t p = m_pos;
    const auto digits = [&]() {
        const std::size_t from = p;
        while (p < m_text.size() && isDigit(m_text[p]))
            ++p;
        return p > from;
    };
    if (p < m_text.size() && m_text[p] == '-')
        ++p;
    // A leading zero takes no further digits, so "01" reads as 0 and leaves "1" for the caller.
    if (p < m_text.size() && m_text[p] == '0')
        ++p;
    else if (!digits())
        return fail("expected a number");
    if (p < m_text.size() && m_text[p] == '.') {
        ++p;
        if (!digits()) {
            // Moving to p lets the error column point where the missing digits should be.
            m_pos = p;
            return fail("expected digits after a decimal point");
        }
    }
    if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
        ++p;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        if (!digits()) {
            m_pos = p;
            return fail("expected digits in an exponent");
        }
    }
    // from_chars ignores the locale, which a Qt program has set from the environment.
    const auto result = std::from_chars(m_text.data() + start, m_text.data() + p, out);
    // Out of range becomes infinity with the literal's sign, or 0.0 when the exponent is negative:
    // "-1e999" gives -HUGE_VAL, "1e-999" gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has no meaning for us.
        out = m_text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
        const std::string_view digitsText = m_text.substr(start, p - start);
        const std::size_t e = digitsText.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < digitsText.size() && digitsText[e + 1] == '-')
            out = 0.0;
    } else if (result.ec != std::errc()) {
        return fail("expected a number");
    }
    // The cursor moves only here and at the two digit errors, so a failed number leaves m_pos at
    // its start.
    m_pos = p;
    return true;
}

bool JsonScanner::readLiteral(std::string_view word)
{
    // Compares only the next word.size() bytes and skips no blanks; whatever follows is left to
    // the caller.
    if (m_text.substr(m_pos, word.size()) != word)
        return false;
    m_pos += word.size();
    return true;
}

bool JsonScanner::readBool(bool& out)
{
    skipBlanks();
    if (readLiteral("true")) {
        out = true;
        return true;
    }
    if (readLiteral("false")) {
        out = false;
        return true;
    }
    return fail("expected true or false");
}

bool JsonScanner::skipValue(int depth)
{
    // Depth grows by one per enclosing object or array, so a member reached at depth MaxDepth
    // fails before it is read.
    if (depth >= MaxDepth)
        return fail("values nested more than " + std::to_string(MaxDepth) + " levels deep");
    const char c = peek();
    if (c == '"') {
        std::string ignored;
        return readString(ignored);
    }
    if (c == '{') {
        ++m_pos;
        // The empty case is taken before the member loop, so a trailing comma fails in readString
        // when it finds no opening quote.
        if (consume('}'))
            return true;
        do {
            std::string ignored;
            if (!readString(ignored) || !expect(':', "':' after a key") || !skipValue(depth + 1))
                return false;
        } while (consume(','));
        return expect('}', "',' or '}' in an object");
    }
    if (c == '[') {
        ++m_pos;
        if (consume(']'))
            return true;
        do {
            if (!skipValue(depth + 1))
                return false;
        } while (consume(','));
        return expect(']', "',' or ']' in an array");
    }
    if (c == '-' || isDigit(c)) {
        double ignored = 0;
        return readNumber(ignored);
    }
    // peek has already skipped blanks, so the literals are matched at the value's first byte.
    if (readLiteral("true") || readLiteral("false") || readLiteral("null"))
        return true;
    return fail(m_pos >= m_text.size() ? "expected a value, not the end of the text"
                                       : "expected a value");
}

} // namespace SDK
