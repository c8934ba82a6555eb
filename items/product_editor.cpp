// The product editor: the products of BPOSPROD.DB on one form, with their
// user-defined fields and picture file, the stock and type rules, and the
// keys that open the product's satellite screens.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <bwps/message_names.h>
#include "bwps/accounts.h"
#include "bwps/code_editors.h"
#include "bwps/db_table.h"
#include "bwps/editor_frame.h"
#include "bwps/fixed_text.h"
#include "bwps/lookups.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/products.h"
#include "bwps/records/general.h"
#include "bwps/records/items.h"
#include "bwps/records/masters.h"
#include "bwps/records/products.h"
#include "bwps/related_tables.h"
#include "bwps/right_names.h"
#include "bwps/screen_fields.h"
#include "bwps/screen_utils.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "bwps/setup_screens.h"
#include "bwps/string_names.h"
#include "bwps/udf.h"
#include "bwps/users.h"
#include "fx.h"
#include "items/item_editors.h"
#include "recman.h"
#include "session/data/product_defaults.h"
#include "text_encoding.h"

namespace bwps {
namespace {

// The product's own fields, after the code, description, status and
// account of the item editors.
enum FieldNo {
    // Field numbers are one-based: BindFields and the static_assert in Template reach an entry as
    // table[number - 1]. Every number given a fixed value here must therefore match the position
    // of its entry in the field table built by Template.
    kType = items::kFirstOwnField,
    kAlternateCode,
    kCodePrinted,
    kReorderLevel,
    kNumber278,
    kText91,
    kPicture,
    kStandardCost,
    kAverageCost,
    kLastCost,
    kUnit1,
    kUnits1,
    kVendor1,
    kVendorCode1,
    kDate286,
    kVendor2,
    kVendorCode2,
    kVendor3,
    kVendorCode3,
    kUnit2,
    kUnits2,
    kPrice,
    kDate282,
    kWeight,
    kWeightUnit,
    kPriceBreak1,
    // Pinned at 35. The loops over the price breaks treat kPriceBreak1 to kPriceBreak6 as six
    // consecutive numbers, and the fields between them are addressed as kPriceBreak1 + 1 to + 4,
    // so kPriceBreak1 + 5 must come out as this value.
    kPriceBreak6 = 35,
    kRelated1,
    kRelated2,
    kFlag264,
    kSerial,
    kFlag267,
    kFlag263,
    kFirstLabel,
    // The user-defined block starts here. kFirstLabel runs on from kFlag263, and Template's
    // static_assert checks that the entry at index kFirstUdf - 1 really carries this number.
    kFirstUdf = 54,
    // kUdfDate1 and kUdfDate2 are the two fields of the user-defined block that BindFields gives
    // the date check.
    kUdfDate1 = 64,
    kUdfDate2,
    // The display-only tail, from kBalance to kMasterCode, follows the user-defined block. The
    // static_assert pins kBalance to its entry in the table.
    kBalance,
    kOnHand1,
    kOnHand2,
    kCommitted,
    kFurther,
    kWarehouse,
    kMasterCode
};

// Describes this editor to the shared item editor: the products file, the screen name, the window
// corners, and the rights that gate adding, changing, deleting and making a product inactive. It
// also gives the message for a blank code and the question asked before a delete.
constexpr items::ItemKind kProducts{.file = FileNo::Products,
                                    .screenName = "RSEditProduct",
                                    .top = 1,
                                    .left = 1,
                                    .bottom = 21,
                                    .right = 78,
                                    .menu = 317,
                                    .udfEntity = 'P',
                                    .auditEntity = 4,
                                    .function = 122,
                                    .addRight = right::kProductsOpenAndAdd,
                                    .changeRight = right::kProductsChange,
                                    .deleteRight = right::kProductsDelete,
                                    .inactiveRight = right::kProductsInactive,
                                    .statusColumn = 86,
                                    .blankCodeMessage = bwps::msg::kNoItem,
                                    .deleteQuestion = bwps::msg::kDeleteThisProduct,
                                    .probeLock = true};

// Keys of this editor besides the item editors' own.
enum Key : int {
    // Handlers for these keys are set in BindKeys. BindNestedKeys clears most of them when the
    // editor runs as a record of a pick list.
    kKeyBalances = FX_KEY_F7,
    kKeyPriceBreak = FX_KEY_F8,
    kKeyAssembly = FX_KEY_SHIFT_F5,
    kKeyDefaults = FX_KEY_SHIFT_F9,
    kKeyAlternates = FX_KEY_ALT_P,
    kKeyActivity = FX_KEY_ALT_D
};

// The inactive status is only shown, never entered; its choices are No and Yes.
const char kInactiveChoices[] = "\001No,Yes";
// Each choice's position is its number, and that number is what Kind stores: Normal 1,
// Non-Inventory 2, Negative 3. TypeExit, ApplyStockRules, BalancesKey and AssemblyKey compare
// against these numbers.
const char kTypeChoices[] = "\001Normal,Non-Inventory,Negative";
// The choice numbers 1, 2 and 3 are stored in CodePrinted as 'Y', 'V' and 'B' by ScreenToRecord,
// and RecordToScreen turns them back into the numbers.
const char kPrintedChoices[] = "\001Your Code,Vendor's Code,Both";
// Shared by the four yes/no flags, which PutYesNoChoice writes to the form and ReadYesNoChoice
// reads back.
const char kYesNoChoices[] = "\001Yes,No";

using text::Trim;

using items::Ask;
using items::NotAvailable;
using text::Put;

// The picture file kept beside the product.
using PictureCompanion = items::ItemCompanion<CBwProdPictureTable>;

// The product form over the shared item editor. Prepare opens the satellite files and reads the
// defaults. Each record is copied to the form by RecordToScreen and read back by ScreenToRecord.
// Field exits and CheckBeforeSave enforce the stock, type and weight rules, and the key handlers
// save first before opening other screens on the same product.
class ProductEditor : public items::ItemEditor<TagProduct> {
public:
    // Two companions are registered with the base. The picture table follows each product record,
    // and the after-delete hook removes the product's satellites, asking about both the note file
    // and the activity.
    explicit ProductEditor(TagLookUp* caller) : ItemEditor(kProducts, caller)
    {
        auto pictures = std::make_unique<PictureCompanion>();
        // A raw pointer is kept before the unique_ptr is moved away; the base's companion list
        // owns the object from then on.
        pictures_ = pictures.get();
        AddCompanion(std::move(pictures));
        AddCompanion(std::make_unique<AfterDeleteCompanion>([this](const void* record) {
            DeleteSatellites(*static_cast<const TagProduct*>(record), true, true);
        }));
    }

    // ---- field exits
    int TypeExit();
    int WeightExit();
    int WeightUnitExit();

    // ---- keys
    int BalancesKey();
    int AssemblyKey();
    int HistoryKey();
    int NotesKey() override;
    int AlternatesKey();
    int PriceBreakKey();
    int DefaultsKey();
    int ActivityKey();

