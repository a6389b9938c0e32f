#include "game_objects_serialization/host/uuid.h"

#include <boost/endian/conversion.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Tarn
{

namespace
{
std::array<uint8_t, 16> fromBoost(const boost::uuids::uuid& u)
{
    std::array<uint8_t, 16> bytes;
    std::copy(u.begin(), u.end(), bytes.begin());
    return bytes;
}

/// The 64-bit finaliser of MurmurHash3: a bijection in which every output bit depends on every
/// input bit.
constexpr uint64_t mix(uint64_t k) noexcept
{
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDULL;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53ULL;
    k ^= k >> 33;
    return k;
}
/// The value of every hexadecimal digit (either case) by its character; 0xFF for any other.
constexpr std::array<uint8_t, 256> HEX_DIGITS = []
{
    std::array<uint8_t, 256> digits{};
    digits.fill(0xFF);
    for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c)
    {
        digits['a' + c] = static_cast<uint8_t>(10 + c);
        digits['A' + c] = static_cast<uint8_t>(10 + c);
    }
    return digits;
}();

/// Reads a uuid in one of the accepted forms: 32 hexadecimal digits (either case), plain or in
/// the 8-4-4-4-12 groups separated by dashes, either of them optionally in braces. Nothing may
/// come before or after. Every override value and link is parsed here, so it neither allocates
/// nor throws: a malformed text is an ordinary answer.
bool parseUuidText(std::string_view text, std::array<uint8_t, 16>& bytes) noexcept
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
    {
        text = text.substr(1, text.size() - 2);
    }
    const bool dashed = text.size() == 36;
    if (!dashed && text.size() != 32)
    {
        return false;
    }
    size_t at = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The dashes stand before bytes 4, 6, 8 and 10: after 8, 12, 16 and 20 digits.
        if (dashed && (i == 4 || i == 6 || i == 8 || i == 10) && text[at++] != '-')
        {
            return false;
        }
        const uint8_t high = HEX_DIGITS[static_cast<unsigned char>(text[at])];
        const uint8_t low = HEX_DIGITS[static_cast<unsigned char>(text[at + 1])];
        if ((high | low) > 0x0F)
        {
            return false;
        }
        bytes[i] = static_cast<uint8_t>((high << 4) | low);
        at += 2;
    }
    return true;
}
} // namespace

Uuid Uuid::generate()
{
    // One generator per thread: boost's random generator is not thread-safe and is costly to seed.
    thread_local boost::uuids::random_generator generator;
    return Uuid(fromBoost(generator()));
}

Uuid Uuid::combine(const Uuid& a, const Uuid& b)
{
    // A four-round Feistel network over the two halves of b, with round keys drawn from a through
    // the mixer (so no round key is a linear function of a). For one a it is a permutation of b, so
    // only the six version and variant bits set below can make two uuids of one prefab meet, as
    // rarely as any two random uuids do. A name-based (SHA-1) uuid costs about a hundred times as
    // much, and every link of every component made is resolved through a combination. The halves
    // are read big-endian, so that a combination is the same value on every platform.
    // An instance combines its one uuid with every uuid of its prefab in a row: the round keys of
    // the last a are kept per thread, which halves the cost of a combination.
    struct RoundKeys
    {
        Uuid a;
        uint64_t key[4] = {};
        bool made = false;
    };
    constinit thread_local RoundKeys last __attribute__((tls_model("initial-exec")));
    if (!last.made || !(last.a == a))
    {
        const uint64_t a0 = boost::endian::load_big_u64(a.m_bytes.data());
        const uint64_t a1 = boost::endian::load_big_u64(a.m_bytes.data() + 8);
        last.key[0] = mix(a0 ^ 0x9E3779B97F4A7C15ULL);
        last.key[1] = mix(a1 ^ last.key[0]);
        last.key[2] = mix(a0 ^ last.key[1]);
        last.key[3] = mix(a1 ^ last.key[2]);
        last.a = a;
        last.made = true;
    }
    const uint64_t key0 = last.key[0];
    const uint64_t key1 = last.key[1];
    const uint64_t key2 = last.key[2];
    const uint64_t key3 = last.key[3];
    uint64_t left = boost::endian::load_big_u64(b.m_bytes.data());
    uint64_t right = boost::endian::load_big_u64(b.m_bytes.data() + 8);
    left ^= mix(right ^ key0);
    right ^= mix(left ^ key1);
    left ^= mix(right ^ key2);
    right ^= mix(left ^ key3);
    Uuid result;
    boost::endian::store_big_u64(result.m_bytes.data(), left);
    boost::endian::store_big_u64(result.m_bytes.data() + 8, right);
    // Version 8 (custom) and the RFC 4122 variant: a combined uuid is never the nil uuid, a
    // generated (version 4) one or one of the hand-made marker values.
    result.m_bytes[6] = static_cast<uint8_t>((result.m_bytes[6] & 0x0F) | 0x80);
    result.m_bytes[8] = static_cast<uint8_t>((result.m_bytes[8] & 0x3F) | 0x80);
    return result;
}

Uuid Uuid::parse(const std::string& text)
{
    Uuid result;
    result.fromString(text);
    return result;
}

bool Uuid::fromString(std::string_view text)
{
    std::array<uint8_t, 16> bytes;
    if (!parseUuidText(text, bytes))
    {
        return false;
    }
    m_bytes = bytes;
    return true;
}

std::string Uuid::toString() const
{
    // The lower-case 8-4-4-4-12 form. Every game object's uuid is rendered when override records
    // or prefabs are written, so two digits are looked up per byte rather than streamed.
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(36, '-');
    size_t at = 0;
    for (size_t i = 0; i < m_bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
        text[at++] = DIGITS[m_bytes[i] >> 4];
        text[at++] = DIGITS[m_bytes[i] & 0xF];
    }
    return text;
}

bool Uuid::isNil() const noexcept
{
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](uint8_t b) { return b == 0; });
}

size_t Uuid::hash() const noexcept
{
    uint64_t lo;
    uint64_t hi;
    std::memcpy(&lo, m_bytes.data(), 8);
    std::memcpy(&hi, m_bytes.data() + 8, 8);
    return static_cast<size_t>(lo ^ (hi * 0x9E3779B97F4A7C15ULL));
}

} // namespace Tarn
