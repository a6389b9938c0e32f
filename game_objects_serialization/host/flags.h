/*
 * Holds bits of an enumeration in one 32-bit word. Single-bit queries and set or clear change that
 * word in place and return it, so calls chain. Whole-set operators combine two words.
 */
#pragma once

#include <cstdint>
#include <type_traits>

namespace quor
{

/// @brief A set of bits of an enumeration stored in one 32-bit word. Bits that the enumeration
/// does not name are kept and copied unchanged.
template <class Enum>
class Flags
{
public:
    using Storage = uint32_t;

    constexpr Flags() noexcept = default;
    constexpr Flags(Enum bit) noexcept : m_value(static_cast<Storage>(bit)) {}
    // Explicit, so a bare integer never turns into flags silently; an Enum converts implicitly, so
    // the operators below accept a single bit.
    constexpr explicit Flags(Storage value) noexcept : m_value(value) {}

    constexpr Storage value() const noexcept { return m_value; }
    constexpr explicit operator Storage() const noexcept { return m_value; }

    constexpr bool has(Enum bit) const noexcept
    {
        // A zero enumerator always tests false. A multi-bit enumerator needs all of its bits:
        // 0b110 tested against the word 0b100 gives false.
        return (m_value & static_cast<Storage>(bit)) == static_cast<Storage>(bit) && static_cast<Storage>(bit) != 0;
    }
    constexpr bool any(Flags other) const noexcept { return (m_value & other.m_value) != 0; }
    constexpr Flags& set(Enum bit, bool on = true) noexcept
    {
        // Clearing removes every bit of a multi-bit enumerator; clear forwards here with on set to
        // false.
        m_value = on ? (m_value | static_cast<Storage>(bit)) : (m_value & ~static_cast<Storage>(bit));
        return *this;
    }
    constexpr Flags& clear(Enum bit) noexcept { return set(bit, false); }

    constexpr Flags operator|(Flags other) const noexcept { return Flags(m_value | other.m_value); }
    constexpr Flags operator&(Flags other) const noexcept { return Flags(m_value & other.m_value); }
    constexpr Flags& operator|=(Flags other) noexcept
    {
        m_value |= other.m_value;
        return *this;
    }
    constexpr Flags& operator&=(Flags other) noexcept
    {
        m_value &= other.m_value;
        return *this;
    }
    // Compares the raw words, so bits the enumeration does not name count too.
    constexpr bool operator==(const Flags&) const noexcept = default;

private:
    Storage m_value = 0;
};

} // namespace quor
