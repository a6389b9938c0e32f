#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <pugixml.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/detail/xml_text.h"

namespace Tarn::detail
{

namespace
{

/// Decodes the UTF-8 character at `p` (before `end`): its length, or 0 when the bytes are not one
/// (overlong forms, surrogates and values past U+10FFFF included).
size_t decodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& character) noexcept
{
    const unsigned char lead = p[0];
    size_t length;
    uint32_t minimum;
    if (lead < 0x80)
    {
        character = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        minimum = 0x80;
        character = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        minimum = 0x800;
        character = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        minimum = 0x10000;
        character = lead & 0x07;
    }
    else
    {
        return 0;
    }
    if (static_cast<size_t>(end - p) < length) return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80) return 0;
        character = (character << 6) | (p[i] & 0x3F);
    }
    if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return 0;
    return length;
}

/// Checks the character at `i`, a byte that is not printable ASCII; moves `i` past it.
TextFault checkCharacter(std::string_view text, size_t& i) noexcept
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t character = 0;
    const size_t length = decodeUtf8(begin + i, begin + text.size(), character);
    if (length == 0) return TextFault{i, begin[i], true};
    if (!isXmlChar(character)) return TextFault{i, character, false};
    i += length;
    return {};
}

bool isPlainAscii(unsigned char c) noexcept
{
    return c >= 0x20 && c < 0x80;
}

/// The character a reference at `i` ("&#65;", "&#x41;") stands for, and its end; false when the
/// text there is not a complete reference (the parser then keeps it as text).
bool readCharacterReference(std::string_view text, size_t i, uint32_t& character, size_t& end) noexcept
{
    size_t p = i + 2;
    const bool hex = p < text.size() && text[p] == 'x';
    if (hex) ++p;
    const size_t digitsStart = p;
    uint64_t value = 0;
    // Every digit is read, however many: a long run of them is a reference beyond the last
    // character (the parser would wrap it round into some other character).
    for (; p < text.size(); ++p)
    {
        const char c = text[p];
        unsigned digit;
        if (c >= '0' && c <= '9')
        {
            digit = static_cast<unsigned>(c - '0');
        }
        else if (hex && c >= 'a' && c <= 'f')
        {
            digit = static_cast<unsigned>(c - 'a' + 10);
        }
        else if (hex && c >= 'A' && c <= 'F')
        {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        else
        {
            break;
        }
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
    }
    if (p == digitsStart || p >= text.size() || text[p] != ';') return false;
    character = value > 0x10FFFF ? 0x110000 : static_cast<uint32_t>(value);
    end = p + 1;
    return true;
}

#if defined(__x86_64__)
/// Whether the processor runs AVX2, asked once: the scan of a large text takes 32 bytes a step
/// where it can.
const bool HAVE_AVX2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

/// The AVX2 form of DocumentScan::skipPlain's block loop: copies whole blocks of 32 bytes from `i`
/// on and returns the offset of the first byte that needs a look, or the offset of the first byte
/// of the last, partial block (fewer than 32 bytes left) when none does. `copied` ends past the
/// blocks copied. Each byte is classified by two table lookups, one per nibble, whose results
/// share a bit only for the bytes looked at: C0 controls other than tab, line feed and carriage
/// return (bit 0), bytes from 0x80 on (bit 1, with the controls of 0x10-0x1F), '!' and '&' (bit 2).
__attribute__((target("avx2"))) size_t skipPlainBlocksAvx2(const char* data, char* copy, size_t i, size_t size,
                                                           size_t& copied) noexcept
{
    const __m256i byHigh = _mm256_setr_epi8(1, 2, 4, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, //
                                            1, 2, 4, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2);
    const __m256i byLow = _mm256_setr_epi8(3, 7, 3, 3, 3, 3, 7, 3, 3, 2, 2, 3, 3, 2, 3, 3, //
                                           3, 7, 3, 3, 3, 3, 7, 3, 3, 2, 2, 3, 3, 2, 3, 3);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= size; i += 32)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i), bytes);
        copied = i + 32;
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibble);
        const __m256i low = _mm256_and_si256(bytes, lowNibble);
        const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(byHigh, high), _mm256_shuffle_epi8(byLow, low));
        const auto plain = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, zero)));
        if (plain != 0xFFFFFFFFu) return i + static_cast<size_t>(__builtin_ctz(~plain));
    }
    return i;
}
#endif

