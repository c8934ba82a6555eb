// bwpos with no arguments: the sign-in and the menu of commands in a
// terminal.
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/host_session.h"
#include "host/session_screens.h"
#include "host/subcommand.h"

#include "bwps/fixed_text.h"
#include "bwps/session.h"
#include "text_encoding.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMenuHelpScreen = "MainMenu";  // the menu's help topic

// What the sign-in and the banner leave on the screen only as its top
// line, said in words: who is signed in, or the company open and its folder.
std::string WhatTheSessionIs(Host& h, int number)
{
    const SessionBlock* s = h.libs.GetSessionPaths();
    if (s == nullptr)
        return "";
    if (number == kCompanyHeading)
        return "The company open is " +
               Printable(Shown(
                   std::string(s->CompanyName, strnlen(s->CompanyName, sizeof s->CompanyName)))) +
               ", its data in " +
               Printable(std::string(s->DataPath, strnlen(s->DataPath, sizeof s->DataPath))) +
               "; the top line shows it with its open period.";
    if (h.libs.PasswordsInForce == nullptr || h.libs.PasswordsInForce() == 0)
        return "Passwords are not in force: nobody needs to sign in.";
    if (s->UserLevel == BWPS_SUPERVISOR_LEVEL)
        return "Signed in as the supervisor.";
    // the id as typed: the stored field is padded with blanks
    const std::string user =
        bwps::text::TrimRight(std::string_view(s->UserId, strnlen(s->UserId, sizeof s->UserId)));
    return user.empty() ? "Nobody is signed in." : "Signed in as " + Printable(Shown(user)) + ".";
}

// A screen of the host's own over the open company, while a backup or
// restore at another station holds the company: true after the one box
// that says so (the station stays at its menu, as for a command).
bool CompanyHeldNow(Host& h)
{
    using HeldFn = int (*)();
    auto held = reinterpret_cast<HeldFn>(dlsym(h.libs.extensions, "BWPS1OpenCompanyHeld"));
    return held != nullptr && held() != 0;
}

}  // namespace

int RunInteractive(const std::string& given)
{
    if (!TerminalAttached())
        return Fail("no terminal to sign in at: give a COMMAND to run headless (see bwpos --help)");
    Host h;
    if (int status = h.Load())
        return status;
    // the company named on the command line, opened instead of the default
    // one (one that cannot be opened offers the list, as the default does)
    std::string company;
    if (!given.empty()) {
        std::string error;
        company = CompanyFolder(given, error);
        if (company.empty())
            return Fail(error, kExitCompany);
        std::error_code ec;
        if (!fs::is_directory(company, ec))
            return Fail("company folder " + Printable(company) + " does not exist", kExitCompany);
    }
    if (std::string why; !UseTerminal(why))
        return Fail("unusable terminal: " + why, kExitUsage);
    // Without any company yet, the log-in offers the first-company screen.
    if (!h.HasListedCompany())
        MarkFirstRun();
    h.Start(company);
    int exitCode = 0;
    h.Login(&exitCode);
    if (exitCode != 0 || h.Session()->DataPath[0] == 0) {
        // Left at the conversion of the default company: its data stays as
        // it was and the next start offers the conversion again.
        // A company held by a backup or restore was named in one box: it
        // is not opened, and nothing else of it is tried.
        std::string heldFile;
        const std::string held = exitCode == 27 ? h.HeldDefaultCompany(heldFile) : std::string();
        const std::string older =
            exitCode == 27 && held.empty() ? h.OlderDefaultCompany() : std::string();
        const std::string refusal = h.SignInRefusal();
        const std::string unconverted = h.ConversionRefusal();
        h.Stop();
        EndTerminal();
        if (!held.empty())
            return Fail(CompanyInUseLine(Printable(held), heldFile), kExitCompanyInUse);
        if (!unconverted.empty())
            return Fail("the company" + (older.empty() ? "" : " in " + Printable(older)) +
                            " was not converted: " + unconverted,
                        kExitCompany);
        if (!older.empty())
            return Fail("the company in " + Printable(older) +
                            " was not opened: its data is of an earlier release and was not "
                            "converted (F10 on the conversion screen converts it)",
                        kExitSignIn);
        if (exitCode == kExitSignIn)
            return Fail(
                "no company was opened: the company list offered for the company that "
                "cannot be opened was left",
                kExitSignIn);
        return Fail("not signed in: " + refusal, kExitSignIn);
    }
    std::vector<MenuEntry> menu = h.Menu();
    for (const MenuEntry& e : SessionScreenEntries())
        menu.push_back(e);
    for (;;) {
        // stored text: the company's name, and its folder as a screen shows it
        const std::string heading = std::string(h.Session()->CompanyName) + "  " +
                                    bwps::encoding::StoredShown(h.Session()->DataPath);
        const int number = ChooseCommand(menu, heading);
        if (number == kMenuHelp) {
            if (h.libs.ShowScreenHelp != nullptr)
                h.libs.ShowScreenHelp(kMenuHelpScreen, nullptr);
            else
                Notice("The help is not available in this build.");
            continue;
        }
        if (number == 0 || number == kConfirmExit) {
            h.Run(kConfirmExit, &exitCode);
            if (exitCode == kExitCancelled)
                break;
            continue;
        }
        if ((LookupByMenuNumber(number) != nullptr || NamedScreenOf("", number) != nullptr ||
             number == kSystemOptionsMenuNumber) &&
            CompanyHeldNow(h))
            continue;
        if (const LookupCommand* l = LookupByMenuNumber(number)) {
            char buffer[kPickBufferSize];
            const int picked = RunLookup(h, *l, buffer);
            if (picked < 0)
                Notice(std::string(l->entry) + " is not in the libraries.");
            else if (picked == 0)
                Notice(std::string("No ") + l->noun + " was picked.");
            else
                Notice(std::string("Picked ") + l->noun + ":\n" + PickedText(*l, buffer));
            continue;
        }
        if (const NamedScreen* named = NamedScreenOf("", number)) {
            if (RunNamedScreen(h, *named) < 0)
                Notice(std::string(named->entry) + " is not in the libraries.");
            continue;
        }
        if (number == kSystemOptionsMenuNumber) {
            std::string why;
            const int result = RunSystemOptions(h, why);
            if (result < 0)
                Notice("RSEditInterface is not in the libraries.");
            else if (result == 1)
                Notice("Refused: " + why + ".");
            continue;
        }
        char refusal[400] = {};
        if (h.Run(number, &exitCode) == -1)
            Notice("That command is not known.");
        else if (h.libs.CommandRefused(refusal, sizeof refusal) == 2)
            Notice(std::string("Refused: ") + refusal + ".");
        else if (number == kLogin || number == kCompanyHeading)
            Notice(WhatTheSessionIs(h, number));
    }
    h.Stop();
    EndTerminal();
    return 0;
}

}  // namespace host
