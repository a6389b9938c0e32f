/*
 * Implements Document's out-of-line parts and the per-thread state behind detached roots. Stamp
 * blocks let `nextChangeStamp` count within a thread, with only one atomic add per block.
 * `positionOf` maps a source offset to a line and column using sparse line marks.
 * `makeTagTemplate` parses a tag's template pair into the document. `currentArena` chooses where a
 * new detached root lives.
 */
#include "game_objects_serialization/host/detail/document.h"

#include <algorithm>
#include <cstring>

namespace Tarn::detail
{

constinit thread_local StampBlock t_stamps __attribute__((tls_model("initial-exec")));

void takeStampBlock() noexcept
{
    // Each block holds 65536 stamps. Adding 1 to the count skips block 0, so no stamp is 0: the
    // first taker gets 65536 to 131071, the second 131072 to 196607.
    constexpr uint64_t STAMPS_PER_BLOCK = uint64_t(1) << 16;
    static std::atomic<uint64_t> blocksTaken{0};
    t_stamps.next = (blocksTaken.fetch_add(1, std::memory_order_relaxed) + 1) * STAMPS_PER_BLOCK;
    t_stamps.end = t_stamps.next + STAMPS_PER_BLOCK;
}

DataSection::TextPosition Document::positionOf(size_t offset)
{
    // The marks are built once, even when several threads ask at the same time.
    std::call_once(
        m_linesFound,
        [this]
        {
            m_lineMarks.push_back(0);
            size_t line = 1;
            for (const char* p = source;
                 (p = static_cast<const char*>(std::memchr(p, '\n', sourceSize - static_cast<size_t>(p - source))));)
            {
                ++p;
                if (++line % LINES_PER_MARK == 1)
                {
                    m_lineMarks.push_back(static_cast<size_t>(p - source));
                }
            }
        });
    // The last mark at or before the offset, then the line starts between it and the offset.
    const size_t mark =
        static_cast<size_t>(std::upper_bound(m_lineMarks.begin(), m_lineMarks.end(), offset) - m_lineMarks.begin()) - 1;
    size_t line = 1 + mark * LINES_PER_MARK;
    size_t start = m_lineMarks[mark];
    for (const char* p = source + start; (p = static_cast<const char*>(std::memchr(p, '\n', offset - start)));)
    {
        start = static_cast<size_t>(++p - source);
        ++line;
    }
    // The column is 1-based: an offset at a line's first byte gives column 1.
    return {line, offset - start + 1};
}

xml_node Document::makeTagTemplate(std::string_view tag, bool withText, uint64_t key, size_t slot)
{
    // Null lets the caller write the tag as it comes.
    if (m_tagTemplates.size() >= MAX_TAG_TEMPLATES || !isValidTag(tag)) return {};
    // Both forms in one parse: "<tag>-</tag><tag/>".
    std::string text;
    text.reserve(tag.size() * 3 + 12);
    // Tag "hp" gives "<hp>-</hp><hp/>".
    text.append("<").append(tag).append(">-</").append(tag).append("><").append(tag).append("/>");
    if (!m_tagTemplateHolder) m_tagTemplateHolder = document.append_child(pugi::node_element);
    // The last child before the parse, so the new pair begins right after it.
    const xml_node previous = m_tagTemplateHolder.last_child();
    if (!m_tagTemplateHolder ||
        !m_tagTemplateHolder.append_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_embed_pcdata))
    {
        return {};
    }
    const xml_node textForm = previous ? previous.next_sibling() : m_tagTemplateHolder.first_child();
    const xml_node emptyForm = textForm.next_sibling();
    if (!textForm || !emptyForm) return {};
    m_tagTemplates.reserve(MAX_TAG_TEMPLATES);
    m_tagTemplates.push_back({key, std::string_view(textForm.name()), textForm, emptyForm});
    // The slot stores the index plus 1, since 0 marks a free slot.
    m_tagSlots[slot] = static_cast<uint8_t>(m_tagTemplates.size());
    return withText ? textForm : emptyForm;
}

constinit thread_local Document* t_rootBlock __attribute__((tls_model("initial-exec"))) = nullptr;
constinit thread_local Document* t_releasingBlock __attribute__((tls_model("initial-exec"))) = nullptr;

SmartPointer<Document> currentArena()
{
    // A MakeScope's block wins and does not count toward rootsMade.
    if (t_rootBlock) return SmartPointer<Document>(t_rootBlock);
    // initial-exec, as for the block cache: every detached root asks for its thread's arena.
    thread_local SmartPointer<Document> arena __attribute__((tls_model("initial-exec")));
    thread_local unsigned rootsMade __attribute__((tls_model("initial-exec"))) = 0;
    // After 4096 roots, or on first use, the thread moves on to a fresh arena.
    if (!arena || rootsMade >= ROOTS_PER_ARENA)
    {
        arena = makeSmart<Document>(true);
        rootsMade = 0;
    }
    ++rootsMade;
    return arena;
}

} // namespace Tarn::detail
