/*
 * Defines Object's defaulted virtual destructor in this source file.
 */
#include "game_objects_serialization/host/reflection/object.h"

namespace lumo
{

Object::~Object() = default;

} // namespace lumo
