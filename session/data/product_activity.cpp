// Product activity (BPOSPRTD.DB, file 63), item details (BPOSITMD.DB, file
// 62), product and service history (files 38 and 44) and the product
// record services.
#include "bwps/products.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/db_table.h"
#include "bwps/messages.h"
#include "bwps/money.h"
#include "bwps/ordinals.h"
#include "bwps/records.h"
#include "bwps/settings.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/data/product_writers.h"

namespace {

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;
using bwps::money::Cents;

constexpr int kActivityCounter = 8;             // "0lastnumbers   ", offset 48
constexpr int kInterfacedActivityCounter = 15;  // "0TransInfo     ", offset 76
constexpr int kServiceLength = 196;
// Offset in the service record from which WriteProductActivity takes the 6-byte AccountCode when
// no product is given.
constexpr int kServiceTextOffset = 46;

// The session's status window of a long job (its kind names the screen);
// each record passed shows its code or number on the first line.
class StatusLines {
public:
    // open_ is true only when the window opened; otherwise Line and the destructor do nothing, so
    // a job runs the same way without the window.
    explicit StatusLines(int kind) : open_(OpenStatusWindow(5, -1, -1, 4, 40, nullptr) == 0)
    {
        if (!open_)
            return;
        OpenNamedStatusWindow(kind);
        const FxLineItem items[1] = {{LINE_TEXT, 1, 0, "%-15s"}};
        SetStatusWindowKeys(items, sizeof items);
        OpenGenericStatusWindow(0);
    }
    // Closing in the destructor shuts the window on every early return of a walk.
    ~StatusLines()
    {
        if (open_)
            CloseStatusWindow();
    }
    StatusLines(const StatusLines&) = delete;
    StatusLines& operator=(const StatusLines&) = delete;