/// Scans document text: UTF-8, only XML characters, character references to XML characters only
/// (outside CDATA sections and comments, where "&#1;" is plain text). Notes CDATA sections. Copies
/// the text into `copy` (text.size() bytes) on the way, in the same pass: the parser needs a copy
/// of its own anyway, and one pass over a large text costs little more than the copy alone.
class DocumentScan
{
public:
    /// `copy` may be the text itself (a text checked where it lies): the copying then stores each
    /// byte over itself.
    DocumentScan(std::string_view text, char* copy) : m_text(text), m_copy(copy) {}

    TextFault run()
    {
        size_t i = 0;
        while (i < m_text.size())
        {
            i = skipPlain(i);
            if (i >= m_text.size()) break;
            const auto c = static_cast<unsigned char>(m_text[i]);
            if (c == '&' && i >= m_literalEnd)
            {
                if (const TextFault fault = checkReference(i)) return fault;
                ++i;
            }
            else if (c == '!' && i >= m_literalEnd)
            {
                enterLiteral(i);
                ++i;
            }
            else if (c == '\t' || c == '\n' || c == '\r' || isPlainAscii(c))
            {
                ++i;
            }
            else if (const TextFault fault = checkCharacter(m_text, i))
            {
                return fault;
            }
        }
        if (m_copied < m_text.size())
            std::memmove(m_copy + m_copied, m_text.data() + m_copied, m_text.size() - m_copied);
        return {};
    }

    bool hasCdata() const { return m_hasCdata; }

private:
    /// The next byte from `i` on that needs a look: not printable ASCII nor tab, line feed or
    /// carriage return, or '&' or '!'. Copies what it passes (whole blocks, m_copied past them).
    size_t skipPlain(size_t i) noexcept
    {
        const char* data = m_text.data();
        const size_t size = m_text.size();
        // A character of several bytes checked last may have ended past the copied blocks: the
        // bytes between are copied here, so the parser's text has no gap.
        if (m_copied < i)
        {
            std::memmove(m_copy + m_copied, data + m_copied, i - m_copied);
            m_copied = i;
        }
#if defined(__x86_64__)
        if (HAVE_AVX2)
        {
            i = skipPlainBlocksAvx2(data, m_copy, i, size, m_copied);
            if (i + 32 <= size) return i;
        }
#endif
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        const __m128i ampersand = _mm_set1_epi8('&');
        const __m128i bang = _mm_set1_epi8('!');
        for (; i + 16 <= size; i += 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m_copy + i), bytes);
            m_copied = i + 16;
            // Signed: bytes from 0x80 on compare below 0x20 too.
            const __m128i control = _mm_andnot_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, tab),
                             _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn))),
                _mm_cmplt_epi8(bytes, space));
            const __m128i special =
                _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, bang)));
            if (const int mask = _mm_movemask_epi8(special)) return i + static_cast<size_t>(__builtin_ctz(mask));
        }
#endif
        for (; i < size; ++i)
        {
            const auto c = static_cast<unsigned char>(data[i]);
            if (!(isPlainAscii(c) || c == '\t' || c == '\n' || c == '\r') || c == '&' || c == '!') return i;
        }
        return size;
    }

    TextFault checkReference(size_t i) const noexcept
    {
        uint32_t character = 0;
        size_t end = 0;
        if (i + 1 < m_text.size() && m_text[i + 1] == '#' && readCharacterReference(m_text, i, character, end) &&
            !isXmlChar(character))
        {
            return TextFault{i, character, false};
        }
        return {};
    }

    /// At a '!': "<![CDATA[" and "<!--" start literal text, which ends at "]]>" or "-->". Not
    /// inside a processing instruction, which the parser ends at its first "?>" whatever it holds:
    /// taken for a comment there, "<!--" would leave every reference after it unchecked.
    void enterLiteral(size_t i)
    {
        if (i == 0 || m_text[i - 1] != '<' || insideInstruction(i - 1)) return;
        const std::string_view rest = m_text.substr(i + 1);
        std::string_view close;
        if (rest.substr(0, 7) == "[CDATA[")
        {
            m_hasCdata = true;
            close = "]]>";
        }
        else if (rest.substr(0, 2) == "--")
        {
            close = "-->";
        }
        else
        {
            return;
        }
        // The literal's characters are still checked; only references are not read inside it.
        const size_t end = m_text.find(close, i + 1);
        m_literalEnd = end == std::string_view::npos ? m_text.size() : end;
    }

    /// Whether `at` lies inside a processing instruction ("<?" ... "?>"). Looked for only between
    /// literals, at the '!'s the scan meets, and from where the last look ended: one pass in all.
    bool insideInstruction(size_t at)
    {
        while (at >= m_instructionEnd)
        {
            const size_t from = std::max({m_instructionScanned, m_instructionEnd, m_literalEnd});
            const size_t open = m_text.find("<?", from);
            if (open == std::string_view::npos || open >= at)
            {
                // None left at all: no later look reads the rest again.
                m_instructionScanned = open == std::string_view::npos ? m_text.size() : std::max(from, at);
                return false;
            }
            const size_t close = m_text.find("?>", open + 2);
            m_instructionEnd = close == std::string_view::npos ? m_text.size() : close + 2;
            m_instructionScanned = open + 2;
        }
        return m_instructionScanned <= at;
    }

    std::string_view m_text;
    char* m_copy;
    /// Bytes of m_text copied so far, from the start.
    size_t m_copied = 0;
    /// Where the literal text last entered ends; references are read only past it.
    size_t m_literalEnd = 0;
    /// The end of the last processing instruction found (past its "?>"), and where the look for the
    /// next one starts.
    size_t m_instructionEnd = 0;
    size_t m_instructionScanned = 0;
    bool m_hasCdata = false;
};

