/*
 * Counts heap allocations for the benchmark programs by replacing the global operator new and
 * delete family and handing pugixml the same counting malloc, and reads glibc's in-use heap bytes.
 * It also holds the full-read walks over three kinds of tree and a pugixml subtree comparison.
 */
#include "bench/bench_support.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

#include <boost/property_tree/ptree.hpp>
#include <pugixml.hpp>

namespace gos_bench
{

namespace
{

std::atomic<uint64_t> g_allocations{0};

void* countedMalloc(size_t size)
{
    // The count goes up before the call, so a failed malloc still counts.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

// pugixml keeps its allocator in process-wide state: set here, it serves the library's documents
// and the baselines' alike. Set during static initialisation, before any document exists.
const bool g_pugiHooked = []
{
    pugi::set_memory_management_functions(countedMalloc, std::free);
    return true;
}();

} // namespace

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Bytes handed out from the arenas plus bytes in mmapped blocks, where glibc puts large
    // allocations.
    return info.uordblks + info.hblkhd;
}

uint64_t allocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

namespace
{
// Counts only the children of `section`, not `section` itself; loadAndWalk adds the root.
void walkChildren(const Tarn::DataSectionPtr& section, WalkTotals& totals, std::string& scratch)
{
    for (const Tarn::DataSectionPtr& child : *section)
    {
        ++totals.elements;
        totals.bytes += child->nameView().size() + child->valueView(scratch).size();
        walkChildren(child, totals, scratch);
    }
}
} // namespace

void walkSection(const Tarn::DataSectionPtr& section, WalkTotals& totals)
{
    // One scratch string for the whole walk: values in pieces are joined into it.
    std::string scratch;
    walkChildren(section, totals, scratch);
}

void walk(pugi::xml_node node, WalkTotals& totals)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        if (child.type() != pugi::node_element) continue;
        ++totals.elements;
        totals.bytes += std::strlen(child.name()) + std::strlen(child.text().get());
        walk(child, totals);
    }
}

void walk(const boost::property_tree::ptree& tree, WalkTotals& totals)
{
    for (const auto& [key, child] : tree)
    {
        ++totals.elements;
        totals.bytes += key.size() + child.data().size();
        walk(child, totals);
    }
}

WalkTotals loadAndWalk(const std::string& text)
{
    WalkTotals totals;
    const Tarn::DataSectionPtr root = Tarn::XMLSection::createFromText("", text);
    if (root)
    {
        // The root element is counted here, but its tag and value bytes are not added.
        ++totals.elements;
        walkSection(root, totals);
    }
    return totals;
}

int compareNodes(pugi::xml_node a, pugi::xml_node b)
{
    if (const int c = std::strcmp(a.text().get(), b.text().get())) return c;
    pugi::xml_node childA = a.first_child();
    pugi::xml_node childB = b.first_child();
    for (;;)
    {
        while (childA && childA.type() != pugi::node_element) childA = childA.next_sibling();
        while (childB && childB.type() != pugi::node_element) childB = childB.next_sibling();
        // Whichever side still has an element child sorts after: a with <x/><y/> against b with
        // <x/> gives 1 once x matches.
        if (!childA || !childB) return childA ? 1 : (childB ? -1 : 0);
        if (const int c = std::strcmp(childA.name(), childB.name())) return c;
        if (const int c = compareNodes(childA, childB)) return c;
        childA = childA.next_sibling();
        childB = childB.next_sibling();
    }
}

} // namespace gos_bench

void* operator new(size_t size)
{
    // A zero-byte request becomes one byte so each call gets its own non-null pointer, as operator
    // new must; a null from malloc becomes bad_alloc.
    if (void* p = gos_bench::countedMalloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return ::operator new(size);
}

// operator new allocates with malloc, so every delete form releases with free, and the size
// argument is ignored.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
