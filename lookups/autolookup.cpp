// Type-ahead sources of entry fields: the records of a file whose code
// begins with the typed text, with the file's key and position put back
// around each search.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/dictionary.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::Table;

namespace {

constexpr int kOpenMode = 0x200;

// The handle a caller lends (or one opened here and kept by its owner).
Table Lent(int fileId, int handle)
{
    return Table::Lent(static_cast<FileNo>(fileId), static_cast<uint16_t>(handle));
}

// Closes a handle opened here.
void CloseOwned(int fileId, int handle)
{
    Table file;
    file.Adopt(static_cast<FileNo>(fileId), static_cast<uint16_t>(handle));
}

// Whether the key the handle reads by begins with the bytes at `offset`.
bool KeyBeginsAt(int fileId, int handle, int offset)
{
    Table file = Lent(fileId, handle);
    // The buffer is zero-filled and as large as the record manager's status buffer; a null segment
    // means no key information, and it is taken as a match, so callers then treat the key as led
    // by the filter column.
    std::vector<uint8_t> stat(RECMAN_STAT_BUFFER, 0);
    const auto* segment = static_cast<const uint8_t*>(file.KeyInfo(stat.data(), file.Key()));
    if (segment == nullptr)
        return true;
    uint16_t position = 0;
    // The segment's first two bytes hold the key's starting position, counted from one: an offset
    // of 0 matches position 1, and an offset of 20 matches position 21.
    std::memcpy(&position, segment, 2);
    return position == offset + 1;
}

}  // namespace

// ---- LookState

LookState::LookState(int) {}
LookState::~LookState() = default;

// Saves the handle's key pair and physical position so that Restore can put them back after a
// search; -1 marks a key that was never read, and a failed Remember leaves position 0, which
// Restore skips.
void LookState::Save(int handle)
{
    handle_ = handle;
    key_ = -1;
    second_ = -1;
    Table file = Lent(bwps::No(FileNo::None), handle);
    file.Keys(key_, second_);
    uint32_t position = 0;
    position_ = file.Remember(position).Ok() ? position : 0;
}

void LookState::Restore()
{
    Table file = Lent(bwps::No(FileNo::None), handle_);
    if (key_ >= 0)
        file.SetKey(key_, second_);
    // The saved position goes into the first four bytes of the data buffer, where a direct get
    // takes it from, so the handle returns to the record it stood on before the search.
    if (position_ != 0) {
        std::vector<uint8_t> buffer(8192, 0);
        std::memcpy(buffer.data(), &position_, 4);
        bwps::KeyBuffer key;
        file.Get(B_GET_DIRECT, key.bytes, buffer.data(), static_cast<int>(buffer.size()));
    }
}

// ---- AutoLookup

AutoLookup::AutoLookup(short handle, int fileId, int codeColumn, int descriptionColumn,
                       int keyNumber)
    : fileId_(fileId),
      handle_(handle),
      codeColumn_(codeColumn),
      descriptionColumn_(descriptionColumn),
      keyNumber_(keyNumber)
{
    // Zeroing columns_ leaves columns_[0].Type at 0, which LoadDescriptions reads as descriptions
    // not yet loaded.
    std::memset(columns_, 0, sizeof columns_);
    std::memset(text_, 0, sizeof text_);
    std::memset(key_, 0, sizeof key_);
    std::memset(record_, 0, sizeof record_);
}

AutoLookup::~AutoLookup()
{
    // Only a handle that FindOpen opened itself is closed here; a lent handle stays with its
    // owner.
    if (openedHere_ && handle_ != 0)
        CloseOwned(fileId_, handle_);
}

// Loads the code column's definition once, and the description column's when descriptionColumn_ is
// positive; a nonzero Type in the first slot means the load is done, so later calls return true at
// once.
bool AutoLookup::LoadDescriptions()
{
    if (columns_[0].Type != 0)
        return true;
    const char* path = GetDataFilePath(fileId_);
    if (path == nullptr)
        return false;
    static_assert(sizeof(TagColumnDefinition) == sizeof(TagLookUpField), "the same 103 bytes");
    TagColumnDefinition definitions[3] = {};
    const int st =
        descriptionColumn_ > 0
            ? GetColumnDefinitions(path, sizeof definitions, definitions, codeColumn_,
                                   descriptionColumn_, -1)
            : GetColumnDefinitions(path, sizeof definitions, definitions, codeColumn_, -1);
    if (st != 0)
        return false;
    // The definitions are copied byte for byte into the look-up fields, which the static_assert
    // above permits.
    std::memcpy(columns_, definitions, sizeof columns_);
    return true;
}

