#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gos
{

/// How serious a problem is: the tool's own findings are errors; a library message keeps the
/// priority it was sent with.
enum class Severity
{
    Warning,
    Error,
    Critical,
};

/// "warning", "error" or "critical".
const char* severityName(Severity severity);
/// The severity of a library message of that priority (a warning or worse).
Severity severityOfPriority(int priority);

/// The game object a problem is about: its uuid as the file holds it (a uuid that does not parse is
/// kept as it stands, an absent one is empty) and its name, which is unknown for a uuid that names
/// no game object of the prefab (an override's).
struct GameObjectRef
{
    std::optional<std::string> name;
    std::string uuid;
};

/// One problem found in the input, kept as data so that every command renders it the same way: as
/// the one text line users read ("FILE:LINE:COLUMN: game object 'NAME' (UUID): MESSAGE") or as a
/// JSON object. Every part but the message is optional; a game object of unknown name is named by
/// the message itself, not by the text line's prefix.
struct Problem
{
    /// The file as the user named it (or as it was found in a folder); empty when the problem is
    /// about no single file.
    std::string file;
    /// Where in the file, counted from 1; 0 when unknown (both are then left out of the text).
    unsigned int line = 0;
    unsigned int column = 0;
    std::optional<GameObjectRef> gameObject;
    /// The component type and the property path ("position.x", "members[1]") the problem is about;
    /// empty when it is about none.
    std::string component;
    std::string property;
    Severity severity = Severity::Error;
    /// The problem in words, as the text line shows it after the file, place and game object: it
    /// names the component and property in the sentence as well ("component 'Door': property
    /// 'locked': 'TRUE' does not convert to bool").
    std::string message;

    /// The text line.
    std::string text() const;
};

/// A problem read back from a text in the located form above, as the library's reports and
/// messages are written: the file, place and game object are taken off the front when the text
/// opens with `file`, and the component and property are read from the message's opening words
/// (see readSubject). A text that does not open with `file` is the whole message, about `file`.
Problem problemFromText(const std::string& file, const std::string& text, Severity severity = Severity::Error);

/// Sets the component and property of `problem` from its message's opening words: "component 'T'"
/// or "component type 'T'", then ": property 'P'", ". Property 'P'" or " has no property 'P'"; or
/// "property 'P'" alone.
void readSubject(Problem& problem);

/// Writes each problem's text line to `out`, after "gos COMMAND: " when `command` is not empty.
void printProblems(std::FILE* out, const char* command, const std::vector<Problem>& problems);

} // namespace gos
