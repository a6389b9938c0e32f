#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "bench/generate_inputs.h"
#include "game_objects_serialization/host/data_section.h"

// Many small detached sections held at once, as override records and prefab values keep them: the
// bytes each one costs and the time to store, copy and compare one, next to one pugixml document
// per value (memory) and to raw nodes inside one shared pugixml document (memory and time).
namespace
{

using Tarn::DataSectionPtr;
using Tarn::XMLSection;

constexpr size_t HELD_VALUES = 100000;
/// Values stored in turn by the timing loops; storing one releases the one stored RING_SIZE before.
constexpr size_t RING_SIZE = 1024;

/// A value as a component descriptor produces it: a fresh "root" with a property's "name" and
/// "value" written into it.
DataSectionPtr makeSource(size_t index)
{
    const DataSectionPtr source(new XMLSection("root"));
    source->writeString("name", "speed");
    source->writeFloat("value", static_cast<float>(index % 4096) / 64.0F);
    return source;
}

/// What ComponentOverrideRecords::setRecord stores: a fresh "root" made a deep copy of the value.
DataSectionPtr storeValue(const DataSectionPtr& source)
{
    const DataSectionPtr value(new XMLSection("root"));
    value->copy(source, true);
    return value;
}

void writeSource(pugi::xml_node root, size_t index)
{
    root.append_child("name").text().set("speed");
    root.append_child("value").text().set(static_cast<float>(index % 4096) / 64.0F);
}

/// Stores a copy of `source` as a new top-level node of `document`.
pugi::xml_node storeNode(pugi::xml_document& document, pugi::xml_node source)
{
    pugi::xml_node value = document.append_child("root");
    for (pugi::xml_node child : source.children()) value.append_copy(child);
    return value;
}

/// Runs `fill`, which stores HELD_VALUES values into a container it returns, and reports the heap
/// bytes per value held (the container's own 8 bytes a value included, alike for every kind).
template <class Fill>
void runHeldValues(benchmark::State& state, Fill&& fill)
{
    for (auto _ : state)
    {
        const size_t before = gos_bench::heapInUse();
        const auto held = fill();
        state.PauseTiming();
        state.counters["bytesPerValue"] =
            static_cast<double>(gos_bench::heapInUse() - before) / static_cast<double>(HELD_VALUES);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * HELD_VALUES));
}

// ---- memory: 100 000 values held at once ------------------------------------------------------

void BM_HeldValues_DataSection(benchmark::State& state)
{
    const DataSectionPtr source = makeSource(7);
    runHeldValues(state,
                  [&source]
                  {
                      std::vector<DataSectionPtr> values;
                      values.reserve(HELD_VALUES);
                      for (size_t i = 0; i < HELD_VALUES; ++i) values.push_back(storeValue(source));
                      return values;
                  });
}
BENCHMARK(BM_HeldValues_DataSection)->Unit(benchmark::kMillisecond);

void BM_HeldValues_PugixmlDocumentEach(benchmark::State& state)
{
    pugi::xml_document sourceDocument;
    const pugi::xml_node source = sourceDocument.append_child("root");
    writeSource(source, 7);
    runHeldValues(state,
                  [source]
                  {
                      std::vector<std::unique_ptr<pugi::xml_document>> values;
                      values.reserve(HELD_VALUES);
                      for (size_t i = 0; i < HELD_VALUES; ++i)
                      {
                          values.push_back(std::make_unique<pugi::xml_document>());
                          storeNode(*values.back(), source);
                      }
                      return values;
                  });
}
BENCHMARK(BM_HeldValues_PugixmlDocumentEach)->Unit(benchmark::kMillisecond);

/// The shared document and the nodes stored in it.
struct SharedDocumentValues
{
    pugi::xml_document document;
    std::vector<pugi::xml_node> values;
};

void BM_HeldValues_PugixmlSharedDocument(benchmark::State& state)
{
    pugi::xml_document sourceDocument;
    const pugi::xml_node source = sourceDocument.append_child("root");
    writeSource(source, 7);
    runHeldValues(state,
                  [source]
                  {
                      auto held = std::make_unique<SharedDocumentValues>();
                      held->values.reserve(HELD_VALUES);
                      for (size_t i = 0; i < HELD_VALUES; ++i)
                          held->values.push_back(storeNode(held->document, source));
                      return held;
                  });
}
BENCHMARK(BM_HeldValues_PugixmlSharedDocument)->Unit(benchmark::kMillisecond);

// ---- time: store (and release), copy, compare one value ---------------------------------------

