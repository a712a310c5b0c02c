// Runs every shell test class in one QApplication, each with a private settings store.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings_store.h"
#include "shell_tests.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir store;
    platform::settings::UseDirectory(store.path().toStdString());
    int failures = 0;
    // KX_TEST_CLASS=Name runs one class only (for working on it).
    const QByteArray only = qgetenv("KX_TEST_CLASS");
    for (auto& make : kxtest::ShellTestClasses()) {
        std::unique_ptr<QObject> test = make();
        if (!only.isEmpty() && !QByteArray(test->metaObject()->className()).endsWith(only))
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
