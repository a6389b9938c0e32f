#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "tests/common/missing_meta.h"
#include "tests/descriptors/descriptor_fixture.h"
#include "tests/override_records/override_records_test_util.h"

using gos_test::PARENT;
using gos_test::ParentDescriptor;
using gos_test::SampleParentComponent;
using gos_test::SampleTarget;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using gos_test::UnitDescriptor;
using Tarn::ComponentOverrideRecords;
using Tarn::IComponentDescriptor;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::ComponentOption;
using Tarn::Kiln::ComponentOptions;
using Tarn::Kiln::GameObject;

namespace
{

// Fixture used by every test in the anonymous namespace; the base fixture supplies make(),
// library(), objects(), world(), newGameObject() and the log capture.
class ComponentDescriptorTest : public gos_test::DescriptorFixture
{
protected:
    /// The descriptor's reflected view (through its lumo::Object base) and one of its properties.
    static lumo::BoundProperty descriptorProperty(IComponentDescriptor& descriptor, const std::string& name)
    {
        // The variant holds the descriptor's base pointer, so names are looked up among the
        // reflected descriptor properties ("_objectName" and the three option names), not among
        // the configuration's; get and set on the result act on the same descriptor.
        return lumo::ReflectedObject(stel::Variant(&descriptor)).findPropertyByName(name);
    }

    /// Names of an override record's properties, sorted.
    static std::vector<std::string> names(const ComponentOverrideRecords& records)
    {
        // Collected in a vector so it can be sorted and compared with an expected list as a whole.
        std::vector<std::string> result;
        for (const auto& [name, value] : records)
        {
            result.push_back(name);
        }
        // Sorting keeps the comparisons independent of the order in which the record iterates its
        // properties.
        std::sort(result.begin(), result.end());
        return result;
    }

    // Empty map of created objects, passed to every createComponent and updateComponent call here.
    const Tarn::CreatedObjectsMap noObjects;
};

// One option property: its reflected display name and the option flag it reads and writes.
struct OptionCase
{
    const char* property;
    ComponentOption option;
};
// Order matters: the `visible` lists in the annotation test are indexed in this same order.
const OptionCase OPTION_CASES[] = {
    {"Create on Client", ComponentOption::CREATE_ON_CLIENT},
    {"Create in Editor", ComponentOption::CREATE_IN_EDITOR},
    {"Create on Server", ComponentOption::CREATE_ON_SERVER},
};

// The meta object must be found both by its qualified name and by typeid, carry no type
// annotations and create no instance by itself; every reflected property is NonSerializable and
// NonVSE, and the name property has no setter.
TEST_F(ComponentDescriptorTest, MetaObject_RegisteredWithFourEditorOnlyProperties)
{
    const lumo::MetaObject& meta = IComponentDescriptor::getStaticMetaObject();
    EXPECT_EQ(lumo::MetaObjectManager::instance().findTypeByName("Tarn::IComponentDescriptor"), &meta);
    EXPECT_EQ(lumo::MetaObjectManager::instance().findType(typeid(IComponentDescriptor)), &meta);
    EXPECT_TRUE(meta.annotations().empty());
    EXPECT_TRUE(meta.create().isEmpty());

    // make() builds a descriptor of the type registered under UNIT, which the fixture registers
    // beforehand.
    SmartPointer<UnitDescriptor> descriptor = make();
    // Cast to the base pointer first so the variant carries IComponentDescriptor*, the type the
    // meta object describes; as<UnitDescriptor>() must still recover the derived object.
    const lumo::ReflectedObject view(stel::Variant(static_cast<IComponentDescriptor*>(descriptor.get())));
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.metaObject(), &meta);
    EXPECT_EQ(view.as<UnitDescriptor>(), descriptor.get());
    std::vector<std::string> propertyNames;
    for (const lumo::BoundProperty& property : view.properties())
    {
        propertyNames.push_back(property.name());
        EXPECT_TRUE(property.annotations().contain<Meta::NonSerializable>()) << property.name();
        EXPECT_TRUE(property.annotations().contain<Meta::NonVSE>()) << property.name();
    }
    // Compared as a vector, so the reflected declaration order is checked as well as the names.
    EXPECT_EQ(propertyNames,
              (std::vector<std::string>{"_objectName", "Create on Client", "Create in Editor", "Create on Server"}));

    const lumo::BoundProperty name = view.findPropertyByName("_objectName");
    EXPECT_EQ(name.get().cast<std::string>(), UNIT);
    EXPECT_FALSE(name.hasSetter());
    // Without a setter, set reports failure with false rather than throwing, and the descriptor's
    // name stays as it was.
    EXPECT_FALSE(name.set(stel::Variant(std::string("Other"))));
    EXPECT_EQ(descriptor->getName(), UNIT);
}

// A copy starts with its own reference count of 1 rather than the source's, keeps the
// configuration and options, and its reflected view points at the copy, not at the source.
TEST_F(ComponentDescriptorTest, Copy_HasOwnReflectionDataAndFreshCount)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().health = 5;
    // The copy constructor of UnitDescriptor is used through makeSmart, so this is the path a
    // descriptor copy takes when an instance is duplicated.
    SmartPointer<UnitDescriptor> copy = Tarn::makeSmart<UnitDescriptor>(*descriptor);
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_EQ(copy->config().health, 5);
    EXPECT_EQ(copy->getInstanceOptions(), descriptor->getInstanceOptions());
    const lumo::ReflectedObject view(stel::Variant(static_cast<IComponentDescriptor*>(copy.get())));
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.as<UnitDescriptor>(), copy.get());
}

// Each option property must set and clear only its own flag: 0x40u is a bit that none of the three
// properties handles, and it must survive every write.
TEST_F(ComponentDescriptorTest, OptionProperties_ReadAndWriteTheirOwnBitOnly)
{
    for (const OptionCase& option : OPTION_CASES)
    {
        SCOPED_TRACE(option.property);
        SmartPointer<UnitDescriptor> descriptor = make();
        // Start from a value holding only the foreign bit, so the property reads false before it
        // is set.
        descriptor->setInstanceOptions(ComponentOptions(0x40u));
        const lumo::BoundProperty property = descriptorProperty(*descriptor, option.property);
        EXPECT_EQ(property.get().cast<bool>(), false);

        EXPECT_TRUE(property.set(stel::Variant(true)));
        // For example, setting "Create on Client" must give exactly 0x40u | CREATE_ON_CLIENT, with
        // no other option turned on.
        EXPECT_EQ(descriptor->getInstanceOptions().value(), 0x40u | static_cast<uint32_t>(option.option));
        EXPECT_EQ(property.get().cast<bool>(), true);
        // Text converts to bool; a text that is no bool raises the reflection's cast error.
        EXPECT_TRUE(property.set(stel::Variant(std::string("false"))));
        // Clearing returns the options to exactly 0x40u, so the property clears only its own bit.
        EXPECT_EQ(descriptor->getInstanceOptions().value(), 0x40u);
        EXPECT_THROW(property.set(stel::Variant(std::string("maybe"))), stel::BadCast);
        // The failed cast leaves the options untouched: the throw happens before anything is
        // written.
        EXPECT_EQ(descriptor->getInstanceOptions().value(), 0x40u);
    }
}

// Visible and ReadOnly annotations are functions called with the bound property; their results
// depend on the options of the registered type, not on the instance options of the descriptor.
TEST_F(ComponentDescriptorTest, OptionAnnotations_ShowOnlyAllowedOptions_LockedTypesReadOnly)
{
    // One descriptor class under records with other options.
    auto check = [&](const char* label, ComponentOptions options, const std::vector<int>& visible, bool readOnly)
    {
        SCOPED_TRACE(label);
        // Clearing and re-registering makes each case see only the options passed to registerType.
        library().clear();
        registerType<SampleUnitComponent>(UNIT, options);
        SmartPointer<UnitDescriptor> descriptor = make();
        for (size_t i = 0; i < std::size(OPTION_CASES); ++i)
        {
            const lumo::BoundProperty property = descriptorProperty(*descriptor, OPTION_CASES[i].property);
            // Both annotations must be present on every option property, whatever the registered
            // options.
            const auto* visibleFunction = property.annotations().get<Meta::Visible>();
            const auto* readOnlyFunction = property.annotations().get<Meta::ReadOnly>();
            ASSERT_NE(visibleFunction, nullptr);
            ASSERT_NE(readOnlyFunction, nullptr);
            // visible[i] is the expected Visible result for OPTION_CASES[i]; 0 appears only for
            // options the registered type leaves out.
            EXPECT_EQ((*visibleFunction)(property), visible[i]) << OPTION_CASES[i].property;
            EXPECT_EQ((*readOnlyFunction)(property), readOnly) << OPTION_CASES[i].property;
        }
    };
    // The three registrations, named by their labels: the first leaves every option shown and
    // editable, the second hides the third option, and the third shows only the first and makes
    // all three read-only.
    check("all", ComponentOptions(0x23u), {15, 15, 15}, false);
    check("no server", ComponentOptions(0x03u), {15, 15, 0}, false);
    check("client only, locked", ComponentOptions(0x09u), {15, 0, 0}, true);
}

