// The printer of the message log. The session keeps the log (MSGLOG.TXT of
// the data folder: the lines of one opening are added to its end when it
// closes) and prints its lines as a plain-text report through the report
// writer, which sets the printer as the library loads.
#pragma once

namespace bwps::session {

struct MessageLogPrinter {
    // Opens a silent plain-text report titled `title` into the file at
    // `path`: the report, or null when it did not open.
    void* (*open)(const char* path, const char* title);
    // Writes a line at the column, on a new page with its heading when the
    // page is full.
    void (*line)(void* report, const char* text, int column);
    void (*newLines)(void* report, int count);
    void (*heading)(void* report);
    // Closes the report, which puts its file in place, and frees it.
    void (*close)(void* report);
};

// Sets the printer; the answer (true) lets a namespace-scope initialiser
// set it when the library is loaded. Without a printer the log does not
// open.
bool SetMessageLogPrinter(const MessageLogPrinter& printer);

}  // namespace bwps::session
