/*
 * Checks how VsePropertyItem turns an event signature into numbered "arg#N" argument sub-items,
 * how it writes those and other sub-items into its data section, and how setValue fills sub-items
 * from a reflected property held in a dynamic bag. Each test builds an item on a fresh section
 * from makeSection, drives it, then compares the sub-items and the section rendered as XML.
 * Several tests read a second item back from the written section to check that the data survives
 * the round trip.
 */
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_objects_serialization/detail/xml_serialize_components_items.h"
#include "tests/common/catalogue_types.h"
#include "tests/common/section_text.h"

namespace gos_test
{
namespace
{

using SerializeXML::VsePropertyItem;
using Type = Tarn::Kiln::PropertyItem::PropertyType;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/// "name=type" per sub-item.
std::vector<std::string> arguments(const VsePropertyItem& item)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < item.subItemsCount(); ++i)
    {
        result.push_back(item.getSubItem(i)->getPropertyName() + "=" + item.getSubItem(i)->getPropertyType());
    }
    return result;
}

// One signature text and the "name=type" strings expected from it, in order; an empty list also
// means the section must stay empty.
struct SignatureCase
{
    std::string text;
    std::vector<std::string> arguments;
};

TEST(VsePropertyItem, ParseEventSignature_TableOfTexts)
{
    // The rows show the text between the first "(" and the last ")" split at every comma, with
    // empty pieces dropped, spaces kept, inner parentheses removed and quotes given no special
    // meaning. For example, "(a,,b)" gives two arguments numbered 0 and 1, not 0 and 2.
    const std::vector<SignatureCase> cases = {
        {"std::function<void (int, float)>", {"arg#0=int", "arg#1= float"}},
        {"std::function<void (std::string)>", {"arg#0=std::string"}},
        {"std::function<void ()>", {}},
        {"std::function<void>", {}},
        {"std::function<void (,,)>", {}},
        {"std::function<void (a,,b)>", {"arg#0=a", "arg#1=b"}},
        {"std::function<void (a,)>", {"arg#0=a"}},
        // Nested parentheses are flattened, and the list runs to the last ")".
        {"std::function<void (std::function<void (int)>, float)>", {"arg#0=std::function<void int>", "arg#1= float"}},
        {"std::function<void (int)> (x)", {"arg#0=int> x"}},
        {"std::function<void (\"a,b\", c)>", {"arg#0=\"a", "arg#1=b\"", "arg#2= c"}},
        {"void (int)", {"arg#0=int"}},
    };
    for (const SignatureCase& c : cases)
    {
        // A fresh section for each row, so numbering starts again at arg#0 and no row sees an
        // earlier row's arguments.
        VsePropertyItem item(makeSection());
        item.parseEventSignature(c.text);
        EXPECT_THAT(arguments(item), ElementsAreArray(c.arguments)) << c.text;
        // With no argument, the parser must leave the section untouched, without even an empty
        // event element.
        if (c.arguments.empty())
        {
            EXPECT_EQ(renderSection(item.getRawData()), "<root />\n") << c.text;
        }
    }
}

/// The argument types of an event item, in order.
std::vector<std::string> argumentTypes(const VsePropertyItem& item)
{
    std::vector<std::string> types;
    for (size_t index = 0; index < item.subItemsCount(); ++index)
    {
        types.push_back(item.getSubItem(index)->getPropertyType());
    }
    return types;
}

// The parser matched signatures with the standard library's regular expressions, whose matcher
// recurses once per character: a signature of some ten thousand characters overflowed the stack.
// It now scans the text once; the line cases pin the rule the patterns had (the list ends at the
// line's last ")", and a "(" without a ")" on its line starts no list).
TEST(VsePropertyItem, ParseEventSignature_LongTextsParseWithoutRecursionAndLinesBoundTheList)
{
    // Six times the length that overflowed the stack, so a recursive matcher would fail here
    // again.
    const std::string longType(60000, 'a');
    // In row order: one argument as long as the text; no closing ")", so no list; the 30000 "("
    // and ")" around "int, float" removed; a "\n" inside the list discards it; and "\r" also ends
    // a line. In the last row the line "x)" holds no list, the list comes from "(a, b)", and "(c)"
    // on the next line adds nothing.
    const std::vector<SignatureCase> cases = {
        {"std::function<void (" + longType + ")>", {longType}},
        {"std::function<void (" + longType, {}},
        {std::string(30000, '(') + "int, float" + std::string(30000, ')'), {"int", " float"}},
        {"std::function<void (a\n, b)>", {}},
        {"x)\r(a, b)\n(c)", {"a", " b"}},
    };
    // One name for each row of `cases`, matched by index, so a row added to one array must also be
    // added to the other.
    const char* const names[] = {"one long argument", "an opening parenthesis never closed",
                                 "thousands of nested parentheses", "a list broken by a line end",
                                 "a list on a later line"};
    for (size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(names[index]);
        // The item starts on a "property" section with an "event" child already opened, unlike the
        // first test, which starts from a bare makeSection().
        const Tarn::DataSectionPtr section = makeSection("property");
        section->openSection("event", true);
        VsePropertyItem item(section);
        item.parseEventSignature(cases[index].text);
        EXPECT_EQ(argumentTypes(item), cases[index].arguments);
    }
}

