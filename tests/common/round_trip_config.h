#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/uuid.h"
#include "tests/common/link_types.h"
#include "tests/common/sample_types.h"

namespace gos_test
{

/// An object holding a collection of objects: inside RoundTripConfig it makes an object inside a
/// collection inside an object. Reflected as "title", "points".
struct RoundTripGroup
{
    std::string title;
    std::vector<SampleVector> points;

    bool operator==(const RoundTripGroup&) const = default;
};

/// A configuration with every kind of value a configuration round trip must carry, in this
/// declaration order: "flag" bool, "int8".."uint64" integers of each width, "ratio" float,
/// "precise" double, "text" string, "id" Uuid, "mode" SampleMode, "nested" SampleNested (an
/// object with a nested object and a collection of numbers), "numbers" vector<int>, "items"
/// vector<SampleNested> (a collection of objects), "group" RoundTripGroup, "target" a link to a
/// game object, "modelPath" string (Meta::View::Path), "scratch" int (Meta::NonSerializable),
/// "twice" method int (int).
struct RoundTripConfig
{
    bool flag = false;
    int8_t int8 = 0;
    uint8_t uint8 = 0;
    int16_t int16 = 0;
    uint16_t uint16 = 0;
    int32_t int32 = 0;
    uint32_t uint32 = 0;
    int64_t int64 = 0;
    uint64_t uint64 = 0;
    float ratio = 0.0F;
    double precise = 0.0;
    std::string text;
    Tarn::Uuid id;
    SampleMode mode = SampleMode::Off;
    SampleNested nested;
    std::vector<int> numbers;
    std::vector<SampleNested> items;
    RoundTripGroup group;
    Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject> target;
    std::string modelPath;
    int scratch = 0;

    int twice(int value) const { return 2 * value; }
};

/// A RoundTripConfig with a distinct, non-default value in every field, extremes of each integer
/// width included.
RoundTripConfig makeFilledRoundTripConfig();

const lumo::StaticMetaObject<RoundTripGroup>& roundTripGroupMeta();
const lumo::StaticMetaObject<RoundTripConfig>& roundTripConfigMeta();

/// Registers the sample types, links and the round-trip types while it lives.
class RoundTripTypesRegistration
{
public:
    RoundTripTypesRegistration();
    ~RoundTripTypesRegistration();
    RoundTripTypesRegistration(const RoundTripTypesRegistration&) = delete;
    RoundTripTypesRegistration& operator=(const RoundTripTypesRegistration&) = delete;

private:
    SampleTypesRegistration m_samples;
    LinkTypesRegistration m_links;
    lumo::ScopedTypeRegistration m_group;
    lumo::ScopedTypeRegistration m_config;
};

} // namespace gos_test
