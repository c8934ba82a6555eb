// Deleted-transaction markers: the lines of a two-file document are
// removed, then its header is written with the caller's operation (3 keeps
// it as a "DELETED" marker, 4 removes it, 2 inserts it as given).

#include <cstring>

#include "bwps/accounts.h"
#include "bwps/ordinals.h"
#include "bwps/records/assemblies.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// Byte length of an assembly header record. Every header read and write in this file passes this
// length.
constexpr int kAssemblyHeaderSize = 70;
// Byte length of an assembly detail line. It is used both as the read buffer size and as the
// length copied into the status key.
constexpr int kAssemblyLineSize = 72;
// Width of the document number that starts every header and detail record. The detail searches use
// it as their key, and the prefix test uses it to decide whether a line belongs to the document.
constexpr int kDocumentWidth = 11;

// Labels the status block with the file and operation about to run. Callers relabel before each
// step, so a failure leaves the block naming the step that failed. A null block is ignored, so
// every entry point accepts a call without one.
void Begin(TagPostingStatus* block, FileNo file, int operation)
{
    if (block == nullptr)
        return;
    block->FileNumber = No(file);
    block->Operation = operation;
}
// Copies the key into the block after zero-filling the field. A length longer than the field is
// cut to the field's size. A shorter one leaves the rest of the field zero, so no key from an
// earlier call shows through.
void SetKey(TagPostingStatus* block, const void* key, std::size_t length)
{
    if (block == nullptr)
        return;
    std::memset(block->Key, 0, sizeof block->Key);
    std::memcpy(block->Key, key, length < sizeof block->Key ? length : sizeof block->Key);
}
// Records the status in the block (when there is one) and hands it back unchanged, so every exit
// can be written as a single return.
int32_t Done(TagPostingStatus* block, int status)
{
    if (block != nullptr)
        block->Status = status;
    return status;
}
// Zeroes the whole block, so nothing from a previous call that used the same block survives into
// this one.
void Clear(TagPostingStatus* block)
{
    if (block != nullptr)
        std::memset(block, 0, sizeof *block);
}

// Compares the leading kDocumentWidth characters. Callers pass the start of a detail line as the
// first argument, so this tests whether the line belongs to the document.
bool SameDocument(const char* a, const char* b)
{
    return text::Same(a, b, kDocumentWidth);
}
// A ledger line belongs to the transaction only when both the journal code and the transaction
// number match, each over its own field width.
bool SameTransaction(const char* journalA, const char* numberA, const char* journalB,
                     const char* numberB)
{
    return text::Same(journalA, journalB, LEDGER_JOURNAL_WIDTH) &&
           text::Same(numberA, numberB, LEDGER_NUMBER_WIDTH);
}

// Builds the ledger key in its record layout: journal code through JournalKey and number through
// text::Put, over a value-initialized key. Both the delete walk and the lookups search with this
// same key.
KeyBuffer LedgerKeyOf(const char* journal, const char* number)
{
    TagLedgerKey key{};
    JournalKey(key.JournalCode, journal);
    bwps::text::Put(key.TranNo, sizeof key.TranNo, number);
    KeyBuffer buffer;
    buffer.Set(key);
    return buffer;
}

}  // namespace

