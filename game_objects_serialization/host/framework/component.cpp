#include "game_objects_serialization/host/framework/component.h"

namespace Tarn::Kiln
{

namespace
{
class HeapComponentDeleter final : public IComponentDeleter
{
public:
    void deleteComponent(IComponent* component) override { delete component; }
};
} // namespace

IComponent::~IComponent() = default;

ComponentTypeRegistry& IComponent::types()
{
    static ComponentTypeRegistry registry;
    return registry;
}

IComponentDeleter::~IComponentDeleter() = default;

IComponentDeleter& heapComponentDeleter()
{
    // Never destroyed: owners may free heap components during static destruction.
    static HeapComponentDeleter* const deleter = new HeapComponentDeleter;
    return *deleter;
}

} // namespace Tarn::Kiln
