#pragma once

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

// Heap accounting for the benchmark programs. Every program links bench_support.cpp, which counts
// the calls of the global operator new and of pugixml's allocator (both libraries and baselines go
// through them), and reads the C heap's bytes in use.
namespace gos_bench
{

/// Bytes the C heap holds in use now (arena chunks and mapped blocks, malloc overhead included):
/// the difference around a load is what the loaded tree keeps.
size_t heapInUse();

/// Heap allocations made so far on any thread (operator new and pugixml's pages and strings).
uint64_t allocationCount();

/// A hand-written comparison of two pugixml subtrees: values, then child tags and subtrees in
/// pre-order (what a raw walk does; 0 when equal).
int compareNodes(pugi::xml_node a, pugi::xml_node b);

} // namespace gos_bench
