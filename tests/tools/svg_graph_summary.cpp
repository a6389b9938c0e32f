// Reads an SVG picture that Graphviz drew from `gos graph` and prints what it shows, one sorted
// line per game object, nested prefab, missing link target and edge, with the texts as the
// picture shows them: a test compares that with what the prefab holds, so a name that broke the
// dot file, or dot syntax smuggled in through one, shows as a difference.
//   svg_graph_summary PICTURE.svg

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace
{

// The class list is padded with a space on each side so only whole words match: for "edge link", "
// edge link " contains " edge ". A group without a class attribute matches nothing.
bool hasClass(const pugi::xml_node& node, const std::string& name)
{
    const std::string classes = std::string(" ") + node.attribute("class").value() + " ";
    return classes.find(" " + name + " ") != std::string::npos;
}

// Matching on local-name() finds the text elements whatever namespace prefix the SVG uses. The
// lines are collected in document order, and a text element with no character data gives "".
std::vector<std::string> texts(const pugi::xml_node& group)
{
    std::vector<std::string> lines;
    for (const pugi::xpath_node& text : group.select_nodes(".//*[local-name()='text']"))
    {
        lines.emplace_back(text.node().text().get());
    }
    return lines;
}

// The separator goes only between items, so {"Gate", "Door", "Light"} joined from 1 with ", "
// gives "Door, Light". If `from` is at or past the end, the result is "".
std::string joined(const std::vector<std::string>& lines, size_t from, const char* separator)
{
    std::string out;
    for (size_t index = from; index < lines.size(); ++index)
    {
        out += (index > from ? separator : "") + lines[index];
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 for a bad invocation or an unreadable picture, so a failing read cannot pass
    // as an empty summary.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: svg_graph_summary PICTURE.svg\n");
        return 2;
    }
    pugi::xml_document document;
    if (!document.load_file(argv[1]))
    {
        std::fprintf(stderr, "svg_graph_summary: '%s' does not read as XML\n", argv[1]);
        return 2;
    }
    // Maps each node's title, the id Graphviz gives it, to its first shown text, so edges can be
    // printed by names rather than ids.
    std::map<std::string, std::string> nodeNames;
    std::vector<std::string> lines;
    // Nodes are read in a pass of their own so that every name is known before any edge looks it
    // up, whatever order the groups have in the file.
    for (const pugi::xpath_node& found : document.select_nodes("//*[local-name()='g']"))
    {
        const pugi::xml_node group = found.node();
        if (!hasClass(group, "node"))
        {
            continue;
        }
        const std::string id = group.select_node("*[local-name()='title']").node().text().get();
        const std::vector<std::string> shown = texts(group);
        // The first text is the name. For a game object, the remaining texts are listed in
        // brackets after it.
        const std::string name = shown.empty() ? "" : shown.front();
        nodeNames[id] = name;
        if (hasClass(group, "game-object"))
        {
            lines.push_back("game object '" + name + "' [" + joined(shown, 1, ", ") + "]");
        }
        else if (hasClass(group, "nested-prefab"))
        {
            lines.push_back("nested prefab '" + joined(shown, 0, " ") + "'");
        }
        else if (hasClass(group, "missing-target"))
        {
            lines.push_back("missing target '" + joined(shown, 0, " ") + "'");
        }
        else
        {
            // A node of an unknown class is printed by its id, so it still shows as a difference.
            lines.push_back("node of no known kind '" + id + "'");
        }
    }
    for (const pugi::xpath_node& found : document.select_nodes("//*[local-name()='g']"))
    {
        const pugi::xml_node group = found.node();
        if (!hasClass(group, "edge"))
        {
            continue;
        }
        const std::string title = group.select_node("*[local-name()='title']").node().text().get();
        // An edge title has the form "from->to" and is split at the first "->". Without an arrow,
        // the whole title is taken as the source and the target prints as "?". An id that is not a
        // known node inserts and prints "".
        const size_t arrow = title.find("->");
        const std::string from = nodeNames[title.substr(0, arrow)];
        const std::string to = arrow == std::string::npos ? "?" : nodeNames[title.substr(arrow + 2)];
        std::string kind = "edge of no known kind";
        // If a group carries more than one known class, the last one in this list wins.
        for (const char* known : {"hierarchy", "link", "nests"})
        {
            if (hasClass(group, known))
            {
                kind = known;
            }
        }
        const std::vector<std::string> label = texts(group);
        lines.push_back(kind + " '" + from + "' -> '" + to + "'" + (label.empty() ? "" : " '" + joined(label, 0, " ") + "'"));
    }
    // Sorting makes the summary independent of the order in which Graphviz emits groups.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
    {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
