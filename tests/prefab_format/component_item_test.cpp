/*
 * Tests ComponentItem, which wraps a component data section holding an object index, option flags
 * and a "config" list of property entries. Most tests build a section from XML text with
 * parseSection, wrap it in a ComponentItem, act on it, and compare the rendered section text or
 * the property names the item visits. ComponentItemReadTest reads a configuration into a reflected
 * RoundTripConfig in two ways: straight from the sections while no items have been asked for, and
 * after propertiesCount has gathered them. Both ways must give identical values, reports and
 * messages. The last test checks that excessive nesting is reported exactly once, whichever walk
 * meets it first.
 */
#include "game_objects_serialization/prefab_format/component_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "tests/common/hostile_inputs.h"
#include "tests/common/message_capture.h"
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
    // Held as a member so the sample type registration lasts through each test body; setConfig and
    // constructConfig reflect over those types.
    gos_test::SampleTypesRegistration m_types;
};

TEST_F(ComponentItemTest, Constructor_MakesOnePropertyPerConfigChildWhateverItsTag)
{
    // Only the first "config" counts: "a" sits directly under the component and "d" under a second
    // config, so neither is found, while the "other" child becomes a property despite its tag.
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
    // With no "config" child at all, the item has no properties rather than failing.
    EXPECT_TRUE(configNames(empty).empty());
}

