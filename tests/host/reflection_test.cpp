/*
 * Tests the reflection layer. MetaObjects describe C++ types, ReflectedObject views a Variant
 * holding an instance, and BoundProperty handles read, write, convert text and invoke members
 * through such a view. Most tests view a SampleConfig by pointer, so writes through properties
 * land in the fixture member. Its types stay registered for the fixture's lifetime through
 * SampleTypesRegistration. Other tests cover collections viewed and resized in place, nested
 * objects and owned copies, annotations merged from class and property, hinted lookup by name,
 * registration generations, dynamic property bags, and lumo::Object instances that carry their own
 * meta. The text roads (setText and addPropertyFromText) are checked against the variant roads for
 * the same inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game_objects_serialization/host/reflection.h"
#include "tests/common/sample_types.h"

using gos_test::SampleConfig;
using gos_test::SampleNested;
using lumo::BoundProperty;
using lumo::ReflectedObject;
using stel::Variant;

namespace
{

// The cast to std::string is how the tests read numbers, uuids and booleans back as text.
std::string textOf(const BoundProperty& property)
{
    return property.get().cast<std::string>();
}

// Names come out in the order properties() yields them.
std::vector<std::string> namesOf(const ReflectedObject& object)
{
    std::vector<std::string> names;
    for (const BoundProperty& property : object.properties())
    {
        names.push_back(property.name());
    }
    return names;
}

// Member order matters. m_types is declared first, so the sample types are registered before
// m_object is built, and members are destroyed in reverse, so the view goes before registration
// ends.
class Reflection : public testing::Test
{
protected:
    gos_test::SampleTypesRegistration m_types;
    SampleConfig m_config;
    // The view is built over a pointer, so it edits m_config in place.
    ReflectedObject m_object{Variant(&m_config)};
};

TEST_F(Reflection, StaticType_ListsMembersInDeclarationOrder)
{
    ASSERT_TRUE(m_object.isValid());
    EXPECT_EQ(m_object.metaObject(), &gos_test::sampleConfigMeta());
    EXPECT_EQ(m_object.type(), typeid(SampleConfig));
    // typeName is the registered meta name.
    EXPECT_EQ(m_object.typeName(), "gos_test::SampleConfig");
    // The list has 28 names in declaration order. It ends with properties backed by functions and
    // two methods.
    const std::vector<std::string> expected{
        "flag",    "tiny", "utiny",     "small", "usmall",    "number",   "unumber", "big",      "ubig",   "ratio",
        "precise", "text", "id",        "mode",  "assetPath", "iconPath", "hidden",  "internal", "nested", "numbers",
        "items",   "ids",  "onChanged", "limit", "summary",   "enabled",  "sum",     "reset"};
    EXPECT_EQ(namesOf(m_object), expected);
    EXPECT_EQ(m_object.propertyCount(), expected.size());
    // An index one past the last gives an invalid handle rather than failing.
    EXPECT_FALSE(m_object.propertyAt(expected.size()).isValid());
    EXPECT_FALSE(m_object.findPropertyByName("missing").isValid());
    EXPECT_EQ(m_object.findPropertyByName("nested").propertyType(), "gos_test::SampleNested");
    EXPECT_EQ(m_object.findPropertyByName("ids").propertyType(), "std::vector<Tarn::Uuid>");
    EXPECT_EQ(m_object.findPropertyByName("ubig").propertyType(), "unsigned long");
    EXPECT_EQ(m_object.findPropertyByName("summary").propertyType(), "std::string");
    // A method's property type is its function signature text.
    EXPECT_EQ(m_object.findPropertyByName("sum").propertyType(), "int (int, int)");
}

TEST_F(Reflection, MetaObjectWithoutInstance_GivesItsProperties)
{
    const lumo::MetaObject& meta = gos_test::sampleConfigMeta();
    // No instance exists: the object is a variant holding a meta property, which is no reflected type.
    const ReflectedObject noInstance{Variant(meta.property(ReflectedObject(), 0))};
    EXPECT_FALSE(noInstance.isValid());
    // With no instance, the meta still counts all 28 properties.
    ASSERT_EQ(meta.propertyCount(noInstance), 28u);
    // Index 8 is "ubig" in the declaration order: flag 0, tiny 1, utiny 2, small 3, usmall 4,
    // number 5, unumber 6, big 7, ubig 8.
    const std::shared_ptr<lumo::MetaProperty> ubig = meta.property(noInstance, 8, nullptr);
    ASSERT_TRUE(ubig);
    EXPECT_EQ(ubig->name(), "ubig");
    EXPECT_EQ(ubig->type(), typeid(uint64_t));
    EXPECT_TRUE(ubig->hasSetter());
    // A plain field has no invoker.
    EXPECT_EQ(ubig->invoker(), nullptr);
    // 28 is one past the last index, so the result is nullptr.
    EXPECT_EQ(meta.property(noInstance, 28, nullptr), nullptr);
    // findPropertyIndex needs no instance. npos means not found.
    EXPECT_FALSE(meta.findPropertyIndex(nullptr, "summary") == std::string::npos);
    EXPECT_FALSE(meta.property(noInstance, meta.findPropertyIndex(nullptr, "summary"))->hasSetter());
    // Collections have no elements without an instance.
    const lumo::MetaObject* numbers = ReflectedObject(Variant(&m_config.numbers)).metaObject();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->propertyCount(ReflectedObject()), 0u);
}

// The property name, the text to set, and the text expected back.
struct TextCase
{
    const char* property;
    const char* text;
    const char* readBack;
};

class ReflectionText : public Reflection, public testing::WithParamInterface<TextCase>
{
};

// Sets the value from a string variant and reads it back as text. It then writes the read value
// back, which checks that the round trip is stable.
TEST_P(ReflectionText, ValueSetFromText_ReadsBackAsText)
{
    const TextCase& c = GetParam();
    const BoundProperty property = m_object.findPropertyByName(c.property);
    ASSERT_TRUE(property.isValid());
    ASSERT_TRUE(property.set(Variant(std::string(c.text))));
    EXPECT_EQ(textOf(property), c.readBack);
    EXPECT_TRUE(property.set(property.get()));
    EXPECT_EQ(textOf(property), c.readBack);
}

// The integer cases use each kind's extreme values, so conversion must keep the full width.
// "limit" set to 500 reads back 100 because its setter clamps. The last lambda names each instance
// after its property.
INSTANTIATE_TEST_SUITE_P(
    EveryValueKind, ReflectionText,
    testing::Values(TextCase{"flag", "true", "true"}, TextCase{"tiny", "-128", "-128"}, TextCase{"utiny", "255", "255"},
                    TextCase{"small", "-32768", "-32768"}, TextCase{"usmall", "65535", "65535"},
                    TextCase{"number", "-2147483648", "-2147483648"}, TextCase{"unumber", "4294967295", "4294967295"},
                    TextCase{"big", "-9223372036854775808", "-9223372036854775808"},
                    TextCase{"ubig", "18446744073709551615", "18446744073709551615"}, TextCase{"ratio", "0.1", "0.1"},
                    TextCase{"precise", "3.141592653589793", "3.141592653589793"},
                    TextCase{"text", "some text", "some text"},
                    TextCase{"id", "0123abcd-4567-89ab-cdef-0123456789ab", "0123abcd-4567-89ab-cdef-0123456789ab"},
                    TextCase{"mode", "2", "2"}, TextCase{"limit", "500", "100"}, TextCase{"enabled", "true", "true"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.property); });

// Non-default starting values let a refused set be seen leaving them untouched.
TEST_F(Reflection, UnconvertibleText_LeavesValueAndReportsFalse)
{
    m_config.number = 5;
    m_config.utiny = 6;
    m_config.ratio = 1.5F;
    m_config.id = Tarn::Uuid::generate();
    const Tarn::Uuid id = m_config.id;
    // Each text is fractional, out of range, malformed or empty for its member. "nested" and
    // "numbers" are an object and a collection, which take no text.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{{"number", "5.5"},
                                                                                     {"number", "2147483648"},
                                                                                     {"number", "x"},
                                                                                     {"number", ""},
                                                                                     {"utiny", "256"},
                                                                                     {"ratio", "1e40"},
                                                                                     {"id", "nope"},
                                                                                     {"flag", "maybe"},
                                                                                     {"nested", "text"},
                                                                                     {"numbers", "1,2"}})
    {
        EXPECT_FALSE(m_object.findPropertyByName(name).set(Variant(text))) << name << " " << text;
    }
    EXPECT_EQ(m_config.number, 5);
    EXPECT_EQ(m_config.utiny, 6);
    EXPECT_EQ(m_config.ratio, 1.5F);
    EXPECT_EQ(m_config.id, id);
    // flag starts false, and "maybe" must not change it.
    EXPECT_FALSE(m_config.flag);
}

TEST_F(Reflection, ReadOnlyAndMethods_RefuseValues)
{
    // summary has only a getter. Its value is built from text and number, giving "a:3" below.
    EXPECT_FALSE(m_object.findPropertyByName("summary").set(Variant("a:1")));
    EXPECT_FALSE(m_object.findPropertyByName("summary").hasSetter());
    m_config.text = "a";
    m_config.number = 3;
    EXPECT_EQ(textOf(m_object.findPropertyByName("summary")), "a:3");
    const BoundProperty sum = m_object.findPropertyByName("sum");
    EXPECT_TRUE(sum.isMethod());
    // A method reads as an empty variant and refuses any value.
    EXPECT_TRUE(sum.get().isEmpty());
    EXPECT_FALSE(sum.set(Variant(1)));
}

/// Texts for plain members: values of several kinds, out of range, spaced, empty and garbage.
const char* const MEMBER_TEXTS[] = {"",     "  ",          "0",     "1",     " 42 ", "-1",   "300",
                                    "1e40", "2.5",         "true",  "false", "nan",  "x12",  "12x",
                                    "-129", "4294967296",  "65536", "0f8fad5b-d9cb-469f-a165-70867728950e"};

TEST_F(Reflection, ValueSetFromText_GivesWhatSettingTheTextVariantGives)
{
    // Fields of every plain kind, a string, a uuid, a property whose setter clamps, and members
    // reached through a base class.
    const char* const members[] = {"flag",  "tiny",    "utiny", "small", "usmall", "number", "unumber", "big",
                                   "ubig",  "ratio",   "precise", "text", "id",    "limit",  "assetPath"};
    // Both counters must end above zero. Otherwise the equality checks could pass with only one
    // outcome ever tested.
    size_t converted = 0;
    size_t refused = 0;
    for (const char* member : members)
    {
        for (const char* text : MEMBER_TEXTS)
        {
            SCOPED_TRACE(std::string(member) + " '" + text + "'");
            // Two fresh configs per member-and-text pair, so both roads start from the same
            // values. number and ratio get non-zero starts so that a refusal is not mistaken for
            // zero.
            SampleConfig byVariant;
            SampleConfig byText;
            byVariant.number = byText.number = 3;
            byVariant.ratio = byText.ratio = 0.5F;
            const BoundProperty viaVariant = ReflectedObject(Variant(&byVariant)).findPropertyByName(member);
            const BoundProperty viaText = ReflectedObject(Variant(&byText)).findPropertyByName(member);
            const bool set = viaVariant.set(Variant(std::string(text)));
            const stel::TextConversion result = viaText.setText(text);
            // For plain members setText must decide for itself and never hand back NotDirect.
            ASSERT_NE(result, stel::TextConversion::NotDirect);
            // Converted must coincide with the variant set succeeding, and both configs must read
            // back the same text.
            EXPECT_EQ(result == stel::TextConversion::Converted, set);
            EXPECT_EQ(textOf(viaText), textOf(viaVariant));
            // The conditional picks which counter to increment.
            ++(set ? converted : refused);
        }
    }
    EXPECT_GT(converted, 0U);
    EXPECT_GT(refused, 0U);

    // A member reached through a base class also takes the text road. " 12 " is trimmed and
    // accepted; "12.5" is refused and leaves 12.
    gos_test::SampleDerived derived;
    const BoundProperty baseValue = ReflectedObject(Variant(&derived)).findPropertyByName("baseValue");
    EXPECT_EQ(baseValue.setText(" 12 "), stel::TextConversion::Converted);
    EXPECT_EQ(derived.baseValue, 12);
    EXPECT_EQ(baseValue.setText("12.5"), stel::TextConversion::Refused);
    EXPECT_EQ(derived.baseValue, 12);
}

TEST_F(Reflection, ValueSetFromText_LeavesOtherMembersToTheVariant)
{
    m_config.mode = gos_test::SampleMode::Auto;
    m_config.nested.count = 4;
    // An enumeration (its text may need a registered converter), a setter taking a variant, an
    // object and a collection: nothing is done, the caller sets a variant.
    for (const char* member : {"mode", "enabled", "nested", "numbers"})
    {
        EXPECT_EQ(m_object.findPropertyByName(member).setText("1"), stel::TextConversion::NotDirect) << member;
    }
    EXPECT_EQ(m_config.mode, gos_test::SampleMode::Auto);
    EXPECT_FALSE(m_config.enabled());
    EXPECT_EQ(m_config.nested.count, 4);
    // Where set() refuses without converting (read-only, a method, no property), so does this.
    EXPECT_EQ(m_object.findPropertyByName("summary").setText("a:1"), stel::TextConversion::Refused);
    EXPECT_EQ(m_object.findPropertyByName("sum").setText("1"), stel::TextConversion::Refused);
    EXPECT_EQ(BoundProperty().setText("1"), stel::TextConversion::Refused);
}

/// Appends each text to `collection` as a reader without the text road does: a default element
/// added, then set from a variant holding the text (kept with its default value when refused).
std::vector<bool> appendThroughVariants(ReflectedObject& collection, const std::vector<std::string>& texts)
{
    std::vector<bool> results;
    for (const std::string& text : texts)
    {
        // An empty key and value append a default element. A failed set then leaves that default
        // in place.
        const BoundProperty element = collection.addProperty(Variant(), Variant());
        results.push_back(element.set(Variant(text)));
    }
    return results;
}

// One call per text. NotDirect is unexpected for these element types. Converted is recorded as
// true.
std::vector<bool> appendThroughTexts(ReflectedObject& collection, const std::vector<std::string>& texts)
{
    std::vector<bool> results;
    for (const std::string& text : texts)
    {
        const stel::TextConversion result = collection.addPropertyFromText(text);
        EXPECT_NE(result, stel::TextConversion::NotDirect) << text;
        results.push_back(result == stel::TextConversion::Converted);
    }
    return results;
}

TEST_F(Reflection, CollectionElementsFromText_AreWhatAddingAndSettingVariantsGives)
{
    const std::vector<std::string> texts = {"1", " -2 ", "", "x", "1.5", "true", "0", "300",
                                            "3e38", "0f8fad5b-d9cb-469f-a165-70867728950e"};
    // Elements of several kinds, std::vector<bool> (no element to point at) among them.
    std::vector<int> numbers{9};
    // The int and bool pairs start with one element, so appends must go after existing content.
    std::vector<int> numbersByText{9};
    std::vector<float> floats;
    std::vector<float> floatsByText;
    std::vector<bool> flags{true};
    std::vector<bool> flagsByText{true};
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> bytesByText;
    std::vector<std::string> strings;
    std::vector<std::string> stringsByText;
    std::vector<Tarn::Uuid> ids;
    std::vector<Tarn::Uuid> idsByText;
    // Builds views over both vectors and appends through each road. Results and contents must
    // match, and every text must append. Returns how many texts were accepted.
    const auto check = [&](auto& viaVariant, auto& viaText)
    {
        const size_t before = viaText.size();
        ReflectedObject variantView{Variant(&viaVariant)};
        ReflectedObject textView{Variant(&viaText)};
        const std::vector<bool> variantResults = appendThroughVariants(variantView, texts);
        EXPECT_EQ(appendThroughTexts(textView, texts), variantResults);
        EXPECT_EQ(viaText, viaVariant);
        // Every text appends an element, refused ones included.
        EXPECT_EQ(viaText.size(), before + texts.size());
        return std::count(variantResults.begin(), variantResults.end(), true);
    };
    // The ints accept "1", " -2 ", "0" and "300". Refused texts leave 0, giving 9, 1, -2, 0, 0, 0,
    // 0, 0, 300, 0, 0.
    EXPECT_EQ(check(numbers, numbersByText), 4);
    EXPECT_EQ(numbersByText, (std::vector<int>{9, 1, -2, 0, 0, 0, 0, 0, 300, 0, 0}));
    // The floats accept "1", " -2 ", "1.5", "0", "300" and "3e38", which is six texts.
    EXPECT_EQ(check(floats, floatsByText), 6);
    // The bools accept only "1", "true" and "0". Every other text leaves false.
    EXPECT_EQ(check(flags, flagsByText), 3);
    EXPECT_EQ(flagsByText, (std::vector<bool>{true, true, false, false, false, false, true, false, false, false, false}));
    // The bytes accept only "1" and "0". " -2 " and "300" fall outside uint8_t.
    EXPECT_EQ(check(bytes, bytesByText), 2);
    // Strings accept every text.
    EXPECT_EQ(check(strings, stringsByText), static_cast<std::ptrdiff_t>(texts.size()));
    // Uuids accept only the uuid text.
    EXPECT_EQ(check(ids, idsByText), 1);
}

TEST_F(Reflection, ReservedCollection_TakesItsElementsWithoutMovingThem)
{
    m_config.numbers = {1, 2};
    ReflectedObject numbers(m_object.findPropertyByName("numbers"));
    // Reserving through a collection view reserves the vector's capacity and keeps its contents.
    numbers.reserveProperties(64);
    EXPECT_GE(m_config.numbers.capacity(), 64U);
    EXPECT_EQ(m_config.numbers, (std::vector<int>{1, 2}));
    const int* storage = m_config.numbers.data();
    // 62 appends take the size from 2 to 64, exactly the reserved capacity, so the storage pointer
    // must not change.
    for (int i = 0; i < 62; ++i)
    {
        ASSERT_EQ(numbers.addPropertyFromText(std::to_string(i)), stel::TextConversion::Converted);
    }
    EXPECT_EQ(m_config.numbers.data(), storage);
    EXPECT_EQ(m_config.numbers.size(), 64U);
    EXPECT_EQ(m_config.numbers.back(), 61);
    // Anything else is left as it is.
    m_config.number = 4;
    // On an object view or an invalid view, reserving does nothing.
    m_object.reserveProperties(8);
    ReflectedObject().reserveProperties(8);
    EXPECT_EQ(m_config.number, 4);
}

TEST_F(Reflection, CollectionElementsFromText_LeaveOtherCollectionsToTheGenericRoad)
{
    m_config.items.resize(2);
    ReflectedObject items(m_object.findPropertyByName("items"));
    // Collections of objects or of enums get NotDirect, and no element is appended. The caller
    // then uses addProperty.
    EXPECT_EQ(items.addPropertyFromText("1"), stel::TextConversion::NotDirect);
    EXPECT_EQ(m_config.items.size(), 2U);
    std::vector<gos_test::SampleMode> modes;
    ReflectedObject modesView{Variant(&modes)};
    EXPECT_EQ(modesView.addPropertyFromText("1"), stel::TextConversion::NotDirect);
    EXPECT_TRUE(modes.empty());
    // Neither a collection nor an object.
    EXPECT_EQ(ReflectedObject().addPropertyFromText("1"), stel::TextConversion::NotDirect);
    // A view that is not a collection also gets NotDirect.
    EXPECT_EQ(m_object.addPropertyFromText("1"), stel::TextConversion::NotDirect);
}

TEST_F(Reflection, SetterTakingVariant_RaisesCastError)
{
    // The setter of "enabled" takes a Variant and converts inside itself, so bad values throw
    // instead of returning false. Unconvertible text throws stel::BadCast; an object throws
    // std::bad_cast. The value stays true.
    const BoundProperty enabled = m_object.findPropertyByName("enabled");
    EXPECT_TRUE(enabled.set(Variant(1)));
    EXPECT_TRUE(m_config.enabled());
    EXPECT_THROW(enabled.set(Variant("maybe")), stel::BadCast);
    EXPECT_THROW(enabled.set(Variant(m_config.nested)), std::bad_cast);
    EXPECT_TRUE(m_config.enabled());
}

TEST_F(Reflection, NestedObjects_AreViewedInPlace)
{
    const BoundProperty nestedProperty = m_object.findPropertyByName("nested");
    // An object member is exposed as a pointer to the member. A view built from the property
    // therefore edits m_config.nested itself.
    ASSERT_EQ(nestedProperty.get().type(), typeid(SampleNested*));
    ReflectedObject nested(nestedProperty);
    ASSERT_TRUE(nested.isValid());
    EXPECT_EQ(nested.type(), typeid(SampleNested));
    // "7" is converted to count's int.
    EXPECT_TRUE(nested.findPropertyByName("count").set(Variant("7")));
    EXPECT_EQ(m_config.nested.count, 7);

    // Views chain: a member of a nested object is viewed in place again.
    ReflectedObject offset(nested.findPropertyByName("offset"));
    EXPECT_TRUE(offset.findPropertyByName("y").set(Variant("2.5")));
    EXPECT_EQ(m_config.nested.offset.y, 2.5F);

    // A copy of a view is the same view.
    ReflectedObject copy = offset;
    EXPECT_TRUE(copy.findPropertyByName("z").set(Variant(4)));
    EXPECT_EQ(m_config.nested.offset.z, 4.0F);

    // Setting an object member from an object copies it in.
    SampleNested replacement;
    replacement.label = "replaced";
    // Setting from a SampleNested value replaces the whole member. label is copied, and count
    // falls back from 7 to its default of 0.
    EXPECT_TRUE(nestedProperty.set(Variant(replacement)));
    EXPECT_EQ(m_config.nested.label, "replaced");
    EXPECT_EQ(m_config.nested.count, 0);

    // Plain values are no objects.
    EXPECT_FALSE(ReflectedObject(m_object.findPropertyByName("number")).isValid());
    EXPECT_FALSE(ReflectedObject(m_object.findPropertyByName("text")).isValid());
    EXPECT_FALSE(ReflectedObject(m_object.findPropertyByName("id")).isValid());
}

TEST_F(Reflection, ValueOfRegisteredType_IsViewedAsOwnedCopy)
{
    m_config.nested.count = 3;
    // The variant holds a value, not a pointer, so the view owns a copy and writes never reach
    // m_config.
    ReflectedObject copy{Variant(m_config.nested)};
    ASSERT_TRUE(copy.isValid());
    EXPECT_TRUE(copy.findPropertyByName("count").set(Variant(9)));
    EXPECT_EQ(textOf(copy.findPropertyByName("count")), "9");
    EXPECT_EQ(m_config.nested.count, 3);
    // The copy lives as long as a view or a bound property of it does.
    const BoundProperty count = copy.findPropertyByName("count");
    // The view is reassigned, but the bound property still keeps the copy alive and reads 9.
    copy = ReflectedObject();
    EXPECT_EQ(textOf(count), "9");
}

TEST_F(Reflection, Collection_IsViewedInPlaceAndResized)
{
    m_config.numbers = {1, 2, 3};
    const BoundProperty numbersProperty = m_object.findPropertyByName("numbers");
    EXPECT_TRUE(numbersProperty.annotations().contain("Meta::Collection"));
    ReflectedObject numbers(numbersProperty);
    ASSERT_TRUE(numbers.isValid());
    EXPECT_TRUE(numbers.annotations().contain("Meta::Collection"));
    // Elements are named by their index text.
    EXPECT_EQ(namesOf(numbers), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(numbers.propertyAt(1).propertyType(), "int");

    // Trace: 1,2,3 becomes 1,20,3. A default 0 is appended, then 40 under the name "4". Setting
    // from "x" fails and appends nothing, unlike addPropertyFromText, which keeps a default.
    EXPECT_TRUE(numbers.propertyAt(1).set(Variant("20")));
    EXPECT_TRUE(numbers.addProperty(Variant(), Variant()).isValid());
    const BoundProperty added = numbers.addProperty(Variant(), Variant("40"));
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(added.name(), "4");
    EXPECT_FALSE(numbers.addProperty(Variant(), Variant("x")).isValid());
    EXPECT_EQ(m_config.numbers, (std::vector<int>{1, 20, 3, 0, 40}));

    // Removing key "1" drops 20. "9" is out of range and "one" is not an index.
    // removePropertyAt(0) leaves 3,0,40, and index 3 is past the end.
    EXPECT_TRUE(numbers.removeProperty(Variant(std::string("1"))));
    EXPECT_FALSE(numbers.removeProperty(Variant(std::string("9"))));
    EXPECT_FALSE(numbers.removeProperty(Variant(std::string("one"))));
    EXPECT_TRUE(numbers.removePropertyAt(0));
    EXPECT_FALSE(numbers.removePropertyAt(3));
    EXPECT_EQ(m_config.numbers, (std::vector<int>{3, 0, 40}));
    EXPECT_TRUE(numbers.clearProperties());
    EXPECT_TRUE(m_config.numbers.empty());
    EXPECT_FALSE(numbers.propertyAt(0).isValid());
}

TEST_F(Reflection, CollectionOfObjects_ViewsElementsInPlace)
{
    ReflectedObject items(m_object.findPropertyByName("items"));
    // Adding to items appends a default SampleNested. Its view edits the element in place,
    // including the nested weights collection, which takes 0.5 from a double.
    const BoundProperty first = items.addProperty(Variant(), Variant());
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.propertyType(), "gos_test::SampleNested");
    ReflectedObject element(first);
    ASSERT_TRUE(element.isValid());
    EXPECT_TRUE(element.findPropertyByName("label").set(Variant("first")));
    ReflectedObject weights(element.findPropertyByName("weights"));
    EXPECT_TRUE(weights.addProperty(Variant(), Variant(0.5)).isValid());
    ASSERT_EQ(m_config.items.size(), 1u);
    EXPECT_EQ(m_config.items[0].label, "first");
    EXPECT_EQ(m_config.items[0].weights, std::vector<float>{0.5F});

    ReflectedObject ids(m_object.findPropertyByName("ids"));
    const Tarn::Uuid id = Tarn::Uuid::generate();
    // The uuid element is set from its text.
    EXPECT_TRUE(ids.addProperty(Variant(), Variant(id.toString())).isValid());
    EXPECT_EQ(m_config.ids, std::vector<Tarn::Uuid>{id});
}

TEST_F(Reflection, EventField_IsCallableEventValue)
{
    // onChanged is a std::function field. It is not a method, yet it has an invoker whose
    // signature is the function type.
    const BoundProperty event = m_object.findPropertyByName("onChanged");
    EXPECT_FALSE(event.isMethod());
    EXPECT_TRUE(event.annotations().contain("Meta::EventProp"));
    ASSERT_NE(event.metaProperty()->invoker(), nullptr);
    EXPECT_EQ(event.metaProperty()->invoker()->signature(),
              std::vector<std::string>{"std::function<void (int, float)>"});
    // The event's value views as valid but empty. It carries EventProp and not Collection.
    const ReflectedObject value{event.get()};
    ASSERT_TRUE(value.isValid());
    EXPECT_TRUE(value.annotations().contain("Meta::EventProp"));
    EXPECT_FALSE(value.annotations().contain("Meta::Collection"));
    EXPECT_EQ(value.propertyCount(), 0u);

    int seen = 0;
    float weight = 0.0F;
    // Invoking an empty function returns an empty variant without throwing.
    EXPECT_TRUE(event.invoke({Variant(1), Variant(1.0F)}).isEmpty());
    m_config.onChanged = [&](int a, float b)
    {
        seen = a;
        weight = b;
    };
    // Arguments are converted: "4" to int, and the double 2.5 to float.
    event.invoke({Variant("4"), Variant(2.5)});
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(weight, 2.5F);
    // A wrong argument count or an unconvertible argument throws BadCast.
    EXPECT_THROW(event.invoke({Variant(1)}), stel::BadCast);
    EXPECT_THROW(event.invoke({Variant("x"), Variant(1.0F)}), stel::BadCast);
}

TEST_F(Reflection, Methods_HaveSignaturesAndInvoke)
{
    const BoundProperty sum = m_object.findPropertyByName("sum");
    const lumo::Invoker* invoker = sum.metaProperty()->invoker();
    ASSERT_NE(invoker, nullptr);
    // The signature lists the return type first, then the parameters: int(int, int).
    EXPECT_EQ(invoker->signature(), (std::vector<std::string>{"int", "int", "int"}));
    // "40" is converted to int, so the result is 2 + 40.
    EXPECT_EQ(sum.invoke({Variant(2), Variant("40")}).cast<int>(), 42);
    EXPECT_THROW(sum.invoke({Variant(2)}), stel::BadCast);

    m_config.number = 9;
    const BoundProperty reset = m_object.findPropertyByName("reset");
    // reset is void with no parameters. Invoking it zeroes number.
    EXPECT_EQ(reset.metaProperty()->invoker()->signature(), std::vector<std::string>{"void"});
    EXPECT_TRUE(reset.invoke({}).isEmpty());
    EXPECT_EQ(m_config.number, 0);
    EXPECT_EQ(m_object.findPropertyByName("number").metaProperty()->invoker(), nullptr);
    // Invoking a plain field throws rather than returning empty.
    EXPECT_THROW(m_object.findPropertyByName("number").invoke({}), stel::BadCast);
}

TEST_F(Reflection, FunctionAnnotations_SeeTheOwningObject)
{
    const BoundProperty limit = m_object.findPropertyByName("limit");
    // limit's Visible and ReadOnly annotations are functions of the bound property. They read the
    // owning config, so their answers change when flag and mode change.
    const Meta::Visible* visible = limit.annotations().get<Meta::Visible>();
    const Meta::ReadOnly* readOnly = limit.annotations().get<Meta::ReadOnly>();
    ASSERT_TRUE(visible && readOnly);
    EXPECT_EQ((*visible)(limit), 0);
    EXPECT_TRUE((*readOnly)(limit));
    m_config.flag = true;
    m_config.mode = gos_test::SampleMode::On;
    EXPECT_EQ((*visible)(limit), 15);
    EXPECT_FALSE((*readOnly)(limit));
    // Without an owner the functions take their fallback.
    EXPECT_EQ((*visible)(BoundProperty()), 0);
    EXPECT_TRUE((*readOnly)(BoundProperty()));

    const BoundProperty id = m_object.findPropertyByName("id");
    m_config.id = Tarn::Uuid::generate();
    m_config.text = "label text";
    EXPECT_TRUE(id.annotations().contain("Meta::View::ComboBox"));
    const stel::Variant* map = id.annotations().find("Meta::Option::Map");
    ASSERT_NE(map, nullptr);
    // The option function reads the owner at call time, so "Self" maps to the config's current id.
    const auto options = (*map->tryGet<Meta::Option::Map>())(id);
    EXPECT_EQ(options,
              (std::vector<std::pair<std::string, Tarn::Uuid>>{{"None", Tarn::Uuid()}, {"Self", m_config.id}}));
    EXPECT_EQ((*id.annotations().get<Meta::Label::Text>())(id), "label text");

    const BoundProperty asset = m_object.findPropertyByName("assetPath");
    EXPECT_TRUE(asset.annotations().contain("Meta::View::Path"));
    // This filter ignores its owner and is called here with an empty property.
    EXPECT_EQ((*asset.annotations().get<Meta::FilesFilter>())(BoundProperty()),
              (std::vector<std::string>{"*.model", "*.visual"}));
    EXPECT_TRUE(m_object.findPropertyByName("iconPath").annotations().contain("Meta::View::ImagePath"));
    EXPECT_TRUE(m_object.findPropertyByName("hidden").annotations().contain("Meta::NonSerializable"));
    EXPECT_TRUE(m_object.findPropertyByName("internal").annotations().contain("Meta::NonVSE"));
    EXPECT_FALSE(m_object.findPropertyByName("number").annotations().contain("Meta::NonSerializable"));
}

TEST(Annotations, MergeAndLookup_ByTypeName)
{
    lumo::Annotations classAnnotations{Meta::Collection{},
                                       Meta::Label::Text([](const BoundProperty&) { return "class"; })};
    const lumo::Annotations shared = classAnnotations;
    lumo::Annotations propertyAnnotations{Meta::NonVSE{},
                                          Meta::Label::Text([](const BoundProperty&) { return "property"; })};
    // Merging replaces the Label::Text with the same type, so the size is 3 rather than 4 and the
    // property's text wins.
    classAnnotations += propertyAnnotations;
    EXPECT_EQ(classAnnotations.size(), 3u);
    EXPECT_TRUE(classAnnotations.contain("Meta::NonVSE"));
    EXPECT_TRUE(classAnnotations.contain<Meta::Collection>());
    EXPECT_EQ((*classAnnotations.get<Meta::Label::Text>())(BoundProperty()), "property");
    // The copy taken before the merge is unchanged.
    EXPECT_EQ(shared.size(), 2u);
    EXPECT_EQ((*shared.get<Meta::Label::Text>())(BoundProperty()), "class");
    EXPECT_FALSE(shared.contain("Meta::NonVSE"));
    EXPECT_EQ(shared.find("Meta::NonVSE"), nullptr);
    EXPECT_EQ(shared.typeNameAt(0), "Meta::Collection");

    // A set among the values merges in rather than becoming an annotation of its own.
    const lumo::Annotations braced{shared, Meta::NonSerializable{}};
    EXPECT_EQ(braced.size(), 3u);
    EXPECT_TRUE(braced.contain<Meta::Collection>());
    EXPECT_FALSE(braced.contain("lumo::Annotations"));
}

TEST_F(Reflection, ViewFromProperty_MergesPropertyAnnotations)
{
    // A local meta with extra property annotations. It is not registered and is handed straight to
    // the view.
    lumo::StaticMetaObject<SampleConfig> meta("gos_test::AnnotatedConfig");
    meta.field("numbers", &SampleConfig::numbers, Meta::NonVSE{})
        .field("nested", &SampleConfig::nested, Meta::View::Path{});
    const ReflectedObject object(&meta, &m_config);
    const ReflectedObject numbers(object.findPropertyByName("numbers"));
    // A view built from a property carries the element type's annotations plus the property's own.
    EXPECT_TRUE(numbers.annotations().contain("Meta::Collection"));
    EXPECT_TRUE(numbers.annotations().contain("Meta::NonVSE"));
    const ReflectedObject nested(object.findPropertyByName("nested"));
    EXPECT_TRUE(nested.annotations().contain("Meta::View::Path"));
    // Viewed directly, the nested object lacks View::Path, which comes only from the property.
    EXPECT_FALSE(ReflectedObject(Variant(&m_config.nested)).annotations().contain("Meta::View::Path"));
}

TEST_F(Reflection, UnregisteredDerivedClass_IsViewedThroughRegisteredBase)
{
    // A local type with no meta of its own.
    struct Unregistered : SampleNested
    {
    };
    const uint64_t before = lumo::baseClassesGeneration();
    lumo::registerBaseClass<Unregistered, SampleNested>();
    const uint64_t registered = lumo::baseClassesGeneration();
    Unregistered value;
    // The view is built while the base relation is registered.
    ReflectedObject object{Variant(&value)};
    // Unregistering right away shows that the view already built keeps working.
    lumo::unregisterBaseClass<Unregistered, SampleNested>();
    EXPECT_GT(registered, before) << "registering a base class raises the generation";
    EXPECT_GT(lumo::baseClassesGeneration(), registered) << "so does unregistering it";
    ASSERT_TRUE(object.isValid());
    EXPECT_EQ(object.metaObject(), &gos_test::sampleNestedMeta());
    EXPECT_EQ(object.type(), typeid(Unregistered));
    EXPECT_TRUE(object.findPropertyByName("count").set(Variant(3)));
    EXPECT_EQ(value.count, 3);
    EXPECT_EQ(object.as<SampleNested>(), &value);
    // A view built after unregistering is invalid.
    EXPECT_FALSE(ReflectedObject(Variant(&value)).isValid());
}

TEST_F(Reflection, BaseClassProperties_ComeFirstAndReachTheBase)
{
    // Base properties are listed before the derived class's own.
    gos_test::SampleDerived derived;
    ReflectedObject object{Variant(&derived)};
    EXPECT_EQ(namesOf(object), (std::vector<std::string>{"baseValue", "derivedText"}));
    EXPECT_TRUE(object.findPropertyByName("baseValue").set(Variant("12")));
    EXPECT_EQ(derived.baseValue, 12);
    EXPECT_EQ(object.as<gos_test::SampleBase>(), static_cast<gos_test::SampleBase*>(&derived));
    // as<> of an unrelated type gives nullptr.
    EXPECT_EQ(object.as<gos_test::SampleVector>(), nullptr);
    EXPECT_TRUE(object.findPropertyByName("baseValue").typeInfo().containsType(typeid(int)));
}

/// The hinted lookup answers what the plain one does whatever the hint, and moves the hint past
/// the property found (leaves it where it was when nothing is found).
void expectHintedLookupsMatchPlain(const ReflectedObject& object, const std::vector<std::string>& names)
{
    const size_t count = object.propertyCount();
    // The hints cover the start, the second slot, the middle, the end, past the end and npos, so
    // hints out of range must be tolerated.
    const std::vector<size_t> hints{0, 1, count / 2, count, count + 5, std::string::npos};
    for (const std::string& name : names)
    {
        const BoundProperty plain = object.findPropertyByName(name);
        for (const size_t hint : hints)
        {
            size_t next = hint;
            const BoundProperty hinted = object.findPropertyByName(name, next);
            EXPECT_EQ(hinted.isValid(), plain.isValid()) << name << " from " << hint;
            EXPECT_EQ(hinted.metaProperty(), plain.metaProperty()) << name << " from " << hint;
            if (!plain.isValid())
            {
                EXPECT_EQ(next, hint) << name;
                continue;
            }
            // The property found is the one at the index just before the moved hint.
            ASSERT_GT(next, 0u) << name;
            EXPECT_EQ(object.propertyAt(next - 1).metaProperty(), plain.metaProperty()) << name << " from " << hint;
        }
    }
}

TEST_F(Reflection, HintedLookup_FindsWhatThePlainLookupFindsFromAnyHint)
{
    std::vector<std::string> names = namesOf(m_object);
    // An absent name, an empty name, a case variant, a longer name and a prefix: lookup must be
    // exact.
    names.insert(names.end(), {"missing", "", "Flag", "flagg", "fla"});
    expectHintedLookupsMatchPlain(m_object, names);

    // Read in declaration order, each lookup hits where the last one left the hint.
    size_t next = 0;
    for (const std::string& name : namesOf(m_object))
    {
        // Read in order, each hit advances next by exactly one.
        const size_t expected = next + 1;
        EXPECT_EQ(m_object.findPropertyByName(name, next).name(), name);
        EXPECT_EQ(next, expected) << name;
    }
    // Out of order, and with a name the object lacks between them.
    next = 0;
    // "text" is at index 11, so next becomes 12. "flag" at index 0 is still found, which resets
    // next to 1.
    EXPECT_EQ(m_object.findPropertyByName("text", next).propertyType(), "std::string");
    EXPECT_EQ(m_object.findPropertyByName("flag", next).name(), "flag");
    EXPECT_EQ(next, 1u);
    // A miss leaves the hint where it was.
    EXPECT_FALSE(m_object.findPropertyByName("missing", next).isValid());
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(m_object.findPropertyByName("tiny", next).name(), "tiny");
    EXPECT_EQ(next, 2u);
}

TEST_F(Reflection, HintedLookup_OnANameDeclaredTwice_FindsTheFirst)
{
    // A class that redeclares a property of its base, declared after the base's properties and
    // before them (the base's are placed first either way).
    lumo::StaticMetaObject<gos_test::SampleDerived> after("gos_test::RedeclaredAfter");
    // Both metas list the base's int "baseValue" first, then a field of the same name bound to
    // derivedText.
    after.base<gos_test::SampleBase>(gos_test::sampleBaseMeta()).field("baseValue", &gos_test::SampleDerived::derivedText);
    lumo::StaticMetaObject<gos_test::SampleDerived> before("gos_test::RedeclaredBefore");
    before.field("baseValue", &gos_test::SampleDerived::derivedText).base<gos_test::SampleBase>(gos_test::sampleBaseMeta());
    for (const lumo::MetaObject* meta : {static_cast<const lumo::MetaObject*>(&after), static_cast<const lumo::MetaObject*>(&before)})
    {
        gos_test::SampleDerived derived;
        const ReflectedObject object(meta, &derived);
        ASSERT_EQ(namesOf(object), (std::vector<std::string>{"baseValue", "baseValue"})) << meta->name();
        expectHintedLookupsMatchPlain(object, {"baseValue", "derivedText"});
        // Even with the hint on the second property, the first is returned and next becomes 0 + 1.
        // The "7" lands in the base int, and derivedText stays empty.
        size_t next = 1;
        const BoundProperty found = object.findPropertyByName("baseValue", next);
        EXPECT_EQ(found.propertyType(), "int") << meta->name();
        EXPECT_EQ(next, 1u) << meta->name();
        EXPECT_TRUE(found.set(Variant("7")));
        EXPECT_EQ(derived.baseValue, 7) << meta->name();
        EXPECT_EQ(derived.derivedText, "") << meta->name();
    }
}

TEST(ReflectedObject, HintedLookup_OnCollectionsAndPropertyBags_FindsWhatThePlainLookupFinds)
{
    std::vector<int> numbers{4, 5, 6};
    // A collection's names are its indices, so "3" is absent.
    const ReflectedObject collection{Variant(&numbers)};
    ASSERT_TRUE(collection.isValid());
    expectHintedLookupsMatchPlain(collection, {"0", "1", "2", "3", "x", ""});
    size_t next = 0;
    // "2" is the third element, 6, and next moves to 3.
    EXPECT_EQ(collection.findPropertyByName("2", next).get().cast<int>(), 6);
    EXPECT_EQ(next, 3u);

    auto bag = std::make_shared<lumo::DynamicObject>();
    // The bag is viewed through a raw pointer, and its names are in insertion order.
    ReflectedObject object{Variant(bag.get())};
    ASSERT_TRUE(object.isValid());
    ASSERT_TRUE(object.addProperty(Variant("speed"), Variant(1.5)).isValid());
    ASSERT_TRUE(object.addProperty(Variant("name"), Variant(std::string("unit"))).isValid());
    expectHintedLookupsMatchPlain(object, {"speed", "name", "missing"});
    next = 0;
    EXPECT_EQ(object.findPropertyByName("name", next).get().cast<std::string>(), "unit");
    EXPECT_EQ(next, 2u);

    const ReflectedObject invalid;
    // An invalid view leaves the hint unchanged.
    next = 3;
    EXPECT_FALSE(invalid.findPropertyByName("speed", next).isValid());
    EXPECT_EQ(next, 3u);
}

TEST(MetaObjectManager, Registration_IsOnePerTypeAndUndone)
{
    lumo::MetaObjectManager& manager = lumo::MetaObjectManager::instance();
    lumo::StaticMetaObject<gos_test::SampleVector> first("gos_test::First");
    lumo::StaticMetaObject<gos_test::SampleVector> second("gos_test::Second");
    gos_test::SampleVector value;
    // SampleVector has no registered meta at the start.
    EXPECT_FALSE(ReflectedObject(Variant(&value)).isValid());
    const uint64_t before = manager.generation();
    EXPECT_NE(before, 0u);
    uint64_t registered = 0;
    {
        // The scoped registration registers `first` for this block and undoes it on exit.
        lumo::ScopedTypeRegistration registration(first);
        EXPECT_TRUE(registration.registered());
        registered = manager.generation();
        EXPECT_GT(registered, before);
        // A second meta for the same type is refused. So are unregistering a meta that is not
        // registered and registering nullptr.
        EXPECT_FALSE(manager.registerType(&second));
        EXPECT_FALSE(manager.unregisterType(&second));
        EXPECT_FALSE(manager.registerType(nullptr));
        EXPECT_EQ(manager.generation(), registered) << "refused changes change nothing";
        EXPECT_EQ(manager.findType(typeid(gos_test::SampleVector)), &first);
        EXPECT_EQ(manager.findTypeByName("gos_test::First"), &first);
        EXPECT_EQ(ReflectedObject(Variant(&value)).metaObject(), &first);
    }
    // Ending the registration raises the generation too.
    EXPECT_GT(manager.generation(), registered);
    // Values viewed while the type was registered leave nothing behind that views later ones.
    EXPECT_FALSE(ReflectedObject(Variant(&value)).isValid());
    EXPECT_EQ(manager.findType(typeid(gos_test::SampleVector)), nullptr);
    EXPECT_EQ(manager.findTypeByName("gos_test::First"), nullptr);
}

TEST(MetaObject, Create_MakesInstancesOfCreatableTypesOnly)
{
    lumo::StaticMetaObject<gos_test::SampleVector> meta("gos_test::SampleVector");
    // create() returns a shared_ptr held in a variant.
    const Variant created = meta.create();
    ASSERT_EQ(created.type(), typeid(std::shared_ptr<gos_test::SampleVector>));
    EXPECT_TRUE(meta.objectMatches(created));
    EXPECT_NE(meta.objectData(created), nullptr);
    EXPECT_FALSE(meta.objectMatches(Variant(1)));
    // creatable(false) returns the meta, after which create() gives an empty variant.
    EXPECT_TRUE(meta.creatable(false).create().isEmpty());

    struct Abstract
    {
        virtual ~Abstract() = default;
        virtual void run() = 0;
    };
    // An abstract type cannot be instantiated, so create() gives an empty variant.
    EXPECT_TRUE(lumo::StaticMetaObject<Abstract>("Abstract").create().isEmpty());
}

TEST(ReflectedObject, InvalidViewsAndProperties_AnswerHarmlessly)
{
    // Five invalid views: a default one, an int value, a string value, a null pointer, and one
    // built from an invalid property.
    for (const ReflectedObject& object :
         {ReflectedObject(), ReflectedObject(Variant(3)), ReflectedObject(Variant(std::string("s"))),
          ReflectedObject(Variant(static_cast<SampleNested*>(nullptr))), ReflectedObject(BoundProperty())})
    {
        // Copies of invalid views must answer the same way.
        ReflectedObject copy = object;
        EXPECT_FALSE(copy.isValid());
        EXPECT_EQ(copy.type(), typeid(void));
        EXPECT_EQ(copy.typeName(), "");
        EXPECT_EQ(copy.propertyCount(), 0u);
        EXPECT_TRUE(copy.properties().empty());
        EXPECT_FALSE(copy.findPropertyByName("x").isValid());
        EXPECT_FALSE(copy.addProperty(Variant("x"), Variant(1)).isValid());
        EXPECT_FALSE(copy.removeProperty(Variant("x")));
        EXPECT_FALSE(copy.clearProperties());
        EXPECT_TRUE(copy.annotations().empty());
        EXPECT_EQ(copy.as<SampleNested>(), nullptr);
    }
    const BoundProperty property;
    EXPECT_FALSE(property.isValid());
    EXPECT_EQ(property.name(), "");
    EXPECT_EQ(property.propertyType(), "");
    EXPECT_TRUE(property.get().isEmpty());
    EXPECT_FALSE(property.set(Variant(1)));
    EXPECT_FALSE(property.isMethod());
    EXPECT_TRUE(property.annotations().empty());
    EXPECT_EQ(property.metaProperty(), nullptr);
    EXPECT_FALSE(property.object().isValid());
}

TEST(ReflectedObject, StaticTypeNotRegistered_GivesInvalidView)
{
    SampleNested nested;
    EXPECT_FALSE(ReflectedObject(Variant(&nested)).isValid());
}

// ---- dynamic objects --------------------------------------------------------------------------

TEST(DynamicObject, PropertyBag_HoldsEveryKindOfValue)
{
    // A bag with its own type name and class annotation. The inner bag is stored as a shared_ptr
    // in a variant.
    auto bag = std::make_shared<lumo::DynamicObject>("Scripts.Enemy", lumo::Annotations{Meta::NonVSE{}});
    auto inner = std::make_shared<lumo::DynamicObject>("Scripts.Weapon");
    inner->addProperty("damage", Variant(5));
    std::vector<int> list{1};
    ASSERT_TRUE(bag->addProperty("health", Variant(100)));
    ASSERT_TRUE(bag->addProperty("name", Variant("orc"), {Meta::View::Path{}}));
    ASSERT_TRUE(bag->addProperty("weapon", Variant(inner)));
    ASSERT_TRUE(bag->addProperty("list", Variant(list)));
    ASSERT_TRUE(bag->addProperty("onHit", Variant(std::function<void(int)>()), {Meta::EventProp{}}));
    // The trailing false makes "level" refuse writes, as checked below.
    ASSERT_TRUE(bag->addProperty("level", Variant(3), {}, false));
    ASSERT_TRUE(bag->addMethod("attack", {"int", "int"},
                               [](const std::vector<Variant>& args) { return Variant(args.at(0).cast<int>() * 2); }));
    // Duplicate and empty names are refused.
    EXPECT_FALSE(bag->addProperty("health", Variant(1)));
    EXPECT_FALSE(bag->addProperty("", Variant(1)));

    // The view's type is DynamicObject, while typeName is the bag's own name.
    ReflectedObject object{Variant(bag)};
    ASSERT_TRUE(object.isValid());
    EXPECT_EQ(object.type(), typeid(lumo::DynamicObject));
    EXPECT_EQ(object.typeName(), "Scripts.Enemy");
    EXPECT_TRUE(object.annotations().contain("Meta::NonVSE"));
    EXPECT_EQ(namesOf(object),
              (std::vector<std::string>{"health", "name", "weapon", "list", "onHit", "level", "attack"}));

    const BoundProperty health = object.findPropertyByName("health");
    EXPECT_EQ(health.propertyType(), "int");
    // The stored value is an int, so "42" is converted and "lots" is refused.
    EXPECT_TRUE(health.set(Variant("42")));
    EXPECT_EQ(bag->value("health").cast<int>(), 42);
    EXPECT_FALSE(health.set(Variant("lots")));
    EXPECT_EQ(bag->value("health").cast<int>(), 42);
    EXPECT_TRUE(object.findPropertyByName("name").annotations().contain("Meta::View::Path"));
    EXPECT_FALSE(object.findPropertyByName("level").set(Variant(4)));
    EXPECT_FALSE(object.findPropertyByName("level").hasSetter());

    // Nested objects and collections are edited in place.
    ReflectedObject weapon(object.findPropertyByName("weapon"));
    ASSERT_TRUE(weapon.isValid());
    EXPECT_TRUE(weapon.findPropertyByName("damage").set(Variant(9)));
    EXPECT_EQ(inner->value("damage").cast<int>(), 9);
    ReflectedObject listView(object.findPropertyByName("list"));
    ASSERT_TRUE(listView.annotations().contain("Meta::Collection"));
    EXPECT_TRUE(listView.addProperty(Variant(), Variant(2)).isValid());
    // value() for "list" yields a pointer to the stored vector, so the append through the view
    // changed the bag's own copy.
    EXPECT_EQ(*bag->value("list").cast<std::vector<int>*>(), (std::vector<int>{1, 2}));

    const ReflectedObject event{object.findPropertyByName("onHit").get()};
    EXPECT_TRUE(event.isValid());
    EXPECT_TRUE(event.annotations().contain("Meta::EventProp"));

    const BoundProperty attack = object.findPropertyByName("attack");
    EXPECT_TRUE(attack.isMethod());
    EXPECT_EQ(attack.metaProperty()->invoker()->signature(), (std::vector<std::string>{"int", "int"}));
    // The lambda receives the arguments and doubles the first: 21 * 2.
    EXPECT_EQ(attack.invoke({Variant(21)}).cast<int>(), 42);
}

TEST(DynamicObject, PropertiesAddedAndRemoved_ThroughTheView)
{
    auto bag = std::make_shared<lumo::DynamicObject>();
    ReflectedObject object{Variant(bag.get())};
    ASSERT_TRUE(object.isValid());
    EXPECT_EQ(object.typeName(), "lumo::DynamicObject");
    const BoundProperty added = object.addProperty(Variant("speed"), Variant(1.5));
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(added.name(), "speed");
    EXPECT_FALSE(object.addProperty(Variant("speed"), Variant(2)).isValid());
    // An empty name variant is refused.
    EXPECT_FALSE(object.addProperty(Variant(), Variant(2)).isValid());
    // A property added with an empty value takes its type from the first set, here std::string.
    EXPECT_TRUE(object.addProperty(Variant("empty"), Variant()).set(Variant("now text")));
    EXPECT_EQ(bag->value("empty").cast<std::string>(), "now text");
    EXPECT_EQ(object.findPropertyByName("empty").propertyType(), "std::string");
    EXPECT_TRUE(object.removeProperty(Variant("speed")));
    EXPECT_FALSE(object.removeProperty(Variant("speed")));
    EXPECT_EQ(namesOf(object), std::vector<std::string>{"empty"});
    EXPECT_TRUE(object.clearProperties());
    EXPECT_EQ(object.propertyCount(), 0u);
}

TEST(DynamicObject, Copy_HasItsOwnValues)
{
    lumo::DynamicObject original("T");
    original.addProperty("a", Variant(1));
    original.addMethod("m", {"void"}, [](const std::vector<Variant>&) { return Variant(); });
    lumo::DynamicObject copy = original;
    // The copy's values are independent of the original's.
    EXPECT_TRUE(copy.setValue("a", Variant(2)));
    EXPECT_EQ(original.value("a").cast<int>(), 1);
    EXPECT_EQ(copy.value("a").cast<int>(), 2);
    // Index 1 is the method added after "a".
    EXPECT_TRUE(copy.propertyAt(1)->isMethod());
    EXPECT_EQ(copy.typeName(), "T");
}

// ---- lumo::Object -----------------------------------------------------------------------------

class Described;
// Declared ahead so that Described's constructors can point at it.
const lumo::StaticMetaObject<Described>& describedMeta();

class Described : public lumo::Object
{
public:
    Described();
    // The copy constructor sets the meta again, because lumo::Object's own copy does not carry it,
    // as shown at the end.
    Described(const Described& other) : lumo::Object(other), value(other.value) { setReflectionMeta(&describedMeta()); }
    Described& operator=(const Described&) = default;
    virtual int kind() const { return 1; }
    int value = 0;
};

class MoreDescribed : public Described
{
public:
    int kind() const override { return 2; }
};

const lumo::StaticMetaObject<Described>& describedMeta()
{
    // The meta is built once, on first use. "kind" has a getter and no setter.
    static const lumo::StaticMetaObject<Described> meta = []
    {
        lumo::StaticMetaObject<Described> m("gos_test::Described");
        // kind is virtual, so reading it through the meta calls MoreDescribed's override and
        // returns 2.
        m.field("value", &Described::value).property("kind", &Described::kind, nullptr);
        return m;
    }();
    return meta;
}

Described::Described()
{
    setReflectionMeta(&describedMeta());
}

TEST(ObjectReflection, DerivedInstance_IsViewedThroughItsOwnMeta)
{
    // Nothing is registered: the instance carries its description.
    MoreDescribed object;
    // MoreDescribed is viewed through a lumo::Object pointer. The meta is found on the instance,
    // yet type() reports the dynamic type.
    const lumo::Object* base = &object;
    ReflectedObject view{Variant(const_cast<lumo::Object*>(base))};
    ASSERT_TRUE(view.isValid());
    EXPECT_EQ(view.metaObject(), &describedMeta());
    EXPECT_EQ(view.type(), typeid(MoreDescribed));
    EXPECT_EQ(view.findPropertyByName("kind").get().cast<int>(), 2);
    EXPECT_TRUE(view.findPropertyByName("value").set(Variant(5)));
    EXPECT_EQ(object.value, 5);
    EXPECT_EQ(view.as<MoreDescribed>(), &object);
    EXPECT_EQ(view.findPropertyByName("value").object().as<Described>(), &object);
    // A variant holding the base pointer casts down to the derived pointer.
    EXPECT_EQ(Variant(base).cast<MoreDescribed*>(), &object);

    // A copy made by the class keeps its description; a bare lumo::Object copy has none.
    Described copy = object;
    EXPECT_TRUE(ReflectedObject(Variant(&copy)).isValid());
    // Copying through lumo::Object's copy slices away the meta, so the copy cannot be viewed.
    lumo::Object sliced = object;
    EXPECT_EQ(sliced.reflectionMeta(), nullptr);
    EXPECT_FALSE(ReflectedObject(Variant(&sliced)).isValid());
}

} // namespace
