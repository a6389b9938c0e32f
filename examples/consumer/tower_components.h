#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/reflection.h"

// The component types of a small tower defence game. Each is built from its nested Config: the
// reflected description of the Config is what prefabs store and instances override.
namespace tower
{

/// Plain values: how much a game object takes before it falls.
class Health : public Tarn::Kiln::IComponent
{
public:
    struct Config
    {
        int hitPoints = 100;
        float armour = 0.0F;
        bool invulnerable = false;
        std::string faction = "neutral";
    };

    explicit Health(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Health>::getType(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// A nested object of the turret's configuration.
struct Aim
{
    float range = 10.0F;
    float turnSpeed = 90.0F;
};

/// One element of the turret's collection of objects.
struct Barrel
{
    float damage = 5.0F;
    float cooldown = 1.0F;
};

/// A nested object, a collection of objects, a link to another game object of the prefab and an
/// asset path.
class Turret : public Tarn::Kiln::IComponent
{
public:
    struct Config
    {
        Aim aim;
        std::vector<Barrel> barrels;
        Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject> mount;
        std::string projectile;
    };

    explicit Turret(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<Turret>::getType(); }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// A small component of which a game has many: pooled in its world's storage.
class Beacon : public Tarn::Kiln::PoolableComponent<Beacon>
{
public:
    struct Config
    {
        std::string label;
        int priority = 0;
    };

    explicit Beacon(const Config& config) : m_config(config) {}
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

/// Registers the types' meta objects and component records while it lives; hold one for as long
/// as the game uses them.
class GameModule
{
public:
    GameModule();
    ~GameModule();
    GameModule(const GameModule&) = delete;
    GameModule& operator=(const GameModule&) = delete;

private:
    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_metaObjects;
};

} // namespace tower
