// Posting one stored sale to the ledger: CBaseGL::UpdateFromSalesTran. The
// sale's ledger lines come from its posting value (bwps/sale_posting.h),
// built from one snapshot of the sale, its lines and the records they
// name, and checked whole before the transaction is written.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/accounts.h"
#include "bwps/ledger.h"
#include "bwps/messages.h"
#include "bwps/options.h"
#include "bwps/post_sale.h"
#include "posting/ledger_internal.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

// When IsPosOnLine reports false nothing is posted and the call still returns true. Otherwise the
// stored sale is posted with a posting that SalesTransaction builds and checks from a fresh
// snapshot.
bool CBaseGL::UpdateFromSalesTran(TagSalesHdr& sale)
{
    if (!IsPosOnLine())
        return true;
    return PostSale(sale, nullptr);
}

// Posts a posting the caller has already built and checked, and skips the IsPosOnLine test. The
// stored sale is still reread and locked by its invoice number before anything is written.
bool CBaseGL::UpdateFromSalesTran(TagSalesHdr& sale, const CheckedSalePosting& posting)
{
    return PostSale(sale, &posting);
}

// The stored sale is reread and locked, and its posting is taken into header_ and lines_. The
// ledger transaction is then written, either new or over the sale's earlier one, and only after
// that is the sale's LedgerKey updated. The sale update and the batch commit come last, so a
// failure at any earlier step can still be undone.
bool CBaseGL::PostSale(TagSalesHdr& sale, const CheckedSalePosting* posting)
{
    if (!OpenTables(No(FileNo::SalesHeader), No(FileNo::SalesDetail), No(FileNo::Customers),
                    No(FileNo::Vendors)) ||
        !BeginTran())
        return false;
    error_ = 0;
    errorText_[0] = '\0';
    Table sales, lines;
    sales.Borrow(FileNo::SalesHeader, salesHdr_);
    lines.Borrow(FileNo::SalesDetail, salesDtl_);
    // The positions of the shared sales handles are kept so that restore can read those records
    // back. This leaves the handles where the caller had them, whether the posting succeeds or
    // fails.
    uint32_t headerPosition = 0, linePosition = 0;
    const bool headerKept = sales.Position(headerPosition).Ok();
    const bool lineKept = lines.Position(linePosition).Ok();
    // The records read back are thrown away; only the positions they leave the handles at matter.
    auto restore = [&] {
        if (headerKept) {
            TagSalesHdr other;
            ReadDirect(sales, headerPosition, other);
        }
        if (lineKept) {
            TagSalesDetail other;
            ReadDirect(lines, linePosition, other);
        }
    };

    KeyBuffer key;
    // Only the invoice number of the caller's sale is used. Everything that is posted comes from
    // the stored copy read into local.
    std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
    TagSalesHdr local;
    // The no-wait lock makes a sale that is locked elsewhere fail at once, before anything is
    // written.
    Status s = sales.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, local);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::SalesHeader), 0);
        restore();
        EndTran();
        return false;
    }
    sales_.SetHeader(&local);

    bool replace = false;
    TagLedgerKey oldKey{};
    // A LedgerKey above zero marks a sale that was posted before. If its ledger header still
    // reads, the new lines replace that transaction under the same journal and number. If it does
    // not read, the key is cleared and a new transaction is written.
    if (local.LedgerKey > 0) {
        TagGLHeader old;
        if (ReadHeaderByKey(local.LedgerKey, old)) {
            sales_.SetJrnl(TrimRight(FieldText(old.JournalCode, LEDGER_JOURNAL_WIDTH)).c_str());
            std::memcpy(oldKey.JournalCode, old.JournalCode, sizeof oldKey.JournalCode);
            std::memcpy(oldKey.TranNo, old.TranNo, sizeof oldKey.TranNo);
            replace = true;
        } else {
            local.LedgerKey = 0;
        }
    }

    // Cleared so that nothing from an earlier posting on this object carries into this one.
    std::memset(&header_, 0, sizeof header_);
    std::memset(&detail_, 0, sizeof detail_);
    // A posting from the caller is taken as it stands. Without one, the posting is built and
    // checked here from the stored sale.
    bool ok = posting != nullptr ? TakePosting(*posting) : SalesTransaction(local);
    Table ledgerHeaders = Table::Lent(FileNo::LedgerHeader, GLHdrHdl());
    Table ledgerLines = Table::Lent(FileNo::LedgerDetail, GLDtlHdl());
    SavedTransaction old;
    JoinedBatch batch;
    bool written = false;  // the ledger files were written to
    if (ok) {
        // On a replace, sales_ holds the old transaction's journal, set above, so the rewrite
        // keeps that journal code.
        bwps::text::PutStoredAt(FileNo::LedgerHeader, &header_, offsetof(TagGLHeader, JournalCode),
                                sizeof header_.JournalCode,
                                FieldText(sales_.GetJrnlCode(), LEDGER_JOURNAL_WIDTH));
        std::memcpy(header_.SourceDocument, local.InvoiceNo, sizeof header_.SourceDocument);
        if (!PostRefEmpty())
            bwps::text::Put(header_.Reference, sizeof header_.Reference,
                            FieldText(postRef_, 10).c_str());
        ok = batch.Ok();
        // written is set before Committ, so a commit that fails partway is still cleaned up below.
        if (ok && !replace) {
            std::memset(header_.TranNo, 0, sizeof header_.TranNo);
            written = true;
            ok = Committ(false);
        } else if (ok) {
            // The old transaction is saved into old before UpdateTran rewrites it under the same
            // number. A later failure can then put it back.
            ok = SaveStoredTransaction(ledgerHeaders, ledgerLines, oldKey, old).Ok();
            std::memcpy(header_.TranNo, oldKey.TranNo, sizeof header_.TranNo);
            written = ok;
            ok = ok && UpdateTran(nullptr, nullptr);
        }
    }
    if (ok) {
        // The sale gets its ledger key only after the ledger is written. The sale update and the
        // batch commit must both succeed for the posting to stand.
        local.LedgerKey = static_cast<int32_t>(GetTranKey());
        s = sales.Update(local);
        if (!s.Ok())
            ReportRecordManagerError(s.status, 1, B_UPDATE, No(FileNo::SalesHeader), 0);
        if (s.Ok())
            s = batch.Commit();
        ok = s.Ok();
    }
    if (!ok) {
        // Nothing of this sale stays: the ledger and the sale keep what they
        // held before.
        const long newKey = header_.TranKey;
        batch.Abort();
        // Writes that the batch did not join are undone by hand here. A replaced transaction gets
        // its saved lines back, and a new transaction that already has a number is removed.
        if (written && !batch.Joined()) {
            if (replace)
                RestoreStoredTransaction(ledgerHeaders, ledgerLines, oldKey, old);
            else if (!IsEmptyText(header_.TranNo, sizeof header_.TranNo))
                RemoveWritten(newKey);
        }
        restore();
        sales_.SetJrnl(nullptr);
        EndTran();
        sales.UnlockAll();
        return false;
    }
    EndTran();
    sales_.SetJrnl(nullptr);
    // The caller's sale takes the new key only when the posting succeeds.
    sale.LedgerKey = local.LedgerKey;
    sales.UnlockAll();
    restore();
    return true;
}

