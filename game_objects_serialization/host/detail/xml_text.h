#pragma once

// Internal to the host library: what XML text the data sections accept and write. Values and
// parsed documents are UTF-8 holding only characters that XML 1.0 allows, so that whatever the
// sections render, any XML parser reads back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarn::detail
{

/// The first place where text stops being characters that XML 1.0 can hold, in UTF-8.
struct TextFault
{
    static constexpr size_t NONE = static_cast<size_t>(-1);
    /// Byte offset of the fault; NONE when the text is sound.
    size_t offset = NONE;
    /// The character refused; meaningless when `notUtf8`.
    uint32_t character = 0;
    /// The bytes at `offset` are not a UTF-8 encoded character.
    bool notUtf8 = false;

    explicit operator bool() const noexcept { return offset != NONE; }
    /// "U+0001 at byte 3" or "byte 0xFF at byte 3 is not UTF-8".
    std::string describe() const;
};

/// Whether XML 1.0 can hold `character` (its Char production: tab, line feed, carriage return and
/// every scalar value from U+0020 on except U+FFFE and U+FFFF).
constexpr bool isXmlChar(uint32_t character) noexcept
{
    return character == 0x9 || character == 0xA || character == 0xD || (character >= 0x20 && character <= 0xD7FF) ||
           (character >= 0xE000 && character <= 0xFFFD) || (character >= 0x10000 && character <= 0x10FFFF);
}

/// The first fault of a value to be written as element text.
TextFault findValueFault(std::string_view text) noexcept;

/// XML text made ready for the UTF-8 parser: converted to UTF-8 when it came in another encoding,
/// and checked to be UTF-8 holding only characters that XML 1.0 allows, character references
/// included. The text is copied into a buffer from pugixml's allocator, terminated, for the
/// parser to take over (xml_document::load_buffer_inplace_own).
struct PreparedText
{
    PreparedText() = default;
    PreparedText(const PreparedText&) = delete;
    PreparedText& operator=(const PreparedText&) = delete;
    ~PreparedText();

    /// Hands the buffer over; the caller frees it (or has the parser own it).
    char* release() noexcept;

    char* buffer = nullptr;
    /// Bytes of `buffer`, the terminator included.
    size_t size = 0;
    /// Whether the text has a CDATA section (white space beside one is character data).
    bool hasCdata = false;
};

/// Prepares `text` for parsing. False, with an error message naming the encoding, when the
/// encoding is not known or the text does not convert from it; false without a message when the
/// (UTF-8) text is not UTF-8 or holds characters XML 1.0 does not allow, as for any malformed text.
bool prepareXmlText(std::string_view text, PreparedText& out);

/// Reads the file at `path` (a regular file) and prepares its text as prepareXmlText does, without
/// a copy: the file is read straight into the parser's buffer and UTF-8 text is checked where it
/// lies (text in another encoding is converted into a new buffer). False when the file cannot be
/// read, and as prepareXmlText.
bool readXmlFile(const std::string& path, PreparedText& out);

} // namespace Tarn::detail