    // A stored field of up to 15 characters, not always ended by a zero.
    template <size_t N>
    void Line(const char (&field)[N])
    {
        // With at most 15 bytes copied into 16 zeroed ones, the text is always terminated; a field
        // without a zero is shown in full.
        static_assert(N <= 15);
        if (!open_)
            return;
        char text[16] = {};
        std::memcpy(text, field, strnlen(field, N));
        AddStatusLine(0, -1, text);
    }

private:
    bool open_;
};

// Activity is written only when the system interface record exists and its flag is Y; a null
// record means off.
bool ActivityOn()
{
    const TagSysInterface* sys = GetSysInterfaceRecord();
    return sys != nullptr && sys->ProductActivity == 'Y';
}

// The code as a key: 15 bytes, zero padded.
void CodeKey(KeyBuffer& key, const char* code, size_t width = 15)
{
    // The whole key is cleared first, so a code shorter than the width is padded with zeros.
    key.Clear();
    if (code != nullptr)
        std::memcpy(key.bytes, code, strnlen(code, width));
}

// Compares at most width bytes and stops at a zero; a null code is compared as an empty string.
bool SameCode(const char* stored, const char* code, size_t width = 15)
{
    return std::strncmp(stored, code != nullptr ? code : "", width) == 0;
}

// ---- Activity numbers --------------------------------------------------------

// The store's general file: the accounting company's when interfaced.
FileNo GeneralFile()
{
    // Interfaced stores take their counters from the accounting company's general file.
    return IsInterfacedToAccounting() != 0 ? FileNo::AccountingGeneral : FileNo::General;
}

// The number handed out is the stored counter plus 1, written as 10 right-aligned characters and a
// zero, so out needs 11 bytes. Without take, the record is only read, with no lock and no change.
// With take, it is read under a no-wait lock and the counter is raised by count, which reserves
// that many numbers: counter 41 and count 3 give out 42 and leave 44, covering 42 to 44.
Status NextActivity(Table& general, bool take, char* out, int count = 1)
{
    const bool interfaced = IsInterfacedToAccounting() != 0;
    const FileNo file = GeneralFile();
    Status s;
    const int op = B_GET_EQUAL + (take ? B_LOCK_MULTI_NOWAIT : 0);
    KeyBuffer key;
    long number = 0;
    if (interfaced) {
        TagTransInfo record;
        std::memcpy(key.bytes, GENERAL_KEY_TRANSINFO, 16);
        s = general.Get(op, key, record);
        if (!s.Ok())
            return {s.status, B_GET_EQUAL, file};
        number = static_cast<long>(record.Counters[kInterfacedActivityCounter]) + 1;
        if (take) {
            record.Counters[kInterfacedActivityCounter] += count;
            s = general.Update(record);
        }
    } else {
        TagLastNumbers record;
        std::memcpy(key.bytes, GENERAL_KEY_LASTNUMBERS, 16);
        s = general.Get(op, key, record);
        if (!s.Ok())
            return {s.status, B_GET_EQUAL, file};
        number = static_cast<long>(record.Counters[kActivityCounter]) + 1;
        if (take) {
            record.Counters[kActivityCounter] += count;
            s = general.Update(record);
        }
    }
    // All locks are released even after a failed update; an unlock failure is reported with
    // operation -2 only when the update itself succeeded.
    if (take) {
        Status unlocked = general.UnlockAll();
        if (s.Ok() && !unlocked.Ok())
            s = {unlocked.status, -2, file};
    }
    if (!s.Ok())
        return s;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", number);
    FxRightAlignNumber(text, 10);
    std::memcpy(out, text, 10);
    out[10] = '\0';
    return {};
}

// Borrows the caller's handle on whichever general file GeneralFile picks.
Status NextActivity(uint16_t handle, bool take, char* out, int count = 1)
{
    Table general;
    const Status s = general.Borrow(GeneralFile(), handle);
    return s.Ok() ? NextActivity(general, take, out, count) : s;
}

// ---- Activity walks --------------------------------------------------------

// The activity file for one walk: the caller's handle (its key and position
// kept and restored) or one opened here (handle -1).
class ActivityFrame {
public:
    // Handle -1 opens the file here and leaves it as opened; any other handle is borrowed, with
    // its position and key number saved and key 0 set for the walk. Ok() reflects only an open
    // done here.
    explicit ActivityFrame(int handle)
    {
        if (handle == -1) {
            status_ = table_.Open(FileNo::ProductActivity);
            if (!status_.Ok())
                status_.Report();
            return;
        }
        table_.Borrow(FileNo::ProductActivity, static_cast<uint16_t>(handle));
        havePosition_ = table_.Remember(position_).Ok();
        savedKey_ = table_.Key();
        table_.SetKey(0);
    }
    // Restores the key and position only on a borrowed table, so the caller's cursor is back where
    // it was before the walk.
    ~ActivityFrame()
    {
        if (!table_.Owned() && table_.IsOpen()) {
            table_.SetKey(savedKey_);
            if (havePosition_)
                restored_ = table_.Recall(position_).status;
        }
    }
    bool Ok() const { return status_.Ok(); }
    Table& table() { return table_; }

private:
    Table table_;
    Status status_;
    uint32_t position_ = 0;
    bool havePosition_ = false;
    int savedKey_ = 0;
    int restored_ = 0;
};

// ---- Product updates of the baseline walks --------------------------------

Status WalkProducts()
{
    // Copies every product's current quantity and value into its baseline, showing each code. The
    // walk ends on the first failed read and returns that status, which ResetActivityBaseline
    // takes as a normal end when it is not-found; a failed update returns at once.
    Table products;
    Status s = products.Open(FileNo::Products);
    if (!s.Ok())
        return s;
    StatusLines lines(445);
    KeyBuffer key;
    TagProduct p;
    int op = B_GET_FIRST;
    while ((s = products.Get(op, key, p)).Ok()) {
        lines.Line(p.Code);
        p.BaselineQuantity = p.Amounts[PRODUCT_QUANTITY];
        p.BaselineValue = p.Amounts[PRODUCT_VALUE];
        s = products.Update(p, &key);
        if (!s.Ok())
            return s;
        op = B_GET_NEXT;
    }
    return s;
}

// The product of one activity record loses the record's quantity and value
// from its baseline; a missing product is passed over.
Status SubtractActivityFromBaseline(Table& products, const TagProductActivity& a)
{
    TagProduct p;
    KeyBuffer key;
    CodeKey(key, a.Code);
    Status s = products.Get(B_GET_EQUAL, key, p);
    if (s.Is(B_KEY_NOT_FOUND))
        return {};
    if (!s.Ok())
        return s;
    p.BaselineQuantity -= a.Quantity;
    p.BaselineValue -= a.Value;
    return products.Update(p, &key);
}

// ---- History ----------------------------------------------------------------

int Bucket(int period, int periodsInYear)
{
    // Maps a period to a 0-12 bucket: periods below periodsInYear stay as they are and later ones
    // lose 13, so with 12 periods in the year, period 14 falls in bucket 1. Callers reject results
    // outside 0-12.
    return period >= periodsInYear ? period - 13 : period;
}

// The history record of the 19-byte key (code and year) on the table's
// current key; a failed read clears the record.
template <class R>
Status ReadHistory(Table& t, const void* key19, R& out)
{
    // The 19-byte key is 15 bytes of code and 4 bytes of year, as HistoryKey builds it.
    KeyBuffer key;
    std::memcpy(key.bytes, key19, 19);
    const Status s = t.Get(B_GET_EQUAL, key, out);
    if (!s.Ok())
        std::memset(&out, 0, sizeof out);
    return s;
}

// Not found answers false without a report; other failures are reported. *out is cleared on any
// failure.
template <class R>
bool ReadHistory(uint16_t handle, FileNo file, const void* key19, R* out)
{
    Table t = Table::Lent(file, handle);
    const Status s = ReadHistory(t, key19, *out);
    if (!s.Ok() && !s.Is(B_KEY_NOT_FOUND))
        s.Report();
    return s.Ok();
}

// The record of the code and year with one period's amounts added, read
// through the table (left its current record when found: an update there
// applies to it); when not found, a new one of the code and year.
template <class R, class Add>
Status AddedHistory(Table& t, const char* code, int32_t year, int period, int periodsInYear,
                    Add add, R& record, bool& found)
{
    // A null code or a bucket outside 0-12 is refused with B_INVALID_OPERATION before any read. A
    // missing record comes back cleared from ReadHistory, so the amounts are added to zeros and
    // the code and year are filled in.
    const int bucket = Bucket(period, periodsInYear);
    if (code == nullptr || bucket < 0 || bucket > 12)
        return {B_INVALID_OPERATION, B_UPDATE, t.File()};
    const KeyBuffer key = bwps::items::HistoryKey(code, year);
    const Status read = ReadHistory(t, key.bytes, record);
    if (!read.Ok() && !read.Is(B_KEY_NOT_FOUND))
        return read;
    found = read.Ok();
    add(record, bucket);
    if (!found) {
        std::memcpy(record.Code, key.bytes, 15);
        record.Year = year;
    }
    return {};
}

// Adds one period's amounts into the record of the code and year (made
// when missing).
template <class R, class Add>
Status AddHistory(Table& t, const char* code, int32_t year, int period, int periodsInYear, Add add)
{
    // Writes the record back in place when it was found (the read left it current) and inserts it
    // otherwise.
    R record;
    bool found = false;
    const Status s = AddedHistory(t, code, year, period, periodsInYear, add, record, found);
    if (!s.Ok())
        return s;
    KeyBuffer k = bwps::items::HistoryKey(code, year);
    return found ? t.Update(record, &k) : t.Insert(record, &k);
}

// Makes the same range check as AddedHistory before the table is touched, so bad input gives false
// without a report.
template <class R, class Add>
bool AddHistory(uint16_t handle, FileNo file, const char* code, int32_t year, int period,
                int periodsInYear, Add add)
{
    if (code == nullptr || Bucket(period, periodsInYear) < 0 || Bucket(period, periodsInYear) > 12)
        return false;
    Table t = Table::Lent(file, handle);
    const Status s = AddHistory<R>(t, code, year, period, periodsInYear, add);
    s.Report();
    return s.Ok();
}

// Only bucket b of each array changes, and both sums pass through Cents.
void AddProductAmounts(TagProductHistory& r, const TagProductHistory& amounts, int b)
{
    r.First[b] = Cents(r.First[b] + amounts.First[b]);
    r.Second[b] = Cents(r.Second[b] + amounts.Second[b]);
}

void AddServiceAmounts(TagServiceHistory& r, const TagServiceHistory& amounts, int b)
{
    r.Amounts[b] = Cents(r.Amounts[b] + amounts.Amounts[b]);
}

// ---- Item details -----------------------------------------------------------

#pragma pack(push, 1)
// A record of BPOSMSGS.DB as read here: three lines of 41 from offset 7.
struct MessageCodeLines {
    // Seven bytes of code, then the three 41-byte lines: 7 + 123 = 130 bytes, which the
    // static_assert holds to.
    char Code[7];
    char Lines[3][41];
};
#pragma pack(pop)
static_assert(sizeof(MessageCodeLines) == 130, "message code record");

// A stored line need not end in a zero, so it is copied into a zeroed 42-byte buffer before
// FxIsEmpty looks at it.
bool LineFilled(const char* line)
{
    char text[42] = {};
    std::memcpy(text, line, 41);
    return FxIsEmpty(text) == 0;
}

// 1 when an item detail of the code passes `wanted`; a read that fails is
// reported and answers 0.
template <class Wanted>
int AnyItemDetail(uint16_t handle, const char* code, Wanted wanted)
{
    // Reads forward from the first record at or after the code while the code matches; a walk that
    // ends on another item or at the end of the file is not reported.
    Table t;
    Status s = t.Borrow(FileNo::ItemDetails, handle);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    KeyBuffer key;
    CodeKey(key, code);
    TagItemDetail d;
    for (s = t.Get(B_GET_GE, key, d); s.Ok() && SameCode(d.Code, code);
         s = t.Get(B_GET_NEXT, key, d))
        if (wanted(d))
            return 1;
    if (!s.Ok() && !s.NotFound())
        bwps::Status{s.status, B_GET_EQUAL, FileNo::ItemDetails}.Report();
    return 0;
}

}  // namespace

