#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

/// @brief Writes the text that `asBinary` gives for a tree, element by element, without building
/// the tree: for a writer that knows its content and would otherwise make sections only to render
/// them and let them go.
///
/// The first element opened is the top of the rendered tree. Elements written here have either a
/// value or children, never both; a copied section's subtree is rendered as `asBinary` renders it
/// (values beside children included). Tags must be XML names and stay valid until their element is
/// closed.
///
/// The text equals `asBinary`'s for the same tree while `complete()` holds. It stops holding when an
/// element with children or a copied subtree reaches deeper than `asBinary` indents (it then writes the whole tree on one
/// line) or a tag is not an XML name (a section refuses it); the caller then renders through a
/// tree instead.
class GOS_HOST_API SectionTextWriter
{
public:
    /// Appends to `text`.
    explicit SectionTextWriter(std::string& text) noexcept : m_text(text) {}
    /// Appends to `text` the elements of a larger tree in which the first element opened here lies
    /// `depth` levels below the rendered top, indented to match: a part of the text written apart
    /// and put in place with `insert`.
    SectionTextWriter(std::string& text, unsigned depth) noexcept : m_text(text), m_depth(depth) {}
    SectionTextWriter(const SectionTextWriter&) = delete;
    SectionTextWriter& operator=(const SectionTextWriter&) = delete;

    /// Starts an element that may get children. Its start tag is written with its first child; an
    /// element closed without any is written as `<tag />`.
    void open(std::string_view tag);
    /// Ends the element opened last.
    void close();
    /// A child element holding `value` as its text, as `appendString` makes it: `<tag />` for an
    /// empty value; nothing, with the same warning, for a value that `appendString` refuses.
    /// False when nothing is written.
    bool leaf(std::string_view tag, std::string_view value);
    /// Every child element of `section` with its subtree, in order, as `insertSection` copies of
    /// them would render in the element opened last. Nothing for a section that is not an
    /// XMLSection, which has no children to walk.
    void copyChildren(const DataSection& section);

    /// Puts `text`, written by a writer one level deeper than the element opened last (and complete),
    /// in place as that element's next children.
    void insert(std::string_view text);

    /// Whether the text is what `asBinary` gives for the tree written.
    bool complete() const noexcept { return m_complete; }

private:
    struct Open
    {
        std::string_view tag;
        bool started = false;
    };
    /// Writes the start tag of the innermost open element when it has none yet.
    void startParent();
    void indent(size_t depth);
    /// A line at `depth`: its indentation, then `before`, `tag` and `after`.
    void putLine(size_t depth, std::string_view before, std::string_view tag, std::string_view after);

    std::string& m_text;
    std::vector<Open> m_open;
    /// The depth of the first element opened, below the rendered top.
    unsigned m_depth = 0;
    bool m_complete = true;
};

/// @brief While one lives on a thread, a value refused because XML text cannot hold it is left out
/// without its warning: for a caller that renders through a tree what a SectionTextWriter wrote
/// (incomplete) and told of already, so that each refusal is told once.
class GOS_HOST_API RefusalsAlreadyTold : NonCopyable
{
public:
    RefusalsAlreadyTold() noexcept;
    ~RefusalsAlreadyTold();
};

} // namespace Tarn
