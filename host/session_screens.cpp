// Screens of the session that the command entry has no command for.
#include "host/session_screens.h"

#include "host/host_framework.h"

#include "bwps/session.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

// The only user level that may open the system options while passwords are in force; a higher
// level is refused as well as a lower one.
constexpr int kSupervisorLevel = 5;
// RunSystemOptions reports this return of RSEditInterface as 2, "left with Esc"; any other return
// counts as done.
constexpr int kScreenLeftWithEsc = 27;
constexpr const char* kSystemOptionsTitle = "System options";

// Each field's offset and width place it in the buffer of kPickBufferSize bytes that the lookup
// fills: the customer's name, for example, takes bytes 11 to 50, and every field ends before byte
// 128.
const LookupCommand kLookupCommands[] = {
    {"lookup-customer",
     901,
     "Look up a customer",
     "BWPSLookupCustomer",
     "customer",
     {{"Code", 0, 10},
      {"Name", 11, 40},
      {"ZIP code", 52, 10},
      {"Salesperson", 63, 5},
      {"Receivables account", 69, 10},
      {"Interface code", 80, 5},
      {"Code 27", 86, 5}}},
    {"lookup-product",
     902,
     "Look up a product",
     "BWPSLookupProduct",
     "product",
     {{"Code", 0, 14},
      {"Description", 15, 30},
      {"Interface code", 46, 5},
      {"Alternate code", 52, 8},
      {"Vendor code", 61, 10},
      {"Sub-item code", 72, 3}}},
};

// Of these entries only RSPromoRepScreen is called with an argument, a null caller.
const NamedScreen kNamedScreens[] = {
    {"RSPromotionalPrice", 904, "Promotional prices", false},
    {"RSPromoRepScreen", 905, "Promotional price report", true},
    {"RSEditVarsFile", 906, "Form variables", false},
};

}  // namespace

// The word is matched exactly, case included, against the table; null when no lookup has that
// word.
const LookupCommand* LookupByWord(const std::string& word)
{
    for (const LookupCommand& l : kLookupCommands)
        if (word == l.word)
            return &l;
    return nullptr;
}

const LookupCommand* LookupByMenuNumber(int number)
{
    for (const LookupCommand& l : kLookupCommands)
        if (number == l.menuNumber)
            return &l;
    return nullptr;
}

// A field ends at its width or at its first NUL, whichever comes first, so the buffer need not
// terminate it. Trailing blanks are dropped, so "Acme      " prints as "  Name: Acme" and an empty
// field prints as "  Name:".
std::string PickedText(const LookupCommand& l, const char* buffer)
{
    std::string text;
    for (const PickedField& f : l.fields) {
        std::string value(buffer + f.offset, strnlen(buffer + f.offset, f.width));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        text += std::string("  ") + f.caption + ":" +
                (value.empty() ? "" : " " + Printable(Shown(value))) + "\n";
    }
    return text;
}

int RunLookup(Host& h, const LookupCommand& l, char* buffer)
{
    using Entry = int (*)(char*);
    // The entry is resolved by name in the base library at each call, and the buffer is left
    // untouched when it is missing.
    const auto entry = reinterpret_cast<Entry>(dlsym(h.libs.base, l.entry));
    if (entry == nullptr)
        return -1;
    // Clearing the buffer makes any field the lookup leaves unwritten read as empty; the caller's
    // buffer must hold kPickBufferSize bytes.
    std::memset(buffer, 0, kPickBufferSize);
    return entry(buffer) != 0 ? 1 : 0;
}

const NamedScreen* NamedScreenOf(const std::string& word, int menuNumber)
{
    // The first screen that matches either the menu number or the name wins, so a number that
    // matches an earlier entry takes precedence over a name that matches a later one.
    for (const NamedScreen& n : kNamedScreens)
        if (n.menuNumber == menuNumber || strcasecmp(word.c_str(), n.entry) == 0)
            return &n;
    return nullptr;
}

int RunNamedScreen(Host& h, const NamedScreen& n)
{
    void* const symbol = dlsym(h.libs.base, n.entry);
    if (symbol == nullptr)
        return -1;
    // The screen's own return is discarded, so 0 only means it ran.
    if (n.takesCaller)
        reinterpret_cast<int (*)(void*)>(symbol)(nullptr);
    else
        reinterpret_cast<int (*)()>(symbol)();
    return 0;
}

int RunSystemOptions(Host& h, std::string& why)
{
    using Screen = int (*)();
    const auto screen = reinterpret_cast<Screen>(dlsym(h.libs.base, "RSEditInterface"));
    const auto inForce = reinterpret_cast<Screen>(dlsym(h.libs.base, "PasswordsInForce"));
    if (screen == nullptr || inForce == nullptr)
        return -1;
    // The supervisor level must match exactly; while passwords are not in force, any signed-in
    // user reaches the screen.
    if (inForce() != 0 && h.Session()->UserLevel != kSupervisorLevel) {
        why = "the system options are the supervisor's while passwords are in force";
        return 1;
    }
    return screen() == kScreenLeftWithEsc ? 2 : 0;
}

// The numbers come out in order: lookups 901 and 902, system options 903, named screens 904 to
// 906.
std::vector<MenuEntry> SessionScreenEntries()
{
    std::vector<MenuEntry> menu;
    for (const LookupCommand& l : kLookupCommands)
        menu.push_back({l.menuNumber, l.title, true});
    menu.push_back({kSystemOptionsMenuNumber, kSystemOptionsTitle, true});
    for (const NamedScreen& n : kNamedScreens)
        menu.push_back({n.menuNumber, n.title, true});
    return menu;
}

}  // namespace host
