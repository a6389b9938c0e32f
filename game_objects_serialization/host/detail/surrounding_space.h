#pragma once

#include <string_view>

// Internal to the host library: the white space that numbers and flags are read without, one rule
// for the data sections and the variant converter, so that a value reads the same through either.
namespace Tarn::detail
{

/// `text` without the spaces, tabs and line breaks around it. A plain loop: every number of every
/// configuration and override comes through here, nearly always without any space to drop.
inline std::string_view withoutSurroundingSpace(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

} // namespace Tarn::detail
