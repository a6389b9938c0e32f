#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/uuid.h"

namespace gos_test
{

enum class SampleMode : uint8_t
{
    Off = 0,
    On = 1,
    Auto = 2,
};

/// A small reflected class, nested in the other samples.
struct SampleVector
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;

    bool operator==(const SampleVector&) const = default;
};

/// A reflected class with a nested object and a collection of numbers.
struct SampleNested
{
    int count = 0;
    std::string label;
    SampleVector offset;
    std::vector<float> weights;

    bool operator==(const SampleNested&) const = default;
};

/// A configuration with every kind of reflected value, in this declaration order:
/// "flag" bool, "tiny" int8_t, "utiny" uint8_t, "small" int16_t, "usmall" uint16_t, "number" int32_t,
/// "unumber" uint32_t, "big" int64_t, "ubig" uint64_t, "ratio" float, "precise" double, "text" string,
/// "id" Uuid (Meta::View::ComboBox, Meta::Option::Map: ("None", nil), ("Self", id); Meta::Label::Text:
/// the "text" value), "mode" SampleMode (an enumeration, a number in text), "assetPath" string
/// (Meta::View::Path, Meta::FilesFilter {"*.model", "*.visual"}), "iconPath" string
/// (Meta::View::ImagePath), "hidden" int (Meta::NonSerializable), "internal" int (Meta::NonVSE),
/// "nested" SampleNested, "numbers" vector<int>, "items" vector<SampleNested>, "ids" vector<Uuid>,
/// "onChanged" std::function<void (int, float)> (event), "limit" int (getter/setter clamping to
/// 0..100; Meta::Visible: 15 when "flag" is set, else 0; Meta::ReadOnly: when "mode" is Off),
/// "summary" string (read-only getter: "<text>:<number>"), "enabled" bool (setter taking a variant
/// and casting it: a value that is no bool throws stel::BadCast), "sum" method int (int, int),
/// "reset" method void ().
struct SampleConfig
{
    bool flag = false;
    int8_t tiny = 0;
    uint8_t utiny = 0;
    int16_t small = 0;
    uint16_t usmall = 0;
    int32_t number = 0;
    uint32_t unumber = 0;
    int64_t big = 0;
    uint64_t ubig = 0;
    float ratio = 0.0F;
    double precise = 0.0;
    std::string text;
    Tarn::Uuid id;
    SampleMode mode = SampleMode::Off;
    std::string assetPath;
    std::string iconPath;
    int hidden = 0;
    int internal = 0;
    SampleNested nested;
    std::vector<int> numbers;
    std::vector<SampleNested> items;
    std::vector<Tarn::Uuid> ids;
    std::function<void(int, float)> onChanged;

    int limit() const { return m_limit; }
    void setLimit(int value) { m_limit = value < 0 ? 0 : (value > 100 ? 100 : value); }
    bool enabled() const { return m_enabled; }
    int sum(int a, int b) const { return a + b; }
    /// Restores every value to its default.
    void reset() { *this = SampleConfig(); }

private:
    friend const lumo::StaticMetaObject<SampleConfig>& sampleConfigMeta();
    int m_limit = 10;
    bool m_enabled = false;
};

/// A base class and a class derived from it, both reflected, for base-class casts.
struct SampleBase
{
    virtual ~SampleBase() = default;
    int baseValue = 0;
};

struct SampleDerived : SampleBase
{
    std::string derivedText;
};

const lumo::StaticMetaObject<SampleVector>& sampleVectorMeta();
const lumo::StaticMetaObject<SampleNested>& sampleNestedMeta();
const lumo::StaticMetaObject<SampleConfig>& sampleConfigMeta();
const lumo::StaticMetaObject<SampleBase>& sampleBaseMeta();
/// "derivedText" after the base's "baseValue".
const lumo::StaticMetaObject<SampleDerived>& sampleDerivedMeta();

/// Registers the sample meta objects and the SampleDerived -> SampleBase relation while it lives;
/// hold one in a fixture so every test starts and ends with clean registries.
class SampleTypesRegistration
{
public:
    SampleTypesRegistration();
    ~SampleTypesRegistration();
    SampleTypesRegistration(const SampleTypesRegistration&) = delete;
    SampleTypesRegistration& operator=(const SampleTypesRegistration&) = delete;

private:
    std::vector<std::unique_ptr<lumo::ScopedTypeRegistration>> m_registrations;
};

} // namespace gos_test
