// CBaseCheckReg: bank deposits in the check register (file 8) for the
// methods of payment of a sale and for the bank-account lines of a ledger
// transaction; posting, check numbers and deletes of single entries; the
// whole register rebuilt from (or taken out of) the unposted sales when the
// on-line check-register option changes.
//
// The deposits of one sale and the keys that the sale keeps of them are
// written inside one record-manager transaction: a failure leaves neither.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/check_register.h"
#include "bwps/messages.h"
#include "bwps/records/tenders.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// Marks a closed header or detail handle. The register and general handles use 0 for this instead,
// and IsOpen treats both values as closed.
constexpr uint16_t kClosed = 0xFFFF;
// Usable refuses any amount whose size is 1e12 or more.
constexpr double kLargestAmount = 1e12;
// The index is into the system record that VerifyChkRegOnLine reads.
constexpr int kCheckRegisterOption = 331;  // "0System        ": on-line check register
constexpr uint16_t kSalePosted = 2;        // flags of a sale (offset 475): posted
// Messages are built with snprintf into a buffer of this size plus one, so longer text is cut off.
constexpr std::size_t kMessageLimit = 1023;
// Used as the description when the sale's customer name is blank.
constexpr const char* kWalkInDescription = "POS Deposit - Walk-in";

// Sets an entry's check or deposit number in its stored form: at most its
// first eight characters.
void PutCheckNo(TagCheckRegister& entry, std::string_view number)
{
    // Only the first eight characters are kept: "123456789" is stored as "12345678".
    bwps::text::PutStoredAt(FileNo::CheckRegister, &entry, offsetof(TagCheckRegister, CheckNo),
                            sizeof entry.CheckNo, number.substr(0, 8));
}

bool IsOpen(uint16_t handle)
{
    return handle != kClosed && handle != 0;
}

bool Usable(double amount)
{
    // Refuses NaN, infinities and sizes of 1e12 or more. The sign is not checked here; UsableEntry
    // adds that check.
    return std::isfinite(amount) && std::fabs(amount) < kLargestAmount;
}

bool IsZero(double amount)
{
    // A local copy, because FxIsZeroAmount takes a pointer.
    return FxIsZeroAmount(&amount) != 0;
}

// The second try of an open or a write counts when it gives 0 or 9.
Status SecondTry(Status s)
{
    // End of file on the second try becomes success. Any other status passes through unchanged.
    if (s.Is(B_END_OF_FILE))
        return Success();
    return s;
}

// A write whose first try failed is tried once more.
template <class R>
Status WriteWithRetry(Table& table, int op, R& record)
{
    // Any failed first try is repeated once, and the second try's status goes through SecondTry.
    Status s = table.Write(op, &record, static_cast<int>(sizeof record));
    if (!s.Ok())
        s = SecondTry(table.Write(op, &record, static_cast<int>(sizeof record)));
    return s;
}

// The position of a handle, kept around a nested read and put back.
class KeptPosition {
public:
    // The position is taken at construction. Restore reads it back through Direct into a scratch
    // record of type R, which must be the table's record type, so the handle's current record is
    // as before. Nothing is read back when no position could be taken.
    explicit KeptPosition(Table& table) : table_(table) { kept_ = table_.Position(position_).Ok(); }
    template <class R>
    void Restore()
    {
        if (!kept_)
            return;
        KeyBuffer key;
        R record;
        table_.Direct(position_, key, record);
    }

private:
    Table& table_;
    uint32_t position_ = 0;
    bool kept_ = false;
};

void ReportStatus(const Status& s, int operation, FileNo file)
{
    // A status of 0 is not reported.
    if (!s.Ok())
        ReportRecordManagerError(s.status, 1, operation, No(file), 0);
}

void ShowAccountNotFound(const std::string& account, const std::string& tender)
{
    char text[kMessageLimit + 1];
    // The method-of-payment line appears only when a tender code is given.
    if (tender.empty())
        std::snprintf(text, sizeof text,
                      "An error occurred creating Check Register transaction.\n\nAccount not "
                      "found: %s\n",
                      account.c_str());
    else
        std::snprintf(text, sizeof text,
                      "An error occurred creating Check Register transaction.\n\nAccount not "
                      "found: %s\n\nMethod of Payment: %s",
                      account.c_str(), tender.c_str());
    FxMessageBox(nullptr, text, nullptr, 0x10, 0);
}