// Fills the list's titles and widths; the description title is added only when one is configured
// and loaded, and a lookup with an empty code title reports failure.
bool AutoLookup::DefineColumns(Columns& columns)
{
    columns = Columns{nullptr, 0, nullptr, 0};
    if (!LoadDescriptions())
        return false;
    // The picture is copied into a buffer with a terminating zero before its width is measured;
    // the title has its last byte forced to zero and goes through FxTrimText in place, so the
    // pointer returned points into columns_ and lives as long as this object.
    auto titleOf = [](TagLookUpField& f, int& width) {
        char picture[sizeof f.Picture + 1] = {};
        std::memcpy(picture, f.Picture, sizeof f.Picture);
        width = FxPictureWidth(picture);
        f.Title[sizeof f.Title - 1] = '\0';
        FxTrimText(4, f.Title);
        return static_cast<const char*>(f.Title);
    };
    columns.title1 = titleOf(columns_[0], columns.width1);
    if (descriptionColumn_ > 0 && columns_[1].Type != 0)
        columns.title2 = titleOf(columns_[1], columns.width2);
    return columns.title1 != nullptr && columns.title1[0] != '\0';
}

bool AutoLookup::FindOpen(const char* text)
{
    // A null text counts as empty, and the text is cut to the size of text_.
    std::snprintf(text_, sizeof text_, "%s", text != nullptr ? text : "");
    // With no lent handle, the file is opened here and its handle kept; openedHere_ marks it for
    // FindClose or the destructor to close.
    if (handle_ == 0) {
        Table file;
        if (file.Open(static_cast<FileNo>(fileId_), kOpenMode).Ok()) {
            handle_ = static_cast<short>(file.Release());
            openedHere_ = true;
        }
    }
    if (handle_ == 0)
        return false;
    // The key and position are saved before the key is switched, so that FindClose can restore the
    // caller's state; a negative keyNumber_ keeps the current key.
    state_.Save(handle_);
    if (keyNumber_ >= 0)
        Lent(fileId_, handle_).SetKey(keyNumber_, 0);
    return true;
}

bool AutoLookup::FindClose()
{
    // The saved key and position are restored before any close, and the result is true in every
    // case.
    if (handle_ != 0)
        state_.Restore();
    if (openedHere_) {
        CloseOwned(fileId_, handle_);
        handle_ = 0;
        openedHere_ = false;
    }
    return true;
}

// Turns the last record read into an item whose code and description point into record_. It
// returns true only while the code still begins with the typed text, ignoring case, which ends the
// search at the first code past the prefix. With the text "AB", the code "ABC" passes and "AC"
// stops the search.
bool AutoLookup::DataToItem(Item& item)
{
    if (!LoadDescriptions())
        return false;
    const int codeAt = columns_[0].Offset;
    if (codeAt < 0 || codeAt >= static_cast<int>(sizeof record_))
        return false;
    // The last byte is forced to zero so that trimming cannot run past record_.
    record_[sizeof record_ - 1] = '\0';
    item.code = FxTrimText(4, record_ + codeAt);
    item.description = nullptr;
    if (descriptionColumn_ > 0 && columns_[1].Type != 0 && columns_[1].Offset >= 0 &&
        columns_[1].Offset < static_cast<int>(sizeof record_))
        item.description = FxTrimText(4, record_ + columns_[1].Offset);
    return bwps::encoding::CompareIgnoringCase(item.code, text_, std::strlen(text_)) == 0;
}

bool AutoLookup::Read(int operation)
{
    // Read fills one byte less than record_, so the last byte stays the terminator.
    return Lent(fileId_, handle_).Get(operation, key_, record_, sizeof record_ - 1).Ok();
}

bool AutoLookup::FindFirst(Item& item)
{
    // The key is the typed text over zeros, so a greater-or-equal read lands on the first code at
    // or after the text; an empty text starts at the first record.
    std::memset(key_, 0, sizeof key_);
    std::memcpy(key_, text_, std::strlen(text_));
    return Read(B_GET_GE) && DataToItem(item);
}

bool AutoLookup::FindNext(Item& item)
{
    return Read(B_GET_NEXT) && DataToItem(item);
}

// ---- the table classes