namespace bwps::items {

Status WriteActivities(Table& activity, Table& general, const TagProduct* const* products,
                       TagProductActivity* activities, int count)
{
    // Returns success without writing when activity is off or nothing is given; records with both
    // quantity and value zero are dropped before numbering.
    if (activities == nullptr || count <= 0 || !ActivityOn())
        return {};
    std::vector<TagProductActivity*> kept;
    std::vector<const TagProduct*> of;
    for (int i = 0; i < count; ++i) {
        double quantity = activities[i].Quantity, value = activities[i].Value;
        if (FxIsZeroAmount(&quantity) && FxIsZeroAmount(&value))
            continue;
        kept.push_back(&activities[i]);
        of.push_back(products != nullptr ? products[i] : nullptr);
    }
    if (kept.empty())
        return {};
    // One draw of the counter numbers them all: the first number and the
    // ones after it.
    char first[11] = {};
    // Reserves one number per kept record in a single locked update of the counter.
    Status s = NextActivity(general, true, first, static_cast<int>(kept.size()));
    if (!s.Ok())
        return s;
    // Numbers are base, base+1 and so on, in the order the records were given; product fields come
    // from the products entry at the record's original position, when that entry is not null.
    const long base = std::strtol(first, nullptr, 10);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        TagProductActivity& a = *kept[i];
        char text[32];
        std::snprintf(text, sizeof text, "%ld", base + static_cast<long>(i));
        FxRightAlignNumber(text, 10);
        std::memcpy(a.Number, text, 10);
        a.Number[10] = '\0';
        if (const TagProduct* product = of[i]) {
            std::memcpy(a.AccountCode, product->AccountCode, 6);
            std::memcpy(a.MasterCode, product->MasterCode, 11);
            std::memcpy(a.Warehouse, product->Warehouse, 11);
        }
        // An insert that fails ends the loop; records inserted before it are not removed here, and
        // the reserved numbers are not given back.
        s = activity.Insert(a);
        if (!s.Ok())
            return s;
    }
    return {};
}

