// Screens of the session that the command entry has no command for: the
// customer and product lookups, the system options, the promotional prices
// and their report, and the form variables. The menu lists them under
// numbers of their own; a headless run names them by a word.
#pragma once

#include "host/host_framework.h"
#include "host/subcommand.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// A field of the buffer that the session's customer and product lookups
// fill: its caption, place and width.
struct PickedField {
    const char* caption;
    size_t offset;
    size_t width;
};

// The customer and product lookups of the menu and of the command line.
struct LookupCommand {
    const char* word;  // command word of headless runs
    int menuNumber;    // entry of the menu (no command of the command entry)
    const char* title;
    const char* entry;  // the session's lookup
    const char* noun;
    std::vector<PickedField> fields;
};
constexpr size_t kPickBufferSize = 128;

const LookupCommand* LookupByWord(const std::string& word);
const LookupCommand* LookupByMenuNumber(int number);

// The fields of a pick buffer, one "caption: value" line each.
std::string PickedText(const LookupCommand& l, const char* buffer);

// Runs a lookup of the signed-in session: 1 picked (the fields in
// buffer), 0 nothing picked, -1 the entry is not in the libraries.
int RunLookup(Host& h, const LookupCommand& l, char* buffer);

// Screens of the session that no command opens, run by their entry's name
// (any case): the promotional prices and their report, and the form
// variables that printed forms name.
struct NamedScreen {
    const char* entry;
    int menuNumber;
    const char* title;
    bool takesCaller;  // the entry takes a caller (given none), else no argument
};

// The screen of that entry name (any case) or menu number; null when none.
const NamedScreen* NamedScreenOf(const std::string& word, int menuNumber);

// Runs the screen: 0 done, -1 not in the libraries.
int RunNamedScreen(Host& h, const NamedScreen& n);

// The system options (passwords in force, posting and sales options): a
// screen of the session that the command entry has no command for. While
// passwords are in force only the supervisor opens it.
constexpr const char* kSystemOptionsWord = "system-options";
constexpr int kSystemOptionsMenuNumber = 903;

// Runs the system options: 0 done, 1 refused (the reason in `why`), 2 left
// with Esc, -1 the screen is not in the libraries.
int RunSystemOptions(Host& h, std::string& why);

// The menu's entries for these screens, after the commands: the lookups,
// the system options, the named screens.
std::vector<MenuEntry> SessionScreenEntries();

}  // namespace host
