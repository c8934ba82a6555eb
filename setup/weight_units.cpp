// Weight units (BPOSWUNI.DB): the editor RSEditWeight and the questions the
// product screens ask about units. The unit "gm" is built in: it is never
// deleted and its factor is not edited. At most one unit is the default.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/code_editors.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/products.h"
#include "bwps/screen_fields.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "bwps/string_names.h"
#include "recman.h"
#include "setup/code_editor.h"

using namespace bwps;
using namespace bwps::editors;

namespace {

// Keeps weight units in BPOSWUNI.DB and answers the product screens' questions about them. Codes
// are compared only after UnitCode has trimmed, uppercased and cut them. Each exported query goes
// through Borrowed, which uses the caller's handle when one is given, or else opens its own, and
// restores the caller's key and usually the position afterwards. The WeightEditor hooks use the
// same queries: before a delete it rejects the built-in unit and any unit named by a product or an
// accounting invoice header. Before a save it checks the factor and refuses a second default.
constexpr int kEntity = 17;
constexpr int kCodeWidth = static_cast<int>(sizeof(WeightUnitRecord::code));

enum {
    F_CODE = 1,
    F_DESCRIPTION,
    F_FACTOR,
    F_DEFAULT
};

// For example, "  kg " becomes "KG". The code is cut to one less than the record's code field so
// that the terminator always fits.
std::string UnitCode(const char* text)
{
    std::string code = Trim(text);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return code.substr(0, kCodeWidth - 1);
}

bool IsBuiltIn(const std::string& code)
{
    return UnitCode(code.c_str()) == UnitCode(WEIGHT_UNIT_BUILT_IN);
}

// A handle of the caller's, or one opened (and closed) here; the caller's
// key and, when asked, its position are put back at the end.
class Borrowed {
public:
    // Keys and position are saved only for a caller's handle (nonzero). A table opened here has
    // nothing to restore.
    Borrowed(FileNo file, uint16_t handle, bool keepPosition) : keepPosition_(keepPosition)
    {
        opened_ = table_.Borrow(file, handle);
        if (opened_.Ok() && handle != 0) {
            table_.Keys(key_, second_);
            if (keepPosition_)
                positioned_ = table_.Remember(position_).Ok();
        }
    }
    // The caller's key is always put back. The position comes back only when it was remembered
    // successfully and keepPosition_ is still set.
    ~Borrowed()
    {
        if (table_.IsOpen() && !table_.Owned()) {
            table_.SetKey(key_, -1);
            if (keepPosition_ && positioned_)
                table_.Recall(position_);
        }
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    const Status& Opened() const { return opened_; }
    Table& File() { return table_; }
    void KeepPosition(bool keep) { keepPosition_ = keep; }

private:
    Table table_;
    Status opened_;
    bool keepPosition_;
    bool positioned_ = false;
    int key_ = 0, second_ = 0;
    uint32_t position_ = 0;
};

// True when a record of the file names the unit in the 7 bytes at offset,
// found on the key given by get-greater-or-equal.
bool UnitNamedIn(FileNo file, uint16_t handle, int keyNumber, int length, std::size_t offset,
                 const char* code)
{
    Borrowed b(file, handle, true);
    if (!b.Opened().Ok()) {
        b.Opened().Report();
        return false;
    }
    const std::string wanted = UnitCode(code);
    KeyBuffer key;
    std::memcpy(key.bytes, wanted.data(), wanted.size());
    std::array<uint8_t, ACCOUNTING_INVOICE_HEADER_SIZE> record{};
    b.File().SetKey(keyNumber);
    // Get-greater-or-equal may land on a later unit, so the found record's code is compared again
    // below. Reaching the end of the file just means the unit is unused and is not reported.
    const Status s = b.File().Get(B_GET_GE, key.bytes, record.data(), length);
    if (!s.Ok()) {
        if (!s.Is(B_END_OF_FILE))
            Status{s.status, B_GET_EQUAL, file}.Report();
        return false;
    }
    return UnitCode(FieldText(reinterpret_cast<const char*>(record.data()) + offset, kCodeWidth)
                        .c_str()) == wanted;
}

}  // namespace

extern "C" {

// Returns 1 when some unit other than `unit` is marked default. With `unit` null, any default
// counts. Example: if only KG is default, asking for KG gives 0 and asking for LB gives 1.
BWPS_EXPORT int WeightDefaultExist(const WeightUnitRecord* unit, uint16_t units)
{
    Borrowed b(FileNo::Units, units, true);
    if (!b.Opened().Ok()) {
        b.Opened().Report();
        return 0;
    }
    const std::string own =
        unit != nullptr ? UnitCode(FieldText(unit->code, kCodeWidth).c_str()) : "";
    b.File().SetKey(WEIGHT_UNIT_DEFAULT_KEY);
    KeyBuffer key;
    key.bytes[0] = 'Y';
    WeightUnitRecord found{};
    // The records read on the default key run from the first 'Y' on. The loop stops at the first
    // record whose flag is not 'Y', or on any read failure.
    for (Status s = b.File().Get(B_GET_EQUAL, key, found); s.Ok() && found.isDefault == 'Y';
         s = b.File().Get(B_GET_NEXT, key, found)) {
        if (UnitCode(FieldText(found.code, kCodeWidth).c_str()) != own)
            return 1;
    }
    return 0;
}

// Returns the default unit, or the built-in unit when no unit is marked default. The result is 0
// only when neither can be read.
BWPS_EXPORT int GetWUnitDefault(WeightUnitRecord* out, uint16_t units, int restorePosition)
{
    Borrowed b(FileNo::Units, units, true);
    if (!b.Opened().Ok()) {
        b.Opened().Report();
        return 0;
    }
    WeightUnitRecord found{};
    KeyBuffer key;
    key.bytes[0] = 'Y';
    b.File().SetKey(WEIGHT_UNIT_DEFAULT_KEY);
    Status s = b.File().Get(B_GET_EQUAL, key, found);
    if (!s.Ok()) {
        KeyBuffer gm;
        std::memcpy(gm.bytes, WEIGHT_UNIT_BUILT_IN, std::strlen(WEIGHT_UNIT_BUILT_IN));
        b.File().SetKey(0);
        // With get-greater-or-equal, the record returned is the first at or after the built-in
        // code. Its code is not compared to it.
        s = b.File().Get(B_GET_GE, gm, found);
    }
    if (!s.Ok()) {
        Status{s.status, B_GET_GE, FileNo::Units}.Report();
        return 0;
    }
    // Set only on success: after a failure the caller's position is always restored. On success
    // with restorePosition 0, the caller's handle stays on the found record.
    b.KeepPosition(restorePosition != 0);
    if (out != nullptr)
        *out = found;
    return 1;
}

BWPS_EXPORT int WUnitUsedInProduct(const char* code, uint16_t products)
{
    return UnitNamedIn(FileNo::Products, products, PRODUCT_WEIGHT_UNIT_KEY, sizeof(TagProduct),
                       offsetof(TagProduct, WeightUnit), code)
               ? 1
               : 0;
}

BWPS_EXPORT int WUnitUsedInInvHeader(const char* code, uint16_t headers)
{
    // Without the accounting interface the header file is not consulted, and the unit counts as
    // unused there.
    if (!IsInterfacedToAccounting())
        return 0;
    return UnitNamedIn(FileNo::AccountingSalesHeader, headers, ACCOUNTING_INVOICE_UNIT_KEY,
                       ACCOUNTING_INVOICE_HEADER_SIZE, ACCOUNTING_INVOICE_UNIT_OFFSET, code)
               ? 1
               : 0;
}

// Returns 1 only when the code is the built-in unit, showing the built-in message when asked. The
// middle argument is ignored.
BWPS_EXPORT int WUnitIsDefault(const void* unitOrCode, int, int showMessage)
{
    if (unitOrCode == nullptr)
        return 0;
    // At most kCodeWidth bytes are copied into a zeroed buffer one byte longer, so the text ends
    // with a terminator even when the input has none.
    char code[kCodeWidth + 1] = {};
    std::memcpy(code, unitOrCode, strnlen(static_cast<const char*>(unitOrCode), kCodeWidth));
    FxTrimText(5, code);
    if (!IsBuiltIn(code))
        return 0;
    if (showMessage)
        ShowMessage(bwps::msg::kBuiltIn, MESSAGE_DEFAULT_CONTEXT);
    return 1;
}

// With `status` given, the result code is written there and failures are not reported. Without it,
// failures are reported.
BWPS_EXPORT int GetWUnitRecord(const char* code, WeightUnitRecord* out, uint16_t units, int* status)
{
    Borrowed b(FileNo::Units, units, true);
    if (!b.Opened().Ok()) {
        if (status != nullptr)
            *status = b.Opened().status;
        else
            b.Opened().Report();
        return 0;
    }
    KeyBuffer key;
    const std::string wanted = code != nullptr ? Trim(code) : "";
    std::memcpy(key.bytes, wanted.data(), std::min<std::size_t>(wanted.size(), kCodeWidth - 1));
    WeightUnitRecord found{};
    b.File().SetKey(0);
    // Returns the first unit at or after the trimmed code. The found code is not compared to the
    // requested one.
    const Status s = b.File().Get(B_GET_GE, key, found);
    if (status != nullptr)
        *status = s.status;
    if (!s.Ok()) {
        if (status == nullptr)
            Status{s.status, B_GET_GE, FileNo::Units}.Report();
        return 0;
    }
    if (out != nullptr)
        *out = found;
    return 1;
}

}  // extern "C"

// ---- the editor

namespace {

// Declared ahead because kFields names it. It is defined after WeightEditor, which it casts to.
int OnFactorLeave(void* context);

constexpr std::array<ScreenField, 5> kFields{{
    bwps::Field(F_CODE, 1, 16, "%-6sC")
        .Flags(FX_FIELD_UPPER)
        .Exit(CodeEditor::OnCodeLeave)
        .Prompt(bwps::str::kWeightUnitCode),
    bwps::Field(F_DESCRIPTION, 2, 16, "%-30s").Prompt(bwps::str::kWeightUnitName),
    bwps::Field(F_FACTOR, 3, 16, "%12.4f").Exit(OnFactorLeave).Prompt(bwps::str::kWeightUnitFactor),
    bwps::Field(F_DEFAULT, 4, 16, "%-5sm")
        .Choices("\002Yes,No")
        .Prompt(bwps::str::kWeightUnitIsDefault),
    {},
}};

class WeightEditor : public CodeEditor {
public:
    explicit WeightEditor(EditorCaller* caller)
        : CodeEditor(
              EditorLayout{"RSEditWeight", 3, 10, 12, 69, FileNo::Units, kEntity,
                           static_cast<int>(sizeof(WeightUnitRecord)), kCodeWidth,
                           bwps::msg::kWeightUnitMissing, bwps::msg::kWeightUnitDeleteQuestion},
              caller)
    {
    }

