#pragma once
#include <array>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace velmo {

struct MenuEntry {
  std::string_view id;  // empty for the separator
  std::string_view label;
};

inline constexpr std::array<MenuEntry, 6> TRAY_MENU = {{
    {"feed", "밥 주기"},
    {"wand", "낚싯대 들기 / 내려놓기"},
    {"settings", "고양이 꾸미기…"},
    {"", ""},
    {"refit", "제자리(화면 다시 맞추기)"},
    {"quit", "종료"},
}};

inline constexpr std::string_view TRAY_ID = "tray";
inline constexpr std::string_view TRAY_TOOLTIP = "Velmo";

// The status-bar menu in TRAY_MENU order; the first failing creation stops the rest.
Result<shell::Menu> build_menu(shell::App& app);

// The status-bar icon with the application's default icon; "icon" when there is none.
Status create_tray(shell::App& app, shell::Menu menu);

// A menu choice, on the main thread.
void on_tray_menu(shell::App& app, const std::string& id);

// Forwards a menu id to the page as an event with a null payload; "settings" also makes the
// window take clicks and the focus so the look editor can be used.
void send(shell::App& app, const std::string& id);

}  // namespace velmo
