#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/gos/problem.h"

// The tool's machine-readable output: one JSON document per run on stdout, its shape per command
// versioned by the "format" and "version" it opens with.
namespace gos
{

/// The version of every command's document shape; raised when a shape changes in a way a reader
/// of the previous one would misread.
constexpr int JSON_FORMAT_VERSION = 1;

/// {"format": "gos-COMMAND", "version": JSON_FORMAT_VERSION}, for the command to add its data to.
nlohmann::json jsonDocument(const std::string& command);

/// A problem as a JSON object: every field present, null when unknown.
void to_json(nlohmann::json& out, const Problem& problem);

/// Writes the document to stdout, indented by two spaces, with a final line break.
void printJson(const nlohmann::json& document);

} // namespace gos
