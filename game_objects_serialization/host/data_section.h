#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/host/binary_block.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

class DataSection;
class XMLSection;
using DataSectionPtr = SmartPointer<DataSection>;

/// Unused hook of the host's section factories; callers pass nullptr.
class DataSectionCreator;

class HeldSection;
/// `*pointer` on a DataSectionPtr gives a HeldSection.
template <>
struct SmartPointerDereference<DataSection>
{
    static HeldSection get(DataSection* section) noexcept;
};

/// @brief A node of the host's data-section tree: a tag, a text value and ordered children.
///
/// Handles never dangle: a section removed from its parent, or whose document was replaced, stays
/// a valid (detached) section while a SmartPointer holds it. An operation on a missing child answers
/// with the default, an empty pointer or false; nothing here throws.
///
/// A name argument selects the first direct child with that tag. A section's value is all of its
/// character data, text and CDATA in document order ("" when it has none; comments and processing
/// instructions are not part of it); its children are its child elements only. Tags that are not
/// XML names (empty, "1st", "two words") are refused: nothing is created, writes give false.
///
/// Values are UTF-8 text that XML 1.0 can hold: a write of a value with a character it cannot
/// (a C0 control other than tab, line feed and carriage return, NUL included; U+FFFE, U+FFFF) or
/// with bytes that are not UTF-8 is refused: false, a warning, the old value kept.
///
/// Text forms: numbers are written as the shortest text that reads back the same value
/// (std::to_chars) and read with std::from_chars over the whole text, surrounding white space
/// aside; bools are written "true"/"false" and read from "true", "false", "1" or "0". Text that does
/// not convert, or is out of range, reads as the default.
///
/// Threads: a tree (a root and every handle into it) is used by one thread at a time, and so is the
/// source of a copy, insertSection or compare. Different trees may be used on different threads at
/// once, wherever they were made; reference counts are thread-safe.
class GOS_HOST_API DataSection : public SafeReferenceCount
{
public:
    ~DataSection() override;

    // ---- named-child operations ------------------------------------------------------------
    /// The first child tagged `name`; with `create` a missing child is appended.
    DataSectionPtr openSection(std::string_view name, bool create = false, DataSectionCreator* creator = nullptr);
    /// Appends every direct child tagged `name` to `out`, in document order.
    void openSections(std::string_view name, std::vector<DataSectionPtr>& out, DataSectionCreator* creator = nullptr);

    /// @brief The first child tagged with the earliest of `tags` that a child carries, and in
    /// `which` that tag's index in `tags` (tags.size(), and an empty pointer, when none is): the
    /// first non-empty answer of findChild(tags[0]), findChild(tags[1])..., found in one walk over
    /// the children, with a handle made for the child found only.
    DataSectionPtr findFirstChild(std::span<const std::string_view> tags, size_t& which) const;
    /// The child's value; `defaultValue` only when there is no such child. `flags` is unused.
    std::string readString(std::string_view name, const std::string& defaultValue = std::string(), int flags = 0) const;
    /// @brief The child's value without a copy: valueView(scratch) of the first child tagged `name`,
    /// read where it lies without a handle made for the child; none when there is no such child.
    std::optional<std::string_view> readView(std::string_view name, std::string& scratch) const;
    unsigned int readUInt(std::string_view name, unsigned int defaultValue = 0) const;
    int readInt(std::string_view name, int defaultValue = 0) const;
    uint64_t readUInt64(std::string_view name, uint64_t defaultValue = 0) const;
    float readFloat(std::string_view name, float defaultValue = 0.0f) const;
    double readDouble(std::string_view name, double defaultValue = 0.0) const;
    bool readBool(std::string_view name, bool defaultValue = false) const;

    /// Create the child when needed and set its value (an empty value leaves the child without
    /// text). False when the section cannot be written (an invalid tag) or the value is refused.
    bool writeString(std::string_view name, std::string_view value);
    bool writeUInt(std::string_view name, unsigned int value);
    bool writeInt(std::string_view name, int value);
    bool writeUInt64(std::string_view name, uint64_t value);
    bool writeFloat(std::string_view name, float value);
    bool writeDouble(std::string_view name, double value);
    bool writeBool(std::string_view name, bool value);
    /// Always append a new child with that value, even when one with that tag exists, as
    /// newSection appends sections: for filling a section known to lack the child, without the
    /// lookup of the write operations. False for an invalid tag or a refused value.
    bool appendString(std::string_view name, std::string_view value);
    bool appendBool(std::string_view name, bool value);

