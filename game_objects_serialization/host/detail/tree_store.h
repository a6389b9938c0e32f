#pragma once

// Internal to the host library: the store of one data-section tree (XMLSection::Impl), with the
// list of the tree's live handles and the parking of removed subtrees that a handle still points
// into. The members that every read or write of a section runs through are inline.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/detail/document.h"
#include "game_objects_serialization/host/detail/handle_blocks.h"
#include "game_objects_serialization/host/detail/value_text.h"
#include "game_objects_serialization/host/detail/xml_text.h"
#include "game_objects_serialization/host/detail/xml_tree.h"

namespace Tarn
{

namespace detail
{

/// Up to this many live handles, a removal checks at once which removed subtrees a handle still
/// points into and frees the rest; with more, removed subtrees are parked and swept in batches.
constexpr size_t IMMEDIATE_SWEEP_HANDLES = 32;

/// Subtrees up to this depth are freed by pugixml's recursive release (a few dozen bytes of stack
/// per level); deeper ones node by node.
constexpr unsigned RECURSIVE_FREE_DEPTH = 1000;

/// A copy of more nodes than this into a detached root gives the root a document of its own.
constexpr size_t OWN_DOCUMENT_NODES = 1024;

/// A small set of nodes; its inline room covers the immediate-sweep case without allocating.
class NodeSet
{
public:
    void add(xml_node_struct* node)
    {
        if (m_heap.empty() && m_size < m_inline.size())
        {
            m_inline[m_size++] = node;
            return;
        }
        if (m_heap.empty()) m_heap.assign(m_inline.begin(), m_inline.begin() + m_size);
        m_heap.push_back(node);
        ++m_size;
    }
    void seal() { std::sort(begin(), end()); }
    bool contains(xml_node_struct* node) const { return std::binary_search(begin(), end(), node); }

private:
    xml_node_struct* const* begin() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    xml_node_struct* const* end() const { return begin() + m_size; }
    xml_node_struct** begin() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    xml_node_struct** end() { return begin() + m_size; }

    std::array<xml_node_struct*, IMMEDIATE_SWEEP_HANDLES> m_inline{};
    std::vector<xml_node_struct*> m_heap;
    size_t m_size = 0;
};

} // namespace detail

/// The store of one tree: its document (or its place in an arena), the hidden node that parks
/// removed subtrees still in use, and the list of the tree's live handles.
///
/// A tree and its handles are used by one thread at a time. Only arena trees take a lock, and only
/// around changes, because their nodes come from an allocator that other threads' roots share.
struct XMLSection::Impl final
{
    using xml_node = pugi::xml_node;
    using xml_node_struct = pugi::xml_node_struct;
    using Document = detail::Document;
    using NodeSet = detail::NodeSet;

    SmartPointer<Document> document;
    xml_node root;
    /// A top-level node beside the root, made on first need. Removed subtrees that a live handle
    /// points into wait here until a later sweep finds them unused, or until the store goes.
    xml_node limbo;
    XMLSection* handles = nullptr;
    uint32_t handleCount = 0;
    uint32_t parkedSinceSweep = 0;
    /// Drawn anew by every change (every change takes the WriteLock).
    uint64_t changeStamp = detail::nextChangeStamp();

    static void* operator new(size_t) { return detail::HandleBlocks::allocate(); }
    static void operator delete(void* block) noexcept { detail::HandleBlocks::release(block); }

    ~Impl();

    /// Holds the arena's lock, when the tree has one, while a change allocates or frees nodes, and
    /// gives the tree a new change stamp: every change of a tree goes through one.
    class WriteLock
    {
    public:
        explicit WriteLock(Impl* owner) : m_mutex(owner && owner->document->arena ? &owner->document->mutex : nullptr)
        {
            if (owner) owner->changeStamp = detail::nextChangeStamp();
            if (m_mutex) m_mutex->lock();
        }
        ~WriteLock()
        {
            if (m_mutex) m_mutex->unlock();
        }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        std::mutex* m_mutex;
    };

    /// A detached root tagged `name` holding a copy of `content`'s own content (copyContent), made
    /// under one hold of the arena's lock; an empty root for a null `content`.
    static Impl* detached(std::string_view name, xml_node content = {});

    /// Appends to `target` a deep copy of what `original` holds: its attributes, its own text (as
    /// the first text child, ahead of the copied children) and its element and text children.
    /// The caller holds the WriteLock.
    ///
    /// Every stored value is copied through here, so the source's links and kinds are read from
    /// its record (xml_tree.h) rather than through a call into pugixml each.
    static void copyContent(xml_node target, xml_node original)
    {
        if (detail::hasAttributes(original))
        {
            for (const pugi::xml_attribute attribute : original.attributes()) target.append_copy(attribute);
        }
        if (detail::hasOwnText(original))
        {
            target.append_child(pugi::node_pcdata).set_value(detail::ownTextOf(original));
        }
        for (xml_node child = detail::firstChildOf(original); detail::pointerOf(child);
             child = detail::nextSiblingOf(child))
        {
            if (detail::isElement(child) || detail::isText(child)) target.append_copy(child);
        }
    }

