/*
 * Benchmarks three kinds of work on generated prefab text, each done by the data-section tree and
 * by raw pugixml, with Boost.PropertyTree added for loading. Both inputs are built once through
 * function-local statics, so text generation stays outside every timed loop: the default 10
 * 000-object prefab for loading and reads, and a 200-object one for copy and compare. Untimed
 * setup before each loop records tree sizes or collects the nodes to read. The timed loops report
 * bytes or reads per second through the benchmark counters.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "bench/generate_inputs.h"
#include "game_objects_serialization/host/data_section.h"

// Loading a prefab-sized file, reading a loaded tree, and copying and comparing a subtree: the
// data-section tree next to raw pugixml and Boost.PropertyTree doing the same work on the same text.
namespace
{

using Tarn::DataSectionPtr;
using Tarn::XMLSection;
namespace pt = boost::property_tree;

// The default shape (10 000 objects, four components each) is built on the first call and kept for
// the process, so every loading and reads figure parses the same text.
const gos_bench::PrefabInput& bigPrefab()
{
    static const gos_bench::PrefabInput input = gos_bench::generatePrefab();
    return input;
}

/// About 1 MB of prefab text: the subtree of the copy and compare figures.
const gos_bench::PrefabInput& smallPrefab()
{
    // PrefabShape fields in order: 200 objects, 4 components each, seed 7. The default's 50 MB for
    // 10 000 objects is about 5 KB per object, so 200 objects give the 1 MB text.
    static const gos_bench::PrefabInput input = gos_bench::generatePrefab({200, 4, 7});
    return input;
}

using gos_bench::WalkTotals;

using gos_bench::walk;

// Reports the element and byte counts of the last walk. Throughput is the text size times the
// iteration count: 40 iterations over a 50 MB text count as 2 GB processed.
void reportTotals(benchmark::State& state, const WalkTotals& totals, size_t textBytes)
{
    state.counters["elements"] = static_cast<double>(totals.elements);
    state.counters["walkBytes"] = static_cast<double>(totals.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textBytes));
}

// ---- figure 1: load, full read, release ----------------------------------------------------

DataSectionPtr loadSection(const std::string& text)
{
    return XMLSection::createFromText("", text);
}

void BM_Load_DataSection(benchmark::State& state)
{
    const std::string& text = bigPrefab().xml;
    {
        // Measured once, outside the timed loop: the heap growth while the loaded tree is alive.
        // The braces end the tree's scope before the loop starts.
        const size_t before = gos_bench::heapInUse();
        const DataSectionPtr root = loadSection(text);
        state.counters["treeBytes"] = static_cast<double>(gos_bench::heapInUse() - before);
    }
    WalkTotals totals;
    for (auto _ : state)
    {
        // Only the last iteration's totals are kept for the counters.
        totals = gos_bench::loadAndWalk(text);
    }
    reportTotals(state, totals, text.size());
}
BENCHMARK(BM_Load_DataSection)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// Raw pugixml loading the text with `options`, walking it and releasing it.
void loadPugixml(benchmark::State& state, unsigned options)
{
    const std::string& text = bigPrefab().xml;
    {
        // This is the same untimed tree-size measure as the data-section figure. It uses the
        // loop's own options so the sizes compare.
        const size_t before = gos_bench::heapInUse();
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size(), options);
        state.counters["treeBytes"] = static_cast<double>(gos_bench::heapInUse() - before);
    }
    WalkTotals totals;
    for (auto _ : state)
    {
        // Cleared on each pass so the counters describe one walk rather than a sum over all
        // iterations.
        totals = {};
        // The document is built and destroyed inside the loop, so both parsing and release are
        // timed.
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size(), options);
        walk(document, totals);
    }
    reportTotals(state, totals, text.size());
}

/// pugixml with its default options: what a user who picks pugixml and no options gets.
void BM_Load_Pugixml(benchmark::State& state)
{
    loadPugixml(state, pugi::parse_default);
}
BENCHMARK(BM_Load_Pugixml)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// pugixml given the options the layer parses with: the same parse, so the ratio is the layer's
/// own cost.
void BM_Load_PugixmlLayerOptions(benchmark::State& state)
{
    loadPugixml(state, gos_bench::LAYER_PARSE_OPTIONS);
}
BENCHMARK(BM_Load_PugixmlLayerOptions)->Unit(benchmark::kMillisecond)->MinTime(3.0);

pt::ptree loadPropertyTree(const std::string& text)
{
    pt::ptree tree;
    std::istringstream stream(text);
    // trim_whitespace removes surrounding whitespace from text, so the indentation of the
    // generated XML does not become data.
    pt::read_xml(stream, tree, pt::xml_parser::trim_whitespace);
    return tree;
}

void BM_Load_PropertyTree(benchmark::State& state)
{
    const std::string& text = bigPrefab().xml;
    {
        // The same untimed size measure, taken around one property tree.
        const size_t before = gos_bench::heapInUse();
        const pt::ptree tree = loadPropertyTree(text);
        state.counters["treeBytes"] = static_cast<double>(gos_bench::heapInUse() - before);
    }
    WalkTotals totals;
    for (auto _ : state)
    {
        totals = {};
        const pt::ptree tree = loadPropertyTree(text);
        walk(tree, totals);
    }
    reportTotals(state, totals, text.size());
}
BENCHMARK(BM_Load_PropertyTree)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ---- figure 2: named reads on a loaded tree -------------------------------------------------

/// The sections a reader visits: game object entries, components and each component's "enabled"
/// property, collected once outside the timed part.
template <class Node>
struct ReadTargets
{
    std::vector<Node> gameObjects;
    std::vector<Node> components;
    std::vector<Node> flags; // the "enabled" property of each component
};

// Collects in document order: every GameObject entry, then every component of every ComponentPool,
// then each component's config property whose name child reads "enabled". It relies on the
// generated layout, where each of these sections exists.
ReadTargets<DataSectionPtr> collectTargets(const DataSectionPtr& root)
{
    ReadTargets<DataSectionPtr> targets;
    root->openSection("GameObjects")->openSections("GameObject", targets.gameObjects);
    std::vector<DataSectionPtr> pools;
    root->openSection("components")->openSections("ComponentPool", pools);
    for (const DataSectionPtr& pool : pools) pool->openSections("component", targets.components);
    for (const DataSectionPtr& component : targets.components)
    {
        const DataSectionPtr config = component->openSection("config");
        for (const DataSectionPtr& property : *config)
        {
            // Each property is found by its name child, not by its position, so the flags are
            // found whatever order the properties are written in.
            if (property->readString("name") == "enabled") targets.flags.push_back(property);
        }
    }
    return targets;
}

// The pugixml counterpart gathers the same nodes in the same order, so both read lambdas visit the
// same work.
ReadTargets<pugi::xml_node> collectTargets(pugi::xml_node root)
{
    ReadTargets<pugi::xml_node> targets;
    for (pugi::xml_node object : root.child("GameObjects").children("GameObject"))
        targets.gameObjects.push_back(object);
    for (pugi::xml_node pool : root.child("components").children("ComponentPool"))
    {
        for (pugi::xml_node component : pool.children("component")) targets.components.push_back(component);
    }
    for (pugi::xml_node component : targets.components)
    {
        for (pugi::xml_node property : component.child("config").children())
        {
            // text().get() yields an empty string where a name child or its text is missing, so
            // strcmp always gets a valid pointer.
            if (std::strcmp(property.child("name").text().get(), "enabled") == 0) targets.flags.push_back(property);
        }
    }
    return targets;
}

/// Reads per game object: 3 (name, UUID, flags); per component: 7 (objectIndex, flags, config,
/// its first property, that property's name and value, the "enabled" value).
constexpr size_t READS_PER_OBJECT = 3;
// Both counts must match what the read lambdas do per item. With the default prefab, 10 000
// objects × 3 plus 40 000 components × 7 gives 310 000 reads per iteration. The seventh component
// read is its "enabled" flag, counted as one per component.
constexpr size_t READS_PER_COMPONENT = 7;

template <class Targets, class Read>
void runReads(benchmark::State& state, const Targets& targets, Read&& read)
{
    // The allocation count is taken before and after the loop, so allocsPerRead is every
    // allocation made across all timed iterations divided by every read.
    const uint64_t allocationsBefore = gos_bench::allocationCount();
    size_t checksum = 0;
    for (auto _ : state)
    {
        // The read values are accumulated so the reads have an observable result.
        checksum += read(targets);
    }
    const double reads =
        static_cast<double>(state.iterations()) * static_cast<double>(targets.gameObjects.size() * READS_PER_OBJECT +
                                                                      targets.components.size() * READS_PER_COMPONENT);
    state.counters["allocsPerRead"] = static_cast<double>(gos_bench::allocationCount() - allocationsBefore) / reads;
    // Dividing by the iteration count shows one pass's sum rather than a total that grows with the
    // number of iterations.
    state.counters["checksum"] = static_cast<double>(checksum / state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(reads));
}

void BM_Reads_DataSection(benchmark::State& state)
{
    // The tree and the targets are built untimed, so only the lambda's reads run inside the loop.
    const DataSectionPtr root = loadSection(bigPrefab().xml);
    const ReadTargets<DataSectionPtr> targets = collectTargets(root);
    runReads(state, targets,
             [](const ReadTargets<DataSectionPtr>& t)
             {
                 size_t sum = 0;
                 for (const DataSectionPtr& object : t.gameObjects)
                 {
                     sum += object->readString("name").size() + object->readString("UUID").size() +
                            object->readUInt("flags");
                 }
                 for (const DataSectionPtr& component : t.components)
                 {
                     sum += component->readUInt("objectIndex") + component->readUInt("flags");
                     // Opens the first property of the config section; this is the property whose
                     // name and value are read.
                     const DataSectionPtr property = component->openSection("config")->openSection("property");
                     sum += property->readString("name").size() + property->readString("value").size();
                 }
                 for (const DataSectionPtr& flag : t.flags) sum += flag->readBool("value");
                 return sum;
             });
}
BENCHMARK(BM_Reads_DataSection)->Unit(benchmark::kMillisecond);

void BM_Reads_Pugixml(benchmark::State& state)
{
    pugi::xml_document document;
    // Loaded with pugixml's default options, not the layer's.
    document.load_buffer(bigPrefab().xml.data(), bigPrefab().xml.size());
    const ReadTargets<pugi::xml_node> targets = collectTargets(document.document_element());
    runReads(state, targets,
             [](const ReadTargets<pugi::xml_node>& t)
             {
                 size_t sum = 0;
                 for (pugi::xml_node object : t.gameObjects)
                 {
                     // Each text is copied into a std::string before its size is taken, so the raw
                     // side also builds an owned string for each value it reads.
                     sum += std::string(object.child("name").text().get()).size() +
                            std::string(object.child("UUID").text().get()).size() +
                            object.child("flags").text().as_uint();
                 }
                 for (pugi::xml_node component : t.components)
                 {
                     sum += component.child("objectIndex").text().as_uint() + component.child("flags").text().as_uint();
                     const pugi::xml_node property = component.child("config").child("property");
                     sum += std::string(property.child("name").text().get()).size() +
                            std::string(property.child("value").text().get()).size();
                 }
                 for (pugi::xml_node flag : t.flags) sum += flag.child("value").text().as_bool();
                 return sum;
             });
}
BENCHMARK(BM_Reads_Pugixml)->Unit(benchmark::kMillisecond);

// ---- figure 3: deep copy and compare of a 1 MB subtree ----------------------------------------

void BM_CopySubtree_DataSection(benchmark::State& state)
{
    // The source is loaded once. Each iteration copies it into a fresh root, so the timed work is
    // creating the empty root plus the copy.
    const DataSectionPtr source = loadSection(smallPrefab().xml);
    for (auto _ : state)
    {
        const DataSectionPtr copy(new XMLSection("root"));
        copy->copy(source, true);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallPrefab().xml.size()));
}
BENCHMARK(BM_CopySubtree_DataSection)->Unit(benchmark::kMicrosecond);

void BM_CopySubtree_Pugixml(benchmark::State& state)
{
    pugi::xml_document source;
    source.load_buffer(smallPrefab().xml.data(), smallPrefab().xml.size());
    for (auto _ : state)
    {
        pugi::xml_document copy;
        // append_copy copies the whole element subtree. The document is destroyed at the end of
        // each pass, inside the timing.
        benchmark::DoNotOptimize(copy.append_copy(source.document_element()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallPrefab().xml.size()));
}
BENCHMARK(BM_CopySubtree_Pugixml)->Unit(benchmark::kMicrosecond);

void BM_CompareSubtree_DataSection(benchmark::State& state)
{
    // Two separate loads of the same text, so the comparison walks two distinct trees rather than
    // one tree against itself.
    const DataSectionPtr a = loadSection(smallPrefab().xml);
    const DataSectionPtr b = loadSection(smallPrefab().xml);
    int result = 0;
    for (auto _ : state)
    {
        // OR-ing keeps any nonzero result, so "equal" ends as 1 only when every iteration found
        // the trees equal.
        result |= a->compare(b);
    }
    state.counters["equal"] = result == 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallPrefab().xml.size()));
}
BENCHMARK(BM_CompareSubtree_DataSection)->Unit(benchmark::kMicrosecond);

void BM_CompareSubtree_Pugixml(benchmark::State& state)
{
    pugi::xml_document a;
    pugi::xml_document b;
    a.load_buffer(smallPrefab().xml.data(), smallPrefab().xml.size());
    b.load_buffer(smallPrefab().xml.data(), smallPrefab().xml.size());
    int result = 0;
    for (auto _ : state)
    {
        // The same setup of two separately loaded documents as the data-section figure, compared
        // from their root elements.
        result |= gos_bench::compareNodes(a.document_element(), b.document_element());
    }
    state.counters["equal"] = result == 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallPrefab().xml.size()));
}
BENCHMARK(BM_CompareSubtree_Pugixml)->Unit(benchmark::kMicrosecond);

} // namespace