TEST_F(ComponentItemTest, FindProperty_ReturnsFirstExactMatch)
{
    ComponentItem item(parseSection(R"(<component><config>
        <property><name>speed</name><value>1</value></property>
        <property><name>Speed</name><value>2</value></property>
        <property><name>speed</name><value>3</value></property>
    </config></component>)"));
    // The match is exact and case-sensitive: "speed" yields the first duplicate (value 1), "Speed"
    // its own entry, and a prefix such as "spee" finds nothing.
    ASSERT_NE(item.findProperty("speed"), nullptr);
    EXPECT_EQ(item.findProperty("speed")->getSimpleValue(), "1");
    EXPECT_EQ(item.findProperty("Speed")->getSimpleValue(), "2");
    EXPECT_EQ(item.findProperty("spee"), nullptr);
}

TEST_F(ComponentItemTest, Accessors_ReadDefaultsAndWriteObjectIndexAndFlags)
{
    DataSectionPtr section = gos_test::makeSection("component");
    ComponentItem item(section);
    // A section with neither child reads as index 0 and no options set.
    EXPECT_EQ(item.getGameObjectIndex(), 0U);
    EXPECT_EQ(item.getInstanceOptions().value(), 0U);

    item.setGameObjectIndex(7);
    // Bits the options do not name are stored as they are.
    item.setInstanceOptions(quor::Flags<ComponentOption>(0x80000023U));
    // The flags are written as a decimal number: 0x80000023 renders as 2147483683, and the order
    // of children follows the order of the set calls.
    EXPECT_EQ(renderSection(section),
              "<component>\n  <objectIndex>7</objectIndex>\n  <flags>2147483683</flags>\n</component>\n");
    EXPECT_EQ(item.getGameObjectIndex(), 7U);
    EXPECT_EQ(item.getInstanceOptions().value(), 0x80000023U);

    // The index is stored as a 32-bit number.
    item.setGameObjectIndex(0x100000005ULL);
    // 0x100000005 keeps only its low 32 bits, so the index reads back as 5.
    EXPECT_EQ(item.getGameObjectIndex(), 5U);
}

TEST_F(ComponentItemTest, SetConfig_WritesSerializablePropertiesInOrderAndMarksAssets)
{
    gos_test::SampleVector vector{1.0F, -0.5F, 2.0F};
    DataSectionPtr section = gos_test::makeSection("component");
    ComponentItem item(section);
    // Each reflected property becomes one "property" entry with name and value, in declaration
    // order; floats render in short form (1.0 as 1).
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
    // Only properties the item marks as assets are collected; of the SampleConfig list, exactly
    // "assetPath" and "iconPath" qualify.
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
    // A second setConfig adds a new set of entries after the existing ones instead of replacing
    // them, so the three names appear twice.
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
    // Arguments are the context that prefixes each report, an unused second slot, and the callback
    // that receives report text.
    DeseriralizeErrorHandler handler{"level.prefab", nullptr,
                                     [&](const std::string& text) { reports.push_back(text); }};

    gos_test::SampleVector vector{0.0F, 1.0F, 0.0F};
    lumo::ReflectedObject object{stel::Variant(&vector)};
    ComponentItem(parseSection(xml)).constructConfig(object, &handler);
    // x and z are set from the config; "X" does not match "x" because names are case-sensitive, so
    // y keeps its starting value 1 and "X" yields one report.
    EXPECT_EQ(vector, (gos_test::SampleVector{4.0F, 1.0F, 6.0F}));
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "level.prefab. Property 'X' is presented in the config but missed in the 'gos_test::SampleVector'"}));

    vector = gos_test::SampleVector{};
    // With no handler the values are still set (y stays at the default 0), and nothing is
    // reported, so the count remains 1.
    ComponentItem(parseSection(xml)).constructConfig(object, nullptr);
    EXPECT_EQ(vector, (gos_test::SampleVector{4.0F, 0.0F, 6.0F}));
    EXPECT_EQ(reports.size(), 1U);

    DeseriralizeErrorHandler silent{"ctx", nullptr, nullptr};
    // A handler whose report callback is empty reaches the missing-name case and the call to the
    // empty std::function throws std::bad_function_call.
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
    // Only one level below each property is visited: "deep" under "a" and the unnamed collection
    // item under "b" are not reached.
    EXPECT_EQ(visited, (std::vector<std::string>{"first", "a", "b", "second"}));

    std::function<void(PropertyItem*)> empty;
    // An empty visitor is accepted and skipped rather than called.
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
    // clearConfig removes the entries but leaves an empty "config" in place and keeps index and
    // flags; properties added afterwards go into it.
    EXPECT_EQ(renderSection(section),
              "<component>\n  <objectIndex>1</objectIndex>\n  <config />\n  <flags>3</flags>\n</component>\n");
    ASSERT_NE(item.addConfigProperty("b"), nullptr);
    EXPECT_EQ(configNames(item), (std::vector<std::string>{"b"}));

    item.clear();
    // clear removes every child of the section, not just the configuration.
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
    // The target starts with a different index, an "extra" child and an "old" property; none of
    // them survive the copy.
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
    // The copied entries are regathered on the target, keeping their kinds: "a" stays an object
    // and "c" a link.
    EXPECT_EQ(configNames(target), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(target.findProperty("a")->getType(), PropertyItem::PropertyType::Object);
    EXPECT_EQ(target.findProperty("c")->getType(), PropertyItem::PropertyType::Link);

    // A source without properties leaves no "config".
    ComponentItem(parseSection("<component/>")).copyTo(target);
    // Copying from an empty source still writes index 0 and flags 0, but no "config" because there
    // are no properties.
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
    // Copying an item onto itself must not empty the section it reads from; the rendered text
    // stays byte for byte the same.
    item.copyTo(item);
    EXPECT_EQ(renderSection(section), before);
    EXPECT_NE(item.findProperty("a"), nullptr);

    ComponentItem sameSection(section);
    // A second item over the same section behaves the same, and its own properties still find "a"
    // with value 1 afterwards.
    item.copyTo(sameSection);
    EXPECT_EQ(renderSection(section), before);
    ASSERT_NE(sameSection.findProperty("a"), nullptr);
    EXPECT_EQ(sameSection.findProperty("a")->getSimpleValue(), "1");

    // A source whose items were never asked for lists them before the target empties the section.
    const ComponentItem untouched(section);
    ComponentItem target(section);
    untouched.copyTo(target);
    EXPECT_EQ(renderSection(section), before);
    // Exactly one property, "a", survives, so the untouched source's items were listed before the
    // target cleared the section.
    ASSERT_EQ(target.propertiesCount(), 1U);
    EXPECT_EQ(target.getProperty(0)->getSimpleValue(), "1");
}

// A configuration is read either through the items gathered over it or, while nobody asked for
// them, through its sections as they stand: the two must give the same values and the same reports.
class ComponentItemReadTest : public ::testing::Test
{
protected:
    /// What one read of a configuration gave: the values written back as sections, the handler's
    /// reports, each conversion failure with its place, and the messages.
    struct Outcome
    {
        std::string values;
        std::vector<std::string> reports;
        std::vector<std::string> messages;

        bool operator==(const Outcome&) const = default;
    };

