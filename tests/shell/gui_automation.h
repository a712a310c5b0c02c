// Answering the boxes and dialogs a command opens, the way a user would: a timer waits
// for the next modal window and acts on it.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kxtest {

// Offers every modal window that shows within `timeout_ms` to `action` until it takes
// one (returns true).
void WhenModal(std::function<bool(QWidget*)> action, int timeout_ms = 10000);
// Clicks `button` of the next box, then accepts the file dialog that follows with
// `path` (cancels it when empty).
void AnswerBoxThenChooseFile(const QString& button, const QString& path);
// Clicks the box's button with this text ("&Yes", "&No", "OK" ... matched without '&').
void AnswerBox(const QString& button);
// Records the text and title of the next box, then clicks `button`.
void AnswerBox(const QString& button, QString* title, QString* text);
// Accepts the next file dialog with this path, or cancels it when the path is empty.
void ChooseFile(const QString& path);
// Whether a modal window was acted on since the last call.
bool ActedSinceLastAsked();

// Processes events until `done` or the time is up.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace kxtest