bool CBaseGL::BuildSaleLines(TagSalesHdr& sale, std::vector<TagLedgerDetail>& lines)
{
    std::vector<LineKind> kinds;
    return BuildSaleLines(sale, lines, kinds);
}

// Builds the sale's ledger lines and their kinds in memory and writes nothing to the ledger. When
// the build fails, both vectors come back empty.
bool CBaseGL::BuildSaleLines(TagSalesHdr& sale, std::vector<TagLedgerDetail>& lines,
                             std::vector<LineKind>& kinds)
{
    lines.clear();
    kinds.clear();
    if (!OpenTables(No(FileNo::SalesHeader), No(FileNo::SalesDetail), No(FileNo::Customers),
                    No(FileNo::Vendors)) ||
        !BeginTran())
        return false;
    error_ = 0;
    errorText_[0] = '\0';
    sales_.SetHeader(&sale);
    std::memset(&header_, 0, sizeof header_);
    std::memset(&detail_, 0, sizeof detail_);
    // Set only while SalesTransaction runs, so that TakePosting records each line's kind into
    // kinds. It is cleared again before kinds can go out of scope.
    lineKinds_ = &kinds;
    const bool ok = SalesTransaction(sale);
    lineKinds_ = nullptr;
    if (ok)
        for (FxListNode* node = lines_.first; node != nullptr; node = node->next)
            lines.push_back(*static_cast<const TagLedgerDetail*>(node->data));
    // Pads kinds to one entry per line, using Summary. When the build failed, lines is empty, so
    // this also empties kinds.
    kinds.resize(lines.size(), LineKind::Summary);
    EndTran();
    return ok;
}

