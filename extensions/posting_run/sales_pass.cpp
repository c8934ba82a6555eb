// The ledger pass of the posting run: each unposted sale of the dates, in
// date and invoice order, is posted whole. The sales go in batches: one
// record-manager transaction (one commit, synced once) holds up to
// kBatchSales sales or what kBatchMs brought, each sale behind a savepoint
// of its own, so that a sale that fails is put back alone and the sales
// before it in the batch are committed. A run stopped at any moment (an
// error, the user, a kill, a power loss) leaves every sale posted once or
// not at all; the run's own totals follow the batch.
//
// Each sale is locked, prepared and applied (bwps/post_sale.h): its
// posting is built from one snapshot of the sale, its lines and the
// records they name, each read once, and checked whole; then what it
// changes is written and the sale is marked posted. With the on-line
// ledger off, the sale's ledger lines wait with the batch and go into the
// run's one "POS" transaction when the batch is written: a line of the
// same account and side merges with the line already there, and each
// account's amount is rolled up the chart once per batch. With the
// on-line ledger on, the sale gets its own ledger transaction from the
// same posting, posted to the chart. The run shows nothing itself: its
// progress, questions and errors go to its observer.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/check_register.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/ledger.h"
#include "bwps/money.h"
#include "bwps/options.h"
#include "bwps/post_sale.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "extensions/posting_run/posting_run.h"
#include "extensions/posting_run/run_observer.h"
#include "extensions/posting_run/sale_lines.h"

using namespace bwps;

namespace bwps1::posting {
namespace {

constexpr uint16_t kPostedFlag = SALE_POSTED;
// the run's transaction is kept in the ledger's default journal
constexpr int kRunJournalAt = offsetof(TagGLHeader, JournalCode);
constexpr int kBatchSales = 50;
constexpr auto kBatchTime = std::chrono::milliseconds(50);
constexpr auto kProgressEvery = std::chrono::milliseconds(200);
constexpr int kWalkAhead = 32;  // sales the walk reads at a time

// A ledger line of a posted sale waiting for its batch to be written.
struct RunLine {
    TagLedgerDetail line;
    bool merge;                       // merges with the run's line of its account and side
    bool listed;                      // its account is on file (rolled up the chart)
    std::optional<TagSalesHdr> bank;  // a bank account's line: its register entry's sale
};

// What the run has written of its ledger transaction.
struct RunLedger {
    bool made = false;
    TagGLHeader header{};
    int32_t debitCounter = 0, creditCounter = 20000;
    std::map<std::string, double> net;  // per merged account of the run: debit positive
    double unmergedDebits = 0.0;
};

// The state of one pass.
class Pass {
public:
    Pass(const RunRequest& request, RunResult& result, RunObserver& observer)
        : request_(request),
          result_(result),
          observer_(observer),
          files_(ReadPostingSettings(&request.period))
    {
    }

    bool Run();
    // Closes the run's files and `also` together (their commits folded in
    // and synced at once).
    void CloseFiles(const std::vector<Table*>& also);

private:
    enum class Outcome {
        Posted,
        Skipped,
        Failed,
        Stopped
    };

    bool OpenFiles();
    int CountToDo();
    Outcome PostOne(const char* invoice);
    Outcome LockSale(KeyBuffer& key, TagSalesHdr& sale);
    bool PostSale(const TagSalesHdr& sale, std::vector<RunLine>& lines, bool& bank);
    bool PostOnline(TagSalesHdr& sale, const CheckedSalePosting& posting);
    bool FailOnline(const TagSalesHdr& sale, int error, const std::string& text);
    void RunLines(const CheckedSalePosting& posting, std::vector<RunLine>& lines, bool& bank) const;
    bool EnsureRunHeader(RunLedger& ledger, int32_t date);
    bool Flush();
    void AnnounceFlush(const RunLedger& ledger, const std::vector<RunLine>& lines,
                       const std::vector<std::pair<std::string, double>>& rollUps,
                       ReadsAhead& ahead);
    void LearnParents(const std::vector<std::pair<std::string, double>>& rollUps);
    bool WriteLine(RunLedger& ledger, RunLine& l);
    bool DescribeBySale() const;
    bool CreateBankEntry(const TagLedgerDetail& line, TagAccount& account, const TagSalesHdr& sale);
    bool Fail(const TagSalesHdr& sale, const std::string& cause);
    bool Fail(const TagSalesHdr& sale, const SalePostingError& error);
    bool BeginBatch();
    bool CommitBatch();
    void DropBatch();
    void ShowFailure(const std::string& invoice, const std::string& cause);

