// The posting of an assembly: component quantities and costs taken off
// their products, the built product raised, product activity, and the
// summary ledger entry.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/pos_services.h"
#include "bwps/products.h"
#include "bwps/records.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// These are indexes into the interface record's Accounts table, and each entry is read as 11
// bytes.
constexpr int kDefaultAccount = 11;   // "0Interface     " account at 138
constexpr int kInventoryAccount = 3;  // "0Interface     " account at 50

// A null block stays null, so Note and the StopFlag writes do nothing when the caller passes no
// block.
TagPostingStatus* Block(void* block)
{
    return static_cast<TagPostingStatus*>(block);
}

void Note(void* block, FileNo file, int op, int status)
{
    if (TagPostingStatus* b = Block(block)) {
        b->FileNumber = bwps::No(file);
        b->Operation = op;
        b->Status = status;
    }
}

// Only 'N', 'n' and NUL count as not posted; any other flag counts as posted.
bool NotPostedFlag(char flag)
{
    return flag == 'N' || flag == 'n' || flag == 0;
}

// The error window of a refused assembly line (ShowErrorMessageWindow):
// the screen of `message` under the key list `keys`, showing a code of at
// most 15 characters and the line number. 2 when Continue was chosen.
int LineError(int message, int keys, int buttons, const char* code, int line)
{
    // Copies at most 15 bytes of code plus a terminator, and writes the line number as decimal
    // text. code must not be null.
    char text[16] = {};
    std::memcpy(text, code, strnlen(code, 15));
    char number[12];
    std::snprintf(number, sizeof number, "%d", line);
    return ShowErrorMessageWindow(message, keys, buttons, 1, text, number, nullptr);
}

// Returns the user's answer, and callers treat 1 as stop.
int DatabaseError(int status, int op, FileNo file)
{
    return ShowDatabaseErrorWindow(6, 1, status, op, bwps::No(file), nullptr);
}

// Reads a product or service by its code (ReadRecordByKey) into the record.
template <class R>
Status ReadItem(uint16_t handle, FileNo file, const char* code, R& record)
{
    char text[16] = {};
    std::memcpy(text, code, strnlen(code, 15));
    // Zeroing first means a failed read leaves zeros in the record. The Status carries the file
    // and B_GET_EQUAL for later error windows.
    std::memset(&record, 0, sizeof record);
    return Status{ReadRecordByKey(handle, bwps::No(file), text, &record, nullptr), B_GET_EQUAL,
                  file};
}

// Only the status of reading a service is used; its bytes are never looked at.
struct Service {
    uint8_t bytes[196];
};

// The lines of one assembly, in key order.
Status ReadLines(uint16_t handle, const char* number, std::vector<TagAssemblyLine>& lines)
{
    // Starts at the first key not below the assembly number and walks forward while a line's first
    // 13 bytes match it. The returned status is that of the last Get: Ok when the next assembly's
    // line ended the walk, otherwise the status that stopped it. Callers accept Ok or NotFound as
    // a clean end.
    Table t;
    t.Borrow(FileNo::AssemblyDetail, handle);
    KeyBuffer key;
    std::memcpy(key.bytes, number, strnlen(number, 13));
    TagAssemblyLine line;
    Status s = t.Get(B_GET_GE, key, line);
    while (s.Ok() && std::strncmp(line.Number, number, 13) == 0) {
        lines.push_back(line);
        s = t.Get(B_GET_NEXT, key, line);
    }
    return s;
}

// Both the check and the posting refuse a product line with a positive SecondQuantity that is not
// yet posted.
bool RefusedProductLine(const TagAssemblyLine& line)
{
    return line.SecondQuantity > 0 && NotPostedFlag(line.Flag);
}

