// The Test Drives menu built from the drive table at start-up, and a disk run started
// from the menu on the chosen drives.
#include <QMenu>
#include <QTemporaryDir>
#include <filesystem>
#include <regex>

#include "main/disk/drive_table.h"
#include "main/engine/progress.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {

// Every test gets its drives from a source installed before the window is made, since the menu is
// filled at start-up and a later source would come too late for it. The tests reach the items
// through their command ids and compare them with the window's chosen flags. Cleanup drops the
// window first and then takes the source away, so a drive list does not leak into the next test.
class DriveMenuTest : public QObject, ShellFixture {
    Q_OBJECT

    // The window starts with these directories as its fixed drives.
    void MakeWindowWithDrives(const QStringList& roots) {
        std::vector<platform::LogicalDrive> drives;
        for (const QString& root : roots)
            drives.push_back({root.toStdString(), "test", platform::DriveKind::Fixed});
        // The list is captured by value: the source can still be called after this function has
        // returned and its local vector is gone.
        kx::InstallDriveSource([drives] { return drives; });
        MakeWindow();
    }
    // Finds the menu as the parent of the first drive's action. A parent that is not a QMenu gives
    // an empty list, which the size checks of the tests then report.
    QList<QAction*> DriveItems() const {
        auto* menu = qobject_cast<QMenu*>(item(kx::cmd::FirstDrive)->parent());
        return menu ? menu->actions() : QList<QAction*>{};
    }

  private slots:
    void cleanup() {
        DropWindow();
        kx::InstallDriveSource(nullptr);
    }

    // The one drive offered is of kind Ram, so the fixed count is 0 and the menu keeps its single
    // item with its original text.
    void noFixedDriveKeepsThePlaceholder() {
        kx::InstallDriveSource([] {
            return std::vector<platform::LogicalDrive>{{"/tmp", "tmpfs", platform::DriveKind::Ram}};
        });
        MakeWindow();
        QCOMPARE(DriveItems().size(), 1);
        QCOMPARE(DriveItems()[0]->text(), QString("&Item"));
        QCOMPARE(kx::FixedDriveCount(), 0);
    }

    void theSecondDriveStandsAboveTheFirstAndIsNotChosen() {
        MakeWindowWithDrives({"/first", "/second", "/third"});
        const QList<QAction*> items = DriveItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QString("Test Drive /second"));
        QCOMPARE(items[1]->text(), QString("Test Drive /third"));
        QCOMPARE(items[2]->text(), QString("Test Drive /first"));
        // Command ids follow the drive table, not the menu position: /second is table entry 1, so
        // the top item is FirstDrive + 1.
        QCOMPARE(items[2], item(kx::cmd::FirstDrive));
        QCOMPARE(items[0], item(kx::cmd::FirstDrive + 1));
        QVERIFY(items[2]->isChecked());
        QVERIFY(!items[0]->isChecked() && !items[1]->isChecked());
        QCOMPARE(window->chosen_drives()[0], true);
        QCOMPARE(window->chosen_drives()[1], false);
        QCOMPARE(kx::FixedDriveCount(), 3);
        // Picking the second drive's item chooses it.
        items[0]->trigger();
        QVERIFY(items[0]->isChecked());
        QCOMPARE(window->chosen_drives()[1], true);
        // Triggering an item toggles it. The first drive started out chosen, so one trigger clears
        // it.
        items[2]->trigger();
        QCOMPARE(window->chosen_drives()[0], false);
    }

    void runDiskTestMeasuresTheCheckedDrivesAndLeavesNothing() {
        QTemporaryDir a, b, c;
        MakeWindowWithDrives({a.path(), b.path(), c.path()});
        item(kx::cmd::FirstDrive + 2)->trigger();  // the third drive as well as the first
        item(kx::cmd::RunDiskTest)->trigger();
        QVERIFY(RunNewTest());
        const auto text = lines();
        std::vector<std::string> cached;
        // rfind with start position 0 can match only at the front of the line, which makes it a
        // prefix test.
        for (const auto& line : text)
            if (line.rfind("Cached I/O performance is: ", 0) == 0) cached.push_back(line);
        QCOMPARE(cached.size(), std::size_t(2));
        const std::regex for_drive(
            R"(Cached I/O performance is: [0-9.e+]+ Megabytes/sec for drive (.*))");
        std::smatch m;
        // regex_match must cover the whole line, so group 1 is exactly the drive's path. The first
        // line is for a and the second for c; b was never checked.
        QVERIFY(std::regex_match(cached[0], m, for_drive));
        QCOMPARE(QString::fromStdString(m[1]), a.path());
        QVERIFY(std::regex_match(cached[1], m, for_drive));
        QCOMPARE(QString::fromStdString(m[1]), c.path());
        int totals = 0;
        for (const auto& line : text) totals += line.rfind("Total Disk Score:  ", 0) == 0;
        QCOMPARE(totals, 2);
        for (QTemporaryDir* d : {&a, &b, &c})
            QVERIFY(std::filesystem::is_empty(d->path().toStdString()));
        QVERIFY(!kx::ProgressWindowExists());
    }
};

static RegisterShellTest<DriveMenuTest> registered;

}  // namespace kxtest

#include "drive_menu_test.moc"
