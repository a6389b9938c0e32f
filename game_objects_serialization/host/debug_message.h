#pragma once

#include <functional>
#include <string>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// Message priorities used by the library.
enum MessagePriority : int
{
    MESSAGE_PRIORITY_INFO = 1,
    MESSAGE_PRIORITY_WARNING = 4,
    MESSAGE_PRIORITY_ERROR = 5,
    MESSAGE_PRIORITY_CRITICAL = 6,
};

/// @brief One message as it reaches the process-wide sink.
struct DebugMessage
{
    int componentPriority = 0;
    int priority = 0;
    std::string category;
    int source = 0;
    std::string text;
    /// Source location; set for critical messages, empty otherwise.
    std::string file;
    int line = 0;
};

using MessageSink = std::function<void(const DebugMessage&)>;

/// @brief Replaces the process-wide message sink and returns the previous one. An empty sink
/// restores the default, which writes every message to stderr.
GOS_HOST_API MessageSink setMessageSink(MessageSink sink);

/// @brief When true, a critical assertion aborts the process after it is reported. Off by default:
/// the report is made and the caller returns without effect.
GOS_HOST_API void setAbortOnCriticalAssertion(bool abortProcess);

/// @brief The host's debug-message facility: constructed with the component priority, the message
/// priority, the category and the source, then `message` formats printf-style and delivers.
class GOS_HOST_API DebugMessageHelper
{
public:
    DebugMessageHelper(int componentPriority, int messagePriority, const char* category, int source);

    void message(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    /// Delivers `text` as it stands; percent signs are never read as directives.
    void messageText(const std::string& text) const;

    /// Critical message with its source location (priority 6).
    static void criticalMessage(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

private:
    int m_componentPriority;
    int m_priority;
    const char* m_category;
    int m_source;
};

/// @brief The library's everyday reports: an error (priority 5) or a warning (priority 4) in the
/// empty category from source 0, formatted printf-style. They are DebugMessageHelper's
/// `message` with those fixed arguments, so a sink sees exactly what the helper would deliver.
GOS_HOST_API void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
GOS_HOST_API void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// @brief The same for a text made beforehand, delivered as it stands: percent signs in it are
/// never read as directives, so it may quote document content or user input.
GOS_HOST_API void logError(const std::string& text);
GOS_HOST_API void logWarning(const std::string& text);

/// Reports "ASSERTION FAILED: <expression>" as a critical message with the location; returns
/// unless the process was told to abort on critical assertions.
GOS_HOST_API void reportAssertionFailure(const char* expression, const char* file, int line);

} // namespace Tarn

/// Critical assertion: reports and evaluates to false when `expr` does not hold, so callers can
/// write `if (!TARN_CRITICAL_ASSERT(p, "file")) return;`.
#define TARN_CRITICAL_ASSERT_AT(expr, exprText, file)                                                                  \
    ((expr) ? true : (::Tarn::reportAssertionFailure(exprText, file, __LINE__), false))
#define TARN_CRITICAL_ASSERT(expr, file) TARN_CRITICAL_ASSERT_AT(expr, #expr, file)
