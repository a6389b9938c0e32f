#include "game_objects_serialization/host/data_section.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "game_objects_serialization/host/detail/document.h"
#include "game_objects_serialization/host/detail/file_utils.h"
#include "game_objects_serialization/host/detail/handle_blocks.h"
#include "game_objects_serialization/host/detail/tree_store.h"
#include "game_objects_serialization/host/detail/value_text.h"
#include "game_objects_serialization/host/detail/xml_text.h"
#include "game_objects_serialization/host/detail/xml_tree.h"
#include "game_objects_serialization/host/file_utils.h"

// The tree is pugixml's own: a handle is a small counted object pointing at a pugi node, made only
// when a caller asks for a section; reading a named child's value never makes one. Each tree has one
// store (XMLSection::Impl) that every handle of the tree keeps alive. A store holds either a whole
// pugi document of its own (parsed text, loaded file) or one top-level node of an arena document
// shared by many small detached roots, so that a tiny "root" costs a few nodes instead of a document
// of its own.
//
// The pieces live in detail/: the blocks that handles and stores take (handle_blocks), the walks
// over nodes and the writers (xml_tree), values as text (value_text), documents and arenas
// (document) and the store of a tree (tree_store). This file is the sections' public interface.

namespace Tarn
{

using namespace detail;

// ---- DataSection ------------------------------------------------------------------------------

DataSection::~DataSection() = default;

DataSectionPtr DataSection::openSection(std::string_view name, bool create, DataSectionCreator*)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node) return {};
    xml_node child = childWithTag(node, name);
    if (!child && create)
    {
        const XMLSection::Impl::WriteLock lock(xml->m_owner);
        child = xml->m_owner->appendChild(node, name);
    }
    return XMLSection::Impl::handle(xml->m_owner, child);
}

DataSectionPtr DataSection::findFirstChild(std::span<const std::string_view> tags, size_t& which) const
{
    const XMLSection* xml = xmlSection();
    if (!xml)
    {
        // A section of another kind answers through findChild only.
        for (which = 0; which < tags.size(); ++which)
        {
            if (DataSectionPtr child = findChild(tags[which])) return child;
        }
        return {};
    }
    return XMLSection::Impl::handle(xml->m_owner, childWithFirstTag(XMLSection::Impl::nodeOf(xml), tags, which));
}

void DataSection::openSections(std::string_view name, std::vector<DataSectionPtr>& out, DataSectionCreator*)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    const TerminatedTag tag(name);
    if (!node || !tag.c_str()) return;
    for (xml_node child = elementFrom(node.child(tag.c_str()), tag); child;
         child = elementFrom(child.next_sibling(tag.c_str()), tag))
    {
        out.push_back(XMLSection::Impl::handle(xml->m_owner, child));
    }
}

namespace
{
/// The value of the child tagged `name`; none when there is no such child.
ValueText childValue(const XMLSection* xml, std::string_view name)
{
    const xml_node child = childWithTag(XMLSection::Impl::nodeOf(xml), name);
    return child ? ValueText(child) : ValueText();
}

/// The value of the section itself; none for a section without a node.
ValueText ownValue(const XMLSection* xml)
{
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    return node ? ValueText(node) : ValueText();
}

template <class T>
T numberOrDefault(const ValueText& text, T defaultValue)
{
    return text.exists() ? parseNumber(text.view(), defaultValue) : defaultValue;
}

bool boolOrDefault(const ValueText& text, bool defaultValue)
{
    return text.exists() ? parseBool(text.view(), defaultValue) : defaultValue;
}
} // namespace

std::string DataSection::readString(std::string_view name, const std::string& defaultValue, int) const
{
    const ValueText text = childValue(xmlSection(), name);
    return text.exists() ? std::string(text.view()) : defaultValue;
}

std::optional<std::string_view> DataSection::readView(std::string_view name, std::string& scratch) const
{
    const xml_node child = childWithTag(XMLSection::Impl::nodeOf(xmlSection()), name);
    // Told by the pointer: pugixml's test is a call into the library, on every read.
    if (!pointerOf(child)) return std::nullopt;
    return valueOf(child, scratch);
}

