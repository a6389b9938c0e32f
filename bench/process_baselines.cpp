// One whole process per figure: load an XML file, read every tag and value, release the tree and
// exit. The data-section layer next to raw pugixml (with its default options and with the options
// the layer parses with) and Boost.PropertyTree, each run as its own process by
// scripts/bench_scale.sh, which measures wall time and peak memory from outside.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"

namespace
{

bool walkPugixml(const char* path, unsigned options, gos_bench::WalkTotals& totals)
{
    pugi::xml_document document;
    if (!document.load_file(path, options)) return false;
    gos_bench::walk(document, totals);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s sections|pugixml|pugixml-layer-options|ptree FILE\n", argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    const char* path = argv[2];
    gos_bench::WalkTotals totals;
    bool loaded = false;
    if (std::strcmp(mode, "sections") == 0)
    {
        if (const Tarn::DataSectionPtr root = Tarn::FS::Utils::openXmlSection(path))
        {
            ++totals.elements;
            gos_bench::walkSection(root, totals);
            loaded = true;
        }
    }
    else if (std::strcmp(mode, "pugixml") == 0)
    {
        loaded = walkPugixml(path, pugi::parse_default, totals);
    }
    else if (std::strcmp(mode, "pugixml-layer-options") == 0)
    {
        loaded = walkPugixml(path, gos_bench::LAYER_PARSE_OPTIONS, totals);
    }
    else if (std::strcmp(mode, "ptree") == 0)
    {
        std::ifstream stream(path);
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(stream, tree, boost::property_tree::xml_parser::trim_whitespace);
        gos_bench::walk(tree, totals);
        loaded = !tree.empty();
    }
    else
    {
        std::fprintf(stderr, "%s: unknown mode '%s'\n", argv[0], mode);
        return 2;
    }
    if (!loaded)
    {
        std::fprintf(stderr, "%s: cannot load '%s'\n", argv[0], path);
        return 1;
    }
    std::printf("%zu elements, %zu bytes of tags and values\n", totals.elements, totals.bytes);
    return 0;
}
