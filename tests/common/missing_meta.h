#pragma once

// A game module that registers a native component type but not the meta object of its
// configuration, or of a type the configuration holds; the tests of each road that reads or writes
// a configuration (the registry, descriptors, the catalogue) check that it reports the type and
// what is missing, and that nothing crashes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "tests/common/message_capture.h"

namespace gos_missing_meta
{

struct Waypoint
{
    float x = 0.0F;
};

/// A configuration whose meta object is never registered by default.
struct UnreflectedComponent : Tarn::Kiln::IComponent
{
    struct Config
    {
        int max = 3;
    };
    explicit UnreflectedComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<UnreflectedComponent>::getType(); }
};

/// A reflected configuration holding a collection of an unreflected type.
struct PatrolComponent : Tarn::Kiln::IComponent
{
    struct Config
    {
        int speed = 1;
        std::vector<Waypoint> waypoints;
    };
    explicit PatrolComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<PatrolComponent>::getType(); }
};

inline const lumo::StaticMetaObject<UnreflectedComponent::Config>& unreflectedConfigMeta()
{
    static const lumo::StaticMetaObject<UnreflectedComponent::Config> meta = []
    {
        lumo::StaticMetaObject<UnreflectedComponent::Config> m("gos_missing_meta::UnreflectedConfig");
        m.field("max", &UnreflectedComponent::Config::max);
        return m;
    }();
    return meta;
}

inline const lumo::StaticMetaObject<PatrolComponent::Config>& patrolConfigMeta()
{
    static const lumo::StaticMetaObject<PatrolComponent::Config> meta = []
    {
        lumo::StaticMetaObject<PatrolComponent::Config> m("gos_missing_meta::PatrolConfig");
        m.field("speed", &PatrolComponent::Config::speed).field("waypoints", &PatrolComponent::Config::waypoints);
        return m;
    }();
    return meta;
}

inline const lumo::StaticMetaObject<Waypoint>& waypointMeta()
{
    static const lumo::StaticMetaObject<Waypoint> meta = []
    {
        lumo::StaticMetaObject<Waypoint> m("gos_missing_meta::Waypoint");
        m.field("x", &Waypoint::x);
        return m;
    }();
    return meta;
}

inline const std::string CONFIG_TYPE = "gos_missing_meta::UnreflectedComponent::Config";
inline const std::string NO_META = "configuration type '" + CONFIG_TYPE + "' has no registered meta object";
inline const std::string NO_WAYPOINT_META =
    "type 'gos_missing_meta::Waypoint' of 'waypoints[]' has no registered meta object and no text conversion";

class MissingMetaTest : public ::testing::Test
{
protected:
    void SetUp() override { library().clear(); }
    void TearDown() override { library().clear(); }

    static Tarn::ComponentLibrary& library() { return Tarn::ComponentLibrary::instance(); }

    template <class T>
    static size_t registerType(const std::string& name)
    {
        return Tarn::registerNativeComponent<T>(Tarn::ComponentRecord(std::in_place_type<T>, name));
    }

    static Tarn::SmartPointer<Tarn::IComponentDescriptor> unreflectedDescriptor()
    {
        return Tarn::makeSmart<Tarn::ComponentDescriptor<UnreflectedComponent>>("Unreflected", "Common",
                                                                                Tarn::Kiln::ComponentOptions(0x23u));
    }

    gos_test::MessageCapture capture;
};

} // namespace gos_missing_meta
