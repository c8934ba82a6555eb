// User-defined-field data: the companion record that holds the twelve
// user-defined values of one customer, product or service.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bwps/files.h"
#include "bwps/table.h"
#include "bwps/udf.h"
#include "fx.h"
#include "recman.h"

namespace {

constexpr int kTextWidth = UDF_TEXT_SIZE - 1;

bool IsBlank(const char* text, std::size_t width)
{
    for (std::size_t i = 0; i < width && text[i] != '\0'; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

bool NotFound(int status)
{
    return status == B_KEY_NOT_FOUND || status == B_END_OF_FILE;
}

// The file through the handle the object keeps (open or lent).
bwps::Table Kept(short handle, int file)
{
    return bwps::Table::Lent(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

// Closes a handle the object opened.
void CloseKept(short handle, int file)
{
    bwps::Table kept;
    kept.Adopt(static_cast<bwps::FileNo>(file), static_cast<uint16_t>(handle));
}

}  // namespace

CBwUDFDBase::CBwUDFDBase(int masterFileId, int fileId, void* record, TagUDFData* data,
                         void* scratch)
    : pRecord_(record),
      pData_(data),
      pScratch_(scratch),
      nMasterFileId_(masterFileId),
      nFileId_(fileId)
{
}

CBwUDFDBase::~CBwUDFDBase()
{
    // The destructor runs after the subclass's record is gone: only the
    // handle is touched here.
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nFileId_);
}

void CBwUDFDBase::Report(int status, int operation) const
{
    if (nFileId_ >= 0)
        bwps::Status{status, operation, static_cast<bwps::FileNo>(nFileId_)}.Report();
}

bool CBwUDFDBase::Open()
{
    if (hHdl_ != kNoHandle)
        return true;
    if (nFileId_ < 0) {
        nResult_ = B_FILE_NOT_OPEN;
        return false;
    }
    bwps::Table file;
    const bwps::Status s = file.Open(static_cast<bwps::FileNo>(nFileId_));
    nResult_ = s.status;
    if (!s.Ok()) {
        s.Report();
        return false;
    }
    hHdl_ = static_cast<short>(file.Release());
    bOwnsHandle_ = true;
    bHasCurrent_ = false;
    return true;
}

void CBwUDFDBase::Close()
{
    if (bOwnsHandle_ && hHdl_ != kNoHandle)
        CloseKept(hHdl_, nFileId_);
    hHdl_ = kNoHandle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CBwUDFDBase::SetHandle(short handle)
{
    if (hHdl_ != kNoHandle)
        return;
    hHdl_ = handle;
    bOwnsHandle_ = false;
    bHasCurrent_ = false;
}

void CBwUDFDBase::PutCode(char* field, const char* code) const
{
    // The code field's text width, blank-padded and NUL-terminated.
    const std::size_t width = GetCodeSize();
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(width - 1), code);
    FxPadBlanks(text, static_cast<int>(width));
    std::memset(field, 0, width);
    std::memcpy(field, text, width - 1);
}

void CBwUDFDBase::InitStruct(const char* code)
{
    std::memset(pRecord_, 0, GetStructSize());
    if (code != nullptr)
        PutCode(static_cast<char*>(pRecord_), code);
}

void CBwUDFDBase::SetStruct(const void* record)
{
    if (record != nullptr)
        std::memcpy(pRecord_, record, GetStructSize());
}

bool CBwUDFDBase::IsStructEmpty(const TagUDFData* values) const
{
    const TagUDFData* v = values != nullptr ? values : pData_;
    for (int i = 0; i < UDF_TEXT_COUNT; ++i)
        if (!IsBlank(v->texts[i], kTextWidth))
            return false;
    for (int i = 0; i < UDF_AMOUNT_COUNT; ++i) {
        const double amount = v->amounts[i];
        if (amount != 0.0)
            return false;
    }
    for (int i = 0; i < UDF_DATE_COUNT; ++i) {
        const int32_t date = v->dates[i];
        if (date != 0)
            return false;
    }
    return true;
}

int CBwUDFDBase::TableRead(const char* key, unsigned short operation, bool toScratch)
{
    if (key != nullptr) {
        std::memset(aKey_, 0, sizeof aKey_);
        PutCode(aKey_, key);
    }
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        return nResult_;
    }
    void* target = toScratch ? pScratch_ : pRecord_;
    nResult_ = Kept(hHdl_, nFileId_)
                   .Get(operation, aKey_, target, static_cast<int>(GetStructSize()))
                   .status;
    const int base = operation % 100;
    if (base != B_GET_POSITION) {
        bHasCurrent_ = nResult_ == 0;
        if (bHasCurrent_)
            std::memcpy(aCurrent_, target, GetCodeSize());
    }
    return nResult_;
}

bool CBwUDFDBase::HoldsCurrent() const
{
    return bHasCurrent_ && std::memcmp(aCurrent_, pRecord_, GetCodeSize()) == 0;
}

bool CBwUDFDBase::Find(const char* code)
{
    if (code == nullptr)
        code = "";
    const int status = TableRead(code, B_GET_EQUAL, false);
    if (status == 0)
        return true;
    // The object stays on the code asked for, never on the record read
    // before: a Delete or Save that follows works on this code.
    InitStruct(code);
    if (!NotFound(status))
        Report(status, B_GET_EQUAL);
    return false;
}

bool CBwUDFDBase::ReadFirst()
{
    std::memset(aKey_, 0, sizeof aKey_);
    const int status = TableRead(nullptr, B_GET_FIRST, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_FIRST);
    return status == 0;
}

bool CBwUDFDBase::ReadNext()
{
    const int status = TableRead(nullptr, B_GET_NEXT, false);
    if (status != 0 && !NotFound(status))
        Report(status, B_GET_NEXT);
    return status == 0;
}

bool CBwUDFDBase::TableWrite(bool insert)
{
    const int op = insert ? B_INSERT : B_UPDATE;
    if (hHdl_ == kNoHandle) {
        nResult_ = B_FILE_NOT_OPEN;
        Report(nResult_, op);
        return false;
    }
    bwps::KeyBuffer key;
    nResult_ =
        Kept(hHdl_, nFileId_).Write(op, pRecord_, static_cast<int>(GetStructSize()), &key).status;
    bHasCurrent_ = nResult_ == 0;
    if (bHasCurrent_)
        std::memcpy(aCurrent_, pRecord_, GetCodeSize());
    if (nResult_ != 0) {
        Report(nResult_, op);
        return false;
    }
    return true;
}

bool CBwUDFDBase::Insert()
{
    return TableWrite(true);
}

bool CBwUDFDBase::Update(bool reread)
{
    if (reread || !HoldsCurrent()) {
        const int status = TableRead(GetCode(), B_GET_EQUAL, true);
        if (status != 0) {
            if (!NotFound(status))
                Report(status, B_GET_EQUAL);
            return false;
        }
    }
    return TableWrite(false);
}

bool CBwUDFDBase::Save()
{
    if (IsStructEmpty())
        return Delete();
    const int status = TableRead(GetCode(), B_GET_EQUAL, true);
    if (status == 0)
        return TableWrite(false);
    if (NotFound(status))
        return TableWrite(true);
    Report(status, B_GET_EQUAL);
    return false;
}

bool CBwUDFDBase::Delete()
{
    // The delete works on the file's current record: position it on the
    // object's own code first, whatever was read before.
    const int status = TableRead(GetCode(), B_GET_EQUAL, true);
    if (NotFound(status))
        return true;
    if (status != 0) {
        Report(status, B_GET_EQUAL);
        return false;
    }
    nResult_ = Kept(hHdl_, nFileId_).Delete().status;
    bHasCurrent_ = false;
    if (nResult_ != 0) {
        Report(nResult_, B_DELETE);
        return false;
    }
    return true;
}

void CBwUDFDBase::StructToScreen(FxForm* form, int firstField) const
{
    char text[64];
    int field = firstField;
    for (int i = 0; i < UDF_TEXT_COUNT; ++i, ++field) {
        std::snprintf(text, sizeof text, "%.*s", kTextWidth, pData_->texts[i]);
        FxFieldSet(form, field, text);
    }
    for (int i = 0; i < UDF_AMOUNT_COUNT; ++i, ++field) {
        const double amount = pData_->amounts[i];
        FxFormatAmount(amount, text, 2);
        FxFieldSet(form, field, text);
    }
    for (int i = 0; i < UDF_DATE_COUNT; ++i, ++field) {
        const int32_t date = pData_->dates[i];
        FxDateFormatLong(text, date);
        FxFieldSet(form, field, text);
    }
}

void CBwUDFDBase::ScreenToStruct(FxForm* form, int firstField)
{
    int field = firstField;
    for (int i = 0; i < UDF_TEXT_COUNT; ++i, ++field) {
        const char* text = FxFieldGet(form, field);
        std::memset(pData_->texts[i], 0, UDF_TEXT_SIZE);
        std::memcpy(pData_->texts[i], text, std::min<std::size_t>(std::strlen(text), kTextWidth));
    }
    for (int i = 0; i < UDF_AMOUNT_COUNT; ++i, ++field) {
        double amount = 0.0;
        if (FxParseNumber(FxFieldGet(form, field), 1, &amount) != 0)
            amount = 0.0;
        pData_->amounts[i] = amount;
    }
    for (int i = 0; i < UDF_DATE_COUNT; ++i, ++field)
        pData_->dates[i] = FxDateParse(FxFieldGet(form, field));
}

// ---- customers ----

const std::size_t CBwUDFDCV::m_sztCodeSize = sizeof(TagUDFDataCV::code);
const std::size_t CBwUDFDCV::m_sztStructSize = sizeof(TagUDFDataCV);

namespace {

int CustomerFieldsOf(int masterFileId)
{
    return masterFileId == bwps::No(bwps::FileNo::Customers)
               ? bwps::No(bwps::FileNo::CustomerFields)
               : -1;
}

int ItemFieldsOf(int masterFileId)
{
    if (masterFileId == bwps::No(bwps::FileNo::Products))
        return bwps::No(bwps::FileNo::ProductFields);
    if (masterFileId == bwps::No(bwps::FileNo::Services))
        return bwps::No(bwps::FileNo::ServiceFields);
    return -1;
}

}  // namespace

CBwUDFDCV::CBwUDFDCV(int masterFileId)
    : CBwUDFDBase(masterFileId, CustomerFieldsOf(masterFileId), &rec_, &rec_.data, &scratch_)
{
    std::memset(&rec_, 0, sizeof rec_);
    std::memset(&scratch_, 0, sizeof scratch_);
}

CBwUDFDCV::~CBwUDFDCV() = default;

// ---- products and services ----

const std::size_t CBwUDFDPS::m_sztCodeSize = sizeof(TagUDFDataPS::code);
const std::size_t CBwUDFDPS::m_sztStructSize = sizeof(TagUDFDataPS);

CBwUDFDPS::CBwUDFDPS(int masterFileId)
    : CBwUDFDBase(masterFileId, ItemFieldsOf(masterFileId), &rec_, &rec_.data, &scratch_)
{
    std::memset(&rec_, 0, sizeof rec_);
    std::memset(&scratch_, 0, sizeof scratch_);
}

CBwUDFDPS::~CBwUDFDPS() = default;
