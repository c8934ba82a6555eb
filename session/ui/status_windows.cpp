// Status windows of long jobs, posting error windows, the message log and
// the numbered-message readers.
#include "bwps/status_windows.h"
#include "bwps/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/screen_utils.h"
#include "bwps/session.h"
#include "bwps/table.h"
#include "ownership.h"
#include "recman.h"
#include "session/services_internal.h"
#include "session/session_internal.h"
#include "session/ui/message_log.h"

namespace {

// Keeps a stack of status windows for long jobs, and the window calls act on the top one, so opens
// and closes must nest. Each window's slots hold a row, column, type and picture; they come from a
// key list, a line resource or the error-screen table. AddStatusLine formats a value with its
// slot's picture and writes it to the window, or to an installed line hook instead.
// ShowErrorMessageWindow and AskContinue open a window, fill it, run a choice dialog and close it.
// The message log writes a printer report to MSGLOG.NEW and appends it to MSGLOG.TXT on close.
// Files that cannot be written are noted, and the first note is kept until taken.
struct Slot {
    int row = 0;
    int column = 0;
    int type = 0;
    char picture[19] = {};
};

// created is false when quiet mode skipped the window on screen; drawing then does nothing unless
// a hook is set.
struct StatusWindow {
    int keyList = 0;
    int kind = 0;
    int message = 0;
    int help = 0;
    int rowBase = 0;
    int column = 1;
    FxWindow window{};
    uint8_t colours[5] = {};
    int form = 0;
    char screen[32] = {};
    Slot lines[STATUS_LINES];
    bool created = false;
};

// Holds windows allocated by OpenStatusWindow; CloseStatusWindow and ResetStatusWindows delete
// them.
std::vector<StatusWindow*> g_stack;
// One id serves AskContinue as key list, line resource and caption text list.
constexpr int kContinueList = 108;
constexpr int kContinueValueColumn = 20;
// While set, Write passes row and text to it in place of the window.
StatusLineHook g_hook = nullptr;

struct Kind {
    int kind;
    const char* screen;
};
// OpenNamedStatusWindow looks kinds up here; a kind not listed leaves the window's screen name as
// it was.
const Kind kKinds[] = {
    {445, "RSSYSPRODUCTHISTON"}, {382, "RSUPDATECVBAL"},   {426, "RSSEARCHREPLACESTATUS"},
    {437, "RSCONVERTSTATUS"},    {507, "RSPOSTINVSTATUS"}, {400, "RSPOSPOSTSTATUS"},
    {366, "RSPOSTTRANSUCCESS"},  {387, "RSUTILDROPINDEX"}, {388, "RSUTILRECOVER"},
    {389, "RSUTILVERIFY"},       {365, "RSPOSTAMSTATUS"},  {495, "RSQUERYPROCESSSTATUS"},
    {494, "RSQUERYINDEXSTATUS"},
};

struct LineSpec {
    int type, row, column;
    const char* picture;
};
// Gives the screen name and one slot layout per value that ShowErrorMessageWindow shows for a
// message.
struct ErrorScreen {
    int message;
    const char* screen;
    std::vector<LineSpec> lines;
};

// Two text lines on rows 1 and 2, with their own columns and pictures.
std::vector<LineSpec> Pair(int c1, const char* p1, int c2, const char* p2)
{
    return {{LINE_TEXT, 1, c1, p1}, {LINE_TEXT, 2, c2, p2}};
}

const std::vector<ErrorScreen>& ErrorScreens()
{
    // Built on the first call and kept for the process.
    static const std::vector<ErrorScreen> table = {
        {bwps::msg::kAccountNumberIsTooShortFor, "RSPostAMShort", Pair(0, "%-14s", 0, "%-5s")},
        {bwps::msg::kAccountCodeDoesNotFitAccount, "RSPostAMCode", Pair(0, "%-14s", 0, "%-5s")},
        {bwps::msg::kAccountDoesNotExistInChart, "RSPostAMAccount", Pair(0, "%-10s", 0, "%-5s")},
        {bwps::msg::kDebitsAndCreditsOfThisLedger,
         "RSPostGLBalance",
         {{LINE_AMOUNT, 1, 0, "%12.2f"},
          {LINE_AMOUNT, 2, 0, "%12.2f"},
          {LINE_TEXT, 3, 0, "%-6s"},
          {LINE_TEXT, 4, 0, "%-5s"}}},
        {bwps::msg::kAccountOfLedgerLineDoesNot,
         "RSPostGLAcct",
         {{LINE_TEXT, 1, 0, "%-10s"}, {LINE_TEXT, 2, 0, "%-6s"}, {LINE_TEXT, 3, 0, "%-5s"}}},
        {bwps::msg::kDifferenceAccountCanOnlyBeUsed, "RSPostGLDAcct", Pair(0, "%-6s", 0, "%-5s")},
        // The second value of the interface-account message is a text of up to 32 characters.
        {bwps::msg::kInterfaceAccountDoesNotExistIn, "RSPostTranIntfErr",
         Pair(0, "%-10s", 0, "%-32s")},
        {bwps::msg::kItemInventoryAccountMissing, "RSPostInvAcct", Pair(0, "%-10s", 0, "%-10s")},
        {bwps::msg::kProductInventoryAccountMissing, "RSPostInvProd", Pair(0, "%-15s", 0, "%-10s")},
        {bwps::msg::kPostingCouldNotFinish, "RSPostAMStatus", {{LINE_TEXT, 2, 40, "%-5s"}}},
        {bwps::msg::kCardVoidFailed,
         "RSCCardVoidError",
         {{LINE_TEXT, 1, 0, "%-10s"},
          {LINE_AMOUNT, 2, 0, "%12.2f"},
          {LINE_TEXT, 3, 0, "%-30s"},
          {LINE_TEXT, 4, 0, "%-4s"}}},
        {bwps::msg::kSaleCustomerMissing, "RSPostCustCode", Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kSaleTaxCodeMissing, "RSPostTaxCode", Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kSaleTermsCodeMissing, "RSPostTermsCode", Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kSaleTenderMissing, "RSPostTenderCode", Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kTenderAccountMissing, "RSPostTenderAcctNo", Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kCashInOutAccountMissing, "RSPostInoutAcctErr", Pair(38, "%-10s", 18, "%-10s")},
        {bwps::msg::kSaleServiceMissing, "RSPostServiceCode", Pair(45, "%-10s", 18, "%-14s")},
        {bwps::msg::kSaleItemMissing, "RSPostItemNumber", Pair(45, "%-10s", 18, "%-14s")},
        {bwps::msg::kSaleProductAccountMissing,
         "RSPostBPErrProdAcct",
         {{LINE_TEXT, 1, 0, "%-10s"}, {LINE_TEXT, 2, 0, "%-14s"}, {LINE_TEXT, 3, 0, "%-14s"}}},
        {bwps::msg::kSaleCustomerAccountMissing,
         "RSPostBPErrCustAcct",
         {{LINE_TEXT, 1, 0, "%-10s"}, {LINE_TEXT, 2, 0, "%-14s"}, {LINE_TEXT, 3, 0, "%-14s"}}},
        {bwps::msg::kSaleServiceAccountMissing,
         "RSPostBPErrServAcct",
         {{LINE_TEXT, 1, 0, "%-10s"}, {LINE_TEXT, 2, 0, "%-14s"}, {LINE_TEXT, 3, 0, "%-14s"}}},
        {bwps::msg::kSaleBillingAccountMissing,
         "RSPostBPErrBIAcct",
         {{LINE_TEXT, 1, 0, "%-10s"}, {LINE_TEXT, 2, 0, "%-5s"}, {LINE_TEXT, 3, 0, "%-14s"}}},
        {bwps::msg::kSaleBillingCodeMissing, "RSPostBillingCode", Pair(0, "%-5s", 0, "%-14s")},
        {bwps::msg::kSaleLayawayOfAnotherCustomer, "RSPostLayawayCust",
         Pair(18, "%-10s", 48, "%-10s")},
        {bwps::msg::kSaleOnAccountWithoutOpenItem, "RSPostOpenItem",
         Pair(18, "%-10s", 48, "%-10s")},
    };
    return table;
}

StatusWindow* Top()
{
    return g_stack.empty() ? nullptr : g_stack.back();
}

// The value formatted by the slot's picture.
std::string Format(const Slot& slot, const void* value)
{
    char out[256] = {};
    // A null value gives an empty string.
    if (value == nullptr)
        return std::string();
    switch (slot.type) {
        case LINE_TEXT:
            // Text is padded and cut to the picture's width: width 5 turns "ABCDEFG" into "ABCDE".
            std::snprintf(out, sizeof out, "%-*.*s", FxPictureWidth(slot.picture),
                          FxPictureWidth(slot.picture), static_cast<const char*>(value));
            break;
        case LINE_NUMBER:
            // The value must point to an int32_t.
            std::snprintf(out, sizeof out, "%*ld", FxPictureWidth(slot.picture),
                          static_cast<long>(*static_cast<const int32_t*>(value)));
            break;
        case LINE_AMOUNT: {
            int decimals = 2, width = 0, sign = 0;
            // The value must point to a double; decimals come from the picture and default to 2.
            FxPictureNumberInfo(slot.picture, &decimals, &width, &sign);
            std::snprintf(out, sizeof out, "%*.*f", FxPictureWidth(slot.picture), decimals,
                          *static_cast<const double*>(value));
            break;
        }
        default:
            break;
    }
    // An unknown type gives an empty string, and output is cut at 255 characters.
    return out;
}

void Write(StatusWindow* w, int row, int column, int attribute, const char* text)
{
    // The hook sees only row and text, and gets them even when the window was never created.
    if (g_hook != nullptr) {
        g_hook(row, text);
        return;
    }
    if (w->created)
        FxWindowText(&w->window, row, column, attribute == 0 ? -1 : attribute, text, 0);
}

// ---- the message log: a printed report that goes to MSGLOG.TXT of the
// data folder.
bwps::session::MessageLogPrinter g_printer{};
void* g_log = nullptr;   // the printer's open report
std::string g_logAdded;  // the file of this opening's lines

void LogLine(const std::string& text, int column = 0)
{
    // Does nothing while the log is closed.
    if (g_log == nullptr)
        return;
    g_printer.line(g_log, text.c_str(), column);
}

std::string g_unwritten;  // the first log or list not written, until taken

std::string FolderOfFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b", "/c" gives "/", and a bare name gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Adds the lines of one opening of the log to its end, and drops them. A
// log that cannot be made or written is said.
void AppendMessageLog(const std::string& added, const std::string& log)
{
    int from = -1;
    // If the lines file cannot be opened, it is left in place and nothing is noted.
    if (FxFileOpen(added.c_str(), 0x8000, 0, 0, &from) != 0)
        return;
    const int to = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          TextFileModeIn(FolderOfFile(log).c_str()));
    int error = to < 0 ? errno : 0;
    if (to >= 0) {
        char buffer[8192];
        int count = 0, written = 0;
        // Copying stops at end of file, at a read failure or at the first short or failed write.
        while (error == 0 && FxFileRead(from, buffer, sizeof buffer, &count) == 0 && count > 0)
            if (FxFileWrite(to, buffer, count, &written) != 0 || written != count)
                error = errno != 0 ? errno : EIO;
        // A failed close counts only if copying had no error.
        if (::close(to) != 0 && error == 0)
            error = errno;
    }
    FxFileClose(from);
    // The lines file is deleted even when copying failed; the failure is then noted with the log's
    // path.
    FxFileDelete(added.c_str());
    if (error != 0)
        NoteUnwrittenFile(log.c_str(), error, 0);
}

