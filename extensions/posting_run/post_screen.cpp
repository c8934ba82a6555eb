// The sales-posting screen ("RSPosPost" through a date, "RSPosPostByPer"
// by period) and the run it starts with F10: the date checks, the journal
// and earlier-period checks, the ledger pass and the register purge.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/cash_registers.h"
#include "bwps/export.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/periods.h"
#include "bwps/progress.h"
#include "bwps/records/documents.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "bwps/string_names.h"
#include "bwps/table.h"
#include "extensions/posting_run/post_outcome.h"
#include "extensions/posting_run/posting_run.h"
#include "extensions/posting_run/run_observer.h"
#include "fx.h"

using namespace bwps;

namespace bwps1::posting {

int ShowPostingFatalError(const char* invoice, const char* format, int32_t argument)
{
    char detail[256];
    if (argument != 0)
        std::snprintf(detail, sizeof detail, format, argument);
    else
        std::snprintf(detail, sizeof detail, "%s", format);
    char invoiceLine[128] = {};
    if (invoice != nullptr)
        std::snprintf(invoiceLine, sizeof invoiceLine, "Error posting invoice number : %s",
                      invoice);
    // Nothing of the sale was written: the run can be started again once
    // the cause is put right.
    const char* advice = "Nothing of this sale was posted: correct the problem and post again.";
    const int widest = static_cast<int>(
        std::max({std::strlen(invoiceLine), std::strlen(detail), std::strlen(advice)}));
    const int width = std::min(widest, 74);
    const int left = std::max(0, (80 - width) / 2 - 2);
    const int right = std::min(79, left + width + 4);
    const int bottom = detail[0] != '\0' ? 14 : 13;
    FxWindow window{};
    if (FxWindowCreate(&window, 7, left, bottom, right, 1, 1, ' ', "") != 0)
        return 0;
    FxWindowSetName(&window, "RSPostingFatalError");
    int line = 1;
    if (invoice != nullptr)
        FxWindowText(&window, line++, 2, -1, invoiceLine, 0);
    FxWindowText(&window, line++, 2, -1, detail, 0);
    FxWindowText(&window, line++, 2, -1, advice, 0);
    FxWindowText(&window, line + 1, std::max(0, width / 2 - 7), -1, " Continue", 0);
    FxWindowAttachForm(&window, nullptr, 0);
    // Only Enter closes the box; a script that has no key left ends it too.
    for (int key = FxGetKey(1); key != FX_KEY_ENTER && key != 0; key = FxGetKey(1)) {
    }
    FxWindowClose(&window, 1);
    return 0;
}

}  // namespace bwps1::posting