// The annotation functions are copied out of the descriptor's property and then called on other
// targets to check how they behave away from a registered descriptor.
TEST_F(ComponentDescriptorTest, OptionAnnotations_OtherObjectHiddenAndReadOnly_UnknownTypeThrows)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    const lumo::BoundProperty option = descriptorProperty(*descriptor, "Create on Client");
    const Meta::Visible visible = *option.annotations().get<Meta::Visible>();
    const Meta::ReadOnly readOnly = *option.annotations().get<Meta::ReadOnly>();

    // The same meta property bound to an object that is no component descriptor.
    SampleTarget target;
    // Binds the same meta property to a SampleTarget; since that object is no component
    // descriptor, Visible gives 0 and ReadOnly gives true rather than failing.
    const lumo::BoundProperty foreign(lumo::ReflectedObject(stel::Variant(&target)), option.metaProperty());
    EXPECT_EQ(visible(foreign), 0);
    EXPECT_TRUE(readOnly(foreign));

    // A descriptor whose type the registry does not know.
    library().clear();
    // try/catch instead of EXPECT_THROW so the exception's message text can be compared too.
    try
    {
        visible(option);
        FAIL() << "expected std::runtime_error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Requested component index is out of range");
    }
    EXPECT_THROW(readOnly(option), std::runtime_error);
}

// A descriptor's name, path, category, type id and options come from its registration; its
// component meta object and configuration view come from the component type.
TEST_F(ComponentDescriptorTest, Identity_FromRecordAndType)
{
    SmartPointer<UnitDescriptor> unit = make();
    EXPECT_EQ(unit->getName(), UNIT);
    // The path is "components/" followed by the name, here "components/SampleUnit".
    EXPECT_EQ(unit->getPath(), "components/SampleUnit");
    EXPECT_EQ(unit->getCategory(), "Common");
    EXPECT_EQ(unit->getTypeID(), Tarn::Kiln::NativeComponent<SampleUnitComponent>::getType());
    // The options are the ones the fixture registered the type with.
    EXPECT_EQ(unit->getInstanceOptions().value(), 0x23u);
    EXPECT_EQ(unit->getComponentMetaObject(), &gos_test::sampleUnitComponentMeta());
    EXPECT_EQ(unit->getConfig().metaObject(), &gos_test::sampleUnitConfigMeta());
    // getConfig reflects the descriptor's own configuration member, not a copy of it.
    EXPECT_EQ(unit->getConfig().instance(), &unit->config());

    // No meta object for the component type itself.
    SmartPointer<ParentDescriptor> parent = make<ParentDescriptor>(PARENT);
    // The parent component type registers no meta object of its own, so the descriptor returns
    // null.
    EXPECT_EQ(parent->getComponentMetaObject(), nullptr);
    // A descriptor built directly, without the registry, still derives its path from its name:
    // "Hierarchy" gives "components/Hierarchy".
    EXPECT_EQ(ParentDescriptor("Hierarchy", "Common", ComponentOptions()).getPath(), "components/Hierarchy");
}

// needToDeserialize is static and depends only on the options passed in; each pair is a raw option
// value and the expected result.
TEST_F(ComponentDescriptorTest, NeedToDeserialize_ClientOrEditor)
{
    const std::vector<std::pair<uint32_t, bool>> cases = {
        {0x01u, true}, {0x02u, true}, {0x03u, true}, {0x20u, false}, {0x00u, false}, {0x2Cu, false},
    };
    for (const auto& [options, expected] : cases)
    {
        // Streaming the raw value names the failing case in the message.
        EXPECT_EQ(IComponentDescriptor::needToDeserialize(ComponentOptions(options)), expected) << options;
    }
}

// Before storePrefabProperties there is no snapshot, so restore and revert leave the configuration
// as edited (health stays 7) and getOverrides returns an empty record that still names its
// component.
TEST_F(ComponentDescriptorTest, FreshDescriptor_NoPrefabValues_NothingRestoredNoOverrides)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().health = 7;
    descriptor->restorePrefabProperties();
    descriptor->revertValueFromPrefab("health");
    EXPECT_EQ(descriptor->config().health, 7);

    const ComponentOverrideRecords overrides = descriptor->getOverrides(nullptr);
    EXPECT_TRUE(overrides.empty());
    EXPECT_EQ(overrides.getComponent(), UNIT);
}

// getOverrides lists only properties whose value differs from the snapshot; a previous record
// passed in keeps its properties listed even when the current value equals the prefab's again.
TEST_F(ComponentDescriptorTest, GetOverrides_ChangedPropertyOnly_StaysWhenPreviouslyOverridden)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    // The snapshot holds the type's defaults here, with health at 100.
    descriptor->storePrefabProperties();
    descriptor->config().health = 42;

    const ComponentOverrideRecords overrides = descriptor->getOverrides(nullptr);
    EXPECT_EQ(overrides.getComponent(), UNIT);
    EXPECT_EQ(names(overrides), std::vector<std::string>{"health"});
    // The record holds the current value as an XML section, rendered here to check its exact text.
    EXPECT_EQ(gos_test::render(overrides.getRecord("health")), "<root>\n  <value>42</value>\n</root>\n");

    descriptor->config().health = 100;
    // health is back at the snapshot's 100, so without a previous record nothing is an override.
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
    // An override stays one even when its value is the prefab's again.
    EXPECT_EQ(names(descriptor->getOverrides(&overrides)), std::vector<std::string>{"health"});
    // A record naming only "speed", whose value was never edited on the descriptor.
    const ComponentOverrideRecords unrelated = []
    {
        ComponentOverrideRecords records(UNIT);
        records.setRecord("speed", gos_test::section("<root><value>9</value></root>"));
        return records;
    }();
    // "speed" is listed because the previous record names it, while "health" is not, since it
    // equals the prefab value and that record does not name it.
    EXPECT_EQ(names(descriptor->getOverrides(&unrelated)), std::vector<std::string>{"speed"});
}

// A revert is remembered per property until the next setupOverrides or storePrefabProperties, and
// while it holds the previous record no longer keeps that property listed.
TEST_F(ComponentDescriptorTest, GetOverrides_RevertedProperty_LeavesTheOverridesUntilSetUpAgain)
{
    // An instance placed with two overrides; the user reverts one, then saves the instance.
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->storePrefabProperties();
    ComponentOverrideRecords previous(UNIT);
    previous.setRecord("health", gos_test::section("<root><value>42</value></root>"));
    previous.setRecord("title", gos_test::section("<root><value>edited</value></root>"));
    // Applies the record: health becomes 42 and title "edited", and the record's properties count
    // as overrides.
    descriptor->setupOverrides(&previous);
    ASSERT_EQ(names(descriptor->getOverrides(&previous)), (std::vector<std::string>{"health", "title"}));

    descriptor->revertValueFromPrefab("health");
    // The reverted "health" is dropped although `previous` still names it.
    EXPECT_EQ(names(descriptor->getOverrides(&previous)), std::vector<std::string>{"title"});
    // Edited again after the revert, it is an override by its value.
    descriptor->config().health = 7;
    // After a revert a property counts by value again: 7 differs from the prefab's 100, so it is
    // listed.
    EXPECT_EQ(names(descriptor->getOverrides(&previous)), (std::vector<std::string>{"health", "title"}));
    descriptor->config().health = 100;
    // Back at 100, the reverted property again drops out, while "title" stays.
    EXPECT_EQ(names(descriptor->getOverrides(&previous)), std::vector<std::string>{"title"});

    // Reverting all takes every override back; a copy of the descriptor keeps what was reverted.
    descriptor->revertFromPrefab();
    EXPECT_TRUE(descriptor->getOverrides(&previous).empty());
    const SmartPointer<UnitDescriptor> copy = makeSmart<UnitDescriptor>(*descriptor);
    // The copy carries the revert marks, so it too ignores the names in `previous`.
    EXPECT_TRUE(copy->getOverrides(&previous).empty());

    // Setting the instance up again starts over: the record's overrides are overrides again.
    descriptor->setupOverrides(&previous);
    EXPECT_EQ(names(descriptor->getOverrides(&previous)), (std::vector<std::string>{"health", "title"}));
    descriptor->revertValueFromPrefab("title");
    descriptor->storePrefabProperties();
    // storePrefabProperties clears the revert mark on "title" as well, so both names in `previous`
    // count again.
    EXPECT_EQ(names(descriptor->getOverrides(&previous)), (std::vector<std::string>{"health", "title"}));
}

// An edit anywhere inside a top-level property lists that top-level property and records its whole
// value; XmlData and the non-serializable cache are never listed.
TEST_F(ComponentDescriptorTest, GetOverrides_NestedAndCollectionValues_XmlDataAndNonSerializableNever)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().levels = {1, 2};
    descriptor->storePrefabProperties();

    // Changing a nested member lists "squad" as a whole, not the nested path.
    descriptor->config().squad.leader.role = "captain";
    descriptor->config().levels.push_back(3);
    // Both are edited here to check that neither is ever reported.
    descriptor->config().XmlData = "<changed/>";
    descriptor->config().cache = 99;
    descriptor->config().squad.leader.target.setUuid(Uuid::generate());
    const ComponentOverrideRecords overrides = descriptor->getOverrides(nullptr);
    EXPECT_EQ(names(overrides), (std::vector<std::string>{"levels", "squad"}));
    // The record holds the whole collection, all three items, not only the appended one.
    EXPECT_EQ(gos_test::render(overrides.getRecord("levels")),
              "<root>\n  <collection>\n    <item>\n      <value>1</value>\n    </item>\n    <item>\n"
              "      <value>2</value>\n    </item>\n    <item>\n      <value>3</value>\n    </item>\n"
              "  </collection>\n</root>\n");
}

// One expected provenance for one configuration property.
struct ProvenanceCase
{
    const char* property;
    Tarn::ValueProvenance expected;
};