int OpenMessageFile(bwps::Table& messages)
{
    const bwps::Status s = messages.Open(bwps::FileNo::MessageTexts);
    // A failed open is reported here; the caller gets only the status.
    s.Report(1, 0);
    return s.status;
}

bwps::Table MessageFile(uint16_t handle)
{
    // Borrows an already open handle rather than opening the table.
    return bwps::Table::Lent(bwps::FileNo::MessageTexts, handle);
}

}  // namespace

namespace bwps::detail {
void ResetStatusWindows()
{
    // Deletes every stacked window, then drops the hook, closes and appends the log, and clears
    // the kept note.
    while (!g_stack.empty()) {
        StatusWindow* w = g_stack.back();
        g_stack.pop_back();
        delete w;
    }
    g_hook = nullptr;
    CloseMessageLog();
    g_unwritten.clear();
}
}  // namespace bwps::detail

namespace bwps::session {
bool SetMessageLogPrinter(const MessageLogPrinter& printer)
{
    g_printer = printer;
    return true;
}
}  // namespace bwps::session

extern "C" {

int OpenStatusWindow(int colourSet, int row, int column, int height, int width, const char* title)
{
    // At STATUS_WINDOWS_MAX windows no more are opened.
    if (static_cast<int>(g_stack.size()) >= STATUS_WINDOWS_MAX)
        return STATUS_TOO_MANY;
    auto* w = new (std::nothrow) StatusWindow();
    if (w == nullptr) {
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        return STATUS_NO_MEMORY;
    }
    // The colours are copied from library set colourSet; a set outside the table leaves them zero.
    SetColorSet(w->colours, colourSet);
    // In quiet mode the window is still pushed, so later calls find a top window and draw nothing.
    if (!GetStatusWindowQuiet()) {
        FxRect rect{};
        FxPlaceWindow(row, column, height, width, &rect);
        if (FxWindowCreate(&w->window, rect.top, rect.left, rect.bottom, rect.right, 1, 0, 0x20,
                           title) != 0) {
            ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
            delete w;
            return STATUS_NOT_CREATED;
        }
        w->created = true;
    }
    // Values start in column 1.
    w->column = 1;
    g_stack.push_back(w);
    return 0;
}

int OpenGenericStatusWindow(int clear)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // A window not on screen needs no naming or clearing.
    if (!w->created)
        return 0;
    if (clear)
        FxClearWindow(&w->window);
    const bool generic = w->screen[0] == '\0';
    FxWindowSetName(&w->window, generic ? "RSGENERICMESSAGE" : w->screen);
    // The generic screen gets every status row blanked.
    if (generic)
        for (int row = 1; row <= STATUS_LINES; ++row)
            FxWindowText(&w->window, row, 0, -1, "", 0);
    return 0;
}