    // The delete of the satellites after the product was deleted; the note
    // file is asked about unless quiet.
    void DeleteSatellites(const TagProduct& product, bool askNotes, bool askActivity);

protected:
    std::span<const ScreenField> Template() const override;
    void BindFields(ScreenField* table) override;
    void BindKeys() override;
    void BindNestedKeys() override;
    bool Prepare() override;
    void ClearRecord() override;
    void RecordToScreen() override;
    void ScreenToRecord() override;
    int CheckBeforeSave() override;
    int CheckBeforeDelete() override;
    bool CodeTakenElsewhere(const std::string& code) override;
    // Every field is a lookup field. LookUp dispatches on the field number, and any field it does
    // not name falls back to a product pick list.
    bool LooksUp(int) override { return true; }  // by the field, else the products
    int LookUp(int field) override;
    void AfterNewRecord() override;
    void DrawTexts() override;
    void MakeTypeAhead() override;

private:
    // The shared item record, typed as a product. Field exits, checks and keys all change this
    // same record in place.
    TagProduct& Product() { return ItemRecord(); }
    void ReadDefaults();
    void ApplyStockRules();
    void SetUnitFields();
    // Saves before another screen opens: the save's answer.
    int SaveFirst() { return Save(); }
    // Puts the file on the product again (its position taken and set back).
    void Reposition() override;
    // Called when products made inactive are deleted in bulk. The picture row and the satellites
    // go without any question.
    void DeleteInactiveSatellites(const TagProduct& product) override;
    // True when the code is found on the first key of the assemblies file. A product that is a
    // component may not become non-inventory and may not be deleted.
    bool IsComponent(const char* code);
    // Shared by CheckBeforeDelete and by CheckBeforeSave when the product has just been made
    // inactive, so making a product inactive meets the same refusals as deleting it.
    int DeleteChecks(const TagProduct& p);
    // Formats a quantity through FxFormatNumber with the unit factor chosen by the caller, which
    // RecordToScreen always raises to at least 1.
    void ShowNumber(int field, const char* picture, int pack, double value);

    // Not owned: the object belongs to the base's companion list and lives as long as the editor.
    PictureCompanion* pictures_ = nullptr;
    // The template for each new record. Prepare fills it, and DefaultsKey fills it again after the
    // defaults screen closes.
    TagProduct defaults_{};
    // Prepare opens all of these. vendors_ is opened only for an interfaced store, so code that
    // uses it checks Interfaced() first.
    Table priceBreaks_, assemblies_, services_, general_, activity_, units_, alternates_, vendors_;
};

// ---- the field table
std::span<const ScreenField> ProductEditor::Template() const
{
    using bwps::Field;
    // The table is built once from three parts: 41 own fields, the user-defined block, and 8
    // display-only fields. The last of the 8 is an empty entry whose number is 0, and loops such
    // as the one in BindFields stop on it.
    static constexpr auto kFields = bwps::WithUdfFields(
        std::array<ScreenField, 41>{{
            Field(kCode, 1, 8, "%-14sC").Prompt(str::kItemCode).Flags(FX_FIELD_UPPER),
            Field(kDescription, 1, 46, "%-30s").Prompt(str::kItemDescription),
            Field(kInactive, 2, 28, "%-10sm")
                .Prompt(str::kItemInactive)
                .Choices(kInactiveChoices)
                .DisplayOnly(),
            Field(kAccount, 3, 14, "%-5s").Prompt(str::kItemSalesAccount).Flags(FX_FIELD_UPPER),
            Field(kType, 3, 45, "%-32sm").Prompt(str::kItemKind).Choices(kTypeChoices),
            Field(kAlternateCode, 4, 14, "%-8s").Prompt(str::kItemAlternateCode),
            Field(kCodePrinted, 4, 45, "%-29sm")
                .Prompt(str::kItemPrintedCode)
                .Choices(kPrintedChoices),
            Field(kReorderLevel, 5, 14, "%6lu").Prompt(str::kItemReorderLevel),
            Field(kNumber278, 5, 45, "%6lu").Prompt(str::kItemNumber2),
            Field(kText91, 5, 62, "%-10s").Prompt(str::kItemTextOrPicture),
            Field(kPicture, 6, 62, "%-255sP").Prompt(str::kItemTextOrPicture),
            Field(kStandardCost, 11, 24, "%11.4fu").Prompt(str::kItemStandardCost),
            Field(kAverageCost, 12, 24, "%11.4fu").Prompt(str::kItemAverageCost).DisplayOnly(),
            Field(kLastCost, 13, 24, "%11.4fu").Prompt(str::kItemLastCost).DisplayOnly(),
            Field(kUnit1, 7, 10, "%-8s").Prompt(str::kItemUnit),
            Field(kUnits1, 7, 30, "%-4u").Prompt(str::kItemUnitCount),
            Field(kVendor1, 8, 10, "%-10sC").Prompt(str::kItemVendor).Flags(FX_FIELD_UPPER),
            Field(kVendorCode1, 8, 26, "%-14sC").Prompt(str::kItemVendorCode),
            Field(kDate286, 9, 23, "nn/nn/nn").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kVendor2, 15, 10, "%-10sC").Prompt(str::kItemFurtherVendor).Flags(FX_FIELD_UPPER),
            Field(kVendorCode2, 15, 26, "%-14sC").Prompt(str::kItemFurtherVendor),
            Field(kVendor3, 16, 10, "%-10sC").Prompt(str::kItemFurtherVendor).Flags(FX_FIELD_UPPER),
            Field(kVendorCode3, 16, 26, "%-14sC").Prompt(str::kItemFurtherVendor),
            Field(kUnit2, 7, 49, "%-8s").Prompt(str::kItemUnit2),
            Field(kUnits2, 7, 69, "%-4u").Prompt(str::kItemUnit2Count),
            Field(kPrice, 8, 57, "%11.4fu").Prompt(str::kItemUnitPrice),
            Field(kDate282, 9, 57, "nn/nn/nn").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kWeight, 3, 14, "%12.4f").Prompt(str::kItemWeight),
            Field(kWeightUnit, 3, 45, "%-6s").Prompt(str::kItemWeightUnit).Flags(FX_FIELD_UPPER),
            Field(kPriceBreak1, 11, 50, "%-5sC").Prompt(str::kItemPriceBreak).Flags(FX_FIELD_UPPER),
            Field(kPriceBreak1 + 1, 11, 67, "%-5sC")
                .Prompt(str::kItemPriceBreak)
                .Flags(FX_FIELD_UPPER),
            Field(kPriceBreak1 + 2, 12, 50, "%-5sC")
                .Prompt(str::kItemPriceBreak)
                .Flags(FX_FIELD_UPPER),
            Field(kPriceBreak1 + 3, 12, 67, "%-5sC")
                .Prompt(str::kItemPriceBreak)
                .Flags(FX_FIELD_UPPER),
            Field(kPriceBreak1 + 4, 13, 50, "%-5sC")
                .Prompt(str::kItemPriceBreak)
                .Flags(FX_FIELD_UPPER),
            Field(kPriceBreak6, 13, 67, "%-5sC").Prompt(str::kItemPriceBreak).Flags(FX_FIELD_UPPER),
            Field(kRelated1, 15, 49, "%-14sC")
                .Prompt(str::kItemRelatedProduct)
                .Flags(FX_FIELD_UPPER),
            Field(kRelated2, 16, 49, "%-14sC")
                .Prompt(str::kItemRelatedProduct)
                .Flags(FX_FIELD_UPPER),
            Field(kFlag264, 18, 17, "%-10sm").Prompt(str::kItemOption1).Choices(kYesNoChoices),
            Field(kSerial, 18, 41, "%-10sm").Prompt(str::kItemSerials).Choices(kYesNoChoices),
            Field(kFlag267, 18, 66, "%-10sm").Prompt(str::kItemOption2).Choices(kYesNoChoices),
            Field(kFlag263, 19, 17, "%-10sm").Prompt(str::kItemOption3).Choices(kYesNoChoices),
        }},
        5, items::kUdfValuePrompt,
        std::array<ScreenField, 8>{{
            Field(kBalance, 17, 14, "%12.2f").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kOnHand1, 18, 14, "%11.4fF").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kOnHand2, 18, 45, "%11.4fF").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kCommitted, 19, 14, "%11.4fF").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kFurther, 19, 45, "%11.4fF").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kWarehouse, 2, 50, "%-3sC").Prompt(kShownOnlyPrompt).DisplayOnly(),
            Field(kMasterCode, 17, 45, "%-10sC").Prompt(kShownOnlyPrompt).DisplayOnly(),
            {},
        }});
    // A compile-time guard that renumbering the enum or adding a field has not moved entries away
    // from their numbers.
    static_assert(kFields[kFirstUdf - 1].number == kFirstUdf &&
                  kFields[kBalance - 1].number == kBalance);
    // The span points at the function-local static, so it stays valid for the whole run.
    return kFields;
}

