/*
 * Converts a value described by type-erased operations into a target of another type, for whole
 * variants and for text read straight from where it lies. convertValue tries each route in turn:
 * same type by assignment, then two plain scalars directly, then a converter registered for the
 * (source type, target type) pair, then scalars where at most one side is an enumeration, and
 * finally the pointee of a pointer source, one level deep. convertScalar sends strings through
 * fromString and toString, lets uuids meet only uuids, and converts arithmetic kinds by visiting
 * both kinds and checking the range. The registry is one process-wide map behind a shared mutex:
 * registration locks it exclusively, and a lookup locks it shared and copies the converter out
 * before running it.
 */
#include "game_objects_serialization/host/reflection/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "game_objects_serialization/host/detail/surrounding_space.h"

namespace stel
{

namespace
{

using detail::ScalarKind;
using detail::VariantOps;

// Plain char converts as the small integer it is, with the platform's signedness.
using CharNumber = std::conditional_t<std::is_signed_v<char>, signed char, unsigned char>;

/// Calls `visitor(T{})` with the arithmetic type of an arithmetic kind.
template <class Visitor>
bool visitArithmetic(ScalarKind kind, Visitor&& visitor)
{
    // Kinds not listed here, String and Uuid among them, give false, so callers handle those kinds
    // before visiting.
    switch (kind)
    {
    case ScalarKind::Bool:
        return visitor(bool{});
    case ScalarKind::Char:
        return visitor(CharNumber{});
    case ScalarKind::SignedChar:
        return visitor(static_cast<signed char>(0));
    case ScalarKind::UnsignedChar:
        return visitor(static_cast<unsigned char>(0));
    case ScalarKind::Short:
        return visitor(short{});
    case ScalarKind::UnsignedShort:
        return visitor(static_cast<unsigned short>(0));
    case ScalarKind::Int:
        return visitor(int{});
    case ScalarKind::UnsignedInt:
        return visitor(0u);
    case ScalarKind::Long:
        return visitor(0L);
    case ScalarKind::UnsignedLong:
        return visitor(0UL);
    case ScalarKind::LongLong:
        return visitor(0LL);
    case ScalarKind::UnsignedLongLong:
        return visitor(0ULL);
    case ScalarKind::Float:
        return visitor(0.0F);
    case ScalarKind::Double:
        return visitor(0.0);
    default:
        return false;
    }
}

// Arithmetic values (and enumerations, whose representation is their underlying type's) are
// read and written by their bytes.
template <class T>
T load(const void* address)
{
    // memcpy places no alignment or aliasing demand on address, which may point into any object's
    // storage.
    T value;
    std::memcpy(&value, address, sizeof(T));
    return value;
}

template <class T>
void store(void* address, T value)
{
    std::memcpy(address, &value, sizeof(T));
}

template <class To, class From>
bool convertNumber(From from, To& to)
{
    // Any non-zero source is true: -3 and 0.5 both give true. A NaN also gives true, since it
    // compares unequal to zero.
    if constexpr (std::is_same_v<To, bool>)
    {
        to = from != From{};
        return true;
    }
    else if constexpr (std::is_same_v<From, bool>)
    {
        // A bool source always gives 1 or 0, so it never fails.
        to = from ? To{1} : To{0};
        return true;
    }
    else if constexpr (std::is_integral_v<To> && std::is_integral_v<From>)
    {
        // std::in_range compares the mathematical values, so -1 into unsigned int and 300 into
        // unsigned char are both refused. Plain char never reaches it, because the Char kind
        // visits CharNumber instead.
        if (!std::in_range<To>(from))
        {
            return false;
        }
        to = static_cast<To>(from);
        return true;
    }
    else if constexpr (std::is_integral_v<To>)
    {
        // Only whole numbers inside the target's range; anything else would silently lose data.
        if (!std::isfinite(from) || std::trunc(from) != from)
        {
            return false;
        }
        // The bounds are compared in long double against max + 1, a power of two, so rounding max
        // cannot let an overflowing value through. For int, 2147483647.0 passes and 2147483648.0
        // is refused.
        const long double value = from;
        constexpr long double lowest = static_cast<long double>(std::numeric_limits<To>::min());
        constexpr long double pastHighest = static_cast<long double>(std::numeric_limits<To>::max()) + 1.0L;
        if (value < lowest || value >= pastHighest)
        {
            return false;
        }
        to = static_cast<To>(from);
        return true;
    }
    else if constexpr (std::is_integral_v<From>)
    {
        // An integer into a floating type always succeeds but may round: 16777217 into float
        // becomes 16777216.
        to = static_cast<To>(from);
        return true;
    }
    else
    {
        // Finite values beyond the target's range are refused, so 1e300 into float fails.
        // Infinities and NaN pass through unchanged in kind.
        if (std::isfinite(from) && (from > std::numeric_limits<To>::max() || from < std::numeric_limits<To>::lowest()))
        {
            return false;
        }
        to = static_cast<To>(from);
        return true;
    }
}

template <class T>
bool parseNumber(std::string_view spaced, T& out)
{
    // Surrounding white space is set aside as the data sections set it aside.
    const std::string_view text = Tarn::detail::withoutSurroundingSpace(spaced);
    if constexpr (std::is_same_v<T, bool>)
    {
        // Only these four exact spellings are accepted; "True" and "yes" are refused.
        if (text == "true" || text == "1")
        {
            out = true;
            return true;
        }
        if (text == "false" || text == "0")
        {
            out = false;
            return true;
        }
        return false;
    }
    else
    {
        T value{};
        const char* end = text.data() + text.size();
        // The whole trimmed text must be consumed and in range. "12abc", "+5", "0x10" and 300 into
        // unsigned char all fail, and out is left as it was.
        auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc() || stop != end)
        {
            return false;
        }
        out = value;
        return true;
    }
}

template <class T>
std::string formatNumber(T value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return value ? "true" : "false";
    }
    else
    {
        char buffer[64];
        // Without a format, to_chars writes the shortest text that reads back to the same value,
        // so 0.1 gives "0.1". If the value does not fit, the result is empty.
        auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
        return std::string(buffer, error == std::errc() ? end : buffer);
    }
}

