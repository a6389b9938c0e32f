#include "game_objects_serialization/host/framework/component.h"

namespace Tarn::Kiln
{

IComponent::~IComponent() = default;

ComponentTypeRegistry& IComponent::types()
{
    static ComponentTypeRegistry registry;
    return registry;
}

} // namespace Tarn::Kiln
