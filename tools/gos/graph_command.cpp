// gos graph: a prefab as a Graphviz graph of its game objects, their hierarchy, links and nested
// prefabs.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/nested_assets_walk.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"
#include "tools/gos/tool.h"

namespace gos
{

namespace
{

namespace PrefabTags = Tarn::Kiln::PrefabTags;
using Tarn::Kiln::ComponentItem;
using Tarn::Kiln::ComponentPool;
using Tarn::Kiln::PropertyItem;

/// `text` as a quoted dot string that shows it as it stands. Names come from content: quoting
/// every one (node names included, which are ours) keeps braces, brackets, semicolons and
/// HTML-like text plain characters; a backslash is doubled so that dot reads none as an escape
/// ("\N", "\G", "\l"), and a line break becomes dot's own.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
        case '\\':
            out += '\\';
            out += c;
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            break;
        default:
            out += c;
            break;
        }
    }
    return out + "\"";
}

std::string normalPath(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

class DotWriter
{
public:
    DotWriter(const PrefabFile& file, std::string assetRoot) : m_file(file), m_assetRoot(std::move(assetRoot)) {}

    std::string write();

private:
    /// A link of a component, as the one visit of the configurations found it.
    struct Link
    {
        size_t owner = 0;
        std::string type;
        std::string path;
        std::string uuidText;
    };

    /// Reads every configuration once: the component types of each game object, the links and the
    /// asset references.
    void readConfigurations();
    void gameObjects();
    void componentEdges();
    void nestedPrefabs();
    /// The node of the game object `uuidText` leads to; for a uuid no game object has, a node of
    /// its own (made once). Empty for the framework's special uuids and for text that is no uuid.
    std::string linkTarget(const std::string& uuidText);
    std::string prefabNode(const std::string& path);

    const PrefabFile& m_file;
    std::string m_assetRoot;
    std::string m_out;
    std::string m_edges;
    std::unordered_map<Tarn::Uuid, size_t> m_holderOfUuid;
    std::map<std::string, std::string> m_missingTargets;
    std::map<std::string, std::string> m_prefabNodes;
    /// By game object entry: "\nTYPE" per component.
    std::vector<std::string> m_componentTypes;
    std::vector<Link> m_links;
    std::vector<Tarn::Kiln::NestedAssetsWalk::Reference> m_assets;
};

std::string DotWriter::write()
{
    m_out = "digraph prefab {\n"
            "  graph [rankdir=TB, fontname=\"Helvetica\", label=" +
            quoted(m_file.path) +
            ", labelloc=t];\n"
            "  node [fontname=\"Helvetica\", fontsize=11];\n"
            "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    readConfigurations();
    gameObjects();
    componentEdges();
    nestedPrefabs();
    return m_out + m_edges + "}\n";
}

void DotWriter::readConfigurations()
{
    const size_t count = m_file.gameObjectsCount();
    m_componentTypes.assign(count, std::string());
    m_file.forEachComponent(
        [this, count](ComponentPool& pool, ComponentItem& item)
        {
            const size_t owner = item.getGameObjectIndex();
            const std::string type = pool.getComponentType();
            if (owner >= count)
            {
                // No node to draw from: only the nested prefabs it refers to are followed, and
                // those sit on a property or one of its members.
                item.visitConfig(
                    [&](const ComponentItem::ConfigEntry& entry)
                    {
                        Tarn::Kiln::NestedAssetsWalk::addReference(entry, owner, type, m_assets);
                        return entry.parent == nullptr;
                    });
                return;
            }
            m_componentTypes[owner] += "\n" + type;
            item.visitConfig(
                [&](const ComponentItem::ConfigEntry& entry)
                {
                    Tarn::Kiln::NestedAssetsWalk::addReference(entry, owner, type, m_assets);
                    if (entry.type != PropertyItem::PropertyType::Link)
                    {
                        return true;
                    }
                    m_links.push_back({owner, type, configPath(entry), entry.section->readString(PrefabTags::LINK_TAG)});
                    return false;
                });
        });
}

void DotWriter::gameObjects()
{
    const size_t count = m_file.gameObjectsCount();
    // Where entries repeat a uuid, links lead to the last one, as in a placed instance.
    for (size_t index = 0; index < count; ++index)
    {
        m_holderOfUuid.insert_or_assign(m_file.gameObject(index).getUuid(), index);
    }
    m_out += "  subgraph cluster_prefab {\n    graph [label=\"\", style=rounded];\n";
    for (size_t index = 0; index < count; ++index)
    {
        m_out += "    g" + std::to_string(index) + " [class=\"game-object\", shape=box, style=rounded, label=" +
                 quoted(m_file.gameObject(index).getName() + m_componentTypes[index]) + "];\n";
    }
    m_out += "  }\n";
}

void DotWriter::componentEdges()
{
    for (const Link& link : m_links)
    {
        const std::string target = linkTarget(link.uuidText);
        if (target.empty())
        {
            continue;
        }
        const std::string node = "g" + std::to_string(link.owner);
        if (link.type == "Hierarchy" && link.path == "Parent")
        {
            // Drawn from the parent down, so that the layout reads as a tree.
            m_edges += "  " + target + " -> " + node + " [class=\"hierarchy\", penwidth=2];\n";
        }
        else
        {
            m_edges += "  " + node + " -> " + target + " [class=\"link\", style=dashed, label=" +
                       quoted(link.type + "." + link.path) + "];\n";
        }
    }
}

std::string DotWriter::linkTarget(const std::string& uuidText)
{
    Tarn::Uuid uuid;
    if (!specialLinkLabel(uuidText).empty() || !uuid.fromString(uuidText))
    {
        return {};
    }
    const auto found = m_holderOfUuid.find(uuid);
    if (found != m_holderOfUuid.end())
    {
        return "g" + std::to_string(found->second);
    }
    auto [missing, added] = m_missingTargets.try_emplace(uuidText, "m" + std::to_string(m_missingTargets.size()));
    if (added)
    {
        m_out += "  " + missing->second + " [class=\"missing-target\", shape=box, style=dashed, label=" +
                 quoted(uuidText + "\n(no game object of the prefab)") + "];\n";
    }
    return missing->second;
}

std::string DotWriter::prefabNode(const std::string& path)
{
    auto [node, added] = m_prefabNodes.try_emplace(normalPath(path), "p" + std::to_string(m_prefabNodes.size()));
    if (added)
    {
        m_out += "  " + node->second + " [class=\"nested-prefab\", shape=folder, label=" + quoted(path) + "];\n";
    }
    return node->second;
}

void DotWriter::nestedPrefabs()
{
    using Walk = Tarn::Kiln::NestedAssetsWalk;
    // Nested prefabs the walk cannot open are drawn as well; their own nesting is not known. Each
    // edge is drawn once however many references make it.
    std::set<std::tuple<std::string, std::string, std::string>> drawn;
    Walk walk(m_assetRoot);
    walk.onAsset = [&](const Walk::Asset& asset)
    {
        if (!asset.isPrefab())
        {
            return false;
        }
        const std::string from =
            asset.depth() == 1 ? "g" + std::to_string(asset.gameObjectIndex) : prefabNode(asset.chain.back());
        const std::string to = prefabNode(asset.path);
        const std::string label = asset.componentType;
        if (drawn.emplace(from, to, label).second)
        {
            m_edges += "  " + from + " -> " + to + " [class=\"nests\", style=dotted, label=" + quoted(label) + "];\n";
        }
        // A prefab met before is not followed again: the walk of a cycle ends.
        for (const std::string& outer : asset.chain)
        {
            if (normalPath(outer) == normalPath(asset.path))
            {
                return false;
            }
        }
        return true;
    };
    walk.walk(m_assets, m_file.path);
}

} // namespace

int runGraph(const Arguments& args)
{
    checkPositionals(args, 0, 1, "PREFAB");
    const std::string path = args.positionals().empty() ? samplePrefabPath() : args.positionals()[0];
    const PrefabFile file = openPrefab(path);
    DotWriter writer(file, assetRoot(args));
    const std::string dot = writer.write();
    const std::optional<std::string> output = args.value("--output");
    if (!output)
    {
        std::fputs(dot.c_str(), stdout);
        return EXIT_OK;
    }
    std::ofstream out(*output, std::ios::binary | std::ios::trunc);
    out << dot;
    out.close();
    if (!out)
    {
        throw InputError("cannot write '" + *output + "'");
    }
    return EXIT_OK;
}

} // namespace gos