// Exit handlers are attached to the table by number minus one. The date check goes on the two
// user-defined date fields.
void ProductEditor::BindFields(ScreenField* table)
{
    table[kType - 1].exitHandler = EditorHandler<ProductEditor, &ProductEditor::TypeExit>;
    table[kWeight - 1].exitHandler = EditorHandler<ProductEditor, &ProductEditor::WeightExit>;
    table[kWeightUnit - 1].exitHandler =
        EditorHandler<ProductEditor, &ProductEditor::WeightUnitExit>;
    table[kUdfDate1 - 1].exitHandler = ValidateDateField;
    table[kUdfDate2 - 1].exitHandler = ValidateDateField;
    // Without the ledger interface the vendors file is not opened. The three vendor fields are
    // made read-only, which matches LookUp refusing vendor lookups in that case.
    if (!Interfaced())
        for (int f : {kVendor1, kVendor2, kVendor3})
            table[f - 1].displayOnly = 1;
    if (Nested()) {
        // a record of a pick list shows no dates: the rows of the first
        // page under theirs (costs, vendors 2 and 3, price breaks, related
        // products, flags) close up by one
        const int datesRow = table[kDate286 - 1].row;
        for (ScreenField* f = table; f->number != 0; ++f) {
            // A field moves only when its number falls in one of the two ranges and it sits below
            // the dates. For example, kStandardCost goes from row 11 to 10 and kFlag264 from row
            // 18 to 17, while kUnit1 on row 7 stays put.
            const bool moves = (f->number >= kStandardCost && f->number <= kVendorCode3) ||
                               (f->number >= kPriceBreak1 && f->number <= kFlag263);
            if (moves && f->row > datesRow)
                --f->row;
        }
    }
}

void ProductEditor::BindKeys()
{
    // The common item keys are bound first, so the bindings below are the last ones set on the
    // form for these keys.
    BindItemKeys();
    auto bind = [this](int key, FxHandler handler) { FxSetKeyHandler(Form(), key, handler); };
    bind(kKeyPriceBreak, EditorHandler<ProductEditor, &ProductEditor::PriceBreakKey>);
    // Of the product's keys, only the price-break key gets a caption here.
    FxSetKeyCaption(Form(), kKeyPriceBreak, "Price Breaks");
    bind(kKeyHistory, EditorHandler<ProductEditor, &ProductEditor::HistoryKey>);
    bind(kKeyAssembly, EditorHandler<ProductEditor, &ProductEditor::AssemblyKey>);
    bind(kKeyDefaults, EditorHandler<ProductEditor, &ProductEditor::DefaultsKey>);
    bind(kKeyBalances, EditorHandler<ProductEditor, &ProductEditor::BalancesKey>);
    bind(kKeyActivity, EditorHandler<ProductEditor, &ProductEditor::ActivityKey>);
    bind(kKeyAlternates, EditorHandler<ProductEditor, &ProductEditor::AlternatesKey>);
}

void ProductEditor::BindNestedKeys()
{
    // In a pick list, keys that would open other screens, replace, delete or work on inactive
    // records get no handler.
    for (int key : std::initializer_list<int>{
             kKeyPriceBreak, kKeyHistory, kKeyAssembly, kKeyDefaults, kKeyReplace, kKeyActivity,
             kKeyDescriptions, kKeyDeleteInactive, kKeyAlternates, static_cast<int>(kKeyDelete)})
        FxSetKeyHandler(Form(), key, nullptr);
    // a record of a pick list: its dates are not shown
    FxFieldSetState(Form(), kDate286, 2);
    FxFieldSetState(Form(), kDate282, 2);
}

// Codes typed into the product's fields are completed from their files:
// the product code from every product, the related products from the
// active ones, vendors (an interfaced store's), price breaks and the
// weight unit from theirs.
void ProductEditor::MakeTypeAhead()
{
    // The type-ahead objects take the file handle as a short.
    auto handle = [](Table& t) { return static_cast<short>(t.Handle()); };
    AttachTypeAhead(std::make_unique<AutoLookupProduct>(handle(File())), {kCode});
    AttachTypeAhead(std::make_unique<AutoLookupActiveProd>(handle(File())), {kRelated1, kRelated2});
    // Vendors are completed only when the vendor file was actually opened.
    if (Interfaced() && vendors_.IsOpen())
        AttachTypeAhead(std::make_unique<AutoLookupVendor>(handle(vendors_)),
                        {kVendor1, kVendor2, kVendor3});
    AttachTypeAhead(std::make_unique<AutoLookupPriceBreak>(handle(priceBreaks_)),
                    {kPriceBreak1, kPriceBreak1 + 1, kPriceBreak1 + 2, kPriceBreak1 + 3,
                     kPriceBreak1 + 4, kPriceBreak6});
    AttachTypeAhead(std::make_unique<AutoLookupWeightUnit>(handle(units_)), {kWeightUnit});
}

bool ProductEditor::Prepare()
{
    // The interface must be prepared first, because Interfaced() decides below whether the vendors
    // file is opened at all.
    if (!PrepareInterface())
        return false;
    // the vendors are the ledger's: an interfaced store's only
    if (!OpenFiles({{&priceBreaks_, FileNo::PriceBook},
                    {&assemblies_, FileNo::Assemblies},
                    {&services_, FileNo::Services},
                    {&general_, FileNo::General},
                    {&activity_, FileNo::ProductActivity},
                    {&units_, FileNo::Units},
                    {&alternates_, FileNo::AlternateProducts},
                    {Interfaced() ? &vendors_ : nullptr, FileNo::Vendors}}))
        return false;
    // Comes after OpenFiles because the stored defaults are read from general_.
    ReadDefaults();
    return true;
}

void ProductEditor::ReadDefaults()
{
    // Only a scratch buffer for the call; the product defaults land in defaults_.
    TagDefaults stored{};
    // If the stored defaults cannot be read, the built-in ones are used, so defaults_ is always
    // filled before the first new record.
    if (!ReadProductDefaults(general_, &stored, &defaults_))
        BuiltInProductDefaults(&defaults_);
}