std::string upper(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The encoding named by the XML declaration at the start of ASCII-compatible text; "" when there
/// is no declaration or it names none.
std::string_view declaredEncoding(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !isXmlSpace(text[5])) return {};
    const size_t close = text.find("?>");
    if (close == std::string_view::npos) return {};
    const std::string_view declaration = text.substr(0, close);
    size_t p = declaration.find("encoding");
    if (p == std::string_view::npos) return {};
    p += 8;
    while (p < declaration.size() && isXmlSpace(declaration[p])) ++p;
    if (p >= declaration.size() || declaration[p] != '=') return {};
    ++p;
    while (p < declaration.size() && isXmlSpace(declaration[p])) ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\'')) return {};
    const char quote = declaration[p++];
    const size_t end = declaration.find(quote, p);
    return end == std::string_view::npos ? std::string_view() : declaration.substr(p, end - p);
}

/// Which encoding the text is in (a byte order mark or the first characters' pattern decide for
/// UTF-16 and UTF-32, then the declaration) and how many bytes of byte order mark to skip.
std::string detectEncoding(std::string_view text, size_t& skip)
{
    skip = 0;
    const auto byte = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u; };
    const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2), b3 = byte(3);
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF)
    {
        skip = 3;
        return "UTF-8";
    }
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0xFE && b3 == 0xFF) return skip = 4, "UTF-32BE";
    if (b0 == 0xFF && b1 == 0xFE && b2 == 0x00 && b3 == 0x00) return skip = 4, "UTF-32LE";
    if (b0 == 0xFE && b1 == 0xFF) return skip = 2, "UTF-16BE";
    if (b0 == 0xFF && b1 == 0xFE) return skip = 2, "UTF-16LE";
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0x00 && b3 == '<') return "UTF-32BE";
    if (b0 == '<' && b1 == 0x00 && b2 == 0x00 && b3 == 0x00) return "UTF-32LE";
    if (b0 == 0x00 && b1 == '<') return "UTF-16BE";
    if (b0 == '<' && b1 == 0x00) return "UTF-16LE";
    const std::string_view declared = declaredEncoding(text);
    return declared.empty() ? std::string("UTF-8") : std::string(declared);
}

bool isUtf8Name(const std::string& upperName)
{
    return upperName == "UTF-8" || upperName == "UTF8" || upperName == "US-ASCII" || upperName == "ASCII";
}

/// Converts `text` from `encoding` to UTF-8 with the C library's iconv.
enum class Conversion
{
    Done,
    UnknownEncoding,
    Failed
};

Conversion convertToUtf8(std::string_view text, const std::string& encoding, std::string& out)
{
    const iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return Conversion::UnknownEncoding;
    out.clear();
    out.resize(text.size() + text.size() / 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t used = 0;
    Conversion result = Conversion::Done;
    for (;;)
    {
        char* to = out.data() + used;
        size_t toLeft = out.size() - used;
        const size_t converted = ::iconv(converter, inLeft ? &in : nullptr, &inLeft, &to, &toLeft);
        used = out.size() - toLeft;
        if (converted != static_cast<size_t>(-1))
        {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG)
        {
            out.resize(out.size() * 2);
            continue;
        }
        result = Conversion::Failed; // EILSEQ or a cut-off character at the end
        break;
    }
    ::iconv_close(converter);
    out.resize(used);
    return result;
}

} // namespace