// The activity record of a product moved by an assembly.
TagProductActivity ActivityOf(const TagProduct& product, const TagAssemblyHeader& header)
{
    // Direction, Quantity, Value and UnitCost stay zero for the caller to fill.
    TagProductActivity a;
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.Code, product.Code, sizeof a.Code);
    a.Source = 'P';
    a.Period = header.Period;
    a.Date = header.Date;
    a.DocumentKind[0] = 'A';
    a.DocumentKind[1] = 'A';
    std::memcpy(a.Document, header.Number, sizeof header.Number);
    std::memcpy(a.Description, header.Description, sizeof a.Description);
    std::memcpy(a.AccountCode, product.AccountCode, sizeof a.AccountCode);
    a.UnitFactor = product.UnitFactor;
    a.SecondUnitFactor = product.SecondUnitFactor;
    return a;
}

int Factor(const TagProduct& p)
{
    // A unit factor below 1 counts as 1, so a factor of 0 never divides: 0 gives 1 and 12 stays
    // 12.
    return p.UnitFactor < 1 ? 1 : p.UnitFactor;
}

// Average cost = value / (quantity / unit factor) when the quantity on hand
// is not zero.
void Average(TagProduct& p)
{
    // For example, value 120, quantity 24 and factor 12 give 120 / (24 / 12) = 60. With a quantity
    // of zero the old average is kept.
    double quantity = p.Amounts[PRODUCT_QUANTITY];
    if (FxIsZeroAmount(&quantity) == 0)
        p.Amounts[PRODUCT_AVERAGE_COST] =
            FxDivide(p.Amounts[PRODUCT_VALUE], FxDivide(quantity, Factor(p)));
}

// Rounded to 4 decimals through the quantity picture.
double FourDecimals(double value)
{
    char text[64] = {};
    FxFormatNumber(text, "%11.4fF", 0, 1, value);
    double read = 0;
    // If the printed text cannot be parsed back, FxRound to 4 places is used instead.
    if (FxParseNumber(text, 1, &read) != 0)
        return FxRound(value, 4);
    return read;
}

Status UpdateProduct(uint16_t handle, TagProduct& product)
{
    // Writes the whole record back through the caller's product handle.
    Table t;
    t.Borrow(FileNo::Products, handle);
    return t.Update(product);
}

}  // namespace

