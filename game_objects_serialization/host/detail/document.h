#pragma once

// Internal to the host library: the pugi documents behind data-section trees, the per-thread
// arenas that small detached roots share, their tag templates, and the change stamps of trees.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/detail/xml_tree.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::detail
{

/// Roots made on one thread before it starts a fresh arena, so that an arena whose roots have all
/// gone releases its memory as a whole.
constexpr unsigned ROOTS_PER_ARENA = 4096;

/// A document gets tag templates (Document::tagTemplate) once this many children were appended to
/// it without one: a document written a little never pays for them.
constexpr unsigned TAG_TEMPLATES_AFTER = 64;
/// Tags with a template per document; further tags are written as they come.
constexpr size_t MAX_TAG_TEMPLATES = 32;

/// parse_embed_pcdata keeps an element's first text in the element itself instead of in a text
/// node of its own: a typical data file (mostly leaves holding one value) parses into about half
/// the nodes, which saves memory and time. An element's value is therefore its own text followed
/// by its text children (text written later goes into a child). parse_fragment keeps text outside
/// the root element as nodes, so that a document with such text can be refused rather than read
/// without it.
constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata | pugi::parse_fragment;
/// For text with CDATA sections: white space beside a CDATA section is character data, which the
/// parser keeps only when it keeps all white space; layout white space is dropped after the parse.
constexpr unsigned PARSE_OPTIONS_CDATA =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata | pugi::parse_fragment;

/// The stamps handed out by the calling thread: the next one, and the end of its block.
struct StampBlock
{
    uint64_t next = 0;
    uint64_t end = 0;
};
extern constinit thread_local StampBlock t_stamps __attribute__((tls_model("initial-exec")));

/// Takes the calling thread's next block of stamps.
void takeStampBlock() noexcept;

/// Stamps of tree states (see DataSection::changeStamp): unique in the process and never 0. Each
/// thread takes them in blocks from a shared counter, so that a change costs no atomic operation.
inline uint64_t nextChangeStamp() noexcept
{
    if (t_stamps.next == t_stamps.end) takeStampBlock();
    return t_stamps.next++;
}

/// The pugi document behind trees: a parsed text or file (one tree), or an arena shared by the
/// detached roots of one thread. An arena's roots may be used and released on other threads than
/// the one that made them, so every allocation or release of nodes in an arena holds `mutex`.
struct Document final : SafeReferenceCount
{
    explicit Document(bool isArena) : arena(isArena) {}

    const bool arena;
    std::mutex mutex;
    pugi::xml_document document;
    /// The text the document was parsed from, as the parser left it (owned by `document`); null
    /// for an arena.
    const char* source = nullptr;
    size_t sourceSize = 0;

    /// Line and column of a byte offset into `source`. The line starts are found on the first
    /// question, so a document nobody asks about costs nothing more.
    DataSection::TextPosition positionOf(size_t offset);

    /// An empty element tagged "root": a copy of it is a new detached root whose tag string is
    /// shared, not allocated.
    xml_node rootTemplate() { return templates().first_child(); }
    /// An element tagged "value" holding text of its own: pugixml gives an element text of its own
    /// only when parsing (parse_embed_pcdata) or copying, so a written child with a value starts as
    /// a copy of this one, one node where a text child would make two.
    xml_node textTemplate() { return templates().last_child(); }

    /// An element tagged `tag` to copy for a new child: with the text "-" of its own (`withText`),
    /// or empty. A copy shares the template's tag, as copies share text parsed into their document,
    /// where a tag written into a node is allocated and copied; and the tag of a template is known
    /// to be valid. Null when there is none: the first TAG_TEMPLATES_AFTER calls, tags that are not
    /// valid XML names and tags beyond the first MAX_TAG_TEMPLATES get none. The caller holds the
    /// write lock.
    xml_node tagTemplate(std::string_view tag, bool withText)
    {
        const uint64_t key = tagKey(tag);
        size_t slot = slotOf(key);
        for (; m_tagSlots[slot] != 0; slot = (slot + 1) % m_tagSlots.size())
        {
            const TagTemplate& entry = m_tagTemplates[m_tagSlots[slot] - 1];
            if (entry.key == key && sameTail(entry.tag, tag)) return withText ? entry.withText : entry.empty;
        }
        if (m_appendsWithoutTemplate < TAG_TEMPLATES_AFTER)
        {
            ++m_appendsWithoutTemplate;
            return {};
        }
        return makeTagTemplate(tag, withText, key, slot);
    }

private:
    /// One line start in LINES_PER_MARK is kept, that of line 1 + LINES_PER_MARK * index: a
    /// position is counted on from the mark before it. A table of every line start took eight bytes
    /// a line, as much as the text itself on files of one short element per line.
    static constexpr size_t LINES_PER_MARK = 16;
    std::once_flag m_linesFound;
    std::vector<size_t> m_lineMarks;

    /// Parses the templates of `tag` (free `slot` of `key`), when the tag may have them.
    __attribute__((noinline)) xml_node makeTagTemplate(std::string_view tag, bool withText, uint64_t key, size_t slot);

    struct TagTemplate
    {
        uint64_t key;
        /// The template's own tag text: it lives as long as the document.
        std::string_view tag;
        xml_node withText;
        xml_node empty;
    };

    /// The length (up to 255) and the first KEY_CHARS characters: equal keys mean equal tags up to
    /// that length, so a lookup compares only the rest of longer tags.
    static constexpr size_t KEY_CHARS = 7;
    static uint64_t tagKey(std::string_view tag)
    {
        uint64_t key = std::min<size_t>(tag.size(), 255);
        for (size_t i = 0; i < KEY_CHARS && i < tag.size(); ++i)
        {
            key |= uint64_t(static_cast<unsigned char>(tag[i])) << (8 * (i + 1));
        }
        return key;
    }
    /// Whether two tags with equal keys are equal: their characters after the first KEY_CHARS.
    static bool sameTail(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size()) return false;
        for (size_t i = KEY_CHARS; i < a.size(); ++i)
        {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    static size_t slotOf(uint64_t key)
    {
        static_assert(2 * MAX_TAG_TEMPLATES == 64, "the slot is the top 6 bits of the hash");
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
    }

    /// The templates, parsed on first need into a top-level node of the document beside the trees.
    /// The caller holds the write lock.
    xml_node templates()
    {
        if (!m_templates)
        {
            static constexpr std::string_view TEMPLATES = "<root/><value>-</value>";
            m_templates = document.append_child(pugi::node_element);
            if (m_templates && !m_templates.append_buffer(TEMPLATES.data(), TEMPLATES.size(),
                                                          pugi::parse_default | pugi::parse_embed_pcdata))
            {
                document.remove_child(m_templates);
                m_templates = xml_node();
            }
        }
        return m_templates;
    }

    xml_node m_templates;
    std::vector<TagTemplate> m_tagTemplates;
    /// Open addressing by tagKey: 1 + the index of a template in m_tagTemplates, 0 for a free slot.
    /// Twice the templates' number, so a free slot always ends a probe.
    std::array<uint8_t, 2 * MAX_TAG_TEMPLATES> m_tagSlots{};
    xml_node m_tagTemplateHolder;
    unsigned m_appendsWithoutTemplate = 0;
};

/// The store of the calling thread's DetachedRootBlock::MakeScope: new detached roots come from it;
/// null outside one.
extern constinit thread_local Document* t_rootBlock __attribute__((tls_model("initial-exec")));
/// The store of the calling thread's DetachedRootBlock::ReleaseScope: its roots released meanwhile
/// leave their nodes to it; null outside one.
extern constinit thread_local Document* t_releasingBlock __attribute__((tls_model("initial-exec")));

/// The arena of the calling thread, for a new detached root: the block of a MakeScope, else the
/// thread's own, a fresh one every ROOTS_PER_ARENA roots.
SmartPointer<Document> currentArena();

} // namespace Tarn::detail
