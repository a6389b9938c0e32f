/*
 * Checks PropertyItem, which wraps the data section of one property. Its type is detected from
 * which child the section holds, and its sub-items mirror the section's object properties,
 * collection items or event args. setValue writes a live reflected property into the section and
 * rebuilds the items; setupProperty reads the section back into a live property. The fixture's
 * setUp helper first runs the same section through detail::setupPropertyFromSection, then checks
 * that both paths give the same value, result and messages. Properties come by name from reflected
 * views of a filled RoundTripConfig and of a ConfigHolder wrapping a SampleConfig, so assignments
 * to either object show through the views.
 */
#include "game_objects_serialization/prefab_format/property_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/detail/property_item.h"
#include "tests/common/message_capture.h"
#include "tests/common/round_trip_config.h"
#include "tests/common/section_text.h"

using Tarn::DataSectionPtr;
using Tarn::Kiln::DeseriralizeErrorHandler;
using Tarn::Kiln::PropertyItem;
using Type = Tarn::Kiln::PropertyItem::PropertyType;
using gos_test::parseSection;
using gos_test::renderSection;

namespace
{

/// Holds a SampleConfig as a nested object, so that a whole configuration is one property.
struct ConfigHolder
{
    // The only field, reflected as 'config', so holderProperty() sees the whole SampleConfig as
    // one object property.
    gos_test::SampleConfig config;
};

const lumo::StaticMetaObject<ConfigHolder>& configHolderMeta()
{
    // Built once on the first call and kept, so the type registration and every view share this
    // one meta object.
    static const lumo::StaticMetaObject<ConfigHolder> meta = []
    {
        lumo::StaticMetaObject<ConfigHolder> m("ConfigHolder");
        m.field("config", &ConfigHolder::config);
        return m;
    }();
    return meta;
}

/// Opens the protected operations, and counts the calls of the virtual value writers.
class ExposedItem : public PropertyItem
{
public:
    using PropertyItem::detectType;
    using PropertyItem::gatherCollectionItems;
    using PropertyItem::gatherEventProperties;
    using PropertyItem::gatherObjectSubProperties;
    using PropertyItem::initFromDataSection;
    using PropertyItem::PropertyItem;

    // Number of setObjectValue calls on this item itself.
    int objectWrites = 0;
    int collectionWrites = 0;

protected:
    // Counts the call, then defers to PropertyItem, so the writing itself is unchanged.
    void setObjectValue(const lumo::BoundProperty& property) override
    {
        ++objectWrites;
        PropertyItem::setObjectValue(property);
    }
    void setCollectionValue(const lumo::BoundProperty& property) override
    {
        ++collectionWrites;
        PropertyItem::setCollectionValue(property);
    }
};

class PropertyItemTest : public ::testing::Test
{
protected:
    // Looks a property of m_config up through its reflected view; the bound property reads and
    // writes m_config directly.
    lumo::BoundProperty property(const char* name) { return m_view.findPropertyByName(name); }
    lumo::BoundProperty holderProperty() { return m_holderView.findPropertyByName("config"); }

    /// setValue of the config's property `name` into a fresh "root" section; its XML text.
    std::string written(const char* name)
    {
        // A section with no children yet, named root as the expected texts show.
        DataSectionPtr section = gos_test::makeSection();
        PropertyItem(section).setValue(property(name));
        return renderSection(section);
    }

    /// Every property of the config but its methods, written as by setValue.
    std::string configText()
    {
        std::string text;
        for (const lumo::BoundProperty& each : m_view.properties())
        {
            // Methods are left out, so the text covers only the config's stored values.
            if (!each.isMethod())
            {
                text += written(each.name().c_str());
            }
        }
        return text;
    }

    /// The item made over `xml`, set up into the config's property `name`. Reading the section
    /// without the item is checked to leave the same value, result and messages on the way.
    bool setUp(const char* name, const std::string& xml, const DeseriralizeErrorHandler* handler = nullptr)
    {
        // Snapshot, so that the item path can start from the same config the direct path saw.
        const gos_test::RoundTripConfig before = m_config;
        const DataSectionPtr section = parseSection(xml);
        lumo::BoundProperty target = property(name);
        gos_test::MessageCapture capture;
        // The direct path runs first: the section is read into the property without building any
        // items.
        const bool direct = Tarn::Kiln::detail::setupPropertyFromSection(section, target);
        const std::vector<std::string> directMessages = capture.lines();
        // The whole config as text, so a change to any property, not just the target, shows up as
        // a difference.
        const std::string directValue = configText();
        capture.clear();
        // Restores the config before the item path; m_view points at m_config, so this assignment
        // is seen without rebuilding the view.
        m_config = before;
        // The item path builds the items from the section, then sets up the property with the
        // given handler.
        const bool result = PropertyItem(section).setupProperty(target, handler);
        EXPECT_EQ(direct, result) << xml;
        EXPECT_EQ(directValue, configText()) << xml;
        EXPECT_EQ(directMessages, capture.lines()) << xml;
        return result;
    }

