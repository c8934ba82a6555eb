// The serial-number services: units (BPOSSNUM.DB) and their movements
// (BPOSSNDT.DB) kept consistent. A movement 'A' puts its unit in stock,
// 'R' takes it out; undoing a movement does the opposite, and a unit's
// date is that of its latest movement. Writes that touch both files run in
// one record-manager transaction (joining the caller's when one is open).
#include <cstddef>
#include <cstring>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/sales.h"
#include "bwps/screen_utils.h"
#include "bwps/serials.h"
#include "bwps/table.h"

namespace bwps {
namespace {

// Keeps serial units and their movements in step through exported C entry points that share a few
// internal helpers. AddSerialMovement inserts a movement, draws a document link number when none
// is given, and writes the unit's date and availability. DeleteSerialMovement,
// DeleteSerialMovementsOfDocument and UndoSerialMovement go through Undo, which reverses
// availability, recomputes the date from the remaining movements and can drop a unit left with no
// movements. Most entry points borrow the caller's open handles, so helpers that switch the key of
// the movements file put it back with KeptKey. A unit is matched by the leading kUnitKeySize bytes
// of its record, 36 by the static_assert on DateKey.
constexpr size_t kUnitKeySize = offsetof(TagSerialNumber, Available);  // code and serial

#pragma pack(push, 1)
// Search value for the date key: the 36 unit bytes followed by the date, packed with no gap; the
// static_assert fails the build if the unit part changes size.
struct DateKey {
    char unit[kUnitKeySize];
    int32_t date;
};
#pragma pack(pop)
static_assert(sizeof(DateKey) == 40, "code, serial and date");

void UnitKey(KeyBuffer& key, const char* codeAndSerial)
{
    // Cleared first so nothing from an earlier search remains past the unit bytes.
    key.Clear();
    std::memcpy(key.bytes, codeAndSerial, kUnitKeySize);
}

bool SameUnit(const void* a, const void* b)
{
    // Compares only code and serial, so two movements of one unit match whatever their dates or
    // links; this is how a key search tells it has run into the next unit.
    return std::memcmp(a, b, kUnitKeySize) == 0;
}

Status Reported(Status st)
{
    // Reports and hands back the same status so a caller can report and return in one expression.
    st.Report();
    return st;
}

// The key of a handle, put back when the scope ends.
class KeptKey {
public:
    // Records the key number the handle is on when constructed; the destructor sets it back, so a
    // helper can switch to the date, unit or link key without changing the path the caller reads
    // by.
    explicit KeptKey(Table& table) : table_(table), key_(table.Key()) {}
    ~KeptKey() { table_.SetKey(key_); }
    KeptKey(const KeptKey&) = delete;
    KeptKey& operator=(const KeptKey&) = delete;

private:
    Table& table_;
    int key_;
};

// The unit's latest movement date but the one undone: the movement found
// just before (code, serial, date + 1) on key 2. The search date is one
// more as an integer, so a date ending in 0xFF carries over instead of
// wrapping back to a smaller key.
Status LatestRemainingDate(Table& movements, const TagSerialMovement& undone, int32_t& date)
{
    KeptKey kept(movements);
    movements.SetKey(SERIAL_KEY_DATE);
    DateKey k{};
    std::memcpy(k.unit, undone.Code, kUnitKeySize);
    k.date = undone.Date + 1;
    KeyBuffer key;
    key.Set(k);
    TagSerialMovement found{};
    // Example: undoing a movement dated 100 searches for (unit, 101); GET_GE lands on the first
    // key at or past it, and stepping back gives the last key at or below (unit, 100), which may
    // be another movement of the same unit on date 100.
    Status st = movements.Get(B_GET_GE, key, found);
    // Found: step back from it; end of file: nothing lies past the search key, so the file's last
    // record is the one just before it.
    if (st.Ok())
        st = movements.Get(B_GET_PREVIOUS, key, found);
    else if (st.Is(B_END_OF_FILE))
        st = movements.Get(B_GET_LAST, key, found);
    // Only a movement of the same unit counts; a neighbour belonging to another unit, or no record
    // before the search key, leaves date 0.
    if (st.Ok() && SameUnit(found.Code, undone.Code)) {
        date = found.Date;
        return {};
    }
    date = 0;
    // End of file only means no movement remains; any other failure is reported, with date already
    // 0.
    if (!st.Ok() && !st.Is(B_END_OF_FILE))
        return Reported(st);
    return {};
}

// Undo, with the unit's own write failures returned as well.
Status Undo(Table& units, Table& movements, bool deleteEmptyUnit, TagSerialNumber& unit,
            const TagSerialMovement& movement)
{
    // A movement with no effect changed nothing, so there is nothing to undo and the unit is not
    // even read.
    if (movement.Effect == '\0')
        return {};
    KeyBuffer key;
    UnitKey(key, movement.Code);
    Status st = units.Get(B_GET_EQUAL, key, unit);
    // A missing unit comes back unreported, so callers that may find it already gone can accept
    // it.
    if (st.NotFound())
        return st;
    if (!st.Ok())
        return Reported(st);
    // The units handle stays on the record GET_EQUAL read, because SerialHasMovements and
    // LatestRemainingDate only move the movements handle; Delete and Update below act on that
    // current record. Remaining movements are counted, so the undone movement must already be
    // deleted for its unit to count as empty.
    if (deleteEmptyUnit && !SerialHasMovements(movements.Handle(), movement.Code)) {
        st = units.Delete();
        if (!st.Ok())
            return Reported({st.status, B_DELETE, FileNo::SerialNumbers});
        return st;
    }
    // Availability flips against the effect: undoing a removal 'R' returns the unit to stock,
    // undoing an addition 'A' takes it out; a unit not in the state the movement left it in stays
    // as it is.
    if (unit.Available == 'N' && movement.Effect == 'R')
        unit.Available = 'Y';
    if (unit.Available == 'Y' && movement.Effect == 'A')
        unit.Available = 'N';
    // Only when the undone movement gave the unit its date is the date recomputed, from the latest
    // movement still on file, or 0 when there is none.
    if (movement.Date == unit.Date) {
        int32_t date = 0;
        LatestRemainingDate(movements, movement, date);
        unit.Date = date;
    }
    st = units.Update(unit);
    if (!st.Ok())
        return Reported({st.status, B_UPDATE, FileNo::SerialNumbers});
    return st;
}

}  // namespace
}  // namespace bwps

