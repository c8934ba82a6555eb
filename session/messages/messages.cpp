// Numbered messages of the message data file, showing and asking them, and
// the record-manager error report.
#include "bwps/messages.h"
#include "bwps/status_windows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/neighbours.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "disk_path.h"
#include "fx.h"
#include "ownership.h"
#include "recman.h"
#include "session/messages/status_messages.h"
#include "session/session_internal.h"
#include "session/ui/upper_entries.h"

using bwps::FileNo;
using bwps::Status;
using bwps::Table;

namespace {

// Record-manager error reports shown since the session began: how many, and
// the status and path of the last one (the host's exit status reads them).
int g_errorReports = 0;
int g_lastErrorStatus = 0;
std::string g_lastErrorPath;
// The record manager's own line of why, for a 14 where it refused a file of
// its own, as it stood when that report was shown.
std::string g_lastErrorLine;

// Set while the lines of an error report are built. Reading the
// explanation can fail and report that failure; such a report is not shown
// (the report being built says that its explanation is missing instead), so
// the report never calls itself again.
bool g_buildingReport = false;

struct BuildingReport {
    BuildingReport() : was(g_buildingReport) { g_buildingReport = true; }
    ~BuildingReport() { g_buildingReport = was; }
    BuildingReport(const BuildingReport&) = delete;
    BuildingReport& operator=(const BuildingReport&) = delete;
    bool was;
};

// What a record-manager operation code does, in a word.
const char* OperationWord(int operation)
{
    if (operation == MESSAGE_OPEN_OPERATION)
        return "open";
    switch (operation % 100) {
        case B_INSERT:
            return "insert";
        case B_UPDATE:
            return "update";
        case B_DELETE:
            return "delete";
        case B_CREATE:
        case B_CREATE_SUP_INDEX:
            return "create";
        case B_BEGIN_TRAN:
        case B_END_TRAN:
        case B_ABORT_TRAN:
            return "transaction";
        case B_UNLOCK:
        case -1:
        case -2:
            return "unlock";
        default:
            return "read";
    }
}

void NoteErrorReport(int status, const char* path)
{
    ++g_errorReports;
    g_lastErrorStatus = status;
    g_lastErrorPath = path != nullptr ? path : "";
    char line[1024] = {};
    g_lastErrorLine = status == B_RECOVERY_FILE && RecmanProblem(line, sizeof line) > 0 ? line : "";
    // the file at fault, which need not be the one whose call gave 14 (a
    // log is brought in at the first open of its folder)
    char file[1024] = {};
    if (!g_lastErrorLine.empty() && RecmanProblemFile(file, sizeof file) > 0)
        g_lastErrorPath = file;
}

// Opens the message data file. The status; a failure is reported.
int OpenMessageFile(Table& file)
{
    const Status status = file.Open(FileNo::MessageTexts);
    status.Report();
    return status.status;
}

// Reports a failed read of the message data file.
void ReportMessageFileError(int status, int operation)
{
    Status{status, operation, FileNo::MessageTexts}.Report();
}

int ContextOf(int number, int context)
{
    return context == MESSAGE_DEFAULT_CONTEXT ? MessageResourceId(number) : context;
}

char* NewLine(const char* text)
{
    auto* line = static_cast<char*>(FxAlloc(1, MESSAGE_LINE_SIZE));
    if (line == nullptr)
        return nullptr;
    std::memset(line, 0, MESSAGE_LINE_SIZE);
    if (text != nullptr)
        std::memcpy(line, text, strnlen(text, MESSAGE_LINE_SIZE - 1));
    return line;
}

// Reads line 0 of a message: its width and the number of lines it names.
int ReadMessageHeader(int number, uint16_t handle, MessageRecord& record)
{
    uint8_t key[256] = {};
    uint16_t n = static_cast<uint16_t>(number);
    std::memcpy(key, &n, sizeof n);
    return Table::Lent(FileNo::MessageTexts, handle)
        .Get(B_GET_EQUAL, key, &record, MESSAGE_RECORD_SIZE)
        .status;
}

// Shows `count` lines in the framework's choice dialog; the chosen button.
int ShowLines(char** lines, int count, const char* buttons, int style, int context,
              const char* caption)
{
    std::vector<char*> shown;
    for (int i = 0; i < count && lines != nullptr && lines[i] != nullptr; ++i)
        shown.push_back(lines[i]);
    shown.push_back(nullptr);
    return FxChoiceDialog(shown.data(), buttons, style, context, caption, 0);
}

// Deletes a note file beside the file's data; asks first when `ask` is set.
void RemoveNoteFile(const char* name, int fileNumber, bool ask)
{
    char path[FOLDER_BUFFER_SIZE * 2] = {};
    if (GetNoteFilePath(name, fileNumber, path, sizeof path) == 0)
        return;
    if (FxFileAccess(path, 0) != 0)
        return;
    if (ask) {
        int choice = 1;
        if (AskMessage(bwps::msg::kDeleteNotes, MESSAGE_DEFAULT_CONTEXT, &choice,
                       MESSAGE_BUTTONS_YES_NO, nullptr, -1, -1, 0, 0, 0) != 0 ||
            choice != 1)
            return;
    }
    FxFileDelete(path);
}

// One numbered message read from the message file; the file is closed and
// the lines freed when it goes.
struct NumberedMessage {
    explicit NumberedMessage(int number) : openStatus(OpenMessageFile(file))
    {
        if (openStatus == 0)
            readStatus =
                ReadMessageText(number, file.Handle(), lines, &width, &count, MESSAGE_ARRAY_SLOTS);
        // The message's own button list is stored as its last line, behind
        // one blank (the place of the default button): never a text line.
        if (readStatus == 0 && count > 0) {
            const char* last = lines[count - 1];
            if (last != nullptr && last[0] == ' ' && last[1] != ' ' && last[1] != '\0') {
                buttons = last;
                FxFree(lines[count - 1]);
                lines[count - 1] = nullptr;
                count -= 1;
            }
        }
    }
    ~NumberedMessage() { FreeMessageLines(lines); }
    NumberedMessage(const NumberedMessage&) = delete;
    NumberedMessage& operator=(const NumberedMessage&) = delete;