extern "C" {

// Checks every line without writing anything and returns the stop value it also puts in the status
// block. The value is 0 when all lines can post, 1 when the user stopped or the lines could not be
// read, and 2 when a line was refused or no line was good. Each line must name a product or,
// failing that, a service.
BWPS_EXPORT int CheckAssemblyComponents(uint16_t linesHandle, uint16_t accountsHandle,
                                        uint16_t productsHandle, uint16_t servicesHandle,
                                        int* accountsChecked, const void* interface204,
                                        const char* assemblyNumber, void* statusBlock)
{
    if (statusBlock != nullptr)
        std::memset(statusBlock, 0, sizeof(TagPostingStatus));
    if (assemblyNumber == nullptr)
        return 2;
    const auto* iface = static_cast<const TagInterfaceRecord*>(interface204);
    int outcome = 0, good = 0, stop = 0;
    std::vector<TagAssemblyLine> lines;
    Status s = ReadLines(linesHandle, assemblyNumber, lines);
    int number = 0;
    for (const TagAssemblyLine& line : lines) {
        ++number;
        TagProduct product;
        Status read = ReadItem(productsHandle, FileNo::Products, line.ItemCode, product);
        if (read.Ok()) {
            // For a refused product line, the answer from the window is ignored and the outcome
            // becomes 2, but checking goes on.
            if (RefusedProductLine(line)) {
                LineError(bwps::msg::kAccountNumberIsTooShortFor, 109, 1, line.ItemCode, number);
                outcome = 2;
            } else {
                ++good;
            }
            continue;
        }
        Service service;
        read = ReadItem(servicesHandle, FileNo::Services, line.ItemCode, service);
        if (read.Ok()) {
            // The default account is checked once per caller flag. The flag is set to 1 even when
            // the account was missing and the user chose to continue, so later calls do not ask
            // again.
            if (accountsChecked != nullptr && *accountsChecked == 0) {
                char account[12] = {};
                if (iface != nullptr)
                    std::memcpy(account, iface->Accounts[kDefaultAccount], 11);
                TagAccount record;
                TagPostingStatus read;
                const Status acc{ReadPostingAccount(1, accountsHandle, account, &record, &read),
                                 B_GET_EQUAL, FileNo::Accounts};
                if (!acc.Ok()) {
                    outcome = 2;
                    Note(statusBlock, FileNo::Accounts, B_GET_EQUAL, acc.status);
                    const int answer =
                        acc.NotFound() ? LineError(bwps::msg::kAccountDoesNotExistInChart, 110, 3,
                                                   account, number)
                                       : DatabaseError(acc.status, B_GET_EQUAL, FileNo::Accounts);
                    if (answer == 1) {
                        stop = 1;
                        break;
                    }
                }
                *accountsChecked = 1;
            }
            ++good;
            continue;
        }
        outcome = 2;
        // The code is neither a product nor a service. A not-found status shows the line window
        // and any other status shows the database window; answer 1 stops at this line.
        const int answer = read.NotFound() ? LineError(bwps::msg::kAccountCodeDoesNotFitAccount,
                                                       107, 3, line.ItemCode, number)
                                           : DatabaseError(read.status, read.operation, read.file);
        if (answer == 1) {
            stop = 1;
            break;
        }
    }
    // After a stop, the lines' read status is not looked at. Otherwise a read error of the lines
    // gives 1, and no good line or any refused line gives 2. For example, three lines with one
    // unknown code and Continue chosen give 2.
    if (stop == 0) {
        if (!s.Ok() && !s.NotFound()) {
            DatabaseError(s.status, B_GET_NEXT, FileNo::AssemblyDetail);
            stop = 1;
        } else if (good == 0 || outcome == 2) {
            stop = 2;
        }
    }
    if (TagPostingStatus* b = Block(statusBlock))
        b->StopFlag = stop;
    return stop;
}

// Kind 'A' takes the component off stock. Any other kind puts it back, raising quantity and value
// and recomputing the average while the second quantity stays. The product is written before the
// activity, so a failed activity leaves the product changed; PostAssemblyComponents runs this
// inside a batch.
BWPS_EXPORT int UpdateComponentProduct(int mode, uint16_t productsHandle, TagProduct* product,
                                       const TagAssemblyLine* line, const TagAssemblyHeader* header)
{
    if (product == nullptr || line == nullptr || header == nullptr)
        return B_INVALID_OPERATION;
    TagProduct& p = *product;
    TagProductActivity a = ActivityOf(p, *header);
    const double q = line->Quantity, q2 = line->SecondQuantity;
    // Take Quantity 10 and SecondQuantity 4 on a posted line. Mode 0 takes 6 off both quantities,
    // and any other mode takes 10 off the second quantity and 6 off the quantity. A line not yet
    // posted takes 10 off both.
    if (line->Kind == 'A') {
        if (NotPostedFlag(line->Flag)) {
            p.Amounts[PRODUCT_SECOND_QUANTITY] -= q;
            p.Amounts[PRODUCT_QUANTITY] -= q;
        } else if (mode == 0) {
            p.Amounts[PRODUCT_SECOND_QUANTITY] -= q - q2;
            p.Amounts[PRODUCT_QUANTITY] -= q - q2;
        } else {
            p.Amounts[PRODUCT_SECOND_QUANTITY] -= q;
            p.Amounts[PRODUCT_QUANTITY] -= q - q2;
        }
        p.Amounts[PRODUCT_VALUE] -= line->Cost;
        a.Direction = '5';
        a.Quantity = -q;
        a.Value = -line->Cost + 0.0;  // a zero cost is stored +0.0, never -0.0
    } else {
        p.Amounts[PRODUCT_QUANTITY] += q;
        p.Amounts[PRODUCT_VALUE] += line->Cost;
        Average(p);
        a.Direction = '1';
        a.Quantity = q;
        a.Value = line->Cost;
    }
    Status s = UpdateProduct(productsHandle, p);
    if (!s.Ok())
        return s.status;
    // The unit cost is value over quantity times the factor. A cost of 30 for 10 units with factor
    // 12 gives -30 / -10 × 12 = 36.
    a.UnitCost = FourDecimals(FxDivide(a.Value, a.Quantity) * Factor(p));
    return WriteProductActivity(0, &p, nullptr, &a);
}

// Kind 'A' raises the built product by QuantityBuilt times its unit factor. Any other kind takes
// that amount off both quantities. The header cost moves with the quantity and the average is
// recomputed. For example, 5 built with factor 12 moves 60 units.
BWPS_EXPORT int UpdateAssembledProduct(uint16_t productsHandle, TagProduct* product,
                                       const TagAssemblyHeader* header)
{
    if (product == nullptr || header == nullptr)
        return B_INVALID_OPERATION;
    TagProduct& p = *product;
    TagProductActivity a = ActivityOf(p, *header);
    const double quantity = header->QuantityBuilt * Factor(p);
    const double cost = header->Cost;
    if (header->Kind == 'A') {
        p.Amounts[PRODUCT_QUANTITY] += quantity;
        p.Amounts[PRODUCT_VALUE] += cost;
        Average(p);
        // Last cost is per built unit, so a cost of 300 over 5 built gives 60. It is replaced only
        // when the assembly is not dated before LastDate, so an older assembly posted late leaves
        // it alone.
        if (header->Date >= p.LastDate) {
            p.Amounts[PRODUCT_LAST_COST] = FxDivide(cost, header->QuantityBuilt);
            p.LastDate = header->Date;
        }
        a.Direction = '1';
        a.Quantity = quantity;
        a.Value = cost;
    } else {
        p.Amounts[PRODUCT_QUANTITY] -= quantity;
        p.Amounts[PRODUCT_SECOND_QUANTITY] -= quantity;
        p.Amounts[PRODUCT_VALUE] -= cost;
        Average(p);
        a.Direction = '5';
        a.Quantity = -quantity;
        a.Value = -cost + 0.0;  // a zero cost is stored +0.0, never -0.0
    }
    Status s = UpdateProduct(productsHandle, p);
    if (!s.Ok())
        return s.status;
    // Here the per-unit value is divided by the factor: 300 over 60 units is 5, and 5 over factor
    // 12 gives 0.4167.
    a.UnitCost = FourDecimals(FxDivide(FxDivide(a.Value, a.Quantity), Factor(p)));
    return WriteProductActivity(0, &p, nullptr, &a);
}

// Returns the stop value it also puts in the status block: 0 when posted, 1 when stopped by an
// error and 2 when there are no lines. Unlike CheckAssemblyComponents, the first bad line stops at
// once. Only product lines are written, and service lines only add to the cost total.
BWPS_EXPORT int PostAssemblyComponents(int mode, uint16_t linesHandle, uint16_t productsHandle,
                                       uint16_t servicesHandle, double* costTotal,
                                       const TagAssemblyHeader* header, void* statusBlock)
{
    // Zeroed first, so any failure reports no service cost.
    if (costTotal != nullptr)
        *costTotal = 0;
    if (header == nullptr)
        return 2;
    auto stopWith = [&](int stop) {
        if (TagPostingStatus* b = Block(statusBlock))
            b->StopFlag = stop;
        return stop;
    };
    std::vector<TagAssemblyLine> lines;
    Status s = ReadLines(linesHandle, header->Number, lines);
    if (!s.Ok() && !s.NotFound()) {
        Note(statusBlock, FileNo::AssemblyDetail, B_GET_NEXT, s.status);
        DatabaseError(s.status, B_GET_NEXT, FileNo::AssemblyDetail);
        return stopWith(1);
    }
    if (lines.empty())
        return stopWith(2);

    // Every line is checked before the first write: an assembly is posted
    // whole or not at all.
    std::vector<bool> isProduct;
    double services = 0;
    int number = 0;
    for (const TagAssemblyLine& line : lines) {
        ++number;
        TagProduct product;
        Status read = ReadItem(productsHandle, FileNo::Products, line.ItemCode, product);
        if (read.Ok()) {
            if (RefusedProductLine(line)) {
                LineError(bwps::msg::kAccountNumberIsTooShortFor, 109, 1, line.ItemCode, number);
                return stopWith(1);
            }
            // isProduct keeps each line's kind, so the write pass skips services without reading
            // them again.
            isProduct.push_back(true);
            continue;
        }
        Service service;
        Status svc = ReadItem(servicesHandle, FileNo::Services, line.ItemCode, service);
        if (!svc.Ok()) {
            Note(statusBlock, svc.file, B_GET_EQUAL, svc.status);
            if (svc.NotFound())
                LineError(bwps::msg::kAccountCodeDoesNotFitAccount, 107, 1, line.ItemCode, number);
            else
                DatabaseError(svc.status, B_GET_EQUAL, FileNo::Services);
            return stopWith(1);
        }
        isProduct.push_back(false);
        // Service costs add for kind 'A' and subtract otherwise. Two service lines of 40 and 15
        // give 55 for kind 'A' and -55 for any other kind.
        services += line.Kind == 'A' ? line.Cost : -line.Cost;
    }

    // Every product write runs inside one batch. Returning before Commit leaves the batch
    // uncommitted.
    bwps::JoinedBatch batch;
    if (!batch.Ok()) {
        Note(statusBlock, FileNo::None, B_BEGIN_TRAN, batch.Begun().status);
        return stopWith(1);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!isProduct[i])
            continue;
        TagProduct product;
        // Each product is read again inside the batch, so the update starts from its current
        // record.
        Status read = ReadItem(productsHandle, FileNo::Products, lines[i].ItemCode, product);
        int status = read.status;
        if (read.Ok())
            status = UpdateComponentProduct(mode, productsHandle, &product, &lines[i], header);
        if (status != 0) {
            Note(statusBlock, FileNo::Products, B_UPDATE, status);
            DatabaseError(status, B_UPDATE, FileNo::Products);
            return stopWith(1);
        }
    }
    s = batch.Commit();
    if (!s.Ok()) {
        Note(statusBlock, FileNo::None, B_END_TRAN, s.status);
        return stopWith(1);
    }
    // The total is set only after a successful commit.
    if (costTotal != nullptr)
        *costTotal = services;
    return stopWith(0);
}

