/*
 * Builds a fully populated RoundTripConfig and the reflection meta objects for it and for
 * RoundTripGroup, and ties their registration to an object's lifetime. Each meta accessor builds
 * its object once, in a lambda that initializes a function-local static, so every caller shares
 * one instance and the field chain runs only on first use. RoundTripTypesRegistration's members
 * are constructed in declaration order, so the sample and link types are registered before the
 * group and config metas.
 */
#include "tests/common/round_trip_config.h"

#include <limits>

namespace gos_test
{

RoundTripConfig makeFilledRoundTripConfig()
{
    RoundTripConfig config;
    config.flag = true;
    // Signed widths take their minimum and unsigned widths their maximum, so a round trip that
    // truncates or loses the sign shows up.
    config.int8 = std::numeric_limits<int8_t>::min();
    config.uint8 = std::numeric_limits<uint8_t>::max();
    config.int16 = std::numeric_limits<int16_t>::min();
    config.uint16 = std::numeric_limits<uint16_t>::max();
    config.int32 = std::numeric_limits<int32_t>::min();
    config.uint32 = std::numeric_limits<uint32_t>::max();
    config.int64 = std::numeric_limits<int64_t>::min();
    config.uint64 = std::numeric_limits<uint64_t>::max();
    // Neither 0.1F nor -1/3 has an exact binary form, so they catch float and double text that
    // drops digits.
    config.ratio = 0.1F;
    config.precise = -1.0 / 3.0;
    // Angle brackets, an ampersand and double quotes, which a written document must escape.
    config.text = "a <b> & \"c\"";
    config.id = Tarn::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    config.mode = SampleMode::Auto;
    // The 1e-7F weight needs exponent notation, or enough digits, to survive as text.
    config.nested = SampleNested{7, "nested", SampleVector{1.5F, -2.0F, 3.25F}, {0.5F, 1e-7F}};
    config.numbers = {3, -1, 4};
    // The first item has empty weights and the second has one, so both empty and non-empty
    // collections are covered.
    config.items = {SampleNested{1, "first", SampleVector{1.0F, 0.0F, 0.0F}, {}},
                    SampleNested{2, "second", SampleVector{0.0F, 2.0F, 0.0F}, {9.0F}}};
    config.group = RoundTripGroup{"group", {SampleVector{1.0F, 2.0F, 3.0F}, SampleVector{-4.0F, 5.0F, -6.0F}}};
    // The link is set by uuid, so a round trip must carry the link's uuid.
    config.target.setUuid(Tarn::Uuid::parse("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    config.modelPath = "models/crate.model";
    // scratch is marked NonSerializable in the meta below, so 99 shows whether a round trip skips
    // it.
    config.scratch = 99;
    return config;
}

const lumo::StaticMetaObject<RoundTripGroup>& roundTripGroupMeta()
{
    static const lumo::StaticMetaObject<RoundTripGroup> meta = []
    {
        lumo::StaticMetaObject<RoundTripGroup> m("gos_test::RoundTripGroup");
        m.field("title", &RoundTripGroup::title).field("points", &RoundTripGroup::points);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<RoundTripConfig>& roundTripConfigMeta()
{
    static const lumo::StaticMetaObject<RoundTripConfig> meta = []
    {
        lumo::StaticMetaObject<RoundTripConfig> m("gos_test::RoundTripConfig");
        // Fields follow the struct's declaration order, and the last one is a method.
        m.field("flag", &RoundTripConfig::flag)
            .field("int8", &RoundTripConfig::int8)
            .field("uint8", &RoundTripConfig::uint8)
            .field("int16", &RoundTripConfig::int16)
            .field("uint16", &RoundTripConfig::uint16)
            .field("int32", &RoundTripConfig::int32)
            .field("uint32", &RoundTripConfig::uint32)
            .field("int64", &RoundTripConfig::int64)
            .field("uint64", &RoundTripConfig::uint64)
            .field("ratio", &RoundTripConfig::ratio)
            .field("precise", &RoundTripConfig::precise)
            .field("text", &RoundTripConfig::text)
            .field("id", &RoundTripConfig::id)
            .field("mode", &RoundTripConfig::mode)
            .field("nested", &RoundTripConfig::nested)
            .field("numbers", &RoundTripConfig::numbers)
            .field("items", &RoundTripConfig::items)
            .field("group", &RoundTripConfig::group)
            .field("target", &RoundTripConfig::target)
            .field("modelPath", &RoundTripConfig::modelPath, Meta::View::Path{})
            .field("scratch", &RoundTripConfig::scratch, Meta::NonSerializable{})
            .method("twice", &RoundTripConfig::twice);
        return m;
    }();
    return meta;
}

// Because members initialize in declaration order, m_samples and m_links are already registered
// when the group and config metas register.
RoundTripTypesRegistration::RoundTripTypesRegistration()
    : m_group(roundTripGroupMeta()), m_config(roundTripConfigMeta())
{
}

RoundTripTypesRegistration::~RoundTripTypesRegistration() = default;

} // namespace gos_test
