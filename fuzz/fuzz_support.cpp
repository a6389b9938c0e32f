/*
 * Helpers that the fuzz targets share: a failed condition stops the process with its name, library
 * messages are dropped, property item trees are read in full without recursion, sections are
 * copied without their own text, and each process gets a scratch directory. The directory's path
 * lives in a file-level global that the exit handler reads, so the handler removes whichever
 * directory was made last.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game_objects_serialization/host/debug_message.h"

namespace gos_fuzz
{

void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        // std::abort runs no atexit handlers, so after a failed check the private directory stays
        // behind with whatever the fuzzer wrote into it.
        std::abort();
    }
}

void silenceMessages()
{
    Tarn::setMessageSink([](const Tarn::DebugMessage&) {});
}

size_t readPropertyItem(const Tarn::Kiln::PropertyItem& item)
{
    // An explicit stack: the depth of an item tree is the data's, not ours.
    std::vector<const Tarn::Kiln::PropertyItem*> pending{&item};
    size_t count = 0;
    size_t textLength = 0;
    while (!pending.empty())
    {
        const Tarn::Kiln::PropertyItem* current = pending.back();
        pending.pop_back();
        ++count;
        textLength += current->getPropertyName().size() + current->getSimpleValue().size() +
                      current->getLinkValue().size() + current->getPropertyType().size() +
                      current->getAssetType().size();
        // Enum values are added as numbers only so that every accessor's result reaches the sink;
        // the total means nothing else.
        textLength += static_cast<size_t>(current->isAsset()) + static_cast<size_t>(current->getAccess()) +
                      static_cast<size_t>(current->getType());
        // Children are pushed in index order and popped from the back, so siblings are read last
        // first; the count is the same either way.
        for (size_t index = 0; index < current->subItemsCount(); ++index)
        {
            pending.push_back(current->getSubItem(index));
        }
    }
    // Keeps the reads from being optimised away.
    static volatile size_t sink = 0;
    sink = sink + textLength;
    return count;
}

namespace
{
std::filesystem::path g_privateDirectory;

void removePrivateDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_privateDirectory, ignored);
}
} // namespace

const std::filesystem::path& makePrivateDirectory(const char* prefix)
{
    const std::filesystem::path memory("/dev/shm");
    std::error_code error;
    // The error_code overload keeps a missing /dev/shm from throwing.
    const std::filesystem::path base =
        std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, which is why pattern is a mutable string.
    check(::mkdtemp(pattern.data()) != nullptr, "a private temporary directory");
    g_privateDirectory = pattern;
    std::atexit(removePrivateDirectory);
    return g_privateDirectory;
}

Tarn::DataSectionPtr copyWithoutOwnText(const Tarn::DataSectionPtr& source)
{
    Tarn::DataSectionPtr copy(new Tarn::XMLSection("root"));
    copy->copy(source, true);
    copy->setString("");
    return copy;
}

} // namespace gos_fuzz
