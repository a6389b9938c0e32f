#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/catalogue_types.h"
#include "tests/common/message_capture.h"

namespace gos_test
{

/// The whole text of a file; "" when it cannot be read.
inline std::string readTextFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

/// A path in the temporary directory, unique to this process and test.
inline std::string tempPath(const std::string& name)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's name holds a '/'.
    std::string testName = test->name();
    std::replace(testName.begin(), testName.end(), '/', '_');
    return (std::filesystem::temp_directory_path() /
            (std::string("gos_catalogue_") + std::to_string(::getpid()) + "_" + testName + "_" + name))
        .string();
}

/// Removes the file at `path`, if there is one, when it goes.
class ScopedFile
{
public:
    explicit ScopedFile(std::string path) : m_path(std::move(path)) {}
    ~ScopedFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

/// One property item and its sub-items as text: "name|propertyType|type[sub, sub...]".
inline std::string describeItem(const Tarn::Kiln::PropertyItem& item)
{
    std::string text =
        item.getPropertyName() + "|" + item.getPropertyType() + "|" + std::to_string(static_cast<int>(item.getType()));
    if (item.subItemsCount() > 0)
    {
        text += "[";
        for (size_t i = 0; i < item.subItemsCount(); ++i)
        {
            text += (i ? ", " : "") + describeItem(*item.getSubItem(i));
        }
        text += "]";
    }
    return text;
}

/// A catalogue entry as lines: its header values, then one line per item of each group.
inline std::vector<std::string> describeEntry(const SerializeXML::VseComponentItem& entry)
{
    std::vector<std::string> lines{entry.getName() + "|" + entry.getSerializeName() + "|" +
                                   (entry.getVisibleForUser() ? "visible" : "hidden")};
    std::function<void(Tarn::Kiln::PropertyItem*)> config = [&](Tarn::Kiln::PropertyItem* item)
    { lines.push_back("config " + describeItem(*item)); };
    entry.visitComponentConfig(config);
    entry.visitComponentProps([&](Tarn::Kiln::PropertyItem* item) { lines.push_back("prop " + describeItem(*item)); });
    entry.visitComponentMethods([&](Tarn::Kiln::PropertyItem* item)
                                { lines.push_back("method " + describeItem(*item)); });
    entry.visitComponentEvents([&](Tarn::Kiln::PropertyItem* item)
                               { lines.push_back("event " + describeItem(*item)); });
    return lines;
}

/// Empties the component registry for the test and puts its records back afterwards; holds the
/// meta objects of the catalogue types and captures messages.
class CatalogueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRecords = library().components();
        library().clear();
    }

    void TearDown() override
    {
        library().clear();
        for (const Tarn::ComponentRecord& record : m_savedRecords)
        {
            library().registerComponent(Tarn::ComponentLibrary::INVALID_ID, record);
        }
    }

    static Tarn::ComponentLibrary& library() { return Tarn::ComponentLibrary::instance(); }

    template <class T>
    static void registerNative(const std::string& serializeName, const std::string& name, bool visibleForUser = true)
    {
        Tarn::ComponentRecord record(std::in_place_type<T>, serializeName);
        record.name = name;
        record.visibleForUser = visibleForUser;
        Tarn::registerNativeComponent<T>(record);
    }

    /// In registry order: "Turret", "Unlisted" (not listed in the catalogue), "Convoy" (not
    /// visible for the user), "Excluded" (excluded from the catalogue), "Bare" (listed, without a
    /// factory), "ScriptedDrone" (script-defined, through the stand-in script service).
    void registerCatalogueTypes()
    {
        registerNative<CatalogueTurretComponent>("Turret", "gos_test::CatalogueTurretComponent");
        Tarn::ComponentRecord unlisted(std::in_place_type<CatalogueConvoyComponent>, "Unlisted");
        unlisted.listedInCatalogue = false;
        Tarn::registerNativeComponent<CatalogueConvoyComponent>(unlisted);
        registerNative<CatalogueConvoyComponent>("Convoy", "gos_test::CatalogueConvoyComponent", false);
        Tarn::ComponentRecord excluded(std::in_place_type<CatalogueConvoyComponent>, "Excluded");
        excluded.excludedFromCatalogue = true;
        Tarn::registerNativeComponent<CatalogueConvoyComponent>(excluded);
        Tarn::ComponentRecord bare;
        bare.serializeName = "Bare";
        bare.name = "BareComponent";
        library().registerComponent(Tarn::ComponentLibrary::INVALID_ID, bare);
        m_scripts.defineType(scriptedDroneType());
        m_scripts.loadModules(false);
    }

    CatalogueTypesRegistration m_types;
    ScriptComponentServiceStandIn m_scripts;
    MessageCapture m_capture;

private:
    std::vector<Tarn::ComponentRecord> m_savedRecords;
};

} // namespace gos_test
