// Loading this library registers the sample game's component types: their meta objects with the
// host's meta object manager, the light type's text conversions, and one registry record per
// type. Nothing is exported; a program that loads the module (gos --module) only needs its static
// initialisers to run.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "examples/sample_module/sample_components.h"
#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"

namespace gos_sample
{
namespace
{

template <class T>
void registerComponent(const std::string& serializeName, const std::string& fullName, const std::string& category)
{
    Tarn::ComponentRecord record(std::in_place_type<T>, serializeName);
    record.name = fullName;
    record.category = category;
    Tarn::registerNativeComponent<T>(record);
}

/// Lives from the module's load to its unload. The registry records stay registered: the registry
/// is the host's, and its descriptors outlive no module that is never unloaded.
class ModuleRegistration
{
public:
    ModuleRegistration()
    {
        for (const lumo::MetaObject* meta : std::initializer_list<const lumo::MetaObject*>{
                 &vector3Meta(), &transformConfigMeta(), &meshRendererConfigMeta(), &lightConfigMeta(),
                 &spawnerConfigMeta(), &doorConfigMeta(), &doorMeta()})
        {
            m_metaObjects.push_back(std::make_unique<lumo::ScopedTypeRegistration>(*meta));
        }
        stel::VariantConverter::registerConverter<LightType, std::string>(&lightTypeToText);
        stel::VariantConverter::registerConverter<std::string, LightType>(&lightTypeFromText);

        registerComponent<Transform>("Transform", "gos_sample::Transform", "Spatial");
        registerComponent<MeshRenderer>("MeshRenderer", "gos_sample::MeshRenderer", "Rendering");
        registerComponent<Light>("Light", "gos_sample::Light", "Rendering");
        registerComponent<Spawner>("Spawner", "gos_sample::Spawner", "Gameplay");
        registerComponent<Door>("Door", "gos_sample::Door", "Gameplay");
    }

    ~ModuleRegistration()
    {
        stel::VariantConverter::unregisterConverter<LightType, std::string>();
        stel::VariantConverter::unregisterConverter<std::string, LightType>();
    }

    ModuleRegistration(const ModuleRegistration&) = delete;
    ModuleRegistration& operator=(const ModuleRegistration&) = delete;

private:
    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_metaObjects;
};

const ModuleRegistration registration;

} // namespace
} // namespace gos_sample