int RefreshStatusWindow(void)
{
    if (Top() == nullptr)
        return STATUS_NO_WINDOW;
    // Lets the screen catch up; there is nothing to redraw in the window itself.
    FxPump();
    return 0;
}

int CloseStatusWindow(void)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // Only a created window is closed on screen; the entry is removed and freed either way.
    if (w->created)
        FxWindowClose(&w->window, 1);
    g_stack.pop_back();
    delete w;
    return 0;
}

int SetStatusWindowKeys(const FxLineItem* items, int bytes)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // bytes is the size of the items array; less than one item returns 1.
    if (bytes < static_cast<int>(sizeof(FxLineItem)))
        return 1;
    const int n =
        std::min(bytes / static_cast<int>(sizeof(FxLineItem)), static_cast<int>(STATUS_LINES));
    for (int i = 0; i < STATUS_LINES; ++i)
        w->lines[i] = Slot{};
    // At most STATUS_LINES items are taken, stopping at a type of 0. Every slot is cleared first,
    // and columns are set to 0.
    for (int i = 0; i < n && items[i].type != 0; ++i) {
        w->lines[i].type = items[i].type;
        w->lines[i].row = items[i].row;
        w->lines[i].column = 0;
        {
            // Pictures longer than 18 characters are cut.
            const size_t n = strnlen(items[i].picture, sizeof w->lines[i].picture - 1);
            std::memcpy(w->lines[i].picture, items[i].picture, n);
            w->lines[i].picture[n] = '\0';
        }
    }
    return 0;
}