using bwps::FileNo;
using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

extern "C" int MergeSerialAvailability(TagSerialNumber* unit, const TagSerialMovement* movement)
{
    // Applies a movement forward, the mirror of Undo: 'R' takes an in-stock unit out, 'A' puts an
    // out unit back in, and the date only moves later. Null pointers or an empty effect change
    // nothing; 0 is returned in every case.
    if (unit == nullptr || movement == nullptr || movement->Effect == '\0')
        return 0;
    if (unit->Available == 'Y' && movement->Effect == 'R')
        unit->Available = 'N';
    if (unit->Available == 'N' && movement->Effect == 'A')
        unit->Available = 'Y';
    if (movement->Date > unit->Date)
        unit->Date = movement->Date;
    return 0;
}

extern "C" int SerialHasMovements(uint16_t movementsHandle, const char* unitKey)
{
    Table movements;
    movements.Borrow(FileNo::SerialDetail, movementsHandle);
    uint32_t position = 0;
    // positioned is false when the handle has no current record; then nothing is read back
    // afterwards.
    const bool positioned = movements.Position(position).Ok();
    int answer = 0;
    {
        bwps::KeptKey kept(movements);
        movements.SetKey(SERIAL_KEY_UNIT);
        KeyBuffer key;
        bwps::UnitKey(key, unitKey);
        TagSerialMovement found{};
        const Status st = movements.Get(B_GET_EQUAL, key, found);
        // Not found answers 0 quietly; any other failure is reported and answers 0 too.
        if (st.Ok() && bwps::SameUnit(found.Code, unitKey))
            answer = 1;
        else if (!st.Ok() && !st.NotFound())
            st.Report();
    }
    // The key number is restored first, when the block above ends, and then the saved record is
    // read back by position, making it current again for the caller.
    if (positioned) {
        KeyBuffer key;
        TagSerialMovement back{};
        movements.Direct(position, key, back);
    }
    return answer;
}