    /// Parses prepared text (its buffer goes to the parser) into a tree whose root is named `name`
    /// (XMLSection::createFromText).
    static DataSectionPtr parse(std::string_view name, detail::PreparedText& prepared);

    /// Takes a parsed document whose one root element becomes the tree; renamed when `name` is given.
    static DataSectionPtr adopt(SmartPointer<Document> document, const pugi::xml_parse_result& result,
                                std::string_view name);

    /// Appends a child tagged `tag` holding `value`: a copy of a tag template or of the text
    /// template, so the text is the element's own and no text node is made. False, with nothing
    /// appended, for a tag that is not a valid XML name. The caller holds the WriteLock.
    bool appendText(xml_node parent, std::string_view tag, std::string_view value)
    {
        if (const xml_node tagged = document->tagTemplate(tag, !value.empty()))
        {
            const xml_node child = parent.append_copy(tagged);
            if (!child) return false;
            if (value.empty() || child.text().set(value.data(), value.size())) return true;
            parent.remove_child(child);
            return false;
        }
        if (!detail::isValidTag(tag)) return false;
        const xml_node proto = value.empty() ? xml_node() : document->textTemplate();
        if (!proto)
        {
            const xml_node child = detail::appendElement(parent, tag);
            return child && detail::setText(child, value);
        }
        const xml_node child = parent.append_copy(proto);
        if (!child) return false;
        if ((std::string_view(proto.name()) == tag || detail::setName(child, tag)) &&
            child.text().set(value.data(), value.size()))
        {
            return true;
        }
        parent.remove_child(child);
        return false;
    }

    /// Appends an empty child tagged `tag` (a copy of its tag template, when it has one); null for
    /// a tag that is not a valid XML name. The caller holds the WriteLock.
    xml_node appendChild(xml_node parent, std::string_view tag)
    {
        if (const xml_node tagged = document->tagTemplate(tag, false)) return parent.append_copy(tagged);
        return detail::isValidTag(tag) ? detail::appendElement(parent, tag) : xml_node();
    }

    static DataSectionPtr handle(Impl* owner, xml_node node)
    {
        if (!owner || !detail::pointerOf(node)) return {};
        return DataSectionPtr(new XMLSection(owner, detail::pointerOf(node)));
    }

    static xml_node nodeOf(const XMLSection* section)
    {
        return detail::nodeAt(section ? section->m_node : nullptr);
    }

    void link(XMLSection* section) noexcept
    {
        section->m_nextHandle = handles;
        if (handles) handles->m_prevHandle = section;
        handles = section;
        ++handleCount;
    }

    void unlink(XMLSection* section) noexcept
    {
        if (section->m_prevHandle)
        {
            section->m_prevHandle->m_nextHandle = section->m_nextHandle;
        }
        else
        {
            handles = section->m_nextHandle;
        }
        if (section->m_nextHandle) section->m_nextHandle->m_prevHandle = section->m_prevHandle;
        --handleCount;
    }

    bool isTopLevel(xml_node node) const { return node == root || node == limbo; }

    /// The child of `ancestor` on the way up from `node`, or null when `ancestor` is not above it.
    /// Never climbs past the tree's own top-level nodes (in an arena, the rest belongs to others).
    xml_node branchBelow(xml_node node, xml_node ancestor) const
    {
        while (node && !isTopLevel(node))
        {
            const xml_node parent = node.parent();
            if (parent == ancestor) return node;
            node = parent;
        }
        return {};
    }

    bool isAncestorOrSelf(xml_node ancestor, xml_node node) const
    {
        for (; node; node = node.parent())
        {
            if (node == ancestor) return true;
            if (isTopLevel(node)) break;
        }
        return false;
    }

    /// The children of `ancestor` that a live handle points into (or at).
    void collectUsedBranches(xml_node ancestor, NodeSet& used) const;

    /// Frees a subtree. pugixml releases a node's children recursively, which a deep tree would
    /// turn into a stack overflow, so a subtree deeper than RECURSIVE_FREE_DEPTH goes leaf by leaf
    /// (at several times the cost per node).
    static void freeSubtree(xml_node top);

    /// Moves a detached root that is the only handle of its tree from the shared arena into a
    /// document of its own, dropping its content: a large copy going into it is then released as a
    /// whole, not node by node among other roots' nodes. False, with nothing changed, when the
    /// tree is not such a root.
    bool takeOwnDocument(XMLSection& rootHandle);

    bool park(xml_node node);

    /// Frees the parked subtrees that no live handle points into any more.
    void sweepLimbo();

    /// Removes the children of `parent` from `first` through `last`; with `elementsOnly`, the text
    /// children of that run stay. Removed elements that a live handle points into are parked, the
    /// rest freed. The caller holds the WriteLock.
    void removeChildren(xml_node parent, xml_node first, xml_node last, bool elementsOnly);
};

static_assert(sizeof(XMLSection::Impl) <= detail::HandleBlocks::BLOCK_SIZE, "a store fits a pool block");
static_assert(sizeof(XMLSection) <= detail::HandleBlocks::BLOCK_SIZE, "a handle fits a pool block");

} // namespace Tarn
