#include "game_objects_serialization/prefab_format/component_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/section_text.h"

using gos_test::parseSection;
using gos_test::renderSection;
using Tarn::DataSectionPtr;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentOption;
using Tarn::Kiln::DeseriralizeErrorHandler;
using Tarn::Kiln::PropertyItem;

namespace
{

/// The names of the items iterateConfigProperties visits (each property, then its direct
/// sub-items), unnamed ones left out.
std::vector<std::string> configNames(ComponentItem& item)
{
    std::vector<std::string> names;
    std::function<void(PropertyItem*)> visitor = [&](PropertyItem* property)
    {
        if (!property->getPropertyName().empty())
        {
            names.push_back(property->getPropertyName());
        }
    };
    item.iterateConfigProperties(visitor);
    return names;
}

class ComponentItemTest : public ::testing::Test
{
protected:
    gos_test::SampleTypesRegistration m_types;
};

TEST_F(ComponentItemTest, Constructor_MakesOnePropertyPerConfigChildWhateverItsTag)
{
    ComponentItem item(parseSection(R"(<component><objectIndex>2</objectIndex>
        <property><name>a</name></property><config><property><name>b</name></property>
        <other><name>c</name><value>1</value></other></config><config><property><name>d</name></property></config>
    </component>)"));
    EXPECT_EQ(configNames(item), (std::vector<std::string>{"b", "c"}));
    ASSERT_NE(item.findProperty("c"), nullptr);
    EXPECT_EQ(item.findProperty("c")->getSimpleValue(), "1");
    EXPECT_EQ(item.findProperty("a"), nullptr);
    EXPECT_EQ(item.findProperty("d"), nullptr);

    ComponentItem empty(parseSection("<component><objectIndex>1</objectIndex></component>"));
    EXPECT_TRUE(configNames(empty).empty());
}

TEST_F(ComponentItemTest, FindProperty_ReturnsFirstExactMatch)
{
    ComponentItem item(parseSection(R"(<component><config>
        <property><name>speed</name><value>1</value></property>
        <property><name>Speed</name><value>2</value></property>
        <property><name>speed</name><value>3</value></property>
    </config></component>)"));
    ASSERT_NE(item.findProperty("speed"), nullptr);
    EXPECT_EQ(item.findProperty("speed")->getSimpleValue(), "1");
    EXPECT_EQ(item.findProperty("Speed")->getSimpleValue(), "2");
    EXPECT_EQ(item.findProperty("spee"), nullptr);
}

TEST_F(ComponentItemTest, Accessors_ReadDefaultsAndWriteObjectIndexAndFlags)
{
    DataSectionPtr section = gos_test::makeSection("component");
    ComponentItem item(section);
    EXPECT_EQ(item.getGameObjectIndex(), 0U);
    EXPECT_EQ(item.getInstanceOptions().value(), 0U);

    item.setGameObjectIndex(7);
    // Bits the options do not name are stored as they are.
    item.setInstanceOptions(quor::Flags<ComponentOption>(0x80000023U));
    EXPECT_EQ(renderSection(section),
              "<component>\n  <objectIndex>7</objectIndex>\n  <flags>2147483683</flags>\n</component>\n");
    EXPECT_EQ(item.getGameObjectIndex(), 7U);
    EXPECT_EQ(item.getInstanceOptions().value(), 0x80000023U);

    // The index is stored as a 32-bit number.
    item.setGameObjectIndex(0x100000005ULL);
    EXPECT_EQ(item.getGameObjectIndex(), 5U);
}

TEST_F(ComponentItemTest, SetConfig_WritesSerializablePropertiesInOrderAndMarksAssets)
{
    gos_test::SampleVector vector{1.0F, -0.5F, 2.0F};
    DataSectionPtr section = gos_test::makeSection("component");
    ComponentItem item(section);
    item.setConfig(lumo::ReflectedObject(stel::Variant(&vector)));
    EXPECT_EQ(renderSection(section), R"(<component>
  <config>
    <property>
      <name>x</name>
      <value>1</value>
    </property>
    <property>
      <name>y</name>
      <value>-0.5</value>
    </property>
    <property>
      <name>z</name>
      <value>2</value>
    </property>
  </config>
</component>
)");

    gos_test::SampleConfig config;
    ComponentItem full(gos_test::makeSection("component"));
    full.setConfig(lumo::ReflectedObject(stel::Variant(&config)));
    // No methods ("sum", "reset"), nothing annotated Meta::NonSerializable ("hidden").
    EXPECT_EQ(configNames(full),
              (std::vector<std::string>{"flag",    "tiny",      "utiny",     "small",    "usmall",   "number",
                                        "unumber", "big",       "ubig",      "ratio",    "precise",  "text",
                                        "id",      "mode",      "assetPath", "iconPath", "internal", "nested",
                                        "count",   "label",     "offset",    "weights",  "numbers",  "items",
                                        "ids",     "onChanged", "limit",     "summary",  "enabled"}));
    std::vector<std::string> assets;
    std::function<void(PropertyItem*)> visitor = [&](PropertyItem* property)
    {
        if (property->isAsset())
        {
            assets.push_back(property->getPropertyName());
        }
    };
    full.iterateConfigProperties(visitor);
    EXPECT_EQ(assets, (std::vector<std::string>{"assetPath", "iconPath"}));
}

TEST_F(ComponentItemTest, SetConfigTwice_AppendsSecondSet)
{
    gos_test::SampleVector vector;
    ComponentItem item(gos_test::makeSection("component"));
    item.setConfig(lumo::ReflectedObject(stel::Variant(&vector)));
    item.setConfig(lumo::ReflectedObject(stel::Variant(&vector)));
    EXPECT_EQ(configNames(item), (std::vector<std::string>{"x", "y", "z", "x", "y", "z"}));
}

TEST_F(ComponentItemTest, ConstructConfig_SetsKnownNamesAndReportsEachMissingOne)
{
    const std::string xml = R"(<component><config>
        <property><name>x</name><value>4</value></property>
        <property><name>X</name><value>5</value></property>
        <property><name>z</name><value>6</value></property>
    </config></component>)";
    std::vector<std::string> reports;
    DeseriralizeErrorHandler handler{"level.prefab", nullptr,
                                     [&](const std::string& text) { reports.push_back(text); }};

    gos_test::SampleVector vector{0.0F, 1.0F, 0.0F};
    lumo::ReflectedObject object{stel::Variant(&vector)};
    ComponentItem(parseSection(xml)).constructConfig(object, &handler);
    EXPECT_EQ(vector, (gos_test::SampleVector{4.0F, 1.0F, 6.0F}));
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "level.prefab. Property 'X' is presented in the config but missed in the 'gos_test::SampleVector'"}));

    vector = gos_test::SampleVector{};
    ComponentItem(parseSection(xml)).constructConfig(object, nullptr);
    EXPECT_EQ(vector, (gos_test::SampleVector{4.0F, 0.0F, 6.0F}));
    EXPECT_EQ(reports.size(), 1U);

    DeseriralizeErrorHandler silent{"ctx", nullptr, nullptr};
    EXPECT_THROW(ComponentItem(parseSection(xml)).constructConfig(object, &silent), std::bad_function_call);
}