namespace {

using namespace bwps1::posting;

// The last F10 of the screen: left unposted, and the counts.
struct Outcome {
    bool unposted = false;
    bool stopped = false;
    int found = 0;
    int posted = 0;
    std::string failure;  // the sale that could not be posted and why
} g_outcome;

enum {
    kDate = 1,
    kStart = 2,
    kPeriod = 3,
    kThrough = 4,
    kReference = 5
};

struct PostContext {
    FxContext fx;
    FxForm form;
    FxWindow window;
    int mode = 2;  // 1 through a date ("RSPosPost"), 2 by period
    TagPeriodInfo period{};
    int32_t date = 0;
};

PostContext& Post(void* context)
{
    return *static_cast<PostContext*>(context);
}

std::string DateText(int32_t date)
{
    char text[12] = {};
    FxDateFormat(text, date);
    return text;
}

int DateField(const PostContext& c)
{
    return c.mode == 1 ? kStart : kDate;
}

void ShowPeriod(PostContext& c)
{
    char number[8];
    std::snprintf(number, sizeof number, "%2u", static_cast<unsigned>(c.period.Period));
    FxFieldSet(&c.form, kStart, DateText(c.period.FirstDate).c_str());
    FxFieldSet(&c.form, kPeriod, number);
}

// The date (or period) field: a date of a period of the store.
int CheckPostingPeriodField(void* context)
{
    PostContext& c = Post(context);
    const char* text = FxFieldGet(&c.form, DateField(c));
    if (FxIsEmpty(text) || !FxDateValid(text)) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    const int32_t date = FxDateParse(text);
    // A date outside the periods, in a closed period or in another period
    // than the current one is refused; the period check shows why.
    TagPeriodInfo info{};
    if (GetPeriodInfo(PERIOD_SHOW_OUTSIDE | PERIOD_REFUSE_CLOSED | PERIOD_REFUSE_OTHER, date,
                      &info) != 0 ||
        info.Index < 0)
        return FX_STAY;
    c.date = date;
    c.period = info;
    ShowPeriod(c);
    const int32_t through = FxDateParse(FxFieldGet(&c.form, kThrough));
    if (c.mode != 1 || through < info.FirstDate || through > info.LastDate)
        FxFieldSet(&c.form, kThrough, DateText(info.LastDate).c_str());
    return FX_GO_ON;
}

int CheckPostingDateField(void* context)
{
    PostContext& c = Post(context);
    const char* text = FxFieldGet(&c.form, kThrough);
    if (FxIsEmpty(text) || !FxDateValid(text)) {
        ShowMessage(bwps::msg::kBadDate, 1);
        return FX_STAY;
    }
    const int32_t through = FxDateParse(text);
    if (c.date != 0 && (through < c.period.FirstDate || through > c.period.LastDate)) {
        ShowMessage(bwps::msg::kDateIsNotInPeriodShown, 1);
        return FX_STAY;
    }
    return FX_GO_ON;
}

// Unposted sales of the dates whose journal was not printed stop the run.
bool CheckJournalPrinted(int32_t from, int32_t to, bool& found)
{
    found = false;
    Table sales;
    const Status opened = sales.Open(FileNo::SalesHeader);
    if (!opened.Ok()) {
        opened.Report();
        return false;
    }
    CountProgress progress("RSVerifyingPosted", sales.RecordCount());
    KeyBuffer key;
    TagSalesHdr sale;
    BatchedWalk<TagSalesHdr> walk(sales);
    Status s = walk.Get(B_GET_FIRST, key, sale);
    for (; s.Ok(); s = walk.Next(sale)) {
        progress.Step(("Sale " + bwps::text::FieldTrimRight(sale.InvoiceNo, 11)).c_str());
        if (sale.TranDate < from || sale.TranDate > to || (sale.Flags & SALE_POSTED) != 0 ||
            sale.Type == SALE_TYPE_VOID)
            continue;
        found = true;
        if ((sale.Flags & 8) == 0) {
            ShowMessage(bwps::msg::kSalesJournalOfTheseDatesHas, 1);
            return false;
        }
    }
    if (!s.NotFound()) {
        s.Report();
        return false;
    }
    return true;
}

}  // namespace

namespace bwps1::posting {

// An accounting document of the dates that is neither done with nor posted
// (orders aside). A file that cannot be read counts as holding one.
bool CheckAccountingPosted(int32_t from, int32_t through)
{
    if (!IsInterfacedToAccounting())
        return false;
    Table documents;
    const Status opened = documents.Open(FileNo::PurchaseOrderHeader);
    if (!opened.Ok()) {
        opened.Report();
        return true;
    }
    CountProgress progress("RSVerifyingPosted", documents.RecordCount());
    bool found = false;
    KeyBuffer key;
    TagAccountingDocument document;
    Status s = documents.Get(B_GET_FIRST, key, document);
    for (; s.Ok(); s = documents.Get(B_GET_NEXT, key, document)) {
        progress.Step("Accounting document");
        const int32_t date = document.Date;
        if (document.Closed == 'Y' || document.Kind == 'O' ||
            (from != 0 && through != 0 && date > through))
            continue;
        if (document.Posted != 'Y') {
            found = true;
            break;
        }
    }
    if (!found && !s.NotFound()) {
        s.Report();
        found = true;
    }
    return found;
}

}  // namespace bwps1::posting