void ProductEditor::ClearRecord()
{
    TagProduct& p = Product();
    // The new record is a full copy of the defaults, then adjusted by StartProductFromDefaults.
    p = defaults_;
    StartProductFromDefaults(&p);
}

void ProductEditor::ShowNumber(int field, const char* picture, int pack, double value)
{
    // Zeroed so the field gets an empty string if the formatter writes nothing.
    char text[64] = {};
    FxFormatNumber(text, picture, 0, pack, value);
    FxFieldSet(Form(), field, text);
}

void ProductEditor::RecordToScreen()
{
    TagProduct& p = Product();
    char text[300];
    auto set = [&](int field, const char* value, size_t width) {
        FxFieldSet(Form(), field, bwps::text::FieldTrim(value, width).c_str());
    };
    ShowHead(p.AccountCode);
    // A Kind outside 1 to 3 is shown as Normal. ScreenToRecord and TypeExit apply the same clamp.
    FxChoiceSet(Form(), kType, p.Kind >= 1 && p.Kind <= 3 ? p.Kind : 1);
    set(kAlternateCode, p.AlternateCode, sizeof p.AlternateCode);
    FxChoiceSet(Form(), kCodePrinted, p.CodePrinted == 'V' ? 2 : p.CodePrinted == 'B' ? 3 : 1);
    // Both values are copied to uint32_t locals so the two pairs in the list have one type.
    const uint32_t reorderLevel = p.ReorderLevel, number278 = p.Number278;
    for (auto [field, value] :
         {std::pair{kReorderLevel, reorderLevel}, std::pair{kNumber278, number278}}) {
        // Zero is shown blank: a reorder level of 0 shows as an empty field, 12 shows as "    12".
        // Reading back with strtoul turns a blank into 0 again.
        if (value == 0)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%6lu", static_cast<unsigned long>(value));
        FxFieldSet(Form(), field, text);
    }
    set(kText91, p.Text91, sizeof p.Text91);
    // The picture path comes from the companion table, not the product record. It is converted to
    // UTF-8 for the form.
    char path[PICTURE_FULL_PATH_SIZE] = {};
    pictures_->Table().GetFullPath(path, sizeof path);
    FxFieldSet(Form(), kPicture, encoding::Utf8FromKept(path).c_str());
    // text is reused for every amount; each one is set on the form before the next is formatted
    // into it.
    FxFieldSet(Form(), kStandardCost, FxFormatAmount(p.Amounts[PRODUCT_STANDARD_COST], text, 4));
    FxFieldSet(Form(), kAverageCost, FxFormatAmount(p.Amounts[PRODUCT_AVERAGE_COST], text, 4));
    FxFieldSet(Form(), kLastCost, FxFormatAmount(p.Amounts[PRODUCT_LAST_COST], text, 4));
    set(kUnit1, p.Unit1, sizeof p.Unit1);
    // UnitFactor is signed and printed with %d; SecondUnitFactor is unsigned and printed with %u.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(p.UnitFactor));
    FxFieldSet(Form(), kUnits1, text);
    set(kUnit2, p.Unit2, sizeof p.Unit2);
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(p.SecondUnitFactor));
    FxFieldSet(Form(), kUnits2, text);
    set(kVendor1, p.Vendor1, sizeof p.Vendor1);
    set(kVendor2, p.Vendor2, sizeof p.Vendor2);
    set(kVendor3, p.Vendor3, sizeof p.Vendor3);
    set(kVendorCode1, p.VendorCodes[0], sizeof p.VendorCodes[0]);
    set(kVendorCode2, p.VendorCodes[1], sizeof p.VendorCodes[1]);
    set(kVendorCode3, p.VendorCodes[2], sizeof p.VendorCodes[2]);
    // In a pick list the date fields are hidden and nothing is written to them.
    if (!Nested()) {
        const int32_t date286 = p.LastDate, date282 = p.Date282;
        for (auto [field, date] : {std::pair{kDate286, date286}, std::pair{kDate282, date282}}) {
            // A date of 0 is shown blank.
            text[0] = '\0';
            if (date != 0)
                FxDateFormat(text, date);
            FxFieldSet(Form(), field, text);
        }
    }
    FxFieldSet(Form(), kPrice, FxFormatAmount(p.Amounts[PRODUCT_PRICE], text, 4));
    const double weight = p.Weight;
    FxFieldSet(Form(), kWeight, FxFormatAmount(weight, text, 4));
    set(kWeightUnit, p.WeightUnit, sizeof p.WeightUnit);
    for (int i = 0; i < 6; ++i)
        set(kPriceBreak1 + i, p.PriceBreaks[i], sizeof p.PriceBreaks[i]);
    set(kRelated1, p.Related[0], sizeof p.Related[0]);
    set(kRelated2, p.Related[1], sizeof p.Related[1]);
    // This changes the record itself, not just the form. A product that is not an assembly always
    // gets AssemblyOnly 'N', even if the file held something else.
    const char assembly = p.YesNo[PRODUCT_FLAG_ASSEMBLY];
    if (assembly == 'N' || assembly == 'n' || assembly == '\0')
        p.AssemblyOnly = 'N';
    PutYesNoChoice(Form(), kFlag264, p.YesNo[2]);
    PutYesNoChoice(Form(), kSerial, p.YesNo[PRODUCT_FLAG_SERIALS]);
    PutYesNoChoice(Form(), kFlag267, p.AssemblyOnly);
    PutYesNoChoice(Form(), kFlag263, p.YesNo[1]);
    // The assembly-only flag can be entered only for an assembly. AssemblyKey opens or closes it
    // again after the assembly screen.
    FxFieldSetDisplayOnly(Form(), kFlag267,
                          assembly == 'N' || assembly == 'n' || assembly == '\0' ? 1 : 0);
    ShowUdf(kFirstLabel);
    FxFieldSet(Form(), kBalance, FxFormatAmount(p.Amounts[PRODUCT_VALUE], text, 2));
    // Factors of 0 or below count as 1, so a factor of 0 or -4 shows quantities with 1, and a
    // factor of 12 with 12. Both on-hand fields show the same quantity, once with each unit's
    // factor.
    const int pack1 = p.UnitFactor > 1 ? p.UnitFactor : 1;
    const int pack2 = p.SecondUnitFactor > 1 ? p.SecondUnitFactor : 1;
    ShowNumber(kOnHand1, "%11.4fF", pack1, p.Amounts[PRODUCT_QUANTITY]);
    ShowNumber(kOnHand2, "%11.4fF", pack2, p.Amounts[PRODUCT_QUANTITY]);
    ShowNumber(kCommitted, "%11.4fF", pack2, p.Amounts[PRODUCT_SECOND_QUANTITY]);
    ShowNumber(kFurther, "%11.4fF", pack1, p.Amounts[PRODUCT_FURTHER_QUANTITY]);
    set(kWarehouse, p.Warehouse, sizeof p.Warehouse);
    set(kMasterCode, p.MasterCode, sizeof p.MasterCode);
    // Runs last because it reads the type choice set above.
    ApplyStockRules();
}