int LoadStatusLines(int listId)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // List 0 leaves the slots as they are.
    if (listId == 0)
        return 0;
    FxLineItem items[STATUS_LINES + 1] = {};
    int count = 0;
    if (FxLoadResourceTable(items, listId, sizeof items, &count) != 0)
        return STATUS_NO_LIST;
    // Unlike SetStatusWindowKeys, each item keeps its column.
    for (int i = 0; i < STATUS_LINES; ++i) {
        w->lines[i] = Slot{};
        if (i < count && items[i].type != 0) {
            w->lines[i].type = items[i].type;
            w->lines[i].row = items[i].row;
            w->lines[i].column = items[i].column;
            {
                const size_t n = strnlen(items[i].picture, sizeof w->lines[i].picture - 1);
                std::memcpy(w->lines[i].picture, items[i].picture, n);
                w->lines[i].picture[n] = '\0';
            }
        }
    }
    return 0;
}

int OpenNamedStatusWindow(int kind)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // The kind is stored even when no screen name matches it.
    w->kind = kind;
    for (const Kind& k : kKinds)
        if (k.kind == kind)
            std::snprintf(w->screen, sizeof w->screen, "%s", k.screen);
    return 0;
}

int SetStatusWindowTitle(const char* screen)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // An explicit screen name clears the kind.
    w->kind = 0;
    std::snprintf(w->screen, sizeof w->screen, "%s", screen != nullptr ? screen : "");
    return 0;
}

int AddStatusLine(int slot, int attribute, const void* value)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    if (slot < 0 || slot >= STATUS_LINES)
        return STATUS_BAD_SLOT;
    const Slot& s = w->lines[slot];
    // A slot with no type is skipped without error.
    if (s.type == 0)
        return 0;
    Write(w, s.row, s.column, attribute, Format(s, value).c_str());
    FxPump();
    return 0;
}

int AddStatusLineV(int attribute, ...)
{
    va_list args;
    va_start(args, attribute);
    int result = Top() == nullptr ? STATUS_NO_WINDOW : 0;
    for (int slot = 0; result == 0; ++slot) {
        // Values fill slots 0, 1, 2 and so on until a null pointer; the first failing slot stops
        // the loop and is returned.
        const void* value = va_arg(args, const void*);
        if (value == nullptr)
            break;
        result = AddStatusLine(slot, attribute, value);
    }
    va_end(args);
    return result;
}

