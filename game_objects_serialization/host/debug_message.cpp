/*
 * Routes messages to one process-wide sink, or to stderr when none is set. SinkState holds the
 * sink and the abort-on-assertion flag behind one mutex. `setMessageSink` and
 * `setAbortOnCriticalAssertion` change that state. `deliver` copies the sink under the lock and
 * calls it after the lock is released. DebugMessageHelper builds each message from its stored
 * fields; `criticalMessage` and `reportAssertionFailure` add a file and line; `logError` and
 * `logWarning` pass through the helper with priority 5 or 4.
 */
#include "game_objects_serialization/host/debug_message.h"

#include "game_objects_serialization/host/string_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Tarn
{

namespace
{
struct SinkState
{
    // Guards both the sink and the abort flag.
    std::mutex mutex;
    MessageSink sink;
    bool abortOnAssertion = false;
};

SinkState& state()
{
    // Built on first call, so the state exists before any caller uses it.
    static SinkState s;
    return s;
}

void writeToStderr(const DebugMessage& message)
{
    // Any priority other than 4, 5 or 6, such as 1, prints as info.
    const char* level = "info";
    switch (message.priority)
    {
    case MESSAGE_PRIORITY_WARNING:
        level = "warning";
        break;
    case MESSAGE_PRIORITY_ERROR:
        level = "error";
        break;
    case MESSAGE_PRIORITY_CRITICAL:
        level = "critical";
        break;
    default:
        break;
    }
    if (message.file.empty())
    {
        // The space is added only when there is a category, giving "[warning] text" rather than a
        // double space; the category is not printed in the located form below.
        std::fprintf(stderr, "[%s]%s%s %s\n", level, message.category.empty() ? "" : " ", message.category.c_str(),
                     message.text.c_str());
    }
    else
    {
        std::fprintf(stderr, "[%s] %s (%s:%d)\n", level, message.text.c_str(), message.file.c_str(), message.line);
    }
}

void deliver(const DebugMessage& message)
{
    // A copy taken under the lock and called after it, so a sink that logs or replaces the sink
    // does not wait on the mutex its own caller holds.
    MessageSink sink;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        sink = state().sink;
    }
    if (sink)
    {
        sink(message);
    }
    else
    {
        writeToStderr(message);
    }
}
} // namespace

MessageSink setMessageSink(MessageSink sink)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // An empty sink stored here makes deliver fall back to stderr.
    MessageSink previous = std::move(state().sink);
    state().sink = std::move(sink);
    return previous;
}

void setAbortOnCriticalAssertion(bool abortProcess)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().abortOnAssertion = abortProcess;
}

// A null category becomes "", so the pointer copied into each message is never null.
DebugMessageHelper::DebugMessageHelper(int componentPriority, int messagePriority, const char* category, int source)
    : m_componentPriority(componentPriority), m_priority(messagePriority), m_category(category ? category : ""),
      m_source(source)
{
}

void DebugMessageHelper::message(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    std::string text = tarn_vformat(format, args);
    // The list is ended before delivery; only the formatted text goes on.
    va_end(args);
    messageText(text);
}

void DebugMessageHelper::messageText(const std::string& text) const
{
    // `file` stays empty, so the stderr form shows the category, not a location.
    DebugMessage message;
    message.componentPriority = m_componentPriority;
    message.priority = m_priority;
    message.category = m_category;
    message.source = m_source;
    message.text = text;
    deliver(message);
}

void DebugMessageHelper::criticalMessage(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The other fields keep their defaults: component priority 0, empty category, source 0.
    DebugMessage message;
    message.priority = MESSAGE_PRIORITY_CRITICAL;
    message.text = tarn_vformat(format, args);
    va_end(args);
    // A null file becomes empty, which stderr then prints in the category form without a location.
    message.file = file ? file : "";
    message.line = line;
    deliver(message);
}

namespace
{
void logFormatted(int priority, const char* format, va_list args)
{
    const std::string text = tarn_vformat(format, args);
    // A temporary helper with component priority 0, empty category and source 0.
    DebugMessageHelper(0, priority, "", 0).messageText(text);
}
} // namespace

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(MESSAGE_PRIORITY_ERROR, format, args);
    // The list is ended only after logFormatted has finished with it.
    va_end(args);
}

void logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(MESSAGE_PRIORITY_WARNING, format, args);
    va_end(args);
}

void logError(const std::string& text)
{
    DebugMessageHelper(0, MESSAGE_PRIORITY_ERROR, "", 0).messageText(text);
}

void logWarning(const std::string& text)
{
    DebugMessageHelper(0, MESSAGE_PRIORITY_WARNING, "", 0).messageText(text);
}

void reportAssertionFailure(const char* expression, const char* file, int line)
{
    // The report is delivered before the flag is read, so an abort always follows its message.
    DebugMessageHelper::criticalMessage(file, line, "ASSERTION FAILED: %s", expression);
    bool abortProcess;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        abortProcess = state().abortOnAssertion;
    }
    // Otherwise it returns, and TARN_CRITICAL_ASSERT_AT evaluates to false.
    if (abortProcess)
    {
        std::abort();
    }
}

} // namespace Tarn
