// XML text through OverrideRecords::create, the entry point for override sets stored by the host.
// A set that reads must write and read back to the same records: the same game objects, component
// types and property names, and value trees equal to the ones read (their own text aside, which the
// form never writes).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/override_records/override_records.h"

namespace
{

using gos_fuzz::check;

/// Number of (game object, component, property) entries of `records`, each compared with its
/// counterpart in `other`.
size_t compareInto(const Tarn::OverrideRecords& records, const Tarn::OverrideRecords& other)
{
    size_t entries = 0;
    for (const auto& [uuid, gameObject] : records)
    {
        for (const auto& [type, component] : gameObject)
        {
            for (const auto& [name, value] : component)
            {
                const Tarn::ComponentOverrideRecords* counterpart = other.getComponentRecord(uuid, type);
                check(counterpart != nullptr, "a written component record reads back");
                const Tarn::DataSectionPtr otherValue = counterpart->getRecord(name);
                check(otherValue != nullptr, "a written property override reads back");
                check(gos_fuzz::copyWithoutOwnText(value)->compare(gos_fuzz::copyWithoutOwnText(otherValue)) == 0,
                      "a written value reads back equal");
                ++entries;
            }
        }
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Tarn::SmartPointer<Tarn::OverrideRecords> records =
        Tarn::OverrideRecords::create(std::string(gos_fuzz::asText(data, size)));
    if (!records)
    {
        return 0;
    }
    const Tarn::DataSectionPtr written(new Tarn::XMLSection("document"));
    records->serialize(written);
    const Tarn::SmartPointer<Tarn::OverrideRecords> readBack = Tarn::OverrideRecords::create(written);
    check(readBack != nullptr, "a written set reads back");
    check(compareInto(*records, *readBack) == compareInto(*readBack, *records), "the same entries both ways");
    return 0;
}