extern "C" int UndoSerialMovement(uint16_t unitsHandle, uint16_t movementsHandle,
                                  int deleteEmptyUnit, TagSerialNumber* unit,
                                  TagSerialMovement* movement)
{
    // Null pointers give B_INVALID_OPERATION; otherwise Undo's status is returned, including an
    // unreported not-found for a missing unit.
    if (unit == nullptr || movement == nullptr)
        return B_INVALID_OPERATION;
    Table units, movements;
    units.Borrow(FileNo::SerialNumbers, unitsHandle);
    movements.Borrow(FileNo::SerialDetail, movementsHandle);
    return bwps::Undo(units, movements, deleteEmptyUnit != 0, *unit, *movement).status;
}

extern "C" int DeleteSerialMovement(uint16_t unitsHandle, uint16_t movementsHandle,
                                    int deleteEmptyUnit, TagSerialNumber* unit,
                                    TagSerialMovement* movement)
{
    if (unit == nullptr || movement == nullptr)
        return B_INVALID_OPERATION;
    Table units, movements;
    units.Borrow(FileNo::SerialNumbers, unitsHandle);
    movements.Borrow(FileNo::SerialDetail, movementsHandle);
    // Deletes the record current on the movements handle, so the caller must have read that
    // movement first; *movement supplies its unit, effect and date for Undo. Deleting before
    // undoing keeps it out of the empty-unit check and the date recomputation.
    const Status st = movements.Delete();
    if (!st.Ok()) {
        Status{st.status, B_DELETE, FileNo::SerialDetail}.Report();
        return st.status;
    }
    // Undo reports its own failures other than a missing unit, but none of them change the result:
    // once the movement is gone the call answers 0.
    bwps::Undo(units, movements, deleteEmptyUnit != 0, *unit, *movement);
    return 0;
}

extern "C" int DeleteSerialNumber(uint16_t unitsHandle, uint16_t movementsHandle,
                                  TagSerialNumber* unit, TagSerialMovement* work,
                                  SerialDeleteResult* result, int ask)
{
    if (unit == nullptr || work == nullptr)
        return B_INVALID_OPERATION;
    SerialDeleteResult scratch{};
    // A null result is still filled, in a local copy, so the code below writes without checking.
    SerialDeleteResult& r = result != nullptr ? *result : scratch;
    if (ask) {
        int choice = 1;
        // choice starts at 1 and only an answer leaving it 1 goes on; anything else returns
        // SERIAL_DELETE_DECLINED before any file is touched.
        AskMessage(bwps::msg::kDeleteSerialNumber, MESSAGE_DEFAULT_CONTEXT, &choice,
                   MESSAGE_BUTTONS_YES_NO, LibraryColorSets() + 5 * COLOR_SET_SIZE, -1, -1, 0, 0,
                   0);
        if (choice != 1)
            return SERIAL_DELETE_DECLINED;
    }
    Table units, movements;
    units.Borrow(FileNo::SerialNumbers, unitsHandle);
    movements.Borrow(FileNo::SerialDetail, movementsHandle);
    bwps::JoinedBatch batch;
    // When the batch cannot begin, its begin status is returned and nothing is deleted.
    if (!batch.Ok())
        return batch.Begun().status;
    // The unit's code is taken from this copy for every later key and result field.
    const TagSerialNumber kept = *unit;

    // Only the fields before Unset are zeroed; Key, File and Operation then name the step being
    // tried, so after a failure r shows which file and operation it was.
    std::memset(&r, 0, offsetof(SerialDeleteResult, Unset));
    std::memcpy(r.Key, kept.Code, bwps::kUnitKeySize);
    r.File = bwps::No(FileNo::SerialDetail);
    r.Operation = B_GET_GE;
    Status st;
    {
        bwps::KeptKey keptKey(movements);
        movements.SetKey(SERIAL_KEY_UNIT);
        KeyBuffer key;
        bwps::UnitKey(key, kept.Code);
        st = movements.Get(B_GET_GE, key, *work);
        // Each movement of the unit is deleted in key order, GET_GE finding the first and GET_NEXT
        // the following ones; the loop ends at the first record of another unit or at the first
        // failure, and Operation tells whether a delete or a read failed.
        while (st.Ok() && bwps::SameUnit(work->Code, kept.Code)) {
            st = movements.Delete();
            if (!st.Ok()) {
                r.Operation = B_DELETE;
                break;
            }
            st = movements.Get(B_GET_NEXT, key, *work);
            if (!st.Ok())
                r.Operation = B_GET_NEXT;
        }
    }
    r.Status = st.status;
    // A failure other than not-found ends here with r.Key on the last movement read; the batch is
    // returned without a commit.
    if (!st.Ok() && !st.NotFound()) {
        std::memcpy(r.Key, work->Code, bwps::kUnitKeySize);
        return st.status;
    }
    // the unit: read again by its key, so that it is the current record
    std::memset(&r, 0, offsetof(SerialDeleteResult, Unset));
    std::memcpy(r.Key, kept.Code, bwps::kUnitKeySize);
    // Result fields are set again for the unit phase, so a failure from here on is charged to the
    // units file.
    r.File = bwps::No(FileNo::SerialNumbers);
    r.Operation = B_DELETE;
    KeyBuffer key;
    bwps::UnitKey(key, kept.Code);
    TagSerialNumber current{};
    st = units.Get(B_GET_EQUAL, key, current);
    // A failed read marks GET_EQUAL as the failed operation; otherwise Operation stays B_DELETE.
    if (st.Ok())
        st = units.Delete();
    else
        r.Operation = B_GET_EQUAL;
    if (st.Ok())
        st = batch.Commit();
    r.Status = st.status;
    return st.status;
}

