// What the host asks of the screen framework: the application object, the
// script driver and its transcript, the terminal driver and the menu.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct MenuEntry {
    int number;
    std::string title;
    bool available = true;  // false: listed, marked and answered "not available"
};

// Why the server of a company folder on a server cannot be used (its
// connection file unreadable, the server not answering), or empty when the
// folder is local or its server answers.
std::string ServerProblem(const std::string& folder);

// Fills the application object that the libraries read at sign-in.
void SetApplication(const std::string& user, const std::string& password,
                    const std::string& parameters, const std::string& station,
                    const std::string& company);

// Largest script file taken.
constexpr long long kScriptLimit = 16LL * 1024 * 1024;
// Largest line number a "pick" event may name.
constexpr long kPickLimit = 32767;

// Headless: the script driver with the events of the file (or none).
// False with a one-line reason when the file cannot be used: it cannot be
// read, is a folder, a device, a pipe or larger than kScriptLimit, holds a
// NUL byte, or has a line that is not an event (named by its number).
bool UseScript(const std::string& path, std::string& error);
// Events of the script not taken yet.
int ScriptEventsLeft();

// The transcript line of the first script step that could not apply to the
// screen it reached (the rest of the script was then not used); empty when
// every step applied.
std::string RefusedScriptStep();
// The screen the script ran out on that Esc did not close (closed by force,
// what it held unsaved); empty when none.
std::string ForcedCloseOfScript();

// A path given on the command line as the program names files on disk and
// in the company list: in UTF-8, converted once from the locale's character
// set. A path whose folders are already named on disk in the locale's own
// bytes (more of it found so than converted) is taken as it is.
std::string PathFromLocale(const std::string& given);

// The text with control characters written as escapes (\n, \t, \xNN), for
// one-line messages.
std::string Printable(const std::string& text);

// This user's name, and whose a file is ("NAME belongs to USER, group
// GROUP, mode 0660"; its folder's where the file is not there; empty when
// neither can be looked at), for lines that say this user may not read or
// write it.
std::string ThisUser();
std::string Whose(const std::string& path);

// An argument (in the locale's character set) as stored text: false with a
// one-line reason naming `what` when it holds a character stored text
// cannot.
bool StoredArgument(const std::string& argument, const std::string& what, std::string& stored,
                    std::string& error);
// Stored text for standard output and error: UTF-8, as every line Say
// writes.
std::string Shown(const std::string& stored);
// Every line the program writes to standard output or standard error goes
// out here, the one place its characters are converted: the text is UTF-8
// (a line that is not, which a stored field or an earlier build left in
// the stored character set, is read as Windows-1252 once), written in the
// locale's character set (UTF-8 unless the locale names another).
void Say(std::FILE* stream, const std::string& text);
void SayF(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Stored text padded with blanks to `width` characters, for a column of
// standard output.
std::string ShownColumn(const std::string& stored, size_t width);
// What the screens showed so far.
std::string Transcript();
void ClearTranscript();
// From now on every transcript line goes to standard output as the screens
// make it (what was kept first), and none is kept: a long job can be
// followed as it runs, in memory that does not grow with it.
void StreamTranscript();

// A terminal is attached: the terminal driver runs the screens.
bool TerminalAttached();
// False with one line saying why when the terminal cannot run the screens
// (unknown or without cursor addressing, smaller than 80 x 24).
bool UseTerminal(std::string& why);
// The host starts for the first time: no company is known yet.
void MarkFirstRun();
// Shows the menu with the command chosen last highlighted; the chosen
// command number, 0 to leave, or kMenuHelp for F1. A command this build
// lacks is answered in words and the menu stays.
constexpr int kMenuHelp = -1;
int ChooseCommand(const std::vector<MenuEntry>& entries, const std::string& heading);
// A line of text for the person at the terminal.
void Notice(const std::string& text);  // UTF-8
void EndTerminal();

}  // namespace host
