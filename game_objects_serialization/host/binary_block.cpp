/*
 * Builds reference-counted byte blocks, either copying the given bytes or moving a string's bytes
 * in, keeping the parent alive.
 */
#include "game_objects_serialization/host/binary_block.h"

namespace Tarn
{

// Null data gives an empty block whatever `length` says; a null tag becomes empty.
BinaryBlock::BinaryBlock(const void* data, size_t length, const char* tag, SmartPointer<BinaryBlock> parent)
    : m_data(data ? static_cast<const char*>(data) : "", data ? length : 0), m_tag(tag ? tag : ""),
      m_parent(std::move(parent))
{
}

BinaryBlock::BinaryBlock(std::string&& data, const char* tag) : m_data(std::move(data)), m_tag(tag ? tag : "") {}

BinaryBlock::~BinaryBlock() = default;

} // namespace Tarn
