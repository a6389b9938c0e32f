/*
 * Checks that stel::Variant and VariantConverter write values as text and read them back, and that
 * they refuse out-of-range or unreadable input while leaving the target as it was. It also covers
 * casts between numeric kinds, enumerations and registered base-class pointers, and stable type
 * names. Typed tests run one body over every kind in TextKinds and compare conversion through a
 * Variant with the direct stel::detail::convertText path on one shared table of texts. Registered
 * converters and base classes are shared state, so fixtures add converters in SetUp and remove
 * them in TearDown, and a test that unregisters a base relation registers it again before it ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "game_objects_serialization/host/reflection.h"
#include "tests/common/sample_types.h"

using stel::Variant;
using stel::VariantConverter;

namespace
{

// Picks std::string as the target kind by converting into a Variant that already holds an empty
// string; a refusal only fails the EXPECT, and the dereference then relies on the target still
// holding a string.
template <class T>
std::string toText(const T& value)
{
    Variant text{std::string()};
    EXPECT_TRUE(VariantConverter::convert(text, Variant(value)));
    return *text.tryGet<std::string>();
}

// Returns sample values for each text kind: range edges, small values and, for floating point, the
// smallest denormal, the smallest normal, the inexact 0.1 and 1/3, and both infinities, which only
// read back equal if the written text is precise enough. The final branch serves Tarn::Uuid, with
// the default uuid and a generated one. No NaN is listed, because EXPECT_EQ never matches a NaN
// with itself.
template <class T>
std::vector<T> textSamples()
{
    using L = std::numeric_limits<T>;
    // bool is integral too, so it must be tested before the integral branches, or it would get
    // signed or unsigned samples.
    if constexpr (std::is_same_v<T, bool>)
        return {false, true};
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return {L::lowest(), static_cast<T>(-1), 0, 1, 42, L::max()};
    else if constexpr (std::is_integral_v<T>)
        return {0, 1, 42, L::max()};
    else if constexpr (std::is_floating_point_v<T>)
        return {L::lowest(),         static_cast<T>(-1.5),      0,        L::denorm_min(), L::min(),
                static_cast<T>(0.1), static_cast<T>(1.0 / 3.0), L::max(), L::infinity(),   -L::infinity()};
    else if constexpr (std::is_same_v<T, std::string>)
        return {"", "hello world", "caf\xc3\xa9 <&>\n\"quoted\"", "  padded  "};
    else
        return {Tarn::Uuid(), Tarn::Uuid::generate()};
}

// An empty fixture, needed only so that TYPED_TEST_SUITE instantiates each test once per kind.
template <class T>
class VariantTextRoundTrip : public testing::Test
{
};

using TextKinds = testing::Types<bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, long,
                                 unsigned long, long long, unsigned long long, float, double, std::string, Tarn::Uuid>;
// Each typed test below runs once per type in TextKinds, covering the fixed-width integers and the
// named ones alike.
TYPED_TEST_SUITE(VariantTextRoundTrip, TextKinds);

// Each sample must come back equal both through convert into a default-holding Variant and through
// Variant::cast, and the written text is added to any failure message.
TYPED_TEST(VariantTextRoundTrip, WrittenAndReadBack_GivesSameValue)
{
    for (const TypeParam& value : textSamples<TypeParam>())
    {
        const std::string text = toText(value);
        // The Variant starts out holding TypeParam{} only so that convert knows which kind to
        // produce; a successful conversion replaces that value.
        Variant back{TypeParam{}};
        ASSERT_TRUE(VariantConverter::convert(back, Variant(text))) << text;
        EXPECT_EQ(*back.template tryGet<TypeParam>(), value) << text;
        EXPECT_EQ(Variant(text).template cast<TypeParam>(), value) << text;
    }
}

/// Texts met as plain values, good and bad for some kind: white space, signs, every width's limits
/// and one past them, fractions, exponents, specials, flags, uuids, garbage, an inner NUL.
const std::vector<std::string> PLAIN_VALUE_TEXTS = {
    "", " ", "0", "1", "-1", "7", " 42 ", "\t42\r\n", "4 2", "+1", "0x10", "1.5", "-0", "1e3", "127", "128", "-128",
    "-129", "255", "256", "32767", "32768", "65535", "65536", "2147483647", "2147483648", "-2147483649",
    "4294967295", "4294967296", "9223372036854775807", "9223372036854775808", "18446744073709551615",
    "18446744073709551616", "3.4028235e38", "3.5e38", "1e-46", "1e309", "nan", "inf", "-inf", "true", "false",
    "True", "yes", "abc", "12abc", "6f1b2c3d-0000-4000-8000-00000000c0de", " 6f1b2c3d-0000-4000-8000-00000000c0de",
    "{6f1b2c3d-0000-4000-8000-00000000c0de}", "6f1b2c3d00004000800000000000c0de", std::string("1\0", 2),
    std::string(300, '9')};

/// A value other than the default, so that a conversion that wrote the default shows.
template <class T>
T startingValue()
{
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(5);
    else if constexpr (std::is_same_v<T, std::string>)
        return "before";
    else
        return Tarn::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
}

/// Equal values: floating point ones by their bytes, so that a NaN equals the same NaN.
template <class T>
bool sameValue(const T& a, const T& b)
{
    // Comparing bytes makes the NaN from "nan" equal on both paths, and it also makes "-0" and "0"
    // differ, so both paths must keep the sign the same way.
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else
        return a == b;
}

// For every text in PLAIN_VALUE_TEXTS, the Variant path and the direct path must agree on success
// and must leave the same value, whether written or kept.
TYPED_TEST(VariantTextRoundTrip, TextConvertedInPlace_GivesWhatTheTextVariantGives)
{
    size_t converted = 0;
    size_t refused = 0;
    for (const std::string& text : PLAIN_VALUE_TEXTS)
    {
        SCOPED_TRACE("'" + text + "'");
        // Both targets start at the same non-default value, so when both refuse, each must still
        // hold it unchanged.
        Variant throughVariant{startingValue<TypeParam>()};
        const bool viaVariant = VariantConverter::convert(throughVariant, Variant(text));
        TypeParam inPlace = startingValue<TypeParam>();
        const stel::TextConversion direct =
            stel::detail::convertText(*stel::detail::opsOf<TypeParam>(), &inPlace, std::string_view(text));
        // NotDirect would mean convertText hands the kind over to the variant; every kind in
        // TextKinds must be handled directly.
        ASSERT_NE(direct, stel::TextConversion::NotDirect);
        // A Converted result must go with convert returning true, and a Refused result with it
        // returning false.
        EXPECT_EQ(direct == stel::TextConversion::Converted, viaVariant);
        EXPECT_TRUE(sameValue(inPlace, *throughVariant.tryGet<TypeParam>()));
        // Counts the outcomes so that the check below can confirm the table exercises both of them
        // for this kind.
        ++(viaVariant ? converted : refused);
    }
    // The table holds texts of both outcomes for every kind; a string takes any text.
    EXPECT_GT(converted, 0U);
    // A string target takes every text, "" included, so nothing is refused; every other kind must
    // refuse at least one text, such as "abc".
    if constexpr (std::is_same_v<TypeParam, std::string>)
        EXPECT_EQ(refused, 0U);
    else
        EXPECT_GT(refused, 0U);
}

// Calls convertText directly: surrounding space is set aside, out-of-range or empty text is
// refused, and a refusal leaves the target as it was.
TEST(VariantConverter, TextConvertedInPlace_ReadsNumbersWithSpaceAsideAndChecksRanges)
{
    // decltype(target) is a reference type, so remove_reference_t gives opsOf the plain kind of
    // the target.
    const auto convert = [](auto& target, std::string_view text)
    {
        return stel::detail::convertText(*stel::detail::opsOf<std::remove_reference_t<decltype(target)>>(), &target,
                                         text);
    };
    int number = 5;
    EXPECT_EQ(convert(number, "\t-42\r\n"), stel::TextConversion::Converted);
    EXPECT_EQ(number, -42);
    // 2147483648 is one past the largest 32-bit int; after this refusal and the one for the empty
    // text, number still holds -42.
    EXPECT_EQ(convert(number, "2147483648"), stel::TextConversion::Refused);
    EXPECT_EQ(convert(number, ""), stel::TextConversion::Refused);
    EXPECT_EQ(number, -42);
    int8_t tiny = 5;
    // -129 is one below the lowest int8_t and is refused; -128 is exactly the lowest and is
    // accepted.
    EXPECT_EQ(convert(tiny, "-129"), stel::TextConversion::Refused);
    EXPECT_EQ(convert(tiny, "-128"), stel::TextConversion::Converted);
    EXPECT_EQ(tiny, -128);
    float ratio = 5.0F;
    // 1e39 is beyond the largest float, about 3.4e38, so it is refused.
    EXPECT_EQ(convert(ratio, "1e39"), stel::TextConversion::Refused);
    EXPECT_EQ(convert(ratio, " 0.25"), stel::TextConversion::Converted);
    EXPECT_EQ(ratio, 0.25F);
    bool flag = false;
    // A bool reads "1" as true once the spaces around it are set aside.
    EXPECT_EQ(convert(flag, " 1 "), stel::TextConversion::Converted);
    EXPECT_TRUE(flag);
    // A string keeps its text as it is, white space included.
    std::string text = "before";
    EXPECT_EQ(convert(text, " padded "), stel::TextConversion::Converted);
    EXPECT_EQ(text, " padded ");
}

// Enumerations and classes get NotDirect from convertText, and their targets are left untouched.
TEST(VariantConverter, TextIntoEnumerationsAndClasses_IsLeftToTheVariant)
{
    // An enumeration may have a registered converter from text, which only a variant consults.
    gos_test::SampleMode mode = gos_test::SampleMode::Auto;
    EXPECT_EQ(stel::detail::convertText(*stel::detail::opsOf<gos_test::SampleMode>(), &mode, "1"),
              stel::TextConversion::NotDirect);
    EXPECT_EQ(mode, gos_test::SampleMode::Auto);
    gos_test::SampleVector vector{1, 2, 3};
    EXPECT_EQ(stel::detail::convertText(*stel::detail::opsOf<gos_test::SampleVector>(), &vector, "1"),
              stel::TextConversion::NotDirect);
    EXPECT_EQ(vector, (gos_test::SampleVector{1, 2, 3}));
}

// Expected forms: bools as words, integers in full at their limits, floating point in its shortest
// text that reads back ("0.1" for both float and double), large doubles with an exponent, char and
// enumerations as numbers, and a C string literal as itself.
TEST(VariantConverter, ValuesToText_UseShortestStableForms)
{
    const Tarn::Uuid id = Tarn::Uuid::parse("0123abcd-4567-89ab-cdef-0123456789ab");
    const std::vector<std::pair<Variant, std::string>> cases{
        {Variant(true), "true"},
        {Variant(false), "false"},
        {Variant(std::numeric_limits<int8_t>::lowest()), "-128"},
        {Variant(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Variant(std::numeric_limits<int64_t>::lowest()), "-9223372036854775808"},
        {Variant(0.1F), "0.1"},
        {Variant(0.1), "0.1"},
        {Variant(-2.5), "-2.5"},
        {Variant(1e21), "1e+21"},
        {Variant(std::numeric_limits<double>::infinity()), "inf"},
        {Variant('A'), "65"},
        {Variant(gos_test::SampleMode::Auto), "2"},
        {Variant(id), "0123abcd-4567-89ab-cdef-0123456789ab"},
        {Variant("literal"), "literal"},
    };
    // Converts the same way as toText, but ASSERT stops the test before the dereference if
    // conversion is refused.
    for (const auto& [value, expected] : cases)
    {
        Variant text{std::string()};
        ASSERT_TRUE(VariantConverter::convert(text, value)) << expected;
        EXPECT_EQ(*text.tryGet<std::string>(), expected);
    }
}

// Each source is something the target kind cannot take: text out of range or malformed, a fraction
// or NaN into an integer, 9.3e18, which is past the int64_t maximum of about 9.22e18, 1e300 into
// float, a uuid, an empty Variant, a container, or a class into an enumeration.
TEST(VariantConverter, UnconvertibleValues_FailAndLeaveTargetUnchanged)
{
    const std::vector<std::pair<Variant, Variant>> cases{
        {Variant(int8_t{7}), Variant("128")},
        {Variant(int8_t{7}), Variant("-129")},
        {Variant(uint32_t{7}), Variant("-1")},
        {Variant(uint64_t{7}), Variant("18446744073709551616")},
        {Variant(7), Variant("12x")},
        {Variant(7), Variant("")},
        {Variant(7), Variant(" ")},
        {Variant(7), Variant("5 5")},
        {Variant(true), Variant(" TRUE ")},
        {Variant(7), Variant("1.5")},
        {Variant(7.0F), Variant("1e39")},
        {Variant(7.0), Variant("1.0.0")},
        {Variant(true), Variant("yes")},
        {Variant(Tarn::Uuid::parse("0123abcd-4567-89ab-cdef-0123456789ab")), Variant("not-a-uuid")},
        {Variant(uint8_t{7}), Variant(300)},
        {Variant(7), Variant(2.5)},
        {Variant(7), Variant(std::nan(""))},
        {Variant(int64_t{7}), Variant(9.3e18)},
        {Variant(7.0F), Variant(1e300)},
        {Variant(7), Variant(Tarn::Uuid())},
        {Variant(7), Variant()},
        {Variant(7), Variant(std::vector<int>{1})},
        {Variant(gos_test::SampleMode::On), Variant(gos_test::SampleVector{})},
    };
    for (const auto& [original, source] : cases)
    {
        // The target is a copy, so original stays available as the reference value.
        Variant target = original;
        EXPECT_FALSE(VariantConverter::convert(target, source)) << source.type().name();
        Variant text{std::string()};
        Variant originalText{std::string()};
        // Writing both the target and original as text and comparing the results shows the target
        // is unchanged, and this works for every kind in the table, uuid and enumeration included.
        ASSERT_TRUE(VariantConverter::convert(text, target));
        ASSERT_TRUE(VariantConverter::convert(originalText, original));
        EXPECT_EQ(*text.tryGet<std::string>(), *originalText.tryGet<std::string>());
    }
    // An empty Variant has no target kind, so convert fails and the Variant stays empty.
    Variant empty;
    EXPECT_FALSE(VariantConverter::convert(empty, Variant(1)));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(VariantConverter, NumbersAndBoolsInSpace_ReadWithTheSpaceAside)
{
    struct Case
    {
        Variant target;
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases{
        {Variant(0), " 42", "42"},
        {Variant(0), "42 ", "42"},
        {Variant(0), "\t\n 42 \r\n", "42"},
        {Variant(0), "-7\t", "-7"},
        {Variant(0.0F), "\n4.5\n", "4.5"},
        {Variant(0.0), "  -0.25", "-0.25"},
        {Variant(false), " true\t", "true"},
        {Variant(true), "\r\n0", "false"},
        {Variant(uint8_t{0}), "255 ", "255"},
        {Variant(0), "5", "5"},
    };
    for (const Case& c : cases)
    {
        Variant target = c.target;
        // The text is read in and the target is then written back, so the expected text shows both
        // the value and the kind that was kept: "\r\n0" into a bool gives "false".
        ASSERT_TRUE(VariantConverter::convert(target, Variant(c.text))) << c.text;
        Variant text{std::string()};
        ASSERT_TRUE(VariantConverter::convert(text, target));
        EXPECT_EQ(*text.tryGet<std::string>(), c.expected) << c.text;
    }
    // Space inside a number, or nothing but space, is no number.
    for (const char* text : {"4 2", " \t\n\r ", "\t", "1\v", "\f1"})
    {
        // Tab, CR and LF are set aside at the ends, but vertical tab and form feed are not, so
        // "1\v" and "\f1" fail just like inner space does, and 7 stays.
        Variant target(7);
        EXPECT_FALSE(VariantConverter::convert(target, Variant(text))) << text;
        EXPECT_EQ(target.cast<int>(), 7) << text;
    }
}

// Cast results follow the checks in this test: numbers convert between kinds when in range, any
// nonzero number becomes true, and 2 or the text "1" give enumeration values. 300 fails canCast to
// SampleMode.
TEST(VariantConverter, NumbersInRange_ConvertBetweenKinds)
{
    EXPECT_EQ(Variant(255).cast<uint8_t>(), 255);
    EXPECT_EQ(Variant(3.0).cast<int>(), 3);
    EXPECT_EQ(Variant(-2).cast<double>(), -2.0);
    EXPECT_EQ(Variant(1.5).cast<float>(), 1.5F);
    EXPECT_EQ(Variant(true).cast<int>(), 1);
    EXPECT_EQ(Variant(0.0).cast<bool>(), false);
    EXPECT_EQ(Variant(7).cast<bool>(), true);
    EXPECT_EQ(Variant(2).cast<gos_test::SampleMode>(), gos_test::SampleMode::Auto);
    EXPECT_EQ(Variant("1").cast<gos_test::SampleMode>(), gos_test::SampleMode::On);
    EXPECT_EQ(Variant(gos_test::SampleMode::Auto).cast<int>(), 2);
    EXPECT_FALSE(Variant(300).canCast<gos_test::SampleMode>());
}

// Registers text converters for SampleMode in both directions and one from SampleVector to text;
// TearDown removes all three so that later tests see the default numeric forms again.
class RegisteredConverter : public testing::Test
{
protected:
    void SetUp() override
    {
        VariantConverter::registerConverter<gos_test::SampleMode, std::string>(
            [](const gos_test::SampleMode& mode, std::string& text)
            {
                // Indexed by the underlying value (Off 0, On 1, Auto 2, matching the casts above),
                // so it holds only for those three values.
                static const char* names[] = {"Off", "On", "Auto"};
                text = names[static_cast<int>(mode)];
                return true;
            });
        VariantConverter::registerConverter<std::string, gos_test::SampleMode>(
            [](const std::string& text, gos_test::SampleMode& mode)
            {
                // Only the three names are known: any other text returns false and leaves mode
                // unwritten.
                const std::map<std::string, gos_test::SampleMode> modes{{"Off", gos_test::SampleMode::Off},
                                                                        {"On", gos_test::SampleMode::On},
                                                                        {"Auto", gos_test::SampleMode::Auto}};
                auto it = modes.find(text);
                if (it == modes.end())
                {
                    return false;
                }
                mode = it->second;
                return true;
            });
        VariantConverter::registerConverter<gos_test::SampleVector, std::string>(
            [](const gos_test::SampleVector& v, std::string& text)
            {
                // Writes only x and y as integers, so {3, 4, 0} becomes "3,4".
                text = std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
                return true;
            });
    }
    void TearDown() override
    {
        VariantConverter::unregisterConverter<gos_test::SampleMode, std::string>();
        VariantConverter::unregisterConverter<std::string, gos_test::SampleMode>();
        VariantConverter::unregisterConverter<gos_test::SampleVector, std::string>();
    }
};

// The registered converters replace the numeric text form: Auto writes "Auto", and "2" is refused
// because the registered reader knows only names. A number that is not text still converts as the
// underlying value.
TEST_F(RegisteredConverter, UserConverters_TakePrecedenceOverNumbers)
{
    EXPECT_EQ(toText(gos_test::SampleMode::Auto), "Auto");
    EXPECT_EQ(Variant("On").cast<gos_test::SampleMode>(), gos_test::SampleMode::On);
    Variant mode{gos_test::SampleMode::Auto};
    EXPECT_FALSE(VariantConverter::convert(mode, Variant("2")));
    EXPECT_EQ(*mode.tryGet<gos_test::SampleMode>(), gos_test::SampleMode::Auto);
    // Numbers still convert as the underlying value.
    EXPECT_EQ(Variant(1).cast<gos_test::SampleMode>(), gos_test::SampleMode::On);
}

// A pointer in a Variant converts as the object it points to, through the registered SampleVector
// converter; a null pointer gives nothing to convert, so canCast is false.
TEST_F(RegisteredConverter, PointerSource_ConvertsAsItsPointee)
{
    gos_test::SampleVector vector{3, 4, 0};
    EXPECT_EQ(Variant(&vector).cast<std::string>(), "3,4");
    EXPECT_FALSE(Variant(static_cast<gos_test::SampleVector*>(nullptr)).canCast<std::string>());
}

TEST(Variant, HeldValues_CopyMoveAndCastExactly)
{
    const std::string longText(100, 'x');
    Variant a{longText};
    Variant b = a;
    Variant c = std::move(a);
    // A moved-from Variant is empty and reports void as its type.
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.type(), typeid(void));
    EXPECT_EQ(*b.tryGet<std::string>(), longText);
    EXPECT_EQ(*c.tryGet<std::string>(), longText);
    // tryGet returns nullptr when the kind differs; it does not convert.
    EXPECT_EQ(c.tryGet<int>(), nullptr);

    // A value larger than the inline buffer lives on the heap and copies deeply.
    using Big = std::array<double, 16>;
    Big big{};
    big[3] = 2.5;
    Variant heap{big};
    Variant heapCopy = heap;
    // Changing the original after copying leaves 2.5 in the copy, so the two do not share storage.
    heap.tryGet<Big>()->at(3) = 1.0;
    EXPECT_EQ(heapCopy.tryGet<Big>()->at(3), 2.5);
    heapCopy = heap;
    // Self-assignment must keep the held value (1.0, from the assignment above).
    heapCopy = heapCopy;
    EXPECT_EQ(heapCopy.tryGet<Big>()->at(3), 1.0);

    // A string literal is held as std::string, not as a character pointer.
    EXPECT_EQ(Variant("text").type(), typeid(std::string));
    // A failed cast throws stel::BadCast, which the catch clause and the dynamic_cast show to
    // derive from std::bad_cast, with the message "cast error".
    try
    {
        (void)Variant(std::vector<int>{}).cast<int>();
        FAIL() << "cast must throw";
    }
    catch (const std::bad_cast& error)
    {
        EXPECT_STREQ(error.what(), "cast error");
        EXPECT_NE(dynamic_cast<const stel::BadCast*>(&error), nullptr);
    }
}

// Each test in this fixture holds a SampleTypesRegistration member for its whole run.
class VariantPointerCast : public testing::Test
{
protected:
    gos_test::SampleTypesRegistration m_types;
};

// A derived pointer casts to itself and to its registered base but not to unrelated types; a plain
// value cannot become a base pointer.
TEST_F(VariantPointerCast, PointerToDerived_CastsToRegisteredBase)
{
    gos_test::SampleDerived derived;
    const Variant pointer{&derived};
    EXPECT_EQ(pointer.cast<gos_test::SampleBase*>(), static_cast<gos_test::SampleBase*>(&derived));
    EXPECT_EQ(pointer.cast<gos_test::SampleDerived*>(), &derived);
    EXPECT_FALSE(pointer.canCast<gos_test::SampleVector*>());
    EXPECT_FALSE(Variant(derived.baseValue).canCast<gos_test::SampleBase*>());

    auto shared = std::make_shared<gos_test::SampleDerived>();
    // The cast shares ownership: the temporary Variant is gone by the count check, so only shared
    // and base hold the object, giving 2.
    std::shared_ptr<gos_test::SampleBase> base = Variant(shared).cast<std::shared_ptr<gos_test::SampleBase>>();
    EXPECT_EQ(base.get(), static_cast<gos_test::SampleBase*>(shared.get()));
    EXPECT_EQ(shared.use_count(), 2);
    EXPECT_EQ(Variant(shared).cast<gos_test::SampleBase*>(), base.get());

    // A null derived pointer casts to a null base pointer.
    EXPECT_EQ(Variant(static_cast<gos_test::SampleDerived*>(nullptr)).cast<gos_test::SampleBase*>(), nullptr);

    // Once the base relation is removed, both Variant and MetaObject::cast refuse; registering it
    // again restores the relation for whatever runs next.
    lumo::unregisterBaseClass<gos_test::SampleDerived, gos_test::SampleBase>();
    EXPECT_FALSE(pointer.canCast<gos_test::SampleBase*>());
    EXPECT_EQ(lumo::MetaObject::cast(&derived, typeid(gos_test::SampleDerived), typeid(gos_test::SampleBase)), nullptr);
    lumo::registerBaseClass<gos_test::SampleDerived, gos_test::SampleBase>();
    EXPECT_EQ(lumo::MetaObject::cast(&derived, typeid(gos_test::SampleDerived), typeid(gos_test::SampleBase)),
              static_cast<gos_test::SampleBase*>(&derived));
}

// TypeInfo contains its own type and registered bases but not derived or unrelated types; a
// pointer TypeInfo given its pointee's type_info contains the pointee's bases, and its name ends
// in "*".
TEST_F(VariantPointerCast, TypeInfo_ContainsItselfAndRegisteredBases)
{
    const lumo::TypeInfo derived(typeid(gos_test::SampleDerived));
    EXPECT_TRUE(derived.containsType(typeid(gos_test::SampleDerived)));
    EXPECT_TRUE(derived.containsType(typeid(gos_test::SampleBase)));
    EXPECT_FALSE(derived.containsType(typeid(gos_test::SampleVector)));
    EXPECT_FALSE(lumo::TypeInfo(typeid(gos_test::SampleBase)).containsType(typeid(gos_test::SampleDerived)));
    const lumo::TypeInfo pointer(typeid(gos_test::SampleDerived*), &typeid(gos_test::SampleDerived));
    EXPECT_TRUE(pointer.containsType(typeid(gos_test::SampleBase)));
    EXPECT_EQ(pointer.name(), "gos_test::SampleDerived*");
}

// Both naming functions must give the same readable names, such as "std::string" and nested
// templates written with ">>", and no allocator arguments.
TEST(TypePrettyName, NativeTypes_HaveStableNames)
{
    const std::vector<std::pair<const std::type_info*, std::string>> cases{
        {&typeid(int), "int"},
        {&typeid(unsigned long), "unsigned long"},
        {&typeid(signed char), "signed char"},
        {&typeid(bool), "bool"},
        {&typeid(std::string), "std::string"},
        {&typeid(Tarn::Uuid), "Tarn::Uuid"},
        {&typeid(std::vector<Tarn::Uuid>), "std::vector<Tarn::Uuid>"},
        {&typeid(std::vector<std::string>), "std::vector<std::string>"},
        {&typeid(std::vector<std::vector<int>>), "std::vector<std::vector<int>>"},
        {&typeid(std::function<void(int, float)>), "std::function<void (int, float)>"},
        {&typeid(std::map<std::string, int>), "std::map<std::string, int>"},
        {&typeid(std::unordered_map<int, std::string>), "std::unordered_map<int, std::string>"},
        {&typeid(std::shared_ptr<lumo::MetaProperty>), "std::shared_ptr<lumo::MetaProperty>"},
        {&typeid(std::unique_ptr<int>), "std::unique_ptr<int>"},
        {&typeid(Meta::View::Path), "Meta::View::Path"},
        {&typeid(gos_test::SampleConfig*), "gos_test::SampleConfig*"},
    };
    for (const auto& [type, expected] : cases)
    {
        EXPECT_EQ(stel::Utils::getTypePrettyName(*type), expected);
        EXPECT_EQ(stel::MetaType::name(*type), expected);
    }
    // The template overload and the type_info overload of MetaType::name return a reference to the
    // same stored string, which the test checks by comparing addresses.
    EXPECT_EQ(&stel::MetaType::name<Meta::NonSerializable>(), &stel::MetaType::name(typeid(Meta::NonSerializable)));
}

} // namespace