std::string AmountText(double amount)
{
    char text[64];
    // Two decimals, so 12.5 gives "12.50".
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// Any other kind gives '\0'. The sale Populate only produces 'M' or 'D', so the digit is '3' or
// '1'. RemoveUnposted sets '5' by hand for a void.
char KindDigit(char kind)
{
    switch (kind) {
        case 'D':
            return '1';
        case 'b':
            return '2';
        case 'C':
        case 'M':
            return '3';
        case 'c':
            return '4';
        case 'V':
            return '5';
        default:
            return '\0';
    }
}

KeyBuffer TranKeyBuffer(int32_t key)
{
    KeyBuffer buffer;
    buffer.Set(key);
    return buffer;
}

// The entry of a transaction key, read under the key's index and handed to
// `change` while it is the current record (its status is the result); the
// handle's key is put back afterwards.
template <class Change>
Status ChangeEntryOf(uint16_t handle, long key, Change change)
{
    Table reg;
    reg.Borrow(FileNo::CheckRegister, handle);
    // The handle's key number is saved and put back below whatever happens, so callers keep their
    // index.
    const int keptKey = reg.Key();
    reg.SetKey(CHECK_REGISTER_TRAN_KEY);
    KeyBuffer buffer = TranKeyBuffer(static_cast<int32_t>(key));
    TagCheckRegister entry;
    Status s = reg.Get(B_GET_EQUAL, buffer, entry);
    // The change runs only when the read succeeds. A not-found status is returned as it is, so
    // Update can fall back to an insert.
    if (s.Ok())
        s = change(reg, entry);
    reg.SetKey(keptKey);
    return s;
}

// A key given as long: the record manager keeps 32 bits.
bool KeyInRange(long key)
{
    // Guards the static_cast to int32_t in ChangeEntryOf. Where long is 64 bits, for example, 2^31
    // is refused instead of being wrapped.
    return key >= INT32_MIN && key <= INT32_MAX;
}

// The yes/no screen: a 10 x 73 window at row 4, column 5 showing the named
// message. Tab and back-Tab toggle; 0x1111 toggles and closes; 'C', 'E',
// 'c' and 257 close keeping the choice; 0x2E00 chooses Yes, 0x1200 No;
// Enter closes. Esc closes with No: an unanswered question changes nothing.
bool AskYesNo(const char* screen, const char* question, bool yes)
{
    FxWindow window;
    std::memset(&window, 0, sizeof window);
    // A window that cannot be created counts as No.
    if (FxWindowCreate(&window, 4, 5, 13, 77, 1, 0, ' ', nullptr) != 0)
        return false;
    FxWindowSetName(&window, screen);
    FxWindowText(&window, 2, 2, 0, question, 0);
    for (;;) {
        // The brackets mark the current choice.
        FxWindowText(&window, 7, 30, 0, yes ? "[Yes]   No " : " Yes   [No]", 0);
        int32_t key = 0;
        // A failed key read counts as Esc, which means No.
        if (FxKeyRead(&key, 1, 0) == 0)
            key = FX_KEY_ESC;
        if (key == FX_KEY_TAB || key == FX_KEY_SHIFT_TAB) {
            yes = !yes;
            continue;
        }
        if (key == 0x1111) {
            yes = !yes;
            break;
        }
        if (key == 'C' || key == 'E' || key == 'c' || key == 257 || key == FX_KEY_ENTER)
            break;
        if (key == FX_KEY_ALT_C) {
            yes = true;
            break;
        }
        if (key == FX_KEY_ALT_E || key == FX_KEY_ESC) {
            yes = false;
            break;
        }
    }
    FxWindowClose(&window, 1);
    return yes;
}

}  // namespace

// ---- Construction

CBaseCheckReg::CBaseCheckReg()
{
    // The default caller is kCallerOnLine.
    Init(kCallerOnLine);
}

CBaseCheckReg::CBaseCheckReg(int caller)
{
    Init(caller);
}

// Zeroes the entry and the interface copy. The register and general handles are set to 0 and the
// header and detail handles to kClosed. online_ stays true until IsPosOnLine reads the flag. The
// interface record is copied only when GetSysInterfaceRecord returns one.
void CBaseCheckReg::Init(int caller)
{
    std::memset(&reg_, 0, sizeof reg_);
    std::memset(sysInterface_, 0, sizeof sysInterface_);
    regHdl_ = genHdl_ = rurGenHdl_ = 0;
    hdrHdl_ = dtlHdl_ = kClosed;
    result_ = 0;
    open_ = false;
    statusCleared_ = false;
    caller_ = caller;
    online_ = true;
    override_ = false;
    LoadSysInterfaceRecord();
    const TagSysInterface* record = GetSysInterfaceRecord();
    if (record != nullptr)
        std::memcpy(sysInterface_, record, sizeof sysInterface_);
}

CBaseCheckReg::~CBaseCheckReg()
{
    // Closes when any set of handles is open.
    if (open_ || IsOpen(hdrHdl_) || IsOpen(dtlHdl_))
        TableClose();
}

CBaseCheckReg::CBaseCheckReg(const CBaseCheckReg& other)
{
    // Init runs first so that the TableClose inside CopyFrom sees closed handles, not
    // uninitialised ones.
    Init(other.caller_);
    CopyFrom(other);
}

