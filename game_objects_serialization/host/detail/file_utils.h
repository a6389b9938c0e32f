#pragma once

// Internal to the host library: the file reading and writing shared by writeNativeFile and the
// data sections.

#include <cstddef>
#include <functional>
#include <string>

namespace Tarn::FS::Utils::detail
{

/// Writes all `size` bytes to `fd`, retrying after interruptions. False on an error.
bool writeAll(int fd, const char* data, size_t size);

/// Makes `path` hold what `fill` writes to the descriptor it is given: `fill` writes into a new
/// temporary file beside `path`, which is then synced and renamed over `path`, so that a failed
/// write never leaves a half-written file. False (and the temporary removed) when `path` is empty,
/// the temporary cannot be made, `fill` fails or the file cannot be synced or renamed.
bool writeThroughTemporary(const std::string& path, const std::function<bool(int fd)>& fill);

} // namespace Tarn::FS::Utils::detail