    const RunRequest& request_;
    RunResult& result_;
    RunObserver& observer_;
    // The posting's files, and the run's own: the walk of the sales by
    // date and the run's ledger transaction.
    SaleFiles files_;
    Table walk_, journals_, ledgerHeaders_, ledgerLines_;
    // The registers' detail files of the sales their registers kept.
    RegisterFiles registers_;
    bool online_ = false;
    CBaseGL gl_;
    // The run's ledger as committed, and as the open batch has written it.
    RunLedger committed_, written_;
    // The open batch, the sales it holds, when it began, and the ledger
    // lines of its sales not yet written.
    std::unique_ptr<WriteBatch> batch_;
    int batchSales_ = 0, batchCopied_ = 0;
    std::chrono::steady_clock::time_point batchBegan_;
    std::vector<RunLine> pending_;
    // Where the walk found the sale at hand.
    uint32_t walkAt_ = 0;
    // Each account the run rolled amounts up from, and the account one
    // level above it ("" at the top of the chart): a batch's roll-up reads
    // of them are asked for at once.
    std::map<std::string, std::string> parentOf_;
    // Why the last sale failed, shown once its batch is settled; the last
    // sale the open batch took.
    std::string failedInvoice_, failure_, lastInvoice_;
};

bool Pass::BeginBatch()
{
    if (batch_)
        return true;
    batch_ = std::make_unique<WriteBatch>();
    if (!batch_->Begun().Ok()) {
        observer_.Report(batch_->Begun());
        batch_.reset();
        return false;
    }
    batchSales_ = 0;
    batchCopied_ = 0;
    batchBegan_ = std::chrono::steady_clock::now();
    written_ = committed_;
    pending_.clear();
    files_.ForgetReads();
    return true;
}

// The whole batch is gone: its sales are unposted again.
void Pass::DropBatch()
{
    batch_.reset();
    files_.ForgetReads();
    result_.posted -= batchSales_;
    result_.linesCopied -= batchCopied_;
    batchSales_ = batchCopied_ = 0;
    pending_.clear();
    written_ = committed_;
}

// Writes the batch's ledger lines and commits it; a batch that cannot be
// written or committed is gone whole.
bool Pass::CommitBatch()
{
    if (!batch_)
        return true;
    if (!Flush()) {
        DropBatch();
        ShowFailure(lastInvoice_, failure_);
        failure_.clear();
        return false;
    }
    const Status s = batch_->Commit();
    if (!s.Ok()) {
        if (WriteBatch::Stands()) {
            // its sales are posted once its files are opened again
            batch_.reset();
            committed_ = written_;
        } else {
            DropBatch();
        }
        observer_.Report(s);
        return false;
    }
    batch_.reset();
    committed_ = written_;
    return true;
}

bool Pass::OpenFiles()
{
    Status s = files_.Open();
    for (auto [table, file] :
         {std::pair{&walk_, FileNo::SalesHeader}, std::pair{&journals_, FileNo::Journals},
          std::pair{&ledgerHeaders_, FileNo::LedgerHeader},
          std::pair{&ledgerLines_, FileNo::LedgerDetail}})
        if (s.Ok())
            s = table->Open(file);
    if (s.Ok())
        s = walk_.SetKey(2);
    if (!s.Ok()) {
        observer_.Report(s);
        return false;
    }
    // a ledger line that cannot be written fails its batch whole
    ledgerLines_.DeferWrites();
    return true;
}

void Pass::ShowFailure(const std::string& invoice, const std::string& cause)
{
    if (!cause.empty())
        observer_.SaleFailed(invoice.c_str(), cause.c_str());
}

// The unposted sales of the dates (for the progress count).
int Pass::CountToDo()
{
    int count = 0, read = 0;
    const int records = walk_.RecordCount();
    observer_.Counting(0, records);
    KeyBuffer key;
    key.Set(SalesDateKey{request_.start, {}});
    TagSalesHdr sale;
    BatchedWalk<TagSalesHdr> walk(walk_);
    for (Status s = walk.Get(B_GET_GE, key, sale); s.Ok() && sale.TranDate <= request_.through;
         s = walk.Next(sale)) {
        observer_.Counting(++read, records);
        if ((sale.Flags & kPostedFlag) == 0)
            ++count;
    }
    return count;
}

bool Pass::Run()
{
    if (!OpenFiles())
        return false;
    online_ = gl_.IsPosOnLine();
    gl_.SetPostRef(request_.reference);
    // Accounts and tenders are read once a batch: the batch's reads share
    // one snapshot, and the run itself writes accounts only with its
    // ledger lines (Flush, which forgets them) or, on line, through the
    // ledger class (then nothing is kept).
    files_.KeepReads(!online_);

    result_.found = CountToDo();
    if (result_.found == 0) {
        observer_.Message(bwps::msg::kNothingToDo);
        return false;
    }
    observer_.Begin(result_.found);
    const auto began = std::chrono::steady_clock::now();
    auto shown = began;

    // The walk reads the sales a window at a time, with their positions,
    // and goes on from the key of the last sale it took, so that the sales
    // posted meanwhile do not matter. Each sale is locked and read again
    // where the window found it.
    SalesDateKey next{request_.start, {}};
    bool first = true;
    std::vector<TagSalesHdr> window(kWalkAhead);
    std::vector<uint32_t> positions(kWalkAhead);
    std::size_t held = 0, taken = 0;
    bool ok = true;
    int done = 0;
    for (;;) {
        if (taken == held) {
            KeyBuffer key;
            key.Set(next);
            int count = kWalkAhead;
            const Status s = walk_.GetMany(B_GET_GE, key, window.data(), count, positions.data());
            if (!s.Ok()) {
                if (!s.NotFound()) {
                    observer_.Report(s);
                    ok = false;
                }
                break;
            }
            held = static_cast<std::size_t>(count);
            taken = 0;
            // the window begins with the sale taken last
            if (!first && window[0].TranDate == next.Date &&
                std::memcmp(window[0].InvoiceNo, next.Invoice, sizeof next.Invoice) == 0)
                taken = 1;
            if (taken == held)
                break;
        }
        const TagSalesHdr sale = window[taken];
        walkAt_ = positions[taken];
        ++taken;
        if (sale.TranDate > request_.through)
            break;
        next.Date = sale.TranDate;
        std::memcpy(next.Invoice, sale.InvoiceNo, sizeof next.Invoice);
        first = false;
        if (sale.Flags & kPostedFlag)
            continue;

        // The line names the sale at hand a few times a second, not for
        // every sale: drawing (or, headless, recording) thousands of lines a
        // second costs time and memory and shows nothing more.
        const auto now = std::chrono::steady_clock::now();
        if (done == 0 || now - shown >= kProgressEvery) {
            shown = now;
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(now - began).count();
            observer_.Sale(bwps::text::FieldTrimRight(sale.InvoiceNo, 11).c_str(), done + 1,
                           result_.found, static_cast<long long>(seconds));
        }

        if (!BeginBatch()) {
            result_.failed = true;
            ok = false;
            break;
        }
        const Outcome outcome = PostOne(next.Invoice);
        if (outcome == Outcome::Failed) {
            // The sales of the batch before this one stay posted.
            const std::string failure = failure_, invoice = failedInvoice_;
            failure_.clear();
            CommitBatch();
            ShowFailure(invoice, failure);
            result_.failed = true;
            ok = false;
            break;
        }
        if (outcome == Outcome::Stopped) {
            if (!CommitBatch())
                ok = false;
            result_.stopped = true;
            break;
        }
        ++done;
        observer_.Step();
        if (outcome == Outcome::Posted) {
            ++result_.posted;
            ++batchSales_;
        }
        if ((batchSales_ >= kBatchSales ||
             std::chrono::steady_clock::now() - batchBegan_ >= kBatchTime) &&
            !CommitBatch()) {
            result_.failed = true;
            ok = false;
            break;
        }
        // Esc between sales asks whether to stop; the sales posted so far
        // stay posted (their batch is committed before the question).
        // Answered No, the run goes on and Esc can ask again.
        if (observer_.StopAsked()) {
            if (!CommitBatch()) {
                result_.failed = true;
                ok = false;
                break;
            }
            if (observer_.StopAfterThisSale()) {
                result_.stopped = true;
                break;
            }
        }
    }
    if (!CommitBatch()) {
        result_.failed = true;
        ok = false;
    }
    observer_.End();
    if (committed_.made) {
        std::memcpy(result_.journal, committed_.header.JournalCode,
                    sizeof committed_.header.JournalCode);
        std::memcpy(result_.number, committed_.header.TranNo, sizeof committed_.header.TranNo);
    }
    return ok && !result_.stopped;
}

// Reads the sale with a lock that holds to the end of its transaction. A
// sale held by another station: message 1365 asks whether to wait.
Pass::Outcome Pass::LockSale(KeyBuffer& key, TagSalesHdr& sale)
{
    for (;;) {
        // Where the walk found it (one question to a server: the lock and
        // the read); by its number when another sale stands there now.
        KeyBuffer found;
        Status s = files_.sales.Direct(walkAt_, found, sale, B_LOCK_MULTI_NOWAIT);
        if (s.Ok() && std::memcmp(sale.InvoiceNo, key.bytes, sizeof sale.InvoiceNo) == 0)
            return Outcome::Posted;
        if (s.Ok() || (s.status != B_RECORD_IN_USE && s.status != B_FILE_IN_USE))
            s = files_.sales.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, sale);
        if (s.Ok())
            return Outcome::Posted;
        if (s.status != B_RECORD_IN_USE && s.status != B_FILE_IN_USE) {
            observer_.Report(s);
            return Outcome::Failed;
        }
        // The sales before this one are committed first: nothing stays
        // held while the question waits for the user.
        if (!batch_->Undo().Ok() || !CommitBatch())
            return Outcome::Failed;
        // (named by the key: the record held elsewhere was not read)
        char invoice[12] = {};
        std::memcpy(invoice, key.bytes, 11);
        if (!observer_.WaitForSale(bwps::text::FieldTrimRight(invoice, 11).c_str()))
            return Outcome::Stopped;
        bwps::LockDelay(20);
        if (!BeginBatch() || !batch_->Mark().Ok())
            return Outcome::Failed;
    }
}

Pass::Outcome Pass::PostOne(const char* invoice)
{
    failure_.clear();
    Status marked = batch_->Mark();
    if (!marked.Ok()) {
        observer_.Report(marked);
        return Outcome::Failed;
    }
    // A sale that does not go through is put back alone; when it cannot
    // be, the whole batch goes.
    auto undo = [&] {
        files_.ForgetReads();
        if (!batch_->Undo().Ok())
            DropBatch();
    };
    KeyBuffer key;
    std::memcpy(key.bytes, invoice, 11);
    TagSalesHdr sale;
    const Outcome locked = LockSale(key, sale);
    if (locked != Outcome::Posted) {
        files_.ForgetReads();
        if (batch_)
            batch_->Undo();
        return locked;
    }
    // The lock stays with the transaction, which holds it to its commit and
    // lets the ledger class's own handles in; the handle keeps none, so the
    // run holds no lock of a sale its batches have committed.
    files_.sales.UnlockAll();
    if (sale.Flags & kPostedFlag) {
        batch_->Keep();
        return Outcome::Skipped;  // another station posted it meanwhile
    }

    int copied = 0;
    if (sale.FirstLineOffset >= 0) {
        Status status;
        std::string cause;
        if (!CopySaleRegisterLines(files_.lines, registers_, sale, copied, status, cause)) {
            if (!status.Ok())
                observer_.Report(status);
            Fail(sale, cause);
            undo();
            return Outcome::Failed;
        }
    }
    std::vector<RunLine> lines;
    bool bank = false;
    if (!PostSale(sale, lines, bank)) {
        undo();
        return Outcome::Failed;
    }
    const Status kept = batch_->Keep();
    if (!kept.Ok()) {
        observer_.Report(kept);
        undo();
        return Outcome::Failed;
    }
    result_.linesCopied += copied;
    batchCopied_ += copied;
    lastInvoice_ = bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo);
    pending_.insert(pending_.end(), lines.begin(), lines.end());
    // A bank account's next number moves with its register entry: the
    // sales after this one read it as this one leaves it.
    if (bank && !Flush()) {
        failedInvoice_ = lastInvoice_;
        DropBatch();
        return Outcome::Failed;
    }
    return Outcome::Posted;
}

