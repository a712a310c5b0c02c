// The one way the engine talks to the user: a message box with a text, a caption, an
// icon and a set of buttons (and, where the text alone does not tell the user why, a
// detail text), answered by the installed sink. The GUI shows a modal box
// (the calling thread waits for the answer), the CLI prints "Caption: text" on standard
// error and takes the default answer, tests record the calls.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons = MessageButtons::Ok;
    // Why it happened, where the text (kept as it always reads) does not say; may be empty.
    std::string detail = {};
};

using MessageSink = std::function<MessageAnswer(const Message&)>;

// The answer a box gives when nobody is there to choose: its first button.
MessageAnswer DefaultAnswer(MessageButtons buttons);

// Installs the sink that answers ShowMessage; returns the previous one.
MessageSink InstallMessageSink(MessageSink sink);

// Hears every message shown, before the sink answers it, on the thread that shows it
// (the run's results keep what a run showed). One observer at a time; returns the
// previous one.
using MessageObserver = std::function<void(const Message&)>;
MessageObserver InstallMessageObserver(MessageObserver observer);

// Shows a message through the installed sink (standard error when none is installed).
MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok,
                          const std::string& detail = {});

// Prints "Caption: text" on standard error (a detail text on the next line, indented)
// and gives the default answer.
MessageAnswer StderrMessageSink(const Message& message);

// Records every message; answers with a scripted answer, else the default one.
class MessageRecorder {
  public:
    MessageRecorder();
    ~MessageRecorder();  // puts the previous sink back
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Message> messages() const;
    void clear();
    // Answers the next boxes with these answers, in order.
    void ScriptAnswers(std::vector<MessageAnswer> answers);

  private:
    MessageAnswer Record(const Message& message);
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<MessageAnswer> answers_;
    MessageSink previous_;
};

}  // namespace platform