#define BWPS_AUTO_LOOKUP(name, file, description)                                               \
    name::name(short handle) : AutoLookup(handle, bwps::No(FileNo::file), 1, description, 0) {} \
    name::~name() = default;
// Each class reads its code from column 1 on key 0, with the given description column; -1 shows
// the code alone.
BWPS_AUTO_LOOKUP(AutoLookupAccount, Accounts, 3)
BWPS_AUTO_LOOKUP(AutoLookupCustomer, Customers, 53)
BWPS_AUTO_LOOKUP(AutoLookupSalesperson, Salespersons, 2)
BWPS_AUTO_LOOKUP(AutoLookupProduct, Products, 2)
BWPS_AUTO_LOOKUP(AutoLookupService, Services, 2)
BWPS_AUTO_LOOKUP(AutoLookupBillingCode, BillingCodes, 2)
BWPS_AUTO_LOOKUP(AutoLookupJournalCode, Journals, -1)
BWPS_AUTO_LOOKUP(AutoLookupMessage, MessageCodes, 3)
BWPS_AUTO_LOOKUP(AutoLookupPriceBreak, PriceBook, 2)
BWPS_AUTO_LOOKUP(AutoLookupShipping, ShipVia, 2)
BWPS_AUTO_LOOKUP(AutoLookupTax, TaxTable, 2)
BWPS_AUTO_LOOKUP(AutoLookupTerms, Terms, 2)
BWPS_AUTO_LOOKUP(AutoLookupWeightUnit, Units, 2)
BWPS_AUTO_LOOKUP(AutoLookupVendor, Vendors, 53)
BWPS_AUTO_LOOKUP(AutoLookupTender, Tenders, 2)
BWPS_AUTO_LOOKUP(AutoLookupLayaway, LayawayHeader, -1)
#undef BWPS_AUTO_LOOKUP

// ---- a filter column first

AutoFilterLookup::AutoFilterLookup(short handle, int fileId, int codeColumn, int descriptionColumn,
                                   int keyNumber, int filterColumn, const void* filterValue)
    : AutoLookup(handle, fileId, codeColumn, descriptionColumn, keyNumber),
      filterColumn_(filterColumn),
      filterValue_(filterValue)
{
}

AutoFilterLookup::~AutoFilterLookup() = default;

bool AutoFilterLookup::DefineColumns(Columns& columns)
{
    // The filter's offset and length are loaded together with the columns; a filter that cannot be
    // loaded fails the whole definition, even when the columns were found.
    const bool defined = AutoLookup::DefineColumns(columns);
    if (filterLength_ == 0 && !LoadFilter())
        return false;
    return defined;
}

short AutoFilterLookup::GetDataLen(int type, const char* picture)
{
    // Type 2 takes its length from the picture width; every other type takes it from
    // LookUpDataLength.
    return type == 2 ? GetCharWidthA(type, picture)
                     : static_cast<short>(LookUpDataLength(type, picture));
}

short AutoFilterLookup::GetCharWidthA(int type, const char* picture)
{
    // The result is the picture width plus one, and at least 11 for type 12: a picture of width 6
    // gives 7, or 11 for type 12.
    const int width = FxPictureWidth(picture != nullptr ? picture : "") + 1;
    return static_cast<short>(type == 12 ? std::max(width, 11) : width);
}

// Reads the filter column's definition alone; while filterLength_ stays 0, the next FindFirst or
// DefineColumns tries again.
bool AutoFilterLookup::LoadFilter()
{
    const char* path = GetDataFilePath(fileId_);
    TagColumnDefinition definitions[2] = {};
    if (path == nullptr ||
        GetColumnDefinitions(path, sizeof definitions, definitions, filterColumn_, -1) != 0)
        return false;
    filterOffset_ = definitions[0].Offset;
    filterLength_ = GetDataLen(definitions[0].Kind, definitions[0].Picture);
    return filterLength_ > 0;
}

bool AutoFilterLookup::Passes() const
{
    // True only when the filter field lies wholly inside record_ and its bytes equal filterValue_:
    // an offset of 10 with a length of 2 compares record_[10] and record_[11].
    return filterLength_ > 0 && filterOffset_ >= 0 &&
           filterOffset_ + filterLength_ <= static_cast<int>(sizeof record_) &&
           std::memcmp(record_ + filterOffset_, filterValue_, static_cast<size_t>(filterLength_)) ==
               0;
}