std::string TextFault::describe() const
{
    char buffer[96];
    if (notUtf8)
    {
        std::snprintf(buffer, sizeof(buffer), "byte 0x%02X at byte %zu is not UTF-8", character, offset);
    }
    else
    {
        std::snprintf(buffer, sizeof(buffer), "U+%04X at byte %zu cannot be held in XML 1.0", character, offset);
    }
    return buffer;
}

TextFault findValueFault(std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isPlainAscii(c) || c == '\t' || c == '\n' || c == '\r')
        {
            ++i;
        }
        else if (const TextFault fault = checkCharacter(text, i))
        {
            return fault;
        }
    }
    return {};
}

PreparedText::~PreparedText()
{
    if (buffer) pugi::get_memory_deallocation_function()(buffer);
}

char* PreparedText::release() noexcept
{
    return std::exchange(buffer, nullptr);
}

namespace
{
/// Converts `text` to UTF-8 when its encoding says it is not, into `converted`; false, with an
/// error message, when it cannot be. `text` then views the UTF-8 text.
bool toUtf8(std::string_view& text, std::string& converted)
{
    size_t skip = 0;
    const std::string encoding = detectEncoding(text, skip);
    const std::string name = upper(encoding);
    if (!isUtf8Name(name))
    {
        // ISO-8859-1 and UTF-16/32 as much as any other: one conversion, then the one UTF-8 parser.
        const Conversion conversion = convertToUtf8(text.substr(skip), encoding, converted);
        if (conversion == Conversion::UnknownEncoding)
        {
            logError("XML text in encoding \"%s\" refused: the encoding is not known", encoding.c_str());
            return false;
        }
        if (conversion == Conversion::Failed)
        {
            logError("XML text in encoding \"%s\" refused: it does not convert to UTF-8", encoding.c_str());
            return false;
        }
        text = converted;
    }
    return true;
}

/// Checks UTF-8 text in `out.buffer` (copied there from `text`, or `text` itself) and notes its
/// CDATA sections. Bytes that are not UTF-8 or characters XML does not allow make the text
/// malformed, refused as silently as any other malformed text: the caller reports what it could
/// not read.
bool scanInto(std::string_view text, PreparedText& out)
{
    DocumentScan scan(text, out.buffer);
    if (scan.run()) return false;
    out.buffer[text.size()] = '\0';
    out.hasCdata = scan.hasCdata();
    return true;
}

/// Copies UTF-8 text into a buffer of the parser's own, with the terminator it wants after the
/// text, checking it on the way.
bool copyUtf8(std::string_view text, PreparedText& out)
{
    auto* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(text.size() + 1));
    if (!buffer) return false;
    if (out.buffer) pugi::get_memory_deallocation_function()(out.buffer);
    out.buffer = buffer;
    out.size = text.size() + 1;
    return scanInto(text, out);
}
} // namespace

bool prepareXmlText(std::string_view text, PreparedText& out)
{
    std::string converted;
    return toUtf8(text, converted) && copyUtf8(text, out);
}

bool readXmlFile(const std::string& path, PreparedText& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    size_t capacity = ::fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<size_t>(status.st_size) : 0;
    PreparedText read;
    size_t used = 0;
    bool ok = true;
    for (;;)
    {
        // Room for one byte more than the file holds: the terminator's. A read that fills that
        // byte too found a file that grew since its size was taken, and the buffer grows.
        if (!read.buffer || used == capacity + 1)
        {
            const size_t grownCapacity = read.buffer ? 2 * capacity + 1 : std::max<size_t>(capacity, 4096);
            auto* grown = static_cast<char*>(pugi::get_memory_allocation_function()(grownCapacity + 1));
            if (!grown)
            {
                ok = false;
                break;
            }
            if (read.buffer)
            {
                std::memcpy(grown, read.buffer, used);
                pugi::get_memory_deallocation_function()(read.buffer);
            }
            read.buffer = grown;
            capacity = grownCapacity;
        }
        const ssize_t got = ::read(fd, read.buffer + used, capacity + 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (!ok) return false;
    read.size = used + 1;
    std::string_view text(read.buffer, used);
    std::string converted;
    if (!toUtf8(text, converted)) return false;
    // Text in another encoding was converted into `converted`: it gets a buffer of its own.
    if (text.data() != read.buffer) return copyUtf8(text, out);
    if (!scanInto(text, read)) return false;
    if (out.buffer) pugi::get_memory_deallocation_function()(out.buffer);
    out.size = read.size;
    out.hasCdata = read.hasCdata;
    out.buffer = read.release();
    return true;
}

} // namespace Tarn::detail
