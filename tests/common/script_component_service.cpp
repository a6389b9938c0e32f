#include "tests/common/script_component_service.h"

#include <functional>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/host/framework/component.h"

namespace gos_test
{

namespace
{

/// Reflects a ScriptComponentDescriptor as its members bag: every query goes to the dynamic
/// object meta with the bag as the instance.
class ScriptDescriptorMetaObject final : public lumo::MetaObject
{
public:
    // The meta claims the DynamicObject type, so every instance its queries receive is the bag
    // that objectData returned, not the descriptor.
    ScriptDescriptorMetaObject()
        : lumo::MetaObject("gos_test::ScriptComponentDescriptor", typeid(lumo::DynamicObject), {})
    {
    }

    size_t propertyCountOf(void* instance) const override { return bags().propertyCountOf(instance); }
    std::shared_ptr<lumo::MetaProperty> propertyOf(void* instance, size_t index) const override
    {
        return bags().propertyOf(instance, index);
    }
    size_t findPropertyIndex(void* instance, std::string_view name) const override
    {
        return bags().findPropertyIndex(instance, name);
    }
    const lumo::Annotations& annotationsOf(void* instance) const override { return bags().annotationsOf(instance); }
    const std::string& typeNameOf(void* instance) const override { return bags().typeNameOf(instance); }

    // This maps a variant holding a descriptor to its members bag, and any other object gives
    // null, which objectMatches reports as no match.
    void* objectData(const stel::Variant& value) const override
    {
        auto* descriptor = dynamic_cast<ScriptComponentDescriptor*>(value.object());
        return descriptor ? &descriptor->members() : nullptr;
    }
    bool objectMatches(const stel::Variant& value) const override { return objectData(value) != nullptr; }

private:
    static const lumo::MetaObject& bags() { return lumo::DynamicObject::metaObject(); }
};

const lumo::MetaObject& scriptDescriptorMetaObject()
{
    static const ScriptDescriptorMetaObject meta;
    return meta;
}

} // namespace

ScriptComponentDescriptor::ScriptComponentDescriptor(std::string name, unsigned short typeId,
                                                     Tarn::Kiln::ComponentOptions options,
                                                     const lumo::DynamicObject& config,
                                                     const lumo::DynamicObject& members)
    : IComponentDescriptor(options), m_name(std::move(name)), m_path("components/" + m_name),
      m_category(std::string(IComponentDescriptor::DEFAULT_CATEGORY)), m_typeId(typeId), m_config(config),
      m_members(members)
{
    // Each descriptor installs the shared meta, so reflecting it reaches m_members through
    // objectData.
    setReflectionMeta(&scriptDescriptorMetaObject());
}

ScriptComponentDescriptor::~ScriptComponentDescriptor() = default;

void ScriptComponentServiceStandIn::loadModules(bool)
{
    Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
    for (const ScriptType& type : m_types)
    {
        Tarn::ComponentRecord record;
        // The id comes from hashing "script:" plus the name, for example the hash of
        // "script:Walker", and it is registered under that same string.
        record.id = Tarn::Kiln::IComponent::types().registerType(std::hash<std::string>()("script:" + type.name),
                                                                 "script:" + type.name);
        record.serializeName = type.name;
        record.name = type.name;
        record.category = std::string(Tarn::IComponentDescriptor::DEFAULT_CATEGORY);
        // Every script record can be created in the editor and is flagged as a script component,
        // whatever the type; only visibleForUser comes from the type.
        record.options = Tarn::Kiln::ComponentOption::CREATE_IN_EDITOR | Tarn::Kiln::ComponentOption::SCRIPT_COMPONENT;
        record.visibleForUser = type.visibleForUser;
        // The factory keeps its own copy of the type: the service may define more types later.
        record.factory = [type, id = record.id,
                          options = record.options]() -> Tarn::SmartPointer<Tarn::IComponentDescriptor>
        { return Tarn::makeSmart<ScriptComponentDescriptor>(type.name, id, options, type.config, type.members); };
        library.registerComponent(Tarn::ComponentLibrary::INVALID_ID, record);
    }
}

} // namespace gos_test