int ClearStatusLine(int slot)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    if (slot < 0 || slot >= STATUS_LINES)
        return STATUS_BAD_SLOT;
    const Slot& s = w->lines[slot];
    // Overwrites the slot with spaces as wide as its picture.
    Write(w, s.row, s.column, -1,
          std::string(static_cast<size_t>(FxPictureWidth(s.picture)), ' ').c_str());
    return 0;
}

int WriteStatusWindowText(int row, int column, int attribute, const char* text)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    Write(w, row, column, attribute, text != nullptr ? text : "");
    return 0;
}

int WriteStatusMessageLine(const MessageRecord* record)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // The record's Line is counted from the window's rowBase.
    Write(w, w->rowBase + record->Line, w->column, -1, record->Text);
    return 0;
}

int LogStatusMessageLine(const MessageRecord* record)
{
    // Needs an open window even though only the log is written.
    if (Top() == nullptr)
        return STATUS_NO_WINDOW;
    LogLine(record->Text);
    return 0;
}

int SetStatusLineHook(StatusLineHook hook)
{
    g_hook = hook;
    return 0;
}

int HasStatusLineHook(void)
{
    return g_hook != nullptr ? 1 : 0;
}

const char* StatusWindowScreen(void)
{
    // An empty string when no window is open.
    return Top() != nullptr ? Top()->screen : "";
}

int StatusWindowDepth(void)
{
    return static_cast<int>(g_stack.size());
}

int ReadMessageHeader(int message, uint16_t handle, MessageRecord* record)
{
    char key[256] = {};
    // The key's first two bytes hold the message number.
    const uint16_t n = static_cast<uint16_t>(message);
    std::memcpy(key, &n, 2);
    const int status =
        MessageFile(handle).Get(B_GET_EQUAL, key, record, MESSAGE_RECORD_SIZE).status;
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(bwps::FileNo::MessageTexts), 0);
        return STATUS_NO_MESSAGE;
    }
    return 0;
}

int ForEachMessageLine(int message, uint16_t handle, MessageLineFunction function)
{
    char key[256] = {};
    const uint16_t n = static_cast<uint16_t>(message);
    std::memcpy(key, &n, 2);
    MessageRecord record{};
    bwps::Table messages = MessageFile(handle);
    int status = messages.Get(B_GET_EQUAL, key, &record, MESSAGE_RECORD_SIZE).status;
    // A missing message is not reported; other failures are.
    if (status == B_KEY_NOT_FOUND)
        return STATUS_NO_MESSAGE;
    if (status != 0) {
        ReportRecordManagerError(status, 1, B_GET_EQUAL, bwps::No(bwps::FileNo::MessageTexts), 0);
        return STATUS_NO_MESSAGE;
    }
    int lines = 0;
    for (;;) {
        // The header found above is not counted; each following record with the same number is one
        // line and is passed to function.
        status = messages.Get(B_GET_NEXT, key, &record, MESSAGE_RECORD_SIZE).status;
        if (status != 0 || record.Number != n)
            break;
        ++lines;
        if (function != nullptr)
            function(&record);
    }
    // End of file only ends the lines; any other failure is reported.
    if (status != 0 && status != B_END_OF_FILE) {
        ReportRecordManagerError(status, 1, B_GET_NEXT, bwps::No(bwps::FileNo::MessageTexts), 0);
        return STATUS_MESSAGE_BROKEN;
    }
    // A message with a header but no lines counts as broken.
    return lines == 0 ? STATUS_MESSAGE_BROKEN : 0;
}

int HasErrorMessageScreen(int message)
{
    for (const ErrorScreen& e : ErrorScreens())
        if (e.message == message)
            return 1;
    return 0;
}

