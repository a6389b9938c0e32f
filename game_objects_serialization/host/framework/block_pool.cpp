#include "game_objects_serialization/host/framework/block_pool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

namespace Tarn::Kiln
{

namespace
{
size_t roundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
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

BlockPoolBase::BlockPoolBase(size_t elementSize, size_t elementAlignment, size_t size)
    : m_size(size), m_elementSize(elementSize),
      m_alignment(elementAlignment > alignof(ElemState) ? elementAlignment : alignof(ElemState)), m_freeCount(size)
{
    // One allocation per block: the element buffer, then the element states.
    const size_t statesOffset = roundUp(size * elementSize, alignof(ElemState));
    const size_t bytes = statesOffset + size * sizeof(ElemState);
    m_buffer = static_cast<std::byte*>(::operator new(bytes == 0 ? 1 : bytes, std::align_val_t{m_alignment}));
    std::memset(m_buffer, 0, statesOffset);
    m_elementStates = reinterpret_cast<ElemState*>(m_buffer + statesOffset);
    for (Index i = 0; i < size; ++i)
    {
        ::new (&m_elementStates[i])
            ElemState{i + 1 < size ? i + 1 : INVALID_INDEX, i == 0 ? INVALID_INDEX : i - 1, ElemState::AllocationState::FREE};
    }
    m_nextFree = size == 0 ? INVALID_INDEX : 0;
}

BlockPoolBase::~BlockPoolBase()
{
    ::operator delete(m_buffer, std::align_val_t{m_alignment});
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
        const ElemState& state = m_elementStates[i];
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
