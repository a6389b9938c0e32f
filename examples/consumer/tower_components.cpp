#include "tower_components.h"

#include <utility>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"

namespace tower
{

namespace
{

// Each meta object names the type and lists its reflected fields in declaration order: the names
// are the "property" names of the prefab and override files.

const lumo::StaticMetaObject<Health::Config>& healthConfigMeta()
{
    using Config = Health::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("tower::Health::Config");
        m.field("hitPoints", &Config::hitPoints)
            .field("armour", &Config::armour)
            .field("invulnerable", &Config::invulnerable)
            .field("faction", &Config::faction);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Aim>& aimMeta()
{
    static const lumo::StaticMetaObject<Aim> meta = []
    {
        lumo::StaticMetaObject<Aim> m("tower::Aim");
        m.field("range", &Aim::range).field("turnSpeed", &Aim::turnSpeed);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Barrel>& barrelMeta()
{
    static const lumo::StaticMetaObject<Barrel> meta = []
    {
        lumo::StaticMetaObject<Barrel> m("tower::Barrel");
        m.field("damage", &Barrel::damage).field("cooldown", &Barrel::cooldown);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Turret::Config>& turretConfigMeta()
{
    using Config = Turret::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("tower::Turret::Config");
        // Meta::View::Path marks an asset path: prefabs write "isAsset" beside its value.
        m.field("aim", &Config::aim)
            .field("barrels", &Config::barrels)
            .field("mount", &Config::mount)
            .field("projectile", &Config::projectile, Meta::View::Path{});
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Beacon::Config>& beaconConfigMeta()
{
    using Config = Beacon::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("tower::Beacon::Config");
        m.field("label", &Config::label).field("priority", &Config::priority);
        return m;
    }();
    return meta;
}

/// One registry record per type, under the name prefabs use in "type".
template <class T>
void registerComponent(const std::string& name, const std::string& category)
{
    Tarn::ComponentRecord record(std::in_place_type<T>, name);
    record.name = "tower::" + name;
    record.category = category;
    Tarn::registerNativeComponent<T>(record);
}

} // namespace

GameModule::GameModule()
{
    // Meta objects first: a descriptor reads its type's configuration through them. Nested types
    // (Aim, Barrel) need theirs as much as the configurations do.
    const lumo::MetaObject* metaObjects[] = {&healthConfigMeta(), &aimMeta(), &barrelMeta(), &turretConfigMeta(),
                                             &beaconConfigMeta()};
    for (const lumo::MetaObject* meta : metaObjects)
    {
        m_metaObjects.push_back(std::make_unique<lumo::ScopedTypeRegistration>(*meta));
    }
    registerComponent<Health>("Health", "Gameplay");
    registerComponent<Turret>("Turret", "Gameplay");
    registerComponent<Beacon>("Beacon", "Markers");
}

// The registry records stay: the registry is the host's and lives as long as the process.
GameModule::~GameModule() = default;

} // namespace tower
