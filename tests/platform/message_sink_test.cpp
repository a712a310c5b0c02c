/*
 * Checks how a message passes from ShowMessage to an installed observer, then to the current sink,
 * whose answer goes back to the caller. The sink and the observer are shared by the whole process,
 * so a MessageRecorder takes over the sink for as long as it lives and the tests read from it what
 * was shown. Recorders must therefore end in the reverse order of their creation.
 */
#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <thread>

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

TEST(MessageSink, RecorderTakesMessagesFromAnyThreadAndAnswersAsScripted) {
    platform::MessageRecorder recorder;
    // The script holds one answer, so the first message gets No and the second, from the other
    // thread, falls back to Ok, the default for its button.
    recorder.ScriptAnswers({MessageAnswer::No});
    EXPECT_EQ(
        platform::ShowMessage("Save?", "Kestrix", MessageIcon::Question, MessageButtons::YesNo),
        MessageAnswer::No);
    std::thread other([] {
        EXPECT_EQ(
            platform::ShowMessage("Operation Failed!", "Thread Exception", MessageIcon::Error),
            MessageAnswer::Ok);
    });
    // Joining before the messages are read makes sure the thread's message is in the list, as the
    // second entry.
    other.join();
    auto got = recorder.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].caption, "Kestrix");
    EXPECT_EQ(got[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(got[1].text, "Operation Failed!");
    EXPECT_EQ(got[1].icon, MessageIcon::Error);
}

// This is what a caller gets when nobody chooses: OkCancel counts as accepted and both kinds of
// Yes/No question as Yes.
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

// The CLI's sink: "Caption: text", and a detail text on the line after it.
TEST(MessageSink, StderrSinkPrintsTheDetailOnTheLineAfterTheText) {
    const struct {
        std::string detail;
        std::string printed;
    } cases[] = {
        {"", "Pipe Exception: Bad Read Handle!\n"},
        {"the video program was killed",
         "Pipe Exception: Bad Read Handle!\n  the video program was killed\n"},
    };
    // An empty detail adds no line at all, not even a blank one; otherwise it follows on its own
    // line, indented by two spaces.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const MessageAnswer answer =
            platform::StderrMessageSink({"Bad Read Handle!", "Pipe Exception", MessageIcon::Error,
                                         MessageButtons::Ok, c.detail});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(answer, MessageAnswer::Ok);
    }
}

TEST(MessageSink, TheDetailTravelsWithTheMessage) {
    platform::MessageRecorder recorder;
    platform::ShowMessage("Allocation Error!", "Memory Exception", MessageIcon::Error,
                          MessageButtons::Ok, "too fast");
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].detail, "too fast");
    EXPECT_EQ(recorder.messages()[0].text, "Allocation Error!");
}

// The observer hears each message, detail included, before the sink answers it.
TEST(MessageSink, TheObserverHearsEveryMessageBeforeTheSinkAnswers) {
    platform::MessageRecorder recorder;
    std::vector<std::pair<platform::Message, std::size_t>> heard;  // with what the sink had then
    auto previous = platform::InstallMessageObserver([&](const platform::Message& m) {
        // The size noted here proves the order: 0 at the first message and 1 at the second mean
        // that the recorder did not yet have the message being heard.
        heard.push_back({m, recorder.messages().size()});
    });
    platform::ShowMessage("first", "Disk Exception!", MessageIcon::Warning);
    platform::ShowMessage("second", "Pipe Exception", MessageIcon::Error, MessageButtons::OkCancel,
                          "its detail");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first.text, "first");
    EXPECT_EQ(heard[0].second, 0u);
    EXPECT_EQ(heard[1].first.caption, "Pipe Exception");
    EXPECT_EQ(heard[1].first.detail, "its detail");
    EXPECT_EQ(heard[1].first.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(heard[1].second, 1u);
    EXPECT_EQ(recorder.messages().size(), 2u);
    // Installing another gives this one back.
    auto mine = platform::InstallMessageObserver(std::move(previous));
    ASSERT_TRUE(mine);
    platform::ShowMessage("third", "c", MessageIcon::None);
    EXPECT_EQ(heard.size(), 2u);
}