TEST(VsePropertyItem, EventArguments_NumberOnAcrossSignaturesAndReadBack)
{
    // One item parses two signatures with an empty addEventArgument between them. The empty
    // argument adds nothing and the numbering goes on, so "c" becomes arg#2 after arg#0 and arg#1
    // from "(a,,b)".
    VsePropertyItem item(makeSection());
    item.parseEventSignature("std::function<void (a,,b)>");
    item.addEventArgument("");
    item.parseEventSignature("std::function<void (c)>");
    EXPECT_THAT(arguments(item), ElementsAre("arg#0=a", "arg#1=b", "arg#2=c"));
    // Each argument is an <args> element under a single <event>, holding its name and its type.
    EXPECT_EQ(renderSection(item.getRawData()), R"(<root>
  <event>
    <args>
      <name>arg#0</name>
      <propertyType>a</propertyType>
    </args>
    <args>
      <name>arg#1</name>
      <propertyType>b</propertyType>
    </args>
    <args>
      <name>arg#2</name>
      <propertyType>c</propertyType>
    </args>
  </event>
</root>
)");
    // Read back from the written section alone, the item recognises the Event type and the same
    // three arguments.
    const VsePropertyItem read(item.getRawData());
    EXPECT_EQ(read.getType(), Type::Event);
    EXPECT_THAT(arguments(read), ElementsAre("arg#0=a", "arg#1=b", "arg#2=c"));
}

TEST(VsePropertyItem, AddSubItem_DependsOnTheType)
{
    VsePropertyItem item(makeSection());
    // With the type the item was built with, and below with Event, addSubItem returns null and
    // writes nothing; sub-items are taken under Object and Collection.
    EXPECT_EQ(item.addSubItem(false), nullptr);
    item.setType(Type::Event);
    EXPECT_EQ(item.addSubItem(true), nullptr);
    EXPECT_EQ(renderSection(item.getRawData()), "<root />\n");

    item.setType(Type::Object);
    // Changing the type keeps earlier sub-items: the object's "a" stays in the section and in the
    // count of 3, beside the collection's "b" and "c".
    item.addSubItem(true)->setPropertyName("a");
    item.setType(Type::Collection);
    // For a collection the flag picks the element: false writes an <item>, true an <item_type>.
    item.addSubItem(false)->setPropertyName("b");
    item.addSubItem(true)->setPropertyName("c");
    EXPECT_EQ(item.subItemsCount(), 3u);
    EXPECT_EQ(renderSection(item.getRawData()), R"(<root>
  <object>
    <property>
      <name>a</name>
    </property>
  </object>
  <collection>
    <item>
      <name>b</name>
    </item>
    <item_type>
      <name>c</name>
    </item_type>
  </collection>
</root>
)");
}

/// A fixture with the catalogue types registered and a configuration viewed through reflection.
class VsePropertyItemValueTest : public ::testing::Test
{
protected:
    /// The property `name` of the bag `m_bag`, which holds `value` under that name.
    template <class T>
    lumo::BoundProperty hold(const std::string& name, T value)
    {
        // Adds the value to the bag under `name`, then views the bag through reflection to find
        // that property again, so each test gets the property as the reflection layer binds it.
        m_bag->addProperty(name, std::move(value));
        return lumo::ReflectedObject(stel::Variant(m_bag)).findPropertyByName(name);
    }

    // Declared before m_bag, so the catalogue types are registered before the bag is made, and
    // they stay registered for the whole test.
    CatalogueTypesRegistration m_types;
    std::shared_ptr<lumo::DynamicObject> m_bag = std::make_shared<lumo::DynamicObject>();
};

TEST_F(VsePropertyItemValueTest, EmptyCollection_GetsElementTypeFromATemporaryElement)
{
    const lumo::BoundProperty items = hold("items", std::vector<SampleNested>());
    VsePropertyItem item(makeSection());
    // setValue describes the element type through a temporary element: one item_type sub-item
    // holding default values. The collection in the bag still has no element afterwards.
    item.setValue(items);

    EXPECT_EQ(item.getType(), Type::Collection);
    EXPECT_EQ(lumo::ReflectedObject(items).propertyCount(), 0u);
    ASSERT_EQ(item.subItemsCount(), 1u);
    // The type name with "::" turned into "_" becomes the sub-item's name.
    EXPECT_EQ(item.getSubItem(0)->getPropertyName(), "gos_test_SampleNested");
    EXPECT_EQ(renderSection(item.getRawData()), R"(<root>
  <collection>
    <item_type>
      <name>gos_test_SampleNested</name>
      <propertyType>gos_test::SampleNested</propertyType>
      <object>
        <property>
          <name>count</name>
          <propertyType>int</propertyType>
          <value>0</value>
        </property>
        <property>
          <name>label</name>
          <propertyType>std::string</propertyType>
          <value />
        </property>
        <property>
          <name>offset</name>
          <propertyType>gos_test::SampleVector</propertyType>
          <object>
            <property>
              <name>x</name>
              <propertyType>float</propertyType>
              <value>0</value>
            </property>
            <property>
              <name>y</name>
              <propertyType>float</propertyType>
              <value>0</value>
            </property>
            <property>
              <name>z</name>
              <propertyType>float</propertyType>
              <value>0</value>
            </property>
          </object>
        </property>
        <property>
          <name>weights</name>
          <propertyType>std::vector&lt;float&gt;</propertyType>
          <collection>
            <item_type>
              <name>float</name>
              <propertyType>float</propertyType>
              <value>0</value>
            </item_type>
          </collection>
        </property>
      </object>
    </item_type>
  </collection>
</root>
)");
}

