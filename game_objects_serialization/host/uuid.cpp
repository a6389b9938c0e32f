#include "game_objects_serialization/host/uuid.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Tarn
{

namespace
{
boost::uuids::uuid toBoost(const std::array<uint8_t, 16>& bytes)
{
    boost::uuids::uuid u;
    std::copy(bytes.begin(), bytes.end(), u.begin());
    return u;
}

std::array<uint8_t, 16> fromBoost(const boost::uuids::uuid& u)
{
    std::array<uint8_t, 16> bytes;
    std::copy(u.begin(), u.end(), bytes.begin());
    return bytes;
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
    boost::uuids::name_generator_sha1 generator(toBoost(a.m_bytes));
    return Uuid(fromBoost(generator(b.m_bytes.data(), b.m_bytes.size())));
}

Uuid Uuid::parse(const std::string& text)
{
    Uuid result;
    result.fromString(text);
    return result;
}

bool Uuid::fromString(const std::string& text)
{
    // boost's string generator also takes braces and the 32-digit form; anything else throws.
    if (text.empty() || text.size() > 38)
    {
        return false;
    }
    try
    {
        m_bytes = fromBoost(boost::uuids::string_generator()(text));
        return true;
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}

std::string Uuid::toString() const
{
    return boost::uuids::to_string(toBoost(m_bytes));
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