    // Reads the item into a fresh RoundTripConfig, then writes that object back into a new
    // component so the values compare as rendered text.
    Outcome read(ComponentItem& item)
    {
        Outcome outcome;
        // Both plain reports and conversion failures go into the same list in the order they
        // occur; a failure is flattened to component, property path, text, expected type and
        // position.
        const DeseriralizeErrorHandler handler{
            "level.prefab", nullptr, [&](const std::string& text) { outcome.reports.push_back(text); },
            [&](const Tarn::Kiln::ValueConversionFailure& failure)
            {
                outcome.reports.push_back(failure.component + "|" + failure.property + "|" + failure.text + "|" +
                                          failure.expectedType + "|" + failure.position.suffix());
            }};
        // The config object is created anew on each call, so values that are absent keep their
        // defaults rather than an earlier read's values.
        gos_test::RoundTripConfig config;
        lumo::ReflectedObject object{stel::Variant(&config)};
        // Messages are cleared first so each Outcome holds only what this read logged.
        m_messages.clear();
        item.constructConfig(object, &handler);
        outcome.messages = m_messages.lines();
        ComponentItem written(parseSection("<component/>"));
        written.setConfig(object);
        outcome.values = renderSection(written.getRawData());
        return outcome;
    }

    gos_test::RoundTripTypesRegistration m_types;
    gos_test::MessageCapture m_messages;
};

/// Every kind of entry a reader meets: plain values, one that does not convert, a property the
/// configuration lacks (holding an object), an object with a member it lacks and a collection with an
/// element that does not convert, a collection of numbers, a link that is no uuid.
const std::string MIXED_CONFIG = R"(<component><config>
<property><name>int16</name><value>-5</value></property>
<property><name>ratio</name><value>fast</value></property>
<property><name>armour</name><object><property><name>a</name><value>1</value></property></object></property>
<property><name>nested</name><object>
  <property><name>count</name><value>3</value></property>
  <property><name>missing</name><value>1</value></property>
  <property><name>weights</name><collection><item><value>1.5</value></item><item><value>x</value></item>
    <item><value>2</value></item></collection></property>
</object></property>
<property><name>numbers</name><collection><item><value>4</value></item><item><value>8</value></item></collection></property>
<property><name>target</name><link>not-a-uuid</link></property>
<other><name>text</name><value>kept</value></other>
</config></component>)";

TEST_F(ComponentItemReadTest, ReadWithoutItems_GivesWhatTheGatheredItemsGive)
{
    ComponentItem lazy(parseSection(MIXED_CONFIG));
    const Outcome fromSections = read(lazy);
    ComponentItem gathered(parseSection(MIXED_CONFIG));
    // propertiesCount gathers the items before the read; seven entries, counting the "other" one,
    // because every child of config becomes a property.
    ASSERT_EQ(gathered.propertiesCount(), 7U);
    EXPECT_EQ(read(gathered), fromSections);

    const std::string config = "gos_test::RoundTripConfig";
    EXPECT_EQ(fromSections.reports,
              (std::vector<std::string>{
                  config + "|ratio|fast|float|:3:1",
                  "level.prefab. Property 'armour' is presented in the config but missed in the '" + config + "'",
                  config + "|nested.weights[1]|x|float|:8:76",
                  config + "|target|not-a-uuid|Tarn::Uuid|:12:1",
              }));
    EXPECT_TRUE(fromSections.messages.empty());
    // Read as it stands, the section still lists its items afterwards, in order.
    ASSERT_EQ(lazy.propertiesCount(), 7U);
    // Reading without items does not prevent gathering later; the seventh item is the "other"
    // entry named "text".
    EXPECT_EQ(lazy.getProperty(6)->getPropertyName(), "text");
    EXPECT_EQ(read(lazy), fromSections);
}

/// Entries whose children come in other orders than the writer's: the value before the name, a
/// second name, comments and text between, a value child after another type's, a link after an
/// event, an unnamed property.
const std::string REORDERED_CONFIG = R"(<component><config>
<property><value>7</value><!--n--><name>int16</name><name>ratio</name></property>
<property>t<object><property><name>count</name></property></object><value>2.5</value><name>ratio</name></property>
<property><event><argument/></event><name>target</name><link>still-not-a-uuid</link></property>
<property><value>9</value></property>
<property><name>nested</name><object><property><value>x</value><name>count</name></property></object></property>
</config></component>)";

