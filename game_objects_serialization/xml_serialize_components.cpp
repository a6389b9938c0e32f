#include "game_objects_serialization/xml_serialize_components.h"

#include <optional>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/detail/xml_serialize_components_items.h"
#include "game_objects_serialization/host/binary_block.h"
#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/xml_serialize_components_tags.h"

namespace SerializeXML
{

using Tarn::DataSection;
using Tarn::SmartPointer;

const std::string CATALOGUE_FILE_NAME = "kiln_components.xml";

namespace
{

constexpr const char* SOURCE_FILE = "game_objects_serialization/xml_serialize_components";
using namespace CatalogueTags;

/// A catalogue is one large tree written and released as a whole: it gets a document of its own
/// rather than a place among the thread's small detached roots, so its writes take no lock and its
/// release frees the document at once instead of node by node.
SmartPointer<DataSection> newCatalogueRoot()
{
    return Tarn::XMLSection::createFromText(COMPONENTS_TAG, "<components/>");
}

/// A relative path is appended to the working directory as the two texts stand (the directory
/// ends with a separator).
std::string resolvePath(Tarn::BasicStringRef path)
{
    std::string text(path);
    return Tarn::FS::Utils::isAbsolute(text) ? text : Tarn::FS::Utils::getCurrentDirectory() + text;
}

/// What createDescriptor(name) gives for the name of the record at `index`: the descriptor of the
/// first record with that name, found by comparing names directly (a lookup by name calls a
/// predicate per record, for every record of a catalogue).
SmartPointer<Tarn::IComponentDescriptor> createDescriptorByName(const Tarn::ComponentLibrary& library, size_t index)
{
    const std::vector<Tarn::ComponentRecord>& records = library.components();
    const std::string& name = records[index].serializeName;
    size_t first = 0;
    while (records[first].serializeName != name)
    {
        ++first;
    }
    return library.createDescriptor(first);
}

/// Writes the header values of the registry record at `index` (a copy of it is `record`) and, when
/// the registry can make a descriptor for it, the record's configuration, members and events into
/// `section`.
void describeComponent(const Tarn::ComponentRecord& record, Tarn::IComponentDescriptor* descriptor,
                       const SmartPointer<DataSection>& section)
{
    // A record the registry cannot make a descriptor for (no factory, or a failing one; the
    // registry reports it) is still listed with its header values.
    // The section is new: its children are appended, not looked up first.
    section->appendString(NAME_TAG, record.name);
    section->appendString(SERIALIZE_NAME_TAG, record.serializeName);
    section->appendBool(VISIBLE_FOR_USER_TAG, record.visibleForUser);
    if (!descriptor)
    {
        return;
    }
    VseComponentItem::Impl entry(section, VseComponentItem::Impl::NewSection());
    describeEntry(entry, *descriptor);
}

/// Appends to `text` the "component" element that describeComponent writes into a new child of
/// the catalogue's root, as that root renders it. False (and what was appended is the caller's to
/// drop) when the text would differ from the tree's.
bool writeComponentText(const Tarn::ComponentRecord& record, Tarn::IComponentDescriptor* descriptor, std::string& text)
{
    // The component lies one level below the root, its groups two.
    Tarn::SectionTextWriter writer(text, 1);
    writer.open(COMPONENT_TAG);
    writer.leaf(NAME_TAG, record.name);
    writer.leaf(SERIALIZE_NAME_TAG, record.serializeName);
    writer.leaf(VISIBLE_FOR_USER_TAG, record.visibleForUser ? "true" : "false");
    const bool faithful = !descriptor || writeEntryText(writer, 2, *descriptor);
    writer.close();
    return faithful && writer.complete();
}

} // namespace

// ---- VseComponentItem ---------------------------------------------------------------------------

VseComponentItem::VseComponentItem() noexcept = default;

VseComponentItem::VseComponentItem(const SmartPointer<DataSection>& section) : m_impl(std::make_unique<Impl>(section))
{
}

VseComponentItem::VseComponentItem(VseComponentItem&& other) noexcept = default;

VseComponentItem& VseComponentItem::operator=(VseComponentItem&& other) noexcept
{
    if (this != &other)
    {
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

VseComponentItem::~VseComponentItem() = default;

std::string VseComponentItem::getName() const
{
    const SmartPointer<DataSection> section = m_impl ? m_impl->getRawData() : nullptr;
    return section ? section->readString(NAME_TAG) : std::string();
}

std::string VseComponentItem::getSerializeName() const
{
    const SmartPointer<DataSection> section = m_impl ? m_impl->getRawData() : nullptr;
    return section ? section->readString(SERIALIZE_NAME_TAG) : std::string();
}

bool VseComponentItem::getVisibleForUser() const
{
    if (!m_impl)
    {
        return true;
    }
    const SmartPointer<DataSection> section = m_impl->getRawData();
    return section && section->readBool(VISIBLE_FOR_USER_TAG, false);
}

namespace
{

void visitItems(const VseComponentItem::Impl::Items& items,
                const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor)
{
    if (!visitor)
    {
        return;
    }
    for (const std::unique_ptr<Tarn::Kiln::PropertyItem>& item : items)
    {
        visitor(item.get());
    }
}

} // namespace

void VseComponentItem::visitComponentConfig(std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const
{
    visitComponentConfig(static_cast<const std::function<void(Tarn::Kiln::PropertyItem*)>&>(visitor));
}

void VseComponentItem::visitComponentConfig(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const
{
    if (m_impl)
    {
        visitItems(m_impl->config(), visitor);
    }
}

void VseComponentItem::visitComponentProps(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const
{
    if (m_impl)
    {
        visitItems(m_impl->props(), visitor);
    }
}

void VseComponentItem::visitComponentEvents(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const
{
    if (m_impl)
    {
        visitItems(m_impl->events(), visitor);
    }
}

void VseComponentItem::visitComponentMethods(const std::function<void(Tarn::Kiln::PropertyItem*)>& visitor) const
{
    if (m_impl)
    {
        visitItems(m_impl->methods(), visitor);
    }
}

// ---- ComponentSerializer ------------------------------------------------------------------------

struct ComponentSerializer::Impl
{
    /// The whole catalogue as its tree renders it, from the text of the root's children.
    std::string catalogueText() const
    {
        std::string text;
        Tarn::SectionTextWriter writer(text);
        writer.open(COMPONENTS_TAG);
        writer.insert(m_componentsText);
        writer.close();
        return text;
    }

    /// Turns a catalogue held as text into its tree; the components in it are built and not read
    /// yet. Nothing for a catalogue held as a tree.
    void makeTree()
    {
        if (!m_asText)
        {
            return;
        }
        m_asText = false;
        m_root = Tarn::XMLSection::createFromText(COMPONENTS_TAG, catalogueText());
        m_componentsText = std::string();
        if (!m_root)
        {
            return;
        }
        for (DataSection::iterator it = m_root->begin(), end = m_root->end(); it != end; ++it)
        {
            m_builtComponents.push_back(*it);
        }
    }

    /// Whether there is a catalogue, as a tree or as text.
    bool hasCatalogue() const { return m_asText || m_root; }

    /// Makes the entries of the components built but not read yet, in order. A built component's
    /// section is not changed after it is built, so reading it now gives what reading it right
    /// after building gave; a catalogue that is only written is never read back.
    void readBuiltComponents()
    {
        m_componentItems.reserve(m_componentItems.size() + m_builtComponents.size());
        for (const SmartPointer<DataSection>& section : m_builtComponents)
        {
            m_componentItems.emplace_back(section);
        }
        m_builtComponents.clear();
    }

    // Destroyed in reverse order: the tree references go before the entries.
    std::vector<VseComponentItem> m_componentItems;
    /// Components built by serializeComponents whose entries are still to be read, after those
    /// of m_componentItems.
    std::vector<SmartPointer<DataSection>> m_builtComponents;
    /// A new catalogue is held as text until something needs its tree (its entries, or components
    /// added to a tree read from a file): a catalogue that is only written never builds one. Its
    /// text is what the tree renders, and the tree parsed from the text is the tree built. While
    /// m_asText holds, m_root is null and m_componentsText holds the root's children.
    bool m_asText = true;
    std::string m_componentsText;
    SmartPointer<DataSection> m_root;
};

ComponentSerializer::ComponentSerializer() : m_impl(std::make_unique<Impl>()) {}

ComponentSerializer::ComponentSerializer(ComponentSerializer&& other) noexcept = default;

ComponentSerializer& ComponentSerializer::operator=(ComponentSerializer&& other) noexcept
{
    if (this != &other)
    {
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

ComponentSerializer::~ComponentSerializer() = default;

bool ComponentSerializer::serializeComponents()
{
    if (!m_impl)
    {
        return false;
    }
    // After a failed read there is no tree to add to: start a new catalogue.
    if (!m_impl->hasCatalogue())
    {
        m_impl->m_asText = true;
    }
    const Tarn::ComponentLibrary& library = Tarn::ComponentLibrary::instance();
    // Indexes, not iterators: a descriptor factory may register types while the catalogue is built.
    for (size_t index = 0; index < library.componentsCount(); ++index)
    {
        // A copy: the record must outlive anything the factory does to the registry.
        const Tarn::ComponentRecord record = library.components()[index];
        if (!record.listedInCatalogue || record.excludedFromCatalogue)
        {
            continue;
        }
        // Made once, whichever way the component is written: the factory may report.
        const SmartPointer<Tarn::IComponentDescriptor> descriptor = createDescriptorByName(library, index);
        std::optional<Tarn::RefusalsAlreadyTold> told;
        if (m_impl->m_asText)
        {
            std::string& text = m_impl->m_componentsText;
            const size_t before = text.size();
            if (writeComponentText(record, descriptor.get(), text))
            {
                continue;
            }
            // Described again through the tree, which the text cannot render alike; the text has
            // told of the values it left out, and the tree leaves out the same ones.
            text.resize(before);
            told.emplace();
            m_impl->makeTree();
            if (!m_impl->m_root)
            {
                m_impl->m_root = newCatalogueRoot();
            }
        }
        const SmartPointer<DataSection> section = m_impl->m_root->newSection(COMPONENT_TAG);
        if (!section)
        {
            continue;
        }
        describeComponent(record, descriptor.get(), section);
        // Its entry is read back from the section (so the list always mirrors the tree) when the
        // entries are first asked for.
        m_impl->m_builtComponents.push_back(section);
    }
    return true;
}

bool ComponentSerializer::deSerializeComponents()
{
    if (!m_impl || !m_impl->hasCatalogue())
    {
        return false;
    }
    m_impl->makeTree();
    if (!m_impl->m_root)
    {
        return false;
    }
    m_impl->readBuiltComponents();
    for (DataSection::iterator it = m_impl->m_root->begin(), end = m_impl->m_root->end(); it != end; ++it)
    {
        m_impl->m_componentItems.emplace_back(*it);
    }
    return true;
}

bool ComponentSerializer::readFromFile(Tarn::BasicStringRef path) const
{
    if (!m_impl)
    {
        return false;
    }
    const std::string fullPath = resolvePath(path);
    // Components built and not read yet keep their sections of the old tree.
    m_impl->makeTree();
    m_impl->m_root = Tarn::FS::Utils::openXmlSection(fullPath, true);
    if (!m_impl->m_root)
    {
        Tarn::logError("readFromFile: Failed to open xml section of file: %s", fullPath.c_str());
        return false;
    }
    return true;
}

bool ComponentSerializer::writeToFile(Tarn::BasicStringRef path) const
{
    if (!m_impl || !m_impl->hasCatalogue())
    {
        Tarn::logError("Expected valid DataSection");
        return false;
    }
    const std::string fullPath = resolvePath(path);
    // A tree is rendered straight into the file; a catalogue held as text is written as it is.
    // Either way through a temporary file: a catalogue is never left half written.
    const bool written =
        m_impl->m_asText ? Tarn::FS::Utils::writeNativeFile(
                               Tarn::BinaryPtr(new Tarn::BinaryBlock(m_impl->catalogueText(), "catalogue")), fullPath)
                         : m_impl->m_root->writeToNativeFile(fullPath);
    if (!written)
    {
        Tarn::logError("Failed to write file %s", fullPath.c_str());
        return false;
    }
    return true;
}

void ComponentSerializer::visitComponents(const std::function<void(const VseComponentItem*)>& visitor) const
{
    if (!m_impl)
    {
        return;
    }
    m_impl->makeTree();
    m_impl->readBuiltComponents();
    for (const VseComponentItem& item : m_impl->m_componentItems)
    {
        visitor(&item);
    }
}

// ---- free functions -----------------------------------------------------------------------------

void serializeKilnComponentsAndWrite(const std::string& path)
{
    ComponentSerializer serializer;
    serializer.serializeComponents();
    if (!serializer.writeToFile(path))
    {
        Tarn::DebugMessageHelper::criticalMessage(SOURCE_FILE, __LINE__, "Failed to write components to %s, ",
                                                  path.c_str());
    }
}

void readAndDeserializeKilnComponents(const std::function<void(const VseComponentItem*)>& callback,
                                      const std::string& path)
{
    ComponentSerializer serializer;
    if (!serializer.readFromFile(path))
    {
        Tarn::DebugMessageHelper::criticalMessage(SOURCE_FILE, __LINE__, "Failed to read components to %s, ",
                                                  path.c_str());
        return;
    }
    serializer.deSerializeComponents();
    serializer.visitComponents(callback);
}

void serializeComponentsWithCallback(std::function<void(const VseComponentItem*)> callback)
{
    ComponentSerializer serializer;
    serializer.serializeComponents();
    serializer.visitComponents(callback);
}

} // namespace SerializeXML