bool AutoFilterLookup::FindFirst(Item& item)
{
    if (filterLength_ == 0 && !LoadFilter())
        return false;
    std::memset(key_, 0, sizeof key_);
    // The search path depends on whether the current key begins at the filter column's offset.
    if (!KeyBeginsAt(fileId_, handle_, filterOffset_)) {
        // a key without the filter column in front: from the text, the
        // records that do not pass skipped
        std::memcpy(key_, text_, std::min(std::strlen(text_), sizeof key_ - 1));
        bool found = Read(B_GET_GE);
        while (found && !Passes())
            found = Read(B_GET_NEXT);
        return found && DataToItem(item);
    }
    // With the filter column leading the key, the key is the filter value followed by the text, so
    // one greater-or-equal read lands inside the filtered block; a first record outside the block
    // fails Passes and ends the search.
    const size_t n = static_cast<size_t>(filterLength_);
    std::memcpy(key_, filterValue_, n);
    std::memcpy(key_ + n, text_, std::min(std::strlen(text_), sizeof key_ - n - 1));
    return Read(B_GET_GE) && Passes() && DataToItem(item);
}

bool AutoFilterLookup::FindNext(Item& item)
{
    bool found = Read(B_GET_NEXT);
    // Without a key led by the filter, records that fail the filter are skipped; with one, the
    // first failing record ends the block, and Passes ends the search.
    if (!KeyBeginsAt(fileId_, handle_, filterOffset_))
        while (found && !Passes())
            found = Read(B_GET_NEXT);
    return found && Passes() && DataToItem(item);
}

// ---- active records over a sort index that begins with the status

AutoLookupActive::AutoLookupActive(short handle, int fileId, int codeColumn, int descriptionColumn,
                                   int flagColumn, char activeValue)
    : AutoFilterLookup(handle, fileId, codeColumn, descriptionColumn, -1, flagColumn, &active_),
      active_(activeValue)
{
    // the caller's handle, or the file opened for the while (closed on leaving)
    Table file = Lent(fileId, handle);
    // If the open fails, keyNumber_ stays -1 and no index is built, so searches keep the caller's
    // key.
    if (handle == 0 && !file.Open(static_cast<FileNo>(fileId), kOpenMode).Ok())
        return;
    int key = 0, second = 0;
    file.Keys(key, second);
    // the index follows the status with the code (key 0), whatever key the
    // caller stands on; a file on a server answers from the code's key,
    // the other records skipped, rather than have the index made there
    file.SetKey(0);
    const char* path = GetDataFilePath(fileId);
    if (path != nullptr && RecmanOnServer(path) == 1) {
        keyNumber_ = 0;
        LoadFilter();
    } else if (LoadFilter() && CreateLookUpSortIndex(file.Handle(), filterOffset_, filterLength_)) {
        indexBuilt_ = true;
        keyNumber_ = file.Key();
    }
    // The caller's key is put back here, so the index is used only once FindOpen switches to
    // keyNumber_.
    file.SetKey(key, second);
}

// Only an index built by the constructor is dropped. The key is set to that index before
// DropIndex, and afterwards the caller's key is restored, or key 0 when the caller's key was not
// below the dropped one.
AutoLookupActive::~AutoLookupActive()
{
    if (!indexBuilt_)
        return;
    Table file = Lent(fileId_, handle_);
    if (handle_ == 0 && !file.Open(static_cast<FileNo>(fileId_), kOpenMode).Ok())
        return;
    int key = 0, second = 0;
    file.Keys(key, second);
    file.SetKey(keyNumber_);
    file.DropIndex(-1);
    file.SetKey(key < keyNumber_ ? key : 0, second);
}

#define BWPS_AUTO_ACTIVE(name, file, description, flag)                               \
    name::name(short handle)                                                          \
        : AutoLookupActive(handle, bwps::No(FileNo::file), 1, description, flag, 'A') \
    {                                                                                 \
    }                                                                                 \
    name::~name() = default;
// Each active lookup compares the given flag column with the value 'A'.
BWPS_AUTO_ACTIVE(AutoLookupActiveAcct, Accounts, 3, 73)
BWPS_AUTO_ACTIVE(AutoLookupActiveCust, Customers, 53, 69)
BWPS_AUTO_ACTIVE(AutoLookupActiveProd, Products, 2, 86)
BWPS_AUTO_ACTIVE(AutoLookupActiveServ, Services, 2, 26)
#undef BWPS_AUTO_ACTIVE

