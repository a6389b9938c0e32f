/*
 * Gives the storage base its single out-of-line destructor definition, in this library.
 */
#include "game_objects_serialization/host/framework/component_storage.h"

namespace Tarn::Kiln
{

ComponentStorageBase::~ComponentStorageBase() = default;

} // namespace Tarn::Kiln