/// Each property's provenance, in one message naming the properties that differ.
void expectProvenance(IComponentDescriptor& descriptor, const ComponentOverrideRecords* overrides,
                      const std::vector<ProvenanceCase>& cases)
{
    for (const ProvenanceCase& entry : cases)
    {
        // Called with the same override record each time, as the descriptor would be asked while
        // that record is applied.
        const Tarn::ValueProvenance actual = descriptor.getValueProvenance(entry.property, overrides);
        // Sources are compared as ints so a failure prints a number rather than an unprintable
        // enum.
        EXPECT_EQ(static_cast<int>(actual.source), static_cast<int>(entry.expected.source)) << entry.property;
        EXPECT_EQ(actual.sameAsPrefab, entry.expected.sameAsPrefab) << entry.property;
    }
}

using Source = Tarn::ValueProvenance::Source;
// Expected results: the source of the value and whether it equals the prefab's value.
const Tarn::ValueProvenance DEFAULT{Source::TypeDefault, false};
const Tarn::ValueProvenance PREFAB{Source::Prefab, false};
const Tarn::ValueProvenance OVERRIDE{Source::Override, false};
const Tarn::ValueProvenance OVERRIDE_SAME{Source::Override, true};
const Tarn::ValueProvenance UNKNOWN{Source::Unknown, false};

// Provenance before any record separates values the prefab changed from the type defaults; once a
// record is applied, a recorded property is an override, flagged when its value equals the
// prefab's.
TEST_F(ComponentDescriptorTest, ValueProvenance_DefaultPrefabOrOverride_OverrideOfThePrefabValueSaysSo)
{
    // A prefab that sets "health" and the squad leader's role, and states "speed" at its default.
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().health = 42;
    descriptor->config().speed = 1.5F;
    descriptor->config().squad.leader.role = "scout";
    descriptor->storePrefabProperties();
    // speed is 1.5, which must be its type default since it counts as DEFAULT; squad counts as
    // PREFAB because one nested member differs from the default.
    expectProvenance(
        *descriptor, nullptr,
        {{"health", PREFAB}, {"speed", DEFAULT}, {"title", DEFAULT}, {"squad", PREFAB}, {"levels", DEFAULT}});

    // An instance overriding "speed", and "title" and "health" with the values the prefab has.
    ComponentOverrideRecords overrides(UNIT);
    overrides.setRecord("speed", gos_test::section("<root><value>2.5</value></root>"));
    overrides.setRecord("title", gos_test::section("<root><value>unit</value></root>"));
    overrides.setRecord("health", gos_test::section("<root><value>42</value></root>"));
    descriptor->setupOverrides(&overrides);
    // health 42 and title "unit" equal the prefab's values, hence OVERRIDE_SAME, while speed 2.5
    // differs, hence plain OVERRIDE.
    expectProvenance(*descriptor, &overrides,
                     {{"health", OVERRIDE_SAME}, {"speed", OVERRIDE}, {"title", OVERRIDE_SAME}, {"squad", PREFAB}});

    // Edits count as getOverrides counts them: a value edited away from the prefab's is the
    // instance's own, a reverted override is the prefab's (or the default) again.
    descriptor->config().levels = {4};
    descriptor->revertValueFromPrefab("speed");
    descriptor->revertValueFromPrefab("health");
    // levels was edited without any record naming it and still counts as an override; the reverted
    // properties fall back to DEFAULT or PREFAB, while title keeps OVERRIDE_SAME.
    expectProvenance(*descriptor, &overrides,
                     {{"levels", OVERRIDE}, {"speed", DEFAULT}, {"health", PREFAB}, {"title", OVERRIDE_SAME}});
    // None of these questions may log anything.
    EXPECT_TRUE(capture.messages().empty());
}

// Without a snapshot, or for names that are no serializable configuration properties, provenance
// is Unknown and nothing is logged.
TEST_F(ComponentDescriptorTest, ValueProvenance_NothingToTell_UnknownWithoutAReport)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    // No prefab values yet.
    expectProvenance(*descriptor, nullptr, {{"health", UNKNOWN}});

    descriptor->storePrefabProperties();
    ComponentOverrideRecords overrides(UNIT);
    overrides.setRecord("cache", gos_test::section("<root><value>5</value></root>"));
    overrides.setRecord("missing", gos_test::section("<root><value>5</value></root>"));
    expectProvenance(*descriptor, &overrides,
                     {{"cache", UNKNOWN}, {"XmlData", UNKNOWN}, {"describe", UNKNOWN}, {"missing", UNKNOWN}});
    EXPECT_TRUE(capture.messages().empty());
}

// With the type unregistered the descriptor cannot build a default configuration to compare with,
// so every stored value counts as the prefab's, including title, which was never edited.
TEST_F(ComponentDescriptorTest, ValueProvenance_TypeNoLongerRegistered_StoredValuesAreThePrefabs)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().health = 42;
    descriptor->storePrefabProperties();
    library().clear();
    // Without a configuration made afresh nothing is known to be the default.
    expectProvenance(*descriptor, nullptr, {{"health", PREFAB}, {"title", PREFAB}});
}

// revertValueFromPrefab restores one named serializable property; revertFromPrefab restores them
// all, collections included; non-serializable members keep their edited values.
TEST_F(ComponentDescriptorTest, Revert_OneOrAllSerializableProperties)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().squad.members.resize(2);
    descriptor->config().squad.members[1].role = "medic";
    descriptor->storePrefabProperties();

    // The same edits are applied twice: once before the reverts and once before the copy.
    auto edit = [&]
    {
        descriptor->config().health = 1;
        descriptor->config().title = "edited";
        descriptor->config().squad.members.clear();
        descriptor->config().cache = 5;
    };
    edit();
    descriptor->revertValueFromPrefab("title");
    // Only title is reverted, back to its stored "unit"; health keeps its edit.
    EXPECT_EQ(descriptor->config().title, "unit");
    EXPECT_EQ(descriptor->config().health, 1);
    // Unknown names, methods and non-serializable properties are left alone.
    for (const char* name : {"missing", "describe", "cache"})
    {
        descriptor->revertValueFromPrefab(name);
    }
    EXPECT_EQ(descriptor->config().cache, 5);
    EXPECT_EQ(descriptor->config().health, 1);

    descriptor->revertFromPrefab();
    EXPECT_EQ(descriptor->config().health, 100);
    // The collection is restored to its stored length and element values, not merely cleared.
    ASSERT_EQ(descriptor->config().squad.members.size(), 2u);
    EXPECT_EQ(descriptor->config().squad.members[1].role, "medic");
    // cache is not serializable and keeps 5 even after a full revert.
    EXPECT_EQ(descriptor->config().cache, 5);
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());

    // A copy shares the prefab values.
    edit();
    // The copy shares the stored prefab values, so restoring it gives "unit" while the original
    // keeps its edit.
    SmartPointer<UnitDescriptor> copy = Tarn::makeSmart<UnitDescriptor>(*descriptor);
    copy->restorePrefabProperties();
    EXPECT_EQ(copy->config().title, "unit");
    EXPECT_EQ(descriptor->config().title, "edited");
}

// A copy made before either descriptor was asked for its prefab values compares with, restores and
// reverts to the same stored configuration as the original, independently of the original's edits.
TEST_F(ComponentDescriptorTest, StoredValues_TheConfigurationAsStored_ForCopiesMadeBeforeAnyUse)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().title = "stored";
    descriptor->storePrefabProperties();
    // Copied, and both edited, before anything asked either for its prefab values.
    SmartPointer<UnitDescriptor> copy = Tarn::makeSmart<UnitDescriptor>(*descriptor);
    descriptor->config().title = "edited";
    descriptor->config().health = 1;
    copy->config().health = 7;

    // The copy still has the stored title, so only its health counts; the original differs in
    // both.
    EXPECT_EQ(names(copy->getOverrides(nullptr)), std::vector<std::string>{"health"});
    EXPECT_EQ(names(descriptor->getOverrides(nullptr)), (std::vector<std::string>{"health", "title"}));
    copy->restorePrefabProperties();
    EXPECT_EQ(copy->config().title, "stored");
    // health returns to the stored 100, the type's value, not the copy's 7.
    EXPECT_EQ(copy->config().health, 100);
    descriptor->revertValueFromPrefab("title");
    EXPECT_EQ(descriptor->config().title, "stored");
    // A single revert on the original leaves its other edit in place.
    EXPECT_EQ(descriptor->config().health, 1);
}

/// A descriptor of a script-like type whose configuration is a property bag that can change.
class BagDescriptor : public IComponentDescriptor
{
public:
    // Uses the same options value as the types registered elsewhere in this file; nothing is
    // registered for this descriptor.
    BagDescriptor() : IComponentDescriptor(ComponentOptions(0x23u)) {}

    // Name, path and category all return the same member, so each reads "Bag".
    const std::string& getName() const override { return m_name; }
    const std::string& getPath() const override { return m_name; }
    const std::string& getCategory() const override { return m_name; }
    unsigned short getTypeID() const override { return 0; }
    void destroyComponent(GameObject) override {}
    // Each call reflects the current bag, so properties added or removed after storing are seen by
    // later restores and comparisons.
    lumo::ReflectedObject getConfig() override { return lumo::ReflectedObject(stel::Variant(&bag)); }
    const lumo::MetaObject* getComponentMetaObject() const override { return nullptr; }