KeyBuffer HistoryKey(const char* code, int32_t year)
{
    KeyBuffer key;
    // strncpy pads a shorter code with zeros up to 15 bytes; the year's 4 bytes follow in native
    // order at offset 15.
    if (code != nullptr)
        std::strncpy(reinterpret_cast<char*>(key.bytes), code, 15);
    std::memcpy(key.bytes + 15, &year, 4);
    return key;
}

Status AddProductHistory(Table& history, const TagProductHistory& amounts, const char* code,
                         int32_t year, int period, int periodsInYear)
{
    return AddHistory<TagProductHistory>(
        history, code, year, period, periodsInYear,
        [&](TagProductHistory& r, int b) { AddProductAmounts(r, amounts, b); });
}

Status AddServiceHistory(Table& history, const TagServiceHistory& amounts, const char* code,
                         int32_t year, int period, int periodsInYear)
{
    return AddHistory<TagServiceHistory>(
        history, code, year, period, periodsInYear,
        [&](TagServiceHistory& r, int b) { AddServiceAmounts(r, amounts, b); });
}

// Works like AddProductHistory but leaves the write to the caller, who inserts or updates
// according to found.
Status AddedProductHistory(Table& history, const TagProductHistory& amounts, const char* code,
                           int32_t year, int period, int periodsInYear, TagProductHistory& record,
                           bool& found)
{
    return AddedHistory(
        history, code, year, period, periodsInYear,
        [&](TagProductHistory& r, int b) { AddProductAmounts(r, amounts, b); }, record, found);
}

Status AddedServiceHistory(Table& history, const TagServiceHistory& amounts, const char* code,
                           int32_t year, int period, int periodsInYear, TagServiceHistory& record,
                           bool& found)
{
    return AddedHistory(
        history, code, year, period, periodsInYear,
        [&](TagServiceHistory& r, int b) { AddServiceAmounts(r, amounts, b); }, record, found);
}

}  // namespace bwps::items

BWPS_EXPORT int WriteProductActivities(Table& activityFile, Table& generalFile,
                                       const TagProduct* const* products,
                                       TagProductActivity* activities, int count)
{
    // With activity off or nothing to write, this answers 0 without touching either file;
    // otherwise any failure is reported and its status returned.
    if (activities == nullptr || count <= 0 || !ActivityOn())
        return 0;
    Table file;
    Status s = file.Borrow(FileNo::ProductActivity, activityFile);
    Table general;
    if (s.Ok())
        s = general.Borrow(GeneralFile(), generalFile);
    if (s.Ok())
        s = bwps::items::WriteActivities(file, general, products, activities, count);
    s.Report();
    return s.status;
}

