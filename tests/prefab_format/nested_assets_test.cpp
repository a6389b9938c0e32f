#include "game_objects_serialization/prefab_format/prefab_format.h"

#include <gtest/gtest.h>

#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"

#include <string>
#include <vector>

#include "tests/common/hostile_inputs.h"
#include "tests/common/message_capture.h"
#include "tests/common/section_text.h"
#include "tests/common/temp_folder.h"

using Tarn::Kiln::NestedAssetsWalk;
using Tarn::Kiln::PrefabFormat;

namespace
{

const std::string DEPTH_MESSAGE =
    "5||Nested prefabs depth has exceeded limit. It can be result of recursive references.";

/// A configuration property holding an asset path.
std::string assetProperty(const std::string& name, const std::string& path)
{
    return "<property><name>" + name + "</name><isAsset>true</isAsset><value>" + path + "</value></property>";
}

/// Prefab text with one component whose configuration holds `properties`.
std::string prefabXml(const std::string& properties)
{
    return "<prefab><version>3</version><GameObjects><GameObject><name>a</name></GameObject></GameObjects>"
           "<components><ComponentPool><type>Unit</type><component><objectIndex>0</objectIndex><config>" +
           properties + "</config></component></ComponentPool></components></prefab>";
}

/// Prefab text whose one component refers to each of `paths` through its own property.
std::string prefabReferring(const std::vector<std::string>& paths)
{
    std::string properties;
    for (const std::string& path : paths)
    {
        properties += assetProperty("asset", path);
    }
    return prefabXml(properties);
}

/// The prefab files of one test live in a fresh temporary folder.
class NestedAssetsTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return m_folder.path(name); }
    std::string write(const std::string& name, const std::string& text) const { return m_folder.write(name, text); }

    std::vector<std::string> collect(const std::string& prefabPath, std::vector<std::string> assets = {}) const
    {
        PrefabFormat::collectNestedAssets(prefabPath, assets);
        return assets;
    }

    gos_test::TempFolder m_folder{"gos_nested_assets_"};
    gos_test::MessageCapture m_capture;
};

TEST_F(NestedAssetsTest, NestedPrefabs_ListedDepthFirstWithEachPathOnce)
{
    const std::string inner = write("inner.prefab", prefabReferring({path("d.model")}));
    // The nested prefab is met through an object's sub-property; assets two levels below a
    // configuration property are not looked at.
    const std::string middle =
        write("middle.prefab",
              prefabXml(assetProperty("model", path("c.model")) + "<property><name>holder</name><object>" +
                        assetProperty("nested", inner) + "<property><name>deep</name><object>" +
                        assetProperty("deepAsset", path("deep.model")) + "</object></property></object></property>" +
                        assetProperty("again", path("a.model"))));
    const std::string top =
        write("top.prefab",
              prefabXml(assetProperty("first", path("a.model")) + assetProperty("known", path("known.model")) +
                        assetProperty("middle", middle) + "<property><name>plain</name><value>" +
                        path("notAsset.prefab") + "</value></property>" + assetProperty("empty", "") +
                        "<property><name>flagOff</name><isAsset>false</isAsset><value>x.model</value></property>" +
                        assetProperty("last", path("b.texture"))));

    // The caller's own entries stay first and are not listed again.
    EXPECT_EQ(collect(top, {path("known.model")}),
              (std::vector<std::string>{path("known.model"), path("a.model"), middle, path("c.model"), inner,
                                        path("d.model"), path("b.texture")}));
    EXPECT_TRUE(m_capture.lines().empty());

    // The section form walks the same way.
    std::vector<std::string> assets;
    PrefabFormat::collectNestedAssets(gos_test::parseSection(prefabReferring({middle})), assets);
    EXPECT_EQ(assets, (std::vector<std::string>{middle, path("c.model"), inner, path("d.model"), path("a.model")}));
}

TEST_F(NestedAssetsTest, ChainDeeperThanLimit_StopsWithOneMessage)
{
    // p1 -> p2 -> ... -> p7, each also naming a model of its own after the next prefab.
    std::vector<std::string> chain;
    for (int level = 1; level <= 7; ++level)
    {
        chain.push_back(path("p" + std::to_string(level) + ".prefab"));
    }
    for (size_t index = 0; index < chain.size(); ++index)
    {
        std::vector<std::string> refers;
        if (index + 1 < chain.size())
        {
            refers.push_back(chain[index + 1]);
        }
        refers.push_back(path("m" + std::to_string(index + 1) + ".model"));
        write("p" + std::to_string(index + 1) + ".prefab", prefabReferring(refers));
    }
    const std::string top = write("top.prefab", prefabReferring({chain[0], path("top.model")}));

    // p6 is listed and would be walked at depth 6: refused, so nothing of it (p7, m6) appears;
    // the rest of the walk goes on.
    EXPECT_EQ(collect(top), (std::vector<std::string>{chain[0], chain[1], chain[2], chain[3], chain[4], chain[5],
                                                      path("m5.model"), path("m4.model"), path("m3.model"),
                                                      path("m2.model"), path("m1.model"), path("top.model")}));
    EXPECT_EQ(m_capture.lines(), std::vector<std::string>{DEPTH_MESSAGE});
}