    lumo::DynamicObject bag{"Bag"};

protected:
    // Component creation is not used with this descriptor; both hooks return null.
    Tarn::Kiln::IComponent* doCreateComponent(GameObject) override { return nullptr; }
    Tarn::Kiln::IComponent* doUpdateComponent(GameObject, const Uuid&, const Tarn::CreatedObjectsMap&) override
    {
        return nullptr;
    }

private:
    std::string m_name = "Bag";
};

// Restoring matches stored values to current properties by name, not by position, and leaves
// properties absent from the snapshot as they are.
TEST_F(ComponentDescriptorTest, Restore_ConfigWhosePropertiesChanged_GoesByName)
{
    SmartPointer<BagDescriptor> descriptor = Tarn::makeSmart<BagDescriptor>();
    descriptor->bag.addProperty("first", stel::Variant(1));
    descriptor->bag.addProperty("speed", stel::Variant(2.5F));
    descriptor->storePrefabProperties();

    descriptor->bag.setValue("speed", stel::Variant(5.0F));
    // "speed" moves to the front, and "first" comes back as another property at the end.
    descriptor->bag.removeProperty("first");
    descriptor->bag.addProperty("first", stel::Variant(9));
    descriptor->bag.addProperty("fresh", stel::Variant(4));
    descriptor->restorePrefabProperties();
    // "speed" is now the first property but still gets its stored 2.5.
    EXPECT_EQ(descriptor->bag.value("speed").cast<float>(), 2.5F);
    // The re-added "first" holds 9 and gets its stored 1.
    EXPECT_EQ(descriptor->bag.value("first").cast<int>(), 1);
    // "fresh" was not stored, so it keeps 4 and is not listed as an override either.
    EXPECT_EQ(descriptor->bag.value("fresh").cast<int>(), 4);
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
}

// Each plain value, however it was stored, must compare with its edited form and restore to its
// exact stored text and type.
TEST_F(ComponentDescriptorTest, StoredPlainValues_AnyText_CompareAndRestoreAsStored)
{
    // Printable texts are kept as text until a section is asked for; others are written at once.
    // Both must compare and restore the same.
    const std::vector<std::pair<std::string, stel::Variant>> stored = {
        {"ascii", stel::Variant(std::string("plain text"))},
        {"accented", stel::Variant(std::string("caf\xC3\xA9"))},
        {"tabbed", stel::Variant(std::string("a\tb"))},
        {"empty", stel::Variant(std::string())},
        {"spaced", stel::Variant(std::string("  both ends  "))},
        {"count", stel::Variant(3)},
        {"ratio", stel::Variant(0.1F)},
    };
    SmartPointer<BagDescriptor> descriptor = Tarn::makeSmart<BagDescriptor>();
    for (const auto& [name, value] : stored)
    {
        descriptor->bag.addProperty(name, value);
    }
    descriptor->storePrefabProperties();
    // Right after storing, every value must compare equal to its stored form, text-kept or written
    // alike.
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());

    const std::vector<std::pair<std::string, stel::Variant>> edited = {
        {"ascii", stel::Variant(std::string("plain text!"))},
        {"accented", stel::Variant(std::string("caf\xC3\xA8"))},
        {"tabbed", stel::Variant(std::string("a\t\tb"))},
        {"empty", stel::Variant(std::string(" "))},
        {"spaced", stel::Variant(std::string("both ends"))},
        {"count", stel::Variant(4)},
        {"ratio", stel::Variant(0.2F)},
    };
    for (const auto& [name, value] : edited)
    {
        descriptor->bag.setValue(name, value);
    }
    // Every edit differs from its stored value by at least one character or digit, so all seven
    // are listed.
    const ComponentOverrideRecords overrides = descriptor->getOverrides(nullptr);
    EXPECT_EQ(names(overrides),
              (std::vector<std::string>{"accented", "ascii", "count", "empty", "ratio", "spaced", "tabbed"}));
    EXPECT_EQ(overrides.getRecord("accented")->readString("value"), "caf\xC3\xA8");
    // The record keeps the text exactly, here without the outer spaces of the stored value.
    EXPECT_EQ(overrides.getRecord("spaced")->readString("value"), "both ends");
    EXPECT_EQ(overrides.getRecord("count")->readString("value"), "4");

    descriptor->restorePrefabProperties();
    for (const auto& [name, value] : stored)
    {
        // Restoring keeps each value's variant type, so a number does not come back as text.
        EXPECT_EQ(descriptor->bag.value(name).type(), value.type()) << name;
    }
    EXPECT_EQ(descriptor->bag.value("accented").cast<std::string>(), "caf\xC3\xA9");
    EXPECT_EQ(descriptor->bag.value("tabbed").cast<std::string>(), "a\tb");
    // Leading and trailing spaces survive storing and restoring.
    EXPECT_EQ(descriptor->bag.value("spaced").cast<std::string>(), "  both ends  ");
    // An empty text restores as empty, although the edit was a single space.
    EXPECT_EQ(descriptor->bag.value("empty").cast<std::string>(), "");
    EXPECT_EQ(descriptor->bag.value("count").cast<int>(), 3);
    EXPECT_EQ(descriptor->bag.value("ratio").cast<float>(), 0.1F);
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
}

/// A component whose configuration is made only of data members restored in full from their
/// sections: a plain value, a nested object of plain values, a collection of numbers and a link.
/// In declaration order: "health" int, "offset" SnapshotOffset ("x", "y" floats), "weights"
/// vector<float>, "target" link to a game object.
struct SnapshotOffset
{
    // Both members default to zero; Config gives its own starting values through the offset
    // initializer.
    float x = 0.0F;
    float y = 0.0F;
};

class SnapshotComponent : public Tarn::Kiln::IComponent
{
public:
    // Defaults that the snapshot tests compare against: health 10, offset {1.5, -2}, weights
    // {0.25, 4} and a link holding no uuid.
    struct Config
    {
        int health = 10;
        SnapshotOffset offset{1.5F, -2.0F};
        std::vector<float> weights{0.25F, 4.0F};
        gos_test::GameObjectLink target;
    };
    // The component keeps nothing of its configuration; only the descriptor's configuration
    // matters to these tests.
    explicit SnapshotComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<SnapshotComponent>::getType(); }
};

// Built once in a function-local static; the field calls give the reflected property names and
// their order.
const lumo::StaticMetaObject<SnapshotOffset>& snapshotOffsetMeta()
{
    static const lumo::StaticMetaObject<SnapshotOffset> meta = []
    {
        lumo::StaticMetaObject<SnapshotOffset> m("SnapshotOffset");
        m.field("x", &SnapshotOffset::x).field("y", &SnapshotOffset::y);
        return m;
    }();
    return meta;
}

// Declares all four configuration fields, so every one of them is serializable, compared and
// restored.
const lumo::StaticMetaObject<SnapshotComponent::Config>& snapshotConfigMeta()
{
    using Config = SnapshotComponent::Config;
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("SnapshotComponent::Config");
        m.field("health", &Config::health)
            .field("offset", &Config::offset)
            .field("weights", &Config::weights)
            .field("target", &Config::target);
        return m;
    }();
    return meta;
}

/// A SnapshotComponent descriptor whose prefab values are stored, its link naming `target`. The
/// snapshot types must be registered.
SmartPointer<Tarn::ComponentDescriptor<SnapshotComponent>> storedSnapshot(const Uuid& target)
{
    // Same options value as the other registrations in this file.
    auto descriptor =
        Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
    descriptor->config().target.setUuid(target);
    // Storing reads the configuration through its meta object, so callers register the snapshot
    // types first.
    descriptor->storePrefabProperties();
    return descriptor;
}

// Every setupOverrides starts from the stored prefab values, whatever the previous instance left
// in the configuration, and then applies the record on top.
TEST_F(ComponentDescriptorTest, Restore_NestedObjectsCollectionsAndLinks_EveryInstanceStartsFromThePrefab)
{
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    const Uuid target = Uuid::generate();
    auto descriptor = storedSnapshot(target);

    ComponentOverrideRecords records("Snapshot");
    records.setRecord("weights",
                      gos_test::section("<root><collection><item><value>9</value></item></collection></root>"));
    records.setRecord(
        "offset",
        gos_test::section("<root><object><property><name>x</name><value>3</value></property></object></root>"));
    // Instance 0 has no record and instance 1 has `records`; before each, every field is scribbled
    // over.
    for (int instance = 0; instance < 2; ++instance)
    {
        descriptor->config().health = 99;
        descriptor->config().offset = {7.0F, 8.0F};
        descriptor->config().weights.assign(5, 1.0F);
        descriptor->config().target.setUuid(Uuid::generate());
        descriptor->setupOverrides(instance == 0 ? nullptr : &records);

        const SnapshotComponent::Config& config = descriptor->config();
        // health was not in either record, so both instances get the prefab's 10.
        EXPECT_EQ(config.health, 10) << instance;
        EXPECT_EQ(config.target.getUuid(), target) << instance;
        if (instance == 0)
        {
            EXPECT_EQ(config.offset.x, 1.5F);
            EXPECT_EQ(config.weights, (std::vector<float>{0.25F, 4.0F}));
        }
        else
        {
            EXPECT_EQ(config.offset.x, 3.0F) << "the override sets its member";
            EXPECT_EQ(config.weights, std::vector<float>{9.0F}) << "the override replaces the collection";
        }
        // The offset override names only "x", so "y" comes from the prefab, not from the scribbled
        // 8.
        EXPECT_EQ(config.offset.y, -2.0F) << instance << ": a member the override leaves is the prefab's";
    }

    // A copy restores from the values it shares with the original.
    auto copy = Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>(*descriptor);
    copy->config().weights.clear();
    copy->restorePrefabProperties();
    EXPECT_EQ(copy->config().weights, (std::vector<float>{0.25F, 4.0F}));
    EXPECT_TRUE(copy->getOverrides(nullptr).empty());
}

