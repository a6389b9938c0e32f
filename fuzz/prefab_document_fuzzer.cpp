// XML text parsed into a section and read as a prefab document, the way the editor and the
// instantiation road read a prefab: every accessor of the document and its items, descriptors from
// the game object entries, each component's configuration read into a sample config, copies of the
// document, and the nested assets the prefab refers to.
//
// collectNestedAssets opens the files that asset values name. So that fuzzed paths can never reach
// real files, the process works in a fresh, private temporary directory, and before the walk every
// "/" and "\" in a "value" text is replaced by "_": every path the walk may open is then a plain
// file name inside that directory. The directory holds a few small prefabs (a chain deeper than the
// nesting limit, a pair that refer to each other, and the current input) so that the walk also
// follows nested prefabs, and a directory and a pipe named like prefabs, which must not open.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "tests/common/round_trip_config.h"

namespace
{

using gos_fuzz::check;
using Tarn::DataSectionPtr;
using Tarn::Kiln::PrefabFormat;

constexpr const char* INPUT_FILE = "input.prefab";

std::filesystem::path g_directory;

std::string prefabReferring(const std::vector<std::string>& assets)
{
    std::string xml = "<prefab><GameObjects/><components><ComponentPool><type>Model</type>"
                      "<component><objectIndex>0</objectIndex><config>";
    for (const std::string& asset : assets)
    {
        xml += "<property><name>path</name><isAsset>true</isAsset><value>" + asset + "</value></property>";
    }
    return xml + "</config></component></ComponentPool></components></prefab>";
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream(g_directory / name, std::ios::binary) << text;
}

/// A private working directory with the nested prefabs that fuzzed documents may refer to.
void enterPrivateDirectory()
{
    g_directory = gos_fuzz::makePrivateDirectory("gos_fuzz_prefab_");
    std::filesystem::current_path(g_directory);
    for (int level = 1; level <= 8; ++level)
    {
        writeFile("chain" + std::to_string(level) + ".prefab",
                  prefabReferring(
                      {"chain" + std::to_string(level + 1) + ".prefab", "mesh" + std::to_string(level) + ".model"}));
    }
    writeFile("loop_a.prefab", prefabReferring({"loop_b.prefab", "a.texture"}));
    writeFile("loop_b.prefab", prefabReferring({"loop_a.prefab", "b.texture"}));
    writeFile("broken.prefab", "<prefab><GameObjects>");
    std::filesystem::create_directory(g_directory / "folder.prefab");
    check(::mkfifo((g_directory / "pipe.prefab").c_str(), 0600) == 0, "a pipe named like a prefab");
}

/// Every "value" text without path separators, so that a path is a name in the private directory.
void sanitiseAssetPaths(const DataSectionPtr& root)
{
    std::vector<DataSectionPtr> pending{root};
    while (!pending.empty())
    {
        const DataSectionPtr section = pending.back();
        pending.pop_back();
        if (section->sectionName() == "value")
        {
            std::string text = section->asString();
            if (text.find_first_of("/\\") != std::string::npos)
            {
                for (char& c : text)
                {
                    if (c == '/' || c == '\\') c = '_';
                }
                section->setString(text);
            }
        }
        for (DataSectionPtr child : *section)
        {
            pending.push_back(std::move(child));
        }
    }
}

size_t readGameObjects(const Tarn::Kiln::GameObjectPool& pool)
{
    size_t read = 0;
    for (size_t index = 0; index < pool.gameObjectsCount(); ++index)
    {
        const Tarn::Kiln::GameObjectData& entry = *pool.gameObjectData(index);
        const Tarn::SmartPointer<Tarn::GameObjectDescriptor> descriptor = pool.getDescriptor(index);
        check(descriptor != nullptr, "a descriptor for every entry");
        check(descriptor->getName() == entry.getName(), "the descriptor has the entry's name");
        check(descriptor->getUuid() == entry.getUuid(), "the descriptor has the entry's uuid");
        check((descriptor->getFlags().to_ulong() & ~entry.getFlags().to_ulong()) == 0,
              "the descriptor's flags are among the entry's");
        read += entry.getName().size() + entry.getFlags().count();
    }
    return read;
}

/// Reads each component: its index, options, configuration items and the sample config from it.
void readComponents(const Tarn::Kiln::ComponentPoolStorage& storage)
{
    std::function<void(Tarn::Kiln::PropertyItem*)> visitor = [](Tarn::Kiln::PropertyItem* item)
    { gos_fuzz::readPropertyItem(*item); };
    Tarn::Kiln::DeseriralizeErrorHandler handler{"fuzz", nullptr, [](const std::string&) {}};
    for (size_t poolIndex = 0; poolIndex < storage.poolsCount(); ++poolIndex)
    {
        Tarn::Kiln::ComponentPool& pool = *storage.getComponentPool(poolIndex);
        const std::string type = pool.getComponentType();
        check(storage.findComponentPool(type) != nullptr, "a pool is found by its own type");
        static_cast<void>(pool.getComponentVersion());
        for (size_t itemIndex = 0; itemIndex < pool.itemsCount(); ++itemIndex)
        {
            Tarn::Kiln::ComponentItem& item = *pool.getComponentItem(itemIndex);
            static_cast<void>(item.getGameObjectIndex());
            static_cast<void>(item.getInstanceOptions());
            item.iterateConfigProperties(visitor);

            gos_test::RoundTripConfig config;
            lumo::ReflectedObject object{stel::Variant(&config)};
            Tarn::deserializeProperties(item.getRawData(), object, &handler);

            // Whatever the data held, the config it gave must write and read back to the same text.
            DataSectionPtr first(new Tarn::XMLSection("component"));
            Tarn::serializeProperties(first, object);
            gos_test::RoundTripConfig reread;
            lumo::ReflectedObject rereadObject{stel::Variant(&reread)};
            Tarn::deserializeProperties(first, rereadObject, nullptr);
            DataSectionPtr second(new Tarn::XMLSection("component"));
            Tarn::serializeProperties(second, rereadObject);
            check(first->compare(second) == 0, "a config read from a prefab writes and reads back the same");
        }
    }
}

/// A copy of a copy equals the copy: copying normalises nothing twice.
void checkCopies(const PrefabFormat& document)
{
    const DataSectionPtr firstSection(new Tarn::XMLSection("prefab"));
    PrefabFormat first(firstSection);
    document.copyTo(first);
    const DataSectionPtr secondSection(new Tarn::XMLSection("prefab"));
    PrefabFormat second(secondSection);
    first.copyTo(second);
    check(firstSection->compare(secondSection) == 0, "a copy of a copy equals the copy");
}

void collectAssets(const DataSectionPtr& section, const std::string& text)
{
    writeFile(INPUT_FILE, text);
    sanitiseAssetPaths(section);
    std::vector<std::string> assets{"already.listed"};
    PrefabFormat::collectNestedAssets(section, assets);
    check(!assets.empty() && assets.front() == "already.listed", "the caller's entries stay first");
    std::unordered_set<std::string> seen;
    for (const std::string& asset : assets)
    {
        check(!asset.empty() && seen.insert(asset).second, "assets are listed once and never empty");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gos_fuzz::silenceMessages();
    static const gos_test::RoundTripTypesRegistration types;
    enterPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(gos_fuzz::asText(data, size));
    const DataSectionPtr section = Tarn::XMLSection::createFromText("prefab", text);
    if (!section)
    {
        return 0;
    }
    {
        const PrefabFormat document(section);
        static_cast<void>(document.getFormatVersion());
        check(PrefabFormat::isPrefabDataSection(section) == (document.getGameObjects() && document.getComponents()),
              "a prefab section has both pools");
        if (const Tarn::Kiln::GameObjectPool* pool = document.getGameObjects())
        {
            readGameObjects(*pool);
        }
        if (const Tarn::Kiln::ComponentPoolStorage* storage = document.getComponents())
        {
            readComponents(*storage);
        }
        checkCopies(document);
    }
    collectAssets(section, text);
    return 0;
}