// Costs, units and the weight unit by the stock, the type and the weight.
void ProductEditor::ApplyStockRules()
{
    const TagProduct& p = Product();
    const double onHand = p.Amounts[PRODUCT_QUANTITY],
                 committed = p.Amounts[PRODUCT_SECOND_QUANTITY],
                 further = p.Amounts[PRODUCT_FURTHER_QUANTITY];
    // The type is read from the form, not from Kind. This lets TypeExit call ApplyStockRules to
    // lock or open fields for the choice just made.
    const bool nonInventory = FxChoiceGet(Form(), kType) == 2;
    // Any non-zero quantity counts as stock, negative ones included. For example, on hand 0 and
    // committed 5 locks the average and last cost.
    const bool stock = onHand != 0 || committed != 0 || further != 0;
    FxFieldSetDisplayOnly(Form(), kAverageCost, stock || nonInventory ? 1 : 0);
    FxFieldSetDisplayOnly(Form(), kLastCost, stock || nonInventory ? 1 : 0);
    // The standard cost is locked only for non-inventory products; stock alone leaves it
    // enterable.
    FxFieldSetDisplayOnly(Form(), kStandardCost, nonInventory ? 1 : 0);
    const double weight = p.Weight;
    // With no weight there is no unit to enter. WeightExit and ScreenToRecord keep the unit blank
    // in that case.
    FxFieldSetDisplayOnly(Form(), kWeightUnit, weight == 0 ? 1 : 0);
    SetUnitFields();
}

// Units are enterable only while the product holds no stock and is no
// sub-item of a master item.
void ProductEditor::SetUnitFields()
{
    const TagProduct& p = Product();
    // Negative quantities do not block the units here, unlike ApplyStockRules' test. On hand -3
    // locks the costs but leaves the units enterable.
    const bool free = p.Amounts[PRODUCT_QUANTITY] <= 0 && p.Amounts[PRODUCT_SECOND_QUANTITY] <= 0 &&
                      p.Amounts[PRODUCT_FURTHER_QUANTITY] <= 0 &&
                      bwps::text::FieldTrim(p.MasterCode, sizeof p.MasterCode).empty();
    FxFieldSetDisplayOnly(Form(), kUnits1, free ? 0 : 1);
    FxFieldSetDisplayOnly(Form(), kUnits2, free ? 0 : 1);
}

void ProductEditor::ScreenToRecord()
{
    TagProduct& p = Product();
    auto get = [&](int field) { return FieldText(field); };
    ReadHead(p.AccountCode);
    const int type = FxChoiceGet(Form(), kType);
    // Any choice outside 1 to 3 is saved as Normal.
    p.Kind = static_cast<uint8_t>(type >= 1 && type <= 3 ? type : 1);
    Put(p.AlternateCode, get(kAlternateCode));
    const int printed = FxChoiceGet(Form(), kCodePrinted);
    // Choice 1, or any unexpected value, is stored as 'Y'.
    p.CodePrinted = printed == 2 ? 'V' : printed == 3 ? 'B' : 'Y';
    // strtoul gives 0 for a blank or non-numeric field, the same value a blank field stands for
    // when the record is shown.
    p.ReorderLevel = static_cast<uint32_t>(std::strtoul(get(kReorderLevel).c_str(), nullptr, 10));
    p.Number278 = static_cast<uint32_t>(std::strtoul(get(kNumber278).c_str(), nullptr, 10));
    Put(p.Text91, get(kText91));
    auto amount = [&](int field) {
        double value = 0;
        // A field that fails to parse is saved as 0, not left at its old value.
        if (FxParseNumber(FxFieldGet(Form(), field), 0, &value) != 0)
            value = 0;
        return value;
    };
    p.Amounts[PRODUCT_STANDARD_COST] = amount(kStandardCost);
    p.Amounts[PRODUCT_AVERAGE_COST] = amount(kAverageCost);
    p.Amounts[PRODUCT_LAST_COST] = amount(kLastCost);
    p.Amounts[PRODUCT_PRICE] = amount(kPrice);
    p.Weight = amount(kWeight);
    Put(p.Unit1, get(kUnit1));
    Put(p.Unit2, get(kUnit2));
    // atoi gives 0 for a blank field. CheckBeforeSave refuses non-positive units before a save
    // gets this far.
    p.UnitFactor = static_cast<int16_t>(std::atoi(get(kUnits1).c_str()));
    p.SecondUnitFactor = static_cast<uint16_t>(std::atoi(get(kUnits2).c_str()));
    Put(p.Vendor1, get(kVendor1));
    Put(p.Vendor2, get(kVendor2));
    Put(p.Vendor3, get(kVendor3));
    Put(p.VendorCodes[0], get(kVendorCode1));
    Put(p.VendorCodes[1], get(kVendorCode2));
    Put(p.VendorCodes[2], get(kVendorCode3));
    const std::string unit = bwps::encoding::UpperStored(get(kWeightUnit));
    // The weight unit is uppercased and kept only when there is a weight. With weight 0 the stored
    // unit is blank, whatever the field held.
    Put(p.WeightUnit, p.Weight == 0 ? std::string() : unit);
    for (int i = 0; i < 6; ++i)
        Put(p.PriceBreaks[i], get(kPriceBreak1 + i));
    Put(p.Related[0], get(kRelated1));
    Put(p.Related[1], get(kRelated2));
    p.YesNo[2] = static_cast<char>(ReadYesNoChoice(Form(), kFlag264));
    p.YesNo[PRODUCT_FLAG_SERIALS] = static_cast<char>(ReadYesNoChoice(Form(), kSerial));
    p.YesNo[1] = static_cast<char>(ReadYesNoChoice(Form(), kFlag263));
    const char assembly = p.YesNo[PRODUCT_FLAG_ASSEMBLY];
    // The flag is read from the form only for an assembly; otherwise it is forced to 'N', matching
    // RecordToScreen.
    p.AssemblyOnly = assembly == 'N' || assembly == 'n' || assembly == '\0'
                         ? 'N'
                         : static_cast<char>(ReadYesNoChoice(Form(), kFlag267));
    ReadUdf(kFirstUdf);
    // A blank path resets the companion's buffer to an entry keyed by the product code. A
    // non-blank path is stored as the picture's full path.
    const std::string path = get(kPicture);
    if (path.empty())
        pictures_->Table().InitDataBuffer(p.Code);
    else
        pictures_->Table().SetFullPath(path.c_str());
}

// Two pages: the product's own fields, then its weight, user-defined
// fields and quantities; the code, description, status and warehouse show
// on both.
void ProductEditor::DrawTexts()
{
    // Walks the field numbers from kAccount to kMasterCode. kWeight, kWeightUnit and every number
    // from kFirstLabel on go to page 2, so kPrice goes to page 1 and kOnHand1 to page 2.
    // kWarehouse is skipped and keeps its default page.
    for (int f = kAccount; f <= kMasterCode; ++f) {
        const bool second = f == kWeight || f == kWeightUnit || f >= kFirstLabel;
        if (f != kWarehouse)
            FxFieldSetPage(Form(), f, second ? 2 : 1);
    }
}

void ProductEditor::AfterNewRecord()
{
    // The edit-list key is turned off for this editor.
    SetKey(kKeyEditList, false);
    // Sets the choice letters for the type and code-printed fields.
    FxSetChoiceLetters(Window(), 0, kType, "\003NIG");
    FxSetChoiceLetters(Window(), 0, kCodePrinted, "\003YVB");
    OfferInactive();
}

// A service of the code refuses it; an unreadable service file does not.
bool ProductEditor::CodeTakenElsewhere(const std::string& code)
{
    return items::HeldByOtherFile(services_, FileNo::Services, code, bwps::msg::kItemExists, false);
}

