/*
 * Writes a reflected object's properties into a data section and reads them back, each through a
 * Kiln::ComponentItem wrapped around the section; a null section makes either call return without
 * touching the object.
 */
#include "game_objects_serialization/descriptors/configuration_functions.h"

#include "game_objects_serialization/prefab_format/component_item.h"

namespace Tarn
{

void serializeProperties(SmartPointer<DataSection>& section, const lumo::ReflectedObject& object)
{
    if (!section)
    {
        return;
    }
    Kiln::ComponentItem item(section);
    item.setConfig(object);
}

void deserializeProperties(const SmartPointer<DataSection>& section, lumo::ReflectedObject& object,
                           const Kiln::DeseriralizeErrorHandler* handler)
{
    if (!section)
    {
        return;
    }
    Kiln::ComponentItem item(section);
    item.constructConfig(object, handler);
}

} // namespace Tarn