/// A text into a scalar kind: the one rule for text held in a std::string variant and for text
/// converted straight from where it lies (detail::convertText).
bool fromString(std::string_view text, ScalarKind toKind, void* to)
{
    switch (toKind)
    {
    case ScalarKind::String:
        *static_cast<std::string*>(to) = text;
        return true;
    case ScalarKind::Uuid:
        // On malformed text the uuid keeps its previous bytes.
        return static_cast<Tarn::Uuid*>(to)->fromString(text);
    default:
        return visitArithmetic(toKind,
                               [&]<class T>(T)
                               {
                                   T value{};
                                   if (!parseNumber(text, value))
                                   {
                                       return false;
                                   }
                                   store(to, value);
                                   return true;
                               });
    }
}

bool toString(ScalarKind fromKind, const void* from, std::string& text)
{
    switch (fromKind)
    {
    case ScalarKind::String:
        text = *static_cast<const std::string*>(from);
        return true;
    case ScalarKind::Uuid:
        text = static_cast<const Tarn::Uuid*>(from)->toString();
        return true;
    default:
        return visitArithmetic(fromKind,
                               [&]<class T>(T)
                               {
                                   text = formatNumber(load<T>(from));
                                   return true;
                               });
    }
}

bool convertScalar(ScalarKind toKind, void* to, ScalarKind fromKind, const void* from)
{
    // A string source is handled first, so text into a number or a uuid is always parsed through
    // fromString.
    if (fromKind == ScalarKind::String)
    {
        return fromString(*static_cast<const std::string*>(from), toKind, to);
    }
    if (toKind == ScalarKind::String)
    {
        std::string text;
        if (!toString(fromKind, from, text))
        {
            return false;
        }
        *static_cast<std::string*>(to) = std::move(text);
        return true;
    }
    // Outside strings, a uuid converts only to another uuid; a number into a uuid is refused.
    if (toKind == ScalarKind::Uuid || fromKind == ScalarKind::Uuid)
    {
        if (toKind != fromKind)
        {
            return false;
        }
        *static_cast<Tarn::Uuid*>(to) = *static_cast<const Tarn::Uuid*>(from);
        return true;
    }
    // A double dispatch: the outer visit fixes the source type, and the inner one fixes the target
    // type. Either kind being non-arithmetic gives false. For example, int 300 into an unsigned
    // char kind fails inside convertNumber, and the target is left unwritten.
    return visitArithmetic(fromKind,
                           [&]<class From>(From)
                           {
                               const From value = load<From>(from);
                               return visitArithmetic(toKind,
                                                      [&]<class To>(To)
                                                      {
                                                          To result{};
                                                          if (!convertNumber(value, result))
                                                          {
                                                              return false;
                                                          }
                                                          store(to, result);
                                                          return true;
                                                      });
                           });
}

struct TypePairHash
{
    size_t operator()(const std::pair<std::type_index, std::type_index>& key) const noexcept
    {
        // Combines both hashes, so that (A, B) and (B, A) usually land in different buckets.
        return key.first.hash_code() * 31 + key.second.hash_code();
    }
};

// Keys are (source type, target type), in the same order registerErased stores them and
// runRegistered looks them up.
struct ConverterRegistry
{
    std::shared_mutex mutex;
    std::unordered_map<std::pair<std::type_index, std::type_index>, std::function<bool(const void*, void*)>,
                       TypePairHash>
        converters;
};