// The cause is shown once the sale is put back and the batch settled.
bool Pass::Fail(const TagSalesHdr& sale, const std::string& cause)
{
    failedInvoice_ = bwps::text::FieldTrimRight(sale.InvoiceNo, 11);
    failure_ = cause;
    return false;
}

// A posting that failed to write reports the record manager's status
// first.
bool Pass::Fail(const TagSalesHdr& sale, const SalePostingError& error)
{
    if (error.status != 0)
        observer_.Report(Status{error.status, error.operation, error.file});
    return Fail(sale, error.runText);
}

// Prepared and applied: the sale's posting from one snapshot; its ledger
// lines for the run's transaction, or, on line, the sale's own.
bool Pass::PostSale(const TagSalesHdr& sale, std::vector<RunLine>& lines, bool& bank)
{
    SalePostingError error;
    const std::optional<CheckedSalePosting> posting = PrepareSalePosting(files_, sale, error);
    // With the on-line ledger an account the ledger cannot take stops the
    // sale's own transaction.
    if (!posting && online_ && error.code == GL_ERROR_ACCOUNT)
        return FailOnline(sale, error.code, error.cause);
    if (!posting)
        return Fail(sale, error.runText);
    const bool voided = sale.Type == SALE_TYPE_VOID;
    bool ledgerWritten = false;
    if (online_ && !voided) {
        TagSalesHdr copy = sale;
        if (!PostOnline(copy, *posting))
            return false;
        ledgerWritten = true;
    } else if (!voided) {
        RunLines(*posting, lines, bank);
    }
    if (!ApplySalePosting(files_, *posting, error, ledgerWritten))
        return Fail(sale, error);
    return true;
}

