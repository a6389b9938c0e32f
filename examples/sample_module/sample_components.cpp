/*
 * Gives the sample components their behaviour and their reflection: Door::open, the two
 * conversions between LightType and its written name, and one meta object accessor per
 * configuration type plus one for the Door class itself. Each accessor builds its meta object
 * once, on its first call, and returns that same object on every later call. Fields are listed in
 * declaration order, and their names are the property names used in data. Both light type
 * conversions search one shared table, so an entry added there works in both directions.
 */
#include "examples/sample_module/sample_components.h"

#include <array>
#include <string_view>
#include <utility>

namespace gos_sample
{

namespace
{

// The lambda ignores the bound property it is given and returns the same moved-in pattern list
// every time.
Meta::FilesFilter filesFilter(std::vector<std::string> patterns)
{
    return Meta::FilesFilter([patterns = std::move(patterns)](const lumo::BoundProperty&) { return patterns; });
}

// Searched in order by both conversions with exact matching: "Spot" finds the second entry and
// gives LightType::Spot, while "spot" matches nothing.
constexpr std::array<std::pair<LightType, std::string_view>, 3> LIGHT_TYPE_NAMES{{
    {LightType::Point, "Point"},
    {LightType::Spot, "Spot"},
    {LightType::Directional, "Directional"},
}};

} // namespace

bool Door::open(bool force)
{
    // Without force, a locked door refuses to open: m_open stays as it was and onOpened is not
    // raised.
    if (m_config.locked && !force)
    {
        return false;
    }
    m_open = true;
    // onOpened may be empty, and calling an empty std::function throws std::bad_function_call.
    if (onOpened)
    {
        onOpened(m_config.openAngle);
    }
    return true;
}

bool lightTypeToText(LightType type, std::string& text)
{
    for (const auto& [value, name] : LIGHT_TYPE_NAMES)
    {
        if (value == type)
        {
            text = name;
            return true;
        }
    }
    // On failure the output argument keeps whatever value it had before the call.
    return false;
}

bool lightTypeFromText(const std::string& text, LightType& type)
{
    for (const auto& [value, name] : LIGHT_TYPE_NAMES)
    {
        if (name == text)
        {
            type = value;
            return true;
        }
    }
    return false;
}

const lumo::StaticMetaObject<Vector3>& vector3Meta()
{
    // Function-local static, so it is built once and its initialisation is thread-safe under
    // C++11.
    static const lumo::StaticMetaObject<Vector3> meta = []
    {
        lumo::StaticMetaObject<Vector3> m("gos_sample::Vector3");
        m.field("x", &Vector3::x).field("y", &Vector3::y).field("z", &Vector3::z);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Transform::Config>& transformConfigMeta()
{
    using Config = Transform::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_sample::Transform::Config");
        m.field("position", &Config::position).field("rotation", &Config::rotation).field("scale", &Config::scale);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<MeshRenderer::Config>& meshRendererConfigMeta()
{
    using Config = MeshRenderer::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_sample::MeshRenderer::Config");
        m.field("mesh", &Config::mesh, Meta::View::Path{}, filesFilter({"*.mesh", "*.obj"}))
            .field("material", &Config::material, Meta::View::Path{}, filesFilter({"*.material"}))
            .field("castShadows", &Config::castShadows);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Light::Config>& lightConfigMeta()
{
    using Config = Light::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_sample::Light::Config");
        // A ComboBox view fits here because the enum's values are a fixed set of names.
        m.field("type", &Config::type, Meta::View::ComboBox{})
            .field("intensity", &Config::intensity)
            .field("range", &Config::range)
            .field("color", &Config::color);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Spawner::Config>& spawnerConfigMeta()
{
    using Config = Spawner::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_sample::Spawner::Config");
        m.field("prefabs", &Config::prefabs, Meta::View::Path{}, filesFilter({"*.prefab"}))
            .field("interval", &Config::interval)
            .field("maxAlive", &Config::maxAlive)
            .field("spawnPoint", &Config::spawnPoint);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Door::Config>& doorConfigMeta()
{
    using Config = Door::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("gos_sample::Door::Config");
        m.field("openAngle", &Config::openAngle).field("speed", &Config::speed).field("locked", &Config::locked);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Door>& doorMeta()
{
    static const lumo::StaticMetaObject<Door> meta = []
    {
        lumo::StaticMetaObject<Door> m("gos_sample::Door");
        // Reflects the Door class itself rather than its Config: "open" is exposed as a callable
        // method and "onOpened" as a field holding the event.
        m.method("open", &Door::open).field("onOpened", &Door::onOpened);
        return m;
    }();
    return meta;
}

} // namespace gos_sample
