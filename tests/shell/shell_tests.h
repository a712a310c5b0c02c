// The shell's test classes register here so one program runs them all.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace kxtest {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& ShellTestClasses();

template <typename T>
struct RegisterShellTest {
    RegisterShellTest() {
        ShellTestClasses().push_back([] { return std::make_unique<T>(); });
    }
};

inline std::vector<TestFactory>& ShellTestClasses() {
    static std::vector<TestFactory> classes;
    return classes;
}

}  // namespace kxtest
