#pragma once

// Internal to the host library: the values of data sections as text, and numbers and flags
// converted to and from it.

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "game_objects_serialization/host/detail/surrounding_space.h"
#include "game_objects_serialization/host/detail/xml_text.h"
#include "game_objects_serialization/host/detail/xml_tree.h"

namespace Tarn::detail
{

/// The value of a section: all of its character data in order, its own text first, then its text
/// and CDATA children; comments and processing instructions are not part of it. A value in one
/// piece, the usual case, is viewed where it lies; only a value in pieces is joined, into `joined`.
inline std::string_view valueOf(xml_node node, std::string& joined)
{
    const char* own = ownTextOf(node);
    xml_node text = textFrom(firstChildOf(node));
    if (!pointerOf(text)) return own;
    if (!*own && !pointerOf(textFrom(nextSiblingOf(text)))) return ownTextOf(text);
    joined = own;
    for (; pointerOf(text); text = textFrom(nextSiblingOf(text))) joined += ownTextOf(text);
    return joined;
}

/// A section's value (valueOf) with the room to join one in pieces. Not copyable: the view may
/// point into the object.
class ValueText
{
public:
    /// No section: no value.
    ValueText() = default;
    explicit ValueText(xml_node node) : m_view(valueOf(node, m_joined)), m_exists(true) {}
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;

    bool exists() const { return m_exists; }
    std::string_view view() const { return m_view; }

private:
    // m_joined comes first: m_view is made from it.
    std::string m_joined;
    std::string_view m_view;
    bool m_exists = false;
};

/// Warns that the value of the section tagged `tag` is not written, and why; false.
bool refuseValue(std::string_view tag, const TextFault& fault);

/// Whether `value` may become a value of the section tagged `tag`: text that XML 1.0 can hold, in
/// UTF-8. A value that may not is refused with a warning rather than written into text that other
/// parsers refuse, or cut at a NUL.
inline bool acceptValue(std::string_view tag, std::string_view value)
{
    const TextFault fault = findValueFault(value);
    return !fault || refuseValue(tag, fault);
}

/// The whole text (surrounding white space aside) as a number, or `defaultValue`.
template <class T>
inline T parseNumber(std::string_view text, T defaultValue)
{
    const std::string_view view = withoutSurroundingSpace(text);
    T value{};
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() && !view.empty() ? value : defaultValue;
}

inline bool parseBool(std::string_view text, bool defaultValue)
{
    const std::string_view view = withoutSurroundingSpace(text);
    if (view == "true" || view == "1") return true;
    if (view == "false" || view == "0") return false;
    return defaultValue;
}

/// Shortest text that reads back as the same number.
class NumberText
{
public:
    template <class T>
    explicit NumberText(T value)
    {
        const auto result = std::to_chars(m_buffer.data(), m_buffer.data() + m_buffer.size(), value);
        m_size = result.ec == std::errc() ? static_cast<size_t>(result.ptr - m_buffer.data()) : 0;
    }
    std::string_view view() const { return {m_buffer.data(), m_size}; }

private:
    std::array<char, 64> m_buffer;
    size_t m_size = 0;
};

inline std::string_view boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace Tarn::detail
