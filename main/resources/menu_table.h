// Menu 10, the main window's menu bar, as a table of (popup, command, text, state).
#pragma once

#include <string>
#include <vector>

namespace kx {

enum class MenuItemKind { Command, Separator, SubmenuStart, SubmenuEnd };

struct MenuItem {
    std::string popup;  // the top-level popup this item belongs to ("&File" ...)
    MenuItemKind kind;
    int command;       // 0 for separators and submenu markers
    std::string text;  // "&New Test"; for SubmenuStart the submenu's title
    bool enabled;      // false: grayed
    bool checked;
};

// The items in menu order.
const std::vector<MenuItem>& MainMenuTable();

// The string table of the main program.
extern const char* const szAppName;    // string 10, "KESTRIX"
extern const char* const szTitle;      // string 20, "KESTRIX"
extern const char* const szClassName;  // string 30, "kxscope.exe", the start-up mutex

}  // namespace kx