// Reverting a property restores it whole, nested object or collection or link, and leaves the
// others as edited.
TEST_F(ComponentDescriptorTest, Revert_ConfigurationRestoredWhole_OneValueAtATime)
{
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    const Uuid target = Uuid::generate();
    auto descriptor = storedSnapshot(target);

    SnapshotComponent::Config& config = descriptor->config();
    config.health = 99;
    config.offset = {7.0F, 8.0F};
    config.weights.assign(3, 1.0F);
    config.target.setUuid(Uuid::generate());
    // Each revert takes back its own property and leaves the others as edited.
    descriptor->revertValueFromPrefab("health");
    EXPECT_EQ(config.health, 10);
    EXPECT_EQ(config.offset.x, 7.0F);
    // The remaining three edited properties are still listed.
    EXPECT_EQ(names(descriptor->getOverrides(nullptr)), (std::vector<std::string>{"offset", "target", "weights"}));
    descriptor->revertValueFromPrefab("offset");
    EXPECT_EQ(config.offset.x, 1.5F);
    // Reverting "offset" restores both members, x and y, not only the one edited.
    EXPECT_EQ(config.offset.y, -2.0F);
    EXPECT_EQ(config.weights, std::vector<float>(3, 1.0F));
    descriptor->revertValueFromPrefab("target");
    EXPECT_EQ(config.target.getUuid(), target);
    descriptor->revertValueFromPrefab("weights");
    EXPECT_EQ(config.weights, (std::vector<float>{0.25F, 4.0F}));
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());

    // A descriptor of another configuration type given these values restores the properties it
    // shares with them by name.
    SmartPointer<UnitDescriptor> unit = make();
    // Assigning the base class copies the prefab values over; restoring then matches by name, so
    // health gets the snapshot's 10 while title, which the snapshot lacks, stays edited.
    static_cast<IComponentDescriptor&>(*unit) = *descriptor;
    unit->config().health = 1;
    unit->config().title = "edited";
    unit->restorePrefabProperties();
    EXPECT_EQ(unit->config().health, 10);
    EXPECT_EQ(unit->config().title, "edited");
    unit->config().health = 1;
    unit->revertValueFromPrefab("health");
    EXPECT_EQ(unit->config().health, 10);
}

// After a restore, storing again makes later restores read the new values; assigning another
// descriptor's base makes restores read that descriptor's values instead.
TEST_F(ComponentDescriptorTest, Restore_ValuesReplacedAfterRestoring_RestoresTheNewValues)
{
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    const Uuid first = Uuid::generate();
    const Uuid second = Uuid::generate();
    auto descriptor = storedSnapshot(first);
    SnapshotComponent::Config& config = descriptor->config();
    // Restored once, so that what restoring reads is known to the descriptor.
    config.health = 1;
    // A first restore, so the descriptor has already read its stored values once before they are
    // replaced.
    descriptor->restorePrefabProperties();
    ASSERT_EQ(config.health, 10);

    // Stored anew: restoring reads the new values, not the snapshot of the old ones.
    config.health = 20;
    config.weights = {9.0F};
    config.target.setUuid(second);
    descriptor->storePrefabProperties();
    config.health = 2;
    config.weights.clear();
    config.target.setUuid(first);
    // All three fields come back from the second store: health 20, weights {9} and the second
    // link.
    descriptor->restorePrefabProperties();
    EXPECT_EQ(config.health, 20);
    EXPECT_EQ(config.weights, std::vector<float>{9.0F});
    EXPECT_EQ(config.target.getUuid(), second);
    // setupOverrides with no record restores the same new values.
    descriptor->setupOverrides(nullptr);
    EXPECT_EQ(config.health, 20);

    // Given another descriptor's values (restored before too): its values, then its own again.
    auto other = storedSnapshot(first);
    other->config().health = 3;
    other->restorePrefabProperties();
    ASSERT_EQ(other->config().health, 10);
    // other had restored from its own store; after assigning it restores the values of
    // `descriptor`.
    static_cast<IComponentDescriptor&>(*other) = *descriptor;
    other->config().health = 4;
    other->restorePrefabProperties();
    EXPECT_EQ(other->config().health, 20);
    EXPECT_EQ(other->config().target.getUuid(), second);
    // Assigned from a freshly stored snapshot, it returns to defaults and the first link.
    static_cast<IComponentDescriptor&>(*other) = *storedSnapshot(first);
    other->config().health = 5;
    other->setupOverrides(nullptr);
    EXPECT_EQ(other->config().health, 10);
    EXPECT_EQ(other->config().target.getUuid(), first);

    // Given a descriptor's without prefab values: nothing is restored any more.
    auto bare = Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common",
                                                                              ComponentOptions(0x23u));
    // `bare` never stored, so after assigning there is nothing to restore and health keeps 6.
    static_cast<IComponentDescriptor&>(*other) = *bare;
    other->config().health = 6;
    other->restorePrefabProperties();
    other->setupOverrides(nullptr);
    EXPECT_EQ(other->config().health, 6);
}

/// How a descriptor whose user reverted an override comes to be set up again.
struct RevertedCase
{
    const char* name;
    /// The descriptor that is set up again, made from `reverted` (the one the user reverted in).
    std::function<SmartPointer<UnitDescriptor>(const SmartPointer<UnitDescriptor>& reverted)> next;
};

// A remembered revert holds in the descriptor, a copy or a descriptor assigned from it, until
// setupOverrides runs; then the record's properties count as overrides again, also on a second
// setup.
TEST_F(ComponentDescriptorTest, SetupOverrides_AfterARevert_InTheDescriptorOrACopyOrAnAssigned_ForgetsIt)
{
    const RevertedCase cases[] = {
        {"the descriptor itself", [](const SmartPointer<UnitDescriptor>& reverted) { return reverted; }},
        {"a copy", [](const SmartPointer<UnitDescriptor>& reverted)
         { return Tarn::makeSmart<UnitDescriptor>(*reverted); }},
        {"a descriptor assigned from it",
         [this](const SmartPointer<UnitDescriptor>& reverted)
         {
             // Stored before assigning, so the assignment replaces values it already had.
             SmartPointer<UnitDescriptor> assigned = make();
             assigned->storePrefabProperties();
             static_cast<IComponentDescriptor&>(*assigned) = *reverted;
             return assigned;
         }},
    };
    for (const RevertedCase& revertedCase : cases)
    {
        SCOPED_TRACE(revertedCase.name);
        for (const bool all : {false, true})
        {
            SCOPED_TRACE(all ? "every property reverted" : "one property reverted");
            SmartPointer<UnitDescriptor> descriptor = make();
            descriptor->storePrefabProperties();
            // The record holds the prefab's own value: it is an override only while not reverted.
            ComponentOverrideRecords previous(UNIT);
            // The record's health of 100 equals the prefab value, so only the record makes it an
            // override, not its value.
            previous.setRecord("health", gos_test::section("<root><value>100</value></root>"));
            descriptor->setupOverrides(&previous);
            ASSERT_EQ(names(descriptor->getOverrides(&previous)), std::vector<std::string>{"health"});
            if (all)
            {
                descriptor->revertFromPrefab();
            }
            else
            {
                descriptor->revertValueFromPrefab("health");
            }
            // For the first case `next` is the descriptor itself; the other two are new objects
            // built from it.
            const SmartPointer<UnitDescriptor> next = revertedCase.next(descriptor);
            // Until it is set up again, the revert holds; set up again, the record's override is one.
            EXPECT_TRUE(next->getOverrides(&previous).empty());
            next->setupOverrides(&previous);
            // setupOverrides applies the record's value, which here equals the prefab value.
            EXPECT_EQ(next->config().health, 100);
            EXPECT_EQ(names(next->getOverrides(&previous)), std::vector<std::string>{"health"});
            // And once more, with nothing reverted in between.
            next->setupOverrides(&previous);
            EXPECT_EQ(names(next->getOverrides(&previous)), std::vector<std::string>{"health"});
        }
    }
}

// Whether a value is an override is decided by comparing the written texts of the current and
// stored values, so equal texts are not overrides and different texts are.
TEST_F(ComponentDescriptorTest, GetOverrides_ValuesAsStoredOrNot_TheTextsDecideWhateverTheyAreComparedBy)
{
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    using Config = SnapshotComponent::Config;
    struct Case
    {
        const char* what;
        std::function<void(Config&)> prefab;
        std::function<void(Config&)> edit;
        std::vector<std::string> overrides;
    };
    // A step that changes nothing, used as the prefab step or the edit step.
    const auto none = [](Config&) {};
    const std::vector<Case> cases{
        {"nothing edited", none, none, {}},
        {"a member of the object edited", none, [](Config& c) { c.offset.x = 2.5F; }, {"offset"}},
        {"a member edited and set back", none,
         [](Config& c)
         {
             c.offset.y = 7.0F;
             // Set back to the prefab's -2, so nothing is listed.
             c.offset.y = -2.0F;
         },
         {}},
        {"the object given equal members", none, [](Config& c) { c.offset = {1.5F, -2.0F}; }, {}},
        {"zero made negative zero, which reads back as another text", [](Config& c) { c.offset.x = 0.0F; },
         [](Config& c) { c.offset.x = -0.0F; }, {"offset"}},
        {"a plain value edited", none, [](Config& c) { c.health = 11; }, {"health"}},
        {"a plain value edited and set back", none,
         [](Config& c)
         {
             c.health = 11;
             c.health = 10;
         },
         {}},
        {"not a number in the prefab and in the instance", [](Config& c) { c.offset.y = std::nanf(""); }, none, {}},
        {"the link's uuid changed", none, [](Config& c) { c.target.setUuid(Uuid::generate()); }, {"target"}},
    };
    for (const Case& test : cases)
    {
        // A fresh descriptor per case, so no case sees another's snapshot.
        auto descriptor =
            Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
        test.prefab(descriptor->config());
        descriptor->storePrefabProperties();
        test.edit(descriptor->config());
        EXPECT_EQ(names(descriptor->getOverrides(nullptr)), test.overrides) << test.what;
    }
}