    // ---- the section's own value -----------------------------------------------------------
    std::string asString(const std::string& defaultValue = std::string()) const;
    /// @brief The section's value without a copy, for reads that only look at it.
    ///
    /// A value in one piece (the usual case: a leaf's text) is viewed where the tree holds it; a
    /// value in pieces (text beside a CDATA section, or around children) is joined into `scratch`
    /// and the view is of `scratch`. The view is valid until the section's tree changes or goes,
    /// and, when it is of `scratch`, until `scratch` changes. "" for a section without a value,
    /// and for a section of another kind than XMLSection.
    std::string_view valueView(std::string& scratch) const;
    /// @brief The section's tag without a copy: valid until the section is renamed or its tree
    /// goes. "" for a section of another kind than XMLSection (sectionName() answers for those).
    std::string_view nameView() const;
    unsigned int asUInt(unsigned int defaultValue = 0) const;
    int asInt(int defaultValue = 0) const;
    bool asBool(bool defaultValue = false) const;
    bool setString(std::string_view value);
    bool setUInt(unsigned int value);
    bool setBool(bool value);

    // ---- whole-tree operations ---------------------------------------------------------------
    /// Makes this section a deep copy of `source`: value and children (the own tag is kept). The
    /// old children go as delChildren() removes them. Copying a section into itself or into one of
    /// its own descendants is refused (nothing changes); `source` may be a descendant of this
    /// section. `modifyCurrent` is unused.
    void copy(const DataSectionPtr& source, bool modifyCurrent = true);
    /// 0 when both trees are equal (values and children, tags of children included; the two
    /// sections' own tags are not compared). Otherwise -1 or 1, a total order: the first difference
    /// in pre-order decides, by byte-wise comparison of values and tags; at equal prefixes the
    /// section with more children orders after. Any section orders after an empty pointer.
    int compare(const DataSectionPtr& other) const;
    /// A value that names the present state of the whole tree this section belongs to: any change
    /// anywhere in the tree (through any handle, one of a removed subtree included) gives it a new
    /// stamp, and no other tree or state ever had the same one, so a result derived from a section
    /// can be kept for as long as the stamp stays. 0 for a section whose changes are not tracked
    /// (not an XMLSection).
    uint64_t changeStamp() const noexcept;
    /// Where this section's element starts in the text it was parsed from, for messages that point
    /// at a place in a file: line and column counted from 1, the column in bytes of the UTF-8 text
    /// (of the text after conversion, for a document in another encoding). Both 0 when the section
    /// was not parsed from text: made, copied, or renamed since. A line break inside a value that
    /// held character references or carriage returns, earlier in the text, can make the line
    /// one more than it is.
    struct TextPosition
    {
        size_t line = 0;
        size_t column = 0;
        explicit operator bool() const noexcept { return line != 0; }
        /// ":LINE:COLUMN", the form that follows a file name in a message; empty when unknown.
        std::string suffix() const;
    };
    TextPosition textPosition() const;
    /// Removes `child` when it is a direct child of this section (delChild removes only the first
    /// child of a tag); handles to it stay valid. False, and nothing changes, otherwise.
    bool removeSection(const DataSectionPtr& child);
    /// Moves `child`, a direct child of this section, before `before`, another direct child, or to
    /// the end when `before` is null. The moved section stays the same section: handles to it and
    /// into it keep pointing at it. False, and nothing changes, when either is not a child.
    bool moveSection(const DataSectionPtr& child, const DataSectionPtr& before);
    /// Writes this section's subtree, as asBinary renders it, to a native path the way
    /// FS::Utils::writeNativeFile writes a block (into a temporary file, then renamed over the
    /// path), rendering the text piece by piece instead of into one block first. False on failure.
    bool writeToNativeFile(const std::string& path) const;