ConverterRegistry& converterRegistry()
{
    // A function-local static is built on first use, with initialisation that the language makes
    // thread-safe.
    static ConverterRegistry registry;
    return registry;
}

/// Runs the registered converter of the pair, if there is one; nullopt when there is none.
std::optional<bool> runRegistered(const VariantOps& targetOps, void* target, const VariantOps& sourceOps,
                                  const void* source)
{
    ConverterRegistry& registry = converterRegistry();
    std::function<bool(const void*, void*)> converter;
    {
        std::shared_lock lock(registry.mutex);
        if (registry.converters.empty())
        {
            return std::nullopt;
        }
        auto it = registry.converters.find({std::type_index(*sourceOps.type), std::type_index(*targetOps.type)});
        if (it == registry.converters.end())
        {
            return std::nullopt;
        }
        // The function is copied out so that it runs after the lock is released. A converter may
        // therefore register converters or convert further without blocking on this mutex.
        converter = it->second;
    }
    // Any bool the converter returns is final, even false: convertValue then returns it without
    // trying the scalar or pointer routes.
    return converter(source, target);
}

bool convertValue(const VariantOps& targetOps, void* target, const VariantOps& sourceOps, const void* source,
                  bool followPointer)
{
    // Identical types are copied with assign, and a type without assign is refused. Converting an
    // object into itself succeeds without copying.
    if (*targetOps.type == *sourceOps.type)
    {
        if (!targetOps.assign)
        {
            return false;
        }
        if (target != source)
        {
            targetOps.assign(target, source);
        }
        return true;
    }
    const bool scalars = targetOps.kind != ScalarKind::None && sourceOps.kind != ScalarKind::None;
    // Plain scalars first: the common case never touches the registry.
    if (scalars && !targetOps.isEnum && !sourceOps.isEnum)
    {
        return convertScalar(targetOps.kind, target, sourceOps.kind, source);
    }
    if (std::optional<bool> result = runRegistered(targetOps, target, sourceOps, source))
    {
        return *result;
    }
    // Reached only when no converter is registered. An enumeration converts to or from a plain
    // scalar by its underlying kind, for example an enumerator to int. Two enumerations are never
    // converted by kind.
    if (scalars && !(targetOps.isEnum && sourceOps.isEnum))
    {
        return convertScalar(targetOps.kind, target, sourceOps.kind, source);
    }
    // Only convertInto passes true, and the recursive call passes false, so only one pointer level
    // is followed. A null pointer gives false.
    if (followPointer && sourceOps.pointeeOps)
    {
        if (const void* pointee = sourceOps.pointer(source))
        {
            return convertValue(targetOps, target, *sourceOps.pointeeOps, pointee, false);
        }
    }
    return false;
}

} // namespace

namespace detail
{

TextConversion convertText(const VariantOps& targetOps, void* target, std::string_view text)
{
    // What convertValue does for a std::string source: a string target is an exact copy, and every
    // other plain scalar (uuids included) goes to convertScalar, which reads the text with
    // fromString, before the registry is consulted. Enumerations consult the registry first.
    if (targetOps.kind == ScalarKind::None || targetOps.isEnum)
    {
        return TextConversion::NotDirect;
    }
    // A string target always gives Converted. A refused number or uuid leaves the target
    // unwritten.
    return fromString(text, targetOps.kind, target) ? TextConversion::Converted : TextConversion::Refused;
}

bool convertInto(const VariantOps& targetOps, void* target, const Variant& source)
{
    const VariantOps* sourceOps = source.ops();
    // An empty source variant has no ops and is refused.
    return sourceOps && convertValue(targetOps, target, *sourceOps, source.data(), true);
}

} // namespace detail

bool VariantConverter::convert(Variant& target, const Variant& source)
{
    // An empty target is refused, because its ops choose the target type.
    return !target.isEmpty() && detail::convertInto(*target.ops(), target.data(), source);
}

void VariantConverter::registerErased(const std::type_info& from, const std::type_info& to, ErasedConverter function)
{
    ConverterRegistry& registry = converterRegistry();
    std::unique_lock lock(registry.mutex);
    // operator[] replaces any converter already registered for the same pair.
    registry.converters[{std::type_index(from), std::type_index(to)}] = std::move(function);
}

void VariantConverter::unregisterErased(const std::type_info& from, const std::type_info& to)
{
    ConverterRegistry& registry = converterRegistry();
    std::unique_lock lock(registry.mutex);
    // Erasing a pair that was never registered does nothing.
    registry.converters.erase({std::type_index(from), std::type_index(to)});
}

} // namespace stel