bool ProductEditor::IsComponent(const char* code)
{
    // A non-zero result means a record exists for the code on the assemblies file.
    return FindByCodeOnKey1(code, assemblies_.Handle()) != 0;
}

// ---- field exits
int ProductEditor::TypeExit()
{
    TagProduct& p = Product();
    const int chosen = FxChoiceGet(Form(), kType);
    // The type before the change is taken from the record, clamped as on display.
    const int before = p.Kind >= 1 && p.Kind <= 3 ? p.Kind : 1;
    const double onHand = p.Amounts[PRODUCT_QUANTITY];
    // Moving to non-inventory needs zero on hand and a product that is no component. Re-choosing
    // non-inventory when the product already is non-inventory skips these checks.
    if (chosen == 2 && before != 2) {
        if (onHand != 0) {
            ShowMessage(bwps::msg::kOnHandNotZero, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        if (IsComponent(p.Code)) {
            ShowMessage(bwps::msg::kProductComponent, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
    }
    // Leaving Negative needs on hand at least 0 and at least the second quantity. On hand 4 with a
    // second quantity of 6 is refused, and so is on hand -1.
    if (before == 3 && chosen != 3 && (onHand < 0 || onHand < p.Amounts[PRODUCT_SECOND_QUANTITY])) {
        ShowMessage(bwps::msg::kNegativeStock, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Non-inventory has no costs: all three are zeroed in the record and on the form, each time
    // this choice is confirmed.
    if (chosen == 2) {
        char text[32];
        p.Amounts[PRODUCT_STANDARD_COST] = p.Amounts[PRODUCT_AVERAGE_COST] =
            p.Amounts[PRODUCT_LAST_COST] = 0;
        for (int f : {kStandardCost, kAverageCost, kLastCost})
            FxFieldSet(Form(), f, FxFormatAmount(0.0, text, 4));
    }
    // Kind is updated at once. CheckBeforeSave therefore re-runs this exit only when the field was
    // changed without being left.
    p.Kind = static_cast<uint8_t>(chosen);
    ApplyStockRules();
    return FX_GO_ON;
}

int ProductEditor::WeightExit()
{
    double weight = 0;
    // Text that does not parse counts as a weight of 0.
    if (FxParseNumber(FxFieldGet(Form(), kWeight), 0, &weight) != 0)
        weight = 0;
    if (weight < 0) {
        ShowMessage(bwps::msg::kNegativeWeight, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Stored at once so ApplyStockRules and ScreenToRecord see the new weight.
    Product().Weight = weight;
    if (weight == 0) {
        FxFieldSet(Form(), kWeightUnit, "");
        FxFieldSetDisplayOnly(Form(), kWeightUnit, 1);
        return FX_GO_ON;
    }
    FxFieldSetDisplayOnly(Form(), kWeightUnit, 0);
    // A blank unit is filled from the default weight unit when one is found. If none is found it
    // stays blank, and WeightUnitExit and CheckBeforeSave refuse it.
    if (FieldText(kWeightUnit).empty()) {
        WeightUnitRecord unit{};
        if (GetWUnitDefault(&unit, units_.Handle(), 1))
            FxFieldSet(Form(), kWeightUnit,
                       bwps::text::FieldTrim(unit.code, sizeof unit.code).c_str());
    }
    return FX_GO_ON;
}

int ProductEditor::WeightUnitExit()
{
    // Uppercased in the stored encoding, so the lookup and the field match the form the unit has
    // on file.
    std::string code = bwps::encoding::UpperStored(FieldText(kWeightUnit));
    double weight = 0;
    // The weight is read from the form, not the record, so the check holds even when the weight
    // field was not left.
    if (FxParseNumber(FxFieldGet(Form(), kWeight), 0, &weight) != 0)
        weight = 0;
    if (code.empty()) {
        if (weight != 0) {
            ShowMessage(bwps::msg::kWeightUnitMissing, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        return FX_GO_ON;
    }
    KeyBuffer key;
    // At most six bytes of the code go into the key.
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 6));
    WeightUnitRecord unit{};
    const Status s = units_.Get(B_GET_EQUAL, key.bytes, &unit, sizeof unit);
    if (!s.Ok()) {
        // A missing unit gets its own message; any other record manager status is reported as an
        // error. Both keep the cursor on the field.
        if (s.Is(B_KEY_NOT_FOUND))
            ShowMessage(bwps::msg::kWeightUnitUnknown, MESSAGE_DEFAULT_CONTEXT);
        else
            ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::Units), 0);
        return FX_STAY;
    }
    // Writes the uppercased code back into the field.
    FxFieldSet(Form(), kWeightUnit, code.c_str());
    return FX_GO_ON;
}

// ---- save and delete checks
int ProductEditor::CheckBeforeSave()
{
    // Each refusal below puts the cursor on the field that failed.
    auto focus = [this](int field) {
        FxFocusField(Form(), field);
        return FX_STAY_FOCUSED;
    };
    // A store interfaced with the flag 'I' must carry a sales account before the product is saved.
    if (Interfaced() && GetInterfaceFlag() == 'I' &&
        CheckAccount(bwps::msg::kProductNoAccount) != FX_GO_ON)
        return FX_STAY_FOCUSED;
    // an item type refused on leaving its field is not saved by the key
    if (FxChoiceGet(Form(), kType) != Product().Kind && TypeExit() != FX_GO_ON)
        return focus(kType);
    // Both unit counts must be positive: a blank, "0" or "-2" is refused.
    for (int f : {kUnits1, kUnits2}) {
        if (std::atoi(FieldText(f).c_str()) <= 0) {
            ShowMessage(bwps::msg::kUnitsZero, MESSAGE_DEFAULT_CONTEXT);
            return focus(f);
        }
    }
    // the weight and its unit as their exits would have them
    double weight = 0;
    if (FxParseNumber(FxFieldGet(Form(), kWeight), 0, &weight) != 0)
        weight = 0;
    if (weight < 0) {
        ShowMessage(bwps::msg::kNegativeWeight, MESSAGE_DEFAULT_CONTEXT);
        return focus(kWeight);
    }
    // WeightUnitExit repeats the lookup and shows its own messages. With weight 0 the unit is not
    // checked, because ScreenToRecord stores it blank anyway.
    if (weight != 0) {
        const int unit = WeightUnitExit();
        if (unit != FX_GO_ON)
            return focus(kWeightUnit);
    }
    // Each non-blank related product must exist on the products file. Unlike type-ahead, this
    // check also accepts an inactive product.
    for (int f : {kRelated1, kRelated2}) {
        const std::string code = FieldText(f);
        if (code.empty())
            continue;
        KeyBuffer key;
        // At most 14 bytes of the code go into the key.
        std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 14));
        TagProduct other{};
        // a work copy: the master file's position stays on the edited product
        Table products;
        // Opens its own handle to the products file.
        Status s = products.Open(FileNo::Products);
        if (s.Ok())
            s = products.Get(B_GET_EQUAL, key.bytes, &other, sizeof other);
        if (!s.Ok()) {
            if (s.Is(B_KEY_NOT_FOUND))
                ShowMessage(bwps::msg::kNotOnFile, MESSAGE_DEFAULT_CONTEXT);
            else
                ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::Products), 0);
            return focus(f);
        }
    }
    for (int f = kPriceBreak1; f <= kPriceBreak6; ++f) {
        const std::string code = FieldText(f);
        if (code.empty())
            continue;
        KeyBuffer key;
        // At most five bytes of the code go into the key.
        std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 5));
        // The buffer only receives the record; its content is not used.
        uint8_t record[128];
        const Status s = priceBreaks_.Get(B_GET_EQUAL, key.bytes, record, sizeof record);
        if (!s.Ok()) {
            if (s.Is(B_KEY_NOT_FOUND))
                ShowMessage(bwps::msg::kPriceBreakUnknown, MESSAGE_DEFAULT_CONTEXT);
            else
                ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::PriceBook), 0);
            return focus(f);
        }
    }
    // A product just made inactive must pass the same checks as a delete.
    if (MadeInactive() && DeleteChecks(Product()) != FX_GO_ON)
        return FX_STAY;
    return FX_GO_ON;
}