extern "C" int DeleteSerialMovementsOfDocument(uint32_t* link)
{
    // No pointer, or link 0, means the document has no movements: 0 is returned and nothing is
    // opened.
    if (link == nullptr || *link == 0)
        return 0;
    bwps::JoinedBatch batch;
    if (!batch.Ok())
        return bwps::Reported({batch.Begun().status, B_BEGIN_TRAN, FileNo::SerialDetail}).status;
    Table units, movements;
    // Unlike the other entry points, this one opens its own handles, inside the batch just joined.
    Status st = units.Open(FileNo::SerialNumbers);
    if (st.Ok())
        st = movements.Open(FileNo::SerialDetail);
    if (!st.Ok())
        return bwps::Reported(st).status;
    const uint32_t number = *link;
    {
        bwps::KeptKey kept(movements);
        movements.SetKey(SERIAL_KEY_LINK);
        KeyBuffer key;
        key.Set(number);
        TagSerialMovement movement{};
        st = movements.Get(B_GET_EQUAL, key, movement);
        while (st.Ok() && movement.Link == number) {
            const Status del = movements.Delete();
            if (!del.Ok())
                return bwps::Reported({del.status, B_DELETE, FileNo::SerialDetail}).status;
            TagSerialNumber unit{};
            // deleteEmptyUnit is true here, so a unit whose last movement this was is deleted as
            // well; a unit already missing is passed over.
            const Status undone = bwps::Undo(units, movements, true, unit, movement);
            if (!undone.Ok() && !undone.NotFound())
                return undone.status;
            // The search restarts from the link each time: the current record was just deleted and
            // Undo can move the movements handle, so GET_EQUAL finds the next remaining movement
            // of the document. Each pass deletes one, so the loop ends.
            key.Set(number);
            st = movements.Get(B_GET_EQUAL, key, movement);
        }
    }
    if (!st.Ok() && !st.NotFound())
        return bwps::Reported({st.status, B_GET_EQUAL, FileNo::SerialDetail}).status;
    // Only after a committed batch is *link set to 0, telling the caller the document has no
    // movements left; every earlier return leaves it as it was.
    st = batch.Commit();
    if (!st.Ok())
        return bwps::Reported(st).status;
    *link = 0;
    return 0;
}

