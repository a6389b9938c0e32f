/*
 * Installs a recording sink for the object's lifetime, keeping the previous sink to restore on
 * destruction.
 */
#include "tests/common/message_capture.h"

namespace gos_test
{

MessageCapture::MessageCapture()
{
    m_previous = Tarn::setMessageSink([this](const Tarn::DebugMessage& message) { m_messages.push_back(message); });
}

MessageCapture::~MessageCapture()
{
    Tarn::setMessageSink(std::move(m_previous));
}

std::vector<std::string> MessageCapture::lines() const
{
    std::vector<std::string> result;
    result.reserve(m_messages.size());
    for (const auto& m : m_messages)
    {
        // For example, priority 5 with an empty category and text "x" gives "5||x".
        result.push_back(std::to_string(m.priority) + "|" + m.category + "|" + m.text);
    }
    return result;
}

} // namespace gos_test