TEST_F(ComponentItemReadTest, ChildrenInAnyOrder_ReadWithoutItemsAsTheGatheredItemsRead)
{
    // No items are requested before the first read, so it goes through the sections as they stand.
    ComponentItem lazy(parseSection(REORDERED_CONFIG));
    ASSERT_TRUE(lazy.getRawData());
    const Outcome fromSections = read(lazy);
    ComponentItem gathered(parseSection(REORDERED_CONFIG));
    ASSERT_EQ(gathered.propertiesCount(), 5U);
    EXPECT_EQ(read(gathered), fromSections);

    const std::string config = "gos_test::RoundTripConfig";
    // The unnamed property is reported with an empty name; the object before "ratio"'s value and
    // the event before "target"'s link do not stop those values from being read.
    EXPECT_EQ(fromSections.reports,
              (std::vector<std::string>{
                  config + "|target|still-not-a-uuid|Tarn::Uuid|:4:1",
                  "level.prefab. Property '' is presented in the config but missed in the '" + config + "'",
                  config + "|nested.count|x|int|:6:38",
              }));
    // The values read: the first name and the value child, whichever comes first.
    EXPECT_NE(fromSections.values.find("<name>int16</name>\n      <value>7</value>"), std::string::npos)
        << fromSections.values;
    EXPECT_NE(fromSections.values.find("<name>ratio</name>\n      <value>2.5</value>"), std::string::npos)
        << fromSections.values;
}

/// Each entry visitConfig meets: its path of indexes, its type and its name, "-" marking where the
/// visit did not go below an entry (at `depth` levels below the configuration properties).
std::vector<std::string> visited(const ComponentItem& item, size_t depth)
{
    std::vector<std::string> entries;
    item.visitConfig(
        [&](const ComponentItem::ConfigEntry& entry)
        {
            std::string path;
            size_t level = 0;
            // Walks up through parent links, prefixing each index, so level ends as the entry's
            // depth, 1 for a configuration property.
            for (const ComponentItem::ConfigEntry* at = &entry; at; at = at->parent, ++level)
            {
                path = "/" + std::to_string(at->index) + path;
            }
            // With depth 0 even configuration properties are marked "-" and not entered; with
            // depth 1 their children are listed but not entered.
            const bool below = level <= depth;
            entries.push_back(path + " " + std::to_string(static_cast<int>(entry.type)) + " " +
                              entry.section->readString("name") + (below ? "" : " -"));
            // The return value tells visitConfig whether to go below this entry.
            return below;
        });
    return entries;
}

TEST_F(ComponentItemReadTest, VisitWithoutItems_MeetsWhatTheGatheredItemsHold)
{
    const ComponentItem lazy(parseSection(MIXED_CONFIG));
    const ComponentItem gathered(parseSection(MIXED_CONFIG));
    ASSERT_EQ(gathered.propertiesCount(), 7U);
    // Depths 0, 1 and 5 compare cutting the walk at the top level, one level down, and not cutting
    // it for this config.
    for (const size_t depth : {0U, 1U, 5U})
    {
        SCOPED_TRACE(depth);
        EXPECT_EQ(visited(lazy, depth), visited(gathered, depth));
    }
    // Type numbers follow the entries: 0 for plain values, 1 for objects, 2 for collections, 3 for
    // the link. Collection items have no name, hence the double space.
    EXPECT_EQ(visited(lazy, 1), (std::vector<std::string>{
                                    "/0 0 int16", "/1 0 ratio", "/2 1 armour", "/2/0 0 a -", "/3 1 nested",
                                    "/3/0 0 count -", "/3/1 0 missing -", "/3/2 2 weights -", "/4 2 numbers",
                                    "/4/0 0  -", "/4/1 0  -", "/5 3 target", "/6 0 text"}));
    // Going further adds only the three "weights" items under "nested": 13 entries at depth 1 plus
    // 3 gives 16.
    EXPECT_EQ(visited(lazy, 5).size(), 16U);
}

