/*
 * Implements the block's out-of-line parts: the size check, the constructor that zeroes the
 * element buffer and threads every element onto the free list, a text table of the states, and the
 * stack tracker's frame names.
 */
#include "game_objects_serialization/host/framework/block_pool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Tarn::Kiln
{

namespace
{
const char* stateName(BlockPoolBase::ElemState::AllocationState state)
{
    switch (state)
    {
    case BlockPoolBase::ElemState::AllocationState::ACTIVE:
        return "ACTIVE";
    case BlockPoolBase::ElemState::AllocationState::INACTIVE:
        return "INACTIVE";
    case BlockPoolBase::ElemState::AllocationState::FREE:
        return "FREE";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

/// A neighbour index in its 13-wide column, or "NO" for none.
void writeNeighbour(std::ostream& out, BlockPoolBase::Index index)
{
    out << std::setw(13);
    if (index == BlockPoolBase::INVALID_INDEX)
    {
        out << "NO";
    }
    else
    {
        out << index;
    }
}
} // namespace

BlockPoolBase::Compact BlockPoolBase::checkedSize(size_t size)
{
    if (size > MAX_SIZE)
    {
        throw std::length_error("a pool block holds at most 65535 elements");
    }
    return static_cast<Compact>(size);
}

// The size is narrowed without a check here: create and createIn pass it through checkedSize
// first.
BlockPoolBase::BlockPoolBase(size_t elementSize, size_t size, std::byte* elements) noexcept
    : m_buffer(elements), m_size(static_cast<Compact>(size)), m_freeCount(m_size), m_elementSize(elementSize)
{
    std::memset(m_buffer, 0, size * elementSize);
    // The free list starts in index order, so allocation hands out element 0 first. For a size of
    // 3, element 0 has next 1 and previous NONE, element 1 has next 2 and previous 0, and element
    // 2 has next NONE and previous 1.
    for (size_t i = 0; i < size; ++i)
    {
        ::new (&link(static_cast<Compact>(i))) Link{i + 1 < size ? static_cast<Compact>(i + 1) : NONE,
                                                    i == 0 ? NONE : static_cast<Compact>(i - 1), AllocationState::FREE};
    }
    // An empty block leaves the free list empty, so allocating from it fails its assertion.
    m_nextFree = size == 0 ? NONE : 0;
}

std::string BlockPoolBase::statistics() const
{
    const std::string rule(58, '-');
    std::ostringstream out;
    out << std::boolalpha << std::left;
    out << "Is block empty: " << empty() << '\n';
    // These heads are widened, so "none" prints as the full 64-bit INVALID_INDEX value. The next
    // free element below prints "NO" instead.
    out << "First allocated element: " << getFirstAllocated() << '\n';
    out << "Last allocated element: " << getLastAllocated() << '\n';
    out << "Next free element: ";
    if (m_nextFree == NONE)
    {
        out << "NO";
    }
    else
    {
        out << m_nextFree;
    }
    out << '\n' << rule << '\n' << "Index | Allocation State | Next Element | Previous Element\n" << rule << '\n';
    for (Index i = 0; i < m_size; ++i)
    {
        const ElemState state = getElementState(i);
        out << std::setw(6) << i << "| " << std::setw(17) << stateName(state.allocationState) << "| ";
        writeNeighbour(out, state.next);
        out << "| ";
        writeNeighbour(out, state.previous);
        out << '\n';
    }
    out << rule << '\n';
    return out.str();
}

namespace detail
{
std::string poolFrameName(const char* classTemplate, const std::type_info& element, const char* operation)
{
    int status = 0;
    // __cxa_demangle returns malloc'd memory, released through std::free. On failure it sets a
    // nonzero status and the mangled name is used.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(element.name(), nullptr, nullptr, &status), std::free);
    // Written as the engine's tools print a component type: with its class key.
    return std::string(classTemplate) + "<struct " + (status == 0 && demangled ? demangled.get() : element.name()) +
           ">::" + operation;
}
} // namespace detail

} // namespace Tarn::Kiln