int ProductEditor::DeleteChecks(const TagProduct& p)
{
    if (bwps::text::FieldTrim(p.Code, sizeof p.Code).empty()) {
        ShowMessage(bwps::msg::kNoItem, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Any non-zero value or quantity blocks the delete, negative ones included.
    if (p.Amounts[PRODUCT_VALUE] != 0 || p.Amounts[PRODUCT_QUANTITY] != 0 ||
        p.Amounts[PRODUCT_SECOND_QUANTITY] != 0 || p.Amounts[PRODUCT_FURTHER_QUANTITY] != 0) {
        ShowMessage(bwps::msg::kProductStock, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    // Neither an assembly nor a component may be deleted.
    if (p.YesNo[PRODUCT_FLAG_ASSEMBLY] == 'Y' || IsComponent(p.Code)) {
        ShowMessage(bwps::msg::kProductAssembly, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    bool history = false;
    // A non-zero entry anywhere in the 4 by 3 Runs block counts as history.
    for (int run = 0; run < 4; ++run)
        for (int i = 0; i < 3; ++i)
            history = history || p.Runs[run][i] != 0;
    // History does not block; it asks. Any answer other than 1 stops the delete.
    if (history && Ask(bwps::msg::kProductHistory, MESSAGE_BUTTONS_CONTINUE_CANCEL, 1) != 1)
        return FX_STAY;
    return FX_GO_ON;
}

int ProductEditor::CheckBeforeDelete()
{
    return DeleteChecks(Product());
}

void ProductEditor::DeleteSatellites(const TagProduct& product, bool askNotes, bool askActivity)
{
    // The trimmed code is used for the detail and activity files.
    const std::string code = bwps::text::FieldTrim(product.Code, sizeof product.Code);
    items::RemoveNoteFile(FileNo::Products, product.NoteName, askNotes);
    DeleteItemDetails(0, code.c_str());
    // The activity is deleted only if any exists. When askActivity is false it goes without a
    // question.
    if (HasProductActivity(code.c_str(), activity_.Handle()) &&
        (!askActivity || Ask(bwps::msg::kDeleteActivity, MESSAGE_BUTTONS_YES_NO, 1) == 1))
        DeleteProductActivity(code.c_str(), activity_.Handle());
}

// ---- lookups
int ProductEditor::LookUp(int field)
{
    // The field's text, cut to 63 characters, starts the pick list. A blank field passes null and
    // the list starts at the top.
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", FieldText(field).c_str());
    // Every successful pick writes the chosen code into the field, redraws the form and reports
    // FX_LOOKUP_SET.
    auto pick = [&](const char* value) {
        FxFieldSet(Form(), field, value);
        FxFormRedrawAfterPick(Context(), Form());
        return FX_LOOKUP_SET;
    };
    if (field == kAccount)
        return LookUpAccount();
    if (field == kVendor1 || field == kVendor2 || field == kVendor3) {
        if (!Interfaced()) {
            ShowMessage(bwps::msg::kNotInterfaced, MESSAGE_DEFAULT_CONTEXT);
            return FX_STAY;
        }
        uint8_t vendor[1024] = {};
        if (!FlyVendors(text[0] ? text : nullptr, 1, vendors_.Handle(), vendor, 4, 16, 13, 49,
                        nullptr, 0))
            return FX_STAY;
        // The vendor code is taken as the first 11 bytes of the returned record, trimmed.
        return pick(bwps::text::FieldTrim(reinterpret_cast<const char*>(vendor), 11).c_str());
    }
    if (field == kWeightUnit) {
        WeightUnitRecord unit{};
        if (!FlyWUCodes(text[0] ? text : nullptr, No(FileNo::Units), 1, units_.Handle(), &unit, 5,
                        21, 10, 53))
            return FX_STAY;
        return pick(bwps::text::FieldTrim(unit.code, sizeof unit.code).c_str());
    }
    if (field >= kPriceBreak1 && field <= kPriceBreak6) {
        uint8_t priceBreak[128] = {};
        if (!FlyPriceBreaks(text[0] ? text : nullptr, 1, priceBreaks_.Handle(), priceBreak, 4, 14,
                            13, 53, EditPriceBreaksFromList))
            return FX_STAY;
        // The price-break code is taken as the first 6 bytes of the returned record, trimmed.
        return pick(bwps::text::FieldTrim(reinterpret_cast<const char*>(priceBreak), 6).c_str());
    }
    if (field == kCode)
        return LookUpCode([](const char* start, uint16_t handle, void* record) {
            return FlyProducts(start, 1, handle, record, 4, 9, 13, 60, nullptr, 0);
        });
    // another field: a product's code from a work record, the file kept on the edited one
    Table products;
    // Opens its own handle, so choosing from the list does not move the editor's file off the
    // edited product.
    if (!products.Open(FileNo::Products).Ok())
        return FX_STAY;
    TagProduct work{};
    if (!FlyProducts(text[0] ? text : nullptr, 1, products.Handle(), &work, 4, 9, 13, 60, nullptr,
                     field == kRelated1 || field == kRelated2 ? 1 : 0))
        return FX_STAY;
    return pick(bwps::text::FieldTrim(work.Code, sizeof work.Code).c_str());
}

// ---- keys that open other screens
void ProductEditor::Reposition()
{
    uint32_t position = 0;
    // The key and record read here are thrown away; the direct read only puts the file back on the
    // position. If the position cannot be taken, nothing happens.
    if (File().Position(position).Ok()) {
        KeyBuffer key;
        TagProduct work{};
        File().Direct(position, key, work);
    }
}

int ProductEditor::BalancesKey()
{
    // The type is read from the form, so a change not yet saved already counts.
    if (FxChoiceGet(Form(), kType) == 2) {
        ShowMessage(bwps::msg::kNoBalancesForNonInventory, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (!CheckInterfaceAccountsSet(0, 3, 0))
        return FX_STAY;
    if (RSEditProdBal == nullptr)
        return NotAvailable("RSEditProdBal");
    // The product is saved first so the balance screen works on what is on file.
    if (!Saved(SaveFirst()))
        return FX_STAY;
    const std::string code = RecordCode();
    KeyBuffer key;
    std::memcpy(key.bytes, code.data(), std::min<size_t>(code.size(), 14));
    TagProduct work{};
    // Read again with a lock that fails at once if another station holds the record. On any
    // failure the error is reported and every lock released.
    Status s = File().Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key.bytes, &work, sizeof work);
    if (!s.Ok()) {
        ReportRecordManagerError(s.status, 1, B_GET_EQUAL, No(FileNo::Products), 0);
        File().UnlockAll();
        return FX_STAY;
    }
    // The balance screen writes the product with the ledger, in one
    // transaction; the screen shows the product as it then stands on file.
    const int answer = RSEditProdBal(accounts_.Handle(), File().Handle(), &work, Context());
    int result = FX_STAY;
    // An answer of 0 puts the cursor back on the code.
    if (answer == 0) {
        FxFocusField(Form(), kCode);
        result = FX_STAY_FOCUSED;
    }
    // Released whatever the balance screen answered.
    File().UnlockAll();
    // the product as it now stands on file
    TagProduct now{};
    // Read again without a lock and copied over the whole record, so the form shows the balances
    // as stored. If this read fails, the form keeps the record it had.
    if (File().Get(B_GET_EQUAL, key.bytes, &now, sizeof now).Ok()) {
        std::memcpy(&Product(), &now, sizeof now);
        FxFieldSet(Form(), kCode, code.c_str());
        RecordToScreen();
        FxFormRedraw(Context(), Form());
    }
    return result;
}

int ProductEditor::AssemblyKey()
{
    if (FxChoiceGet(Form(), kType) == 2) {
        ShowMessage(bwps::msg::kNoAssemblyForNonInventory, MESSAGE_DEFAULT_CONTEXT);
        return FX_STAY;
    }
    if (RSEditProdAssm == nullptr)
        return NotAvailable("RSEditProdAssm");
    // Saves and puts the file back on the product, since the assembly screen works from the file
    // handle.
    if (!SaveAndReposition())
        return FX_STAY;
    const bool wasAssembly = Product().YesNo[PRODUCT_FLAG_ASSEMBLY] == 'Y';
    TagProduct work{};
    RSEditProdAssm(File().Handle(), services_.Handle(), assemblies_.Handle(), &Product(), &work);
    // The assembly screen can change the flag in the edited record. When the product is no longer
    // an assembly, the assembly-only flag is forced to 'N' and locked.
    if (Product().YesNo[PRODUCT_FLAG_ASSEMBLY] != 'Y') {
        Product().AssemblyOnly = 'N';
        PutYesNoChoice(Form(), kFlag267, 'N');
        FxFieldSetDisplayOnly(Form(), kFlag267, 1);
        // If it was an assembly before, it is saved again so the file matches the cleared flags.
        if (wasAssembly)
            SaveFirst();
        // The cursor cannot stay on a field that has just been locked, so it moves on to kFlag264.
        if (Form()->currentField == kFlag267) {
            FxFocusField(Form(), kFlag264);
            return FX_STAY_FOCUSED;
        }
    } else {
        FxFieldSetDisplayOnly(Form(), kFlag267, 0);
    }
    return FX_STAY;
}

int ProductEditor::HistoryKey()
{
    if (RSEditProdHist == nullptr)
        return NotAvailable("RSEditProdHist");
    const int saved = SaveFirst();
    if (!Saved(saved))
        return FX_STAY;
    // Hands back whatever the history screen answers.
    return RSEditProdHist(File().Handle(), &Product());
}

// F3: the notes open unless the save stopped on a field.
int ProductEditor::NotesKey()
{
    // Only a save that stopped on a field keeps the notes closed; any other save answer still
    // opens them.
    if (SaveFirst() == FX_STAY_FOCUSED)
        return FX_STAY;
    return EditNotes();
}

int ProductEditor::AlternatesKey()
{
    if (RSEditAltProduct == nullptr)
        return NotAvailable("RSEditAltProduct");
    if (!SaveAndReposition())
        return FX_STAY;
    const std::string code = RecordCode();
    RSEditAltProduct(File().Handle(), alternates_.Handle(), code.c_str());
    return FX_STAY;
}

// F8: the price-break editor nested on a work record that starts with the
// current field's text as its code; a saved price break's code goes into
// the field.
int ProductEditor::PriceBreakKey()
{
    PriceBreakRecord work{};
    // A new price break starts with the rounding 'P'.
    work.Rounding = 'P';
    // Works on whichever field holds the cursor; its trimmed text becomes the starting code.
    const int field = Form()->currentField;
    const std::string text = Trim(FxFieldGet(Form(), field));
    // Copies at most one byte less than the code's size, so the zeroed record keeps its
    // terminator.
    std::memcpy(work.Code, text.data(), std::min(text.size(), sizeof work.Code - 1));
    TagLookUpData data{};
    data.FileId = static_cast<uint16_t>(No(FileNo::PriceBook));
    data.Handle = priceBreaks_.Handle();
    data.RecordLength = sizeof work;
    data.Record = &work;
    // The editor reads its mode from the first four bytes of the work area, here kEditorEdit.
    uint8_t area[32] = {};
    const int32_t word = kEditorEdit;
    std::memcpy(area, &word, sizeof word);
    TagLookUp lookup{};
    lookup.Data = &data;
    lookup.WorkArea = area;
    const int answer = EditPriceBreaksFromList(&lookup);
    // An answer of 0 leaves the form as it was.
    if (answer == 0)
        return FX_STAY;
    // Only a saved price break changes the field. Any other answer still returns FX_LOOKUP_SET.
    if (answer == kEditorSaved) {
        FxFieldSet(Form(), field, bwps::text::FieldTrim(work.Code, sizeof work.Code).c_str());
        FxFormRedraw(Context(), Form());
    }
    return FX_LOOKUP_SET;
}

int ProductEditor::DefaultsKey()
{
    if (RSEditDefaultProduct == nullptr)
        return NotAvailable("RSEditDefaultProduct");
    RSEditDefaultProduct();
    // Read again so the next new record uses the edited defaults. The record on screen is not
    // changed.
    ReadDefaults();
    return FX_GO_ON;
}

int ProductEditor::ActivityKey()
{
    const std::string code = ScreenCode();
    // Nothing happens without a code on the screen.
    if (code.empty())
        return FX_STAY;
    TagProductActivity line{};
    // Browses the product's activity lines; the line chosen is not used.
    FlyProdTrans(code.c_str(), 1, activity_.Handle(), &line, 4, 9, 13, 60);
    return FX_GO_ON;
}

void ProductEditor::DeleteInactiveSatellites(const TagProduct& product)
{
    // A separate picture table, opened and closed here. If it cannot be opened, the picture row is
    // left and the rest still goes.
    CBwProdPictureTable pictures;
    if (pictures.Open()) {
        // Points the buffer at the product's code so Delete removes that product's picture row.
        pictures.InitDataBuffer(product.Code);
        pictures.Delete();
        pictures.Close();
    }
    DeleteSatellites(product, false, false);
}

int EditProduct(TagLookUp* caller)
{
    // The editor lives only for the length of Run, which returns the editor's answer.
    ProductEditor editor(caller);
    return editor.Run();
}

}  // namespace
}  // namespace bwps

extern "C" {

int RSEditProduct(int)
{
    // The int argument is ignored; the editor runs with no calling lookup.
    return bwps::EditProduct(nullptr);
}

BWPS_EXPORT int EditProductFromList(void* lookup)
{
    // The void pointer must be a TagLookUp.
    return bwps::EditProduct(static_cast<TagLookUp*>(lookup));
}

}  // extern "C"

// Exports EditProductFromList under its ordinal.
BWPS_ORDINAL(622, EditProductFromList);