// The box names the sale's ledger transaction (journal and invoice) and
// why it could not be made.
bool Pass::FailOnline(const TagSalesHdr& sale, int error, const std::string& text)
{
    const std::string invoice = bwps::text::FieldTrim(sale.InvoiceNo, sizeof sale.InvoiceNo);
    std::string cause = bwps::text::Trim(text);
    if (error == GL_ERROR_ACCOUNT)
        cause = cause.empty() ? "a ledger line has no account"
                              : "account " + cause + " cannot be posted to";
    else if (const std::string prefix = "Sale " + invoice + ": "; cause.rfind(prefix, 0) == 0)
        cause.erase(0, prefix.size());
    return Fail(sale, std::string("Error Re-Generating GL Transaction ") + LEDGER_DEFAULT_JOURNAL +
                          " " + invoice + (cause.empty() ? "" : ": " + cause));
}

bool Pass::PostOnline(TagSalesHdr& sale, const CheckedSalePosting& posting)
{
    if (!gl_.UpdateFromSalesTran(sale, posting))
        return FailOnline(sale, gl_.GetError(), gl_.GetErrorStr());
    TagGLHeader header;
    if (!gl_.ReadGLHeader(sale.LedgerKey, header))
        return Fail(sale, "Error Posting GL Transaction: the transaction cannot be read");
    TagPostingStatus block{};
    double debit = 0.0, credit = 0.0;
    if (PostChartOfAccounts(ledgerHeaders_.Handle(), ledgerLines_.Handle(),
                            files_.accounts.Handle(), &debit, &credit, &request_.period, &header,
                            &block) != 0) {
        char text[120];
        std::snprintf(text, sizeof text, "Error Posting GL Transaction: %s",
                      bwps::text::FieldTrimRight(header.TranNo, 11).c_str());
        return Fail(sale, text);
    }
    return true;
}