TEST_F(NestedAssetsTest, ReferenceCycles_EndAtSecondMeetingWithoutMessage)
{
    const std::string self = path("self.prefab");
    write("self.prefab", prefabReferring({path("s.model"), self}));
    EXPECT_EQ(collect(self), (std::vector<std::string>{path("s.model"), self}));

    // a -> b -> c -> a: a is listed when c meets it, walked once more, and stops at b.
    const std::string a = path("a.prefab");
    const std::string b = path("b.prefab");
    const std::string c = path("c.prefab");
    write("a.prefab", prefabReferring({b}));
    write("b.prefab", prefabReferring({c, path("b.model")}));
    write("c.prefab", prefabReferring({a}));
    EXPECT_EQ(collect(a), (std::vector<std::string>{b, c, a, path("b.model")}));
    EXPECT_TRUE(m_capture.lines().empty());
}

TEST_F(NestedAssetsTest, PathsThatDoNotOpenAsPrefabs_AreListedButAddNothing)
{
    const std::string hidden = prefabReferring({path("hidden.model")});
    const std::string upper = write("upper.PREFAB", hidden);
    const std::string truncated = write("truncated.prefab", hidden.substr(0, hidden.size() / 2));
    const std::string malformed = write("malformed.prefab", "<prefab><GameObjects></components></prefab>");
    const std::string notPrefab = write("plain.prefab", "<prefab><GameObjects /><config /></prefab>");
    const std::string empty = write("empty.prefab", "");
    const std::string missing = path("missing.prefab");
    const std::vector<std::string> refers{upper, truncated, malformed, notPrefab, empty, missing, path("after.model")};
    const std::string top = write("top.prefab", prefabReferring(refers));

    EXPECT_EQ(collect(top), refers);
    EXPECT_TRUE(m_capture.lines().empty());

    // Starting points that are not prefabs add nothing either.
    for (const std::string& start : {truncated, malformed, notPrefab, empty, missing})
    {
        EXPECT_TRUE(collect(start).empty()) << start;
    }
    std::vector<std::string> assets{"kept"};
    PrefabFormat::collectNestedAssets(Tarn::DataSectionPtr(), assets);
    EXPECT_EQ(assets, std::vector<std::string>{"kept"});
}

TEST_F(NestedAssetsTest, RelativeNestedPaths_OpenedFromTheAssetRoot)
{
    // Paths inside the prefabs are relative to the folder, which is not the working directory.
    write("inner.prefab", prefabReferring({"inner.model"}));
    const std::string top = write("top.prefab", prefabReferring({"inner.prefab", "top.model"}));
    const std::vector<std::string> all{"inner.prefab", "inner.model", "top.model"};
    std::vector<std::string> assets;
    PrefabFormat::collectNestedAssets(top, assets, path(""));
    EXPECT_EQ(assets, all);
    // A root without its closing separator joins the same way.
    assets.clear();
    std::string root = path("");
    root.pop_back();
    PrefabFormat::collectNestedAssets(top, assets, root);
    EXPECT_EQ(assets, all);
    // From the working directory the nested prefab is not found: listed, not walked.
    assets.clear();
    PrefabFormat::collectNestedAssets(top, assets);
    EXPECT_EQ(assets, (std::vector<std::string>{"inner.prefab", "top.model"}));
    EXPECT_TRUE(m_capture.lines().empty());
}

