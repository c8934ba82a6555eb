// User-defined-field data: the companion record that holds the twelve
// user-defined values of one customer, product or service.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/udf.h"
#include "fx.h"

namespace {

// Usable characters of one text value, one byte short of its slot for the NUL; it is the compare
// width in IsBlank, the display cap in StructToScreen and the copy cap in ScreenToStruct.
constexpr int kTextWidth = UDF_TEXT_SIZE - 1;

// A field of blanks up to its NUL or its width.
bool IsBlank(const char* text, std::size_t width)
{
    return bwps::text::FieldTrimRight(text, width).empty();
}

}  // namespace

// Only the addresses of the record and scratch buffers reach the base here; pData_ points at the
// values inside the record, so every method below reads and writes that record in place.
CBwUDFDBase::CBwUDFDBase(int masterFileId, int fileId, void* record, TagUDFData* data,
                         void* scratch)
    : CompanionTable(masterFileId, fileId, record, scratch), pData_(data)
{
}

CBwUDFDBase::~CBwUDFDBase() = default;

// Copies at most width-1 characters of the code, pads with blanks, then zeroes the whole field and
// copies width-1 bytes so the last byte stays NUL; with width 11 and code "AB", the field holds
// "AB" plus eight blanks and a NUL.
void CBwUDFDBase::PutKey(char* field, const char* code) const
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
    Reset(code);
}

void CBwUDFDBase::SetStruct(const void* record)
{
    CopyIn(record);
}

// A null argument checks the object's own record. The values count as empty only when every text
// is blank, every amount is exactly 0.0 and every date is 0; the first non-empty value found
// returns false.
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
    return Read(key, operation, toScratch);
}

// A null code is searched as the empty string rather than passed on.
bool CBwUDFDBase::Find(const char* code)
{
    return FindKey(code != nullptr ? code : "");
}

// Fields are consecutive from firstField: all texts, then all amounts, then all dates, the same
// order ScreenToStruct reads, so both must be given the same firstField.
void CBwUDFDBase::StructToScreen(FxForm* form, int firstField) const
{
    char text[64];
    int field = firstField;
    for (int i = 0; i < UDF_TEXT_COUNT; ++i, ++field) {
        // The precision bound reads at most kTextWidth bytes, so a text that fills its slot
        // without a NUL still shows only its own characters.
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
        // Zeroing the whole slot before copying at most kTextWidth bytes keeps every text
        // NUL-terminated; longer screen input is cut to the width.
        std::memset(pData_->texts[i], 0, UDF_TEXT_SIZE);
        std::memcpy(pData_->texts[i], text, std::min<std::size_t>(std::strlen(text), kTextWidth));
    }
    for (int i = 0; i < UDF_AMOUNT_COUNT; ++i, ++field) {
        double amount = 0.0;
        // A nonzero return from the parser counts as a failure and stores 0.0, so a field that
        // does not parse saves as zero rather than keeping the old amount.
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

// Only the customers master file has a companion; any other id gives -1.
int CustomerFieldsOf(int masterFileId)
{
    return masterFileId == bwps::No(bwps::FileNo::Customers)
               ? bwps::No(bwps::FileNo::CustomerFields)
               : -1;
}

// Products and services each map to their own companion file; any other id gives -1.
int ItemFieldsOf(int masterFileId)
{
    if (masterFileId == bwps::No(bwps::FileNo::Products))
        return bwps::No(bwps::FileNo::ProductFields);
    if (masterFileId == bwps::No(bwps::FileNo::Services))
        return bwps::No(bwps::FileNo::ServiceFields);
    return -1;
}

}  // namespace

// The base receives the addresses of rec_ and scratch_ before the body zeroes them, so both start
// blank.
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

// Same layout as the customer record; which companion file is used follows from the master file
// id.
CBwUDFDPS::CBwUDFDPS(int masterFileId)
    : CBwUDFDBase(masterFileId, ItemFieldsOf(masterFileId), &rec_, &rec_.data, &scratch_)
{
    std::memset(&rec_, 0, sizeof rec_);
    std::memset(&scratch_, 0, sizeof scratch_);
}

CBwUDFDPS::~CBwUDFDPS() = default;
