#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/host/debug_message.h"

namespace gos_test
{

/// Captures every message of the process-wide sink while it lives and restores the previous sink.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<Tarn::DebugMessage>& messages() const { return m_messages; }
    /// "priority|category|text" per message, for compact exact comparisons.
    std::vector<std::string> lines() const;
    void clear() { m_messages.clear(); }

private:
    std::vector<Tarn::DebugMessage> m_messages;
    Tarn::MessageSink m_previous;
};

} // namespace gos_test