namespace {

// The posting accounts of an interfaced store (sales, receivables, cost
// of goods, inventory, rounding) must all be in the chart before the
// screen opens; a missing one has shown its window.
bool PostingAccountsReadable()
{
    if (!IsInterfacedToAccounting())
        return true;
    TagInterfaceRecord interface {
    };
    if (ReadInterfaceRecord(&interface) != 0)
        return false;
    Table accounts;
    const Status opened = accounts.Open(FileNo::Accounts);
    if (!opened.Ok()) {
        ReportRecordManagerError(opened.status, 1, MESSAGE_OPEN_OPERATION, No(FileNo::Accounts), 0);
        return false;
    }
    OpenMessageLog();
    TagAccount account{};
    TagPostingStatus block{};
    ReadPostingAccounts(0, accounts.Handle(), &account, &interface, &block, 1, 4, 3, 5, 6, -1);
    accounts.Close();
    CloseMessageLog();
    return block.Status == 0;
}

// The unposted sales (not void) dated before `before`: those of earlier
// periods counted by period, the periods in date order, each with its
// first and last date; those whose date lies in no period (before the
// first period, or between two) one by one, in date order.
struct PeriodCount {
    int period = 0;
    int32_t first = 0, last = 0;
    int count = 0;
};
struct StraySale {
    std::string invoice;
    int32_t date = 0;
};
struct Unposted {
    std::vector<PeriodCount> periods;
    std::vector<StraySale> stray;
};
Unposted CountUnpostedBefore(int32_t before)
{
    Unposted unposted;
    Table sales;
    if (!sales.Open(FileNo::SalesHeader).Ok() || !sales.SetKey(2).Ok())
        return unposted;
    CountProgress progress("RSVerifyingPosted", sales.RecordCount());
    KeyBuffer key;
    key.Set(SalesDateKey{0, {}});
    TagSalesHdr sale;
    BatchedWalk<TagSalesHdr> walk(sales);
    for (Status s = walk.Get(B_GET_GE, key, sale); s.Ok() && sale.TranDate < before;
         s = walk.Next(sale)) {
        const std::string invoice = bwps::text::FieldTrimRight(sale.InvoiceNo, 11);
        progress.Step(("Sale " + invoice).c_str());
        if ((sale.Flags & SALE_POSTED) != 0 || sale.Type == SALE_TYPE_VOID)
            continue;
        TagPeriodInfo info{};
        if (GetPeriodInfo(0, sale.TranDate, &info) != 0 || info.Period <= 0) {
            unposted.stray.push_back({invoice, sale.TranDate});
            continue;
        }
        // the sales come in date order: a period's are together
        std::vector<PeriodCount>& counts = unposted.periods;
        if (counts.empty() || counts.back().period != info.Period ||
            counts.back().first != info.FirstDate)
            counts.push_back({info.Period, info.FirstDate, info.LastDate, 0});
        ++counts.back().count;
    }
    return unposted;
}

std::string ShortDate(int32_t date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", date / 100 % 100, date % 100,
                  date / 10000 % 100);
    return text;
}