// Starts a fresh header with the default journal code and the invoice number, cut to 10
// characters, as its reference. Its flags are set to 'N', and the sale's date becomes both the
// transaction date and the start date before InsertHeader runs.
bool CBaseGL::SalesInitGLHeader(const char* invoiceNo, int32_t date)
{
    std::memset(&header_, 0, sizeof header_);
    constexpr int kJournal = offsetof(TagGLHeader, JournalCode);
    bwps::text::PutStoredAt(FileNo::LedgerHeader, &header_, kJournal, sizeof header_.JournalCode,
                            bwps::records::DefaultOf(FileNo::LedgerHeader, kJournal));
    bwps::text::Put(header_.Reference, sizeof header_.Reference, FieldText(invoiceNo, 10).c_str());
    header_.Posted = 'N';
    header_.Deleted = 'N';
    header_.Reverse = 'N';
    header_.TranDate = date;
    header_.StartDate = date;
    return InsertHeader();
}

// The sale's posting, prepared from one snapshot read through this
// object's handles, then taken into the transaction in memory.
bool CBaseGL::SalesTransaction(TagSalesHdr& sale)
{
    // The options copy is refreshed from the system options record first.
    TagSystemPref options;
    ReadSystemRecord(0, &options);
    // Every table is lent from this object's own handles, so the snapshot's reads go through them.
    SaleFiles files(ReadPostingSettings(nullptr));
    files.lines = Table::Lent(FileNo::SalesDetail, salesDtl_);
    files.accounts = Table::Lent(FileNo::Accounts, AcctHdl());
    files.layaways = Table::Lent(FileNo::LayawayHeader, LayHdl());
    files.billingCodes = Table::Lent(FileNo::BillingCodes, CodesHdl());
    files.tenders = Table::Lent(FileNo::Tenders, TenderHdl());
    files.products.Lend(Table::Lent(FileNo::Products, handles_[5]));
    files.services.Lend(Table::Lent(FileNo::Services, ServHdl()));
    files.customers.Lend(Table::Lent(FileNo::Customers, cust_));
    files.taxes.Lend(Table::Lent(FileNo::TaxTable, TaxHdl()));
    SalePostingError error;
    const std::optional<CheckedSalePosting> posting = PrepareSalePosting(files, sale, error);
    // A failed build leaves no totals behind and passes the error's code and cause on to error_
    // and errorText_.
    if (!posting) {
        net_ = 0.0;
        costTotal_ = 0.0;
        recordsFound_ = false;
        detailLines_ = false;
        error_ = error.code;
        bwps::text::Put(errorText_, sizeof errorText_, error.cause.c_str());
        return false;
    }
    return TakePosting(*posting);
}

// The checked posting's lines go into the transaction as they stand.
bool CBaseGL::TakePosting(const CheckedSalePosting& checked)
{
    // The totals are reset and a new header is started. Each checked line is then stamped with the
    // header's journal, number and date, and only debit lines add to DebitTotal.
    const SalePosting& posting = checked.Posting();
    net_ = 0.0;
    costTotal_ = 0.0;
    saleStock_.clear();
    recordsFound_ = false;
    detailLines_ = false;
    const TagSalesHdr& sale = checked.Sale();
    if (!SalesInitGLHeader(sale.InvoiceNo, sale.TranDate))
        return false;
    for (const SalePostingLine& l : posting.ledger) {
        detail_ = l.line;
        std::memcpy(detail_.JournalCode, header_.JournalCode, sizeof detail_.JournalCode);
        std::memcpy(detail_.TranNo, header_.TranNo, sizeof detail_.TranNo);
        detail_.TranDate = header_.TranDate;
        if (detail_.DebitCredit == 'D')
            header_.DebitTotal += detail_.Amount;
        // If FxListAdd returns null, the call fails with GL_ERROR_LIST, and the lines added before
        // it stay in lines_.
        if (FxListAdd(&lines_, &detail_, sizeof detail_) == nullptr) {
            error_ = GL_ERROR_LIST;
            return false;
        }
        if (lineKinds_ != nullptr)
            lineKinds_->push_back(l.kind);
    }
    // costTotal_ takes the posting's inventory credit as it stands, not a sum worked out here from
    // the lines.
    costTotal_ = posting.inventoryCredit;
    recordsFound_ = true;
    detailLines_ = !posting.ledger.empty();
    return true;
}
