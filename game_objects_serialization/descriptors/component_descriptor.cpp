#include "game_objects_serialization/descriptors/component_descriptor.h"

namespace Tarn
{

IComponentDescriptor::IComponentDescriptor(quor::Flags<Kiln::ComponentOption> options) : m_instanceOptions(options) {}

IComponentDescriptor::~IComponentDescriptor() = default;

} // namespace Tarn