CBaseCheckReg& CBaseCheckReg::operator=(const CBaseCheckReg& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Handles are never shared between objects. This object's files are closed, and they are reopened
// here only when the other object had its base files open.
void CBaseCheckReg::CopyFrom(const CBaseCheckReg& other)
{
    TableClose();
    reg_ = other.reg_;
    std::memcpy(sysInterface_, other.sysInterface_, sizeof sysInterface_);
    result_ = other.result_;
    statusCleared_ = other.statusCleared_;
    caller_ = other.caller_;
    online_ = other.online_;
    override_ = other.override_;
    if (other.open_)
        TableOpen();
}

// ---- Files

bool CBaseCheckReg::TableOpen()
{
    // Opens the register and the general file, plus the accounting general file when interfaced.
    // On any failure every base handle is closed and zeroed. result_ holds the status, 0 on
    // success. The open_ guard makes repeated calls do nothing.
    if (open_)
        return true;
    Status s = OpenWithRetry(FileNo::CheckRegister, regHdl_);
    if (s.Ok())
        s = OpenWithRetry(FileNo::General, genHdl_);
    if (s.Ok() && IsInterfacedToAccounting())
        s = OpenWithRetry(FileNo::AccountingGeneral, rurGenHdl_);
    result_ = static_cast<int16_t>(s.status);
    if (!s.Ok()) {
        for (uint16_t* handle : {&regHdl_, &genHdl_, &rurGenHdl_}) {
            if (*handle != 0)
                CloseHandle(*handle);
            *handle = 0;
        }
        return false;
    }
    open_ = true;
    return true;
}

// Opens the header and detail files only when closed, then the base files. Any failure closes
// every handle of the object, including header and detail handles that were open before the call.
bool CBaseCheckReg::TableOpen(int hdrFile, int dtlFile)
{
    Status s = Success();
    if (!IsOpen(hdrHdl_))
        s = OpenWithRetry(static_cast<FileNo>(hdrFile), hdrHdl_);
    if (s.Ok() && !IsOpen(dtlHdl_))
        s = OpenWithRetry(static_cast<FileNo>(dtlFile), dtlHdl_);
    if (!s.Ok()) {
        result_ = static_cast<int16_t>(s.status);
        TableClose();
        return false;
    }
    if (!TableOpen()) {
        TableClose();
        return false;
    }
    return true;
}

void CBaseCheckReg::TableClose()
{
    if (open_) {
        for (uint16_t* handle : {&regHdl_, &genHdl_, &rurGenHdl_}) {
            if (*handle != 0)
                CloseHandle(*handle);
            *handle = 0;
        }
        open_ = false;
    }
    for (uint16_t* handle : {&hdrHdl_, &dtlHdl_}) {
        if (IsOpen(*handle))
            CloseHandle(*handle);
        *handle = kClosed;
    }
}

// The handle whose locks Update() releases after an insert.
uint16_t CBaseCheckReg::IndexValHdl() const
{
    return IsInterfacedToAccounting() ? rurGenHdl_ : genHdl_;
}

// Opens the register files when they are closed; opened tells the caller
// to close them again.
bool CBaseCheckReg::OpenOnDemand(bool& opened)
{
    opened = false;
    if (open_)
        return true;
    if (!TableOpen())
        return false;
    opened = true;
    return true;
}

namespace {
// Closes the register files that an operation opened for itself.
struct CloseIfOpened {
    CBaseCheckReg& reg;
    bool opened;
    // When header or detail files are still open, only the three base handles are closed, and the
    // header and detail handles are left to the code that opened them.
    ~CloseIfOpened()
    {
        if (opened) {
            const uint16_t hdr = reg.HdrHdl(), dtl = reg.DtlHdl();
            if (!IsOpen(hdr) && !IsOpen(dtl))
                reg.TableClose();
            else {
                for (uint16_t* handle : {reg.RegHdlPtr(), reg.GenHdlPtr(), reg.RurGenHdlPtr()}) {
                    if (*handle != 0)
                        CloseHandle(*handle);
                    *handle = 0;
                }
            }
        }
    }
};
}  // namespace

// An entry whose amount is not a number, negative or out of range is never
// written: the error window names the entry.
bool CBaseCheckReg::UsableEntry(const TagCheckRegister& entry)
{
    const double amount = entry.Amount;
    // The -0.001 margin lets a rounding error such as -0.0004 pass, while -0.01 is refused.
    if (Usable(amount) && amount > -0.001)
        return true;
    PostingErrorWindow(
        bwps::msg::kBadAmount, 0, 2, 1,
        {bwps::text::FieldTrim(entry.Reference, sizeof entry.Reference),
         bwps::text::FieldTrim(entry.Account, sizeof entry.Account), AmountText(amount)});
    result_ = B_INVALID_OPERATION;
    return false;
}

// ---- Writing single entries

bool CBaseCheckReg::Update()
{
    // Inserts reg_ as a new entry. Callers read reg_.TranKey after the call as the new entry's
    // key.
    bool opened = false;
    if (!OpenOnDemand(opened))
        return false;
    CloseIfOpened closer{*this, opened};
    if (!UsableEntry(reg_))
        return false;
    // A void ('V') entry is always stored with a zero amount.
    if (reg_.Kind == 'V')
        reg_.Amount = 0.0;
    reg_.TranKey = 0;
    Table reg;
    reg.Borrow(FileNo::CheckRegister, regHdl_);
    const Status s = reg.Insert(reg_);
    result_ = static_cast<int16_t>(s.status);
    // Locks on the general file are released after the insert, whether or not it succeeded.
    if (IndexValHdl() != 0)
        Table::Lent(IsInterfacedToAccounting() ? FileNo::AccountingGeneral : FileNo::General,
                    IndexValHdl())
            .UnlockAll();
    return s.Ok();
}

// Key 0 inserts. Any other key rewrites the stored entry, keeping its TranKey and Status. A
// changed amount reopens it: a cleared 'C' entry rewritten from 50.00 to 60.00 becomes 'O'. A key
// that is not found is inserted anew unless noInsert is set.
bool CBaseCheckReg::Update(long key, bool noInsert)
{
    if (!KeyInRange(key)) {
        result_ = B_INVALID_OPERATION;
        return false;
    }
    bool opened = false;
    if (!OpenOnDemand(opened))
        return false;
    CloseIfOpened closer{*this, opened};
    if (!UsableEntry(reg_))
        return false;
    bool insert = key == 0;
    if (key != 0) {
        const Status s =
            ChangeEntryOf(regHdl_, key, [this](Table& reg, const TagCheckRegister& stored) {
                reg_.TranKey = stored.TranKey;
                reg_.Status = stored.Status;
                if (reg_.Kind == 'V')
                    reg_.Amount = 0.0;
                else if (!FxAmountsEqual(reg_.Amount, stored.Amount))
                    reg_.Status = 'O';
                return reg.Update(reg_);
            });
        result_ = static_cast<int16_t>(s.status);
        // Only an entry that is not there is written anew: a locked or
        // unreadable one is reported and never doubled.
        if (s.Is(B_KEY_NOT_FOUND))
            insert = true;
        else if (!s.Ok())
            ReportStatus(s, s.operation, FileNo::CheckRegister);
        else
            return true;
    }
    // With noInsert set, a key that was not found gives false and nothing is written.
    if (!insert || noInsert)
        return false;
    return Update();
}

bool CBaseCheckReg::Update(TagCheckRegister& r)
{
    SetReg(r);
    return Update();
}

bool CBaseCheckReg::Update(TagCheckRegister& r, long key)
{
    SetReg(r);
    return Update(key, false);
}

// Rejects key 0 and out-of-range keys. The change is applied to the stored entry, which is then
// rewritten, and the status is kept in result_.
bool CBaseCheckReg::ChangeEntry(long key, void (*change)(TagCheckRegister&, const char*),
                                const char* text)
{
    if (key == 0 || !KeyInRange(key))
        return false;
    bool opened = false;
    if (!OpenOnDemand(opened))
        return false;
    CloseIfOpened closer{*this, opened};
    const Status s = ChangeEntryOf(regHdl_, key, [&](Table& reg, TagCheckRegister& work) {
        change(work, text);
        return reg.Update(work);
    });
    result_ = static_cast<int16_t>(s.status);
    return s.Ok();
}

bool CBaseCheckReg::Update(long key, const char* checkNo)
{
    return ChangeEntry(
        key,
        [](TagCheckRegister& work, const char* number) {
            // A null number stores an empty check number.
            PutCheckNo(work, number != nullptr ? std::string_view(number) : std::string_view());
            if (work.Kind == 'V')
                work.Amount = 0.0;
        },
        checkNo);
}

// Like Update(), but only the general file's locks are released, and only after a successful
// insert.
bool CBaseCheckReg::InsertReg()
{
    bool opened = false;
    if (!OpenOnDemand(opened))
        return false;
    CloseIfOpened closer{*this, opened};
    if (!UsableEntry(reg_))
        return false;
    reg_.TranKey = 0;
    Table reg;
    reg.Borrow(FileNo::CheckRegister, regHdl_);
    const Status s = reg.Insert(reg_);
    result_ = static_cast<int16_t>(s.status);
    if (s.Ok() && genHdl_ != 0)
        Table::Lent(FileNo::General, genHdl_).UnlockAll();
    return s.Ok();
}

bool CBaseCheckReg::InsertReg(TagCheckRegister& r)
{
    SetReg(r);
    return InsertReg();
}

bool CBaseCheckReg::Post(long key)
{
    return Post(key, nullptr);
}

bool CBaseCheckReg::Post(long key, const char* ref)
{
    return ChangeEntry(
        key,
        [](TagCheckRegister& work, const char* reference) {
            // Marks the entry posted. The reference is replaced only when one is given.
            work.Posted = 'Y';
            if (reference != nullptr)
                bwps::text::Put(work.Reference, sizeof work.Reference, reference);
        },
        ref);
}

bool CBaseCheckReg::Post(long key1, long key2, const char* ref1, const char* ref2)
{
    const bool first = Post(key1, ref1);
    // A failure stops here only for a key of 1 or more. For example, key1 0 with key2 17 posts
    // entry 17 alone and returns that result.
    if (!first && key1 >= 1)
        return false;
    if (key2 > 0)
        return Post(key2, ref2);
    return first;
}

bool CBaseCheckReg::Delete(long key)
{
    if (!KeyInRange(key))
        return false;
    bool opened = false;
    if (!OpenOnDemand(opened))
        return false;
    CloseIfOpened closer{*this, opened};
    const Status s = ChangeEntryOf(
        regHdl_, key, [](Table& reg, const TagCheckRegister&) { return reg.Delete(); });
    result_ = static_cast<int16_t>(s.status);
    return s.Ok();
}

bool CBaseCheckReg::Delete(long key1, long key2)
{
    // A key below 1 is skipped, so with both keys below 1 the answer is true and nothing is
    // deleted.
    if (key1 > 0 && !Delete(key1))
        return false;
    if (key2 < 1)
        return true;
    return Delete(key2);
}

// ---- Building entries

void CBaseCheckReg::Populate(const TagGLHeader& hdr, const TagLedgerDetail& line, const char* ref)
{
    // Builds reg_ from one ledger line. The check number is the header reference cut to eight
    // characters. The reference is ref, or the first 14 characters of the transaction number. A
    // debit line becomes a deposit 'D' with digit '1'; any other line becomes 'M' with digit '3'.
    // Posted is copied from the header.
    std::memset(&reg_, 0, sizeof reg_);
    bwps::text::PutStoredAt(FileNo::CheckRegister, &reg_, offsetof(TagCheckRegister, Account),
                            sizeof reg_.Account, FieldText(line.Account, sizeof line.Account));
    PutCheckNo(reg_, FieldText(hdr.Reference, sizeof hdr.Reference));
    if (ref != nullptr)
        bwps::text::Put(reg_.Reference, sizeof reg_.Reference, ref);
    else
        bwps::text::Put(reg_.Reference, sizeof reg_.Reference,
                        FieldText(hdr.TranNo, sizeof hdr.TranNo).substr(0, 14).c_str());
    bwps::text::Put(reg_.Description, sizeof reg_.Description,
                    FieldText(line.Description, sizeof line.Description).c_str(), ' ');
    bwps::text::Put(reg_.Reference2, sizeof reg_.Reference2,
                    FieldText(hdr.Reference, sizeof hdr.Reference).c_str());
    // statusCleared_ is used once: the next Populate starts from 'O' again.
    reg_.Status = statusCleared_ ? 'C' : 'O';
    statusCleared_ = false;
    reg_.Kind = line.DebitCredit == 'D' ? 'D' : 'M';
    reg_.KindDigit = reg_.Kind == 'D' ? '1' : '3';
    reg_.Date = line.TranDate;
    reg_.Amount = line.Amount;
    reg_.Source = 'G';
    reg_.Posted = hdr.Posted;
}

void CBaseCheckReg::Populate(const TagSalesHdr& sale, double amount, const char* mopCode,
                             const char* account, const char* checkNo, long depositNo)
{
    std::memset(&reg_, 0, sizeof reg_);
    bwps::text::PutStoredAt(
        FileNo::CheckRegister, &reg_, offsetof(TagCheckRegister, Account), sizeof reg_.Account,
        account != nullptr ? FieldText(account, sizeof reg_.Account) : std::string());
    const std::string name = FieldText(sale.CustomerName, sizeof sale.CustomerName);
    if (SaleTypeIs(sale.Type, SALE_TYPE_LAYAWAY))
        bwps::text::Put(reg_.Payee, sizeof reg_.Payee,
                        FieldText(sale.LayawayCustomer, sizeof sale.LayawayCustomer).c_str());
    else
        bwps::text::Put(reg_.Payee, sizeof reg_.Payee,
                        FieldText(sale.CustomerNo, sizeof sale.CustomerNo).c_str());
    bwps::text::Put(reg_.Description, sizeof reg_.Description,
                    Trim(name).empty() ? kWalkInDescription : name.c_str(), ' ');
    // A zero or negative amount becomes a withdrawal 'M'. Only a cash in/out sale, or sale type 1,
    // with a check number given gets that number.
    if (amount <= 0.0) {
        reg_.Kind = 'M';
        PutCheckNo(reg_, "");
        if ((SaleTypeIs(sale.Type, SALE_TYPE_CASH_IN_OUT) || SaleTypeIs(sale.Type, 1)) &&
            checkNo != nullptr)
            PutCheckNo(reg_, FieldText(checkNo, 31));
    } else {
        reg_.Kind = 'D';
        // A positive amount is a deposit. The deposit number, when above 0, is right-aligned in
        // eight characters.
        if (depositNo > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%ld", depositNo);
            FxRightAlignNumber(text, 8);
            PutCheckNo(reg_, text);
        }
    }
    // The reference names the sale: its invoice number, or the end of it
    // when it is longer than the field.
    const std::string invoice = TrimRight(FieldText(sale.InvoiceNo, sizeof sale.InvoiceNo));
    const std::size_t room = sizeof reg_.Reference - 1;
    // A long invoice keeps its end. If the field held 10 characters, "INV-000012345" would be
    // stored as "-000012345".
    bwps::text::Put(
        reg_.Reference, sizeof reg_.Reference,
        invoice.size() <= room ? invoice.c_str() : invoice.substr(invoice.size() - room).c_str());
    // Stored as a positive value. Kind tells a deposit from a withdrawal.
    reg_.Amount = std::fabs(amount);
    reg_.Date = sale.TranDate;
    reg_.Status = statusCleared_ ? 'C' : 'O';
    statusCleared_ = false;
    bwps::text::Put(reg_.Reference2, sizeof reg_.Reference2,
                    mopCode != nullptr ? FieldText(mopCode, 11).substr(0, 10).c_str() : "");
    reg_.KindDigit = KindDigit(reg_.Kind);
    reg_.Source = 'S';
    reg_.Posted = 'N';
}

// ---- Settings

bool CBaseCheckReg::ReadSysIntf()
{
    Table general;
    // Reads the stored interface record into the byte copy through a fresh table.
    return ReadStoredSysInterface(general, sysInterface_, sizeof sysInterface_);
}

bool CBaseCheckReg::IsPosOnLine()
{
    // override_ answers true without reading the flag.
    if (override_)
        return true;
    // A failed read answers false and leaves online_ unchanged.
    if (!ReadSysIntf())
        return false;
    online_ = sysInterface_[offsetof(TagSysInterface, OnlineCheckRegister)] == 'Y';
    return online_;
}

bool CBaseCheckReg::SetPOSFlag(bool on)
{
    // online_ changes only when the flag was written.
    if (!WriteInterfaceFlag(offsetof(TagSysInterface, OnlineCheckRegister), on, sysInterface_,
                            sizeof sysInterface_))
        return false;
    online_ = on;
    return true;
}

// ---- Sales and ledger transactions

// The deposits of one sale (the work copy, read and locked by the caller)
// written to the register; the new keys go into the work copy. Verifying
// takes the tender amounts as they stand and only register accounts 'Y'.
bool CBaseCheckReg::WriteSaleDeposits(TagSalesHdr& work, bool posted, Table& accounts,
                                      Table& tenders, bool verifying, bool& written)
{
    written = false;
    // For a cash in/out sale that is not being verified, the first amount is Tendered and the
    // second is Subtotal. The second code is then the account number itself, with no tender
    // lookup.
    const bool cash = SaleTypeIs(work.Type, SALE_TYPE_CASH_IN_OUT) && !verifying;
    // a cash in/out keeps its amount as its subtotal
    for (int d = 0; d < 2; ++d) {
        const double amount = d == 0 ? (cash ? work.Tendered : work.TenderAmount1)
                                     : (cash ? work.Subtotal : work.TenderAmount2);
        const char* codeField = d == 0 ? work.Tender1 : work.Tender2;
        const char* refField = d == 0 ? work.TenderRef1 : work.TenderRef2;
        const int32_t key = d == 0 ? work.DepositKey1 : work.DepositKey2;
        // Zero amounts are skipped and their keys are left as they are.
        if (IsZero(amount))
            continue;
        const std::string code = FieldText(codeField, sizeof work.Tender1);
        std::string account;
        if (d == 1 && cash) {
            account = code;
        } else {
            Table tenderTable;
            tenderTable.Borrow(FileNo::Tenders, tenders);
            TagTender tender;
            const Status s = GetByCode(tenderTable, code, sizeof work.Tender1, tender);
            if (!s.Ok()) {
                // A tender that cannot be read is reported and stops the sale. A deposit already
                // written stays in the batch until the caller aborts.
                return Failed(s.status, B_GET_EQUAL, No(FileNo::Tenders));
            }
            account = FieldText(tender.Account, sizeof tender.Account);
        }
        TagAccount record;
        // The account must be active on the chart. If not, the window names the account and the
        // tender, and the sale stops.
        if (!ValidateAccountNo(accounts, account.c_str(), &record)) {
            result_ = B_KEY_NOT_FOUND;
            ShowAccountNotFound(TrimRight(account), TrimRight(code));
            return false;
        }
        // A normal write skips only accounts flagged 'N'. Verifying writes only accounts flagged
        // 'Y'.
        if (verifying ? record.CheckRegister != 'Y' : record.CheckRegister == 'N')
            continue;
        char ref[32];
        bwps::text::Put(ref, sizeof ref, FieldText(refField, sizeof work.TenderRef1).c_str());
        // The account's NextNumber is passed as the deposit number.
        Populate(work, amount, code.c_str(), account.c_str(), ref, record.NextNumber);
        if (posted)
            reg_.Posted = 'Y';
        // Key 0, or a key whose entry is gone, inserts a new entry. Otherwise the existing entry
        // is rewritten.
        if (!Update(key, false))
            return false;
        if (d == 0)
            work.DepositKey1 = reg_.TranKey;
        else
            work.DepositKey2 = reg_.TranKey;
        written = true;
    }
    return true;
}

bool CBaseCheckReg::UpdateFromPos(TagSalesHdr& sale, bool posted)
{
    // Nothing to do, and true, unless the store is interfaced and the register is on-line.
    if (!IsInterfacedToAccounting() || !IsPosOnLine())
        return true;
    const bool cash = SaleTypeIs(sale.Type, SALE_TYPE_CASH_IN_OUT);
    // Every amount is checked before any file is opened, so a bad amount writes nothing.
    for (double amount : {sale.TenderAmount1, sale.TenderAmount2, cash ? sale.Tendered : 0.0,
                          cash ? sale.Subtotal : 0.0}) {
        if (!Usable(amount)) {
            PostingErrorWindow(
                bwps::msg::kBadAmount, 0, 2, 1,
                {bwps::text::FieldTrim(sale.InvoiceNo, sizeof sale.InvoiceNo),
                 bwps::text::FieldTrim(sale.Tender1, sizeof sale.Tender1), AmountText(amount)});
            result_ = B_INVALID_OPERATION;
            return false;
        }
    }
    double total = sale.TenderAmount1 + sale.TenderAmount2;
    // For example, tenders of 25.00 and -25.00 total zero, so no deposit is written even though
    // each amount is nonzero.
    if (IsZero(total))
        return true;

    // Records what was open before, so that CloseOpenedFiles closes only what this call opened.
    const bool hadHeader = IsOpen(hdrHdl_);
    const bool hadTables = open_;
    if (!TableOpen(No(FileNo::SalesHeader), No(FileNo::SalesDetail)))
        return false;
    uint16_t accountsHandle = 0, tendersHandle = 0;
    Status s = OpenWithRetry(FileNo::Accounts, accountsHandle);
    if (s.Ok())
        s = OpenWithRetry(FileNo::Tenders, tendersHandle);
    Table accounts, tenders;
    // The tables are adopted so that closeAll closes these handles together with the rest.
    accounts.Adopt(FileNo::Accounts, accountsHandle);
    tenders.Adopt(FileNo::Tenders, tendersHandle);
    auto closeAll = [&]() {
        accounts.Close();
        tenders.Close();
        CloseOpenedFiles(hadHeader, hadTables);
    };
    if (!s.Ok()) {
        Failed(s.status, OPEN_OPERATION, No(s.file));
        closeAll();
        return false;
    }

    Table sales;
    sales.Borrow(FileNo::SalesHeader, hdrHdl_);
    KeptPosition kept(sales);
    KeyBuffer key;
    std::memcpy(key.bytes, sale.InvoiceNo, sizeof sale.InvoiceNo);
    TagSalesHdr work;
    // A no-wait lock: a sale in use fails at once and gets no deposit.
    s = sales.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, work);
    if (!s.Ok()) {
        // A sale that cannot be read or locked gets no deposit.
        Failed(s.status, B_GET_EQUAL, No(FileNo::SalesHeader));
        kept.Restore<TagSalesHdr>();
        closeAll();
        return false;
    }
    bool ok = false;
    {
        JoinedBatch batch;
        if (!batch.Ok()) {
            Failed(batch.Begun().status, B_BEGIN_TRAN, No(FileNo::CheckRegister));
        } else {
            bool written = false;
            ok = WriteSaleDeposits(work, posted, accounts, tenders, false, written);
            // A posted sale is not rewritten, and its keys are not handed back to the caller.
            if (ok && written && !posted) {
                s = sales.Update(work);
                if (!s.Ok()) {
                    ok = Failed(s.status, B_UPDATE, No(FileNo::SalesHeader));
                }
            }
            ok = CommitBatch(batch, ok);
        }
    }
    // The sale's lock is released after the commit or the abort.
    sales.UnlockAll();
    if (ok && !posted) {
        sale.DepositKey1 = work.DepositKey1;
        sale.DepositKey2 = work.DepositKey2;
    }
    kept.Restore<TagSalesHdr>();
    closeAll();
    if (ok)
        result_ = 0;
    return ok;
}