// Through a date, a store may have its lines described by the sale:
// "POS-" and the customer, then the invoice number, each line on its own.
bool Pass::DescribeBySale() const
{
    return request_.mode == 1 && files_.Settings().sysInterface.DescribeBySale == 'Y';
}

std::string SaleText(const TagSalesHdr& sale)
{
    const std::string customer = bwps::text::FieldTrimRight(
        SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY) ? sale.LayawayCustomer : sale.CustomerNo, 11);
    const std::size_t first = customer.find_first_not_of(' ');
    return first == std::string::npos ? "POS-Walk-In" : "POS-" + customer.substr(first);
}

std::string WithInvoice(const std::string& text, const TagSalesHdr& sale)
{
    std::string invoice = bwps::text::FieldTrimRight(sale.InvoiceNo, sizeof sale.InvoiceNo);
    invoice.erase(0, std::min(invoice.find_first_not_of('0'), invoice.size()));
    std::string joined = text + " /" + invoice;
    if (joined.size() >= 25)
        joined.resize(24);
    return joined;
}

// The sale's ledger lines as the run writes them: described and merged by
// their kind.
void Pass::RunLines(const CheckedSalePosting& posting, std::vector<RunLine>& lines,
                    bool& bank) const
{
    using Kind = LineKind;
    const TagSalesHdr& sale = posting.Sale();
    const bool bySale = DescribeBySale();
    const bool registerEntries = files_.Settings().interfaced && !IsCheckRegisterOnline();
    lines.reserve(lines.size() + posting.Posting().ledger.size());
    for (const SalePostingLine& p : posting.Posting().ledger) {
        RunLine l{p.line, true, false, std::nullopt};
        const Kind kind = p.kind;
        // 24 characters blank padded
        char* const field = l.line.Description;
        if (bySale && (kind == Kind::Detail || kind == Kind::Tax || kind == Kind::Layaway)) {
            bwps::text::Put(field, sizeof l.line.Description,
                            WithInvoice(SaleText(sale), sale).c_str(), ' ');
            l.merge = false;
        } else if (bySale && kind == Kind::Other) {
            bwps::text::Put(field, sizeof l.line.Description, SaleText(sale).c_str(), ' ');
        } else if (kind == Kind::CashInOut) {
            // its own text, as the sale named it
            bwps::text::Put(field, sizeof l.line.Description,
                            bwps::text::FieldTrimRight(field, sizeof l.line.Description).c_str(),
                            ' ');
            l.merge = request_.mode != 1;
        } else {
            bwps::text::Put(field, sizeof l.line.Description,
                            kind == Kind::Tax ? "POS System Summary-Tax" : "POS System Summary",
                            ' ');
        }
        l.line.RegisterKey = 0;
        TagAccount account;
        if (posting.Account(l.line.Account, account) == 0) {
            l.listed = true;
            if (registerEntries && account.CheckRegister == 'Y') {
                l.bank = sale;
                bank = true;
            }
        }
        lines.push_back(l);
    }
}

