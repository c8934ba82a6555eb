// Chart-of-accounts services over open-invoice details: reading a detail
// by its identifier and marking it posted, with its header kept in step.
// The detail's update and its header's are written together: a header
// that cannot follow leaves the detail as it was.

#include <cstring>

#include "bwps/accounts.h"
#include "bwps/open_invoices.h"
#include "bwps/ordinals.h"
#include "bwps/table.h"
#include "posting/posting_internal.h"

using namespace bwps;
using namespace bwps::posting;

namespace {

// Zeroes the whole block before labelling it, so no key or status from an earlier call remains.
void StartBlock(TagPostingStatus& block, int fileNumber, int operation)
{
    std::memset(&block, 0, sizeof block);
    block.FileNumber = fileNumber;
    block.Operation = operation;
}

// Stores the status and returns it, so every exit is a single return.
int Done(TagPostingStatus& block, int status)
{
    block.Status = status;
    return status;
}

}  // namespace

extern "C" {

// Reads one open-invoice detail by its 32-bit identifier through the handle's current key. When a
// header object is given, the detail's header must exist (read without a lock). With save set, the
// detail is also kept as the "before" image that UpdateDtlModification later reverses.
int ReadOpenInvoiceDetail(uint16_t handle, int fileNumber, int32_t key, TagOpenInvoice* record,
                          TagPostingStatus* block, BwOIHeader* header, int save)
{
    TagPostingStatus local;
    // Without a caller's block, a local one is filled instead, so the code below never tests for
    // null.
    TagPostingStatus& b = block != nullptr ? *block : local;
    StartBlock(b, fileNumber, B_GET_EQUAL);
    std::memcpy(b.Key, &key, sizeof key);
    if (record == nullptr || !BwOIHeader::IsDtlFileId(fileNumber))
        return Done(b, B_INVALID_OPERATION);
    Table details;
    details.Borrow(static_cast<FileNo>(fileNumber), handle);
    KeyBuffer buffer;
    buffer.Set(key);
    Status s = details.Get(B_GET_EQUAL, buffer, *record);
    if (!s.Ok())
        return Done(b, s.status);
    if (header != nullptr) {
        // GetResultError turns a clean status into B_KEY_NOT_FOUND, so a refused read never
        // returns 0.
        if (!header->HdrExists(*record, false))
            return Done(b, header->GetResultError());
        if (save && !header->SaveDtlBeforeModification(*record, false))
            return Done(b, header->GetResultError());
    }
    return Done(b, 0);
}

// Marks a detail posted (status 'P', precedence recomputed from its type) and carries the change
// into its header inside one batch. The caller's record changes only after the commit succeeds.
// With flag set, the before-image is read again from the file rather than taken from the caller's
// copy.
int MarkOpenInvoiceDetailPosted(uint16_t handle, int fileNumber, TagOpenInvoice* record,
                                TagPostingStatus* block, BwOIHeader* header, int save, int flag)
{
    TagPostingStatus local;
    TagPostingStatus& b = block != nullptr ? *block : local;
    StartBlock(b, fileNumber, B_UPDATE);
    if (record == nullptr || !BwOIHeader::IsDtlFileId(fileNumber))
        return Done(b, B_INVALID_OPERATION);
    bwps::text::Put(b.Key, sizeof b.Key,
                    FieldText(record->Invoice, sizeof record->Invoice).c_str());
    if (save && header != nullptr && !header->SaveDtlBeforeModification(*record, flag != 0))
        return Done(b, header->GetResultError());
    JoinedBatch batch;
    if (!batch.Ok())
        return Done(b, batch.Begun().status);
    // The update is made on a copy, so every failure leaves the caller's record as it came in.
    TagOpenInvoice updated = *record;
    updated.Precedence = BwOIHeader::GetPrecedence(fileNumber, updated.Type2);
    updated.Status = 'P';
    Table details;
    details.Borrow(static_cast<FileNo>(fileNumber), handle);
    Status s = details.Update(updated);
    if (!s.Ok())
        return Done(b, s.status);
    if (header != nullptr && !header->UpdateDtlModification(updated))
        return Done(b, header->GetResultError());  // the batch puts the detail back
    s = batch.Commit();
    if (!s.Ok())
        return Done(b, s.status);
    *record = updated;
    return Done(b, 0);
}

}  // extern "C"

BWPS_ORDINAL(100, ReadOpenInvoiceDetail);
BWPS_ORDINAL(101, MarkOpenInvoiceDetailPosted);
