#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/reflection.h"

namespace gos_test
{

using GameObjectLink = Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>;

/// A nested object holding a link: "role" string, "target" link.
struct SampleTarget
{
    std::string role;
    GameObjectLink target;
};

/// A nested object with a nested link and a collection of nested links: "name" string, "leader"
/// SampleTarget (its link two objects below the configuration), "members" vector<SampleTarget>.
struct SampleSquad
{
    std::string name;
    SampleTarget leader;
    std::vector<SampleTarget> members;
};

/// A native component made on the heap, whose configuration holds plain values, a nested object
/// with links and collections.
class SampleUnitComponent : public Tarn::Kiln::IComponent
{
public:
    /// In declaration order: "health" int, "speed" float, "title" string, "squad" SampleSquad,
    /// "levels" vector<int>, "cache" int (Meta::NonSerializable), "XmlData" string, "describe"
    /// method string ().
    struct Config
    {
        int health = 100;
        float speed = 1.5F;
        std::string title = "unit";
        SampleSquad squad;
        std::vector<int> levels;
        int cache = 0;
        std::string XmlData;

        std::string describe() const { return title + ":" + std::to_string(health); }
    };

    explicit SampleUnitComponent(const Config& config) : m_config(config) { ++live; }
    ~SampleUnitComponent() override { --live; }

    unsigned short type() const override { return Tarn::Kiln::NativeComponent<SampleUnitComponent>::getType(); }
    const Config& config() const { return m_config; }

    /// Number of live components of this type.
    static inline int live = 0;

private:
    Config m_config;
};

/// A pooled native component with a hierarchy-like configuration: one link, "Parent".
class SampleParentComponent : public Tarn::Kiln::PoolableComponent<SampleParentComponent>
{
public:
    struct Config
    {
        GameObjectLink parent;
    };

    explicit SampleParentComponent(const Config& config) : m_config(config) {}

    const Config& config() const { return m_config; }

private:
    Config m_config;
};

const lumo::StaticMetaObject<SampleTarget>& sampleTargetMeta();
const lumo::StaticMetaObject<SampleSquad>& sampleSquadMeta();
const lumo::StaticMetaObject<SampleUnitComponent::Config>& sampleUnitConfigMeta();
const lumo::StaticMetaObject<SampleParentComponent::Config>& sampleParentConfigMeta();
/// The component type itself: one method, "health" int ().
const lumo::StaticMetaObject<SampleUnitComponent>& sampleUnitComponentMeta();

/// Registers the meta objects of the sample components while it lives; hold one in a fixture so
/// every test starts and ends with a clean meta object registry.
class SampleComponentsRegistration
{
public:
    SampleComponentsRegistration();
    ~SampleComponentsRegistration();
    SampleComponentsRegistration(const SampleComponentsRegistration&) = delete;
    SampleComponentsRegistration& operator=(const SampleComponentsRegistration&) = delete;

private:
    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_registrations;
};

} // namespace gos_test