// ---- The run's ledger transaction

bool Pass::EnsureRunHeader(RunLedger& ledger, int32_t date)
{
    if (ledger.made)
        return true;
    TagPostingStatus block{};
    TagGLHeader& run = ledger.header;
    std::memset(&run, 0, sizeof run);
    bwps::text::PutStoredAt(FileNo::LedgerHeader, &run, kRunJournalAt, sizeof run.JournalCode,
                            bwps::records::DefaultOf(FileNo::LedgerHeader, kRunJournalAt));
    if (DrawJournalNumber(journals_.Handle(), run.JournalCode, run.TranNo, &block) != 0) {
        observer_.Message(bwps::msg::kNoTransactionNumberCouldBeDrawn);
        return false;
    }
    std::snprintf(run.Reference, sizeof run.Reference, "%s", request_.reference);
    run.TranDate = date;
    run.StartDate = date;
    run.Posted = 'Y';  // every line is rolled up the chart as it is written
    run.Deleted = 'N';
    run.Reverse = 'N';
    if (InsertGLHeaderRecord(ledgerHeaders_.Handle(), &run, &block) != 0) {
        if (block.Status > 0)
            observer_.Report(
                Status{block.Status, block.Operation, static_cast<bwps::FileNo>(block.FileNumber)});
        return false;
    }
    ledger.made = true;
    return true;
}

// One line into the run's transaction (merged or on its own).
bool Pass::WriteLine(RunLedger& ledger, RunLine& l)
{
    TagLedgerDetail& line = l.line;
    std::memcpy(line.JournalCode, ledger.header.JournalCode, sizeof line.JournalCode);
    std::memcpy(line.TranNo, ledger.header.TranNo, sizeof line.TranNo);
    line.TranDate = ledger.header.TranDate;
    const std::string account = bwps::text::FieldTrimRight(line.Account, sizeof line.Account);
    const char side = line.DebitCredit;
    const double amount = line.Amount;
    TagPostingStatus block{};
    if (AddGLDetailAmount(l.merge ? 1 : 0, ledgerLines_.Handle(), &ledger.debitCounter,
                          &ledger.creditCounter, &line, &block) != 0) {
        if (block.Status > 0)
            observer_.Report(
                Status{block.Status, block.Operation, static_cast<bwps::FileNo>(block.FileNumber)});
        failure_ = "Error on inserting general ledger detail line.";
        return false;
    }
    // The header carries the debits of its lines: the nets of the merged
    // accounts and each debit line standing on its own.
    if (l.merge)
        ledger.net[account] = money::Cents(ledger.net[account] + (side == 'D' ? amount : -amount));
    else if (side == 'D')
        ledger.unmergedDebits = money::Cents(ledger.unmergedDebits + amount);
    return true;
}