extern "C" {

// ---- Activity ----------------------------------------------------------------

BWPS_EXPORT int NextActivityNumber(uint16_t generalHandle, int take, char* numberOut)
{
    // A nonzero take reserves the number; numberOut gets 11 bytes, only on success. The answer is
    // 1 or 0.
    char number[11] = {};
    Status s = NextActivity(generalHandle, take != 0, number);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    if (numberOut != nullptr)
        std::memcpy(numberOut, number, 11);
    return 1;
}

BWPS_EXPORT int WriteProductActivity(uint16_t activityHandle, const TagProduct* product,
                                     const void* service196, TagProductActivity* activity)
{
    // When activity is off, or both amounts are zero, this answers 0 with nothing written.
    if (activity == nullptr || !ActivityOn())
        return 0;
    double quantity = activity->Quantity, value = activity->Value;
    if (FxIsZeroAmount(&quantity) && FxIsZeroAmount(&value))
        return 0;
    Table file;
    Status s = file.Borrow(FileNo::ProductActivity, activityHandle);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    // A record that cannot be numbered is not written.
    s = NextActivity(0, true, activity->Number);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    // A product supplies the account, master code and warehouse; without one, a service record
    // supplies only the account code.
    if (product != nullptr) {
        std::memcpy(activity->AccountCode, product->AccountCode, 6);
        std::memcpy(activity->MasterCode, product->MasterCode, 11);
        std::memcpy(activity->Warehouse, product->Warehouse, 11);
    } else if (service196 != nullptr) {
        std::memcpy(activity->AccountCode,
                    static_cast<const char*>(service196) + kServiceTextOffset, 6);
    }
    s = file.Insert(*activity);
    s.Report();
    return s.status;
}

// An empty or null code asks whether any activity exists at all; otherwise the first record at or
// after the code must carry it. Not found answers 0 without a report.
BWPS_EXPORT int HasProductActivity(const char* code, int handle)
{
    ActivityFrame frame(handle);
    if (!frame.Ok())
        return 0;
    KeyBuffer key;
    TagProductActivity a;
    const bool first = code == nullptr || FxIsEmpty(code);
    CodeKey(key, code);
    Status s = frame.table().Get(first ? B_GET_FIRST : B_GET_GE, key, a);
    if (!s.Ok()) {
        if (!s.NotFound())
            s.Report();
        return 0;
    }
    return first || SameCode(a.Code, code);
}

BWPS_EXPORT int DeleteProductActivity(const char* code, int handle)
{
    ActivityFrame frame(handle);
    if (!frame.Ok() || code == nullptr)
        return 0;
    StatusLines lines(446);
    bool deleted = false;
    // The search starts again from the code after each delete rather than stepping on from a
    // deleted record, and ends when nothing at or after the code carries it. The answer is 1 only
    // when at least one record was deleted.
    for (;;) {
        KeyBuffer key;
        CodeKey(key, code);
        TagProductActivity a;
        Status s = frame.table().Get(B_GET_GE, key, a);
        if (s.NotFound() || (s.Ok() && !SameCode(a.Code, code)))
            break;
        if (s.Ok()) {
            lines.Line(a.Number);
            s = frame.table().Delete();
        }
        if (!s.Ok()) {
            s.Report();
            return 0;
        }
        deleted = true;
    }
    return deleted ? 1 : 0;
}

// Puts first into MasterCode and second into Warehouse, 11 bytes each, on every activity of the
// code. A null text leaves its field alone; a text equal to the stored one, or both blank, counts
// as no change, so unchanged records are not rewritten.
BWPS_EXPORT int UpdateActivityTexts(const char* code, const char* first, const char* second,
                                    int handle)
{
    ActivityFrame frame(handle);
    if (!frame.Ok() || code == nullptr)
        return 0;
    StatusLines lines(506);
    KeyBuffer key;
    CodeKey(key, code);
    TagProductActivity a;
    Status s = frame.table().Get(B_GET_GE, key, a);
    auto replace = [](char* field, const char* text) {
        if (text == nullptr)
            return false;
        char stored[12] = {}, given[12] = {};
        std::memcpy(stored, field, 11);
        std::strncpy(given, text, 11);
        if ((FxIsEmpty(stored) && FxIsEmpty(given)) || std::memcmp(stored, given, 11) == 0)
            return false;
        std::memcpy(field, given, 11);
        return true;
    };
    while (s.Ok() && SameCode(a.Code, code)) {
        lines.Line(a.Number);
        const bool changed1 = replace(a.MasterCode, first);
        const bool changed2 = replace(a.Warehouse, second);
        if (changed1 || changed2) {
            s = frame.table().Update(a, &key);
            if (!s.Ok()) {
                s.Report();
                return 0;
            }
        }
        s = frame.table().Get(B_GET_NEXT, key, a);
    }
    if (!s.Ok() && !s.NotFound()) {
        s.Report();
        return 0;
    }
    return 1;
}

// A walk that ends with not-found answers 0; other failures are reported and answer their status
// when the failing operation was an open, else 1.
BWPS_EXPORT int ResetActivityBaseline(void)
{
    Status s = WalkProducts();
    if (s.NotFound())
        return 0;
    s.Report();
    return s.operation == bwps::kOpenOperation ? s.status : 1;
}

// Sets every baseline to the current amounts, then takes each activity record off its product, so
// a product holding 50 with activities of 10 and 5 ends with a baseline of 35. Answers 0 on a full
// walk and 1 on any failure.
BWPS_EXPORT int ScanProductActivity(void)
{
    if (ResetActivityBaseline() != 0)
        return 1;
    Table products, activity;
    Status s = products.Open(FileNo::Products);
    if (s.Ok())
        s = activity.Open(FileNo::ProductActivity);
    if (!s.Ok()) {
        s.Report();
        return 1;
    }
    StatusLines lines(445);
    KeyBuffer key;
    TagProductActivity a;
    int op = B_GET_FIRST;
    while ((s = activity.Get(op, key, a)).Ok()) {
        lines.Line(a.Number);
        s = SubtractActivityFromBaseline(products, a);
        if (!s.Ok())
            break;
        op = B_GET_NEXT;
    }
    if (s.NotFound())
        return 0;
    s.Report();
    return 1;
}

// ---- Item details -------------------------------------------------------------

BWPS_EXPORT int FindByCodeOnKey1(const char* code, uint16_t handle)
{
    // Reads any file by its key 1 into a 2048-byte buffer and answers 1 when the code exists; key
    // 0 is set afterwards, whatever key was current before.
    if (code == nullptr)
        return 0;
    Table t;
    t.Borrow(FileNo::None, handle);
    t.SetKey(1);
    uint8_t key[256] = {};
    std::strncpy(reinterpret_cast<char*>(key), code, 15);
    uint8_t buffer[2048];
    const int status = t.Get(B_GET_EQUAL, key, buffer, sizeof buffer).status;
    t.SetKey(0);
    return status == 0;
}

BWPS_EXPORT int HasItemDetails(uint16_t handle, const char* code)
{
    return AnyItemDetail(handle, code, [](const TagItemDetail&) { return true; });
}

BWPS_EXPORT int HasUnpostedItemDetail(uint16_t handle, const char* code)
{
    // Unposted means any status other than P.
    return AnyItemDetail(handle, code, [](const TagItemDetail& d) { return d.Status != 'P'; });
}

BWPS_EXPORT int ReadItemDetails(uint16_t handle, uint16_t messagesHandle, int* count,
                                const char* code, int postedOnly)
{
    // Counts the non-blank lines of an item's details. A detail with a message code counts the
    // three lines of that message record, or none when the record is missing; one without a
    // message code counts its own 41-byte text. With postedOnly, details not in status P are
    // skipped after the lookup. *count is set even when a read fails.
    int n = 0;
    Table t;
    Status s = t.Borrow(FileNo::ItemDetails, handle);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    Table messages;
    messages.Borrow(FileNo::MessageCodes, messagesHandle);
    KeyBuffer key;
    CodeKey(key, code);
    TagItemDetail d;
    for (s = t.Get(B_GET_GE, key, d); s.Ok() && SameCode(d.Code, code);
         s = t.Get(B_GET_NEXT, key, d)) {
        MessageCodeLines m;
        std::memset(&m, 0, sizeof m);
        char messageCode[7] = {};
        std::memcpy(messageCode, d.MessageCode, 6);
        if (!FxIsEmpty(messageCode)) {
            KeyBuffer mk;
            CodeKey(mk, messageCode, 6);
            if (!messages.Get(B_GET_EQUAL, mk, m).Ok())
                std::memset(&m, 0, sizeof m);
        } else {
            std::memcpy(m.Lines[0], d.Text, 41);
        }
        if (postedOnly && d.Status != 'P')
            continue;
        for (const auto& line : m.Lines)
            if (LineFilled(line))
                ++n;
    }
    if (count != nullptr)
        *count = n;
    if (!s.Ok() && !s.NotFound()) {
        bwps::Status{s.status, B_GET_EQUAL, FileNo::ItemDetails}.Report();
        return s.status;
    }
    return 0;
}

BWPS_EXPORT int DeleteItemDetails(uint16_t handle, const char* code)
{
    Table t;
    Status s = t.Borrow(FileNo::ItemDetails, handle);
    if (!s.Ok()) {
        s.Report();
        return s.status;
    }
    // Searches again from the code after each delete, until it reaches a record of another item or
    // a read fails.
    for (;;) {
        KeyBuffer key;
        CodeKey(key, code);
        TagItemDetail d;
        s = t.Get(B_GET_GE, key, d);
        if (!s.Ok() || !SameCode(d.Code, code))
            break;
        s = t.Delete();
        if (!s.Ok()) {
            s.Report();
            return s.status;
        }
    }
    // The walk ends at the first record of another item or at the end.
    return s.NotFound() || s.Ok() ? 0 : s.status;
}

// ---- Products and services ----------------------------------------------------

BWPS_EXPORT int ReadRecordLocked(const char* code, uint16_t productsHandle, uint16_t servicesHandle,
                                 void* record, int* file, int* status)
{
    // Reads with a no-wait lock; not found and end of file pass quietly, while other failures,
    // lock refusals among them, are reported.
    auto read = [&](uint16_t handle, FileNo f, int length) {
        uint8_t key[256] = {};
        std::strncpy(reinterpret_cast<char*>(key), code != nullptr ? code : "", 15);
        const int st = Table::Lent(f, handle)
                           .Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, record, length)
                           .status;
        if (st != 0 && st != B_KEY_NOT_FOUND && st != B_END_OF_FILE)
            bwps::Status{st, B_GET_EQUAL, f}.Report();
        return st;
    };
    // Products are tried first and services only when the code is not a product, so record must be
    // large enough for a product record. *file gets the file number of the hit, or -1.
    int st = read(productsHandle, FileNo::Products, sizeof(TagProduct));
    int f = bwps::No(FileNo::Products);
    if (st == B_KEY_NOT_FOUND || st == B_END_OF_FILE) {
        st = read(servicesHandle, FileNo::Services, kServiceLength);
        f = bwps::No(FileNo::Services);
    }
    if (status != nullptr)
        *status = st;
    if (file != nullptr)
        *file = st == 0 ? f : -1;
    return st == 0;
}