TEST_F(ComponentItemTest, IterateConfigProperties_VisitsPropertiesAndTheirDirectSubItems)
{
    ComponentItem item(parseSection(R"(<component><config>
        <property><name>first</name><object>
            <property><name>a</name><object><property><name>deep</name></property></object></property>
            <property><name>b</name><collection><item><value>1</value></item></collection></property>
        </object></property>
        <property><name>second</name><value>2</value></property>
    </config></component>)"));
    std::vector<std::string> visited;
    std::function<void(PropertyItem*)> visitor = [&](PropertyItem* property)
    { visited.push_back(property->getPropertyName()); };
    item.iterateConfigProperties(visitor);
    EXPECT_EQ(visited, (std::vector<std::string>{"first", "a", "b", "second"}));

    std::function<void(PropertyItem*)> empty;
    EXPECT_NO_THROW(item.iterateConfigProperties(empty));

    // A lambda passed directly visits the same items; an empty one still does nothing.
    std::vector<std::string> direct;
    item.iterateConfigProperties([&](PropertyItem* property) { direct.push_back(property->getPropertyName()); });
    EXPECT_EQ(direct, visited);
    EXPECT_NO_THROW(item.iterateConfigProperties(nullptr));
}

TEST_F(ComponentItemTest, ClearConfigAndClear_EmptyTheSection)
{
    const std::string xml = "<component><objectIndex>1</objectIndex><config><property><name>a</name></property>"
                            "</config><flags>3</flags></component>";
    DataSectionPtr section = parseSection(xml);
    ComponentItem item(section);
    item.clearConfig();
    EXPECT_EQ(item.findProperty("a"), nullptr);
    EXPECT_EQ(renderSection(section),
              "<component>\n  <objectIndex>1</objectIndex>\n  <config />\n  <flags>3</flags>\n</component>\n");
    ASSERT_NE(item.addConfigProperty("b"), nullptr);
    EXPECT_EQ(configNames(item), (std::vector<std::string>{"b"}));

    item.clear();
    EXPECT_EQ(renderSection(section), "<component />\n");
    EXPECT_TRUE(configNames(item).empty());
}

TEST_F(ComponentItemTest, CopyTo_LeavesTargetWithExactlyTheSourceContent)
{
    const std::string sourceXml = R"(<component>
  <flags>5</flags>
  <objectIndex>3</objectIndex>
  <config>
    <property>
      <name>a</name>
      <object>
        <property>
          <name>b</name>
          <value>1</value>
        </property>
      </object>
    </property>
    <other>
      <name>c</name>
      <link>x</link>
    </other>
  </config>
</component>
)";
    ComponentItem source(parseSection(sourceXml));
    DataSectionPtr targetSection = parseSection("<component><objectIndex>9</objectIndex><extra/><config><property>"
                                                "<name>old</name></property></config></component>");
    ComponentItem target(targetSection);
    source.copyTo(target);
    // Index and flags come first; every property is written as "property".
    EXPECT_EQ(renderSection(targetSection), R"(<component>
  <objectIndex>3</objectIndex>
  <flags>5</flags>
  <config>
    <property>
      <name>a</name>
      <object>
        <property>
          <name>b</name>
          <value>1</value>
        </property>
      </object>
    </property>
    <property>
      <name>c</name>
      <link>x</link>
    </property>
  </config>
</component>
)");
    EXPECT_EQ(configNames(target), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(target.findProperty("a")->getType(), PropertyItem::PropertyType::Object);
    EXPECT_EQ(target.findProperty("c")->getType(), PropertyItem::PropertyType::Link);

    // A source without properties leaves no "config".
    ComponentItem(parseSection("<component/>")).copyTo(target);
    EXPECT_EQ(renderSection(targetSection),
              "<component>\n  <objectIndex>0</objectIndex>\n  <flags>0</flags>\n</component>\n");
}

TEST_F(ComponentItemTest, CopyTo_ItselfOrItemOnSameSection_KeepsContent)
{
    const std::string xml = "<component><objectIndex>3</objectIndex><flags>5</flags><config><property><name>a</name>"
                            "<value>1</value></property></config></component>";
    DataSectionPtr section = parseSection(xml);
    const std::string before = renderSection(section);
    ComponentItem item(section);
    item.copyTo(item);
    EXPECT_EQ(renderSection(section), before);
    EXPECT_NE(item.findProperty("a"), nullptr);

    ComponentItem sameSection(section);
    item.copyTo(sameSection);
    EXPECT_EQ(renderSection(section), before);
    ASSERT_NE(sameSection.findProperty("a"), nullptr);
    EXPECT_EQ(sameSection.findProperty("a")->getSimpleValue(), "1");
}

} // namespace
