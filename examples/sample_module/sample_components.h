#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/reflection.h"

// The component types of the sample game. Each is built from its nested Config, whose reflected
// description is what prefabs store, overrides change and the catalogue lists. Together they use
// every kind of configuration value a game meets: numbers and nested objects, asset paths with
// file filters, an enumeration written as its name, a collection, a link to another game object,
// and component classes with a method and an event.
namespace gos_sample
{

using GameObjectLink = Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>;

/// Three floats: "x", "y", "z".
struct Vector3
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
};

/// Place, orientation (degrees) and uniform scale of a game object. Pooled in its world's storage,
/// as the many small components of a real game are.
class Transform : public Tarn::Kiln::PoolableComponent<Transform>
{
public:
    /// "position" Vector3, "rotation" Vector3, "scale" float.
    struct Config
    {
        Vector3 position;
        Vector3 rotation;
        float scale = 1.0F;
    };

    explicit Transform(const Config& config) : m_config(config) {}
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// Draws a mesh with a material.
class MeshRenderer : public Tarn::Kiln::IComponent
{
public:
    /// "mesh" asset path (files "*.mesh", "*.obj"), "material" asset path (files "*.material"),
    /// "castShadows" bool.
    struct Config
    {
        std::string mesh;
        std::string material;
        bool castShadows = true;
    };

    explicit MeshRenderer(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<MeshRenderer>::getType(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// The shape of a light; written in data by name ("Point", "Spot", "Directional").
enum class LightType
{
    Point,
    Spot,
    Directional,
};

/// A light source.
class Light : public Tarn::Kiln::IComponent
{
public:
    /// "type" LightType (a combo box in the editor), "intensity" float, "range" float, "color"
    /// string.
    struct Config
    {
        LightType type = LightType::Point;
        float intensity = 1.0F;
        float range = 10.0F;
        std::string color = "#ffffff";
    };

    explicit Light(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Light>::getType(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// Spawns instances of other prefabs at a spawn point.
class Spawner : public Tarn::Kiln::IComponent
{
public:
    /// "prefabs" collection of prefab paths (asset paths, files "*.prefab"), "interval" float
    /// (seconds), "maxAlive" int, "spawnPoint" link to a game object of the same prefab.
    struct Config
    {
        std::vector<std::string> prefabs;
        float interval = 5.0F;
        int maxAlive = 3;
        GameObjectLink spawnPoint;
    };

    explicit Spawner(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Spawner>::getType(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// A door that scripts open; the component class offers the "open" method and the "onOpened"
/// event to the visual script editor.
class Door : public Tarn::Kiln::IComponent
{
public:
    /// "openAngle" float (degrees), "speed" float, "locked" bool.
    struct Config
    {
        float openAngle = 90.0F;
        float speed = 1.0F;
        bool locked = false;
    };

    explicit Door(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Door>::getType(); }
    const Config& config() const { return m_config; }

    /// Opens the door unless it is locked (`force` opens it anyway) and raises onOpened; whether
    /// it opened.
    bool open(bool force);
    bool isOpen() const { return m_open; }

    /// Raised with the angle the door opened to.
    std::function<void(float)> onOpened;

private:
    Config m_config;
    bool m_open = false;
};

const lumo::StaticMetaObject<Vector3>& vector3Meta();
const lumo::StaticMetaObject<Transform::Config>& transformConfigMeta();
const lumo::StaticMetaObject<MeshRenderer::Config>& meshRendererConfigMeta();
const lumo::StaticMetaObject<Light::Config>& lightConfigMeta();
const lumo::StaticMetaObject<Spawner::Config>& spawnerConfigMeta();
const lumo::StaticMetaObject<Door::Config>& doorConfigMeta();
/// The Door class itself: "open" method bool (bool), "onOpened" event.
const lumo::StaticMetaObject<Door>& doorMeta();

/// The name of a light type ("Point", "Spot", "Directional"); false for a value that is none.
bool lightTypeToText(LightType type, std::string& text);
/// The light type named `text` (exactly); false for any other text.
bool lightTypeFromText(const std::string& text, LightType& type);

} // namespace gos_sample