// YesNo[0] stays zero, which NormalizeProductYesNo turns into N; kind 3, status A, units EA and
// factors of 1 complete the defaults.
BWPS_EXPORT int InitProductRecord(void* record668)
{
    auto* p = static_cast<TagProduct*>(record668);
    std::memset(p, 0, sizeof *p);
    p->YesNo[1] = 'Y';
    p->YesNo[2] = 'Y';
    p->YesNo[3] = 'N';
    p->YesNo[PRODUCT_FLAG_SERIALS] = 'N';
    p->Kind = 3;
    // the code printed is the product's own ('Y'), and the flags left
    // unset are 'N', as every reader takes them and the product's layout
    // keeps them
    p->YesNo[PRODUCT_FLAG_ASSEMBLY] = 'N';
    p->AssemblyOnly = 'N';
    p->CodePrinted = 'Y';
    p->Status = 'A';  // active
    std::memcpy(p->Unit1, "EA", 2);
    std::memcpy(p->Unit2, "EA", 2);
    p->UnitFactor = 1;
    p->SecondUnitFactor = 1;
    return 0;
}

// Unlike InitProductRecord, this leaves Kind, Status and both units zero; the first five flags are
// N, Y, N, N, N.
BWPS_EXPORT int InitProductRecordDefaults(void* record668)
{
    auto* p = static_cast<TagProduct*>(record668);
    std::memset(p, 0, sizeof *p);
    std::memcpy(p->YesNo, "NYNNN", 5);
    p->AssemblyOnly = 'N';
    p->CodePrinted = 'Y';
    p->UnitFactor = 1;
    p->SecondUnitFactor = 1;
    return 0;
}

