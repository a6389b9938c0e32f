// A new catalogue is written as text without building its tree; the same catalogue built as a tree
// (components added to a tree read from a file) must render the same bytes, give the same
// messages and read as the same entries.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_objects_serialization/xml_serialize_components.h"
#include "tests/common/nasty_values.h"
#include "tests/common/sample_components.h"
#include "tests/xml_serialize_components/catalogue_fixture.h"

namespace gos_test
{
namespace
{

using SerializeXML::ComponentSerializer;
using SerializeXML::VseComponentItem;
using ::testing::Contains;

/// A configuration whose names and values test the text: values of every awkward shape, values a
/// section refuses (a control character, bytes that are not UTF-8) and a field whose name is refused.
struct AwkwardConfig
{
    std::string plain = "plain";
    std::string control = std::string("a\x01") + "b";
    std::string notUtf8 = "\xff\xfe";
    std::string refusedName = "kept";
    std::vector<std::string> nasty = nastyValues();
    std::vector<std::string> none;
    SampleVector offset{1.0F, -0.0F, 1e-7F};
};

class AwkwardComponent : public Tarn::Kiln::IComponent
{
public:
    using Config = AwkwardConfig;
    explicit AwkwardComponent(const Config&) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<AwkwardComponent>::getType(); }
};

const lumo::StaticMetaObject<AwkwardConfig>& awkwardConfigMeta()
{
    static const lumo::StaticMetaObject<AwkwardConfig> meta = []
    {
        lumo::StaticMetaObject<AwkwardConfig> m("gos_test::AwkwardConfig");
        m.field("plain", &AwkwardConfig::plain)
            .field("control", &AwkwardConfig::control)
            .field("notUtf8", &AwkwardConfig::notUtf8)
            .field(std::string("name\x02") + "refused", &AwkwardConfig::refusedName)
            .field("nasty", &AwkwardConfig::nasty)
            .field("none", &AwkwardConfig::none)
            .field("offset", &AwkwardConfig::offset);
        return m;
    }();
    return meta;
}

/// What one way of building a catalogue gave.
struct Built
{
    std::string text;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> entries;
    /// The text written again after the entries were read.
    std::string textAfterEntries;
};

std::vector<std::vector<std::string>> describeAll(const ComponentSerializer& serializer)
{
    std::vector<std::vector<std::string>> result;
    serializer.visitComponents([&](const VseComponentItem* entry) { result.push_back(describeEntry(*entry)); });
    return result;
}

struct RegistryCase
{
    const char* name;
    /// Registers the case's types on the fixture.
    std::function<void(class CatalogueTextTest&)> registerTypes;
    /// Messages the catalogue must give (besides being the same both ways).
    std::vector<std::string> expectedMessages;
    /// Messages it must give exactly once, however many times their value is described.
    std::vector<std::string> toldOnce = {};
};

class CatalogueTextTest : public CatalogueFixture, public ::testing::WithParamInterface<RegistryCase>
{
public:
    void registerFixtureTypes() { registerCatalogueTypes(); }

    /// Many records of every native kind, under generated names and header values; some share a
    /// name, so their descriptors are the first record's.
    void registerGenerated()
    {
        for (int i = 0; i < 60; ++i)
        {
            const std::string name = "Generated" + std::to_string(i % 50);
            const bool visible = i % 3 != 0;
            switch (i % 4)
            {
            case 0:
                registerNative<CatalogueTurretComponent>(name, "turret " + std::to_string(i), visible);
                break;
            case 1:
                registerNative<CatalogueConvoyComponent>(name, "convoy <&> " + std::to_string(i), visible);
                break;
            case 2:
                registerNative<SampleUnitComponent>(name, "unit", visible);
                break;
            default:
                registerNative<AwkwardComponent>(name, " spaced\r\n", visible);
                break;
            }
        }
    }

    /// Awkward values and names, and header values a section refuses.
    void registerAwkward()
    {
        registerNative<AwkwardComponent>("Awkward", "gos_test::AwkwardComponent");
        registerNative<AwkwardComponent>(std::string("Bad\x03") + "Key", "\xc3");
    }

