#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/script_parameter.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/uuid.h"
#include "tests/common/sample_components.h"
#include "tests/common/sample_types.h"
#include "tests/common/script_component_service.h"

// Component types as the component catalogue sees them: native types whose component classes are
// reflected with every kind of member, and a script-defined type.
namespace gos_test
{

/// A script parameter wrapping one value: "value" float.
struct ScriptFloatParameter : Tarn::Kiln::IScriptParameter
{
    float value = 0.0F;
};

/// A script parameter with two inner properties: "low" int, "high" int.
struct ScriptRangeParameter : Tarn::Kiln::IScriptParameter
{
    int low = 0;
    int high = 0;
};

/// A native component whose configuration is SampleConfig (every kind of configuration value).
/// Its class is reflected, in this order, with: "power" int (getter and setter), "title" string
/// (getter only), "model" string (Meta::View::Path, Meta::FilesFilter {"*.model", "*.visual"}),
/// "secret" int (Meta::NonVSE), "aim" SampleVector, "route" vector<SampleVector>, "fire" method
/// int (int, float), "onHit" std::function<void (int, float)>, "onMove" SampleVector
/// (Meta::EventProp), "onVolley" vector<int> (Meta::EventProp), "onPing" int (Meta::EventProp, no
/// invoker), "onSignal" (Meta::EventProp; a custom member whose signature list is "void (int)",
/// "std::function<void (bool, char)>"), "onSecret" std::function<void ()> (Meta::NonVSE).
class CatalogueTurretComponent : public Tarn::Kiln::IComponent
{
public:
    using Config = SampleConfig;

    explicit CatalogueTurretComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<CatalogueTurretComponent>::getType(); }

    int power() const { return m_power; }
    void setPower(int value) { m_power = value; }
    std::string title() const { return "turret"; }
    int fire(int shots, float spread) const { return shots + static_cast<int>(spread); }

    std::string model;
    int secret = 0;
    SampleVector aim;
    std::vector<SampleVector> route;
    std::function<void(int, float)> onHit;
    SampleVector onMove;
    std::vector<int> onVolley;
    int onPing = 0;
    std::function<void()> onSecret;

private:
    int m_power = 0;
};

/// A native component whose configuration holds filled collections, script parameters and a
/// link; its class is reflected with "halt" method void () and "onArrive"
/// std::function<void (std::function<void (int)>, float)>.
class CatalogueConvoyComponent : public Tarn::Kiln::IComponent
{
public:
    /// "waypoints" vector<SampleVector> {{1, 2, 3}, {4, 5, 6}}, "speed" ScriptFloatParameter 2.5,
    /// "range" ScriptRangeParameter {1, 9}, "leader" link to CONVOY_LEADER, "idGroups"
    /// vector<vector<Uuid>> {{CONVOY_LEADER}}.
    struct Config
    {
        std::vector<SampleVector> waypoints{{1.0F, 2.0F, 3.0F}, {4.0F, 5.0F, 6.0F}};
        ScriptFloatParameter speed = makeSpeed();
        ScriptRangeParameter range = makeRange();
        GameObjectLink leader{leaderUuid()};
        std::vector<std::vector<Tarn::Uuid>> idGroups{{leaderUuid()}};

        static ScriptFloatParameter makeSpeed();
        static ScriptRangeParameter makeRange();
    };

    /// 6f1b2c3d-0000-4000-8000-00000000c0de
    static Tarn::Uuid leaderUuid();

    explicit CatalogueConvoyComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<CatalogueConvoyComponent>::getType(); }

    void halt() {}
    std::function<void(std::function<void(int)>, float)> onArrive;
};

/// The script-defined type "ScriptedDrone". Configuration bag: "range" float 12.5, "label" string
/// "drone", "skin" string "skins/drone.png" (Meta::View::ImagePath, Meta::FilesFilter {"*.png",
/// "*.dds"}), "tuning" ScriptFloatParameter 0.5, "debug" int (Meta::NonVSE). Members bag: "ammo"
/// int 30, "kind" string "scout" (no setter), "muzzle" a nested bag ("x" float 0.25, "y" float
/// -1, "tag" string Meta::NonVSE, "aim" method), "target" a shared link, "onFire"
/// std::function<void (int)>, "boost" ScriptFloatParameter 1.5, "shoot" method bool (int),
/// "reload" method void () (Meta::NonVSE), "cheat" int (Meta::NonVSE).
ScriptComponentServiceStandIn::ScriptType scriptedDroneType();

/// Registers the meta objects of the catalogue types (with those of the sample types and sample
/// components they use) and the script parameters' base relations while it lives.
class CatalogueTypesRegistration
{
public:
    CatalogueTypesRegistration();
    ~CatalogueTypesRegistration();
    CatalogueTypesRegistration(const CatalogueTypesRegistration&) = delete;
    CatalogueTypesRegistration& operator=(const CatalogueTypesRegistration&) = delete;

private:
    SampleTypesRegistration m_sampleTypes;
    SampleComponentsRegistration m_sampleComponents;
    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_registrations;
};

} // namespace gos_test