unsigned int DataSection::readUInt(std::string_view name, unsigned int defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

int DataSection::readInt(std::string_view name, int defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

uint64_t DataSection::readUInt64(std::string_view name, uint64_t defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

float DataSection::readFloat(std::string_view name, float defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

double DataSection::readDouble(std::string_view name, double defaultValue) const
{
    return numberOrDefault(childValue(xmlSection(), name), defaultValue);
}

bool DataSection::readBool(std::string_view name, bool defaultValue) const
{
    return boolOrDefault(childValue(xmlSection(), name), defaultValue);
}

bool DataSection::writeString(std::string_view name, std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(name, value)) return false;
    const xml_node child = childWithTag(node, name);
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    if (!child) return xml->m_owner->appendText(node, name, value);
    return setText(child, value);
}

bool DataSection::writeUInt(std::string_view name, unsigned int value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeInt(std::string_view name, int value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeUInt64(std::string_view name, uint64_t value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeFloat(std::string_view name, float value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeDouble(std::string_view name, double value)
{
    return writeString(name, NumberText(value).view());
}

bool DataSection::writeBool(std::string_view name, bool value)
{
    return writeString(name, boolText(value));
}

bool DataSection::appendString(std::string_view name, std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(name, value)) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    return xml->m_owner->appendText(node, name, value);
}

bool DataSection::appendBool(std::string_view name, bool value)
{
    return appendString(name, boolText(value));
}

std::string DataSection::asString(const std::string& defaultValue) const
{
    const ValueText text = ownValue(xmlSection());
    return text.exists() ? std::string(text.view()) : defaultValue;
}

std::string_view DataSection::valueView(std::string& scratch) const
{
    const xml_node node = XMLSection::Impl::nodeOf(xmlSection());
    return pointerOf(node) ? valueOf(node, scratch) : std::string_view();
}

std::string_view DataSection::nameView() const
{
    return nameOf(XMLSection::Impl::nodeOf(xmlSection()));
}

unsigned int DataSection::asUInt(unsigned int defaultValue) const
{
    return numberOrDefault(ownValue(xmlSection()), defaultValue);
}

int DataSection::asInt(int defaultValue) const
{
    return numberOrDefault(ownValue(xmlSection()), defaultValue);
}

bool DataSection::asBool(bool defaultValue) const
{
    return boolOrDefault(ownValue(xmlSection()), defaultValue);
}

bool DataSection::setString(std::string_view value)
{
    const XMLSection* xml = xmlSection();
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    if (!node || !acceptValue(node.name(), value)) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    return setText(node, value);
}

bool DataSection::setUInt(unsigned int value)
{
    return setString(NumberText(value).view());
}

bool DataSection::setBool(bool value)
{
    return setString(boolText(value));
}

void DataSection::copy(const DataSectionPtr& source, bool)
{
    const XMLSection* xml = xmlSection();
    const XMLSection* from = source ? source->xmlSection() : nullptr;
    xml_node target = XMLSection::Impl::nodeOf(xml);
    const xml_node original = XMLSection::Impl::nodeOf(from);
    if (!target || !original) return;
    XMLSection::Impl* owner = xml->m_owner;
    if (owner == from->m_owner && owner->isAncestorOrSelf(original, target)) return;
    if (owner != from->m_owner && owner->document->arena && target == owner->root &&
        largerThan(original, OWN_DOCUMENT_NODES) && owner->takeOwnDocument(const_cast<XMLSection&>(*xml)))
    {
        target = owner->root;
    }

    const XMLSection::Impl::WriteLock lock(owner);
    // The copies go in after the old content, which is removed last: the source may sit inside
    // this very section (a section made a copy of one of its own descendants).
    const xml_node lastOld = target.last_child();
    target.remove_attributes();
    XMLSection::Impl::copyContent(target, original);
    if (lastOld) owner->removeChildren(target, target.first_child(), lastOld, false);
    // The target's own text is old content too.
    if (hasOwnText(target)) target.text().set("", 0);
}

void* DataSection::directChildNode(const DataSection* parent, const DataSectionPtr& child)
{
    const XMLSection* owner = parent ? parent->xmlSection() : nullptr;
    const XMLSection* xml = child ? child->xmlSection() : nullptr;
    const xml_node node = XMLSection::Impl::nodeOf(xml);
    const xml_node parentNode = XMLSection::Impl::nodeOf(owner);
    if (!node || !parentNode || xml->m_owner != owner->m_owner || node.parent() != parentNode) return nullptr;
    return node.internal_object();
}

bool DataSection::removeSection(const DataSectionPtr& child)
{
    const XMLSection* xml = xmlSection();
    const xml_node node(static_cast<pugi::xml_node_struct*>(directChildNode(this, child)));
    if (!node) return false;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    xml->m_owner->removeChildren(node.parent(), node, node, false);
    return true;
}

bool DataSection::moveSection(const DataSectionPtr& child, const DataSectionPtr& before)
{
    const XMLSection* xml = xmlSection();
    const xml_node node(static_cast<pugi::xml_node_struct*>(directChildNode(this, child)));
    const xml_node next(before ? static_cast<pugi::xml_node_struct*>(directChildNode(this, before)) : nullptr);
    if (!node || (before && !next)) return false;
    if (node == next) return true;
    const XMLSection::Impl::WriteLock lock(xml->m_owner);
    // Relinking keeps the node itself, so every handle on it or below it stays on it.
    xml_node parent = node.parent();
    return next ? static_cast<bool>(parent.insert_move_before(node, next))
                : static_cast<bool>(parent.append_move(node));
}

uint64_t DataSection::changeStamp() const noexcept
{
    const XMLSection* xml = xmlSection();
    return xml ? xml->m_owner->changeStamp : 0;
}

std::string DataSection::TextPosition::suffix() const
{
    return line ? ":" + std::to_string(line) + ":" + std::to_string(column) : std::string();
}

DataSection::TextPosition DataSection::textPosition() const
{
    const XMLSection* xml = xmlSection();
    if (!xml) return {};
    Document& document = *xml->m_owner->document;
    if (!document.source) return {};
    // The parser knows the offset of an element whose tag still points into the parsed text.
    const ptrdiff_t offset = XMLSection::Impl::nodeOf(xml).offset_debug();
    if (offset < 0 || static_cast<size_t>(offset) >= document.sourceSize) return {};
    // Past the "<" that opens the element.
    return document.positionOf(static_cast<size_t>(offset) - (offset > 0 ? 1 : 0));
}

bool DataSection::writeToNativeFile(const std::string& path) const
{
    const XMLSection* xml = xmlSection();
    if (!xml) return FS::Utils::writeNativeFile(asBinary(), path);
    return FS::Utils::detail::writeThroughTemporary(path,
                                                    [xml](int fd)
                                                    {
                                                        FileWriter writer(fd);
                                                        if (const xml_node node = XMLSection::Impl::nodeOf(xml))
                                                        {
                                                            render(node, writer);
                                                        }
                                                        return writer.finish();
                                                    });
}

int DataSection::compare(const DataSectionPtr& other) const
{
    const xml_node mine = XMLSection::Impl::nodeOf(xmlSection());
    const xml_node theirs = XMLSection::Impl::nodeOf(other ? other->xmlSection() : nullptr);
    if (!mine || !theirs) return mine ? 1 : (theirs ? -1 : 0);
    return compareTrees(mine, theirs);
}

DataSection::iterator::iterator(const XMLSection* owner, void* node, bool hold) : m_owner(owner), m_node(node)
{
    if (hold && owner && owner->refCount() > 0) m_keepOwner = const_cast<XMLSection*>(owner);
}

const DataSectionPtr& DataSection::iterator::operator*() const
{
    auto* handle = static_cast<XMLSection*>(m_handle.get()); // the iterator makes XML sections only
    if (handle)
    {
        if (handle->m_node == m_node) return m_handle;
        if (handle->refCount() == 1)
        {
            // Nobody else holds it: the same handle, in the same tree, now on this child.
            handle->m_node = m_node;
            return m_handle;
        }
    }
    m_handle = XMLSection::Impl::handle(m_owner ? m_owner->m_owner : nullptr, nodeAt(m_node));
    return m_handle;
}

DataSection::iterator& DataSection::iterator::operator++()
{
    m_node = pointerOf(nextElement(nodeAt(m_node)));
    return *this;
}

DataSection::iterator DataSection::begin() const
{
    const XMLSection* xml = xmlSection();
    void* first = pointerOf(firstElement(XMLSection::Impl::nodeOf(xml)));
    // A section without children gives the end at once: nothing to hold for.
    return first ? iterator(xml, first, true) : iterator();
}

DataSection::iterator DataSection::beginHeld() const
{
    const XMLSection* xml = xmlSection();
    return iterator(xml, pointerOf(firstElement(XMLSection::Impl::nodeOf(xml))), false);
}

// ---- XMLSection -------------------------------------------------------------------------------

XMLSection::XMLSection(std::string_view name)
{
    m_isXml = true;
    m_owner = Impl::detached(name);
    m_node = m_owner->root.internal_object();
    m_owner->link(this);
}

DataSectionPtr XMLSection::createCopy(std::string_view name, const DataSectionPtr& source)
{
    const xml_node original = Impl::nodeOf(source ? source->xmlSection() : nullptr);
    // A large copy takes the path that gives the root a document of its own.
    if (!original || largerThan(original, OWN_DOCUMENT_NODES))
    {
        DataSectionPtr copy(new XMLSection(name));
        copy->copy(source, true);
        return copy;
    }
    return DataSectionPtr(new XMLSection(Impl::detached(name, original)));
}

DataSectionPtr XMLSection::createCopyOfChild(std::string_view name, const DataSection& parent, std::string_view tag)
{
    const XMLSection* xml = parent.xmlSection();
    const xml_node original = childWithTag(Impl::nodeOf(xml), tag);
    if (!original) return {};
    // A large copy needs the handle for the path that gives the root a document of its own.
    if (largerThan(original, OWN_DOCUMENT_NODES)) return createCopy(name, Impl::handle(xml->m_owner, original));
    return DataSectionPtr(new XMLSection(Impl::detached(name, original)));
}

XMLSection::XMLSection(Impl* owner) : m_owner(owner), m_node(owner->root.internal_object())
{
    m_isXml = true;
    m_owner->link(this);
}

XMLSection::XMLSection(Impl* owner, void* node) : m_owner(owner), m_node(node)
{
    m_isXml = true;
    m_owner->link(this);
}

XMLSection::~XMLSection()
{
    // The store lives as long as a handle of its tree does. A tree and its handles are used by one
    // thread at a time, so the handle count needs no atomic operations.
    m_owner->unlink(this);
    if (m_owner->handleCount == 0) delete m_owner;
}

void* XMLSection::operator new(size_t size)
{
    return size == sizeof(XMLSection) ? HandleBlocks::allocate() : ::operator new(size);
}

void XMLSection::operator delete(void* block, size_t size) noexcept
{
    if (size == sizeof(XMLSection))
    {
        HandleBlocks::release(block);
    }
    else
    {
        ::operator delete(block);
    }
}

DataSectionPtr XMLSection::createFromBinary(std::string_view name, const BinaryPtr& block, bool)
{
    if (!block) return {};
    return createFromText(name, block->view());
}

DataSectionPtr XMLSection::createFromText(std::string_view name, std::string_view text)
{
    detail::PreparedText prepared;
    if (!detail::prepareXmlText(text, prepared)) return {};
    return Impl::parse(name, prepared);
}

DataSectionPtr XMLSection::Impl::parse(std::string_view name, detail::PreparedText& prepared)
{
    auto document = makeSmart<Document>(false);
    const size_t size = prepared.size;
    document->source = prepared.buffer;
    document->sourceSize = size - 1; // without the terminator
    const pugi::xml_parse_result result = document->document.load_buffer_inplace_own(
        prepared.release(), size, prepared.hasCdata ? PARSE_OPTIONS_CDATA : PARSE_OPTIONS, pugi::encoding_utf8);
    if (result && prepared.hasCdata) dropLayoutWhiteSpace(document->document);
    return Impl::adopt(std::move(document), result, name);
}

std::string XMLSection::sectionName() const
{
    return Impl::nodeOf(this).name();
}

namespace
{
/// Where the last walks by position stopped, per thread: `for (i = 0; i < countChildren(); ++i)
/// openChild(i)` then costs O(1) per step instead of a walk from the first child each time. An
/// entry holds for one parent in one state of its tree (a change stamp is never reused), so a
/// change anywhere invalidates it. A few entries, so that nested loops keep theirs.
struct ChildCursor
{
    xml_node_struct* parent = nullptr;
    uint64_t stamp = 0;
    int index = -1; // of `child`; -1 when only the count is known
    xml_node_struct* child = nullptr;
    int count = -1;
};
constexpr size_t CHILD_CURSORS = 4;
struct ChildCursors
{
    std::array<ChildCursor, CHILD_CURSORS> entries;
    unsigned next = 0;

    ChildCursor& find(xml_node_struct* parent, uint64_t stamp)
    {
        for (ChildCursor& entry : entries)
        {
            if (entry.parent == parent && entry.stamp == stamp) return entry;
        }
        ChildCursor& entry = entries[next++ % CHILD_CURSORS];
        entry = ChildCursor{parent, stamp};
        return entry;
    }
};
constinit thread_local ChildCursors t_childCursors __attribute__((tls_model("initial-exec")));
} // namespace

int XMLSection::countChildren() const
{
    const xml_node node = Impl::nodeOf(this);
    if (!pointerOf(node)) return 0;
    ChildCursor& cursor = t_childCursors.find(pointerOf(node), m_owner->changeStamp);
    if (cursor.count < 0)
    {
        int count = 0;
        for (xml_node child = firstElement(node); pointerOf(child); child = nextElement(child)) ++count;
        cursor.count = count;
    }
    return cursor.count;
}

DataSectionPtr XMLSection::openChild(int index)
{
    const xml_node node = Impl::nodeOf(this);
    if (!node || index < 0) return {};
    ChildCursor& cursor = t_childCursors.find(node.internal_object(), m_owner->changeStamp);
    int at = 0;
    xml_node child;
    if (cursor.index >= 0 && cursor.index <= index)
    {
        at = cursor.index;
        child = xml_node(cursor.child);
    }
    else
    {
        child = firstElement(node);
    }
    for (; child && at < index; ++at) child = nextElement(child);
    if (child)
    {
        cursor.index = at;
        cursor.child = child.internal_object();
    }
    return Impl::handle(m_owner, child);
}

DataSectionPtr XMLSection::newSection(std::string_view tag, DataSectionCreator*)
{
    const xml_node node = Impl::nodeOf(this);
    if (!node) return {};
    const Impl::WriteLock lock(m_owner);
    return Impl::handle(m_owner, m_owner->appendChild(node, tag));
}

DataSectionPtr XMLSection::findChild(std::string_view tag, DataSectionCreator*) const
{
    return Impl::handle(m_owner, childWithTag(Impl::nodeOf(this), tag));
}

DataSectionPtr XMLSection::insertSection(const DataSectionPtr& child, const DataSectionPtr& before)
{
    xml_node node = Impl::nodeOf(this);
    const XMLSection* from = child ? child->xmlSection() : nullptr;
    const xml_node original = Impl::nodeOf(from);
    if (!node || !original) return {};
    // A section cannot take a copy of itself or of one of its ancestors as a child.
    if (from->m_owner == m_owner && m_owner->isAncestorOrSelf(original, node)) return {};
    const xml_node next = Impl::nodeOf(before ? before->xmlSection() : nullptr);
    const Impl::WriteLock lock(m_owner);
    // A `before` that is not a child of this section appends, as an empty one does.
    const xml_node copy =
        next && next.parent() == node ? node.insert_copy_before(original, next) : node.append_copy(original);
    return Impl::handle(m_owner, copy);
}

void XMLSection::delChild(std::string_view tag)
{
    const xml_node node = Impl::nodeOf(this);
    const xml_node child = childWithTag(node, tag);
    if (!child) return;
    const Impl::WriteLock lock(m_owner);
    m_owner->removeChildren(node, child, child, false);
}

void XMLSection::delChildren()
{
    const xml_node node = Impl::nodeOf(this);
    if (!firstElement(node)) return;
    const Impl::WriteLock lock(m_owner);
    m_owner->removeChildren(node, node.first_child(), node.last_child(), true);
}

BinaryPtr XMLSection::asBinary() const
{
    std::string text;
    if (const xml_node node = Impl::nodeOf(this))
    {
        render(node, text);
    }
    return BinaryPtr(new BinaryBlock(std::move(text), "XMLSection"));
}

} // namespace Tarn