bool CBaseCheckReg::UpdateFromGLTran(TagGLHeader& hdr)
{
    // Runs only when interfaced. An on-line caller also needs the on-line register option.
    if (!IsInterfacedToAccounting())
        return true;
    if (CallerOnLine() && !IsPosOnLine())
        return true;
    const bool hadHeader = IsOpen(hdrHdl_);
    const bool hadTables = open_;
    if (!TableOpen(No(FileNo::LedgerHeader), No(FileNo::LedgerDetail)))
        return false;
    uint16_t accountsHandle = 0;
    Status s = OpenWithRetry(FileNo::Accounts, accountsHandle);
    Table accounts;
    accounts.Adopt(FileNo::Accounts, accountsHandle);
    auto closeAll = [&]() {
        accounts.Close();
        CloseOpenedFiles(hadHeader, hadTables);
    };
    if (!s.Ok()) {
        Failed(s.status, OPEN_OPERATION, No(FileNo::Accounts));
        closeAll();
        return false;
    }
    Table headers, lines;
    headers.Borrow(FileNo::LedgerHeader, hdrHdl_);
    lines.Borrow(FileNo::LedgerDetail, dtlHdl_);
    KeptPosition keptHeader(headers), keptLine(lines);
    headers.SetKey(0);
    KeyBuffer key;
    std::memcpy(key.bytes, hdr.JournalCode, LEDGER_KEY_WIDTH);
    TagGLHeader stored;
    // The header is locked for the whole walk and released after the batch.
    s = headers.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, stored);
    if (!s.Ok()) {
        Failed(s.status, B_GET_EQUAL, No(FileNo::LedgerHeader));
        keptHeader.Restore<TagGLHeader>();
        closeAll();
        return false;
    }
    bool ok = true;
    {
        JoinedBatch batch;
        if (!batch.Ok()) {
            ok = Failed(batch.Begun().status, B_BEGIN_TRAN, No(FileNo::CheckRegister));
        }
        lines.SetKey(0);
        KeyBuffer lineKey;
        std::memcpy(lineKey.bytes, hdr.JournalCode, LEDGER_KEY_WIDTH);
        TagLedgerDetail line;
        // If the batch did not begin, s is set to end of file, so the loop does not run and the
        // check after it reports nothing more.
        s = ok ? lines.Get(B_GET_GE, lineKey, line) : Status{B_END_OF_FILE, B_GET_GE, FileNo::None};
        while (ok && s.Ok() &&
               std::memcmp(line.JournalCode, hdr.JournalCode, LEDGER_KEY_WIDTH) == 0) {
            TagAccount record;
            const std::string account = FieldText(line.Account, sizeof line.Account);
            // A line with an unknown account gets a message box and is skipped; it does not fail
            // the transaction.
            if (!ValidateAccountNo(accounts, account.c_str(), &record)) {
                char text[kMessageLimit + 1];
                std::snprintf(text, sizeof text, "<UpdateFromGLTran>:Acct. No. [%s]",
                              account.c_str());
                FxMessageBox(nullptr, text, nullptr, 0, 0);
            } else if (record.CheckRegister != 'N') {
                Populate(hdr, line, nullptr);
                // The line's stored RegisterKey picks between rewriting the entry and inserting a
                // new one. The line is then rewritten with the entry's key.
                if (!Update(line.RegisterKey, false)) {
                    ok = false;
                    break;
                }
                line.RegisterKey = reg_.TranKey;
                s = WriteWithRetry(lines, B_UPDATE, line);
                if (!s.Ok()) {
                    ok = Failed(s.status, B_UPDATE, No(FileNo::LedgerDetail));
                    break;
                }
            }
            s = lines.Get(B_GET_NEXT, lineKey, line);
            if (!s.Ok() && !s.NotFound())
                s = SecondTry(lines.Get(B_GET_NEXT, lineKey, line));
        }
        // Not-found and end of file are the normal ends of the walk. Any other status fails it.
        if (ok && !s.Ok() && !s.NotFound()) {
            ok = Failed(s.status, s.operation, No(FileNo::LedgerDetail));
        }
        ok = CommitBatch(batch, ok);
    }
    headers.UnlockAll();
    keptHeader.Restore<TagGLHeader>();
    keptLine.Restore<TagLedgerDetail>();
    closeAll();
    if (ok)
        result_ = 0;
    return ok;
}

