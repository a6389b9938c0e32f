#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/host/framework/script_component_service.h"
#include "game_objects_serialization/host/reflection.h"

namespace gos_test
{

/// @brief The descriptor of a script-defined component type: its configuration is a dynamic
/// property bag, its type has no meta object, and the descriptor reflected as an object (a
/// variant holding the descriptor pointer) is a second bag holding the script's properties and
/// methods. Creates no live component.
class ScriptComponentDescriptor : public Tarn::IComponentDescriptor
{
public:
    ScriptComponentDescriptor(std::string name, unsigned short typeId, Tarn::Kiln::ComponentOptions options,
                              const lumo::DynamicObject& config, const lumo::DynamicObject& members);
    ScriptComponentDescriptor(const ScriptComponentDescriptor&) = delete;
    ScriptComponentDescriptor& operator=(const ScriptComponentDescriptor&) = delete;
    ~ScriptComponentDescriptor() override;

    const std::string& getName() const override { return m_name; }
    const std::string& getPath() const override { return m_path; }
    const std::string& getCategory() const override { return m_category; }
    unsigned short getTypeID() const override { return m_typeId; }
    void destroyComponent(Tarn::Kiln::GameObject) override {}
    lumo::ReflectedObject getConfig() override { return lumo::ReflectedObject(stel::Variant(&m_config)); }
    const lumo::MetaObject* getComponentMetaObject() const override { return nullptr; }

    lumo::DynamicObject& config() { return m_config; }
    lumo::DynamicObject& members() { return m_members; }

protected:
    Tarn::Kiln::IComponent* doCreateComponent(Tarn::Kiln::GameObject) override { return nullptr; }
    Tarn::Kiln::IComponent* doUpdateComponent(Tarn::Kiln::GameObject, const Tarn::Uuid&,
                                              const Tarn::CreatedObjectsMap&) override
    {
        return nullptr;
    }

private:
    std::string m_name;
    std::string m_path;
    std::string m_category;
    unsigned short m_typeId;
    lumo::DynamicObject m_config;
    lumo::DynamicObject m_members;
};

/// @brief A stand-in for the host's script service: loading its modules registers one
/// SCRIPT_COMPONENT record per defined type in the component library, whose factory makes a
/// ScriptComponentDescriptor with copies of the type's two bags.
class ScriptComponentServiceStandIn : public Tarn::Kiln::IScriptComponentService
{
public:
    struct ScriptType
    {
        std::string name;
        lumo::DynamicObject config;
        lumo::DynamicObject members;
        bool visibleForUser = true;
    };

    void defineType(ScriptType type) { m_types.push_back(std::move(type)); }

    void loadModules(bool reload) override;
    void unloadModules() override {}
    const FailedModules& failedModules() const override { return m_failedModules; }

private:
    std::vector<ScriptType> m_types;
    FailedModules m_failedModules;
};

} // namespace gos_test