int ShowErrorMessageWindow(int message, int keyList, int buttons, int logFlags, ...)
{
    const ErrorScreen* screen = nullptr;
    for (const ErrorScreen& e : ErrorScreens())
        if (e.message == message) {
            screen = &e;
            break;
        }
    bwps::Table messages;
    if (OpenMessageFile(messages) != 0)
        return 1;
    const uint16_t handle = messages.Handle();
    MessageRecord header{};
    if (ReadMessageHeader(message, handle, &header) != 0)
        return 1;
    if (screen == nullptr)
        return 1;
    // The header's text holds the message's line count; the window is that many rows plus 3 high
    // and the text width plus 2 wide, in colour set 6.
    const int count = std::atoi(header.Text);
    if (OpenStatusWindow(6, -1, -1, count + 3, header.Width + 2, " Error Message ") != 0)
        return 1;
    StatusWindow* w = Top();
    w->message = message;
    w->help = message + MESSAGE_CONTEXT_OFFSET;
    w->keyList = keyList;
    SetStatusWindowTitle(screen->screen);
    // The screen's table supplies the slots, up to STATUS_LINES of them.
    for (size_t i = 0; i < screen->lines.size() && i < STATUS_LINES; ++i) {
        Slot& s = w->lines[i];
        s.type = screen->lines[i].type;
        s.row = screen->lines[i].row;
        s.column = screen->lines[i].column;
        std::snprintf(s.picture, sizeof s.picture, "%s", screen->lines[i].picture);
    }
    // Any nonzero logFlags opens the log, but lines are written to it only when bit 1 is set.
    if (logFlags)
        OpenMessageLog();
    OpenGenericStatusWindow(0);

    char* lines[MESSAGE_ARRAY_SLOTS] = {};
    int width = 0, lineCount = 0;
    ReadMessageText(message, handle, lines, &width, &lineCount, MESSAGE_ARRAY_SLOTS);
    std::vector<std::string> shown;
    // The dialog shows the message text first and then each formatted value.
    for (int i = 0; lines[i] != nullptr; ++i)
        shown.push_back(lines[i]);
    va_list args;
    va_start(args, logFlags);
    for (int slot = 0; slot < STATUS_LINES; ++slot) {
        // Values end at a null pointer, as for AddStatusLineV.
        const void* value = va_arg(args, const void*);
        if (value == nullptr)
            break;
        AddStatusLine(slot, -1, value);
        if (w->lines[slot].type != 0)
            shown.push_back(Format(w->lines[slot], value));
    }
    va_end(args);

    const std::string list = bwps::session::ErrorWindowButtons(buttons);
    std::vector<char*> dialog;
    for (std::string& s : shown)
        dialog.push_back(s.data());
    dialog.push_back(nullptr);
    const int chosen =
        FxChoiceDialog(dialog.data(), list.c_str(), 0, w->help, " Error Message ", 0);
    std::string caption;
    // The button list's first byte is skipped; counting comma-separated captions from 1 gives the
    // chosen one. With "\x01Continue,Cancel" and choice 2 the caption is "Cancel".
    size_t start = 1;
    for (int i = 1; i <= chosen && start <= list.size(); ++i) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (i == chosen)
            caption = list.substr(start, end - start);
        start = end + 1;
    }
    if (logFlags & 1) {
        for (const std::string& s : shown)
            if (!s.empty())
                LogLine(s);
        LogLine("");
    }
    FreeMessageLines(lines);
    CloseStatusWindow();
    messages.Close();
    // Only the Continue button returns 2.
    return caption == "Continue" ? 2 : 1;
}

int AskContinue(int kind, int logFlags, int count, double amount1, double amount2)
{
    // Any outcome returns 2, including a window that could not open.
    if (OpenStatusWindow(5, -1, -1, 6, 52, nullptr) != 0)
        return 2;
    StatusWindow* w = Top();
    w->keyList = kContinueList;
    w->help = 1573;
    OpenNamedStatusWindow(kind);
    // A line resource that cannot be loaded, or one that leaves slot 0 empty, is replaced by a
    // count line and two amount lines with values in column 20.
    if (LoadStatusLines(kContinueList) != 0 || w->lines[0].type == 0) {
        const FxLineItem items[3] = {{LINE_NUMBER, 1, 0, "%4d"},
                                     {LINE_AMOUNT, 2, 0, "%12.2f"},
                                     {LINE_AMOUNT, 3, 0, "%12.2f"}};
        SetStatusWindowKeys(items, sizeof items);
        for (Slot& slot : w->lines)
            slot.column = kContinueValueColumn;
    }
    OpenGenericStatusWindow(0);
    // The captions of the three lines come from the same text list.
    char* captions[STATUS_LINES + 1] = {};
    int width = 0, lines = 0;
    if (FxTextListLoad(kContinueList, captions, &width, &lines, STATUS_LINES) == 0) {
        for (int i = 0; i < 3 && captions[i] != nullptr; ++i)
            WriteStatusWindowText(w->lines[i].row, 1, 0, captions[i]);
        FxTextListFree(captions);
    }
    const int32_t n = count;
    // Slot 1 shows amount2 and slot 2 shows amount1; the log line follows the same order.
    AddStatusLine(0, -1, &n);
    AddStatusLine(1, -1, &amount2);
    AddStatusLine(2, -1, &amount1);
    if (logFlags & 1) {
        OpenMessageLog();
        LogLine(Format(w->lines[0], &n) + " " + Format(w->lines[1], &amount2) + " " +
                Format(w->lines[2], &amount1));
    }
    char* none[] = {nullptr};
    // A single Continue button with no text lines, so the dialog only waits.
    FxChoiceDialog(none, "\1Continue", 0, w->help, nullptr, 0);
    CloseStatusWindow();
    return 2;
}