// Always returns false, so callers can write ok = Failed(...). A status of 0 is kept but not
// reported.
bool CBaseCheckReg::Failed(int status, int operation, int file)
{
    result_ = static_cast<int16_t>(status);
    if (status != 0)
        ReportRecordManagerError(status, 1, operation, file, 0);
    return false;
}

bool CBaseCheckReg::CommitBatch(JoinedBatch& batch, bool ok)
{
    // A failed batch is aborted. A failed commit is reported as B_END_TRAN.
    if (!ok) {
        batch.Abort();
        return false;
    }
    const Status s = batch.Commit();
    return s.Ok() || Failed(s.status, B_END_TRAN, No(FileNo::CheckRegister));
}

void CBaseCheckReg::CloseOpenedFiles(bool hadHeader, bool hadTables)
{
    // Closes only what the caller did not have open: header and detail files go back to kClosed,
    // base files to 0.
    if (!hadHeader) {
        for (uint16_t* handle : {&hdrHdl_, &dtlHdl_}) {
            if (IsOpen(*handle))
                CloseHandle(*handle);
            *handle = kClosed;
        }
    }
    if (!hadTables && open_) {
        for (uint16_t* handle : {&regHdl_, &genHdl_, &rurGenHdl_}) {
            if (*handle != 0)
                CloseHandle(*handle);
            *handle = 0;
        }
        open_ = false;
    }
}

