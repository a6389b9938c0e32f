#pragma once

#include <string>
#include <vector>

namespace gos_test
{

/// Values that a write, a rendering and a parse must hand back byte for byte: white space alone or
/// at either end, carriage returns, markup characters, text that looks like markup, characters of
/// every UTF-8 length, the edges of the ranges XML 1.0 allows, and a long mixture.
inline std::vector<std::string> nastyValues()
{
    std::vector<std::string> values{
        " ",
        "   ",
        "\t",
        "\n",
        "\r",
        "\r\n",
        "\n\r\n",
        " \t\r\n ",
        "line1\r\nline2",
        "a\rb",
        "x\ty\nz",
        " lead",
        "trail ",
        "  both  ",
        "]]>",
        "keep ]]> this",
        "]]",
        "]",
        "<",
        ">",
        "&",
        "&amp;",
        "&#13;",
        "&#1;",
        "\"",
        "'",
        "\"'\"",
        "<![CDATA[x]]>",
        "<!-- note -->",
        "<?pi x?>",
        "<a>b</a>",
        "<a/>",
        "%s%n%%",
        "\xc3\xa9",
        "\xe6\x97\xa5\xe6\x9c\xac",
        "\xf0\x9f\x98\x80",
        "\x7f",
        "\xc2\x80",
        "\xed\x9f\xbf",     // U+D7FF, last before the surrogates
        "\xee\x80\x80",     // U+E000, first after them
        "\xef\xbf\xbd",     // U+FFFD, last of the basic plane XML allows
        "\xf0\x90\x80\x80", // U+10000
        "\xf4\x8f\xbf\xbf", // U+10FFFF
    };
    std::string longValue;
    for (int i = 0; i < 500; ++i) longValue += "a <b> & \r\n ]]> \xc3\xa9\t";
    values.push_back(longValue);
    return values;
}

/// Values that no XML 1.0 document can hold, each with what a refused write reports about it.
struct RefusedValue
{
    std::string value;
    std::string fault;
};

inline std::vector<RefusedValue> refusedValues()
{
    using namespace std::string_literals;
    return {
        {"\x01"s, "U+0001 at byte 0 cannot be held in XML 1.0"},
        {"a\0b"s, "U+0000 at byte 1 cannot be held in XML 1.0"},
        {"ok\x0b"s, "U+000B at byte 2 cannot be held in XML 1.0"},
        {"\x0c"s, "U+000C at byte 0 cannot be held in XML 1.0"},
        {"\x1f"s, "U+001F at byte 0 cannot be held in XML 1.0"},
        {"x\xef\xbf\xbe"s, "U+FFFE at byte 1 cannot be held in XML 1.0"},
        {"\xef\xbf\xbf"s, "U+FFFF at byte 0 cannot be held in XML 1.0"},
        {"\xff"s, "byte 0xFF at byte 0 is not UTF-8"},
        {"ab\xc0\xaf"s, "byte 0xC0 at byte 2 is not UTF-8"},       // overlong "/"
        {"\xed\xa0\x80"s, "byte 0xED at byte 0 is not UTF-8"},     // a surrogate
        {"\xe6\x97"s, "byte 0xE6 at byte 0 is not UTF-8"},         // cut short
        {"\xf4\x90\x80\x80"s, "byte 0xF4 at byte 0 is not UTF-8"}, // past U+10FFFF
        {"\xcf\xf0\xe8"s, "byte 0xCF at byte 0 is not UTF-8"},     // windows-1251 bytes
    };
}

} // namespace gos_test