TEST_F(ComponentItemReadTest, ReadWithoutItemsThenEditedThroughItems_ReadAgainSeesTheEdits)
{
    ComponentItem item(parseSection(MIXED_CONFIG));
    // The first read happens before any item is requested, through the sections.
    const Outcome first = read(item);
    EXPECT_NE(first.values.find("<value>-5</value>"), std::string::npos);

    ASSERT_NE(item.findProperty("int16"), nullptr);
    item.findProperty("int16")->setSimpleValue("7");
    // Removes entry 1, "ratio"; the added "uint8" goes to the end, so the count stays at 7 and it
    // sits at index 6.
    ASSERT_TRUE(item.removeConfigProperty(1));
    item.addConfigProperty("uint8")->setSimpleValue("9");
    ASSERT_EQ(item.propertiesCount(), 7U);
    EXPECT_EQ(item.getProperty(6)->getPropertyName(), "uint8");

    const Outcome edited = read(item);
    EXPECT_NE(edited.values.find("<value>7</value>"), std::string::npos);
    EXPECT_NE(edited.values.find("<value>9</value>"), std::string::npos);
    EXPECT_EQ(first.values.find("<value>9</value>"), std::string::npos);
    // The ratio entry is gone, with its report; the others stay as they were.
    ASSERT_EQ(edited.reports.size(), first.reports.size() - 1);
    // With the ratio failure gone, the "armour" report, second before, now comes first.
    EXPECT_EQ(edited.reports.front(), first.reports[1]);

    // A section built anew over the edited text reads the same without items.
    ComponentItem reread(parseSection(renderSection(item.getRawData())));
    EXPECT_EQ(read(reread).values, edited.values);

    item.clearConfig();
    EXPECT_EQ(item.propertiesCount(), 0U);
    // After clearConfig the read gives exactly the defaults an empty component gives.
    EXPECT_EQ(read(item).values, read(*std::make_unique<ComponentItem>(parseSection("<component/>"))).values);
}

TEST_F(ComponentItemReadTest, NestingTooDeep_ReportedOnceWhicheverWalkMeetsItFirst)
{
    using gos_test::hostile::configProperty;
    using gos_test::hostile::deepObject;
    // Once under a property the configuration has, once under one it lacks.
    for (const char* deepName : {"nested", "armour"})
    {
        // The first property gives every read a value to check; the second holds the deep nesting.
        const std::string xml = "<component><config>" + configProperty("int16", "<value>-5</value>") +
                                configProperty(deepName, deepObject(200)) + "</config></component>";
        enum Step
        {
            READ,
            GATHER,
            PASS_OVER,
            VISIT,
        };
        // Each order starts with a different walk (read, gather, pass over, visit) and repeats
        // walks, so the report must come from whichever runs first and never again.
        const std::vector<std::vector<Step>> orders{{READ, READ},
                                                    {READ, GATHER, READ},
                                                    {GATHER, READ, READ},
                                                    {PASS_OVER, READ, GATHER, PASS_OVER},
                                                    {VISIT, READ, VISIT, GATHER, VISIT}};
        for (const std::vector<Step>& order : orders)
        {
            SCOPED_TRACE(std::string(deepName) + ", first step " + std::to_string(order.front()));
            ComponentItem item(parseSection(xml));
            std::vector<std::string> messages;
            for (const Step step : order)
            {
                switch (step)
                {
                case READ:
                {
                    const Outcome outcome = read(item);
                    EXPECT_NE(outcome.values.find("<value>-5</value>"), std::string::npos);
                    messages.insert(messages.end(), outcome.messages.begin(), outcome.messages.end());
                    break;
                }
                case GATHER:
                case PASS_OVER:
                case VISIT:
                {
                    m_messages.clear();
                    if (step == GATHER)
                    {
                        // propertiesCount gathers the items; the deep entry still counts as one of
                        // the two properties.
                        EXPECT_EQ(item.propertiesCount(), 2U);
                    }
                    else if (step == PASS_OVER)
                    {
                        item.passOverConfig();
                    }
                    else
                    {
                        // The visit meets the two configuration properties plus 128 entries below
                        // the deep one and stops there instead of following all the nesting
                        // deepObject(200) builds.
                        EXPECT_EQ(visited(item, 1000).size(), 2U + 128U);
                    }
                    const std::vector<std::string> said = m_messages.lines();
                    messages.insert(messages.end(), said.begin(), said.end());
                    break;
                }
                }
            }
            // Across every step of one order, the depth message appears once and nothing else is
            // logged.
            EXPECT_EQ(messages, std::vector<std::string>{gos_test::hostile::DEPTH_MESSAGE});
        }
    }
}

} // namespace
