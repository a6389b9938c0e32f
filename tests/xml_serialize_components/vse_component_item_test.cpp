/*
 * Tests VseComponentItem, the read-only view of one catalogue component, and its Impl, which adds
 * entries to a component data section. The view reads name, serializeName and visibility from the
 * section and visits four groups (config, properties, events and methods) whatever their child
 * tags are. A default or moved-from item answers empty names, counts as visible and visits
 * nothing. Impl creates each group section the first time an entry of that kind is added, and
 * gatherConfig writes reflected configuration properties into the config group.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_objects_serialization/detail/xml_serialize_components_items.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/section_text.h"
#include "tests/xml_serialize_components/catalogue_fixture.h"

namespace gos_test
{
namespace
{

using SerializeXML::VseComponentItem;
using ::testing::ElementsAre;

// The groups appear in a different order from the one describeEntry uses, the properties group
// holds a widget tag, and the collection holds a stray x element, so the test shows which tags the
// reader accepts.
constexpr const char* COMPONENT_XML = R"(<component>
  <name>Full::Name</name>
  <serializeName>Short</serializeName>
  <visibleForUser>true</visibleForUser>
  <methods>
    <method><name>m</name><method>true</method><propertyType>void;</propertyType></method>
  </methods>
  <events>
    <property><name>e</name><event><args><name>arg#0</name><propertyType>int</propertyType></args></event></property>
  </events>
  <properties>
    <property><name>p</name><readOnly>true</readOnly></property>
    <widget><name>w</name></widget>
  </properties>
  <config>
    <property>
      <name>c</name>
      <collection>
        <item_type><name>float</name><propertyType>float</propertyType><value>0</value></item_type>
        <item><propertyType>float</propertyType><value>1</value></item>
        <x />
        <item><propertyType>float</propertyType><value>2</value></item>
      </collection>
    </property>
  </config>
</component>)";

TEST(VseComponentItem, EmptyHandle_AnswersDefaultsAndVisitsNothing)
{
    const VseComponentItem empty;
    EXPECT_EQ(empty.getName(), "");
    EXPECT_EQ(empty.getSerializeName(), "");
    // An empty handle counts as visible, whereas a section without visibleForUser reads as hidden
    // (see below).
    EXPECT_TRUE(empty.getVisibleForUser());
    int calls = 0;
    std::function<void(Tarn::Kiln::PropertyItem*)> count = [&](Tarn::Kiln::PropertyItem*) { ++calls; };
    empty.visitComponentConfig(count);
    empty.visitComponentProps(count);
    empty.visitComponentEvents(count);
    empty.visitComponentMethods(count);
    EXPECT_EQ(calls, 0);
}

TEST(VseComponentItem, Section_ReadsFourGroupsWhateverTheChildTags)
{
    const VseComponentItem entry(parseSection(COMPONENT_XML));
    // Described in config, props, methods, events order whatever the XML order is. The widget
    // child is a property like any other. Inside the collection, the x element yields no item, and
    // the item_type entry is listed after the two items.
    EXPECT_THAT(describeEntry(entry),
                ElementsAre("Full::Name|Short|visible", "config c||2[|float|0, |float|0, float|float|5]", "prop p||0",
                            "prop w||0", "method m|void;|6", "event e||4[arg#0|int|0]"));
}

TEST(VseComponentItem, SectionWithoutGroups_VisitsNothingAndEmptyVisitorsAreIgnored)
{
    const VseComponentItem bare(parseSection("<component><name>A</name></component>"));
    // A section without a visibleForUser element reads as hidden.
    EXPECT_THAT(describeEntry(bare), ElementsAre("A||hidden"));

    const VseComponentItem full(parseSection(COMPONENT_XML));
    std::function<void(Tarn::Kiln::PropertyItem*)> none;
    EXPECT_NO_THROW(full.visitComponentConfig(none));
    // Empty visitors, whether an empty std::function or nullptr, are skipped rather than called.
    EXPECT_NO_THROW(full.visitComponentConfig(nullptr));
    // A lambda passed directly sees the same config items the stored visitor sees.
    std::vector<Tarn::Kiln::PropertyItem*> direct;
    std::vector<Tarn::Kiln::PropertyItem*> stored;
    std::function<void(Tarn::Kiln::PropertyItem*)> store = [&](Tarn::Kiln::PropertyItem* item)
    { stored.push_back(item); };
    full.visitComponentConfig([&](Tarn::Kiln::PropertyItem* item) { direct.push_back(item); });
    full.visitComponentConfig(store);
    EXPECT_FALSE(direct.empty());
    // Both visitor forms receive the same item pointers, so two visits see the same item objects.
    EXPECT_EQ(direct, stored);
    EXPECT_NO_THROW(full.visitComponentProps(nullptr));
    EXPECT_NO_THROW(full.visitComponentEvents(nullptr));
    EXPECT_NO_THROW(full.visitComponentMethods(nullptr));
}

TEST(VseComponentItem, Move_TransfersTheEntry)
{
    VseComponentItem source(parseSection(COMPONENT_XML));
    VseComponentItem moved(std::move(source));
    EXPECT_EQ(moved.getSerializeName(), "Short");
    // The moved-from source answers the empty-handle defaults.
    EXPECT_TRUE(source.getVisibleForUser());
    EXPECT_EQ(source.getSerializeName(), "");

    VseComponentItem assigned(parseSection("<component><serializeName>Other</serializeName></component>"));
    assigned = std::move(moved);
    EXPECT_EQ(assigned.getSerializeName(), "Short");
    VseComponentItem& self = assigned;
    // Self-move assignment keeps all six described lines of the full entry.
    assigned = std::move(self);
    EXPECT_EQ(describeEntry(assigned).size(), 6u);
}

TEST(VseComponentItemImpl, AddingEntries_CreatesEachGroupOnceInOrderOfFirstUse)
{
    const Tarn::DataSectionPtr section = makeSection("component");
    // Impl writes into the given section, so renderSection below shows exactly what the add calls
    // produced.
    VseComponentItem::Impl impl(section);
    impl.addProperty("p1");
    impl.addMethod("m1");
    impl.addConfigProperty("c1");
    // The second property goes into the properties group that p1 created, not into a new group.
    impl.addProperty("p2");
    impl.addEvent("e1");
    EXPECT_EQ(impl.props().size(), 2u);
    EXPECT_EQ(impl.config().size(), 1u);
    // Groups appear in the order of first use (properties, methods, config, events), not in the
    // order describeEntry visits them.
    EXPECT_EQ(renderSection(section), R"(<component>
  <properties>
    <property>
      <name>p1</name>
    </property>
    <property>
      <name>p2</name>
    </property>
  </properties>
  <methods>
    <method>
      <name>m1</name>
    </method>
  </methods>
  <config>
    <property>
      <name>c1</name>
    </property>
  </config>
  <events>
    <property>
      <name>e1</name>
    </property>
  </events>
</component>
)");
}

TEST(VseComponentItemImpl, AssetWithEmptyFilesFilter_HasAnEmptyAssetType)
{
    // A filter annotation without a function offers no pattern instead of throwing out of the
    // catalogue build.
    auto config = std::make_shared<lumo::DynamicObject>();
    // A path view whose files filter has no function.
    config->addProperty("icon", std::string("a.png"), lumo::Annotations{Meta::View::Path{}, Meta::FilesFilter()});
    const Tarn::DataSectionPtr section = makeSection("component");
    VseComponentItem::Impl impl(section);
    EXPECT_NO_THROW(impl.gatherConfig(lumo::ReflectedObject(stel::Variant(config))));
    // The asset is still written, with isAsset set and an empty assetType element.
    EXPECT_EQ(renderSection(section), R"(<component>
  <config>
    <property>
      <name>icon</name>
      <isAsset>true</isAsset>
      <assetType />
      <propertyType>std::string</propertyType>
      <value>a.png</value>
    </property>
  </config>
</component>
)");
}

} // namespace
} // namespace gos_test