    // ---- iteration over direct children, in document order ---------------------------------
    // Dereferencing gives a handle on the child, kept by the iterator. A walk that keeps none of
    // the handles it is given makes one handle in all: when the iterator moves on and nobody else
    // holds its handle, the handle is moved to the next child rather than dropped and made anew.
    // Keep a handle by copying the pointer (as `for (DataSectionPtr child : *section)` does); a
    // reference or raw pointer to the dereferenced handle follows the iterator. An iterator from
    // begin() keeps the walked section alive, and `*pointer` gives a HeldSection that does, so
    // `for (auto child : *parent->openSection("x"))` is safe. Adding or removing children of the
    // section while walking it is not supported: collect the handles first (openSections), then
    // change. An iterator from a HeldSection's begin() (the one a range-for over `*pointer` takes)
    // leans on the HeldSection's hold instead of taking one of its own, since the loop keeps the
    // HeldSection for as long as it runs.
    class GOS_HOST_API iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DataSectionPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const DataSectionPtr*;
        using reference = const DataSectionPtr&;

        iterator() = default;
        const DataSectionPtr& operator*() const;
        const DataSectionPtr* operator->() const { return &**this; }
        iterator& operator++();
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }

    private:
        friend class DataSection;
        friend class XMLSection;
        /// With `hold`, keeps `owner` alive while a pointer holds it anywhere.
        iterator(const XMLSection* owner, void* node, bool hold);
        /// Null for a section of another kind, which has no children to walk.
        const XMLSection* m_owner = nullptr;
        /// Holds m_owner while a pointer holds it anywhere (a section made on the stack has none).
        DataSectionPtr m_keepOwner;
        void* m_node = nullptr;
        /// The handle last given out; on m_node's child once dereferenced there.
        mutable DataSectionPtr m_handle;
    };
    iterator begin() const;
    /// Iterators compare by node only: the end needs no owner.
    iterator end() const { return iterator(); }

    // ---- virtual operations ----------------------------------------------------------------
    virtual std::string sectionName() const = 0;
    virtual int countChildren() const = 0;
    /// The child at `index` (document order); an empty pointer when out of range. Walking the
    /// children by increasing index, with countChildren() in the loop's condition, costs O(1) per
    /// step while the tree does not change.
    virtual DataSectionPtr openChild(int index) = 0;
    /// Always appends a new child with that tag and returns it.
    virtual DataSectionPtr newSection(std::string_view tag, DataSectionCreator* creator = nullptr) = 0;
    /// The first child with that tag, never created.
    virtual DataSectionPtr findChild(std::string_view tag, DataSectionCreator* creator = nullptr) const = 0;
    /// Appends (before == null) or inserts before `before` a deep copy of `child`; returns the new
    /// child. `child` itself is left unchanged. Refused (empty pointer) when `child` is this section
    /// or one of its ancestors; a `before` that is not a child of this section appends.
    virtual DataSectionPtr insertSection(const DataSectionPtr& child, const DataSectionPtr& before = nullptr) = 0;
    /// Removes the first child with that tag; handles to it stay valid.
    virtual void delChild(std::string_view tag) = 0;
    /// Removes every child element (the section's own value stays); handles to them stay valid.
    virtual void delChildren() = 0;
    /// This section's subtree as UTF-8 XML text: no declaration, one element per section with its
    /// value as element text, two spaces of indentation per level, "\n" after each line (the last
    /// included), an empty section as `<tag />`, text escaped (&amp; &lt; &gt;, a carriage return
    /// as &#13;). Parsing the text gives back every value and child. A section with both a value
    /// and children has its value first, then its children on the same line (white space there
    /// would join the value). Trees deeper than 256 levels are written on one line without
    /// indentation (indented text would grow with the square of the depth). The same tree always
    /// renders to the same text.
    virtual BinaryPtr asBinary() const = 0;

protected:
    DataSection() = default;

private:
    friend class XMLSection;
    friend class HeldSection;
    friend class SectionTextWriter;
    /// The XML implementation behind this section, or null for a section of another kind (which
    /// then answers every non-virtual operation with its default). Told by a flag, not a virtual
    /// call: every read and every step of a walk asks.
    const XMLSection* xmlSection() const noexcept;
    /// Set by XMLSection's constructors only. It sits in the padding after the reference count,
    /// so a handle stays as small as it was.
    bool m_isXml = false;
    /// An iterator that does not hold this section: for HeldSection, which does.
    iterator beginHeld() const;
    /// The node of `child` when it is a direct child of `parent`, in the same tree; null otherwise.
    static void* directChildNode(const DataSection* parent, const DataSectionPtr& child);
};

/// The tag of the small detached sections that hold one value apart from any document (a prefab
/// value, an override value, an editor snapshot): the host keeps a ready template of it, which
/// makes such sections cheap to create.
inline constexpr std::string_view ROOT_SECTION_TAG = "root";