// Unposted sales dated before the posting period: the window of those of
// earlier periods, counted by period, and of those dated in no period,
// named with what to do (F1 its help; the screen's other keys off while it
// waits). Sales of earlier periods stop the run: true. Sales in no period
// can never be posted by period, so they only are shown: the run goes on
// without them.
bool ShowUnpostedCounts(FxForm* form, int32_t before)
{
    const Unposted unposted = CountUnpostedBefore(before);
    const std::vector<PeriodCount>& counts = unposted.periods;
    const std::vector<StraySale>& stray = unposted.stray;
    if (counts.empty() && stray.empty())
        return false;
    constexpr int kHelpTopic = 258;
    constexpr int kLastRow = 18;     // the rows above the key line
    constexpr int kStrayPerRow = 3;  // sales in no period a row names
    FxWindow window{};
    if (FxWindowCreate(&window, 1, 2, FX_SCREEN_LAST_ROW, 76, 1, 1, ' ', nullptr) == 0) {
        FxWindowSetName(&window, "RSUnpostedTranCount");
        int row = 1;
        char line[80];
        // the rows the sales in no period take below the periods
        int strayRows = 0, strayNamed = 0;
        if (!stray.empty()) {
            const int room = counts.empty() ? kLastRow - 4 : 3;
            strayNamed = std::min<int>(static_cast<int>(stray.size()), room * kStrayPerRow);
            strayRows = 1 + (strayNamed + kStrayPerRow - 1) / kStrayPerRow +
                        (strayNamed < static_cast<int>(stray.size()) ? 1 : 0) + 3;
        }
        if (!counts.empty()) {
            FxWindowText(&window, row++, 2, -1, "Sales of earlier periods are not posted:", 0);
            FxWindowText(&window, row++, 4, -1, "Period   From       Through       Sales", 0);
            // the period lines the window holds beside the rest
            const int rows = std::max(1, kLastRow - row + 1 - 2 - strayRows);
            int total = 0, rest = 0;
            for (std::size_t i = 0; i < counts.size(); ++i) {
                const PeriodCount& c = counts[i];
                total += c.count;
                if (static_cast<int>(i) >= rows) {
                    rest += c.count;
                    continue;
                }
                std::snprintf(line, sizeof line, "%6d   %s   %s   %7d", c.period,
                              ShortDate(c.first).c_str(), ShortDate(c.last).c_str(), c.count);
                FxWindowText(&window, row++, 4, -1, line, 0);
            }
            if (rest > 0) {
                std::snprintf(line, sizeof line, "and %d sale(s) of later periods not listed",
                              rest);
                FxWindowText(&window, row++, 4, -1, line, 0);
            }
            std::snprintf(line, sizeof line,
                          "%d sale(s) in all. Post them first: the posting stops.", total);
            FxWindowText(&window, row++, 2, -1, line, 0);
        }
        if (!stray.empty()) {
            std::snprintf(line, sizeof line,
                          "%d sale(s) dated in no accounting period (before the first):",
                          static_cast<int>(stray.size()));
            FxWindowText(&window, row++, 2, -1, line, 0);
            for (int i = 0; i < strayNamed; i += kStrayPerRow) {
                std::string named;
                for (int j = i; j < strayNamed && j < i + kStrayPerRow; ++j)
                    named += (j > i ? "    " : "") + stray[static_cast<std::size_t>(j)].invoice +
                             " " + ShortDate(stray[static_cast<std::size_t>(j)].date);
                FxWindowText(&window, row++, 4, -1, named.c_str(), 0);
            }
            if (strayNamed < static_cast<int>(stray.size())) {
                std::snprintf(line, sizeof line, "and %d more",
                              static_cast<int>(stray.size()) - strayNamed);
                FxWindowText(&window, row++, 4, -1, line, 0);
            }
            FxWindowText(&window, row++, 2, -1,
                         "No period takes them: delete each in the data-file utilities", 0);
            FxWindowText(&window, row++, 2, -1,
                         "(Transaction Viewing of BPOSINHD.DB, F6) and ring it again.", 0);
            FxWindowText(&window, row++, 2, -1,
                         counts.empty() ? "The posting goes on without them."
                                        : "They do not stop the posting.",
                         0);
        }
        FxWindowText(&window, 19, 2, -1, "F1 Help   Any other key: close", 0);
        std::vector<int> off;
        for (int key : {FX_KEY_F2, FX_KEY_F5, FX_KEY_F6, FX_KEY_F8, FX_KEY_F9, FX_KEY_F10})
            if (FxHandler handler = nullptr; FxKeyBinding(form, key, &handler) == 1) {
                FxSetKeyState(form, key, 0);
                off.push_back(key);
            }
        FxWindowAttachForm(&window, nullptr, 0);
        while (FxGetKey(1) == FX_KEY_F1)
            FxShowHelp(1, kHelpTopic, 0);
        FxWindowClose(&window, 1);
        for (int key : off)
            FxSetKeyState(form, key, 1);
    }
    return !counts.empty();
}