void BM_StoreValue_DataSection(benchmark::State& state)
{
    std::vector<DataSectionPtr> sources;
    for (size_t i = 0; i < RING_SIZE; ++i) sources.push_back(makeSource(i));
    std::vector<DataSectionPtr> ring(RING_SIZE);
    size_t slot = 0;
    for (auto _ : state)
    {
        ring[slot] = storeValue(sources[slot]);
        slot = (slot + 1) % RING_SIZE;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StoreValue_DataSection);

void BM_StoreValue_PugixmlNode(benchmark::State& state)
{
    pugi::xml_document sources;
    std::vector<pugi::xml_node> sourceNodes;
    for (size_t i = 0; i < RING_SIZE; ++i)
    {
        sourceNodes.push_back(sources.append_child("root"));
        writeSource(sourceNodes.back(), i);
    }
    pugi::xml_document document;
    std::vector<pugi::xml_node> ring(RING_SIZE);
    size_t slot = 0;
    for (auto _ : state)
    {
        if (ring[slot]) document.remove_child(ring[slot]);
        ring[slot] = storeNode(document, sourceNodes[slot]);
        slot = (slot + 1) % RING_SIZE;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StoreValue_PugixmlNode);

void BM_CopyValue_DataSection(benchmark::State& state)
{
    std::vector<DataSectionPtr> sources;
    std::vector<DataSectionPtr> values;
    for (size_t i = 0; i < RING_SIZE; ++i)
    {
        sources.push_back(makeSource(i));
        values.push_back(storeValue(sources.back()));
    }
    size_t slot = 0;
    for (auto _ : state)
    {
        values[slot]->copy(sources[(slot + 1) % RING_SIZE], true);
        slot = (slot + 1) % RING_SIZE;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CopyValue_DataSection);

void BM_CopyValue_PugixmlNode(benchmark::State& state)
{
    pugi::xml_document document;
    std::vector<pugi::xml_node> sources;
    std::vector<pugi::xml_node> values;
    for (size_t i = 0; i < RING_SIZE; ++i)
    {
        sources.push_back(document.append_child("root"));
        writeSource(sources.back(), i);
        values.push_back(storeNode(document, sources.back()));
    }
    size_t slot = 0;
    for (auto _ : state)
    {
        pugi::xml_node value = values[slot];
        while (const pugi::xml_node child = value.first_child()) value.remove_child(child);
        for (pugi::xml_node child : sources[(slot + 1) % RING_SIZE].children()) value.append_copy(child);
        slot = (slot + 1) % RING_SIZE;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CopyValue_PugixmlNode);

void BM_CompareValue_DataSection(benchmark::State& state)
{
    std::vector<DataSectionPtr> values;
    std::vector<DataSectionPtr> copies;
    for (size_t i = 0; i < RING_SIZE; ++i)
    {
        values.push_back(storeValue(makeSource(i)));
        copies.push_back(storeValue(values.back()));
    }
    size_t slot = 0;
    int result = 0;
    for (auto _ : state)
    {
        result |= values[slot]->compare(copies[slot]);
        slot = (slot + 1) % RING_SIZE;
    }
    state.counters["equal"] = result == 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CompareValue_DataSection);

void BM_CompareValue_PugixmlNode(benchmark::State& state)
{
    pugi::xml_document document;
    std::vector<pugi::xml_node> values;
    std::vector<pugi::xml_node> copies;
    for (size_t i = 0; i < RING_SIZE; ++i)
    {
        pugi::xml_node source = document.append_child("root");
        writeSource(source, i);
        values.push_back(source);
        copies.push_back(storeNode(document, source));
    }
    size_t slot = 0;
    int result = 0;
    for (auto _ : state)
    {
        result |= gos_bench::compareNodes(values[slot], copies[slot]);
        slot = (slot + 1) % RING_SIZE;
    }
    state.counters["equal"] = result == 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CompareValue_PugixmlNode);

// ---- children by position: openChild(i) against the iterator ----------------------------------

constexpr int INDEXED_CHILDREN = 10000;

DataSectionPtr manyChildren()
{
    std::string text = "<r>";
    for (int i = 0; i < INDEXED_CHILDREN; ++i) text += "<c>" + std::to_string(i) + "</c>";
    text += "</r>";
    return XMLSection::createFromText("", text);
}

/// The natural loop by index, countChildren() in its condition: one step per child, not a walk
/// from the first child for each.
void BM_ChildrenByIndex_DataSection(benchmark::State& state)
{
    const DataSectionPtr root = manyChildren();
    int sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < root->countChildren(); ++i) sum += root->openChild(i)->asInt();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * INDEXED_CHILDREN);
}
BENCHMARK(BM_ChildrenByIndex_DataSection)->Unit(benchmark::kMicrosecond);

void BM_ChildrenByIterator_DataSection(benchmark::State& state)
{
    const DataSectionPtr root = manyChildren();
    int sum = 0;
    for (auto _ : state)
    {
        for (DataSectionPtr child : *root) sum += child->asInt();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * INDEXED_CHILDREN);
}
BENCHMARK(BM_ChildrenByIterator_DataSection)->Unit(benchmark::kMicrosecond);

} // namespace