// N, n or zero become N; every other value becomes Y.
BWPS_EXPORT int NormalizeProductYesNo(void* record668)
{
    auto* p = static_cast<TagProduct*>(record668);
    for (char& flag : p->YesNo)
        flag = (flag == 'N' || flag == 'n' || flag == 0) ? 'N' : 'Y';
    return 0;
}

BWPS_EXPORT void ClearProductAmounts(void* record668)
{
    // Ten doubles from 290, then six runs of five from 370: one block.
    auto* first = static_cast<uint8_t*>(record668) + offsetof(TagProduct, Amounts);
    // 10 + 6 * 5 = 40 doubles in one block from Amounts; each is copied out, passed by address to
    // FxIsZeroAmount and copied back, with memcpy keeping the access independent of alignment.
    constexpr int kCount = 10 + 6 * 5;
    for (int i = 0; i < kCount; ++i) {
        double value;
        std::memcpy(&value, first + 8 * i, sizeof value);
        FxIsZeroAmount(&value);
        std::memcpy(first + 8 * i, &value, sizeof value);
    }
}

// A record read through the active-records reader: an inactive record is
// no record; errors other than "not found" are reported.
static int ReadActive(CDbTblActiveRecs& table, FileNo file, const char* code, void* record,
                      int length)
{
    // Both not found and an inactive record answer 0 without a report; on any failure the record
    // is cleared to length bytes.
    uint8_t key[256] = {};
    std::strncpy(reinterpret_cast<char*>(key), code != nullptr ? code : "", 15);
    const int status = table.Read(B_GET_EQUAL, key, record, static_cast<int16_t>(length));
    if (status == 0)
        return 1;
    std::memset(record, 0, static_cast<size_t>(length));
    if (status != B_KEY_NOT_FOUND && status != DB_INACTIVE_RECORD)
        bwps::Status{status, B_GET_EQUAL, file}.Report();
    return 0;
}

BWPS_EXPORT int ReadActiveProduct(uint16_t handle, const char* code, void* record668)
{
    CDbTblActiveProd products(handle);
    return ReadActive(products, FileNo::Products, code, record668, sizeof(TagProduct));
}

BWPS_EXPORT int ReadActiveService(uint16_t handle, const char* code, void* record196)
{
    CDbTblActiveServ services(handle);
    return ReadActive(services, FileNo::Services, code, record196, kServiceLength);
}

