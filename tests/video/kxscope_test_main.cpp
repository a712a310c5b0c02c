// The kxscope tests run inside a QApplication: on the display when there is one (the
// 3-D test needs its OpenGL windows), else on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const char* display = std::getenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", display && *display ? "xcb" : "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
