// A game module that registers a native component type but not the meta object of its
// configuration, or of a type the configuration holds: every road that reads or writes the
// configuration reports the type and what is missing, and nothing crashes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/message_capture.h"
#include "tests/common/section_text.h"

namespace gos_missing_meta
{

// Element type of PatrolComponent::Config::waypoints. Its meta object comes only from
// waypointMeta(), which the element-type test registers after it has seen the refusal.
struct Waypoint
{
    float x = 0.0F;
};

/// A configuration whose meta object is never registered by default.
struct UnreflectedComponent : Tarn::Kiln::IComponent
{
    // Its meta object is built by unreflectedConfigMeta() but is registered only inside a
    // ScopedTypeRegistration, so each test decides whether the library can see it.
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
    // The configuration's own meta object is registered in the element-type test, but Waypoint's
    // is not at first, so the refusal has to name the member "waypoints[]" rather than the
    // configuration.
    struct Config
    {
        int speed = 1;
        std::vector<Waypoint> waypoints;
    };
    explicit PatrolComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<PatrolComponent>::getType(); }
};

// The function-local static is built once by the lambda on the first call, and each later call
// returns that same object. Nothing here registers it: a test passes it to a
// ScopedTypeRegistration, and the store-then-unregister test shows the registration lasts only for
// that object's scope.
const lumo::StaticMetaObject<UnreflectedComponent::Config>& unreflectedConfigMeta()
{
    static const lumo::StaticMetaObject<UnreflectedComponent::Config> meta = []
    {
        // The expected messages name the type as CONFIG_TYPE, not as this string, because they are
        // reported while this meta object is not registered.
        lumo::StaticMetaObject<UnreflectedComponent::Config> m("gos_missing_meta::UnreflectedConfig");
        m.field("max", &UnreflectedComponent::Config::max);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<PatrolComponent::Config>& patrolConfigMeta()
{
    static const lumo::StaticMetaObject<PatrolComponent::Config> meta = []
    {
        lumo::StaticMetaObject<PatrolComponent::Config> m("gos_missing_meta::PatrolConfig");
        // Both members must be listed, because "waypoints" is the member whose element type the
        // library checks when it creates the descriptor.
        m.field("speed", &PatrolComponent::Config::speed).field("waypoints", &PatrolComponent::Config::waypoints);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<Waypoint>& waypointMeta()
{
    static const lumo::StaticMetaObject<Waypoint> meta = []
    {
        lumo::StaticMetaObject<Waypoint> m("gos_missing_meta::Waypoint");
        m.field("x", &Waypoint::x);
        return m;
    }();
    return meta;
}

// Expected message fragments are built from these pieces so that every test compares against
// exactly the same wording.
const std::string CONFIG_TYPE = "gos_missing_meta::UnreflectedComponent::Config";
const std::string NO_META = "configuration type '" + CONFIG_TYPE + "' has no registered meta object";
const std::string NO_WAYPOINT_META =
    "type 'gos_missing_meta::Waypoint' of 'waypoints[]' has no registered meta object and no text conversion";

// The library is a process-wide singleton, so it is cleared both before and after each test;
// without this, a type registered in one test would still be present in the next.
class MissingMetaTest : public ::testing::Test
{
protected:
    void SetUp() override { library().clear(); }
    void TearDown() override { library().clear(); }

    static Tarn::ComponentLibrary& library() { return Tarn::ComponentLibrary::instance(); }

    // Registers T under the given serialize name through a ComponentRecord built for T. The
    // returned size_t is not used by these tests.
    template <class T>
    static size_t registerType(const std::string& name)
    {
        return Tarn::registerNativeComponent<T>(Tarn::ComponentRecord(std::in_place_type<T>, name));
    }

    // Builds the descriptor directly instead of through library().createDescriptor, which refuses
    // the type. That gives the store, restore and override tests a descriptor that exists while
    // its configuration has no meta object.
    static Tarn::SmartPointer<Tarn::IComponentDescriptor> unreflectedDescriptor()
    {
        return Tarn::makeSmart<Tarn::ComponentDescriptor<UnreflectedComponent>>("Unreflected", "Common",
                                                                                Tarn::Kiln::ComponentOptions(0x23u));
    }

    // Collects every reported message for the current test. Each test compares the whole list, so
    // any extra or reordered message fails it.
    gos_test::MessageCapture capture;
};

TEST_F(MissingMetaTest, ConfigurationWithoutMetaObject_IsRefusedAtDescriptorCreationUntilRegistered)
{
    registerType<UnreflectedComponent>("Unreflected");
    // Creation fails, and two messages are expected in this order: first the missing meta object,
    // then the failed descriptor.
    EXPECT_FALSE(library().createDescriptor("Unreflected"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Unreflected': " + NO_META,
                                                         "5||Cannot create component descriptor for Unreflected"}));

    // Registered later (another module's initialiser): the type is usable from then on.
    capture.clear();
    // Registering only after a refused creation shows the refusal is not remembered: the next
    // createDescriptor succeeds and reports nothing.
    const lumo::ScopedTypeRegistration registration(unreflectedConfigMeta());
    EXPECT_TRUE(library().createDescriptor("Unreflected"));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

TEST_F(MissingMetaTest, ElementTypeWithoutMetaObject_IsRefusedNamingTheMember)
{
    // Only the configuration is registered here, so the refusal must come from the element type
    // and name the member "waypoints[]".
    const lumo::ScopedTypeRegistration patrol(patrolConfigMeta());
    registerType<PatrolComponent>("Patrol");
    EXPECT_FALSE(library().createDescriptor("Patrol"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Patrol': " + NO_WAYPOINT_META,
                                                         "5||Cannot create component descriptor for Patrol"}));

    capture.clear();
    const lumo::ScopedTypeRegistration waypoint(waypointMeta());
    // With Waypoint now registered too, creation succeeds and no message is reported.
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = library().createDescriptor("Patrol");
    ASSERT_TRUE(descriptor);
    // The element added to learn the element type is gone again.
    EXPECT_EQ(static_cast<Tarn::ComponentDescriptor<PatrolComponent>&>(*descriptor).config().waypoints.size(), 0u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

TEST_F(MissingMetaTest, StoreRestoreAndOverrides_ReportTheMissingMetaObjectInsteadOfCrashing)
{
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = unreflectedDescriptor();
    // missingMetaObject returns the same sentence that the library's own messages carry.
    EXPECT_EQ(descriptor->missingMetaObject(), NO_META);
    // Only the store and the override application are expected to report. Restoring after a store
    // that failed adds no message of its own.
    descriptor->storePrefabProperties();
    descriptor->restorePrefabProperties();

    Tarn::ComponentOverrideRecords records("Unreflected");
    // An override record for the "max" field, carrying the value 7 in a "value" child.
    records.setRecord("max", Tarn::XMLSection::createFromText("root", "<root><value>7</value></root>"));
    descriptor->setupOverrides(&records);
    // With no meta object, no override is applied and none is returned, and the comparison adds no
    // message beyond the one from setupOverrides.
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "5||Component 'Unreflected' cannot store its prefab values: its configuration type '" + CONFIG_TYPE +
                      "' has no registered meta object",
                  "5||Component 'Unreflected' cannot apply overrides: its configuration type '" + CONFIG_TYPE +
                      "' has no registered meta object"}));
}

TEST_F(MissingMetaTest, MetaObjectUnregisteredAfterStoring_IsReportedOnRestoreAndCompare)
{
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = unreflectedDescriptor();
    {
        const lumo::ScopedTypeRegistration registration(unreflectedConfigMeta());
        // The store succeeds while the registration lives. Its scope ends at the closing brace, so
        // the restore and compare below run without the meta object.
        descriptor->storePrefabProperties();
    }
    // Restore and getOverrides each report once, in call order, and both messages end with the
    // same missing-type clause.
    descriptor->restorePrefabProperties();
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
    const std::string missing = ": its configuration type '" + CONFIG_TYPE + "' has no registered meta object";
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"5||Component 'Unreflected' cannot restore its prefab values" + missing,
                                        "5||Component 'Unreflected' cannot compare its values with the prefab's" +
                                            missing}));
}

TEST_F(MissingMetaTest, Catalogue_WritesTheTypeWithoutConfigurationAndReportsIt)
{
    registerType<UnreflectedComponent>("Unreflected");
    SerializeXML::ComponentSerializer serializer;
    // serializeComponents still succeeds, even though the descriptor for the only registered type
    // cannot be created.
    EXPECT_TRUE(serializer.serializeComponents());
    size_t entries = 0;
    // The callback counts catalogue entries and their configuration items: the type must appear
    // once, under its serialize name, with no configuration items.
    serializer.visitComponents(
        [&entries](const SerializeXML::VseComponentItem* entry)
        {
            ++entries;
            EXPECT_EQ(entry->getSerializeName(), "Unreflected");
            size_t config = 0;
            std::function<void(Tarn::Kiln::PropertyItem*)> count = [&config](Tarn::Kiln::PropertyItem*) { ++config; };
            entry->visitComponentConfig(count);
            EXPECT_EQ(config, 0u);
        });
    EXPECT_EQ(entries, 1u);
    // The catalogue goes through the same descriptor creation as the first test, so it reports the
    // same two messages.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Component type 'Unreflected': " + NO_META,
                                                         "5||Cannot create component descriptor for Unreflected"}));
}

} // namespace gos_missing_meta