namespace {

struct ChoiceScreen {
    // The handlers cast the framework's context pointer back to ChoiceScreen, which works because
    // the context is the address of fx.
    FxContext fx;  // first: the framework's part
    FxForm form;
    int help = 0;
    bool chosen = false;
};

int ChoiceAccept(void* context)
{
    static_cast<ChoiceScreen*>(context)->chosen = true;
    // Marks the choice as taken and leaves the form.
    return FX_LEAVE;
}

int ChoiceHelp(void* context)
{
    FxShowHelp(1, static_cast<ChoiceScreen*>(context)->help, 0);
    // Shows help and stays on the form.
    return FX_STAY;
}

}  // namespace

int AskStatusWindowChoice(int row, int column, int textId, char* choice, const char* choiceList)
{
    StatusWindow* w = Top();
    if (w == nullptr)
        return STATUS_NO_WINDOW;
    // A window not on screen, or a missing choice or list, returns 0 with *choice unchanged.
    if (!w->created || choice == nullptr || choiceList == nullptr)
        return 0;
    // The field is as wide as the longest option.
    int options = 0, longest = 1, current = 0;
    std::string list = choiceList;
    // A leading control byte, such as the 0x01 from BuildChoiceText, is not part of the first
    // option.
    size_t start = !list.empty() && static_cast<unsigned char>(list[0]) < ' ' ? 1 : 0;
    int initial = 1;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string option = list.substr(start, end - start);
        ++options;
        longest = std::max(longest, static_cast<int>(option.size()));
        // The form starts on the first option whose first letter is *choice, or on option 1 when
        // none matches.
        if (!option.empty() && option[0] == *choice && current == 0)
            current = options;
        start = end + 1;
    }
    if (current != 0)
        initial = current;

    ScreenField fields[2] = {};
    fields[0].number = 1;
    fields[0].row = static_cast<uint8_t>(row);
    fields[0].column = static_cast<uint8_t>(column);
    // The field is as wide as the longest option: 8 gives the picture "%-8sm".
    std::snprintf(fields[0].picture, sizeof fields[0].picture, "%%-%dsm", longest);
    fields[0].choices = choiceList;
    fields[0].prompt = static_cast<uint16_t>(textId);
    fields[0].exitHandler = ChoiceAccept;

    ChoiceScreen c{};
    // Help is the window's message number plus 2000.
    c.help = w->message + 2000;
    FxAppBegin(&c.fx);
    // The form runs only when FxFormLoad returns nonzero.
    if (FxFormLoad(&c.form, fields, 0) != 0) {
        SetupStandardScreen(&c.form, 0, 0);
        FxSetKeyHandler(&c.form, FX_KEY_F1, ChoiceHelp);
        FxSetKeyHandler(&c.form, FX_KEY_F10, ChoiceAccept);
        FxWindowAttachForm(&w->window, &c.form, 0);
        FxChoiceSet(&c.form, 1, initial);
        FxAppRun(&c.fx, 1);
        // *choice changes only when the exit handler or F10 took the choice, and then only to the
        // first letter of the chosen text.
        if (c.chosen) {
            const char* text = FxFieldGet(&c.form, 1);
            if (text != nullptr && text[0] != '\0')
                *choice = text[0];
        }
        FxWindowAttachForm(&w->window, nullptr, 0);
    }
    FxAppEnd(&c.fx);
    return 0;
}