// The run as the screen shows it: the progress window with its count,
// the questions in message boxes, the errors in their windows and the
// fatal-error box.
class ScreenRun : public RunObserver {
public:
    // The count of the sales before the run and the close of its files at
    // its end show in the run's window too, each with its own count.
    void Counting(int read, int records) override
    {
        if (read == 0)
            steps_.emplace("RSPostingTrnHdrs", records);
        if (steps_)
            steps_->Show(read, Text(bwps::str::kCountingTheSales).c_str());
    }
    void Begin(int total) override
    {
        steps_.reset();
        progress_.Create(0, static_cast<int16_t>(std::min(total, 32767)), 1, true, false, true,
                         "RSPostingTrnHdrs");
    }
    void Sale(const char* invoice, int done, int total, long long seconds) override
    {
        char line[80];
        std::snprintf(line, sizeof line, "Sale %s: %d of %d, %lld s", invoice, done, total,
                      seconds);
        progress_.SetLine(0, line);
    }
    void Step() override { progress_.Step(); }
    void End() override
    {
        steps_.reset();
        progress_.Destroy();
    }
    void Closing(int closed, int total, long long seconds) override
    {
        if (closed == 0)
            steps_.emplace("RSPostingTrnHdrs", total);
        if (steps_)
            steps_->Show(closed,
                         (Text(bwps::str::kClosingTheFiles) + ", " + std::to_string(seconds) + " s")
                             .c_str());
        if (closed == total)
            steps_.reset();
    }

    // A key waiting in the terminal, or the script's next event, is Esc;
    // or Ctrl+C, SIGTERM or a hangup caught by the run.
    bool StopAsked() override
    {
        if (FxStopSignal() != 0)
            return true;
        if (!FxUsingTerminal() && FxScriptRemaining() == 0)
            return false;
        return FxGetKey(0) == FX_KEY_ESC;
    }
    bool StopAfterThisSale() override
    {
        // a signal stops the run without asking
        if (FxStopSignal() != 0)
            return true;
        int choice = 1;
        return AskMessage(bwps::msg::kStopPostingAfterThisSale, 1, &choice, "Yes,No", nullptr, -1,
                          -1, 0, 0, 0) == 0 &&
               choice == 1;
    }
    bool WaitForSale(const char* invoice) override
    {
        int choice = 2;
        const bool wait = AskMessage(bwps::msg::kSaleIsInUseAtAnother, 1, &choice, "Wait,Stop",
                                     nullptr, -1, -1, 0, 0, 0) == 0 &&
                          choice == 1;
        // the run stops here: what stopped it is told with its counts
        if (!wait)
            g_outcome.failure = std::string("sale ") + invoice +
                                ": another station holds it (posting or changing it); post "
                                "again once that station is done";
        return wait;
    }

    void Message(int message) override { ShowMessage(message, 1); }
    void Report(const bwps::Status& status) override { status.Report(); }
    void SaleFailed(const char* invoice, const char* cause) override
    {
        g_outcome.failure = std::string("sale ") + invoice + ": " + cause;
        ShowPostingFatalError(invoice, cause, 0);
    }

private:
    static std::string Text(int number)
    {
        char text[80] = {};
        FxLoadString(number, sizeof text, text);
        return text;
    }

    CProgressDialog progress_;
    std::optional<CountProgress> steps_;
};

// Closes the message log as the run ends, whichever way: what the run's
// checks and windows wrote to it reaches MSGLOG.TXT.
struct MessageLogClosed {
    MessageLogClosed() = default;
    MessageLogClosed(const MessageLogClosed&) = delete;
    MessageLogClosed& operator=(const MessageLogClosed&) = delete;
    ~MessageLogClosed() { CloseMessageLog(); }
};

