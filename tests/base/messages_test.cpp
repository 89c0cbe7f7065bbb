// Message captions and the scripted message service.
#include "base/messages.hpp"

#include <gtest/gtest.h>

namespace kesta::base {
namespace {

TEST(Messages, CaptionsAndSafestAnswers)
{
    EXPECT_EQ(captionOf(MessageKind::Warning), "警告");
    EXPECT_EQ(captionOf(MessageKind::Error), "エラー");
    EXPECT_EQ(captionOf(MessageKind::Information), "情報");
    EXPECT_EQ(captionOf(MessageKind::Confirmation), "確認");
    // The safest answer is the one that does not go ahead: No for YesNo, and Cancel whenever a
    // Cancel button exists.
    EXPECT_EQ(safestAnswer(MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_EQ(safestAnswer(MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(safestAnswer(MessageButtons::YesNoCancel), MessageAnswer::Cancel);
    EXPECT_EQ(nameOf(MessageButtons::YesNoCancel), "YesNoCancel");
}

TEST(ScriptedMessages, AnswersFromTheQueueThenSafelyAndRecordsEverything)
{
    ScriptedMessages messages;
    // Calls go through the MessageService base, so the queued answers are what any caller of the
    // interface receives.
    MessageService &service = messages;
    messages.queueAnswer(MessageAnswer::Yes);
    messages.queueAnswer(MessageAnswer::Cancel);

    EXPECT_EQ(service.show(MessageKind::Confirmation, MessageButtons::YesNo, "保存しますか？"),
            MessageAnswer::Yes);
    EXPECT_EQ(service.show(MessageKind::Confirmation, MessageButtons::YesNoCancel, "b"),
              MessageAnswer::Cancel);
    // With the queue empty, the answer falls back to safestAnswer of the buttons: No here, Ok for
    // the Error below.
    EXPECT_EQ(service.show(MessageKind::Confirmation, MessageButtons::YesNo, "c"),
              MessageAnswer::No);
    EXPECT_EQ(service.show(MessageKind::Error, MessageButtons::Ok, "d\r\ne"), MessageAnswer::Ok);

    // Every call is recorded in order with its kind, buttons and text exactly as passed, CR LF
    // included; clear() empties the record.
    const auto &shown = messages.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown[0].text, "保存しますか？");
    EXPECT_EQ(shown[3].kind, MessageKind::Error);
    EXPECT_EQ(shown[3].buttons, MessageButtons::Ok);
    EXPECT_EQ(shown[3].text, "d\r\ne");
    messages.clear();
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
} // namespace kesta::base