    /// A script type whose default configuration nests objects deeper than the text is indented
    /// to, beside a value a section refuses, after a native type written as text: the text gives
    /// the deep entry up after telling of the refusal, and the tree that describes it instead must
    /// not tell of it again.
    void registerDeepScript()
    {
        registerNative<AwkwardComponent>("Awkward", "gos_test::AwkwardComponent");
        ScriptComponentServiceStandIn::ScriptType deep;
        deep.name = "DeepScript";
        deep.config.addProperty("note", std::string("ab\x04"));
        // Each nested object takes two levels (its entry and their container) below the config
        // entry, so 140 of them reach past the 256 levels the text is indented to.
        auto chain = std::make_shared<lumo::DynamicObject>("Link");
        chain->addProperty("depth", 140);
        for (int level = 139; level > 0; --level)
        {
            auto outer = std::make_shared<lumo::DynamicObject>("Link");
            outer->addProperty("depth", level);
            outer->addProperty("next", chain);
            chain = outer;
        }
        deep.config.addProperty("chain", chain);
        m_scripts.defineType(std::move(deep));
        m_scripts.loadModules(false);
    }

    /// The catalogue built by `serializer`, written to a file, its entries, and written again.
    Built build(ComponentSerializer& serializer, const std::string& name)
    {
        m_capture.clear();
        Built built;
        EXPECT_TRUE(serializer.serializeComponents());
        const ScopedFile file(tempPath(name + ".xml"));
        EXPECT_TRUE(serializer.writeToFile(file.path()));
        built.text = readTextFile(file.path());
        built.messages = m_capture.lines();
        built.entries = describeAll(serializer);
        const ScopedFile again(tempPath(name + "_again.xml"));
        EXPECT_TRUE(serializer.writeToFile(again.path()));
        built.textAfterEntries = readTextFile(again.path());
        return built;
    }

private:
    lumo::ScopedTypeRegistration m_awkwardConfig{awkwardConfigMeta()};
};

TEST_P(CatalogueTextTest, NewCatalogue_IsWhatTheBuiltTreeRendersAndReadsAlike)
{
    GetParam().registerTypes(*this);

    ComponentSerializer asText;
    const Built text = build(asText, "text");

    // Components added to a tree read from a file are built as sections, as a catalogue was
    // always built.
    const ScopedFile empty(tempPath("empty.xml"));
    std::ofstream(empty.path(), std::ios::binary) << "<components/>";
    ComponentSerializer asTree;
    ASSERT_TRUE(asTree.readFromFile(empty.path()));
    const Built tree = build(asTree, "tree");

    EXPECT_EQ(text.text, tree.text);
    EXPECT_EQ(text.messages, tree.messages);
    EXPECT_EQ(text.entries, tree.entries);
    EXPECT_EQ(text.textAfterEntries, text.text);
    EXPECT_EQ(tree.textAfterEntries, tree.text);
    for (const std::string& message : GetParam().expectedMessages)
    {
        EXPECT_THAT(text.messages, Contains(message));
    }
    for (const std::string& message : GetParam().toldOnce)
    {
        EXPECT_EQ(std::count(text.messages.begin(), text.messages.end(), message), 1) << message;
    }
    EXPECT_GT(text.entries.size(), 1u);
}

const std::string REFUSED = "4||Value of \"";

INSTANTIATE_TEST_SUITE_P(
    Registries, CatalogueTextTest,
    ::testing::Values(RegistryCase{"Fixture",
                                   [](CatalogueTextTest& test) { test.registerFixtureTypes(); },
                                   {"5||Cannot create component descriptor for Bare",
                                    "4||Events from python don't supported now"}},
                      RegistryCase{"Generated", [](CatalogueTextTest& test) { test.registerGenerated(); }, {}},
                      RegistryCase{"Awkward",
                                   [](CatalogueTextTest& test) { test.registerAwkward(); },
                                   {REFUSED + "value\" not written: U+0001 at byte 1 cannot be held in XML 1.0",
                                    REFUSED + "value\" not written: byte 0xFF at byte 0 is not UTF-8",
                                    REFUSED + "name\" not written: U+0002 at byte 4 cannot be held in XML 1.0",
                                    REFUSED + "serializeName\" not written: U+0003 at byte 3 cannot be held in XML 1.0",
                                    REFUSED + "name\" not written: byte 0xC3 at byte 0 is not UTF-8"}},
                      RegistryCase{"DeepScript",
                                   [](CatalogueTextTest& test) { test.registerDeepScript(); },
                                   {},
                                   {REFUSED + "value\" not written: U+0004 at byte 2 cannot be held in XML 1.0"}}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gos_test
