// Writes a generated prefab of the sample game module's component types to a file: the input of
// the whole-process figures of the gos tool at scale (scripts/bench_scale.sh).

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/generate_inputs.h"

int main(int argc, char** argv)
{
    size_t objects = 0;
    const std::string_view count = argc == 3 ? argv[1] : "";
    const auto parsed = std::from_chars(count.data(), count.data() + count.size(), objects);
    if (argc != 3 || parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || objects == 0)
    {
        std::fprintf(stderr, "usage: %s OBJECTS FILE\n", argv[0]);
        return 2;
    }
    const std::string xml = gos_bench::generateSamplePrefab(objects).xml;
    std::FILE* file = std::fopen(argv[2], "wb");
    const bool written = file && std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
    if (!file || std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "%s: cannot write '%s'\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
