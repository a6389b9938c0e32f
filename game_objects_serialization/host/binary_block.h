#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

/// Text argument type of the host's file operations.
using BasicStringRef = std::string_view;

/// @brief A reference-counted block of bytes. The block owns a copy of the bytes it is given;
/// `tag` names the allocation for memory accounting and `parent` (may be null) is kept alive with it.
class GOS_HOST_API BinaryBlock : public SafeReferenceCount
{
public:
    BinaryBlock(const void* data, size_t length, const char* tag, SmartPointer<BinaryBlock> parent = nullptr);
    /// Takes the bytes of `data` without copying them.
    BinaryBlock(std::string&& data, const char* tag);
    ~BinaryBlock() override;

    const char* data() const noexcept { return m_data.data(); }
    size_t len() const noexcept { return m_data.size(); }
    std::string_view view() const noexcept { return m_data; }
    const std::string& tag() const noexcept { return m_tag; }

private:
    std::string m_data;
    std::string m_tag;
    SmartPointer<BinaryBlock> m_parent;
};

using BinaryPtr = SmartPointer<BinaryBlock>;

} // namespace Tarn