// ---- billing items: "C " billing codes, "M " messages, else services or
// products

AutoLookupBillingItem::AutoLookupBillingItem(bool services) : services_(services)
{
    std::memset(prefix_, 0, sizeof prefix_);
    std::memset(shown_, 0, sizeof shown_);
}

AutoLookupBillingItem::~AutoLookupBillingItem()
{
    // inner_ is owned by this object; when no search is open it is null, and deleting it does
    // nothing.
    delete inner_;
}

bool AutoLookupBillingItem::DefineColumns(Columns& columns)
{
    return inner_ != nullptr && inner_->DefineColumns(columns);
}

bool AutoLookupBillingItem::FindOpen(const char* text)
{
    // Only one search can be open at a time: while inner_ is set, FindOpen fails.
    if (inner_ != nullptr)
        return false;
    const char* t = text != nullptr ? text : "";
    prefix_[0] = '\0';
    // A leading "C " or "M " chooses billing codes or messages and is stripped from the text; any
    // other text searches active services or active products as a whole.
    if (std::strncmp(t, "C ", 2) == 0) {
        inner_ = new AutoLookupBillingCode(0);
        std::snprintf(prefix_, sizeof prefix_, "C ");
        t += 2;
    } else if (std::strncmp(t, "M ", 2) == 0) {
        inner_ = new AutoLookupMessage(0);
        std::snprintf(prefix_, sizeof prefix_, "M ");
        t += 2;
    } else if (services_) {
        inner_ = new AutoLookupActiveServ(0);
    } else {
        inner_ = new AutoLookupActiveProd(0);
    }
    return inner_->FindOpen(t);
}

bool AutoLookupBillingItem::Shown(bool found, Item& item)
{
    if (!found)
        return false;
    // The prefix is put back in front of each code so that the choice reads as it was typed: with
    // "C ", the code 100 shows as "C 100". The shown code points into shown_ and stays valid until
    // the next find.
    std::snprintf(shown_, sizeof shown_, "%s%s", prefix_, item.code != nullptr ? item.code : "");
    item.code = shown_;
    return true;
}

bool AutoLookupBillingItem::FindFirst(Item& item)
{
    return inner_ != nullptr && Shown(inner_->FindFirst(item), item);
}

bool AutoLookupBillingItem::FindNext(Item& item)
{
    return inner_ != nullptr && Shown(inner_->FindNext(item), item);
}

bool AutoLookupBillingItem::FindClose()
{
    if (inner_ == nullptr)
        return false;
    // The inner lookup is freed, so the next FindOpen chooses again by prefix.
    const bool closed = inner_->FindClose();
    delete inner_;
    inner_ = nullptr;
    return closed;
}

// ---- the drop list of a field

int AutoLookupChoose(AutoFill* source, const char* text, int row, int column, char* codeOut,
                     int size)
{
    // The output is emptied first, so a failed or cancelled choice leaves an empty code.
    if (codeOut != nullptr && size > 0)
        codeOut[0] = '\0';
    if (source == nullptr || !source->FindOpen(text))
        return 0;
    // Codes are copied into strings because each find may reuse the buffers the previous item
    // pointed into; at most kAutoLookupPage items are gathered.
    std::vector<std::string> codes, descriptions;
    AutoFill::Item item{nullptr, nullptr};
    for (bool found = source->FindFirst(item); found && codes.size() < kAutoLookupPage;
         found = source->FindNext(item)) {
        codes.emplace_back(item.code != nullptr ? item.code : "");
        descriptions.emplace_back(item.description != nullptr ? item.description : "");
    }
    // The search is closed before the list is shown, which puts back the file's key and position.
    source->FindClose();
    std::vector<const char*> c, d;
    for (size_t i = 0; i < codes.size(); ++i) {
        c.push_back(codes[i].c_str());
        d.push_back(descriptions[i].c_str());
    }
    const int chosen =
        FxAutoFillChoose(row, column, static_cast<int>(c.size()), c.data(), d.data());
    // The choice counts from one, so 1 copies codes[0]; 0 or any number out of range leaves
    // codeOut empty but is still returned.
    if (chosen >= 1 && chosen <= static_cast<int>(codes.size()) && codeOut != nullptr && size > 0)
        std::snprintf(codeOut, static_cast<size_t>(size), "%s",
                      codes[static_cast<size_t>(chosen - 1)].c_str());
    return chosen;
}