int RunPosPost(void* context)
{
    PostContext& c = Post(context);
    const MessageLogClosed closeLog;
    // The settings and the sales are read by every step up to the pass (the
    // checks, the counts, the pass's own settings): held open meanwhile,
    // each is opened once rather than once a step. (A step that cannot open
    // one reports it itself.) They are let go with the pass's files: the
    // register purge reads the sales faster from the file the close folded
    // the pass's commits into than through them.
    Table heldGeneral, heldSales;
    heldGeneral.Open(FileNo::General);
    heldSales.Open(FileNo::SalesHeader);
    // a date field the framework finds empty is refused before its date
    // is checked, the cursor back on it
    if (FxFieldIsEmpty(&c.form, DateField(c), 0, nullptr)) {
        ShowMessage(bwps::msg::kNoCode, 1);
        FxFocusField(&c.form, DateField(c));
        return FX_STAY_FOCUSED;
    }
    if (CheckPostingPeriodField(context) != FX_GO_ON)
        return FX_STAY;
    if (c.mode == 1 && CheckPostingDateField(context) != FX_GO_ON)
        return FX_STAY;

    RunRequest request;
    request.mode = c.mode;
    request.period = c.period;
    request.start = c.period.FirstDate;
    request.through = c.mode == 1 ? FxDateParse(FxFieldGet(&c.form, kThrough)) : c.period.LastDate;
    // By period the run's ledger transaction takes the posting date entered;
    // through a date, the last date taken.
    request.date = c.mode == 1 ? request.through : FxDateParse(FxFieldGet(&c.form, kDate));
    std::snprintf(request.reference, sizeof request.reference, "%s",
                  FxFieldGet(&c.form, kReference));

    if (c.mode == 1 && SetCurrentPosting(0, request.start, request.through) == 0)
        return FX_STAY;
    // Refused until the run says otherwise.
    g_outcome = Outcome{};
    g_outcome.unposted = true;
    auto finish = [&](int answer) {
        if (c.mode == 1)
            ClearCurrentPosting(0);
        return answer;
    };
    const TagSysInterface* iface = GetSysInterfaceRecord();
    if (iface != nullptr && iface->CheckJournalPrinted != 0) {
        bool found = false;
        if (!CheckJournalPrinted(request.start, request.through, found))
            return finish(FX_LEAVE);
        if (!found) {
            ShowMessage(bwps::msg::kNothingToDo, 1);
            g_outcome.unposted = false;  // nothing to post
            return finish(FX_LEAVE);
        }
    }
    if (ShowUnpostedCounts(&c.form, request.start))
        return finish(FX_STAY);
    if (CheckAccountingPosted(request.start, request.through)) {
        uint8_t colours[COLOR_SET_SIZE] = {};
        SetColorSet(colours, 5);
        int choice = 1;
        if (AskMessage(bwps::msg::kAccountingSideHoldsDocumentsOfThese, 116, &choice,
                       MESSAGE_BUTTONS_YES_NO, colours, -1, -1, 0, 0, 0) != 0 ||
            choice == 2)
            return finish(FX_LEAVE);
    }

    // With the verification option every code the sales need is looked up
    // first; a fault ends the run before anything is written.
    if (iface != nullptr && iface->VerifyBeforeCopy == 'Y' && !VerifySales(request))
        return finish(FX_LEAVE);

    RunResult result;
    ScreenRun screen;
    const bool posted = PostSales(request, result, screen, {&heldGeneral, &heldSales});
    g_outcome.found = result.found;
    g_outcome.posted = result.posted;
    g_outcome.stopped = result.stopped;
    // nothing found is no failure: there was nothing left to post
    g_outcome.unposted = result.failed || result.stopped || result.posted < result.found;
    char line[120];
    std::snprintf(line, sizeof line, "Sales posted: %d of %d%s", result.posted, result.found,
                  result.stopped ? " (stopped)" : "");
    FxTranscriptNote(line);
    if (posted) {
        PurgeRegister();
        int choice = 1;
        AskMessage(bwps::msg::kSalesWerePosted, 1, &choice, " Continue", nullptr, -1, -1, 0, 0, 0);
    }
    return finish(FX_LEAVE);
}

int OnBackupRestore(void*)
{
    if (::BackupRestore != nullptr)
        ::BackupRestore(0, 0);
    else
        FxShowText("Backup and restore is not available in this build.");
    return FX_STAY;
}

}  // namespace

