#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <thread>

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

TEST(MessageSink, RecorderTakesMessagesFromAnyThreadAndAnswersAsScripted) {
    platform::MessageRecorder recorder;
    recorder.ScriptAnswers({MessageAnswer::No});
    EXPECT_EQ(platform::ShowMessage("Save?", "Kestrix", MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::No);
    std::thread other([] {
        EXPECT_EQ(platform::ShowMessage("Operation Failed!", "Thread Exception", MessageIcon::Error),
                  MessageAnswer::Ok);
    });
    other.join();
    auto got = recorder.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].caption, "Kestrix");
    EXPECT_EQ(got[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(got[1].text, "Operation Failed!");
    EXPECT_EQ(got[1].icon, MessageIcon::Error);
}

TEST(MessageSink, DefaultAnswerIsTheFirstButton) {
    EXPECT_EQ(platform::DefaultAnswer(MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_EQ(platform::DefaultAnswer(MessageButtons::OkCancel), MessageAnswer::Ok);
    EXPECT_EQ(platform::DefaultAnswer(MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(platform::DefaultAnswer(MessageButtons::YesNoCancel), MessageAnswer::Yes);
}

TEST(MessageSink, RecorderPutsThePreviousSinkBack) {
    platform::MessageRecorder outer;
    {
        platform::MessageRecorder inner;
        platform::ShowMessage("inner", "c", MessageIcon::None);
        EXPECT_EQ(inner.messages().size(), 1u);
    }
    platform::ShowMessage("outer", "c", MessageIcon::None);
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.messages()[0].text, "outer");
}