extern "C" {

// Deletes every assembly detail line of one document. It positions at the first line at or after
// the document number, then deletes and steps forward while lines still carry that number. A walk
// that stops on another document's line returns 0. Running off the file returns the end-of-file or
// not-found status, which the writer treats as a normal end.
int32_t ClearDeletedMarkers(uint16_t lines, const char* document, TagPostingStatus* block)
{
    Clear(block);
    Begin(block, FileNo::AssemblyDetail, B_GET_GE);
    // A null document is refused before any file access, so the caller's handle is left where it
    // was.
    if (document == nullptr)
        return Done(block, B_INVALID_OPERATION);
    Table table;
    table.Borrow(FileNo::AssemblyDetail, lines);
    KeyBuffer key;
    // Only the document number goes into the key. Because the search is at-or-after, the
    // document's first line is found whatever follows it in the key.
    std::memcpy(key.bytes, document, kDocumentWidth);
    unsigned char line[kAssemblyLineSize] = {};
    Status s = table.Get(B_GET_GE, key.bytes, line, kAssemblyLineSize);
    // The loop ends at the first line of another document, and that line stays in the file.
    while (s.Ok() && SameDocument(reinterpret_cast<char*>(line), document)) {
        s = table.Delete();
        if (!s.Ok()) {
            // The block is relabelled as a delete, so the caller can tell a failed delete from a
            // failed read.
            Begin(block, FileNo::AssemblyDetail, B_DELETE);
            break;
        }
        Begin(block, FileNo::AssemblyDetail, B_GET_NEXT);
        s = table.Get(B_GET_NEXT, key.bytes, line, kAssemblyLineSize);
    }
    // On any failure, including the normal end of file, the block's key receives the detail buffer
    // as it stands after the last read.
    if (!s.Ok())
        SetKey(block, line, kAssemblyLineSize);
    return Done(block, s.status);
}

// Rewrites a document's header after clearing its lines. With B_UPDATE, the header is kept as a
// deleted marker: its description is replaced and it is flagged 'Y'. Any other operation writes
// the caller's record as it is. These edits are made in the caller's buffer, so the caller sees
// the marked record.
int32_t WriteDeletedMarker(int16_t operation, uint16_t headers, uint16_t lines, void* header,
                           TagPostingStatus* block)
{
    if (header == nullptr)
        return Done(block, B_INVALID_OPERATION);
    char* record = static_cast<char*>(header);
    // The lines are removed first. If that walk fails, the header is never written.
    const int32_t walk = ClearDeletedMarkers(lines, record, block);
    // 0, not found and end of file all mean the walk found no more lines. For example, a document
    // whose last line was the final record in the file ends with end of file and still gets its
    // header written.
    if (walk != 0 && walk != B_KEY_NOT_FOUND && walk != B_END_OF_FILE)
        return walk;
    if (operation == B_UPDATE) {
        auto* marked = static_cast<TagAssemblyHeader*>(header);
        bwps::text::Put(marked->Description, sizeof marked->Description, LEDGER_DELETED_TEXT);
        marked->Deleted = 'Y';
    }
    // The block now refers to the header file, keyed by the document number that starts the
    // record.
    Begin(block, FileNo::AssemblyHeader, operation);
    SetKey(block, record, kDocumentWidth);
    Table table;
    table.Borrow(FileNo::AssemblyHeader, headers);
    return Done(block, table.Write(operation, record, kAssemblyHeaderSize).status);
}

// Exact read of an assembly header by document number. The caller's record must hold
// kAssemblyHeaderSize bytes.
int32_t FindDeletedMarker(uint16_t handle, const char* document, void* record,
                          TagPostingStatus* block)
{
    Clear(block);
    Begin(block, FileNo::AssemblyHeader, B_GET_EQUAL);
    if (document == nullptr || record == nullptr)
        return Done(block, B_INVALID_OPERATION);
    SetKey(block, document, kDocumentWidth);
    Table table;
    table.Borrow(FileNo::AssemblyHeader, handle);
    KeyBuffer key;
    std::memcpy(key.bytes, document, kDocumentWidth);
    return Done(block, table.Get(B_GET_EQUAL, key.bytes, record, kAssemblyHeaderSize).status);
}

// Reads the first detail line of a document. The caller's record must hold kAssemblyLineSize
// bytes.
int32_t FindNextDeletedMarker(uint16_t handle, const char* document, void* record,
                              TagPostingStatus* block)
{
    Clear(block);
    Begin(block, FileNo::AssemblyDetail, B_GET_GE);
    if (document == nullptr || record == nullptr)
        return Done(block, B_INVALID_OPERATION);
    Table table;
    table.Borrow(FileNo::AssemblyDetail, handle);
    KeyBuffer key;
    std::memcpy(key.bytes, document, kDocumentWidth);
    Status s = table.Get(B_GET_GE, key.bytes, record, kAssemblyLineSize);
    // An at-or-after read also succeeds on the next document's line. This test turns that case
    // into not found, though the record still holds that other line.
    if (s.Ok() && !SameDocument(static_cast<char*>(record), document))
        return Done(block, B_KEY_NOT_FOUND);
    return Done(block, s.status);
}

// The ledger counterpart of ClearDeletedMarkers: it deletes every ledger detail of one journal and
// transaction number, walking in key 0 order.
int32_t ClearDeletedMarkersByNumber(uint16_t lines, const char* journal, const char* number,
                                    TagPostingStatus* block)
{
    Clear(block);
    if (journal == nullptr || number == nullptr)
        return Done(block, B_INVALID_OPERATION);
    Table table;
    table.Borrow(FileNo::LedgerDetail, lines);
    // Key 0 is selected before the first read, so the at-or-after search and the following reads
    // run in the order the ledger key gives.
    table.SetKey(0);
    Begin(block, FileNo::LedgerDetail, B_GET_GE);
    KeyBuffer key = LedgerKeyOf(journal, number);
    SetKey(block, key.bytes, LEDGER_KEY_WIDTH);
    // The comparison fields are taken back out of the built key. Lines are therefore matched
    // against the formatted journal and number, not against the caller's raw strings.
    const TagLedgerKey wanted = key.As<TagLedgerKey>();
    TagLedgerDetail line{};
    Status s = table.Get(B_GET_GE, key, line);
    while (s.Ok() &&
           SameTransaction(line.JournalCode, line.TranNo, wanted.JournalCode, wanted.TranNo)) {
        s = table.Delete();
        if (!s.Ok()) {
            Begin(block, FileNo::LedgerDetail, B_DELETE);
            break;
        }
        Begin(block, FileNo::LedgerDetail, B_GET_NEXT);
        s = table.Get(B_GET_NEXT, key, line);
    }
    // On failure, the block's key receives the leading LEDGER_KEY_WIDTH bytes of the last detail
    // read.
    if (!s.Ok())
        SetKey(block, &line, LEDGER_KEY_WIDTH);
    return Done(block, s.status);
}

// The ledger counterpart of WriteDeletedMarker. With B_UPDATE the marker text goes into Reference
// and the record is flagged 'Y', again in the caller's buffer.
int32_t WriteDeletedGLMarker(int16_t operation, uint16_t headers, uint16_t lines,
                             TagGLHeader* header, TagPostingStatus* block)
{
    if (header == nullptr)
        return Done(block, B_INVALID_OPERATION);
    const int32_t walk =
        ClearDeletedMarkersByNumber(lines, header->JournalCode, header->TranNo, block);
    if (walk != 0 && walk != B_KEY_NOT_FOUND && walk != B_END_OF_FILE)
        return walk;
    if (operation == B_UPDATE) {
        bwps::text::Put(header->Reference, LEDGER_DELETED_TEXT);
        header->Deleted = 'Y';
    }
    Begin(block, FileNo::LedgerHeader, operation);
    // The block key is the leading LEDGER_KEY_WIDTH bytes of the header record.
    SetKey(block, header, LEDGER_KEY_WIDTH);
    Table table;
    table.Borrow(FileNo::LedgerHeader, headers);
    return Done(block, table.Write(operation, header, sizeof *header).status);
}

// Exact read of a ledger header by journal and number. The caller's record must hold a whole
// TagGLHeader.
int32_t FindDeletedMarkerByNumber(uint16_t handle, const char* journal, const char* number,
                                  void* record, TagPostingStatus* block)
{
    Clear(block);
    Begin(block, FileNo::LedgerHeader, B_GET_EQUAL);
    if (journal == nullptr || number == nullptr || record == nullptr)
        return Done(block, B_INVALID_OPERATION);
    KeyBuffer key = LedgerKeyOf(journal, number);
    SetKey(block, key.bytes, LEDGER_KEY_WIDTH);
    Table table;
    table.Borrow(FileNo::LedgerHeader, handle);
    return Done(block, table.Get(B_GET_EQUAL, key.bytes, record, sizeof(TagGLHeader)).status);
}

// Reads the first ledger detail of a transaction into the caller's record, which must hold a whole
// TagLedgerDetail.
int32_t FindNextDeletedMarkerByNumber(uint16_t handle, const char* journal, const char* number,
                                      void* record, TagPostingStatus* block)
{
    Clear(block);
    Begin(block, FileNo::LedgerDetail, B_GET_GE);
    if (journal == nullptr || number == nullptr || record == nullptr)
        return Done(block, B_INVALID_OPERATION);
    KeyBuffer key = LedgerKeyOf(journal, number);
    const TagLedgerKey wanted = key.As<TagLedgerKey>();
    Table table;
    table.Borrow(FileNo::LedgerDetail, handle);
    Status s = table.Get(B_GET_GE, key.bytes, record, sizeof(TagLedgerDetail));
    const auto* line = static_cast<const TagLedgerDetail*>(record);
    // As with assembly lines, a successful at-or-after read that lands on another transaction is
    // reported as not found.
    if (s.Ok() &&
        !SameTransaction(line->JournalCode, line->TranNo, wanted.JournalCode, wanted.TranNo))
        return Done(block, B_KEY_NOT_FOUND);
    return Done(block, s.status);
}

}  // extern "C"
