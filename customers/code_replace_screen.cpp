// RSSearchReplaceCode: the screen on which a customer, product or service
// code is replaced everywhere; the run itself is ReplaceCode.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <bwps/message_names.h>
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "customers/code_replace.h"
#include "fx.h"
#include "recman.h"

namespace bwps::customers {
namespace {

// F5 opens the pick list of the kind being replaced, but LooksUp lets it act only on the
// current-code field. F10 runs the replacement from wherever the cursor stands.
constexpr int kKeyLookUp = FX_KEY_F5;
constexpr int kKeyRun = FX_KEY_F10;
constexpr int kKeyUp = FX_KEY_UP;
// One buffer length serves customer, product and service records alike, so every master read on
// this screen passes it as its limit whatever the kind.
constexpr int kWorkLength = 4096;

// Form field numbers count from 1 in the order of ReplaceScreen::fields, whose fourth, empty entry
// only closes the list.
enum Field {
    kCurrent = 1,
    kDescription,
    kNewCode
};

// Holds the whole state of one screen, made on the heap by RSSearchReplaceCode. Every handler gets
// it back through Of, which casts the framework's context pointer straight to this struct.
struct ReplaceScreen {
    FxContext fx;  // first: the framework hands the context to the handlers
    FxForm form;
    FxWindow window;
    std::array<ScreenField, 4> fields;
    uint8_t colours[COLOR_SET_SIZE];
    CodeKind kind;
    // The caller's master file, borrowed on the caller's handle. Its position is remembered before
    // the screen opens and recalled after it closes.
    Table master;
    // The code the caller passed, trimmed; OnStart shows it once and then empties it.
    std::string start;
};

ReplaceScreen& Of(void* context)
{
    return *static_cast<ReplaceScreen*>(context);
}

using text::Trim;

// The description of a master record: the customer's name, the item's
// description.
std::string Description(CodeKind kind, const uint8_t* record)
{
    // Products and services are both read through TagProduct here; only customers have their own
    // layout. Each text stops at its first null or at the field's width, whichever comes first.
    if (kind == CodeKind::Customer) {
        const auto* c = reinterpret_cast<const CustomerRecord*>(record);
        return std::string(c->Name, strnlen(c->Name, sizeof c->Name));
    }
    const auto* p = reinterpret_cast<const TagProduct*>(record);
    return std::string(p->Description, strnlen(p->Description, sizeof p->Description));
}

// Shows the record of the code in field 1; false (reported) when it is not there.
bool ShowCurrent(ReplaceScreen& s, const std::string& code, bool report)
{
    std::vector<uint8_t> record(kWorkLength, 0);
    KeyBuffer key;
    // The key takes at most one byte less than its buffer, so an overlong code is cut short rather
    // than written past the buffer.
    std::memcpy(key.bytes, code.data(), std::min(code.size(), sizeof key.bytes - 1));
    const Status st = s.master.Get(B_GET_EQUAL, key.bytes, record.data(), kWorkLength);
    // A code that is not found empties the description but leaves the typed code in field 1, and
    // the callers then keep the cursor where it is.
    if (!st.Ok()) {
        if (report)
            st.Report();
        FxFieldSet(&s.form, kDescription, "");
        return false;
    }
    FxFieldSet(&s.form, kCurrent, code.c_str());
    FxFieldSet(&s.form, kDescription, Description(s.kind, record.data()).c_str());
    return true;
}

int OnStart(void* context)
{
    ReplaceScreen& s = Of(context);
    // Runs as the form's new-record handler. The start code is cleared after its first use, so a
    // later new record starts blank.
    if (!s.start.empty())
        ShowCurrent(s, s.start, true);
    s.start.clear();
    return FX_GO_ON;
}

int OnCurrentExit(void* context)
{
    ReplaceScreen& s = Of(context);
    // Field 1 is left only on a code that exists. A blank code gives the no-code message, and an
    // unknown one gives the reported record-manager failure.
    const std::string code = Trim(FxFieldGet(&s.form, kCurrent));
    if (code.empty()) {
        ShowMessage(bwps::msg::kNoCode, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    return ShowCurrent(s, code, true) ? FX_GO_ON : FX_STAY;
}

// The status window of the run: the file walked and its records walked so
// far on its first line.
class StatusLines {
public:
    // open_ is true only when the window opened. Line and Close do nothing without it, and Close
    // clears it, so the destructor's second call does nothing.
    StatusLines() : open_(OpenStatusWindow(3, -1, -1, 4, 40, nullptr) == 0)
    {
        if (!open_)
            return;
        SetStatusWindowTitle("RSSEARCHREPLACESTATUS");
        // One 36-column text line carries the name of the file being walked.
        const FxLineItem items[1] = {{LINE_TEXT, 1, 0, "%-36s"}};
        SetStatusWindowKeys(items, sizeof items);
        OpenGenericStatusWindow(0);
    }
    ~StatusLines() { Close(); }
    StatusLines(const StatusLines&) = delete;
    StatusLines& operator=(const StatusLines&) = delete;
    void Line(const char* text)
    {
        if (open_)
            AddStatusLine(0, -1, text);
    }
    void Close()
    {
        if (open_)
            CloseStatusWindow();
        open_ = false;
    }

private:
    bool open_;
};

int RunReplace(ReplaceScreen& s)
{
    const std::string oldCode = Trim(FxFieldGet(&s.form, kCurrent));
    const std::string newCode = Trim(FxFieldGet(&s.form, kNewCode));
    // A blank new code is refused here, before CheckReplacementCode is asked.
    if (newCode.empty()) {
        ShowMessage(bwps::msg::kNoCode, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // a code that cannot be taken is refused before the question
    const ReplaceOutcome check = CheckReplacementCode(s.kind, s.master, oldCode, newCode);
    if (!check.Ok()) {
        if (!check.status.Ok())
            check.status.Report();
        if (check.message != 0)
            ShowMessage(check.message, MESSAGE_DEFAULT_CONTEXT);
        FxFocusField(&s.form, kNewCode);
        return FX_STAY_FOCUSED;
    }
    // The question opens on its first answer. That answer, or a question that could not be shown,
    // leaves the screen with nothing changed; only another answer starts the run.
    int choice = 1;
    if (AskMessage(bwps::msg::kReplaceCodeConfirm, MESSAGE_DEFAULT_CONTEXT, &choice, nullptr,
                   nullptr, -1, -1, 0, 0, 0) != 0 ||
        choice == 1)
        return FX_STAY;
    // The status window exists only for the run: the progress callback writes each file's name on
    // it, and it is closed before any outcome message is shown.
    StatusLines status;
    const ReplaceOutcome outcome = ReplaceCode(s.kind, s.master, oldCode, newCode,
                                               [&status](const char* name) { status.Line(name); });
    status.Close();
    if (!outcome.status.Ok())
        outcome.status.Report();
    // A refusal or a flat-file failure shows its own message. When a flat file failed, its name
    // also goes to the transcript.
    if (outcome.message != 0) {
        ShowMessage(outcome.message, MESSAGE_DEFAULT_CONTEXT);
        if (!outcome.failed.empty())
            FxTranscriptNote(outcome.failed.c_str());
    }
    // The general failure message follows a record-manager failure, which has no message of its
    // own, or a flat-file failure, but not a plain refusal, which was already told. Only a full
    // success shows the done message and leaves the screen.
    if (!outcome.Ok()) {
        if (outcome.message == 0 || !outcome.failed.empty())
            ShowMessage(bwps::msg::kReplaceCodeFailed, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    ShowMessage(bwps::msg::kReplaceCodeDone, MESSAGE_DEFAULT_CONTEXT);
    return FX_LEAVE;
}

int OnNewCodeExit(void* context)
{
    ReplaceScreen& s = Of(context);
    // The up arrow goes back to the current-code field without running. Every other way out of the
    // new-code field runs the replacement.
    if (s.fx.key == kKeyUp)
        return FX_GO_ON;
    return RunReplace(s);
}

int OnRun(void* context)
{
    return RunReplace(Of(context));
}

// F5 looks up the current code only.
int LooksUp(void*, FxForm*, int field)
{
    return field == kCurrent;
}

int OnLookUp(void* context)
{
    ReplaceScreen& s = Of(context);
    const std::string start = Trim(FxFieldGet(&s.form, kCurrent));
    std::vector<uint8_t> picked(kWorkLength, 0);
    // The pick list starts at the typed code, or at the top of the file when nothing is typed.
    const char* text = start.empty() ? nullptr : start.c_str();
    int found = 0;
    switch (s.kind) {
        case CodeKind::Customer:
            found =
                FlyCustomers(text, 0, s.master.Handle(), picked.data(), 4, 5, 13, 68, nullptr, 0);
            break;
        case CodeKind::Product:
            found =
                FlyProducts(text, 0, s.master.Handle(), picked.data(), 4, 5, 13, 68, nullptr, 0);
            break;
        case CodeKind::Service:
            found =
                FlyServices(text, 0, s.master.Handle(), picked.data(), 4, 5, 13, 68, nullptr, 0);
            break;
    }
    if (!found)
        return FX_STAY;
    // The picked record begins with its code. At most 15 bytes of it are taken, fewer when a null
    // comes first, and it is set into field 1 only if it reads back.
    const char* code = reinterpret_cast<const char*>(picked.data());
    const std::string picked_code(code, strnlen(code, 15));
    return ShowCurrent(s, picked_code, true) ? FX_LOOKUP_SET : FX_STAY;
}

}  // namespace
}  // namespace bwps::customers

using namespace bwps;
using namespace bwps::customers;

extern "C" int RSSearchReplaceCode(int32_t fileNumber, uint16_t masterFile, const char* code)
{
    // The screen is made on the heap and freed when this function returns.
    auto screen = std::make_unique<ReplaceScreen>();
    ReplaceScreen& s = *screen;
    s.kind = CodeKindOfFile(fileNumber);
    // The kind chosen from the caller's file number decides which master file is borrowed on the
    // caller's handle.
    const FileNo file = s.kind == CodeKind::Customer  ? FileNo::Customers
                        : s.kind == CodeKind::Service ? FileNo::Services
                                                      : FileNo::Products;
    // A master that cannot be borrowed is reported and the screen never opens. The function
    // answers 0 on every path.
    Status opened = s.master.Borrow(file, masterFile);
    if (!opened.Ok()) {
        opened.Report();
        return 0;
    }
    // the caller's place in its file comes back at the end
    uint32_t position = 0;
    const bool positioned = s.master.Remember(position).Ok();
    s.start = code != nullptr ? Trim(code) : std::string();
    const bool customer = s.kind == CodeKind::Customer;
    // Both code fields are 10 wide for customers and 14 for products and services, and both are
    // uppercased. The closing empty entry ends the list.
    s.fields = {{
        bwps::Field(kCurrent, 2, 17, customer ? "%-10sC" : "%-14sC")
            .Flags(FX_FIELD_UPPER)
            .Exit(OnCurrentExit),
        bwps::Field(kDescription, 3, 17, "%-40s").DisplayOnly(),
        bwps::Field(kNewCode, 5, 17, customer ? "%-10sC" : "%-14sC")
            .Flags(FX_FIELD_UPPER)
            .Exit(OnNewCodeExit),
        {},
    }};
    FxAppBegin(&s.fx);
    // The screen runs only if the form loads and its window opens. Either way FxAppEnd follows,
    // and the caller's position is recalled when it was remembered.
    if (FxFormLoad(&s.form, s.fields.data(), 0) != 0 &&
        FxWindowCreate(&s.window, 4, 7, 4 + 15 - 1, 7 + 72 - 1, 1, 1, ' ', nullptr) == 0) {
        SetColorSet(s.colours, 3);
        FxWindowSetName(&s.window, "RSSearchReplaceCode");
        SetupStandardScreen(&s.form, 0, 0);
        FxSetKeyHandler(&s.form, kKeyLookUp, OnLookUp);
        FxSetKeyFields(&s.form, kKeyLookUp, LooksUp);
        FxSetKeyHandler(&s.form, kKeyRun, OnRun);
        FxSetKeyCaption(&s.form, kKeyRun, "Replace");
        s.form.newRecord = OnStart;
        FxWindowAttachForm(&s.window, &s.form, 0);
        const char* what = customer                      ? "customer"
                           : s.kind == CodeKind::Service ? "service"
                                                         : "product";
        char title[64];
        std::snprintf(title, sizeof title, "Replace a %s code in every file", what);
        FxWindowText(&s.window, 1, 2, -1, title, 0);
        FxWindowText(&s.window, 2, 2, -1, "Current code:", 0);
        FxWindowText(&s.window, 3, 2, -1, "Description:", 0);
        FxWindowText(&s.window, 5, 2, -1, "New code:", 0);
        FxAppRun(&s.fx, 1);
        FxWindowClose(&s.window, 1);
    }
    FxAppEnd(&s.fx);
    if (positioned)
        s.master.Recall(position);
    return 0;
}

BWPS_ORDINAL(625, RSSearchReplaceCode);
