/*
 * Defines reflection meta objects for the sample components and their configurations, each built
 * once in a function-local static, and a registration object that keeps all five registered while
 * it lives. The configuration types nest: the unit configuration holds a SampleSquad, which holds
 * SampleTarget values, each carrying a game-object link.
 */
#include "tests/common/sample_components.h"

namespace gos_test
{

const lumo::StaticMetaObject<SampleTarget>& sampleTargetMeta()
{
    static const lumo::StaticMetaObject<SampleTarget> meta = []
    {
        lumo::StaticMetaObject<SampleTarget> m("gos_test::SampleTarget");
        m.field("role", &SampleTarget::role).field("target", &SampleTarget::target);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleSquad>& sampleSquadMeta()
{
    static const lumo::StaticMetaObject<SampleSquad> meta = []
    {
        lumo::StaticMetaObject<SampleSquad> m("gos_test::SampleSquad");
        // leader is a single nested object and members is a collection of them, so links sit at
        // two depths.
        m.field("name", &SampleSquad::name)
            .field("leader", &SampleSquad::leader)
            .field("members", &SampleSquad::members);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleUnitComponent::Config>& sampleUnitConfigMeta()
{
    using Config = SampleUnitComponent::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_test::SampleUnitComponent::Config");
        // cache is NonSerializable, so it stays out of written data, and XmlData is reflected
        // under that exact name.
        m.field("health", &Config::health)
            .field("speed", &Config::speed)
            .field("title", &Config::title)
            .field("squad", &Config::squad)
            .field("levels", &Config::levels)
            .field("cache", &Config::cache, Meta::NonSerializable{})
            .field("XmlData", &Config::XmlData)
            .method("describe", &Config::describe);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleParentComponent::Config>& sampleParentConfigMeta()
{
    using Config = SampleParentComponent::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_test::SampleParentComponent::Config");
        // The reflected name is "Parent", capitalized, while the member is parent.
        m.field("Parent", &Config::parent);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<SampleUnitComponent>& sampleUnitComponentMeta()
{
    static const lumo::StaticMetaObject<SampleUnitComponent> meta = []
    {
        lumo::StaticMetaObject<SampleUnitComponent> m("gos_test::SampleUnitComponent");
        // The component meta has no fields, and health is read through the component's
        // configuration by a lambda method.
        m.method("health", [](SampleUnitComponent& component) { return component.config().health; });
        return m;
    }();
    return meta;
}

SampleComponentsRegistration::SampleComponentsRegistration()
{
    // The five metas register in this order, and each ScopedTypeRegistration is owned by the
    // vector, so the defaulted destructor releases them.
    for (const lumo::MetaObject* meta : std::initializer_list<const lumo::MetaObject*>{
             &sampleTargetMeta(), &sampleSquadMeta(), &sampleUnitConfigMeta(), &sampleParentConfigMeta(),
             &sampleUnitComponentMeta()})
    {
        m_registrations.push_back(std::make_unique<lumo::ScopedTypeRegistration>(*meta));
    }
}

SampleComponentsRegistration::~SampleComponentsRegistration() = default;

} // namespace gos_test