extern "C" int AddSerialMovement(uint16_t movementsHandle, uint16_t unitsHandle,
                                 TagSerialMovement* movement, void* document)
{
    if (movement == nullptr)
        return 0;
    Table units, movements;
    units.Borrow(FileNo::SerialNumbers, unitsHandle);
    movements.Borrow(FileNo::SerialDetail, movementsHandle);
    bwps::JoinedBatch batch;
    if (!batch.Ok()) {
        bwps::Reported({batch.Begun().status, B_BEGIN_TRAN, FileNo::SerialDetail});
        return 0;
    }
    // document is read as the bytes of a TagSalesDetail, with the int32 link at the offset of
    // SerialLink.
    constexpr size_t kLinkAt = offsetof(TagSalesDetail, SerialLink);
    int32_t documentLink = 0;
    if (document != nullptr)
        std::memcpy(&documentLink, static_cast<const char*>(document) + kLinkAt,
                    sizeof documentLink);
    // A link below 1, or no document, means a new number must be drawn, and the movement goes in
    // with link 0 until then. Example: a document link of 17 gives the movement link 17 and no
    // draw.
    const bool draw = document == nullptr || documentLink < 1;
    movement->Link = draw ? 0 : static_cast<uint32_t>(documentLink);

    // The movement is written first: from that write on the file is this
    // transaction's, so another station drawing a number waits for the
    // commit and then sees this one.
    Status st = movements.Insert(*movement);
    if (!st.Ok()) {
        bwps::Reported({st.status, B_INSERT, FileNo::SerialDetail});
        return 0;
    }
    if (draw) {
        // The position of the inserted record is taken before the key switch, so it can be read
        // again after GET_LAST moves the handle.
        uint32_t position = 0;
        st = movements.Position(position);
        TagSerialMovement last{};
        if (st.Ok()) {
            bwps::KeptKey kept(movements);
            movements.SetKey(SERIAL_KEY_LINK);
            KeyBuffer key;
            st = movements.Get(B_GET_LAST, key, last);
        }
        if (!st.Ok()) {
            bwps::Reported({st.status, B_GET_LAST, FileNo::SerialDetail});
            return 0;
        }
        // GET_LAST on the link key gives the highest link on file; the new record carries 0, so it
        // never hides a higher one. Example: highest link 41 gives 42; a file holding only this
        // movement gives 1.
        movement->Link = last.Link + 1;
        KeyBuffer key;
        TagSerialMovement written{};
        // The inserted record is made current again by position, then rewritten with its drawn
        // link.
        st = movements.Direct(position, key, written);
        if (st.Ok())
            st = movements.Update(*movement);
        if (!st.Ok()) {
            bwps::Reported(st);
            return 0;
        }
    }

    KeyBuffer key;
    bwps::UnitKey(key, movement->Code);
    TagSerialNumber unit{};
    st = units.Get(B_GET_EQUAL, key, unit);
    // Only key-not-found creates a unit; any other failure is reported and 0 returned.
    const bool fresh = st.Is(B_KEY_NOT_FOUND);
    if (!st.Ok() && !fresh) {
        bwps::Reported(st);
        return 0;
    }
    if (fresh) {
        unit = TagSerialNumber{};
        std::memcpy(unit.Code, movement->Code, bwps::kUnitKeySize);
    }
    // The unit takes this movement's date and effect outright: 'A' means in stock, every other
    // effect means out.
    unit.Date = movement->Date;
    unit.Available = movement->Effect == 'A' ? 'Y' : 'N';
    st = fresh ? units.Insert(unit) : units.Update(unit);
    if (!st.Ok()) {
        bwps::Reported(st);
        return 0;
    }
    st = batch.Commit();
    if (!st.Ok()) {
        bwps::Reported(st);
        return 0;
    }
    // The drawn link is written into the document only after the commit, so later movements of the
    // same document find a link of 1 or more and reuse it.
    if (draw && document != nullptr) {
        const int32_t drawn = static_cast<int32_t>(movement->Link);
        std::memcpy(static_cast<char*>(document) + kLinkAt, &drawn, sizeof drawn);
    }
    // 1 only when everything was written and committed; every other path returns 0.
    return 1;
}

// Entry points exported by ordinal; callers that bind by these numbers depend on each staying with
// its function.
BWPS_ORDINAL(150, DeleteSerialNumber);
BWPS_ORDINAL(151, DeleteSerialMovementsOfDocument);
BWPS_ORDINAL(152, SerialHasMovements);
BWPS_ORDINAL(153, DeleteSerialMovement);
BWPS_ORDINAL(154, UndoSerialMovement);
BWPS_ORDINAL(155, AddSerialMovement);
BWPS_ORDINAL(4090, MergeSerialAvailability);