TEST_F(VsePropertyItemValueTest, Collection_ElementTypeComesFirstWhileWrittenAndLastWhenRead)
{
    const Tarn::Uuid uuid = CatalogueConvoyComponent::leaderUuid();
    // Two outer elements, the second empty, of an element type that is itself a collection.
    const lumo::BoundProperty groups = hold("groups", std::vector<std::vector<Tarn::Uuid>>{{uuid}, {}});
    VsePropertyItem written(makeSection());
    written.setValue(groups);

    // As written, the element type entry comes first at index 0, followed by one sub-item per
    // element, 3 in all.
    ASSERT_EQ(written.subItemsCount(), 3u);
    EXPECT_EQ(written.getSubItem(0)->getPropertyName(), "std_vector<Uuid>");
    EXPECT_EQ(written.getSubItem(0)->getPropertyType(), "std::vector<Tarn::Uuid>");
    EXPECT_EQ(written.getSubItem(1)->getPropertyType(), "std::vector<Tarn::Uuid>");
    // The inner element type keeps a name without "::" as it is.
    EXPECT_EQ(written.getSubItem(0)->getSubItem(0)->getPropertyName(), "Uuid");
    // Inside the first element, sub-item 0 is again the element type, so the uuid sits at index 1.
    EXPECT_EQ(written.getSubItem(0)->getSubItem(1)->getSimpleValue(), uuid.toString());
    // Writing leaves the held collection as it was, with 2 elements.
    EXPECT_EQ(lumo::ReflectedObject(groups).propertyCount(), 2u);

    // Read back from the section, the same 3 sub-items come in another order: the two elements
    // first and the element type last.
    const VsePropertyItem read(written.getRawData());
    ASSERT_EQ(read.subItemsCount(), 3u);
    EXPECT_EQ(read.getSubItem(0)->getType(), Type::Collection);
    EXPECT_EQ(read.getSubItem(1)->getType(), Type::Collection);
    EXPECT_EQ(read.getSubItem(2)->getType(), Type::ItemType);
    EXPECT_EQ(read.getSubItem(2)->getPropertyName(), "std_vector<Uuid>");
    // Only the top level of a read entry appends its element type entry.
    EXPECT_EQ(read.getSubItem(0)->subItemsCount(), 1u);
}

TEST_F(VsePropertyItemValueTest, ObjectValue_SkipsMethodsAndHiddenMembersWithTypesAndAssets)
{
    const lumo::BoundProperty config = hold("config", SampleConfig());
    VsePropertyItem item(makeSection());
    item.setValue(config);

    std::vector<std::string> names;
    for (size_t i = 0; i < item.subItemsCount(); ++i)
    {
        const Tarn::Kiln::PropertyItem& sub = *item.getSubItem(i);
        // A name carries "|" and the asset type when the sub-item is an asset, so asset detection
        // and the filter text are checked in the same list. The filter "*.model *.visual " keeps
        // its trailing space, and iconPath is an asset with an empty type.
        names.push_back(sub.getPropertyName() + (sub.isAsset() ? "|" + sub.getAssetType() : ""));
    }
    // "internal" is hidden from the editor, "sum" and "reset" are methods; "hidden" is only
    // non-serializable, which the catalogue does not test.
    EXPECT_THAT(names,
                ElementsAre("flag", "tiny", "utiny", "small", "usmall", "number", "unumber", "big", "ubig", "ratio",
                            "precise", "text", "id", "mode", "assetPath|*.model *.visual ", "iconPath|", "hidden",
                            "nested", "numbers", "items", "ids", "onChanged", "limit", "summary", "enabled"));
    // Index 21 is "onChanged" in the list above: a std::function member becomes an Event item
    // whose type is the full signature.
    EXPECT_EQ(item.getSubItem(21)->getPropertyType(), "std::function<void (int, float)>");
    EXPECT_EQ(item.getSubItem(21)->getType(), Type::Event);
}

} // namespace
} // namespace gos_test
