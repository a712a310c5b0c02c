/*
 * Holds the main window's menu as a constant table, together with the program's name strings. A
 * reader walks the rows in order: neighbouring rows with the same popup text form one popup, and
 * the rows between SubmenuStart and SubmenuEnd form a nested menu. The table cannot be changed, so
 * its enabled and checked values are only the starting state.
 */
#include "main/resources/menu_table.h"

#include "main/resources/command_ids.h"

namespace kx {

// The extern declarations in the header give these constants external linkage; without that
// include, a const at namespace scope would be visible in this file alone.
const char* const szAppName = "KESTRIX";
const char* const szTitle = "KESTRIX";
const char* const szClassName = "kxscope.exe";

const std::vector<MenuItem>& MainMenuTable() {
    using K = MenuItemKind;
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // No popup uses an access letter twice: "S&top Test" takes t because "&Save" has S. The tab in
    // "&Index\tF1" parts the label from its shortcut.
    static const std::vector<MenuItem> table = {
        {"&File", K::Command, cmd::NewTest, "&New Test", true, false},
        {"&File", K::Command, cmd::StopTest, "S&top Test", false, false},
        {"&File", K::Command, cmd::Open, "&Open...", true, false},
        {"&File", K::Command, cmd::Close, "&Close", false, false},
        {"&File", K::Command, cmd::Save, "&Save", false, false},
        {"&File", K::Command, cmd::SaveAs, "Save &as...", false, false},
        {"&File", K::Command, cmd::ExportJson, "&Export JSON...", false, false},
        {"&File", K::Separator, 0, "", true, false},
        {"&File", K::Command, cmd::Mail, "&Mail", false, false},
        {"&File", K::Command, cmd::Print, "&Print...", false, false},
        {"&File", K::Command, cmd::PrinterSetup, "P&rinter setup...", true, false},
        {"&File", K::Separator, 0, "", true, false},
        {"&File", K::Command, cmd::Exit, "E&xit", true, false},
        {"&Options", K::Command, cmd::Preferences, "&Preferences", true, false},
        {"&Options", K::Command, cmd::ResultComparisons, "&Result Comparisons", true, false},
        {"&Options", K::Command, cmd::CompareRuns, "Co&mpare Two Stored Runs", true, false},
        {"&Options", K::Command, cmd::Configuration, "C&onfiguration", true, false},
        {"&Options", K::Separator, 0, "", true, false},
        {"&Options", K::Command, cmd::RunAllTests, "Run &All Tests", true, false},
        {"&Options", K::Command, cmd::RunCpuTest, "Run &CPU Test", true, false},
        {"&Options", K::Command, cmd::RunDiskTest, "Run &Disk Test", true, false},
        {"&Options", K::Command, cmd::RunVideoTest, "Run &Video Test", true, false},
        {"&Options", K::SubmenuStart, 0, "&Test Drives", true, false},
        {"&Options", K::Command, cmd::FirstDrive, "&Item", true, false},
        {"&Options", K::SubmenuEnd, 0, "", true, false},
        {"&Help", K::Command, cmd::HelpIndex, "&Index\tF1", true, false},
        {"&Help", K::Command, cmd::UsingHelp, "&Using help", true, false},
        {"&Help", K::Separator, 0, "", true, false},
        {"&Help", K::Command, cmd::About, "&About...", true, false},
    };
    return table;
}

}  // namespace kx