BWPS_EXPORT int InitAssemblyGLHeader(const char* assemblyNumber, int32_t date, void* ledgerHeader79)
{
    auto* h = static_cast<TagGLHeader*>(ledgerHeader79);
    // Sets the journal to "AS" and the reference to at most 10 bytes of the number. TranNo is not
    // touched, and PostAssemblySummary copies whatever it holds into each line. The header pointer
    // must not be null.
    std::memset(h->JournalCode, 0, sizeof h->JournalCode);
    std::memcpy(h->JournalCode, "AS", 2);
    std::memset(h->Reference, 0, sizeof h->Reference);
    if (assemblyNumber != nullptr)
        std::memcpy(h->Reference, assemblyNumber, strnlen(assemblyNumber, 10));
    h->Posted = h->Deleted = h->Reverse = 'N';
    h->TranDate = date;
    h->StartDate = date;
    return 0;
}

BWPS_EXPORT int PostAssemblySummary(char side, const char* account, double amount,
                                    void* ledgerLine84, const void* ledgerHeader79)
{
    auto* line = static_cast<TagLedgerDetail*>(ledgerLine84);
    const auto* h = static_cast<const TagGLHeader*>(ledgerHeader79);
    // The account is cut to 11 bytes and the description to the field's size. Always returns 0.
    std::memset(line, 0, sizeof *line);
    std::memcpy(line->JournalCode, h->JournalCode, sizeof line->JournalCode);
    std::memcpy(line->TranNo, h->TranNo, sizeof line->TranNo);
    line->TranDate = h->TranDate;
    if (account != nullptr)
        std::memcpy(line->Account, account, strnlen(account, 11));
    std::snprintf(line->Description, sizeof line->Description, "%s", "Summary Assembly Post");
    line->DebitCredit = side;
    line->Amount = amount;
    return 0;
}

