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
    // The same box with the system's own button captions, in button order (OK; Yes, No;
    // Yes, No, Cancel), e.g. "移動(&M)", "コピー(&C)", "キャンセル" for Yes, No and Cancel. An
    // empty or missing caption keeps the standard one. Services that cannot label buttons
    // show the standard box.
    virtual MessageAnswer showWithCaptions(MessageKind kind, MessageButtons buttons,
                                           std::string_view text,
                                           const std::vector<std::string> &captions)
    {
        (void)captions;
        return show(kind, buttons, text);
    }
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
        std::vector<std::string> captions; // showWithCaptions only
    };

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    MessageAnswer show(MessageKind kind, MessageButtons buttons, std::string_view text) override;
    MessageAnswer showWithCaptions(MessageKind kind, MessageButtons buttons, std::string_view text,
                                   const std::vector<std::string> &captions) override;
    const std::vector<Shown> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    std::deque<MessageAnswer> m_answers;
    std::vector<Shown> m_shown;
};

} // namespace kesta::base
