// Shared helpers of the posting sources: fixed-width texts, the views of
// the master records that the posting reads, and the small services of the
// session layer that the posting reaches through one place each.
#ifndef BWPS_POSTING_INTERNAL_H
#define BWPS_POSTING_INTERNAL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "bwps/fixed_text.h"
#include "bwps/records/accounts.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"

#include "bwps/records/masters.h"

namespace bwps::posting {

// ---- Fixed-width texts

using text::FieldText;
using text::Trim;
using text::TrimRight;

// An account number as key 0 of the chart holds it (the number up to its
// NUL, at most 64 bytes), in the form the chart keeps its numbers.
inline std::string AccountKey(const char* account)
{
    std::string key(ACCOUNT_NUMBER_WIDTH, '\0');
    text::StoredKey(FileNo::Accounts, key.data(), key.size(),
                    account != nullptr ? FieldText(account, 64) : std::string());
    return key;
}
// A journal code as key 0 of files 11, 12, 13 holds it, in the form the
// journal file keeps its codes.
inline void JournalKey(char (&out)[LEDGER_JOURNAL_WIDTH], const char* code)
{
    text::StoredKey(FileNo::Journals, out, sizeof out,
                    code != nullptr ? FieldText(code, 16) : std::string());
}
inline bool IsEmptyText(const char* text, std::size_t width)
{
    return Trim(FieldText(text, width)).empty();
}
// A tax code's or tender's record by its code: under the blank-padded key
// codes are kept by, else under the NUL-padded key earlier builds kept.
template <class R>
Status GetByCode(Table& table, const std::string& code, std::size_t width, R& record)
{
    Status s;
    for (char pad : {' ', '\0'}) {
        KeyBuffer key;
        bwps::text::Put(reinterpret_cast<char*>(key.bytes), width, TrimRight(code).c_str(), pad);
        s = table.Get(B_GET_EQUAL, key, record);
        if (!s.Is(B_KEY_NOT_FOUND))
            break;
    }
    return s;
}
// 'Y', 'y' or the byte 1.
inline bool IsYes(char c)
{
    return c == 'Y' || c == 'y' || c == 1;
}

// ---- Master records read by the posting
using ::BillingCodeRecord;
using ::CustomerRecord;
using ::LayawayRecord;
using ::ProductRecord;
using ::ServiceRecord;
using ::TaxRecord;
using ::TenderRecord;

// Get direct (23): the record at a position, made current. The position
// goes in the first 4 bytes of the record buffer.
template <class R>
Status ReadDirect(Table& table, uint32_t position, R& record)
{
    static_assert(sizeof(R) >= 4);
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, &position, 4);
    KeyBuffer key;
    return table.Get(B_GET_DIRECT, key.bytes, &record, static_cast<int>(sizeof record));
}

// ---- Error windows named by texts

// A numbered message in its error window (ShowErrorMessageWindow) with the
// window's key list, the texts as its values (at most four); log flag 1
// also writes it to the message log. 2 when the user chose Continue, else 1.
int PostingErrorWindow(int message, int keyList, int buttons, int logFlags,
                       std::initializer_list<std::string> values);
// The database error window for a status (buttons 1 Continue, 2 Cancel,
// 4 help). 2 for Continue, else 1.
int PostingDatabaseErrorWindow(int buttons, int logFlags, int status, int operation,
                               int fileNumber);

// Clears the module-wide state of the posting sources (tests).
void ResetPostingState();
// Forgets the count of sales snapshots read.
void ResetSaleSnapshots();

// ---- Files opened by hand (the register and ledger classes keep handles)

// A handle that holds no open file: 0 or 0xFFFF.
inline bool IsOpenHandle(uint16_t handle)
{
    return handle != 0 && handle != 0xFFFF;
}
// Closes a handle opened by hand (an open one only) and marks it closed
// (0xFFFF); a close is not reported, so the table needs no file number.
inline void CloseHandle(uint16_t& handle)
{
    if (IsOpenHandle(handle)) {
        Table table;
        table.Adopt(FileNo::None, handle);
    }
    handle = 0xFFFF;
}
// Opens a file by number into a closed handle (an open one is kept): a
// failed open is tried once more.
Status OpenWithRetry(FileNo file, uint16_t& handle, int mode = 0);
// The format's "%s" replaced by the values in turn and "%%" by "%"; any
// other conversion is copied as it stands, so a format never reads more
// than it is given.
std::string FormatTexts(const char* format, std::initializer_list<std::string> values);
// Reads the stored "0sysinterface  " record (size bytes) through the
// general file opened on `general`, with the lock given; a failure is
// reported.
bool ReadStoredSysInterface(Table& general, void* record, std::size_t size, int lockBias = 0);
// Sets one Y/N flag of the stored "0sysinterface  " record (read locked,
// updated, errors reported) and of the session's copy; `record` receives
// the record as written.
bool WriteInterfaceFlag(std::size_t offset, bool on, unsigned char* record, std::size_t size);

}  // namespace bwps::posting

namespace bwps::posting {
using bwps::JoinedBatch;
}  // namespace bwps::posting
#endif
