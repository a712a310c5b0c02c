/*
 * Delivers each message to one process-wide observer and then to one process-wide sink, whose
 * answer goes back to the caller. ShowMessage copies both under the mutex and calls them after
 * releasing it. With no sink installed the message goes to standard error. A MessageRecorder takes
 * the sink's place for its lifetime, and its destructor restores what it replaced.
 */
#include "platform/message_sink.h"

#include <cstdio>

namespace platform {
namespace {

std::mutex g_sink_mutex;
MessageSink g_sink;
MessageObserver g_observer;

}  // namespace

MessageAnswer DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            break;
    }
    return MessageAnswer::Ok;
}

MessageSink InstallMessageSink(MessageSink sink) {
    std::lock_guard lock(g_sink_mutex);
    // The swap leaves the earlier sink in the parameter, so the caller receives it and can put it
    // back; an empty one means that none was installed.
    std::swap(g_sink, sink);
    return sink;
}

MessageObserver InstallMessageObserver(MessageObserver observer) {
    std::lock_guard lock(g_sink_mutex);
    std::swap(g_observer, observer);
    return observer;
}

MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons, const std::string& detail) {
    MessageSink sink;
    MessageObserver observer;
    {
        // The mutex is not recursive: holding it during the calls would deadlock a sink that shows
        // a message or installs another sink.
        std::lock_guard lock(g_sink_mutex);
        sink = g_sink;
        observer = g_observer;
    }
    Message message{text, caption, icon, buttons, detail};
    if (observer) observer(message);
    return sink ? sink(message) : StderrMessageSink(message);
}

MessageAnswer StderrMessageSink(const Message& message) {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    if (!message.detail.empty()) std::fprintf(stderr, "  %s\n", message.detail.c_str());
    std::fflush(stderr);
    return DefaultAnswer(message.buttons);
}

MessageRecorder::MessageRecorder() {
    previous_ = InstallMessageSink([this](const Message& m) { return Record(m); });
}

// Nested recorders must end in reverse order of creation, since previous_ may hold a sink that
// points to the outer recorder.
MessageRecorder::~MessageRecorder() {
    InstallMessageSink(std::move(previous_));
}

std::vector<Message> MessageRecorder::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void MessageRecorder::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

void MessageRecorder::ScriptAnswers(std::vector<MessageAnswer> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
}

MessageAnswer MessageRecorder::Record(const Message& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    // Scripted answers are used up from the front. After {No, Cancel}, the first two boxes get
    // those and a third with YesNo buttons gets the default, Yes.
    if (!answers_.empty()) {
        MessageAnswer answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }
    return DefaultAnswer(message.buttons);
}

}  // namespace platform
