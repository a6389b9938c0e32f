#pragma once

// The host's file utilities: opening XML files as data-section trees, writing files safely, and
// the path questions the library asks.

#include <string>

#include "game_objects_serialization/host/binary_block.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

namespace FS::Utils
{
/// Opens an XML file as a tree (its root keeps its own tag); an empty pointer when it cannot be
/// read or parsed. `flag` is unused.
GOS_HOST_API DataSectionPtr openXmlSection(const std::string& path, bool flag = true);
/// Writes the block's bytes to a native path (through a temporary file, then rename, so a failed
/// write never leaves a half-written file). False on failure.
GOS_HOST_API bool writeNativeFile(const BinaryPtr& block, const std::string& path);
/// The working directory, always ending with a separator.
GOS_HOST_API std::string getCurrentDirectory();
GOS_HOST_API bool isAbsolute(const std::string& path);
/// Whether something exists at the path (a file that may not parse, say).
GOS_HOST_API bool exists(const std::string& path);
/// The text after the last '.' of the file name (the text after the last '/'), without the dot;
/// "" when there is none ("a.tar.gz" gives "gz", ".hidden" gives "hidden").
GOS_HOST_API std::string getExtension(const std::string& path);
} // namespace FS::Utils

} // namespace Tarn