TEST_F(NestedAssetsTest, Walk_TellsWhatCameOfEachNestedPrefabWithItsChain)
{
    write("plain.prefab", "<prefab><GameObjects /></prefab>");
    write("broken.prefab", "<prefab><GameObjects>");
    write("leaf.prefab", prefabReferring({"leaf.model"}));
    write("mid.prefab", prefabReferring({"leaf.prefab", "gone.prefab"}));
    const std::string top =
        write("top.prefab", prefabReferring({"mid.prefab", "plain.prefab", "broken.prefab", "mid.prefab", "x.model"}));

    NestedAssetsWalk walk(path(""));
    std::vector<std::string> seen;
    int midReferences = 0;
    walk.onAsset = [&](const NestedAssetsWalk::Asset& asset)
    {
        std::string chain;
        for (const std::string& link : asset.chain)
        {
            chain += link + ">";
        }
        seen.push_back("asset " + chain + asset.path + " @" + std::to_string(asset.gameObjectIndex) + " " +
                       asset.componentType);
        // The second reference to mid is not followed.
        return asset.path != "mid.prefab" || ++midReferences == 1;
    };
    walk.onNestedPrefab = [&](const NestedAssetsWalk::Asset& asset, NestedAssetsWalk::Outcome outcome)
    {
        const char* names[] = {"walked", "missing", "not a prefab", "too deep"};
        seen.push_back(std::string(names[static_cast<int>(outcome)]) + " " + asset.path + " depth " +
                       std::to_string(asset.depth()));
    };
    walk.walk(Tarn::FS::Utils::openXmlSection(top), "top");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "asset top>mid.prefab @0 Unit",
                        "walked mid.prefab depth 1",
                        "asset top>mid.prefab>leaf.prefab @0 Unit",
                        "walked leaf.prefab depth 2",
                        "asset top>mid.prefab>leaf.prefab>leaf.model @0 Unit",
                        "asset top>mid.prefab>gone.prefab @0 Unit",
                        "missing gone.prefab depth 2",
                        "asset top>plain.prefab @0 Unit",
                        "not a prefab plain.prefab depth 1",
                        "asset top>broken.prefab @0 Unit",
                        "not a prefab broken.prefab depth 1",
                        "asset top>mid.prefab @0 Unit",
                        "asset top>x.model @0 Unit",
                    }));
    EXPECT_EQ(walk.describeAssetRoot(), "'" + path("") + "'");
    EXPECT_EQ(NestedAssetsWalk().describeAssetRoot(), "the working directory");
    EXPECT_EQ(walk.resolve("/abs/a.prefab"), "/abs/a.prefab");
    EXPECT_TRUE(m_capture.lines().empty());
}

} // namespace

// A directory and a pipe named as nested prefabs are listed as assets but not opened (reading
// them asked for all memory or blocked), and nothing is reported.
TEST(NestedAssets, DirectoriesAndPipesNamedAsPrefabs_AreListedWithoutOpening)
{
    const gos_test::TempFolder folder("gos_findings_");
    const std::vector<std::string> paths = folder.directoryAndPipe(".prefab");
    ASSERT_EQ(paths.size(), 2u);
    const std::string prefab =
        folder.write("main.prefab", "<prefab><GameObjects/><components><ComponentPool><component><config>"
                                    "<property><isAsset>true</isAsset><value>" +
                                        paths[0] +
                                        "</value></property>"
                                        "<property><isAsset>true</isAsset><value>" +
                                        paths[1] +
                                        "</value></property>"
                                        "</config></component></ComponentPool></components></prefab>");
    gos_test::MessageCapture capture;
    std::vector<std::string> assets;
    Tarn::Kiln::PrefabFormat::collectNestedAssets(prefab, assets);
    EXPECT_EQ(assets, paths);
    EXPECT_TRUE(capture.lines().empty());
}

// Broken and hostile inputs (see tests/common/hostile_inputs.h).
namespace nested_assets_hostile
{
using namespace gos_test::hostile;
// Ahead of the helpers of the same name above.
using gos_test::hostile::DEPTH_MESSAGE;
using gos_test::hostile::prefabXml;

using Tarn::Kiln::PrefabFormat;

std::string assetProperty(const std::string& path)
{
    return configProperty("asset", "<isAsset>true</isAsset>" + value(path));
}

/// Writes the input as "main.prefab" ("{dir}" in it standing for the folder) and collects from it.
std::string collectAssets(const std::string& input, const gos_test::TempFolder& folder)
{
    const std::string directory = folder.path("");
    std::string text = input;
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
    {
        text.replace(at, 5, directory);
    }
    std::vector<std::string> assets;
    PrefabFormat::collectNestedAssets(folder.write("main.prefab", text), assets);
    std::string summary = "assets " + std::to_string(assets.size());
    for (std::string asset : assets)
    {
        if (asset.rfind(directory, 0) == 0) asset.replace(0, directory.size(), "{dir}");
        summary += "; " + shortText(asset);
    }
    return summary;
}

TEST(NestedAssets, HostileInputs_GiveTheirDocumentedOutcomes)
{
    expectOutcomes({
        // Nested assets of a prefab file.
        {"nested assets: empty file", collectAssets, [] { return std::string(); }, "assets 0", {}},
        {"nested assets: binary garbage", collectAssets, binaryGarbage, "assets 0", {}},
        {"nested assets: a prefab that nests itself",
         collectAssets,
         [] { return prefabXml(assetProperty("{dir}main.prefab") + assetProperty("{dir}model.model")); },
         "assets 2; {dir}main.prefab; {dir}model.model",
         {}},
    });
}

} // namespace nested_assets_hostile