// getConfig looks up the configuration's meta object on every call, so it follows registrations
// made or removed after the descriptor was built.
TEST_F(ComponentDescriptorTest, GetConfig_FollowsEveryRegistrationOfTheConfigurationType)
{
    using Config = SnapshotComponent::Config;
    auto descriptor =
        Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
    {
        const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
        const lumo::ReflectedObject config = descriptor->getConfig();
        EXPECT_EQ(config.metaObject(), &snapshotConfigMeta());
        EXPECT_EQ(config.instance(), &descriptor->config());
    }
    // Outside the scope the registration is gone and the view is invalid.
    EXPECT_FALSE(descriptor->getConfig().isValid()) << "no meta object for the configuration any more";
    lumo::StaticMetaObject<Config> other("OtherSnapshotConfig");
    other.field("health", &Config::health);
    const lumo::ScopedTypeRegistration otherType(other);
    // A different meta object registered for the same type is used at once, with its single
    // property.
    EXPECT_EQ(descriptor->getConfig().metaObject(), &other);
    EXPECT_EQ(descriptor->getConfig().propertyCount(), 1u);
}

// The record is edited in place between batches, and each setupOverrides reads it as it stands
// then, without reusing values read for an earlier instance.
TEST_F(ComponentDescriptorTest, SetupOverrides_SameRecordAgain_EveryChangeOfTheRecordIsSeen)
{
    // Instances made one after another with one record: whatever changed in the record since the
    // instance before, and whatever the configuration holds, each instance gets the prefab values
    // with the record as it stands, and the missing property is reported every time.
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    auto descriptor =
        Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
    descriptor->storePrefabProperties();
    // Builds a one-value section from a text, e.g. "7" gives <root><value>7</value></root>.
    const auto value = [](const char* text)
    { return gos_test::section(std::string("<root><value>") + text + "</value></root>"); };

    ComponentOverrideRecords records("Snapshot");
    records.setRecord("health", value("7"));
    records.setRecord(
        "offset",
        gos_test::section("<root><object><property><name>x</name><value>3</value></property></object></root>"));
    records.setRecord("missing", value("1"));
    // One in-place change of `records` and the health and offset.x it must then produce.
    struct Edit
    {
        const char* what;
        std::function<void(ComponentOverrideRecords&)> apply;
        int health;
        float x;
    };
    // The changes build on one another: the nested "4" written in the third step is still there in
    // every later one.
    const Edit edits[] = {
        {"as stored", [](ComponentOverrideRecords&) {}, 7, 3.0F},
        {"value written in place",
         [](ComponentOverrideRecords& r) { r.getRecord("health")->writeString("value", "8"); }, 8, 3.0F},
        {"nested value written in place",
         [](ComponentOverrideRecords& r)
         { r.getRecord("offset")->openSection("object")->openSection("property")->writeString("value", "4"); },
         8, 4.0F},
        {"value replaced", [&](ComponentOverrideRecords& r) { r.setRecord("health", value("9")); }, 9, 4.0F},
        {"value merged in",
         [&](ComponentOverrideRecords& r)
         {
             ComponentOverrideRecords other("Snapshot");
             other.setRecord("health", value("11"));
             r.merge(other);
         },
         11, 4.0F},
        {"value removed", [](ComponentOverrideRecords& r) { r.removeRecord("health"); }, 10, 4.0F},
    };
    for (const Edit& edit : edits)
    {
        edit.apply(records);
        // Three instances per change: the second and third must not reuse what the first read.
        for (int instance = 0; instance < 3; ++instance)
        {
            capture.clear();
            descriptor->config().health = -1;
            // Scribble over the fields so each expected value can only come from the prefab or the
            // record.
            descriptor->config().offset = {-1.0F, -1.0F};
            descriptor->setupOverrides(&records);
            EXPECT_EQ(descriptor->config().health, edit.health) << edit.what << ", instance " << instance;
            EXPECT_EQ(descriptor->config().offset.x, edit.x) << edit.what << ", instance " << instance;
            EXPECT_EQ(descriptor->config().offset.y, -2.0F) << edit.what << ", instance " << instance;
            // The missing property is reported again for each instance, not only the first time.
            EXPECT_EQ(capture.lines(),
                      std::vector<std::string>{"4||Cannot override 'Snapshot::missing' - property not found."})
                << edit.what << ", instance " << instance;
        }
    }

    // Another record, or none, in between; then new prefab values under the same record.
    ComponentOverrideRecords other("Snapshot");
    other.setRecord("health", value("5"));
    // Another record in between: health 5 from `other`.
    descriptor->setupOverrides(&other);
    EXPECT_EQ(descriptor->config().health, 5);
    descriptor->setupOverrides(nullptr);
    EXPECT_EQ(descriptor->config().offset.x, 1.5F);
    descriptor->config().offset.y = 6.0F;
    // New prefab values with offset.y 6; the unchanged record must still apply over them.
    descriptor->storePrefabProperties();
    for (int instance = 0; instance < 3; ++instance)
    {
        descriptor->setupOverrides(&records);
        EXPECT_EQ(descriptor->config().offset.x, 4.0F) << instance;
        EXPECT_EQ(descriptor->config().offset.y, 6.0F) << instance;
    }
}

// Two records alternate, so no setup sees the same record as the one before it; each section is
// read as it now stands, and values that come from the prefab follow a new store.
TEST_F(ComponentDescriptorTest, SetupOverrides_RecordsInTurn_EveryChangeOfAValueOrOfThePrefabIsSeen)
{
    // Two records in turn, so that no instance has the record of the one before: each value still
    // comes from its section as it stands, and a value that depends on the prefab values (a member
    // the override leaves, a text that does not convert) follows new prefab values.
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    auto descriptor =
        Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
    descriptor->storePrefabProperties();
    const auto value = [](const char* text)
    { return gos_test::section(std::string("<root><value>") + text + "</value></root>"); };
    const Uuid target = Uuid::generate();

    ComponentOverrideRecords first("Snapshot");
    first.setRecord("health", value("7"));
    first.setRecord("offset", gos_test::section(
                                  "<root><object><property><name>x</name><value>3</value></property></object></root>"));
    first.setRecord("weights",
                    gos_test::section("<root><collection><item><value>9</value></item></collection></root>"));
    // Only the first record sets the link; the second gets the prefab's link, which holds no uuid.
    first.setRecord("target", gos_test::section("<root><link>" + target.toString() + "</link></root>"));
    ComponentOverrideRecords second("Snapshot");
    second.setRecord("health", value("8"));
    second.setRecord(
        "weights",
        gos_test::section(
            "<root><collection><item><value>1</value></item><item><value>2</value></item></collection></root>"));

    // Values expected from one record: health, both offset members and weights.
    struct Expected
    {
        int health;
        SnapshotOffset offset;
        std::vector<float> weights;
    };
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        Expected first;
        Expected second;
    };
    const Edit edits[] = {
        {"as stored", [] {}, {7, {3.0F, -2.0F}, {9.0F}}, {8, {1.5F, -2.0F}, {1.0F, 2.0F}}},
        {"value written in place",
         [&] { first.getRecord("health")->writeString("value", "17"); },
         {17, {3.0F, -2.0F}, {9.0F}},
         {8, {1.5F, -2.0F}, {1.0F, 2.0F}}},
        {"element written in place",
         [&] { first.getRecord("weights")->openSection("collection")->openSection("item")->writeString("value", "5"); },
         {17, {3.0F, -2.0F}, {5.0F}},
         {8, {1.5F, -2.0F}, {1.0F, 2.0F}}},
        {"value replaced",
         [&] { second.setRecord("health", value("18")); },
         {17, {3.0F, -2.0F}, {5.0F}},
         {18, {1.5F, -2.0F}, {1.0F, 2.0F}}},
        {"text that does not convert",
         [&] { first.setRecord("health", value("many")); },
         {10, {3.0F, -2.0F}, {5.0F}},
         {18, {1.5F, -2.0F}, {1.0F, 2.0F}}},
        {"new prefab values",
         [&]
         {
             // Restores the prefab first so that the new store starts from prefab values, not from
             // the second record's values left by the last setup.
             descriptor->setupOverrides(nullptr);
             descriptor->config().health = 20;
             descriptor->config().offset.y = 6.0F;
             descriptor->storePrefabProperties();
         },
         {20, {3.0F, 6.0F}, {5.0F}},
         {18, {1.5F, 6.0F}, {1.0F, 2.0F}}},
    };
    const auto check = [&](const Expected& expected, const std::string& where)
    {
        const SnapshotComponent::Config& config = descriptor->config();
        EXPECT_EQ(config.health, expected.health) << where;
        EXPECT_EQ(config.offset.x, expected.offset.x) << where;
        EXPECT_EQ(config.offset.y, expected.offset.y) << where;
        EXPECT_EQ(config.weights, expected.weights) << where;
    };
    // Edits are cumulative: "many" stays in the first record through the last edit.
    for (const Edit& edit : edits)
    {
        edit.apply();
        for (int round = 0; round < 3; ++round)
        {
            const std::string where = std::string(edit.what) + ", round " + std::to_string(round);
            descriptor->config().health = -1;
            descriptor->config().offset = {-1.0F, -1.0F};
            descriptor->config().weights.assign(3, -1.0F);
            descriptor->setupOverrides(&first);
            check(edit.first, "first record, " + where);
            // The first record sets the link to `target`; the second must leave it at the prefab's
            // nil uuid.
            EXPECT_EQ(descriptor->config().target.getUuid(), target) << where;
            descriptor->setupOverrides(&second);
            check(edit.second, "second record, " + where);
            EXPECT_TRUE(descriptor->config().target.getUuid().isNil()) << where;
        }
    }
    // The text that does not convert is reported for every instance made with it (two edits of
    // three rounds each), never kept as if it had been read.
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>(
                  6, "4||Value 'many' of 'Snapshot.health' does not convert to int; the property keeps its value"));
}

