#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "tools/gos/problem.h"

// The tool's machine-readable output: one JSON document per run on stdout, its shape per command
// versioned by the "format" and "version" it opens with.
namespace gos
{

/// Objects keep their keys in the order written: "format" and "version" open every document.
using Json = nlohmann::ordered_json;

/// The version of every command's document shape; raised when a shape changes in a way a reader
/// of the previous one would misread.
constexpr int JSON_FORMAT_VERSION = 1;

/// {"format": "gos-COMMAND", "version": JSON_FORMAT_VERSION}, for the command to add its data to.
Json jsonDocument(const std::string& command);

/// A problem as a JSON object: every field present, null when unknown.
void to_json(Json& out, const Problem& problem);

/// "line" and "column" of where the section was read from its file, null when unknown.
void addPlace(Json& out, const Tarn::DataSectionPtr& section);

/// The game object a link leads to, from the link's uuid text: an object, or null for none.
using LinkTargetJson = std::function<Json(const std::string& uuidText)>;

/// The configuration of `component`: one object per property with its "name", "kind" ("value",
/// "link", "object", "collection", "event" or "method"), "asset", its place, and by kind its
/// "value" text, its "link" uuid text with "marker" and "target", its "properties" or its "items"
/// (whose "name" is null).
Json configJson(const Tarn::Kiln::ComponentItem& component, const LinkTargetJson& target);

/// Writes the document to stdout, indented by two spaces, with a final line break.
void printJson(const Json& document);

} // namespace gos
