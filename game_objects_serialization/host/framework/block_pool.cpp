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
uint32_t checkedSize(size_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
    {
        throw std::length_error("a pool block holds at most 4294967295 elements");
    }
    return static_cast<uint32_t>(size);
}

const char* stateName(BlockPoolBase::ElemState::AllocationState state)
{
    switch (state)
    {
    case BlockPoolBase::ElemState::AllocationState::ACTIVE: return "ACTIVE";
    case BlockPoolBase::ElemState::AllocationState::INACTIVE: return "INACTIVE";
    case BlockPoolBase::ElemState::AllocationState::FREE: return "FREE";
    }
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

BlockPoolBase::BlockPoolBase(size_t elementSize, size_t elementAlignment, size_t size, std::byte* slots)
    : m_size(checkedSize(size)), m_freeCount(m_size), m_elementSize(elementSize), m_elementAlignment(elementAlignment),
      m_ownsBuffer(slots == nullptr)
{
    const size_t stride = slotStride(elementSize, elementAlignment);
    const size_t bytes = size * stride;
    m_buffer = slots ? slots
                     : static_cast<std::byte*>(
                           ::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{bufferAlignment(elementAlignment)}));
    std::memset(m_buffer, 0, bytes);
    for (Index i = 0; i < size; ++i)
    {
        ::new (&stateAt(i, stride, stateOffset(elementSize))) ElemState{
            i + 1 < size ? i + 1 : INVALID_INDEX, i == 0 ? INVALID_INDEX : i - 1, ElemState::AllocationState::FREE};
    }
    m_nextFree = size == 0 ? INVALID_INDEX : 0;
}

BlockPoolBase::~BlockPoolBase()
{
    if (m_ownsBuffer)
    {
        ::operator delete(m_buffer, std::align_val_t{bufferAlignment(m_elementAlignment)});
    }
}

std::string BlockPoolBase::statistics() const
{
    const std::string rule(58, '-');
    std::ostringstream out;
    out << std::boolalpha << std::left;
    out << "Is block empty: " << empty() << '\n';
    out << "First allocated element: " << m_firstAllocated << '\n';
    out << "Last allocated element: " << m_lastAllocated << '\n';
    out << "Next free element: ";
    if (m_nextFree == INVALID_INDEX)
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
        const ElemState& state = getElementState(i);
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
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(element.name(), nullptr, nullptr, &status), std::free);
    // Written as the engine's tools print a component type: with its class key.
    return std::string(classTemplate) + "<struct " + (status == 0 && demangled ? demangled.get() : element.name()) +
           ">::" + operation;
}
} // namespace detail

} // namespace Tarn::Kiln
