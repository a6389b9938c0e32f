#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// @brief 128-bit identifier. A default-constructed value is the nil uuid. Text form is the
/// canonical lower-case 8-4-4-4-12 hexadecimal form.
class GOS_HOST_API Uuid
{
public:
    Uuid() noexcept = default;
    explicit Uuid(const std::array<uint8_t, 16>& bytes) noexcept : m_bytes(bytes) {}

    /// A new random (version 4) uuid.
    static Uuid generate();
    /// Deterministic combination of two uuids into a version 8 uuid: the same pair always gives the
    /// same result, the order of the two matters, and different pairs practically never collide.
    static Uuid combine(const Uuid& a, const Uuid& b);
    /// Parses text; an empty, malformed or wrongly sized text gives the nil uuid.
    static Uuid parse(const std::string& text);

    /// Sets this uuid from text. Returns false and leaves the value unchanged when the text is
    /// not a uuid.
    bool fromString(std::string_view text);
    std::string toString() const;

    bool isNil() const noexcept;
    size_t hash() const noexcept;
    const std::array<uint8_t, 16>& bytes() const noexcept { return m_bytes; }

    /// Two words compared in place: uuids are compared for every link resolved and every lookup
    /// in a map keyed by them, where a call to memcmp costs more than the comparison.
    bool operator==(const Uuid& other) const noexcept
    {
        using Words = std::array<uint64_t, 2>;
        const Words a = std::bit_cast<Words>(m_bytes);
        const Words b = std::bit_cast<Words>(other.m_bytes);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
    }
    bool operator<(const Uuid& other) const noexcept { return m_bytes < other.m_bytes; }

private:
    std::array<uint8_t, 16> m_bytes{};
};

} // namespace Tarn

template <>
struct std::hash<Tarn::Uuid>
{
    size_t operator()(const Tarn::Uuid& uuid) const noexcept { return uuid.hash(); }
};