    // Rejects text that does not parse, and also zero, negative and NaN factors, because !(factor
    // > 0.0) is true for each. Runs on leaving the factor field and again in BeforeSave, so a
    // factor never left through its field is still checked.
    int FactorCheck()
    {
        double factor = 0.0;
        if (FxParseNumber(FxFieldGet(Form(), F_FACTOR), 0, &factor) != 0 || !(factor > 0.0)) {
            ShowMessage(bwps::msg::kBadFactor, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        return FX_GO_ON;
    }

private:
    WeightUnitRecord& Unit() { return *reinterpret_cast<WeightUnitRecord*>(Record()); }

    // The header file is opened only with the accounting interface. Otherwise headers_ stays
    // closed and its handle is not used.
    Status OpenOtherFiles() override
    {
        Status s = products_.Open(FileNo::Products);
        if (s.Ok() && IsInterfacedToAccounting())
            s = headers_.Open(FileNo::AccountingSalesHeader);
        return s;
    }

    void DrawTexts() override
    {
        FxReleaseKey(Form(), kKeyF8);
        FxWindow& w = *Window();
        FxWindowText(&w, 1, 2, -1, "Weight Unit:", 0);
        FxWindowText(&w, 2, 2, -1, "Description:", 0);
        FxWindowText(&w, 3, 2, -1, "Factor:", 0);
        FxWindowText(&w, 4, 2, -1, "Default:", 0);
    }

    std::string NormaliseCode(const std::string& typed) override { return UnitCode(typed.c_str()); }
    // Only a not-found read starts a new unit. Other read errors do not.
    bool StartsNew(const Status& s) const override { return s.NotFound(); }

    void Clear(const std::string& code) override
    {
        std::memset(Record(), 0, sizeof(WeightUnitRecord));
        PutCode(Record(), code);
        // A new unit starts as not default, matching the "No" choice.
        Unit().isDefault = 'N';
    }

    void Show() override
    {
        WeightUnitRecord& u = Unit();
        FxFieldSet(Form(), F_CODE, FieldText(u.code, kCodeWidth).c_str());
        FxFieldSet(Form(), F_DESCRIPTION, FieldText(u.description, sizeof u.description).c_str());
        char factor[32];
        FxFieldSet(Form(), F_FACTOR, FxFormatAmount(u.factor, factor, 4));
        FxChoiceSet(Form(), F_DEFAULT, u.isDefault == 'Y' ? 1 : 2);
        FxFormRedraw(&Context()->fx, Form());
    }

    void Shown(bool) override
    {
        // The built-in unit's factor is shown but cannot be edited.
        FxFieldSetDisplayOnly(Form(), F_FACTOR, IsBuiltIn(Code()) ? 1 : 0);
    }

    void Take() override
    {
        WeightUnitRecord& u = Unit();
        Put(u.description, sizeof u.description, TrimRight(FxFieldGet(Form(), F_DESCRIPTION)));
        double factor = 0.0;
        // A factor that does not parse leaves the stored factor as it was. A valid one is rounded
        // to 4 places, so 2.20462 becomes 2.2046.
        if (FxParseNumber(FxFieldGet(Form(), F_FACTOR), 0, &factor) == 0)
            u.factor = FxRound(factor, 4);
        u.isDefault = FxChoiceGet(Form(), F_DEFAULT) == 1 ? 'Y' : 'N';
    }

    bool RecordMayBeDeleted() override { return !IsBuiltIn(Code()); }

    int CheckBeforeDelete() override
    {
        // WUnitIsDefault is true only for the built-in unit and shows its message, so the built-in
        // code stops here.
        if (WUnitIsDefault(Code().c_str(), 0, 1))
            return FX_STAY;
        if (WUnitUsedInProduct(Code().c_str(), products_.Handle())) {
            ShowMessage(bwps::msg::kUsedByProduct, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (IsInterfacedToAccounting() && WUnitUsedInInvHeader(Code().c_str(), headers_.Handle())) {
            ShowMessage(bwps::msg::kUsedByInvoice, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        return FX_GO_ON;
    }

    int BeforeSave() override
    {
        if (FactorCheck() != FX_GO_ON)
            return FX_STAY;
        // Choice 1 is "Yes". The probe record carries only this unit's code, so the unit's own
        // stored default flag never counts against it. Handle 0 makes the query open its own
        // table.
        if (FxChoiceGet(Form(), F_DEFAULT) == 1) {
            WeightUnitRecord self{};
            PutCode(&self, Code());
            if (WeightDefaultExist(&self, 0)) {
                ShowMessage(bwps::msg::kWeightUnitSecondDefault, MESSAGE_DEFAULT_CONTEXT);
                return FX_STAY;
            }
        }
        return FX_GO_ON;
    }

    std::string LookupCode() override
    {
        WeightUnitRecord picked{};
        const std::string start = Trim(FxFieldGet(Form(), F_CODE));
        if (!FlyWUCodes(start.c_str(), No(FileNo::Units), 0, Lookups().Handle(), &picked, 5, 15, 10,
                        50))
            return {};
        return UnitCode(FieldText(picked.code, kCodeWidth).c_str());
    }

    Table products_;
    Table headers_;
};

int OnFactorLeave(void* context)
{
    // The field callback gets only a context, so the editor is recovered from it to run the same
    // check as BeforeSave.
    return static_cast<WeightEditor&>(EditorFrame::Of(context)).FactorCheck();
}

}  // namespace

extern "C" {

BWPS_EXPORT int EditWUCodeFor(EditorCaller* caller)
{
    WeightEditor editor(caller);
    std::array<ScreenField, kFields.size()> fields = kFields;
    return editor.Run(fields.data());
}

BWPS_EXPORT int EditWUCode(int)
{
    return EditWUCodeFor(nullptr);
}

}  // extern "C"

BWPS_ORDINAL(6230, EditWUCode);