// ---- Register rebuild

bool CBaseCheckReg::WithProgress(const char* name, bool (CBaseCheckReg::*work)())
{
    // Three progress steps around opening, the work and closing. The work is skipped when the open
    // fails, and TableClose always runs.
    FxStatus* progress = FxProgressOpen(name, 3);
    if (progress != nullptr)
        FxProgressSetTitle(progress, "Operation Status");
    int step = 0;
    auto advance = [&]() {
        if (progress != nullptr)
            FxProgressStep(progress, ++step);
    };
    advance();
    bool ok = TableOpen();
    advance();
    ok = ok && (this->*work)();
    advance();
    TableClose();
    if (progress != nullptr)
        FxProgressClose(progress);
    return ok;
}

bool CBaseCheckReg::Verify()
{
    return WithProgress("RSMsgUpdatingRecon", &CBaseCheckReg::VerifyWithPosHdr);
}

// Walks every sale by key 0 and skips posted or void sales. Each sale's deposits are written in
// verifying mode inside a batch of its own, and the sale is rewritten when something was written.
// The walk stops at the first failure. The header handle is closed at the end even when it was
// open before the call.
bool CBaseCheckReg::VerifyWithPosHdr()
{
    uint16_t accountsHandle = 0, tendersHandle = 0;
    Status s = Success();
    if (!IsOpen(hdrHdl_))
        s = OpenWithRetry(FileNo::SalesHeader, hdrHdl_);
    if (s.Ok())
        s = OpenWithRetry(FileNo::Accounts, accountsHandle);
    if (s.Ok())
        s = OpenWithRetry(FileNo::Tenders, tendersHandle);
    Table accounts, tenders;
    accounts.Adopt(FileNo::Accounts, accountsHandle);
    tenders.Adopt(FileNo::Tenders, tendersHandle);
    if (!s.Ok()) {
        return Failed(s.status, OPEN_OPERATION, No(s.file));
    }
    if (!TableOpen())
        return false;
    Table sales;
    sales.Borrow(FileNo::SalesHeader, hdrHdl_);
    sales.SetKey(0);
    KeyBuffer key;
    TagSalesHdr header;
    s = sales.Get(B_GET_FIRST, key, header);
    bool ok = true;
    while (s.Ok()) {
        // kSalePosted is the posted bit of the sale's Flags.
        const bool skip = (header.Flags & kSalePosted) != 0 || header.Type == SALE_TYPE_VOID;
        if (!skip) {
            JoinedBatch batch;
            bool written = false;
            // If the batch does not begin, ok is false, and CommitBatch aborts and stops the walk.
            ok = batch.Ok() && WriteSaleDeposits(header, false, accounts, tenders, true, written);
            if (ok && written) {
                s = WriteWithRetry(sales, B_UPDATE, header);
                if (!s.Ok()) {
                    ok = Failed(s.status, B_UPDATE, No(FileNo::SalesHeader));
                }
            }
            ok = CommitBatch(batch, ok);
            if (!ok)
                break;
        }
        s = sales.Get(B_GET_NEXT, key, header);
    }
    // Only the end of the file ends the walk well: a read error is no
    // verified register.
    if (ok && !s.Is(B_END_OF_FILE)) {
        ok = Failed(s.status, s.operation, No(FileNo::SalesHeader));
    }
    accounts.Close();
    tenders.Close();
    if (IsOpen(hdrHdl_))
        CloseHandle(hdrHdl_);
    hdrHdl_ = kClosed;
    return ok;
}

