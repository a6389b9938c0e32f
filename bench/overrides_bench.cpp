/*
 * Times reading and writing one generated override text two ways: through OverrideRecords, and
 * through pugixml into RawOverrides, which maps game object uuid to component type to property
 * name, each holding a copied value node. The prefab and its override text are built once by
 * function-local statics, with 10% of properties overridden and seed 11, so generation is never
 * timed. The read figures parse the text on every iteration and report how many values it holds.
 * The write figures build the structure once before the loop and time only turning it back into
 * text.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "bench/generate_inputs.h"
#include "game_objects_serialization/override_records/override_records.h"

// Reading and writing the override file of the generated prefab (10% of its properties): the
// override records next to raw pugixml reading the same text into the same three-level maps, each
// value a node copied into one shared document, and writing those maps back as text.
namespace
{

using Tarn::DataSectionPtr;

const gos_bench::PrefabInput& prefab()
{
    static const gos_bench::PrefabInput input = gos_bench::generatePrefab();
    return input;
}

const std::string& overridesText()
{
    // Four components per object, matching the default shape, a 0.1 fraction and seed 11. Every
    // read and write figure therefore uses identical text.
    static const std::string text = gos_bench::generateOverrides(prefab(), gos_bench::COMPONENT_TYPES.size(), 0.1, 11);
    return text;
}

/// The raw counterpart of OverrideRecords: the same keys, each value a node of one shared store.
struct RawOverrides
{
    // Owns every value: each is a "root" child holding copies of one newValue's children. The node
    // handles in records stay valid only while this document lives.
    pugi::xml_document store;
    std::unordered_map<Tarn::Uuid, std::unordered_map<std::string, std::unordered_map<std::string, pugi::xml_node>>>
        records;
    // Counts every propertyOverride read, including ones that replaced an earlier value with the
    // same name.
    size_t values = 0;
};

void readRaw(const std::string& text, RawOverrides& raw)
{
    pugi::xml_document document;
    document.load_buffer(text.data(), text.size());
    for (pugi::xml_node gameObject : document.child("Overrides").children("GameObject"))
    {
        Tarn::Uuid uuid;
        uuid.fromString(gameObject.child("UUID").text().get());
        // operator[] creates empty maps for a new uuid or type, and merges entries that repeat an
        // existing one.
        auto& components = raw.records[uuid];
        for (pugi::xml_node component : gameObject.children("component"))
        {
            auto& properties = components[component.child("type").text().get()];
            for (pugi::xml_node property : component.children("propertyOverride"))
            {
                // The parsed text lives only in the local document, which is destroyed on return.
                // Each value is therefore copied into the shared store rather than kept as a
                // handle into the local document.
                pugi::xml_node value = raw.store.append_child("root");
                for (pugi::xml_node child : property.child("newValue").children()) value.append_copy(child);
                pugi::xml_node& slot = properties[property.child("name").text().get()];
                // A repeated property name removes the earlier value node from the store. The last
                // value wins and the store keeps no unreachable copies.
                if (slot) raw.store.remove_child(slot);
                slot = value;
                ++raw.values;
            }
        }
    }
}

// pugixml's print sends its output in chunks through write, and each chunk is appended to the
// referenced string. That string must outlive the writer.
class StringWriter final : public pugi::xml_writer
{
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

std::string writeRaw(const RawOverrides& raw)
{
    pugi::xml_document document;
    pugi::xml_node overrides = document.append_child("Overrides");
    // Output follows the unordered maps' iteration order, so game objects, components and
    // properties may come out in a different order from the input.
    for (const auto& [uuid, components] : raw.records)
    {
        pugi::xml_node gameObject = overrides.append_child("GameObject");
        gameObject.append_child("UUID").text().set(uuid.toString().c_str());
        for (const auto& [type, properties] : components)
        {
            pugi::xml_node component = gameObject.append_child("component");
            component.append_child("type").text().set(type.c_str());
            for (const auto& [name, value] : properties)
            {
                pugi::xml_node property = component.append_child("propertyOverride");
                property.append_child("name").text().set(name.c_str());
                pugi::xml_node newValue = property.append_child("newValue");
                for (pugi::xml_node child : value.children()) newValue.append_copy(child);
            }
        }
    }
    std::string text;
    StringWriter writer(text);
    // Two-space indentation and no XML declaration.
    document.print(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
    return text;
}

// Sums the entries of every component record. This is the figure compared with
// RawOverrides::values.
size_t countValues(const Tarn::OverrideRecords& records)
{
    size_t values = 0;
    for (const auto& [uuid, gameObject] : records)
    {
        for (const auto& [type, component] : gameObject) values += component.size();
    }
    return values;
}

void BM_ReadOverrides_Records(benchmark::State& state)
{
    const std::string& text = overridesText();
    size_t values = 0;
    for (auto _ : state)
    {
        // The records are created and go out of scope within each iteration.
        const Tarn::SmartPointer<Tarn::OverrideRecords> records = Tarn::OverrideRecords::create(text);
        values = countValues(*records);
    }
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadOverrides_Records)->Unit(benchmark::kMillisecond);

void BM_ReadOverrides_Pugixml(benchmark::State& state)
{
    const std::string& text = overridesText();
    size_t values = 0;
    for (auto _ : state)
    {
        RawOverrides raw;
        readRaw(text, raw);
        values = raw.values;
    }
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadOverrides_Pugixml)->Unit(benchmark::kMillisecond);

void BM_WriteOverrides_Records(benchmark::State& state)
{
    const Tarn::SmartPointer<Tarn::OverrideRecords> records = Tarn::OverrideRecords::create(overridesText());
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Only the length of the produced text is kept; it is reported as textBytes and used for
        // the throughput.
        bytes = records->asBinary()->len();
    }
    state.counters["textBytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteOverrides_Records)->Unit(benchmark::kMillisecond);

void BM_WriteOverrides_Pugixml(benchmark::State& state)
{
    RawOverrides raw;
    // Read once before the loop, so only writeRaw is timed.
    readRaw(overridesText(), raw);
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = writeRaw(raw).size();
    }
    state.counters["textBytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteOverrides_Pugixml)->Unit(benchmark::kMillisecond);

} // namespace
