/*
 * Builds the reflected test types that the component catalogue reads. Each meta object is a
 * function-local static, built once by an immediately invoked lambda and returned by reference, so
 * every caller and registration sees the same object. The two script parameters, the turret, and
 * the convoy with its configuration each get one. The convoy's factory helpers give its
 * configuration its filled defaults, and scriptedDroneType assembles a script-defined type from
 * dynamic property bags. CatalogueTypesRegistration registers all of these, plus the parameters'
 * base relation, for as long as it lives.
 */
#include "tests/common/catalogue_types.h"

namespace gos_test
{

namespace
{

/// An event member whose invoker reports a hand-written signature list, as a host's reflection
/// may for members it did not build from a std::function.
class SignalInvoker final : public lumo::Invoker
{
public:
    // Hands both signature texts to the Invoker base exactly as written; invoke ignores the object
    // and the arguments and returns an empty Variant.
    SignalInvoker() : lumo::Invoker({"void (int)", "std::function<void (bool, char)>"}) {}
    stel::Variant invoke(void*, const std::vector<stel::Variant>&) const override { return {}; }
};

// An "onSignal" member typed int with the EventProp annotation, added by hand instead of through
// field; get yields an empty Variant and set always returns false.
class SignalProperty final : public lumo::MetaProperty
{
public:
    SignalProperty()
        : lumo::MetaProperty("onSignal", typeid(int), nullptr, lumo::Annotations{Meta::EventProp{}}, Kind::Property,
                             false)
    {
    }
    // Points at the invoker it owns, so the invoker lives exactly as long as the property.
    const lumo::Invoker* invoker() const noexcept override { return &m_invoker; }
    stel::Variant get(void*) const override { return {}; }
    bool set(void*, const stel::Variant&, int) const override { return false; }

private:
    SignalInvoker m_invoker;
};

// Returns the patterns unchanged; each FilesFilter lambda calls it to yield its own list.
std::vector<std::string> filesFilter(std::vector<std::string> patterns)
{
    return patterns;
}

const lumo::StaticMetaObject<ScriptFloatParameter>& scriptFloatParameterMeta()
{
    // C++ initializes this local static once, on the first call; later calls return the same
    // object.
    static const lumo::StaticMetaObject<ScriptFloatParameter> meta = []
    {
        lumo::StaticMetaObject<ScriptFloatParameter> m("gos_test::ScriptFloatParameter");
        m.field("value", &ScriptFloatParameter::value);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<ScriptRangeParameter>& scriptRangeParameterMeta()
{
    static const lumo::StaticMetaObject<ScriptRangeParameter> meta = []
    {
        lumo::StaticMetaObject<ScriptRangeParameter> m("gos_test::ScriptRangeParameter");
        // The chained calls register "low" before "high", which sets the order of the inner
        // properties.
        m.field("low", &ScriptRangeParameter::low).field("high", &ScriptRangeParameter::high);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<CatalogueTurretComponent>& turretMeta()
{
    using Turret = CatalogueTurretComponent;
    static const lumo::StaticMetaObject<Turret> meta = []
    {
        lumo::StaticMetaObject<Turret> m("gos_test::CatalogueTurretComponent");
        // "title" gets a null setter, so it can only be read.
        m.property("power", &Turret::power, &Turret::setPower)
            .property("title", &Turret::title, nullptr)
            .field("model", &Turret::model, Meta::View::Path{},
                   Meta::FilesFilter(
                       [](const lumo::BoundProperty&) {
                           return filesFilter({"*.model", "*.visual"});
                       }))
            .field("secret", &Turret::secret, Meta::NonVSE{})
            .field("aim", &Turret::aim)
            .field("route", &Turret::route)
            .method("fire", &Turret::fire)
            .field("onHit", &Turret::onHit)
            .field("onMove", &Turret::onMove, Meta::EventProp{})
            .field("onVolley", &Turret::onVolley, Meta::EventProp{})
            .field("onPing", &Turret::onPing, Meta::EventProp{});
        // Appended after the chain and before "onSecret", which places the hand-made "onSignal"
        // between "onPing" and "onSecret".
        m.addProperty(std::make_shared<SignalProperty>());
        m.field("onSecret", &Turret::onSecret, Meta::NonVSE{});
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<CatalogueConvoyComponent::Config>& convoyConfigMeta()
{
    using Config = CatalogueConvoyComponent::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        // The configuration has a meta object of its own, apart from convoyMeta, so the
        // configuration and the component class are reflected separately.
        lumo::StaticMetaObject<Config> m("gos_test::CatalogueConvoyComponent::Config");
        m.field("waypoints", &Config::waypoints)
            .field("speed", &Config::speed)
            .field("range", &Config::range)
            .field("leader", &Config::leader)
            .field("idGroups", &Config::idGroups);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<CatalogueConvoyComponent>& convoyMeta()
{
    using Convoy = CatalogueConvoyComponent;
    static const lumo::StaticMetaObject<Convoy> meta = []
    {
        lumo::StaticMetaObject<Convoy> m("gos_test::CatalogueConvoyComponent");
        m.method("halt", &Convoy::halt).field("onArrive", &Convoy::onArrive);
        return m;
    }();
    return meta;
}

} // namespace

// Config's member initializer calls this, so every new Config starts with speed value 2.5.
ScriptFloatParameter CatalogueConvoyComponent::Config::makeSpeed()
{
    ScriptFloatParameter speed;
    speed.value = 2.5F;
    return speed;
}

// Gives every new Config the range low 1, high 9.
ScriptRangeParameter CatalogueConvoyComponent::Config::makeRange()
{
    ScriptRangeParameter range;
    range.low = 1;
    range.high = 9;
    return range;
}

// Parses a fixed text, so both "leader" and the single inner group of "idGroups" hold the same id.
Tarn::Uuid CatalogueConvoyComponent::leaderUuid()
{
    Tarn::Uuid uuid;
    uuid.fromString("6f1b2c3d-0000-4000-8000-00000000c0de");
    return uuid;
}

ScriptComponentServiceStandIn::ScriptType scriptedDroneType()
{
    // The returned type carries two bags: config holds the configuration values and members holds
    // the reflected members.
    ScriptComponentServiceStandIn::ScriptType type;
    type.name = "ScriptedDrone";

    ScriptFloatParameter tuning;
    tuning.value = 0.5F;
    type.config.addProperty("range", 12.5F);
    type.config.addProperty("label", std::string("drone"));
    type.config.addProperty("skin", std::string("skins/drone.png"),
                            lumo::Annotations{Meta::View::ImagePath{}, Meta::FilesFilter(
                                                                           [](const lumo::BoundProperty&) {
                                                                               return filesFilter({"*.png", "*.dds"});
                                                                           })});
    type.config.addProperty("tuning", tuning);
    // The Meta::NonVSE annotation marks "debug"; other config entries carry none, or only view and
    // filter annotations.
    type.config.addProperty("debug", 1, lumo::Annotations{Meta::NonVSE{}});

    // A nested dynamic object, shared by pointer. Adding it as "muzzle" gives the members bag an
    // object-valued member with its own properties and method.
    auto muzzle = std::make_shared<lumo::DynamicObject>("DroneMuzzle");
    muzzle->addProperty("x", 0.25F);
    muzzle->addProperty("y", -1.0F);
    muzzle->addProperty("tag", std::string("hidden"), lumo::Annotations{Meta::NonVSE{}});
    muzzle->addMethod("aim", {"void"}, [](const std::vector<stel::Variant>&) { return stel::Variant(); });

    ScriptFloatParameter boost;
    boost.value = 1.5F;
    type.members.addProperty("ammo", 30);
    // The trailing false leaves "kind" without a setter.
    type.members.addProperty("kind", std::string("scout"), lumo::Annotations(), false);
    type.members.addProperty("muzzle", muzzle);
    type.members.addProperty("target", std::make_shared<GameObjectLink>());
    type.members.addProperty("onFire", std::function<void(int)>());
    type.members.addProperty("boost", boost);
    // The signature list "bool", "int" pairs with the header's "bool (int)"; the callback ignores
    // its arguments and returns true.
    type.members.addMethod("shoot", {"bool", "int"},
                           [](const std::vector<stel::Variant>&) { return stel::Variant(true); });
    type.members.addMethod(
        "reload", {"void"}, [](const std::vector<stel::Variant>&) { return stel::Variant(); },
        lumo::Annotations{Meta::NonVSE{}});
    type.members.addProperty("cheat", 0, lumo::Annotations{Meta::NonVSE{}});
    return type;
}

// The sample type and sample component registrations are members declared before m_registrations,
// so they are built before this body runs.
CatalogueTypesRegistration::CatalogueTypesRegistration()
{
    for (const lumo::MetaObject* meta :
         std::initializer_list<const lumo::MetaObject*>{&scriptFloatParameterMeta(), &scriptRangeParameterMeta(),
                                                        &turretMeta(), &convoyConfigMeta(), &convoyMeta()})
    {
        // Each ScopedTypeRegistration keeps its meta object registered until the vector releases
        // it.
        m_registrations.push_back(std::make_unique<lumo::ScopedTypeRegistration>(*meta));
    }
    // These relations let a parameter value be treated as a Tarn::Kiln::IScriptParameter.
    lumo::registerBaseClass<ScriptFloatParameter, Tarn::Kiln::IScriptParameter>();
    lumo::registerBaseClass<ScriptRangeParameter, Tarn::Kiln::IScriptParameter>();
}

// The body removes the base relations first; afterwards the members are destroyed in reverse
// declaration order: m_registrations, then the sample components, then the sample types.
CatalogueTypesRegistration::~CatalogueTypesRegistration()
{
    lumo::unregisterBaseClass<ScriptFloatParameter, Tarn::Kiln::IScriptParameter>();
    lumo::unregisterBaseClass<ScriptRangeParameter, Tarn::Kiln::IScriptParameter>();
}

} // namespace gos_test