bool CBaseCheckReg::Undo()
{
    return WithProgress("RSMsgUndoingCheckReg", &CBaseCheckReg::UndoWithPosHdr);
}

// An unposted entry whose key a sale gives up is taken out of the
// register: a withdrawal (or a check with its number) is voided so that its
// number stays accounted for, any other entry deleted. A posted entry, or
// one that is not there, is left as it is.
bool CBaseCheckReg::RemoveUnposted(long key)
{
    // Setting the void to posted 'Y' also means a later undo leaves it alone.
    const Status s = ChangeEntryOf(regHdl_, key, [](Table& reg, TagCheckRegister& entry) {
        if (IsYes(entry.Posted))
            return Success();
        const bool numberedCheck =
            entry.Kind == 'C' && !IsEmptyText(entry.CheckNo, sizeof entry.CheckNo);
        if (entry.Kind != 'M' && !numberedCheck)
            return reg.Delete();
        entry.Kind = 'V';
        entry.KindDigit = '5';
        entry.Amount = 0.0;
        bwps::text::Put(entry.Reference2, sizeof entry.Reference2, "VOID");
        entry.Posted = 'Y';
        return reg.Update(entry);
    });
    // A missing entry counts as removed, so a sale whose entry is already gone still has its keys
    // cleared.
    if (s.Ok() || s.Is(B_KEY_NOT_FOUND))
        return true;
    return Failed(s.status, s.operation, No(FileNo::CheckRegister));
}