/// @brief The XML-backed section. Constructing one makes a detached, empty root section: cheap
/// (about 550 bytes with a value child and a name child), meant for the many small scratch trees
/// ("root") the library keeps. The root's tag is taken as given.
class GOS_HOST_API XMLSection : public DataSection
{
public:
    explicit XMLSection(std::string_view name);
    ~XMLSection() override;
    XMLSection(const XMLSection&) = delete;
    XMLSection& operator=(const XMLSection&) = delete;

    /// Handles come from a pool of small fixed-size blocks with a per-thread cache: a walk makes
    /// one per visited section, and a detached root is one. Other sizes (derived classes) go to
    /// the global operators.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    /// Parses XML text into a tree whose root section is named `name` (the text's root element,
    /// renamed; an empty `name` keeps the element's tag). White space that is the whole text of a
    /// section, or beside other text (a CDATA section), is kept; white space between tags is
    /// layout and dropped. Text in another encoding than UTF-8 (by its byte order mark or its
    /// declaration) is converted with iconv first. An empty pointer when the block is empty or
    /// does not hold well-formed XML (in UTF-8, only characters that XML 1.0 allows) with exactly
    /// one root element and no text outside it; with an error message naming the encoding when the
    /// encoding is not known or the text does not convert from it. `flag` is unused.
    static DataSectionPtr createFromBinary(std::string_view name, const BinaryPtr& block, bool flag = true);
    static DataSectionPtr createFromText(std::string_view name, std::string_view text);
    /// @brief A new detached root tagged `name` holding a deep copy of `source` (its value and
    /// children), as `XMLSection(name)` followed by `copy(source)` gives, made in one step: for
    /// stores that keep a copy of every value they read. An empty root when `source` is null or
    /// not an XMLSection.
    static DataSectionPtr createCopy(std::string_view name, const DataSectionPtr& source);
    /// @brief createCopy of the first child of `parent` tagged `tag`, found where it lies, with no
    /// handle made for the child: for readers that keep a copy of one named child of every element
    /// they walk. An empty pointer when there is no such child (or `parent` is not an XMLSection).
    static DataSectionPtr createCopyOfChild(std::string_view name, const DataSection& parent, std::string_view tag);

    std::string sectionName() const override;
    int countChildren() const override;
    DataSectionPtr openChild(int index) override;
    DataSectionPtr newSection(std::string_view tag, DataSectionCreator* creator = nullptr) override;
    DataSectionPtr findChild(std::string_view tag, DataSectionCreator* creator = nullptr) const override;
    DataSectionPtr insertSection(const DataSectionPtr& child, const DataSectionPtr& before = nullptr) override;
    void delChild(std::string_view tag) override;
    void delChildren() override;
    BinaryPtr asBinary() const override;

    // Implementation details (the tree store) are private to the host.
    struct Impl;

private:
    friend class DataSection;
    friend struct Impl;
    /// A handle on `node` (a pugi::xml_node_struct) of the tree that `owner` keeps alive.
    XMLSection(Impl* owner, void* node);
    /// The first handle of a new detached root's store.
    explicit XMLSection(Impl* owner);

    // Every handle holds a counted reference to the store of its tree and is linked into that
    // store's list of live handles, so that removing a subtree can tell whether a handle still
    // points into it (then the subtree is parked, not freed).
    Impl* m_owner = nullptr;
    void* m_node = nullptr;
    XMLSection* m_prevHandle = nullptr;
    XMLSection* m_nextHandle = nullptr;
};

inline const XMLSection* DataSection::xmlSection() const noexcept
{
    return m_isXml ? static_cast<const XMLSection*>(this) : nullptr;
}

/// @brief What `*pointer` gives for a DataSectionPtr: the section, held for as long as this lives,
/// so that `for (auto child : *parent->openSection("x"))` walks a section whose only handle was the
/// temporary pointer. Converts to DataSection& wherever one is wanted.
class HeldSection
{
public:
    explicit HeldSection(DataSection* section) noexcept : m_section(section) {}
    operator DataSection&() const noexcept { return *m_section.get(); }
    DataSection::iterator begin() const { return m_section->beginHeld(); }
    DataSection::iterator end() const { return m_section->end(); }

private:
    DataSectionPtr m_section;
};

inline HeldSection SmartPointerDereference<DataSection>::get(DataSection* section) noexcept
{
    return HeldSection(section);
}

} // namespace Tarn