/// `count` records of Snapshot, record i setting health, offset.x and both weights to i from
/// sections of its own.
std::vector<std::unique_ptr<ComponentOverrideRecords>> numberedSnapshotRecords(int count)
{
    // Held through unique_ptr, so each record keeps one address while the vector grows.
    std::vector<std::unique_ptr<ComponentOverrideRecords>> records;
    for (int i = 0; i < count; ++i)
    {
        // Record i sets health to i, offset.x to i and weights to {i, i}; offset.y is left to the
        // prefab.
        auto record = std::make_unique<ComponentOverrideRecords>("Snapshot");
        const std::string number = std::to_string(i);
        record->setRecord("health", gos_test::section("<root><value>" + number + "</value></root>"));
        record->setRecord("offset", gos_test::section("<root><object><property><name>x</name><value>" + number +
                                                      "</value></property></object></root>"));
        record->setRecord("weights", gos_test::section("<root><collection><item><value>" + number +
                                                       "</value></item><item><value>" + number +
                                                       "</value></item></collection></root>"));
        records.push_back(std::move(record));
    }
    return records;
}

/// Sets up `descriptor` with the records in `order`, `rounds` times, and checks after each that
/// the configuration holds the values of that record and the prefab's for the rest.
void expectEachRecordsOwnValues(Tarn::ComponentDescriptor<SnapshotComponent>& descriptor,
                                const std::vector<std::unique_ptr<ComponentOverrideRecords>>& records,
                                const std::vector<int>& order, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        for (const int i : order)
        {
            // Scribbling is not needed: each record sets every value it is checked for except
            // offset.y, which must be the prefab's -2.
            descriptor.setupOverrides(records[static_cast<size_t>(i)].get());
            const SnapshotComponent::Config& config = descriptor.config();
            const auto number = static_cast<float>(i);
            const std::string where = "record " + std::to_string(i) + ", round " + std::to_string(round);
            // ASSERT_ ends this helper at the first mismatch, avoiding a flood of failures across
            // hundreds of setups.
            ASSERT_EQ(config.health, i) << where;
            ASSERT_EQ(config.offset.x, number) << where;
            ASSERT_EQ(config.offset.y, -2.0F) << where;
            ASSERT_EQ(config.weights, (std::vector<float>{number, number})) << where;
        }
    }
}

TEST_F(ComponentDescriptorTest, SetupOverrides_MoreRecordsInTurnThanAreKept_EachValueFromItsOwnSections)
{
    // More records in turn than a descriptor notes or keeps values of: the notes and the kept
    // values fill up and are dropped along the way, and every record, met once, twice or more,
    // still sets its own values and no value of a record set up before.
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    auto descriptor = storedSnapshot(Uuid());
    // For i = 2 the order gets 2, 2, 1, so each record is met twice in a row and then once more
    // after its successor.
    constexpr int RECORDS = 150;
    const auto records = numberedSnapshotRecords(RECORDS);
    // Each record twice in a row (its values kept) and then the one before it (its values taken
    // from what was kept, or read again once dropped).
    std::vector<int> order;
    for (int i = 0; i < RECORDS; ++i)
    {
        // The first record has no predecessor, so for i = 0 only 0, 0 is added; each round is 150
        // * 2 + 149 = 449 setups.
        order.insert(order.end(), {i, i});
        if (i > 0)
        {
            order.push_back(i - 1);
        }
    }
    // Three rounds, so records are met again long after others have been set up in between.
    expectEachRecordsOwnValues(*descriptor, records, order, 3);
    // No record has a missing property or a bad text, so nothing may be logged.
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ComponentDescriptorTest, SetupOverrides_RecordsInACycle_EveryKeptValueFoundAmongTheOthers)
{
    // A cycle of records whose values all stay kept at once (21 records of 3 values, within what a
    // descriptor keeps), none twice in a row: from the third round on every value comes from among
    // all the others kept, each of them its own record's.
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    auto descriptor = storedSnapshot(Uuid());
    constexpr int RECORDS = 21;
    const auto records = numberedSnapshotRecords(RECORDS);
    // Order 0, 1, ..., 20, so no record is met twice in a row.
    std::vector<int> order(RECORDS);
    std::iota(order.begin(), order.end(), 0);
    // Five rounds forward, then two backward over the same records.
    expectEachRecordsOwnValues(*descriptor, records, order, 5);
    // Backwards: the same kept values met in another order.
    std::reverse(order.begin(), order.end());
    expectEachRecordsOwnValues(*descriptor, records, order, 2);
    EXPECT_TRUE(capture.lines().empty());
}

// A record nested past the depth limit is reported on every setup, not only the first.
TEST_F(ComponentDescriptorTest, SetupOverrides_SameTooDeepRecordAgain_ReportsEveryTime)
{
    const lumo::ScopedTypeRegistration offsetType(snapshotOffsetMeta());
    const lumo::ScopedTypeRegistration configType(snapshotConfigMeta());
    auto descriptor =
        Tarn::makeSmart<Tarn::ComponentDescriptor<SnapshotComponent>>("Snapshot", "Common", ComponentOptions(0x23u));
    descriptor->storePrefabProperties();
    std::string deep = "<root>";
    // Runs MAX_NESTING_DEPTH + 1 times, one level more than the limit allows.
    for (size_t level = 0; level <= Tarn::Kiln::PropertyItem::MAX_NESTING_DEPTH; ++level)
    {
        deep += "<object><property><name>x</name>";
    }
    // Closes every level opened above, so the section text is well formed.
    for (size_t level = 0; level <= Tarn::Kiln::PropertyItem::MAX_NESTING_DEPTH; ++level)
    {
        deep += "</property></object>";
    }
    ComponentOverrideRecords records("Snapshot");
    // Only "offset" is set, so the nesting begins at the offset object and its "x".
    records.setRecord("offset", gos_test::section(deep + "</root>"));
    for (int instance = 0; instance < 3; ++instance)
    {
        capture.clear();
        descriptor->setupOverrides(&records);
        // The outermost nested object lands on the float "x": reported as not converting.
        EXPECT_EQ(
            capture.lines(),
            (std::vector<std::string>{
                "4||Value '<object>' of 'Snapshot.offset.x' does not convert to float; the property keeps its value",
                "5||Property sections nested deeper than 128 levels are not read; their sub-properties are skipped"}))
            << instance;
    }
}

// Restoring a collection does not touch a non-serializable member of the same configuration.
TEST_F(ComponentDescriptorTest, Restore_CollectionBesideNonSerializableMember_LeavesThatMember)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().levels = {1, 2, 3};
    descriptor->storePrefabProperties();
    descriptor->config().levels = {7};
    descriptor->config().cache = 5;
    descriptor->restorePrefabProperties();
    EXPECT_EQ(descriptor->config().levels, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(descriptor->config().cache, 5) << "not serializable: restoring leaves it";
}

// setupOverrides first restores the prefab, undoing earlier edits such as title, then applies the
// record; non-serializable properties and methods named in the record are skipped silently, and
// only the property that does not exist is logged.
TEST_F(ComponentDescriptorTest, SetupOverrides_RestoresThenApplies_WarnsForMissingProperty)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->storePrefabProperties();
    descriptor->config().title = "left over";
    descriptor->config().cache = 3;

    ComponentOverrideRecords records(UNIT);
    records.setRecord("health", gos_test::section("<root><value>7</value></root>"));
    records.setRecord("missing", gos_test::section("<root><value>1</value></root>"));
    records.setRecord("cache", gos_test::section("<root><value>8</value></root>"));
    records.setRecord("describe", gos_test::section("<root><value>x</value></root>"));
    // The record names one valid, one missing, one non-serializable and one method property.
    descriptor->setupOverrides(&records);

    EXPECT_EQ(descriptor->config().health, 7);
    EXPECT_EQ(descriptor->config().title, "unit");
    // cache keeps 3: the record's 8 is not applied and restoring does not touch it.
    EXPECT_EQ(descriptor->config().cache, 3);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"4||Cannot override 'SampleUnit::missing' - property not found."});

    capture.clear();
    // No record: the prefab is restored alone, health returns to 100 and nothing is logged.
    descriptor->setupOverrides(nullptr);
    EXPECT_EQ(descriptor->config().health, 100);
    EXPECT_TRUE(capture.lines().empty());
}