// For each sale holding a deposit key, both entries are removed and both keys cleared inside one
// batch. A key of 0 or less is skipped.
bool CBaseCheckReg::UndoWithPosHdr()
{
    Status s = Success();
    if (!IsOpen(hdrHdl_))
        s = OpenWithRetry(FileNo::SalesHeader, hdrHdl_);
    if (!s.Ok()) {
        return Failed(s.status, OPEN_OPERATION, No(FileNo::SalesHeader));
    }
    if (!TableOpen())
        return false;
    Table sales;
    sales.Borrow(FileNo::SalesHeader, hdrHdl_);
    sales.SetKey(0);
    KeyBuffer key;
    TagSalesHdr header;
    s = sales.Get(B_GET_FIRST, key, header);
    bool ok = true;
    while (s.Ok()) {
        if (header.DepositKey1 > 0 || header.DepositKey2 > 0) {
            JoinedBatch batch;
            ok = batch.Ok() && (header.DepositKey1 <= 0 || RemoveUnposted(header.DepositKey1)) &&
                 (header.DepositKey2 <= 0 || RemoveUnposted(header.DepositKey2));
            if (ok) {
                header.DepositKey1 = 0;
                header.DepositKey2 = 0;
                s = WriteWithRetry(sales, B_UPDATE, header);
                if (!s.Ok()) {
                    ok = Failed(s.status, B_UPDATE, No(FileNo::SalesHeader));
                }
            }
            ok = CommitBatch(batch, ok);
            if (!ok)
                break;
        }
        s = sales.Get(B_GET_NEXT, key, header);
        // A failed read is tried once more. End of file on that second try counts as success.
        if (!s.Ok() && !s.NotFound())
            s = SecondTry(sales.Get(B_GET_NEXT, key, header));
    }
    if (ok && !s.Is(B_END_OF_FILE)) {
        ok = Failed(s.status, s.operation, No(FileNo::SalesHeader));
    }
    if (IsOpen(hdrHdl_))
        CloseHandle(hdrHdl_);
    hdrHdl_ = kClosed;
    return ok;
}

// Compares the store's option with the flag in the interface record. When they differ, it asks,
// then sets the flag and builds or removes the deposits. If that fails, the work is rolled back
// and an error message is shown. Returns false only when the question is declined. A failure to
// read the option is reported and gives true.
bool CBaseCheckReg::VerifyChkRegOnLine()
{
    if (!IsInterfacedToAccounting())
        return true;
    // The store's option, from the accounting company's "0System        ".
    unsigned char system[GENERAL_ACCOUNTING_SYSTEM_SIZE] = {};
    {
        Table general;
        Status s = general.Open(FileNo::AccountingGeneral);
        if (!s.Ok()) {
            ReportRecordManagerError(s.status, 1, OPEN_OPERATION, No(FileNo::AccountingGeneral), 0);
            return true;
        }
        KeyBuffer key;
        std::memcpy(key.bytes, GENERAL_KEY_SYSTEM, GENERAL_KEY_SIZE);
        s = general.Get(B_GET_EQUAL, key.bytes, system, sizeof system);
        if (!s.Ok()) {
            ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::AccountingGeneral), 0);
            return true;
        }
    }
    if (!ReadSysIntf())
        return true;
    // The store's wanted setting, read from the accounting company's system record at
    // kCheckRegisterOption.
    const bool wanted = IsYes(static_cast<char>(system[kCheckRegisterOption]));
    const bool applied = IsPosOnLine();
    if (wanted == applied)
        return true;
    if (wanted) {
        if (!AskYesNo("RSASKChkRegOnLine",
                      "Turn the online check register on: deposits for every unposted sale?", true))
            return false;
        // When SetPOSFlag fails, Verify is not run, but the undo and the flag reset below still
        // are.
        if (!SetPOSFlag(true) || !Verify()) {
            Undo();
            SetPOSFlag(false);
            DisplayErrorStatus(false);
        }
    } else {
        if (!AskYesNo("RSAskChkRegUndo",
                      "Turn the online check register off: remove the unposted sale deposits?",
                      true))
            return false;
        // When SetPOSFlag fails, Undo is not run, and the flag is set back on.
        if (!SetPOSFlag(false) || !Undo()) {
            SetPOSFlag(true);
            DisplayErrorStatus(true);
        }
    }
    return true;
}

void CBaseCheckReg::DisplayErrorStatus(bool undoing)
{
    int choice = 0;
    // true selects the not-turned-off message and false the not-turned-on message.
    AskMessage(
        undoing ? bwps::msg::kCheckRegisterNotTurnedOff : bwps::msg::kCheckRegisterNotTurnedOn, 0,
        &choice, " Continue", nullptr, 0, 0, 0, 0, 0);
}