// Posts up to three lines in one batch: a debit to inventory for first + second, a credit to the
// default account for first (skipped when first is zero), and a credit to inventory for second.
// With first 55 and second 200, it debits 255 and credits 55 and 200. With first 0, it debits 200
// and credits 200.
BWPS_EXPORT int PostAssemblyGL(uint16_t ledgerLinesHandle, double first, double second,
                               const void* interface204, const void* ledgerHeader79,
                               void* statusBlock)
{
    const auto* iface = static_cast<const TagInterfaceRecord*>(interface204);
    if (iface == nullptr || ledgerHeader79 == nullptr)
        return B_INVALID_OPERATION;
    // The counters are passed by pointer, so AddGLDetailAmount advances them from these starting
    // values across the lines.
    int32_t debit = 1, credit = 1000;
    TagPostingStatus local;
    // With no caller block, a local block collects the status, so add always has one to pass.
    TagPostingStatus& block = statusBlock != nullptr ? *Block(statusBlock) : local;
    std::memset(&block, 0, sizeof block);
    // One distribution line (AddGLDetailAmount): a negative amount goes to
    // the other side, each side numbered from its own counter.
    auto add = [&](char side, int account, double amount) {
        TagLedgerDetail line;
        char text[12] = {};
        std::memcpy(text, iface->Accounts[account], 11);
        PostAssemblySummary(side, text, amount, &line, ledgerHeader79);
        const int status = AddGLDetailAmount(0, ledgerLinesHandle, &debit, &credit, &line, &block);
        return Status{status, block.Operation, FileNo::LedgerDetail};
    };
    bwps::JoinedBatch batch;
    // A batch that failed to begin gives its begin status. Each later step runs only while the
    // previous one succeeded, so the first failure skips the rest and the commit.
    Status s = batch.Ok() ? add('D', kInventoryAccount, first + second) : batch.Begun();
    double firstAmount = first;
    if (s.Ok() && FxIsZeroAmount(&firstAmount) == 0)
        s = add('C', kDefaultAccount, first);
    if (s.Ok())
        s = add('C', kInventoryAccount, second);
    if (s.Ok())
        s = batch.Commit();
    // The window shows the status of the failing step, and the stop flag is set.
    if (!s.Ok()) {
        DatabaseError(s.status, s.operation, s.file);
        block.StopFlag = 1;
    }
    return s.status;
}

