// Message captions and the scripted message service of tests.
#include "base/messages.hpp"

namespace kesta::base {

std::string_view captionOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return "警告";
    case MessageKind::Error:
        return "エラー";
    case MessageKind::Information:
        return "情報";
    case MessageKind::Confirmation:
        return "確認";
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to
    // MessageKind; the caller then gets an empty caption.
    return {};
}

std::string_view nameOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return "OK";
    case MessageButtons::YesNo:
        return "YesNo";
    case MessageButtons::YesNoCancel:
        return "YesNoCancel";
    }
    return {};
}

MessageAnswer safestAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    }
    // Reached only for a value outside the three enumerators; it falls back to Ok.
    return MessageAnswer::Ok;
}

MessageAnswer ScriptedMessages::show(MessageKind kind, MessageButtons buttons,
                                     std::string_view text)
{
    // The message is recorded before the queue is looked at, so a message answered by the fallback
    // still shows up in shown(); captions stay empty here.
    m_shown.push_back(Shown{kind, buttons, std::string(text), {}});
    // With nothing queued the least committing button answers, e.g. YesNo gives No and YesNoCancel
    // gives Cancel.
    if (m_answers.empty())
        return safestAnswer(buttons);
    const MessageAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

MessageAnswer ScriptedMessages::showWithCaptions(MessageKind kind, MessageButtons buttons,
                                                 std::string_view text,
                                                 const std::vector<std::string> &captions)
{
    // show pushes the record first, so back() is this message's entry and gets the captions
    // afterwards.
    const MessageAnswer answer = show(kind, buttons, text);
    m_shown.back().captions = captions;
    return answer;
}

} // namespace kesta::base
