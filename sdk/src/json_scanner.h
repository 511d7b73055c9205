#pragma once
// A strict, allocation-light JSON reader for documents we pick a few fields from: the caller walks
// the document and asks for the values it wants; everything else is skipped. Nesting is bounded,
// so hostile input can neither exhaust the stack nor allocate without limit.
#include <cstddef>
#include <string>
#include <string_view>

namespace SDK {

class JsonScanner
{
public:
    static constexpr int MaxDepth = 64;

    explicit JsonScanner(std::string_view text);

    // Skips blanks; then true (and consumes it) when the next character is c.
    bool consume(char c);
    // Like consume, but a missing c is an error naming what was expected.
    bool expect(char c, const char* what);
    // Skips blanks; the next character without consuming it, or 0 at the end.
    char peek();
    bool readString(std::string& out);
    bool readNumber(double& out);
    bool readBool(bool& out);
    // Skips one value of any kind (at most MaxDepth - depth levels deep).
    bool skipValue(int depth = 0);
    // True when only blanks are left.
    bool atEnd();
    // Where the scanner stands, to come back to a value skipped before.
    std::size_t position() const { return m_pos; }
    void seek(std::size_t position) { m_pos = position; }

    // Records the first error, with its line and column, and returns false.
    bool fail(const std::string& what);
    const std::string& error() const { return m_error; }

private:
    void skipBlanks();
    bool readLiteral(std::string_view word);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

} // namespace SDK
