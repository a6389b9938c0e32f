// A catalogue file through ComponentSerializer::readFromFile and deSerializeComponents, every entry
// read through every visitor as the visual script editor reads it, then written and read again:
// the file written from a catalogue that was read must read back to entries with the same names
// and the same number of items in each group.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "game_objects_serialization/xml_serialize_components.h"

namespace
{

using gos_fuzz::check;

std::filesystem::path g_directory;

/// What the editor sees of one entry: its names and the item count of each group.
struct EntrySummary
{
    std::string name;
    std::string serializeName;
    bool visible = false;
    size_t items[4] = {0, 0, 0, 0};

    bool operator==(const EntrySummary& other) const
    {
        return name == other.name && serializeName == other.serializeName && visible == other.visible &&
               std::equal(std::begin(items), std::end(items), std::begin(other.items));
    }
};

std::vector<EntrySummary> readCatalogue(const std::string& path, bool& opened)
{
    std::vector<EntrySummary> entries;
    SerializeXML::ComponentSerializer serializer;
    opened = serializer.readFromFile(path);
    if (!opened)
    {
        return entries;
    }
    check(serializer.deSerializeComponents(), "a catalogue that opened reads");
    serializer.visitComponents(
        [&entries](const SerializeXML::VseComponentItem* entry)
        {
            EntrySummary summary{entry->getName(), entry->getSerializeName(), entry->getVisibleForUser()};
            for (size_t group = 0; group < 4; ++group)
            {
                std::function<void(Tarn::Kiln::PropertyItem*)> visitor =
                    [&summary, group](Tarn::Kiln::PropertyItem* item)
                {
                    gos_fuzz::readPropertyItem(*item);
                    ++summary.items[group];
                };
                switch (group)
                {
                case 0:
                    entry->visitComponentConfig(visitor);
                    break;
                case 1:
                    entry->visitComponentProps(visitor);
                    break;
                case 2:
                    entry->visitComponentEvents(visitor);
                    break;
                default:
                    entry->visitComponentMethods(visitor);
                    break;
                }
            }
            entries.push_back(std::move(summary));
        });
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    // Writing a catalogue syncs the file; in memory that costs nothing.
    g_directory = gos_fuzz::makePrivateDirectory("gos_fuzz_catalogue_");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = (g_directory / "input.xml").string();
    const std::string output = (g_directory / "output.xml").string();
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    bool opened = false;
    const std::vector<EntrySummary> entries = readCatalogue(input, opened);
    if (!opened)
    {
        return 0;
    }

    SerializeXML::ComponentSerializer serializer;
    check(serializer.readFromFile(input), "a file that opened once opens again");
    check(serializer.writeToFile(output), "a catalogue that was read writes");
    bool reopened = false;
    check(readCatalogue(output, reopened) == entries && reopened, "a written catalogue reads back the same");
    return 0;
}