// Writes the ledger lines of the batch's sales: lines of one account and
// side (that merge) go in as one, each account's amounts are rolled up the
// chart once, a bank account's line gets its register entry.
bool Pass::Flush()
{
    if (pending_.empty())
        return true;
    files_.ForgetReads();
    RunLedger ledger = written_;
    if (!EnsureRunHeader(ledger, request_.date != 0 ? request_.date : request_.through)) {
        failure_ = "Error on creating the run's ledger transaction.";
        return false;
    }
    std::vector<RunLine> lines;
    std::map<std::string, std::size_t> mergedAt;
    std::vector<std::pair<std::string, double>> rollUps;  // account and side, amount
    std::map<std::string, std::size_t> rollUpAt;
    for (const RunLine& l : pending_) {
        const std::string account =
            bwps::text::FieldTrimRight(l.line.Account, sizeof l.line.Account);
        const std::string side(1, l.line.DebitCredit);
        if (l.listed) {
            auto [at, fresh] = rollUpAt.try_emplace(side + account, rollUps.size());
            if (fresh)
                rollUps.emplace_back(side + account, 0.0);
            rollUps[at->second].second = money::Cents(rollUps[at->second].second + l.line.Amount);
        }
        if (l.merge && !l.bank) {
            auto [at, fresh] = mergedAt.try_emplace(side + account, lines.size());
            if (fresh)
                lines.push_back(l);
            else
                lines[at->second].line.Amount =
                    money::Cents(lines[at->second].line.Amount + l.line.Amount);
            continue;
        }
        lines.push_back(l);
    }
    ReadsAhead ahead;
    if (files_.AsksAhead())
        AnnounceFlush(ledger, lines, rollUps, ahead);
    for (RunLine& l : lines) {
        if (!WriteLine(ledger, l))
            return false;
        if (l.bank) {
            TagAccount account;
            if (!ValidateAccountNo(files_.accounts, l.line.Account, &account) ||
                !CreateBankEntry(l.line, account, *l.bank)) {
                failure_ = "Error on creating check register entry.";
                return false;
            }
        }
    }
    for (const auto& [key, amount] : rollUps) {
        if (PostAccountAmount(files_.accounts.Handle(), key.c_str() + 1, key[0],
                              request_.period.NextYear, request_.period.Index, amount,
                              nullptr) != 0) {
            failure_ = "Error on account posting.";
            return false;
        }
    }
    if (files_.AsksAhead())
        LearnParents(rollUps);
    // The run header carries the sum of its debits.
    ledger.header.DebitTotal = ledger.unmergedDebits;
    for (const auto& [number, net] : ledger.net)
        if (net > 0.0)
            ledger.header.DebitTotal += net;
    KeyBuffer key;
    std::memcpy(key.bytes, ledger.header.JournalCode, 18);
    TagGLHeader stored;
    Status s = ledgerHeaders_.Get(B_GET_EQUAL, key, stored);
    if (s.Ok()) {
        stored.DebitTotal = money::Cents(ledger.header.DebitTotal);
        s = ledgerHeaders_.Update(stored);
    }
    if (!s.Ok()) {
        observer_.Report(s);
        failure_ = "Error on updating the run's ledger transaction.";
        return false;
    }
    written_ = ledger;
    pending_.clear();
    return true;
}

namespace {

KeyBuffer AccountKeyOf(const std::string& number)
{
    KeyBuffer key;
    bwps::text::StoredKey(FileNo::Accounts, reinterpret_cast<char*>(key.bytes),
                          ACCOUNT_NUMBER_WIDTH, number);
    return key;
}

}  // namespace

// What a Flush reads, asked for in one round trip: the run's ledger lines
// that its lines merge with, the run's header, and each account rolled up
// with the accounts above it that the run has met.
void Pass::AnnounceFlush(const RunLedger& ledger, const std::vector<RunLine>& lines,
                         const std::vector<std::pair<std::string, double>>& rollUps,
                         ReadsAhead& ahead)
{
    const int linesKey = ledgerLines_.Key();
    if (written_.made && ledgerLines_.SetKey(1).Ok()) {
        for (const RunLine& l : lines) {
            if (!l.merge)
                continue;
            TagLedgerAccountKey wanted{};
            std::memcpy(wanted.JournalCode, ledger.header.JournalCode, sizeof wanted.JournalCode);
            std::memcpy(wanted.TranNo, ledger.header.TranNo, sizeof wanted.TranNo);
            std::memcpy(wanted.Account, l.line.Account, sizeof wanted.Account);
            KeyBuffer key;
            key.Set(wanted);
            ahead.Add(ledgerLines_, key);
        }
        KeyBuffer header;
        std::memcpy(header.bytes, ledger.header.JournalCode, 18);
        ahead.Add(ledgerHeaders_, header);
    }
    if (files_.accounts.Key() == 0) {
        for (const auto& [key, amount] : rollUps) {
            std::string number = key.substr(1);
            for (std::size_t depth = 0; depth <= parentOf_.size() && !number.empty(); ++depth) {
                ahead.Add(files_.accounts, AccountKeyOf(number));
                const auto up = parentOf_.find(number);
                if (up == parentOf_.end())
                    break;
                number = up->second;
            }
        }
    }
    ahead.Send();
    ledgerLines_.SetKey(linesKey);
}