extern "C" BWPS_EXPORT int ShowPosPostScreen(void)
{
    if (!LoadSysInterfaceRecord() || !CheckInterfaceAccountsFilled() || !PostingAccountsReadable())
        return 0;
    const TagSysInterface* iface = GetSysInterfaceRecord();
    PostContext c{};
    c.mode = iface != nullptr && iface->PostingVariant == 1 ? 1 : 2;
    g_outcome = Outcome{};

    const bool byDate = c.mode == 1;
    const int shift = byDate ? 1 : 0;  // the fields move up a line through a date
    std::array<ScreenField, 6> fields{{
        bwps::Field(kDate, 2, 30, "nn/nn/nn")
            .Exit(CheckPostingPeriodField)
            .Prompt(bwps::str::kPostingDate),
        bwps::Field(kStart, static_cast<uint8_t>(4 - shift), 30, "nn/nn/nn")
            .Exit(byDate ? CheckPostingPeriodField : nullptr)
            .Prompt(bwps::str::kPostingFirstDate),
        bwps::Field(kPeriod, static_cast<uint8_t>(5 - shift), 30, "%-3s").DisplayOnly(),
        bwps::Field(kThrough, static_cast<uint8_t>(6 - shift), 30, "nn/nn/nn")
            .Exit(byDate ? CheckPostingDateField : nullptr)
            .Prompt(bwps::str::kPostingLastDate),
        bwps::Field(kReference, static_cast<uint8_t>(8 - shift), 30, "%-10s")
            .Prompt(bwps::str::kPostingReference),
        {},
    }};
    FxAppBegin(&c.fx);
    int ran = 0;
    if (FxFormLoad(&c.form, fields.data(), 0) != 0) {
        if (FxWindowCreate(&c.window, 5, 12, 19, 66, 1, 1, ' ', nullptr) == 0) {
            FxWindowSetName(&c.window, byDate ? "RSPosPost" : "RSPosPostByPer");
            SetupStandardScreen(&c.form, 0, 325);
            FxSetKeyHandler(&c.form, FX_KEY_F9, OnBackupRestore);
            FxSetKeyHandler(&c.form, FX_KEY_F10, RunPosPost);
            FxWindowAttachForm(&c.window, &c.form, 0);
            struct Label {
                int field;
                const char* text;
            };
            const Label labels[] = {{kDate, "Posting date:"},
                                    {kStart, byDate ? "Post from:" : "Period starts:"},
                                    {kPeriod, "Period:"},
                                    {kThrough, byDate ? "Post through:" : "Period ends:"},
                                    {kReference, "Posting reference:"}};
            for (const Label& l : labels)
                if (!(byDate && l.field == kDate))
                    FxWindowText(&c.window, fields[l.field - 1].row, 4, -1, l.text, 0);
            // The opening display: today and its period.
            const int32_t today = FxToday();
            if (byDate) {
                FxFieldSetState(&c.form, kDate, 2);
                FxFieldSet(&c.form, kStart, DateText(today).c_str());
            } else {
                FxFieldSetDisplayOnly(&c.form, kStart, 1);
                FxFieldSetDisplayOnly(&c.form, kThrough, 1);
                FxFieldSet(&c.form, kDate, DateText(today).c_str());
            }
            if (GetPeriodInfo(0, today, &c.period) == 0 && c.period.Index >= 0) {
                c.date = today;
                ShowPeriod(c);
                FxFieldSet(&c.form, kThrough, DateText(c.period.LastDate).c_str());
            }
            FxAppRun(&c.fx, 0);
            FxWindowClose(&c.window, 1);
            ran = 1;
        }
    }
    FxAppEnd(&c.fx);
    return ran;
}

BWPS1_API const char* PostingRunFailure(void)
{
    return g_outcome.failure.c_str();
}

BWPS1_API int PostingRunOutcome(int* found, int* posted, int* stopped)
{
    if (found != nullptr)
        *found = g_outcome.found;
    if (posted != nullptr)
        *posted = g_outcome.posted;
    if (stopped != nullptr)
        *stopped = g_outcome.stopped ? 1 : 0;
    return g_outcome.unposted ? 1 : 0;
}