    Table file;  // closed when the message goes
    int openStatus;
    int readStatus = 1;
    char* lines[MESSAGE_ARRAY_SLOTS] = {};
    int width = 0;
    int count = 0;
    std::string buttons;  // the message's own list, "" when it has none
};

}  // namespace

extern "C" {

BWPS_EXPORT int MessageResourceId(int number)
{
    return number + MESSAGE_CONTEXT_OFFSET;
}

BWPS_EXPORT void FreeMessageLines(char** lines)
{
    if (lines == nullptr)
        return;
    for (int i = 0; lines[i] != nullptr; ++i) {
        FxFree(lines[i]);
        lines[i] = nullptr;
    }
}

BWPS_EXPORT int ReadMessageText(int number, uint16_t handle, char** lines, int* width, int* count,
                                int slots)
{
    int dummyWidth = 0, dummyCount = 0;
    int& w = width != nullptr ? *width : dummyWidth;
    int& c = count != nullptr ? *count : dummyCount;
    if (lines == nullptr || slots <= 0)
        return 1;
    w = 0;
    c = 0;
    lines[0] = nullptr;

    MessageRecord record{};
    uint8_t key[256] = {};
    int status = ReadMessageHeader(number, handle, record);
    if (status != 0) {
        ReportMessageFileError(status, B_GET_EQUAL);
        return 1;
    }
    std::memcpy(key, &record, 4);
    Table messages = Table::Lent(FileNo::MessageTexts, handle);
    status = messages.Get(B_GET_NEXT, key, &record, MESSAGE_RECORD_SIZE).status;
    if (status != 0) {
        if (status != B_END_OF_FILE)
            ReportMessageFileError(status, B_GET_NEXT);
        return 1;
    }
    bool failed = false;
    while (status == 0 && record.Number == static_cast<uint16_t>(number)) {
        c += 1;
        if (c >= slots) {  // does not fit: at most slots - 1 lines
            failed = true;
            break;
        }
        char text[MESSAGE_TEXT_SIZE + 1] = {};
        std::memcpy(text, record.Text, MESSAGE_TEXT_SIZE);
        char* line = NewLine(text);
        if (line == nullptr) {
            failed = true;
            break;
        }
        lines[c - 1] = line;
        lines[c] = nullptr;
        if (record.Width > w)
            w = record.Width;
        status = messages.Get(B_GET_NEXT, key, &record, MESSAGE_RECORD_SIZE).status;
        if (status != 0 && status != B_END_OF_FILE) {
            ReportMessageFileError(status, B_GET_NEXT);
            failed = true;
        }
    }
    if (failed) {
        FreeMessageLines(lines);
        c = 0;
        w = 0;
        return 1;
    }
    return 0;
}

BWPS_EXPORT int ShowMessageDialog(char** lines, int count, int /*width*/, int context, int style,
                                  int /*value1*/, int /*value2*/, int /*value3*/)
{
    ShowLines(lines, count, MESSAGE_BUTTONS_CONTINUE, style, context, nullptr);
    return 0;
}

BWPS_EXPORT int ShowMessage(int number, int context)
{
    int ctx = ContextOf(number, context);
    NumberedMessage m(number);
    if (m.openStatus != 0)
        return m.openStatus;
    if (m.readStatus == 0)
        ShowMessageDialog(m.lines, m.count, m.width, ctx, MESSAGE_STYLE_SHOW, 0, 0, 0);
    return 0;
}

BWPS_EXPORT int ShowMessageWithReason(int number, int context, const char* reason)
{
    if (reason == nullptr || reason[0] == '\0')
        return ShowMessage(number, context);
    const std::string line = std::string("The system says: ") + reason + ".";
    return ShowMessageWithLines(number, context, line.c_str());
}

BWPS_EXPORT int ShowMessageWithLines(int number, int context, const char* more)
{
    if (more == nullptr || more[0] == '\0')
        return ShowMessage(number, context);
    int ctx = ContextOf(number, context);
    NumberedMessage m(number);
    if (m.openStatus != 0)
        return m.openStatus;
    if (m.readStatus != 0)
        return 0;
    std::vector<std::string> texts;
    for (int i = 0; i < m.count && m.lines[i] != nullptr; ++i)
        texts.emplace_back(m.lines[i]);
    const std::string extra = more;
    for (size_t start = 0; start <= extra.size();) {
        size_t end = extra.find('\n', start);
        if (end == std::string::npos)
            end = extra.size();
        texts.push_back(extra.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> lines;
    for (std::string& t : texts)
        lines.push_back(t.data());
    lines.push_back(nullptr);
    ShowMessageDialog(lines.data(), static_cast<int>(texts.size()), m.width, ctx,
                      MESSAGE_STYLE_SHOW, 0, 0, 0);
    return 0;
}

BWPS_EXPORT int AskMessage(int number, int context, int* choice, const char* buttons,
                           const void* /*colours*/, int /*unused1*/, int /*unused2*/,
                           int /*unused3*/, int dialogValue1, int dialogValue2)
{
    NumberedMessage m(number);
    if (m.openStatus != 0)
        return m.openStatus;
    if (m.readStatus != 0)
        return 1;
    // The list is copied: its first byte becomes the default button.
    std::string list;
    if (buttons != nullptr)
        list = buttons;
    else
        list = m.buttons;
    if (list.empty())
        list = MESSAGE_BUTTONS_CONTINUE;
    int preset = choice != nullptr && *choice >= 1 ? *choice : 1;
    // The first byte holds the default: a blank or a button number stands
    // there; a list that begins with its first caption gets the byte put
    // before it (its caption stays whole).
    const auto lead = static_cast<unsigned char>(list[0]);
    if (lead == ' ' || lead < 0x20)
        list[0] = static_cast<char>(preset);
    else
        list.insert(list.begin(), static_cast<char>(preset));

    (void)dialogValue1;
    (void)dialogValue2;
    int chosen = ShowLines(m.lines, m.count, list.c_str(), MESSAGE_STYLE_ASK,
                           ContextOf(number, context), nullptr);
    if (choice != nullptr)
        *choice = chosen;
    return 0;
}

BWPS_EXPORT int ShowAmountMessage(int number, int context, double amount1, double amount2)
{
    // The message comes from the framework's message texts; its last two
    // lines are the captions of the two amounts.
    char* lines[MESSAGE_ARRAY_SLOTS] = {};
    int width = 0, count = 0;
    if (FxTextListLoad(number, lines, &width, &count, MESSAGE_ARRAY_SLOTS) != 0 || count < 2) {
        FxTextListFree(lines);
        return 0;
    }
    const double amounts[2] = {amount1, amount2};
    for (int i = 0; i < 2; ++i) {
        char*& line = lines[count - 2 + i];
        char text[MESSAGE_LINE_SIZE];
        std::snprintf(text, sizeof text, " %s $ %-12.2f", line, amounts[i]);
        char* replaced = NewLine(text);
        if (replaced != nullptr) {
            FxFree(line);
            line = replaced;
        }
    }
    ShowLines(lines, count, MESSAGE_BUTTONS_CONTINUE, MESSAGE_STYLE_ASK, ContextOf(number, context),
              nullptr);
    FxTextListFree(lines);
    return 0;
}

namespace {

// A file's path (UTF-8, as on disk) in a message line, which is stored text.
std::string ShownPath(const char* path)
{
    return path != nullptr ? bwps::Path::FromUtf8(path).Shown() : std::string();
}

}  // namespace

namespace {

// Whose a file refused with 94 is, and who asked: the file (or, where it is
// not there, its folder) named with its owner, group and mode, and this
// user. Empty when neither can be looked at.
std::string PermissionLine(const char* path)
{
    std::string named;
    struct stat st {};
    if (path == nullptr || !bwps::StatOrFolder(path, named, st))
        return "";
    const size_t slash = named.rfind('/');
    return (slash == std::string::npos ? named : named.substr(slash + 1)) + " " +
           bwps::BelongsTo(st) + "; this user is " + bwps::ThisUserName() + ".";
}

}  // namespace

BWPS_EXPORT int RecordManagerStatusText(int status)
{
    return bwps::StatusMessageNumber(status);
}

BWPS_EXPORT int BuildRecordManagerErrorLines(int status, int operation, const char* path, int mode,
                                             char** lines, int slots, int* width, int* context)
{
    if (lines == nullptr || slots < 5)
        return 0;
    lines[0] = nullptr;
    int message = RecordManagerStatusText(status);
    int ctx = message + MESSAGE_CONTEXT_OFFSET;
    // Where the record manager refused a file of its own (a link, another
    // user's control file, a damaged log) its line says which and why:
    // read before the message file opens.
    char refused[1024] = {};
    if (status != B_RECOVERY_FILE || RecmanProblem(refused, sizeof refused) <= 0)
        refused[0] = '\0';
    char atFault[1024] = {};
    if (refused[0] != '\0' && RecmanProblemFile(atFault, sizeof atFault) > 0)
        path = atFault;

    char first[MESSAGE_LINE_SIZE * 3];
    std::snprintf(first, sizeof first, "Btrieve Error # %3d on file %s.", status,
                  ShownPath(path).c_str());
    // The first line keeps the whole path even when it is longer than a
    // message line.
    auto* line1 = static_cast<char*>(FxAlloc(1, sizeof first));
    if (line1 == nullptr)
        return 0;
    std::memcpy(line1, first, sizeof first);
    int w = static_cast<int>(std::strlen(first));
    lines[0] = line1;
    lines[1] = NewLine("  ");
    lines[2] = nullptr;
    int n = 2;

    if (status >= 101) {
        if (status == 116) {
            lines[2] = NewLine("The file is owned by another Microkernel engine");
            lines[3] = NewLine("acting as a Gateway and cannot be located.");
            lines[4] = nullptr;
            n = 4;
            ctx = 723;
        } else {
            ctx = 724;
        }
    } else {
        if (operation == MESSAGE_OPEN_OPERATION &&
            (status == B_FILE_IN_USE || status == B_PERMISSION_ERROR ||
             status == B_INCOMPATIBLE_MODE))
            message = (mode == 1024 || mode == 256) ? bwps::msg::kFileInUseForThisTask
                                                    : bwps::msg::kFileInUseElsewhere;
        if (refused[0] != '\0') {
            // the line in words of at most a message line's width
            constexpr size_t kWidth = 72;
            std::string rest = bwps::encoding::StoredShown(refused), line;
            while (!rest.empty() && n < slots - 1) {
                const size_t space = rest.size() <= kWidth ? rest.size() : rest.rfind(' ', kWidth);
                const size_t cut = space == std::string::npos || space == 0 ? kWidth : space;
                line = rest.substr(0, cut);
                rest.erase(0, std::min(rest.size(), cut + 1));
                lines[n++] = NewLine(line.c_str());
                w = std::max(w, static_cast<int>(line.size()));
            }
            lines[n] = nullptr;
            if (width != nullptr)
                *width = w;
            if (context != nullptr)
                *context = ctx;
            return n;
        }
        // Whose the file is, looked at before the message file opens: the
        // path given may be the catalogue's buffer, which that open reuses.
        const std::string whose = status == B_PERMISSION_ERROR ? PermissionLine(path) : "";
        Table file;
        const int st = file.Open(FileNo::MessageTexts).status;
        if (st != 0) {
            FreeMessageLines(lines);
            return -st;
        }
        const uint16_t handle = file.Handle();
        int mwidth = 0, mcount = 0;
        int read = 1;
        {
            BuildingReport building;
            read = ReadMessageText(message, handle, lines + 2, &mwidth, &mcount, slots - 2);
        }
        file.Close();
        if (read != 0) {
            // The explanation is missing or cannot be read: a plain text
            // with the status number stands in for it.
            char text[MESSAGE_LINE_SIZE];
            std::snprintf(text, sizeof text, "The message file holds no explanation of status %d.",
                          status);
            lines[2] = NewLine(text);
            lines[3] = nullptr;
            mwidth = static_cast<int>(std::strlen(text));
            mcount = 1;
        }
        if (mwidth > w)
            w = mwidth;
        n = 2 + mcount;
        // a file this user may not open or change: whose it is
        if (!whose.empty() && n < slots - 1) {
            lines[n++] = NewLine(whose.substr(0, 76).c_str());
            lines[n] = nullptr;
            w = std::max(w, static_cast<int>(std::min<size_t>(whose.size(), 76)));
        }
    }
    if (width != nullptr)
        *width = w;
    if (context != nullptr)
        *context = ctx;
    return n;
}

BWPS_EXPORT int ShowRecordManagerError(int status, int /*kind*/, int operation, const char* path,
                                       int mode)
{
    if (g_buildingReport)
        return 0;
    NoteErrorReport(status, path);
    // which step failed, for whoever reads the transcript of the run (the
    // report itself names the file)
    char step[96];
    std::snprintf(step, sizeof step, "record-manager status %d on %s (operation %d)", status,
                  OperationWord(operation), operation);
    FxTranscriptNote(step);
    if (status == 10000) {
        int message = RecordManagerStatusText(status);
        ShowMessage(message, message + MESSAGE_CONTEXT_OFFSET);
        return 0;
    }
    char* lines[ERROR_REPORT_ARRAY_SLOTS + 2] = {};
    int width = 0, context = 0;
    int n = BuildRecordManagerErrorLines(status, operation, path, mode, lines,
                                         ERROR_REPORT_ARRAY_SLOTS + 2, &width, &context);
    if (n < 0) {
        // The message file itself cannot be opened: the first line alone.
        char first[MESSAGE_LINE_SIZE * 3];
        std::snprintf(first, sizeof first, "Btrieve Error # %3d on file %s.", status,
                      ShownPath(path).c_str());
        FxShowText(first);
        return -n;
    }
    if (n == 0)
        return 0;
    int state = FxWindowStateSave(0);
    ShowMessageDialog(lines, n, width, context, MESSAGE_STYLE_SHOW, 0, 0, 0);
    FxWindowStateRestore(state);
    FreeMessageLines(lines);
    return 0;
}

namespace {

// The path a report names: the file's, or, for a transaction's begin, end
// or abort (and its savepoints) reported without one, the file the record
// manager says made it fail.
std::string ReportedPath(int operation, const char* path)
{
    if (path != nullptr && path[0] != '\0')
        return path;
    char failed[4096] = {};
    if ((operation == B_BEGIN_TRAN || operation == B_END_TRAN || operation == B_ABORT_TRAN) &&
        RecmanTransactionFile(failed, sizeof failed) > 0)
        return failed;
    return "";
}

}  // namespace

BWPS_EXPORT void ReportRecordManagerError(int status, int kind, int operation, int fileNumber,
                                          int mode)
{
    const std::string path = ReportedPath(operation, GetDataFilePath(fileNumber));
    ShowRecordManagerError(status, kind, operation, path.c_str(), mode);
}

BWPS_EXPORT int ShowDatabaseErrorWindow(int buttons, int logFlags, int status, int operation,
                                        int fileNumber, const char* fileName)
{
    if (g_buildingReport)
        return 1;
    const std::string reported =
        ReportedPath(operation, fileName != nullptr ? fileName : GetDataFilePath(fileNumber));
    NoteErrorReport(status, reported.c_str());
    BuildingReport building;
    Table file;
    if (OpenMessageFile(file) != 0)
        return 1;
    const uint16_t handle = file.Handle();
    int message = RecordManagerStatusText(status);
    MessageRecord header{};
    if (ReadMessageHeader(message, handle, header) != 0)
        return 1;
    char* lines[MESSAGE_ARRAY_SLOTS + 4] = {};
    char text[MESSAGE_LINE_SIZE * 2];
    std::snprintf(text, sizeof text, "Btrieve Error # %3d", status);
    lines[0] = NewLine(text);
    lines[1] = NewLine("");
    const char* name = fileName;
    if (name == nullptr)
        name = GetDataFileName(fileNumber);
    if ((name == nullptr || name[0] == '\0') && !reported.empty())
        name = reported.c_str() + reported.rfind('/') + 1;
    std::snprintf(text, sizeof text, "File Name        %-14s", ShownPath(name).c_str());
    lines[2] = NewLine(text);
    lines[3] = NewLine("");
    lines[4] = nullptr;
    int width = 0, count = 0;
    int n = 4;
    if (ReadMessageText(message, handle, lines + 4, &width, &count, MESSAGE_ARRAY_SLOTS) == 0)
        n += count;
    file.Close();
    for (int i = 0; i < 4; ++i) {
        int len = static_cast<int>(std::strlen(lines[i]));
        if (len > width)
            width = len;
    }

    const std::string list = bwps::session::ErrorWindowButtons(buttons);

    int state = FxWindowStateSave(0);
    int result = 1;
    for (;;) {
        int chosen = ShowLines(lines, n, list.c_str(), 0x7F03, message + MESSAGE_CONTEXT_OFFSET,
                               " Database Error Message ");
        // The caption of the chosen button decides.
        std::string caption;
        size_t start = 1;
        for (int i = 1; i <= chosen && start <= list.size(); ++i) {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            if (i == chosen)
                caption = list.substr(start, end - start);
            start = end + 1;
        }
        if (caption.rfind("F1", 0) == 0) {
            FxShowHelp(1, message + MESSAGE_CONTEXT_OFFSET, 0);
            continue;
        }
        result = caption == "Continue" ? 2 : 1;
        break;
    }
    FxWindowStateRestore(state);
    if (logFlags & 1)
        LogMessageLines(lines);
    FreeMessageLines(lines);
    return result;
}

BWPS_EXPORT int RecordManagerErrorsReported(int* lastStatus, char* lastPath, int pathSize)
{
    if (lastStatus != nullptr)
        *lastStatus = g_lastErrorStatus;
    if (lastPath != nullptr && pathSize > 0)
        std::snprintf(lastPath, static_cast<size_t>(pathSize), "%s", g_lastErrorPath.c_str());
    return g_errorReports;
}

BWPS_EXPORT int RecordManagerErrorLine(char* text, int size)
{
    if (text != nullptr && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", g_lastErrorLine.c_str());
    return static_cast<int>(g_lastErrorLine.size());
}

BWPS_EXPORT const char* GetNoteFileExtension(int fileNumber)
{
    switch (fileNumber) {
        case 10:
            return ".CST";
        case 20:
            return ".PRD";
        case 21:
            return ".SRV";
        case 23:
            return ".SNM";
        case 25:
            return ".SPR";
        case 30:
            return ".VND";
        default:
            return nullptr;
    }
}

BWPS_EXPORT char* GetNoteFileName(char* name, const char* code, int fileNumber)
{
    if (name == nullptr)
        return nullptr;
    name[0] = '\0';
    if (code == nullptr || FxIsEmpty(code))
        return name;
    char work[256] = {};
    std::strncpy(work, code, sizeof work - 1);
    FxTrimText(7, work);
    size_t n = strnlen(work, 8);
    std::memcpy(name, work, n);
    name[n] = '\0';
    const char* extension = GetNoteFileExtension(fileNumber);
    if (extension != nullptr)
        std::strcat(name, extension);
    return name;
}

BWPS_EXPORT int GetNoteFilePath(const char* name, int fileNumber, char* path, int size)
{
    if (path == nullptr || size <= 0)
        return 0;
    path[0] = '\0';
    std::string stored = name != nullptr ? name : "";
    while (!stored.empty() && stored.back() == ' ')
        stored.pop_back();
    if (stored.empty() || stored == "." || stored == ".." ||
        stored.find_first_of("/\\") != std::string::npos)
        return 0;
    char folder[FOLDER_BUFFER_SIZE] = {};
    GetDataFileFolder(fileNumber, folder);
    const bwps::Path onDisk =
        bwps::Path::FromUtf8(folder) / bwps::Path::FromStored(stored);  // the one conversion
    if (onDisk.str().size() >= static_cast<size_t>(size))
        return 0;
    // A note an earlier build named in the stored set takes its UTF-8 name
    // the first time it is looked for.
    const std::string older = std::string(folder) + stored;
    if (older != onDisk.str() && FxFileAccess(onDisk.c_str(), 0) != 0 &&
        FxFileAccess(older.c_str(), 0) == 0)
        std::rename(older.c_str(), onDisk.c_str());
    std::memcpy(path, onDisk.c_str(), onDisk.str().size() + 1);
    return 1;
}

BWPS_EXPORT int EditRecordNotes(char* name, const char* code, int fileNumber)
{
    char local[32];
    char* out = name != nullptr ? name : local;
    GetNoteFileName(out, code, fileNumber);
    char onDisk[FOLDER_BUFFER_SIZE * 2] = {};
    GetNoteFilePath(out, fileNumber, onDisk, sizeof onDisk);
    const std::string path = onDisk;
    int32_t result = -1;
    if (auto* editor = bwps::session::DeskTools().textEditor)
        editor(1, 0, 23, 79, 132, &result, path.c_str());
    else
        FxMessageBox(nullptr, "The notes editor is not available in this build.", nullptr,
                     FX_MB_ICONINFORMATION, 0);
    return 0;
}

BWPS_EXPORT int ConfirmDeleteNoteFile(const char* name, int fileNumber)
{
    RemoveNoteFile(name, fileNumber, true);
    return 0;
}

BWPS_EXPORT int DeleteNoteFile(const char* name, int fileNumber)
{
    RemoveNoteFile(name, fileNumber, false);
    return 0;
}

BWPS_EXPORT int DeleteDataFolderFile(const char* name)
{
    if (name == nullptr || FxIsEmpty(name))
        return 0;
    char path[FOLDER_BUFFER_SIZE * 2];
    JoinCompanyFilePath(path, GetFilesPath(), name);
    if (FxFileAccess(path, 0) != 0)
        return 0;
    return FxFileDelete(path) == 0 ? 1 : 0;
}

}  // extern "C"

namespace bwps::session {

std::string ErrorWindowButtons(int buttons)
{
    std::string list(1, '\1');
    auto add = [&](const char* caption) {
        if (list.size() > 1)
            list += ',';
        list += caption;
    };
    if (buttons & 1)
        add("Continue");
    if (buttons & 2)
        add("Cancel");
    if (buttons & 4)
        add("F1 Help");
    if (list.size() == 1)
        add("Continue");
    return list;
}

void ResetErrorReports()
{
    g_errorReports = 0;
    g_lastErrorStatus = 0;
    g_lastErrorPath.clear();
    g_lastErrorLine.clear();
    g_buildingReport = false;
}

}  // namespace bwps::session
