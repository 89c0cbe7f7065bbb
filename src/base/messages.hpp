// The message service: modal message boxes of four kinds with their standard captions.
// The core asks through this interface; the Qt layer shows boxes, tests script the answers.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::base {

enum class MessageKind { Warning, Error, Information, Confirmation };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// "警告", "エラー", "情報", "確認" (UTF-8).
std::string_view captionOf(MessageKind kind);
// "OK", "YesNo", "YesNoCancel": the names used in message logs.
std::string_view nameOf(MessageButtons buttons);
// The safest answer for a set of buttons: OK, No, Cancel.
MessageAnswer safestAnswer(MessageButtons buttons);

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows a modal message (text in UTF-8; "\r\n" is a line break) and returns the answer.
    virtual MessageAnswer show(MessageKind kind, MessageButtons buttons, std::string_view text) = 0;
};

// Test double: answers from a queue, the safest answer when the queue is empty, and records
// every message shown.
class ScriptedMessages : public MessageService
{
public:
    struct Shown
    {
        MessageKind kind;
        MessageButtons buttons;
        std::string text;
    };

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    MessageAnswer show(MessageKind kind, MessageButtons buttons, std::string_view text) override;
    const std::vector<Shown> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    std::deque<MessageAnswer> m_answers;
    std::vector<Shown> m_shown;
};

} // namespace kesta::base