// The accounts above those rolled up, as the roll-up left them (read from
// what this transaction wrote: no round trip).
void Pass::LearnParents(const std::vector<std::pair<std::string, double>>& rollUps)
{
    for (const auto& [key, amount] : rollUps) {
        std::string number = key.substr(1);
        for (int depth = 0; depth < 16 && !number.empty() && !parentOf_.count(number); ++depth) {
            KeyBuffer k = AccountKeyOf(number);
            TagAccount account;
            if (!files_.accounts.Get(B_GET_EQUAL, k, account).Ok())
                break;
            const std::string parent =
                account.Level == '1'
                    ? std::string()
                    : bwps::text::FieldTrimRight(account.Parent, sizeof account.Parent);
            parentOf_[number] = parent;
            number = parent;
        }
    }
}

// The bank register's entry of a line into a bank account: a deposit
// numbered by the account's counter, or a withdrawal "POS-REFND".
bool Pass::CreateBankEntry(const TagLedgerDetail& line, TagAccount& account,
                           const TagSalesHdr& sale)
{
    TagCheckRegister entry{};
    std::memcpy(entry.Account, line.Account, sizeof entry.Account);
    std::snprintf(entry.Reference, sizeof entry.Reference, "%s",
                  bwps::text::FieldTrimRight(sale.InvoiceNo, 11).c_str());
    std::memcpy(entry.Payee, sale.CustomerNo, sizeof entry.Payee);
    const std::string name =
        bwps::text::FieldTrimRight(sale.CustomerName, sizeof sale.CustomerName);
    std::snprintf(entry.Description, sizeof entry.Description, "%-40s",
                  name.empty() ? "POS Deposit - Walk-in" : name.c_str());
    entry.Status = 'O';
    entry.Byte99 = 'P';
    // a deposit's number is the counter in eight places
    char counter[16] = {};
    std::snprintf(counter, sizeof counter, "%8d", account.NextNumber);
    const bool deposit = line.DebitCredit == 'D';
    entry.Kind = deposit ? 'D' : 'M';
    entry.KindDigit = deposit ? '1' : '3';
    bwps::text::PutStoredAt(FileNo::CheckRegister, &entry, offsetof(TagCheckRegister, CheckNo),
                            sizeof entry.CheckNo,
                            deposit ? std::string_view(counter).substr(0, 8) : "POS-REFND");
    entry.Date = line.TranDate;
    entry.Amount = line.Amount;
    entry.Source = 'S';
    entry.Posted = 'Y';
    CBaseCheckReg reg;
    if (!reg.InsertReg(entry))
        return false;
    if (line.DebitCredit != 'D')
        return true;
    // The account's counter moves on with the deposit it numbered.
    KeyBuffer key;
    std::memcpy(key.bytes, account.Number, sizeof account.Number);
    TagAccount stored;
    Status s = files_.accounts.Get(B_GET_EQUAL, key, stored);
    if (s.Ok()) {
        stored.NextNumber += 1;
        s = files_.accounts.Update(stored);
    }
    if (!s.Ok())
        observer_.Report(s);
    return s.Ok();
}

void Pass::CloseFiles(const std::vector<Table*>& also)
{
    std::vector<Table*> tables = files_.Tables();
    tables.insert(tables.end(), {&walk_, &journals_, &ledgerHeaders_, &ledgerLines_});
    tables.insert(tables.end(), also.begin(), also.end());
    const auto began = std::chrono::steady_clock::now();
    Table::CloseTogether(tables, [&](int closed, int total) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - began)
                                 .count();
        observer_.Closing(closed, total, static_cast<long long>(seconds));
    });
}

}  // namespace

bool PostSales(const RunRequest& request, RunResult& result, RunObserver& observer,
               const std::vector<Table*>& closeWith)
{
    Pass pass(request, result, observer);
    const bool posted = pass.Run();
    pass.CloseFiles(closeWith);
    return posted;
}

}  // namespace bwps1::posting