BWPS_EXPORT int UpdateProductRecord(uint16_t handle, const char* code, double amount)
{
    if (code == nullptr || FxIsEmpty(code)) {
        ShowMessage(bwps::msg::kNoItem, 1);
        return -1;
    }
    Table products;
    products.Borrow(FileNo::Products, handle);
    KeyBuffer key;
    CodeKey(key, code);
    TagProduct p;
    // The record is read under a waiting lock. Only kinds 1 and 3 get the amount added to their
    // second quantity, rounded to 0 decimals. Locks are released whether or not an update was
    // made, and the answer is the update's status, or the read's when nothing was updated.
    Status s = products.Get(B_GET_EQUAL + B_LOCK_MULTI_WAIT, key, p);
    if (!s.Ok()) {
        bwps::Status{s.status, B_GET_EQUAL, FileNo::Products}.Report();
        return s.status;
    }
    if (p.Kind == 1 || p.Kind == 3) {
        p.Amounts[PRODUCT_SECOND_QUANTITY] =
            FxRound(p.Amounts[PRODUCT_SECOND_QUANTITY] + amount, 0);
        s = products.Update(p, &key);
        s.Report();
    }
    Status unlocked = products.UnlockAll();
    if (!unlocked.Ok())
        bwps::Status{unlocked.status, -2, FileNo::Products}.Report();
    return s.status;
}

// ---- History --------------------------------------------------------------------

BWPS_EXPORT int ReadProductHistory(uint16_t handle, const void* key19, TagProductHistory* out)
{
    // Answers 1 when found; on any failure *out is cleared.
    return ReadHistory(handle, FileNo::ProductHistory, key19, out);
}

BWPS_EXPORT int AddProductHistory(uint16_t handle, const TagProductHistory* amounts,
                                  const char* code, int32_t year, int period, int periodsInYear)
{
    // A null amounts answers 0 without touching the file.
    if (amounts == nullptr)
        return 0;
    return AddHistory<TagProductHistory>(
        handle, FileNo::ProductHistory, code, year, period, periodsInYear,
        [&](TagProductHistory& r, int b) { AddProductAmounts(r, *amounts, b); });
}

BWPS_EXPORT int ReadServiceHistory(uint16_t handle, const void* key19, TagServiceHistory* out)
{
    return ReadHistory(handle, FileNo::ServiceHistory, key19, out);
}

BWPS_EXPORT int AddServiceHistory(uint16_t handle, const TagServiceHistory* amounts,
                                  const char* code, int32_t year, int period, int periodsInYear)
{
    if (amounts == nullptr)
        return 0;
    return AddHistory<TagServiceHistory>(
        handle, FileNo::ServiceHistory, code, year, period, periodsInYear,
        [&](TagServiceHistory& r, int b) { AddServiceAmounts(r, *amounts, b); });
}

BWPS_EXPORT int WarnProductRecordVersion(void)
{
    static const char* const kLines[] = {
        "WARNING: Your Product Record does not show the correct settings   ",
        "         for Version 8.0 of Bramlow Point of Sale. This may cause ",
        "         problems with your Product Activity Detail Report. To ",
        "         correct the problem, Go to File/Utilities and run recover",
        "         on the Products file. ",
        "         We recomend that you do that before you continue with this",
        "         function. ",
    };
    FxWindow window;
    std::memset(&window, 0, sizeof window);
    // When the window cannot be made, this answers 0 without waiting for a key.
    if (FxWindowCreate(&window, 10, 5, 20, 75, 1, 6, 0, nullptr) != 0)
        return 0;
    int row = 1;
    for (const char* line : kLines)
        FxWindowText(&window, row++, 2, 0, line, 0);
    FxWindowText(&window, 9, 2, -2, "                     PRESS ANY KEY TO CONTINUE", 0);
    int32_t key = 0;
    // Waits for one key; only F10 answers 1.
    FxKeyRead(&key, 1, 0);
    FxWindowClose(&window, 1);
    return key == FX_KEY_F10;
}

}  // extern "C"

BWPS_ORDINAL(418, ReadActiveProduct);
BWPS_ORDINAL(419, ReadActiveService);
BWPS_ORDINAL(420, UpdateProductRecord);
BWPS_ORDINAL(421, InitProductRecord);
BWPS_ORDINAL(422, ReadProductHistory);
BWPS_ORDINAL(423, AddProductHistory);
BWPS_ORDINAL(424, ReadServiceHistory);
BWPS_ORDINAL(425, AddServiceHistory);
BWPS_ORDINAL(426, ResetActivityBaseline);
BWPS_ORDINAL(427, WriteProductActivity);
BWPS_ORDINAL(428, HasProductActivity);
BWPS_ORDINAL(429, DeleteProductActivity);
BWPS_ORDINAL(430, NextActivityNumber);
BWPS_ORDINAL(431, ScanProductActivity);
BWPS_ORDINAL(432, WarnProductRecordVersion);
BWPS_ORDINAL(433, FindByCodeOnKey1);
BWPS_ORDINAL(434, HasItemDetails);
BWPS_ORDINAL(435, ReadItemDetails);
BWPS_ORDINAL(436, DeleteItemDetails);
BWPS_ORDINAL(437, ClearProductAmounts);
BWPS_ORDINAL(438, HasUnpostedItemDetail);
