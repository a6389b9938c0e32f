#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>
#include <pugixml.hpp>

#include "game_objects_serialization/host/data_section.h"

// Heap accounting for the benchmark programs. Every program links bench_support.cpp, which counts
// the calls of the global operator new and of pugixml's allocator (both libraries and baselines go
// through them), and reads the C heap's bytes in use.
namespace gos_bench
{

/// The options the data-section layer parses files and texts with (a leaf's text kept in its
/// element): the baseline a user of pugixml who picks the same options gets.
constexpr unsigned LAYER_PARSE_OPTIONS = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

/// Bytes the C heap holds in use now (arena chunks and mapped blocks, malloc overhead included):
/// the difference around a load is what the loaded tree keeps.
size_t heapInUse();

/// Heap allocations made so far on any thread (operator new and pugixml's pages and strings).
uint64_t allocationCount();

/// What a full read sees: element count and the bytes of every tag and value. Equal totals show
/// that two walks read the same tree.
struct WalkTotals
{
    size_t elements = 0;
    size_t bytes = 0;
};

/// Reads every tag and value below `section`, depth first, through a handle per section (each tag
/// and value viewed where the tree holds it, as the raw walks read theirs).
void walkSection(const Tarn::DataSectionPtr& section, WalkTotals& totals);

/// The same read of a raw pugixml tree: every element below `node` (text nodes skipped).
void walk(pugi::xml_node node, WalkTotals& totals);
/// The same read of a Boost.PropertyTree.
void walk(const boost::property_tree::ptree& tree, WalkTotals& totals);

/// The data-section load of the load figure: XML text to a tree, a full read, and release.
WalkTotals loadAndWalk(const std::string& text);

/// A hand-written comparison of two pugixml subtrees: values, then child tags and subtrees in
/// pre-order (what a raw walk does; 0 when equal).
int compareNodes(pugi::xml_node a, pugi::xml_node b);

} // namespace gos_bench