    // Registers the round-trip config types for the fixture's lifetime.
    gos_test::RoundTripTypesRegistration m_types;
    // Registers ConfigHolder so that m_holderView can reflect it.
    lumo::ScopedTypeRegistration m_holderType{configHolderMeta()};
    gos_test::RoundTripConfig m_config = gos_test::makeFilledRoundTripConfig();
    // Holds a pointer to m_config, so assigning m_config, as setUp and the tests do, changes what
    // every bound property reads.
    lumo::ReflectedObject m_view{stel::Variant(&m_config)};
    ConfigHolder m_holder;
    // Holds a pointer to m_holder, so holderProperty() always reaches the live m_holder.config.
    lumo::ReflectedObject m_holderView{stel::Variant(&m_holder)};
};

// ---- type detection ---------------------------------------------------------------------------

TEST_F(PropertyItemTest, SectionChildren_DecideTypeAndSubItems)
{
    // subItems counts only the children that form items, which are item under collection, property
    // under object and args under event; strays such as x and other are not counted.
    struct Case
    {
        const char* xml;
        Type type;
        size_t subItems;
    };
    const Case cases[] = {
        {"<root/>", Type::Simple, 0},
        {"<root><name>a</name><isAsset>true</isAsset><readOnly>true</readOnly></root>", Type::Simple, 0},
        {"<root><collection><item/><item/><x/></collection></root>", Type::Collection, 2},
        {"<root><object><property/><other/><property/><property/></object></root>", Type::Object, 3},
        {"<root><event><args/><item/><args/></event></root>", Type::Event, 2},
        {"<root><method/></root>", Type::Method, 0},
        // The first present in the order value, object, collection, link, event, method wins.
        {"<root><object><property/></object><value>1</value></root>", Type::Simple, 0},
        {"<root><event><args/></event><link>x</link></root>", Type::Link, 0},
        {"<root><link/><collection><item/></collection></root>", Type::Collection, 1},
        {"<root><method/><event><args/></event></root>", Type::Event, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // The constructor alone detects the type and builds the sub-items.
        PropertyItem item(parseSection(c.xml));
        EXPECT_EQ(item.getType(), c.type);
        EXPECT_EQ(item.subItemsCount(), c.subItems);
    }
}

TEST_F(PropertyItemTest, NestedSections_BuildSubItemsRecursively)
{
    // Two levels down: a collection inside one property and an object inside the other, each built
    // into items of its own.
    PropertyItem item(parseSection(R"(<root><object>
        <property><name>a</name><collection><item><value>1</value></item><item><value>2</value></item></collection></property>
        <property><name>b</name><object><property><name>c</name><value>3</value></property></object></property>
    </object></root>)"));
    ASSERT_EQ(item.subItemsCount(), 2U);
    EXPECT_EQ(item.getSubItem(0)->getType(), Type::Collection);
    ASSERT_EQ(item.getSubItem(0)->subItemsCount(), 2U);
    // Items keep the section order, so index 1 of the collection is the item holding 2.
    EXPECT_EQ(item.getSubItem(0)->getSubItem(1)->getSimpleValue(), "2");
    EXPECT_EQ(item.getSubItem(1)->getType(), Type::Object);
    ASSERT_EQ(item.getSubItem(1)->subItemsCount(), 1U);
    EXPECT_EQ(item.getSubItem(1)->getSubItem(0)->getPropertyName(), "c");
}

TEST_F(PropertyItemTest, LiveValues_DecideType)
{
    // A null pointer to a link config is detected as Simple, not Link.
    Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>* noLink = nullptr;
    struct Case
    {
        const char* what;
        stel::Variant value;
        Type type;
    };
    // onChanged lives on SampleConfig and is reached through the holder's config property.
    const Case cases[] = {
        {"int", stel::Variant(5), Type::Simple},
        {"string", stel::Variant(std::string("x")), Type::Simple},
        {"uuid", stel::Variant(Tarn::Uuid()), Type::Simple},
        {"empty", stel::Variant(), Type::Simple},
        {"null link pointer", stel::Variant(noLink), Type::Simple},
        {"object", property("nested").get(), Type::Object},
        {"object held by value", stel::Variant(m_config.nested), Type::Object},
        {"collection", property("numbers").get(), Type::Collection},
        {"collection of objects", property("items").get(), Type::Collection},
        {"link", property("target").get(), Type::Link},
        {"event", lumo::ReflectedObject(holderProperty()).findPropertyByName("onChanged").get(), Type::Event},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExposedItem::detectType(c.value), c.type);
    }
}

// ---- setValue ---------------------------------------------------------------------------------

TEST_F(PropertyItemTest, SetValueOfPlainValues_WritesTheirText)
{
    // The filled config already holds the largest uint64, as the second check shows; the other
    // values are set here.
    m_config.int32 = 42;
    m_config.text = "a<b";
    m_config.mode = gos_test::SampleMode::On;
    EXPECT_EQ(written("int32"), "<root>\n  <value>42</value>\n</root>\n");
    EXPECT_EQ(written("uint64"), "<root>\n  <value>18446744073709551615</value>\n</root>\n");
    EXPECT_EQ(written("flag"), "<root>\n  <value>true</value>\n</root>\n");
    EXPECT_EQ(written("ratio"), "<root>\n  <value>0.1</value>\n</root>\n");
    // '<' in the text is written escaped as &lt;.
    EXPECT_EQ(written("text"), "<root>\n  <value>a&lt;b</value>\n</root>\n");
    EXPECT_EQ(written("id"), "<root>\n  <value>0f8fad5b-d9cb-469f-a165-70867728950e</value>\n</root>\n");
    // An enum is written as its number, so On gives 1.
    EXPECT_EQ(written("mode"), "<root>\n  <value>1</value>\n</root>\n");
    m_config.text.clear();
    // Empty text writes an empty value element, not a missing one.
    EXPECT_EQ(written("text"), "<root>\n  <value />\n</root>\n");
}

TEST_F(PropertyItemTest, SetValueOfNestedObject_WritesNamedSubProperties)
{
    // Four fields make four sub-items: count, label, the SampleVector offset written as a nested
    // object, and weights as a collection.
    m_config.nested = gos_test::SampleNested{7, "n", gos_test::SampleVector{1.5F, -2.0F, 0.0F}, {0.5F}};
    DataSectionPtr section = gos_test::makeSection();
    ExposedItem item(section);
    item.setValue(property("nested"));
    EXPECT_EQ(item.getType(), Type::Object);
    // One call on this item, although the value holds a nested object and a collection below it.
    EXPECT_EQ(item.objectWrites, 1);
    EXPECT_EQ(item.subItemsCount(), 4U);
    EXPECT_EQ(renderSection(section), R"(<root>
  <object>
    <property>
      <name>count</name>
      <value>7</value>
    </property>
    <property>
      <name>label</name>
      <value>n</value>
    </property>
    <property>
      <name>offset</name>
      <object>
        <property>
          <name>x</name>
          <value>1.5</value>
        </property>
        <property>
          <name>y</name>
          <value>-2</value>
        </property>
        <property>
          <name>z</name>
          <value>0</value>
        </property>
      </object>
    </property>
    <property>
      <name>weights</name>
      <collection>
        <item>
          <value>0.5</value>
        </item>
      </collection>
    </property>
  </object>
</root>
)");
}

TEST_F(PropertyItemTest, SetValueOfObject_SkipsMethodsAndNonSerializableAndMarksAssets)
{
    DataSectionPtr section = gos_test::makeSection();
    PropertyItem item(section);
    // Writes the whole of the holder's SampleConfig as one object.
    item.setValue(holderProperty());
    ASSERT_EQ(item.getType(), Type::Object);

    std::vector<std::string> names;
    std::vector<std::string> assets;
    for (size_t i = 0; i < item.subItemsCount(); ++i)
    {
        names.push_back(item.getSubItem(i)->getPropertyName());
        if (item.getSubItem(i)->isAsset())
        {
            assets.push_back(names.back());
        }
    }
    // The 25 serializable properties in declaration order; methods and properties not meant for
    // serializing do not appear.
    EXPECT_EQ(names,
              (std::vector<std::string>{"flag",      "tiny",     "utiny",    "small",   "usmall",  "number", "unumber",
                                        "big",       "ubig",     "ratio",    "precise", "text",    "id",     "mode",
                                        "assetPath", "iconPath", "internal", "nested",  "numbers", "items",  "ids",
                                        "onChanged", "limit",    "summary",  "enabled"}));
    // Only the two path properties carry isAsset.
    EXPECT_EQ(assets, (std::vector<std::string>{"assetPath", "iconPath"}));
    // "isAsset" is written only where it is true.
    EXPECT_EQ(renderSection(section).find("<isAsset>false"), std::string::npos);
    // The event keeps only its name.
    EXPECT_EQ(renderSection(item.getSubItem(21)->getRawData()), "<property>\n  <name>onChanged</name>\n</property>\n");
}

TEST_F(PropertyItemTest, SetValueOfCollections_WritesUnnamedItemsInOrder)
{
    m_config.numbers = {3, -1, 4};
    ExposedItem item(gos_test::makeSection());
    item.setValue(property("numbers"));
    EXPECT_EQ(item.getType(), Type::Collection);
    // One collection write for this item, however many elements it holds.
    EXPECT_EQ(item.collectionWrites, 1);
    EXPECT_EQ(renderSection(item.getRawData()), R"(<root>
  <collection>
    <item>
      <value>3</value>
    </item>
    <item>
      <value>-1</value>
    </item>
    <item>
      <value>4</value>
    </item>
  </collection>
</root>
)");

    // Elements that are objects are written as item entries, each holding an object.
    m_config.group.points = {gos_test::SampleVector{1.0F, 2.0F, 3.0F}};
    DataSectionPtr objects = gos_test::makeSection();
    PropertyItem(objects).setValue(property("group"));
    // openChild(1) is the group's second property, points, inside the written object.
    EXPECT_EQ(renderSection(objects->findChild("object")->openChild(1)), R"(<property>
  <name>points</name>
  <collection>
    <item>
      <object>
        <property>
          <name>x</name>
          <value>1</value>
        </property>
        <property>
          <name>y</name>
          <value>2</value>
        </property>
        <property>
          <name>z</name>
          <value>3</value>
        </property>
      </object>
    </item>
  </collection>
</property>
)");
}

TEST_F(PropertyItemTest, SetValueOfEmptyCollection_WritesEmptyCollectionThatClearsOnRead)
{
    // Without the empty "collection" child the section would read back as a plain value and
    // leave the elements a fresh object starts with.
    m_config.numbers.clear();
    EXPECT_EQ(written("numbers"), "<root>\n  <collection />\n</root>\n");

    DataSectionPtr section = gos_test::makeSection();
    PropertyItem(section).setValue(property("numbers"));
    // Filled again, so that reading the empty collection has something to clear.
    m_config.numbers = {1, 2};
    EXPECT_TRUE(setUp("numbers", renderSection(section)));
    EXPECT_TRUE(m_config.numbers.empty());
}

TEST_F(PropertyItemTest, SetValueOfLink_WritesTargetUuid)
{
    DataSectionPtr section = gos_test::makeSection();
    PropertyItem item(section);
    item.setValue(property("target"));
    EXPECT_EQ(item.getType(), Type::Link);
    EXPECT_EQ(renderSection(section), "<root>\n  <link>7c9e6679-7425-40de-944b-e07fc1f90ae7</link>\n</root>\n");
    EXPECT_EQ(item.getLinkValue(), "7c9e6679-7425-40de-944b-e07fc1f90ae7");
}

TEST_F(PropertyItemTest, SetValueOnFilledItem_ReplacesWhatItHeld)
{
    // Every kind a value can have: plain values of several types, a nested object, collections
    // of numbers and of objects, an object holding an empty collection, and a link. Each is
    // written over an item already holding each other one.
    const char* const kinds[] = {"int32", "text", "flag", "nested", "numbers", "items", "group", "target"};
    // Emptied, so that 'group' stands for an object holding an empty collection.
    m_config.group.points.clear();
    // Eight kinds give 64 pairs, including each kind written over itself.
    for (const char* filled : kinds)
    {
        for (const char* value : kinds)
        {
            SCOPED_TRACE(std::string(filled) + " then " + value);
            DataSectionPtr section = gos_test::makeSection();
            PropertyItem item(section);
            // The name and the asset flag set before the first write must survive both writes,
            // since the expected item sets them the same way.
            item.setPropertyName("p");
            item.setIsAsset(true);
            item.setValue(property(filled));
            item.setValue(property(value));

            DataSectionPtr fresh = gos_test::makeSection();
            PropertyItem expected(fresh);
            expected.setPropertyName("p");
            expected.setIsAsset(true);
            expected.setValue(property(value));
            EXPECT_EQ(renderSection(section), renderSection(fresh));
            EXPECT_EQ(item.getType(), expected.getType());
            EXPECT_EQ(item.subItemsCount(), expected.subItemsCount());
            // What is read back is the value written last, however often it is written.
            item.setValue(property(value));
            EXPECT_EQ(renderSection(section), renderSection(fresh));
            // An item rebuilt from the section finds as many sub-items as the written one holds,
            // so no leftovers of the first value remain in the section.
            EXPECT_EQ(PropertyItem(section).subItemsCount(), expected.subItemsCount());
        }
    }
}

TEST_F(PropertyItemTest, SetValueOfCollectionOnItsOwnItem_KeepsElementCount)
{
    // The editor's way: an item read from a file, the live collection applied to it again.
    DataSectionPtr section = gos_test::makeSection();
    // The filled config's numbers has three elements, as the count below shows.
    PropertyItem(section).setValue(property("numbers"));
    // Rendered and parsed again, so that the item starts from file text.
    PropertyItem item(parseSection(renderSection(section)));
    item.setValue(property("numbers"));
    // Applied twice to show that the elements are replaced, not appended: the count stays 3.
    item.setValue(property("numbers"));
    EXPECT_EQ(item.subItemsCount(), 3U);
    EXPECT_EQ(renderSection(item.getRawData()), renderSection(section));

    // A stale item holding a name, a value, a link and an object with an unrelated property.
    PropertyItem nested(parseSection("<root><name>nested</name><value>stale</value><link>x</link><object>"
                                     "<property><name>old</name><value>1</value></property></object></root>"));
    nested.setValue(property("nested"));
    DataSectionPtr fresh = gos_test::makeSection();
    PropertyItem(fresh).setValue(property("nested"));
    // '<root>' and its newline are 7 characters, so inserting at 7 puts the name line first: the
    // name is kept, while the value, link and old object all give way to the fresh object.
    EXPECT_EQ(renderSection(nested.getRawData()), renderSection(fresh).insert(7, "  <name>nested</name>\n"));
    EXPECT_EQ(nested.getType(), Type::Object);
}

TEST_F(PropertyItemTest, EditingSubItems_KeepsSectionAndItemsInStep)
{
    // The stray x element is not an item, so the collection reads as a, b, c, and index 1 is b.
    const std::string xml = "<root><name>n</name><collection><item><value>a</value></item><x/>"
                            "<item><value>b</value></item><item><value>c</value></item></collection></root>";
    // Joins the simple values of the direct sub-items, so 'abc' is the untouched list.
    const auto values = [](const PropertyItem& item)
    {
        std::string text;
        for (size_t index = 0; index < item.subItemsCount(); ++index)
        {
            text += item.getSubItem(index)->getSimpleValue();
        }
        return text;
    };
    // After each operation the items hold what a rebuilt item reads from the section.
    struct Case
    {
        const char* name;
        std::function<bool(PropertyItem&)> edit;
        const char* expected;
    };
    // Remove and move out of range return false and change nothing, which these cases turn into
    // true with '!'; inserting at the count, 3, appends.
    const Case cases[] = {
        {"remove first", [](PropertyItem& item) { return item.removeSubItem(0); }, "bc"},
        {"remove last", [](PropertyItem& item) { return item.removeSubItem(2); }, "ab"},
        {"remove beyond", [](PropertyItem& item) { return !item.removeSubItem(3); }, "abc"},
        {"move first to last", [](PropertyItem& item) { return item.moveSubItem(0, 2); }, "bca"},
        {"move last to first", [](PropertyItem& item) { return item.moveSubItem(2, 0); }, "cab"},
        {"move middle down", [](PropertyItem& item) { return item.moveSubItem(1, 2); }, "acb"},
        {"move in place", [](PropertyItem& item) { return item.moveSubItem(1, 1); }, "abc"},
        {"move beyond", [](PropertyItem& item) { return !item.moveSubItem(0, 3); }, "abc"},
        {"insert first",
         [](PropertyItem& item)
         {
             item.insertSubItem(0)->setSimpleValue("z");
             return true;
         },
         "zabc"},
        {"insert middle",
         [](PropertyItem& item)
         {
             item.insertSubItem(2)->setSimpleValue("z");
             return true;
         },
         "abzc"},
        {"insert last",
         [](PropertyItem& item)
         {
             item.insertSubItem(3)->setSimpleValue("z");
             return true;
         },
         "abcz"},
        {"clear",
         [](PropertyItem& item)
         {
             item.clearSubItems();
             return true;
         },
         ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        PropertyItem item(parseSection(xml));
        // Pointer to b's item, kept to check that edits move items rather than rebuild them.
        const PropertyItem* kept = item.getSubItem(1);
        EXPECT_TRUE(test.edit(item));
        EXPECT_EQ(values(item), test.expected);
        // Parsed afresh from the rendered section, this must agree with the edited items.
        const PropertyItem reread(parseSection(renderSection(item.getRawData())));
        EXPECT_EQ(values(reread), test.expected);
        EXPECT_EQ(reread.getType(), Type::Collection);
        // Items that stay are the same objects on the same sections.
        for (size_t index = 0; index < item.subItemsCount(); ++index)
        {
            // Wherever b's item still is, it is the same object and still holds b; after 'remove
            // first' it sits at index 0.
            if (item.getSubItem(index) == kept)
            {
                EXPECT_EQ(kept->getSimpleValue(), "b");
            }
        }
    }
}

TEST_F(PropertyItemTest, ValueSetters_ReplaceAnyValueKeepingNameAndAsset)
{
    // The item starts as an object, with a name and the asset flag.
    PropertyItem item(parseSection("<root><name>n</name><isAsset>true</isAsset><object><property><name>a</name>"
                                   "<value>1</value></property></object></root>"));
    // A simple value replaces the object, and the sub-items go with it.
    item.setSimpleValue("5");
    EXPECT_EQ(item.getType(), Type::Simple);
    EXPECT_EQ(item.subItemsCount(), 0U);
    EXPECT_EQ(renderSection(item.getRawData()),
              "<root>\n  <name>n</name>\n  <isAsset>true</isAsset>\n  <value>5</value>\n</root>\n");
    // A link replaces the value in turn, while the name and the asset flag stay untouched.
    item.setLinkValue("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    EXPECT_EQ(item.getType(), Type::Link);
    EXPECT_EQ(renderSection(item.getRawData()), "<root>\n  <name>n</name>\n  <isAsset>true</isAsset>\n"
                                                "  <link>7c9e6679-7425-40de-944b-e07fc1f90ae7</link>\n</root>\n");
    item.setSimpleValue("6");
    // Rebuilt from the section, the item reads as Simple, so the link element is gone.
    EXPECT_EQ(PropertyItem(item.getRawData()).getType(), Type::Simple);
    EXPECT_EQ(item.getSimpleValue(), "6");

    // An emptied collection stays a collection, even when its container was missing.
    PropertyItem collection(parseSection("<root><name>c</name></root>"));
    // Only the in-memory type is set here; the reread below finds Collection, so clearSubItems
    // wrote the empty container.
    collection.setType(Type::Collection);
    collection.clearSubItems();
    EXPECT_EQ(PropertyItem(collection.getRawData()).getType(), Type::Collection);
    PropertyItem plain(parseSection("<root><value>1</value></root>"));
    // On a plain value, clearSubItems leaves the section as it was.
    plain.clearSubItems();
    EXPECT_EQ(renderSection(plain.getRawData()), "<root>\n  <value>1</value>\n</root>\n");
}

// ---- setupProperty ----------------------------------------------------------------------------

TEST_F(PropertyItemTest, SetupPlainValues_ConvertTextOrLeaveValueUnchanged)
{
    struct Case
    {
        const char* property;
        const char* xml;
        std::function<bool(const gos_test::RoundTripConfig&)> holds;
    };
    // Text that does not fully convert, such as '12abc', leaves the value in place, here the
    // INT32_MIN the filled config holds; an empty value leaves ratio at 0.1F.
    const Case cases[] = {
        {"int32", "<root><value>-17</value></root>", [](const auto& c) { return c.int32 == -17; }},
        {"int32", "<root><value>12abc</value></root>", [](const auto& c) { return c.int32 == INT32_MIN; }},
        {"uint8", "<root><value>256</value></root>", [](const auto& c) { return c.uint8 == 255; }},
        {"uint8", "<root><value>-1</value></root>", [](const auto& c) { return c.uint8 == 255; }},
        {"int64", "<root><value>9223372036854775807</value></root>",
         [](const auto& c) { return c.int64 == INT64_MAX; }},
        {"precise", "<root><value>2.5e-3</value></root>", [](const auto& c) { return c.precise == 2.5e-3; }},
        {"ratio", "<root><value/></root>", [](const auto& c) { return c.ratio == 0.1F; }},
        {"flag", "<root><value>false</value></root>", [](const auto& c) { return !c.flag; }},
        {"flag", "<root><value>yes</value></root>", [](const auto& c) { return c.flag; }},
        {"text", "<root/>", [](const auto& c) { return c.text.empty(); }},
        {"id", "<root><value>not-a-uuid</value></root>",
         [](const auto& c) { return c.id == Tarn::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e"); }},
        {"mode", "<root><value>1</value></root>", [](const auto& c) { return c.mode == gos_test::SampleMode::On; }},
        // A plain value written over an object does not convert: the object stays.
        {"nested", "<root><value>3</value></root>", [](const auto& c) { return c.nested.count == 7; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.property) + " " + c.xml);
        // Each case starts from the same filled config, so no check sees an earlier case's result.
        m_config = gos_test::makeFilledRoundTripConfig();
        EXPECT_TRUE(setUp(c.property, c.xml));
        EXPECT_TRUE(c.holds(m_config));
    }
}

TEST_F(PropertyItemTest, SetupPlainValuesInPieces_ConvertTheJoinedTextAndReportIt)
{
    // Values in pieces (text beside CDATA) and with white space around them, plain and as elements,
    // one element that does not convert: read from the section as it stands and through the items.
    const std::string xml = "<root><collection><item><value>3<![CDATA[4]]></value></item>"
                            "<item><value>x<![CDATA[y]]></value></item><item><value>\n5\t</value></item>"
                            "<item><value>1<![CDATA[.5]]></value></item></collection></root>";
    // Only the two elements that fail are reported, each named by its index in the collection.
    const std::vector<std::string> expected = {
        "4||Value 'xy' of 'numbers[1]' does not convert to int; the property keeps its value",
        "4||Value '1.5' of 'numbers[3]' does not convert to int; the property keeps its value"};
    // Both ways of reading must give the same values and the same messages.
    for (const bool throughItems : {false, true})
    {
        SCOPED_TRACE(throughItems);
        // A single old element; the four elements read replace it.
        m_config.numbers = {9};
        lumo::BoundProperty numbers = property("numbers");
        gos_test::MessageCapture capture;
        const bool result = throughItems
                                ? PropertyItem(parseSection(xml)).setupProperty(numbers, nullptr)
                                : Tarn::Kiln::detail::setupPropertyFromSection(parseSection(xml), numbers);
        EXPECT_TRUE(result);
        // An element that does not convert stays, with its default value.
        EXPECT_EQ(m_config.numbers, (std::vector<int>{34, 0, 5, 0}));
        EXPECT_EQ(capture.lines(), expected);
    }
    m_config.int32 = 1;
    EXPECT_TRUE(setUp("int32", "<root><value> -1<![CDATA[2]]> </value></root>"));
    // The spaces around ' -1' and '2' are trimmed for the number, giving -12.
    EXPECT_EQ(m_config.int32, -12);
    EXPECT_TRUE(setUp("text", "<root><value> a<![CDATA[<b>]]> </value></root>"));
    // Text keeps its spaces and its CDATA content as they stand, giving ' a<b> '.
    EXPECT_EQ(m_config.text, " a<b> ");
}

TEST_F(PropertyItemTest, SetupPlainValue_SetterThatThrowsOnBadText_LeavesValueAndDoesNotThrow)
{
    // enabled and summary live on the holder's SampleConfig.
    lumo::ReflectedObject config(holderProperty());
    lumo::BoundProperty enabled = config.findPropertyByName("enabled");
    EXPECT_TRUE(PropertyItem(parseSection("<root><value>true</value></root>")).setupProperty(enabled, nullptr));
    EXPECT_TRUE(m_holder.config.enabled());
    // 'maybe' is no bool: no exception leaves the call, and enabled stays true.
    EXPECT_NO_THROW(PropertyItem(parseSection("<root><value>maybe</value></root>")).setupProperty(enabled, nullptr));
    EXPECT_TRUE(m_holder.config.enabled());

    // A read-only property is left as it is; that is no failure.
    lumo::BoundProperty summary = config.findPropertyByName("summary");
    // Returns true, though nothing is written.
    EXPECT_TRUE(PropertyItem(parseSection("<root><value>x</value></root>")).setupProperty(summary, nullptr));
}

TEST_F(PropertyItemTest, SetupObject_SetsKnownNamesAndReportsMissingOnes)
{
    const std::string xml = R"(<root><object>
        <property><name>x</name><value>2.5</value></property>
        <property><name>w</name><value>1</value></property>
        <property><name>z</name><value>-1</value></property>
    </object></root>)";
    std::vector<std::string> reports;
    // The handler's first member is the context put in front of each report.
    DeseriralizeErrorHandler handler{"prefabs/crate.prefab", nullptr,
                                     [&](const std::string& text) { reports.push_back(text); }};
    lumo::BoundProperty offset = lumo::ReflectedObject(property("nested")).findPropertyByName("offset");

    // False because w is no field of SampleVector; x and z are still set, and y keeps the -2 it
    // held.
    EXPECT_FALSE(PropertyItem(parseSection(xml)).setupProperty(offset, &handler));
    EXPECT_EQ(m_config.nested.offset, (gos_test::SampleVector{2.5F, -2.0F, -1.0F}));
    EXPECT_EQ(reports, (std::vector<std::string>{"prefabs/crate.prefab. Property 'w' is presented in the config but "
                                                 "missed in the 'gos_test::SampleVector'"}));

    m_config.nested.offset = gos_test::SampleVector{};
    // Without a handler the result is the same and nothing is reported; y keeps the 0 just
    // assigned.
    EXPECT_FALSE(PropertyItem(parseSection(xml)).setupProperty(offset, nullptr));
    EXPECT_EQ(m_config.nested.offset, (gos_test::SampleVector{2.5F, 0.0F, -1.0F}));
    EXPECT_EQ(reports.size(), 1U);

    DeseriralizeErrorHandler silent{"ctx", nullptr, nullptr};
    // A handler whose callback is empty makes the call throw std::bad_function_call, which an
    // empty std::function raises when it is invoked.
    EXPECT_THROW(PropertyItem(parseSection(xml)).setupProperty(offset, &silent), std::bad_function_call);
}

TEST_F(PropertyItemTest, SetupObject_NestedLevelsNeverReport)
{
    std::vector<std::string> reports;
    DeseriralizeErrorHandler handler{"ctx", nullptr, [&](const std::string& text) { reports.push_back(text); }};
    // 'missing' sits one level down, inside offset: it is skipped without a report, the result
    // stays true and the other fields are set.
    EXPECT_TRUE(setUp("nested", R"(<root><object>
        <property><name>offset</name><object><property><name>missing</name><value>1</value></property>
            <property><name>y</name><value>8</value></property></object></property>
        <property><name>count</name><value>3</value></property>
    </object></root>)",
                      &handler));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(m_config.nested.offset.y, 8.0F);
    EXPECT_EQ(m_config.nested.count, 3);
}

TEST_F(PropertyItemTest, SetupCollection_RebuildsElementsAndDropsThoseThatCannotBeSetUp)
{
    // Four old elements, which the section's two replace entirely.
    m_config.numbers = {9, 9, 9, 9};
    EXPECT_TRUE(setUp("numbers", "<root><collection><item><value>1</value></item><item><value>2</value></item>"
                                 "</collection></root>"));
    EXPECT_EQ(m_config.numbers, (std::vector<int>{1, 2}));

    // The second element names only 'nope', no field of SampleNested, so it is dropped and two
    // elements remain.
    EXPECT_TRUE(setUp("items", R"(<root><collection>
        <item><object><property><name>count</name><value>1</value></property></object></item>
        <item><object><property><name>nope</name><value>2</value></property></object></item>
        <item><object><property><name>count</name><value>3</value></property>
                      <property><name>label</name><value>third</value></property></object></item>
    </collection></root>)"));
    ASSERT_EQ(m_config.items.size(), 2U);
    // Fields the section leaves out take the element type's defaults, not values from the old
    // elements.
    EXPECT_EQ(m_config.items[0], (gos_test::SampleNested{1, "", {}, {}}));
    EXPECT_EQ(m_config.items[1], (gos_test::SampleNested{3, "third", {}, {}}));

    // An object inside a collection inside an object.
    EXPECT_TRUE(setUp("group", R"(<root><object><property><name>points</name><collection>
        <item><object><property><name>z</name><value>5</value></property></object></item>
    </collection></property></object></root>)"));
    // x and y, which are not given, are 0; z is 5.
    EXPECT_EQ(m_config.group.points, (std::vector<gos_test::SampleVector>{{0.0F, 0.0F, 5.0F}}));
}

TEST_F(PropertyItemTest, SetupLink_ParsesTargetUuidAndKeepsTheLinkItself)
{
    // A resolved game object set before reading.
    const Tarn::Kiln::GameObject resolved(1, 2, 3);
    m_config.target.setGameObject(resolved);
    // Only the uuid is replaced; the resolved game object stays.
    EXPECT_TRUE(setUp("target", "<root><link>5fc03087-d265-11e7-b8c6-83e29cd24f4c</link></root>"));
    EXPECT_EQ(m_config.target.getUuid(), Tarn::Uuid::parse("5fc03087-d265-11e7-b8c6-83e29cd24f4c"));
    EXPECT_EQ(m_config.target.getGameObject(), resolved);

    // Text that is no uuid leaves the previous uuid.
    EXPECT_TRUE(setUp("target", "<root><link>garbage</link></root>"));
    EXPECT_EQ(m_config.target.getUuid(), Tarn::Uuid::parse("5fc03087-d265-11e7-b8c6-83e29cd24f4c"));
}

TEST_F(PropertyItemTest, SetupEventAndMethod_DoNothing)
{
    const gos_test::RoundTripConfig before = m_config;
    // An event or method section on an int property returns true and leaves the int as it was.
    EXPECT_TRUE(setUp("int32", "<root><event><args><value>5</value></args></event></root>"));
    EXPECT_TRUE(setUp("int32", "<root><method>5</method></root>"));
    EXPECT_EQ(m_config.int32, before.int32);
}

// ---- structure --------------------------------------------------------------------------------

TEST_F(PropertyItemTest, AddSubItem_AppendsToContainerOfObjectsAndCollectionsOnly)
{
    PropertyItem collection(
        parseSection("<root><name>c</name><collection><item><value>1</value></item></collection></root>"));
    // The appended element starts as a Simple item with an empty item section.
    PropertyItem* element = collection.addSubItem();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getType(), Type::Simple);
    EXPECT_EQ(collection.subItemsCount(), 2U);
    EXPECT_EQ(collection.getSubItem(1), element);

    PropertyItem object(parseSection("<root><value/></root>"));
    // setType makes it an object in memory only, so addSubItem creates the object container beside
    // the existing value.
    object.setType(Type::Object);
    ASSERT_NE(object.addSubItem(), nullptr);
    EXPECT_EQ(renderSection(object.getRawData()),
              "<root>\n  <value />\n  <object>\n    <property />\n  </object>\n</root>\n");
    EXPECT_EQ(
        renderSection(collection.getRawData()),
        "<root>\n  <name>c</name>\n  <collection>\n    <item>\n      <value>1</value>\n    </item>\n    <item />\n"
        "  </collection>\n</root>\n");

    // Plain values, links, events and methods take no new sub-item: the call returns null and the
    // section is untouched.
    for (const char* xml :
         {"<root/>", "<root><link>x</link></root>", "<root><event><args/></event></root>", "<root><method/></root>"})
    {
        SCOPED_TRACE(xml);
        PropertyItem item(parseSection(xml));
        const std::string before = renderSection(item.getRawData());
        EXPECT_EQ(item.addSubItem(), nullptr);
        EXPECT_EQ(renderSection(item.getRawData()), before);
    }
}

TEST_F(PropertyItemTest, RemovePropertyAndClear_ChangeItemsAsDocumented)
{
    const std::string xml = "<root><name>n</name><collection><item><value>a</value></item><item><value>b</value></item>"
                            "<item><value>c</value></item></collection></root>";
    PropertyItem item(parseSection(xml));
    const std::string before = renderSection(item.getRawData());
    // removeProperty drops the item from the list only; the section still holds b, as the
    // unchanged rendering shows.
    item.removeProperty(1);
    ASSERT_EQ(item.subItemsCount(), 2U);
    EXPECT_EQ(item.getSubItem(0)->getSimpleValue(), "a");
    EXPECT_EQ(item.getSubItem(1)->getSimpleValue(), "c");
    EXPECT_EQ(renderSection(item.getRawData()), before);

    // clear empties both the items and the section, yet the in-memory type stays Collection.
    item.clear();
    EXPECT_EQ(item.subItemsCount(), 0U);
    EXPECT_EQ(item.getType(), Type::Collection);
    EXPECT_EQ(renderSection(item.getRawData()), "<root />\n");
}

TEST_F(PropertyItemTest, CopyTo_ReplacesTargetWithDeepCopyAndRebuildsIt)
{
    DataSectionPtr source =
        parseSection("<root><name>o</name><object><property><name>a</name><value>1</value></property>"
                     "<property><name>b</name><value>2</value></property></object></root>");
    PropertyItem item(source);
    // The target starts with a link and a value that the copy must remove.
    PropertyItem target(parseSection("<other><link>x</link><value>old</value></other>"));
    item.copyTo(target);
    EXPECT_EQ(target.getType(), Type::Object);
    EXPECT_EQ(target.subItemsCount(), 2U);
    // The contents match the source, while the target keeps its own section name, other.
    EXPECT_EQ(target.getRawData()->compare(source), 0);
    EXPECT_EQ(target.getRawData()->sectionName(), "other");

    // The copy is deep: changing it leaves the source alone.
    target.getSubItem(0)->getRawData()->writeString("value", "changed");
    EXPECT_EQ(item.getSubItem(0)->getSimpleValue(), "1");
}

TEST_F(PropertyItemTest, CopyTo_SelfOrAncestor_KeepsTreesConsistent)
{
    DataSectionPtr section = parseSection("<root><object><property><name>a</name><collection><item><value>1</value>"
                                          "</item></collection></property></object></root>");
    PropertyItem item(section);
    // Copying onto itself keeps the object with its one sub-item.
    item.copyTo(item);
    EXPECT_EQ(item.getType(), Type::Object);
    EXPECT_EQ(item.subItemsCount(), 1U);

    // Copying a sub-item over its parent destroys the sub-item along the way.
    item.getSubItem(0)->copyTo(item);
    // The section now holds property a's contents: its name and its one-item collection.
    EXPECT_EQ(item.getType(), Type::Collection);
    ASSERT_EQ(item.subItemsCount(), 1U);
    EXPECT_EQ(renderSection(section),
              "<root>\n  <name>a</name>\n  <collection>\n    <item>\n      <value>1</value>\n    </item>\n"
              "  </collection>\n</root>\n");
}

TEST_F(PropertyItemTest, InitFromDataSectionAndGathers_AppendToHeldSubItems)
{
    ExposedItem item(parseSection("<root><object><property/><property/></object><collection><item/></collection>"
                                  "<event><args/></event></root>"));
    // Built from the object's two properties only, since the object wins over the collection and
    // the event.
    ASSERT_EQ(item.subItemsCount(), 2U);
    // Appends a second set without clearing, so 2 becomes 4.
    item.initFromDataSection();
    EXPECT_EQ(item.subItemsCount(), 4U);
    item.gatherCollectionItems();
    item.gatherEventProperties();
    item.gatherObjectSubProperties();
    // The gathers append 1 collection item, 1 event arg and 2 object properties, so 4 + 1 + 1 + 2
    // = 8, while the type stays Object.
    EXPECT_EQ(item.subItemsCount(), 8U);
    EXPECT_EQ(item.getType(), Type::Object);
}

TEST_F(PropertyItemTest, TypeAccessors_TouchOnlyTheInMemoryType)
{
    PropertyItem item(parseSection("<root><object><property/></object></root>"));
    // ItemType is set in memory, though the section holds an object.
    item.setType(Type::ItemType);
    EXPECT_EQ(item.getType(), Type::ItemType);
    item.getRawData()->delChild("object");
    item.getRawData()->writeString("link", "x");
    // Changing the section does not touch the stored type.
    EXPECT_EQ(item.getType(), Type::ItemType);
    item.reDetectType();
    EXPECT_EQ(item.getType(), Type::Link);
    // reDetectType changes the type only; the one sub-item built from the deleted object remains.
    EXPECT_EQ(item.subItemsCount(), 1U);
}

TEST_F(PropertyItemTest, TagAccessors_ReadAndWriteTheirTags)
{
    DataSectionPtr section = gos_test::makeSection();
    PropertyItem item(section);
    // A fresh section reads as no name, no asset and not read-only.
    EXPECT_EQ(item.getPropertyName(), "");
    EXPECT_FALSE(item.isAsset());
    EXPECT_FALSE(item.getAccess());

    item.setPropertyName("speed");
    item.setPropertyType("float");
    item.setAssetType("model");
    item.setIsAsset(true);
    item.setAccess(true);
    EXPECT_EQ(renderSection(section), R"(<root>
  <name>speed</name>
  <propertyType>float</propertyType>
  <assetType>model</assetType>
  <isAsset>true</isAsset>
  <readOnly>true</readOnly>
</root>
)");
    EXPECT_EQ(item.getPropertyName(), "speed");
    EXPECT_EQ(item.getPropertyType(), "float");
    EXPECT_EQ(item.getAssetType(), "model");
    EXPECT_TRUE(item.isAsset());
    EXPECT_TRUE(item.getAccess());

    item.setIsAsset(false);
    item.setAccess(false);
    EXPECT_FALSE(item.isAsset());
    // Unsetting the asset flag removes its tag, while readOnly is kept as 'false'.
    EXPECT_EQ(section->findChild("isAsset"), nullptr);
    EXPECT_EQ(section->readString("readOnly"), "false");

    // The value getters read the section directly, so text written behind the item's back is
    // returned.
    section->writeString("value", "v");
    section->writeString("link", "l");
    EXPECT_EQ(item.getSimpleValue(), "v");
    EXPECT_EQ(item.getLinkValue(), "l");
}

TEST_F(PropertyItemTest, PropertyIsAsset_OnlyForPathAnnotations)
{
    // Every name in the list is looked up on SampleConfig; modelPath, checked after the loop, is
    // on the round-trip config.
    lumo::ReflectedObject config(holderProperty());
    for (const auto& [name, asset] : std::vector<std::pair<const char*, bool>>{{"assetPath", true},
                                                                               {"iconPath", true},
                                                                               {"text", false},
                                                                               {"id", false},
                                                                               {"internal", false},
                                                                               {"hidden", false}})
    {
        SCOPED_TRACE(name);
        // Only path properties count as assets; text, id, internal and hidden do not.
        EXPECT_EQ(Tarn::Kiln::propertyIsAsset(config.findPropertyByName(name)), asset);
    }
    EXPECT_TRUE(Tarn::Kiln::propertyIsAsset(property("modelPath")));
}

// ---- bad input --------------------------------------------------------------------------------

TEST_F(PropertyItemTest, DeeplyNestedSection_IsReadToDepthLimitWithOneError)
{
    gos_test::MessageCapture capture;
    // 100000 nested property levels, far beyond the limit.
    DataSectionPtr section = parseSection(gos_test::deeplyNestedPropertyXml(100000));
    ASSERT_TRUE(section);
    PropertyItem item(section);

    size_t depth = 0;
    // Counts the levels by following the first sub-item until one has none.
    for (const PropertyItem* level = &item; level->subItemsCount() != 0; level = level->getSubItem(0))
    {
        ++depth;
    }
    // The item tree stops at MAX_NESTING_DEPTH levels, and the single message gives the limit as
    // 128.
    EXPECT_EQ(depth, PropertyItem::MAX_NESTING_DEPTH);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Property sections nested deeper than 128 levels are "
                                                         "not read; their sub-properties are skipped"}));

    // Setting it up and copying it stay within the limit as well; so does reading it directly, with
    // the same single error.
    lumo::BoundProperty nested = property("nested");
    // Setting up from the cut tree fails, and so does the direct read, which logs the same one
    // message.
    EXPECT_FALSE(item.setupProperty(nested, nullptr));
    capture.clear();
    EXPECT_FALSE(Tarn::Kiln::detail::setupPropertyFromSection(section, nested));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"5||Property sections nested deeper than 128 levels are "
                                                         "not read; their sub-properties are skipped"}));
    PropertyItem copy(gos_test::makeSection());
    // A sub-item two levels down still copies, with a nested object at its top.
    item.getSubItem(0)->getSubItem(0)->copyTo(copy);
    EXPECT_EQ(copy.getType(), Type::Object);
}

} // namespace
