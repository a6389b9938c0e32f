#include "game_objects_serialization/host/detail/tree_store.h"

#include <utility>

namespace Tarn
{

using namespace detail;

XMLSection::Impl::~Impl()
{
    // A document of the tree's own goes as a whole with the last reference; so do the nodes of a
    // root of a block being released together.
    if (document->arena && document.get() != detail::t_releasingBlock)
    {
        const std::lock_guard<std::mutex> lock(document->mutex);
        if (root) freeSubtree(root);
        if (limbo) freeSubtree(limbo);
    }
}

XMLSection::Impl* XMLSection::Impl::detached(std::string_view name, xml_node content)
{
    auto* impl = new Impl;
    impl->document = currentArena();
    const std::lock_guard<std::mutex> lock(impl->document->mutex);
    pugi::xml_document& arena = impl->document->document;
    if (name == ROOT_SECTION_TAG)
    {
        impl->root = arena.append_copy(impl->document->rootTemplate());
    }
    if (!impl->root)
    {
        impl->root = arena.append_child(pugi::node_element);
        if (impl->root) setName(impl->root, name);
    }
    if (impl->root && content) copyContent(impl->root, content);
    return impl;
}

DataSectionPtr XMLSection::Impl::adopt(SmartPointer<Document> document, const pugi::xml_parse_result& result,
                                       std::string_view name)
{
    if (!result) return {};
    const xml_node root = document->document.document_element();
    // More than one root element, or text outside it, is not well-formed XML; reading only the
    // root would drop data.
    if (!root || nextElement(root) || textFrom(document->document.first_child())) return {};
    if (!name.empty() && !setName(root, name)) return {};
    auto* impl = new Impl;
    impl->document = std::move(document);
    impl->root = root;
    return handle(impl, root);
}

void XMLSection::Impl::collectUsedBranches(xml_node ancestor, NodeSet& used) const
{
    for (const XMLSection* h = handles; h; h = h->m_nextHandle)
    {
        if (const xml_node branch = branchBelow(nodeOf(h), ancestor)) used.add(branch.internal_object());
    }
    used.seal();
}

void XMLSection::Impl::freeSubtree(xml_node top)
{
    if (!deeperThan(top, RECURSIVE_FREE_DEPTH))
    {
        top.parent().remove_child(top);
        return;
    }
    xml_node node = top;
    for (;;)
    {
        while (const xml_node child = node.first_child()) node = child;
        if (node == top) break;
        xml_node parent = node.parent();
        parent.remove_child(node);
        node = parent;
    }
    top.parent().remove_child(top);
}

bool XMLSection::Impl::takeOwnDocument(XMLSection& rootHandle)
{
    if (!document->arena || handleCount != 1 || handles != &rootHandle || limbo ||
        rootHandle.m_node != root.internal_object())
    {
        return false;
    }
    auto own = makeSmart<Document>(false);
    const xml_node ownRoot = own->document.append_child(pugi::node_element);
    if (!ownRoot || !setName(ownRoot, root.name())) return false;
    {
        const std::lock_guard<std::mutex> lock(document->mutex);
        freeSubtree(root);
    }
    document = std::move(own);
    root = ownRoot;
    rootHandle.m_node = ownRoot.internal_object();
    return true;
}

bool XMLSection::Impl::park(xml_node node)
{
    if (!limbo) limbo = root.parent().append_child(pugi::node_element);
    return limbo && limbo.append_move(node);
}

void XMLSection::Impl::sweepLimbo()
{
    parkedSinceSweep = 0;
    if (!limbo || !limbo.first_child()) return;
    NodeSet used;
    collectUsedBranches(limbo, used);
    for (xml_node child = limbo.first_child(); child;)
    {
        const xml_node next = child.next_sibling();
        if (!used.contains(child.internal_object())) freeSubtree(child);
        child = next;
    }
}

void XMLSection::Impl::removeChildren(xml_node parent, xml_node first, xml_node last, bool elementsOnly)
{
    // With few handles, checking them all is cheap; with many (a big document whose items each
    // hold a section), parking everything and sweeping once per handleCount parked subtrees
    // keeps a removal at a constant cost on average.
    const bool deferred = handleCount > IMMEDIATE_SWEEP_HANDLES;
    NodeSet used;
    if (!deferred) collectUsedBranches(parent, used);
    for (xml_node child = first; child;)
    {
        const xml_node next = child == last ? xml_node() : child.next_sibling();
        if (isElement(child))
        {
            if (!deferred && !used.contains(child.internal_object()))
            {
                freeSubtree(child);
            }
            else if (park(child))
            {
                ++parkedSinceSweep;
            }
            // A subtree that may be in use and cannot be parked (out of memory) stays where it
            // is: a removal that did not happen is better than a dangling handle.
        }
        else if (!elementsOnly)
        {
            parent.remove_child(child);
        }
        child = next;
    }
    if (!deferred || parkedSinceSweep >= handleCount) sweepLimbo();
}

} // namespace Tarn