int OpenMessageLog(void)
{
    // A log already open is used as is.
    if (g_log != nullptr)
        return 0;
    if (g_printer.open == nullptr)
        return 1;
    // The log is a plain text file of the data folder, put in place when it
    // closes.
    char folder[FOLDER_BUFFER_SIZE] = {};
    std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
    FxFolderEnd(folder);
    // The lines of one opening go to MSGLOG.NEW; the close adds them to the
    // end of MSGLOG.TXT, so the log keeps every opening's lines.
    const std::string added = std::string(folder) + "MSGLOG.NEW";
    // Lines left by an earlier opening are dropped.
    FxFileDelete(added.c_str());
    // The log is no report the user chose: the session keeps its last
    // report destination.
    SessionBlock* session = GetSessionPaths();
    const uint8_t destination = session->ReportDestination;
    // errno is cleared so a failed open can be told from one that set no error.
    errno = 0;
    void* log = g_printer.open(added.c_str(), "Message Log");
    session->ReportDestination = destination;
    if (log == nullptr) {
        // a folder this user may not write, or a full disk (a printer that
        // makes no file is no fault of the log's)
        const int why = errno;
        // Only these errors are noted; for any other failure the log simply stays closed.
        if (why == EACCES || why == EPERM || why == EROFS || why == ENOSPC || why == EDQUOT)
            NoteUnwrittenFile(added.c_str(), why, 0);
        return 1;
    }
    g_log = log;
    g_logAdded = added;
    g_printer.heading(g_log);
    // The transcript names the file the lines end up in, not MSGLOG.NEW.
    FxTranscriptNote((std::string("message log ") + folder + "MSGLOG.TXT").c_str());
    return 0;
}

unsigned TextFileModeIn(const char* folder)
{
    struct stat st {};
    // A missing or non-folder path gives 0644.
    if (folder == nullptr || ::stat(*folder != '\0' ? folder : ".", &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return 0644;
    // Keeps the folder's read and write bits: a 0775 folder gives 0664.
    return st.st_mode & 0666;
}

void NoteUnwrittenFile(const char* path, int error, int message)
{
    const std::string file = path != nullptr ? path : "";
    std::string text = file + " cannot be written: " + std::strerror(error);
    struct stat st {};
    // For permission errors it names the owner of the file, or of its folder when the file does
    // not exist.
    if ((error == EACCES || error == EPERM) &&
        (::stat(file.c_str(), &st) == 0 || ::stat(FolderOfFile(file).c_str(), &st) == 0))
        text += " (" + std::string(S_ISDIR(st.st_mode) ? "its folder" : "it") + " " +
                bwps::BelongsTo(st) + ", which user " + bwps::ThisUserName() + " may not write)";
    text += ". What was to go there was not kept.";
    // Only the first note is kept for TakeUnwrittenFile; later ones are shown but not kept.
    if (g_unwritten.empty())
        g_unwritten = text;
    FxTranscriptNote(text.c_str());
    // A nonzero message shows the text inside that message; otherwise a plain box is shown.
    if (message != 0)
        ShowMessageWithLines(message, 1, text.c_str());
    else
        FxMessageBox(FxActiveOwner(), text.c_str(), "Not written", FX_MB_ICONEXCLAMATION, 0);
}

int TakeUnwrittenFile(char* text, int size)
{
    if (g_unwritten.empty())
        return 0;
    // The note is cut to size, and is cleared even when text is null.
    if (text != nullptr && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", g_unwritten.c_str());
    g_unwritten.clear();
    return 1;
}

int WriteMessageLogLine(const char* text, int column, int)
{
    if (g_log == nullptr)
        return 0;
    // A negative column is treated as 0.
    LogLine(text != nullptr ? text : "", column > 0 ? column : 0);
    return 0;
}

int MessageLogNewLines(int count)
{
    if (g_log != nullptr)
        g_printer.newLines(g_log, count);
    return 0;
}

int MessageLogHeading(void)
{
    if (g_log != nullptr)
        g_printer.heading(g_log);
    return 0;
}

int CloseMessageLog(void)
{
    if (g_log == nullptr)
        return 0;
    g_printer.close(g_log);
    g_log = nullptr;
    const std::string added = g_logAdded;
    g_logAdded.clear();
    // The log's name comes from the lines file by swapping its last three characters: "MSGLOG.NEW"
    // becomes "MSGLOG.TXT".
    AppendMessageLog(added, added.substr(0, added.size() - 3) + "TXT");
    return 0;
}

int LogTextLine(const char* text, int textId)
{
    if (g_log == nullptr)
        return 0;
    char resource[256] = {};
    if (textId != 0)
        FxLoadString(textId, sizeof resource, resource);
    // Indents by ten spaces, then the text, then the loaded resource string if textId is nonzero.
    LogLine(std::string(10, ' ') + (text != nullptr ? text : "") + resource);
    return 0;
}

int LogMessageLines(char** lines)
{
    // Opens the log if needed and leaves it open.
    if (OpenMessageLog() != 0)
        return 1;
    for (int i = 0; lines != nullptr && lines[i] != nullptr; ++i)
        if (lines[i][0] != '\0')
            LogLine(lines[i]);
    // Empty lines are skipped, and one blank line ends the group.
    LogLine("");
    return 0;
}

}  // extern "C"