// Returns 1 and copies the header when the number, up to 13 bytes, is found. Otherwise it returns
// 0 and leaves record untouched. A negative handle opens the header file here; any other handle is
// used as given. A missing key is silent, and other errors are reported.
BWPS_EXPORT int ReadAssemblyHeader(int handle, TagAssemblyHeader* record,
                                   const char* assemblyNumber)
{
    if (record == nullptr || assemblyNumber == nullptr)
        return 0;
    Table headers;
    Status s = handle < 0 ? headers.Open(FileNo::AssemblyHeader, OPEN_OPERATION)
                          : headers.Borrow(FileNo::AssemblyHeader, static_cast<uint16_t>(handle));
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    std::memcpy(key.bytes, assemblyNumber, strnlen(assemblyNumber, 13));
    TagAssemblyHeader header;
    s = headers.Get(B_GET_EQUAL, key, header);
    if (s.Ok()) {
        *record = header;
        return 1;
    }
    if (!s.Is(B_KEY_NOT_FOUND))
        s.Report();
    return 0;
}

}  // extern "C"

// BWPS_ORDINAL pairs each exported function with the number beside it, so keep each pair together
// when renaming or moving functions.
BWPS_ORDINAL(16, CheckAssemblyComponents);
BWPS_ORDINAL(17, PostAssemblyComponents);
BWPS_ORDINAL(18, UpdateComponentProduct);
BWPS_ORDINAL(19, UpdateAssembledProduct);
BWPS_ORDINAL(20, InitAssemblyGLHeader);
BWPS_ORDINAL(21, PostAssemblySummary);
BWPS_ORDINAL(22, PostAssemblyGL);
BWPS_ORDINAL(23, ReadAssemblyHeader);