// createComponent builds a live component from a copy of the descriptor's configuration, attaches
// it to the game object and records one profiler scope.
TEST_F(ComponentDescriptorTest, CreateComponent_MakesLiveComponentFromConfigCopy_OncePerObject)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    descriptor->config().health = 12;
    const GameObject gameObject = newGameObject();
    // Live count of the sample type, used to check that the component is created and later
    // destroyed.
    const int liveBefore = SampleUnitComponent::live;

    gos_test::ProfilerLog profiler;
    Tarn::Kiln::IComponent* component = descriptor->createComponent(gameObject, Uuid(), noObjects);
    ASSERT_NE(component, nullptr);
    // The object system returns the same component for the descriptor's type id.
    EXPECT_EQ(objects().getComponent(gameObject, descriptor->getTypeID()), component);
    EXPECT_EQ(static_cast<SampleUnitComponent*>(component)->config().health, 12);
    EXPECT_EQ(SampleUnitComponent::live, liveBefore + 1);
    EXPECT_EQ(profiler.entries(),
              (std::vector<std::string>{"begin Tarn::IComponentDescriptor::createComponent", "end"}));

    // The component is a copy: later edits of the descriptor do not reach it.
    descriptor->config().health = 13;
    EXPECT_EQ(static_cast<SampleUnitComponent*>(component)->config().health, 12);

    // Destroying the game object destroys its component, bringing the live count back.
    objects().destroyGameObject(gameObject);
    EXPECT_EQ(SampleUnitComponent::live, liveBefore);
}

// A parent component is kept in the world's storage for its type; destroying it frees the storage
// slot.
TEST_F(ComponentDescriptorTest, CreateComponent_PooledTypeGoesToWorldStorage)
{
    SmartPointer<ParentDescriptor> descriptor = make<ParentDescriptor>(PARENT);
    const GameObject gameObject = newGameObject();
    Tarn::Kiln::IComponent* component = descriptor->createComponent(gameObject, Uuid(), noObjects);
    ASSERT_NE(component, nullptr);
    const Tarn::Kiln::ComponentStorageBase* storage = world().findStorage(descriptor->getTypeID());
    ASSERT_NE(storage, nullptr);
    // One slot in use after the first create.
    EXPECT_EQ(storage->allocatedCount(), 1u);

    descriptor->destroyComponent(gameObject);
    EXPECT_FALSE(objects().hasComponent(gameObject, descriptor->getTypeID()));
    EXPECT_EQ(storage->allocatedCount(), 0u);
    // A second destroy, with no component left, must not fail.
    descriptor->destroyComponent(gameObject);
}

// With instance options lacking the create-in-editor flag, createComponent returns null, adds
// nothing and leaves the configuration's link as it was, while still recording its profiler scope.
TEST_F(ComponentDescriptorTest, CreateComponent_NotInEditor_NullWithoutResolvingLinks)
{
    SmartPointer<ParentDescriptor> descriptor = make<ParentDescriptor>(PARENT);
    descriptor->setInstanceOptions(ComponentOptions(ComponentOption::CREATE_ON_CLIENT));
    const GameObject gameObject = newGameObject();
    const GameObject marker = newGameObject("marker");
    descriptor->config().parent.setGameObject(marker);

    gos_test::ProfilerLog profiler;
    EXPECT_EQ(descriptor->createComponent(gameObject, Uuid(), noObjects), nullptr);
    EXPECT_EQ(descriptor->config().parent.getGameObject(), marker);
    EXPECT_FALSE(objects().hasComponent(gameObject, descriptor->getTypeID()));
    EXPECT_EQ(profiler.entries(),
              (std::vector<std::string>{"begin Tarn::IComponentDescriptor::createComponent", "end"}));
}

// updateComponent replaces the component with one built from the current configuration; once the
// options no longer ask for the component, it removes it and returns null.
TEST_F(ComponentDescriptorTest, UpdateComponent_ReplacesExisting_OrRemovesWhenNotCreated)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    const GameObject gameObject = newGameObject();
    ASSERT_NE(descriptor->createComponent(gameObject, Uuid(), noObjects), nullptr);

    descriptor->config().health = 55;
    gos_test::ProfilerLog profiler;
    Tarn::Kiln::IComponent* updated = descriptor->updateComponent(gameObject, Uuid(), noObjects);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(objects().getComponent(gameObject, descriptor->getTypeID()), updated);
    EXPECT_EQ(static_cast<SampleUnitComponent*>(updated)->config().health, 55);
    // One component type only, so the update replaced the old component instead of adding a second
    // one.
    EXPECT_EQ(objects().componentTypes(gameObject).size(), 1u);
    EXPECT_EQ(profiler.entries(),
              (std::vector<std::string>{"begin Tarn::IComponentDescriptor::updateComponent", "end"}));

    // An instance that no longer asks for the component loses it.
    descriptor->setInstanceOptions(ComponentOptions(ComponentOption::CREATE_ON_CLIENT));
    EXPECT_EQ(descriptor->updateComponent(gameObject, Uuid(), noObjects), nullptr);
    EXPECT_FALSE(objects().hasComponent(gameObject, descriptor->getTypeID()));
    // Removal through updateComponent logs nothing.
    EXPECT_TRUE(capture.lines().empty());
}

// A destroyed, an invalid and a worldless game object all give null from create and update, and
// destroy does nothing.
TEST_F(ComponentDescriptorTest, CreateAndUpdate_InvalidOrWorldlessGameObject_Null)
{
    SmartPointer<UnitDescriptor> descriptor = make();
    const GameObject destroyed = newGameObject();
    objects().destroyGameObject(destroyed);
    capture.clear();

    // Updating a destroyed object returns null without logging.
    EXPECT_EQ(descriptor->updateComponent(destroyed, Uuid(), noObjects), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    for (const GameObject worldless : {GameObject::INVALID_GAME_OBJECT, GameObject(999, 0, 0)})
    {
        EXPECT_EQ(descriptor->createComponent(worldless, Uuid(), noObjects), nullptr);
        EXPECT_EQ(descriptor->updateComponent(worldless, Uuid(), noObjects), nullptr);
        descriptor->destroyComponent(worldless);
    }
}

TEST_F(ComponentDescriptorTest, RegisterNativeComponent_FactoryMakesWorkingDescriptor)
{
    // The library builds a descriptor from the registered name alone.
    const SmartPointer<IComponentDescriptor> descriptor = library().createDescriptor(UNIT);
    ASSERT_TRUE(descriptor);
    lumo::ReflectedObject config = descriptor->getConfig();
    ASSERT_TRUE(config.isValid());
    EXPECT_EQ(config.typeName(), "gos_test::SampleUnitComponent::Config");
    // Set through reflection from text; "64" converts to the int field.
    EXPECT_TRUE(config.findPropertyByName("health").set(stel::Variant(std::string("64"))));

    const GameObject gameObject = newGameObject();
    auto* component = static_cast<SampleUnitComponent*>(descriptor->createComponent(gameObject, Uuid(), noObjects));
    ASSERT_NE(component, nullptr);
    // The created component holds the value set through the reflected configuration.
    EXPECT_EQ(component->config().health, 64);
}

} // namespace

namespace gos_missing_meta
{

// Without a registered meta object for the configuration type, storing and applying overrides each
// log a report instead of failing, and getOverrides returns an empty record.
TEST_F(MissingMetaTest, StoreRestoreAndOverrides_ReportTheMissingMetaObjectInsteadOfCrashing)
{
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = unreflectedDescriptor();
    EXPECT_EQ(descriptor->missingMetaObject(), NO_META);
    descriptor->storePrefabProperties();
    // Restoring after a store that failed logs no line of its own: only the store and apply lines
    // are expected below.
    descriptor->restorePrefabProperties();

    Tarn::ComponentOverrideRecords records("Unreflected");
    records.setRecord("max", Tarn::XMLSection::createFromText("root", "<root><value>7</value></root>"));
    descriptor->setupOverrides(&records);
    // Comparing also logs nothing here; the expected lines are only the store and apply reports.
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "5||Component 'Unreflected' cannot store its prefab values: its configuration type '" + CONFIG_TYPE +
                      "' has no registered meta object",
                  "5||Component 'Unreflected' cannot apply overrides: its configuration type '" + CONFIG_TYPE +
                      "' has no registered meta object"}));
}

// Registered only while storing: the later restore and comparison both find the meta object gone
// and each report it.
TEST_F(MissingMetaTest, MetaObjectUnregisteredAfterStoring_IsReportedOnRestoreAndCompare)
{
    const Tarn::SmartPointer<Tarn::IComponentDescriptor> descriptor = unreflectedDescriptor();
    {
        const lumo::ScopedTypeRegistration registration(unreflectedConfigMeta());
        descriptor->storePrefabProperties();
    }
    // Restore runs after the registration's scope has ended.
    descriptor->restorePrefabProperties();
    EXPECT_TRUE(descriptor->getOverrides(nullptr).empty());
    const std::string missing = ": its configuration type '" + CONFIG_TYPE + "' has no registered meta object";
    EXPECT_EQ(
        capture.lines(),
        (std::vector<std::string>{"5||Component 'Unreflected' cannot restore its prefab values" + missing,
                                  "5||Component 'Unreflected' cannot compare its values with the prefab's" + missing}));
}

} // namespace gos_missing_meta
