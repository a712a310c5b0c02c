// The results text: the ordered report lines that the results window paints, result
// files save, the printer prints and the mail body carries. Appending is safe from any
// thread and never waits for a repaint; the listener hears of every appended line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kx {

class ResultsText {
  public:
    using Listener = std::function<void(std::size_t index, const std::string& line)>;

    void Append(const std::string& line);
    // Starts a new, empty text (num = 0).
    void Clear();
    std::size_t num() const;
    std::vector<std::string> Lines() const;
    // Replaces the whole text (a result file that was opened).
    void Replace(std::vector<std::string> lines);
    // The listener is called after each Append, in order, outside any repaint.
    void SetListener(Listener listener);

  private:
    struct Impl;
    Impl& impl() const;
};

// The program's one results text.
ResultsText& szGreeting();

// Appends a line to the results text.
void output_string(const char* buffer);
inline void output_string(const std::string& buffer) {
    output_string(buffer.c_str());
}
// The kernels' and modules' way to put a line into the results window.
void passtring(const char* buffer);
inline void passtring(const std::string& buffer) {
    passtring(buffer.c_str());
}

}  // namespace kx
