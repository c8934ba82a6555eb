/* bwps/records/text_forms.h: the layout of each data file's records and the
 * form of each of their fields, looked up by file and offset. The forms
 * are declared once, layout by layout, in bwps/records/field_forms.h. A
 * text field is `width` bytes: the text, then padding up to its last byte,
 * which is a NUL (a field declared so may instead hold a text of its whole
 * width). Every writer sets a text and every reader builds a key from a
 * code through bwps/stored_text.h, which takes the form from this
 * declaration: a code one path writes is the key another path looks for.
 */
#ifndef BWPS_RECORDS_TEXT_FORMS_H
#define BWPS_RECORDS_TEXT_FORMS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bwps/files.h"
#include "bwps/records/field_forms.h"

namespace bwps::records {

// The layout of a file's records: the forms of its fields, in the order of
// their offsets, and the record's length.
struct FileLayout {
    FileNo file;
    const FieldForm* forms;
    int count;
    int size;
};

#define BWPS_LAYOUT(file, forms, Record)                                           \
    FileLayout                                                                     \
    {                                                                              \
        FileNo::file, forms.data(), static_cast<int>(forms.size()), sizeof(Record) \
    }
// The files whose every record is one layout, in the order of their
// numbers. The general settings files (31, 15) hold a record of its own
// layout under each key (kSettingsLayouts); the files missing here keep
// records no part of this program lays out (accounting documents, query
// and report definitions, screen resources).
inline constexpr FileLayout kFileLayouts[] = {
    BWPS_LAYOUT(Accounts, kAccountForms, TagAccount),
    BWPS_LAYOUT(PayablesOpenItems, kOpenInvoiceForms, TagOpenInvoice),
    BWPS_LAYOUT(ReceivablesOpenItems, kOpenInvoiceForms, TagOpenInvoice),
    BWPS_LAYOUT(Assemblies, kAssemblyComponentForms, TagAssemblyComponent),
    BWPS_LAYOUT(AssemblyDetail, kAssemblyLineForms, TagAssemblyLine),
    BWPS_LAYOUT(AssemblyHeader, kAssemblyHeaderForms, TagAssemblyHeader),
    BWPS_LAYOUT(BillingCodes, kBillingCodeForms, BillingCodeRecord),
    BWPS_LAYOUT(CheckRegister, kCheckRegisterForms, TagCheckRegister),
    BWPS_LAYOUT(CustomerAddresses, kAltAddressForms, TagAltAddress),
    BWPS_LAYOUT(Customers, kCustomerForms, CustomerRecord),
    BWPS_LAYOUT(Journals, kJournalForms, TagJournal),
    BWPS_LAYOUT(LedgerDetail, kLedgerDetailForms, TagLedgerDetail),
    BWPS_LAYOUT(LedgerHeader, kLedgerHeaderForms, TagGLHeader),
    BWPS_LAYOUT(GeneralAddresses, kAltAddressForms, TagAltAddress),
    BWPS_LAYOUT(MessageCodes, kMessageCodeForms, MessageCodeRecord),
    BWPS_LAYOUT(PriceBook, kPriceBreakForms, PriceBreakRecord),
    BWPS_LAYOUT(PurchaseOrderHeader, kAccountingDocumentForms, TagAccountingDocument),
    BWPS_LAYOUT(Products, kProductForms, TagProduct),
    BWPS_LAYOUT(Services, kServiceForms, ServiceRecord),
    BWPS_LAYOUT(AccountingSalesLines, kSalesDetailHistoryForms, SalesDetailHistoryRecord),
    BWPS_LAYOUT(SerialNumbers, kSerialNumberForms, TagSerialNumber),
    BWPS_LAYOUT(SerialDetail, kSerialMovementForms, TagSerialMovement),
    BWPS_LAYOUT(Salespersons, kSalespersonForms, SalespersonRecord),
    BWPS_LAYOUT(TimeClock, kTimeClockForms, TimeClockRecord),
    BWPS_LAYOUT(Terms, kTermsForms, TagTermsRecord),
    BWPS_LAYOUT(TaxTable, kTaxForms, TaxRecord),
    BWPS_LAYOUT(VendorAddresses, kAltAddressForms, TagAltAddress),
    BWPS_LAYOUT(Vendors, kCustomerForms, VendorRecord),
    BWPS_LAYOUT(Registers, kRegisterForms, RegisterRecord),
    BWPS_LAYOUT(Tenders, kTenderForms, TagTender),
    BWPS_LAYOUT(LayawayHeader, kLayawayForms, LayawayRecord),
    BWPS_LAYOUT(LayawayDetail, kLayawayLineForms, LayawayLineRecord),
    BWPS_LAYOUT(SalesHeader, kSalesHeaderForms, TagSalesHdr),
    BWPS_LAYOUT(SalesDetail, kSalesDetailForms, TagSalesDetail),
    BWPS_LAYOUT(ProductHistory, kProductHistoryForms, TagProductHistory),
    BWPS_LAYOUT(CustomerStatistics, kCustomerStatisticsForms, TagCustomerStatistics),
    BWPS_LAYOUT(CustomerHistoryDetail, kCustHistDetailForms, CustHistDetail),
    BWPS_LAYOUT(CustomerHistorySummary, kCustHistSummaryForms, CustHistSummary),
    BWPS_LAYOUT(QuoteHeader, kSalesHeaderForms, TagSalesHdr),
    BWPS_LAYOUT(QuoteDetail, kSalesDetailForms, TagSalesDetail),
    BWPS_LAYOUT(ServiceHistory, kServiceHistoryForms, TagServiceHistory),
    BWPS_LAYOUT(CardTransactions, kCardTransactionForms, CardTransactionRecord),
    BWPS_LAYOUT(PromotionHeader, kPromotionHeaderForms, PromotionHeaderRecord),
    BWPS_LAYOUT(PromotionProducts, kPromotionProductForms, PromotionProductLine),
    BWPS_LAYOUT(RegisterReconciliations, kRegisterReconForms, RegisterReconRecord),
    BWPS_LAYOUT(Users, kUserForms, UserRecord),
    BWPS_LAYOUT(ItemDetails, kItemDetailForms, TagItemDetail),
    BWPS_LAYOUT(ProductActivity, kProductActivityForms, TagProductActivity),
    BWPS_LAYOUT(CustomerFields, kUDFDataCVForms, TagUDFDataCV),
    BWPS_LAYOUT(VendorFields, kUDFDataCVForms, TagUDFDataCV),
    BWPS_LAYOUT(ProductFields, kUDFDataPSForms, TagUDFDataPS),
    BWPS_LAYOUT(ServiceFields, kUDFDataPSForms, TagUDFDataPS),
    BWPS_LAYOUT(ShipVia, kShipViaForms, ShipViaRecord),
    BWPS_LAYOUT(PayablesOpenHeaders, kOpenInvoiceHeaderForms, TagOpenInvoiceHdr),
    BWPS_LAYOUT(ReceivablesOpenHeaders, kOpenInvoiceHeaderForms, TagOpenInvoiceHdr),
    BWPS_LAYOUT(Units, kWeightUnitForms, WeightUnitRecord),
    BWPS_LAYOUT(AlternateProducts, kAltProductForms, AltProductRecord),
    BWPS_LAYOUT(AuditLog, kAuditForms, TagAuditRecord),
    BWPS_LAYOUT(ProductPictures, kProdPictureForms, TagProdPicture),
    BWPS_LAYOUT(PromotionCustomers, kPromotionCustomerForms, PromotionCustomerLine),
    BWPS_LAYOUT(Warehouses, kWarehouseForms, WarehouseRecord),
    BWPS_LAYOUT(MasterItems, kMasterItemForms, TagMasterItem),
    BWPS_LAYOUT(UserWarehouses, kUserWarehouseForms, UserWarehouseRecord),
    BWPS_LAYOUT(CompanyIds, kCompanyIdForms, CompanyIdRecord),
    BWPS_LAYOUT(Stations, kStationForms, StationRecord),
    BWPS_LAYOUT(Printers, kStationPrinterForms, StationPrinterEntry),
    BWPS_LAYOUT(KeyDefinitions, kKeyDefinitionForms, TagKeyDefinition),
    BWPS_LAYOUT(DictionaryColumns, kDictionaryForms, TagDictionaryRecord),
    BWPS_LAYOUT(MessageTexts, kMessageForms, MessageRecord),
    BWPS_LAYOUT(MenuRights, kSecuredFunctionForms, SecuredFunctionRecord),
    BWPS_LAYOUT(FormVariables, kColumnVarForms, TagColumnVar),
    BWPS_LAYOUT(BarcodePrinters, kBarcodePrinterForms, BarcodePrinterRecord),
    BWPS_LAYOUT(CashRegisters, kCashRegisterForms, CashRegisterRecord),
};
#undef BWPS_LAYOUT

// A record of the general settings file: its key and its layout. A record
// kept shorter (by an older release) holds the fields that lie inside it.
struct SettingsLayout {
    const char* key;  // 15 characters, blank padded
    FileLayout layout;
    bool store;       // a record of the store's file (31)
    bool accounting;  // a record of the accounting company's (15)
};
#define BWPS_SETTINGS(key, forms, Record, store, accounting)                          \
    SettingsLayout                                                                    \
    {                                                                                 \
        key,                                                                          \
            FileLayout{FileNo::General, forms.data(), static_cast<int>(forms.size()), \
                       sizeof(Record)},                                               \
            store, accounting                                                         \
    }
inline constexpr SettingsLayout kSettingsLayouts[] = {
    BWPS_SETTINGS(GENERAL_KEY_COMPANY, kCompanyForms, TagCompanyRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_SYSTEM, kSystemForms, TagSystemRecord, true, false),
    BWPS_SETTINGS(GENERAL_KEY_SYSTEM, kAccountingSystemForms, TagAccountingSystemRecord, false,
                  true),
    BWPS_SETTINGS(GENERAL_KEY_INTERFACE, kInterfaceForms, TagInterfaceRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_PERIODS, kPeriodsForms, TagPeriods, true, true),
    BWPS_SETTINGS(GENERAL_KEY_PASSWORDS, kPasswordsForms, PasswordsRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_TRANSINFO, kTransInfoForms, TagTransInfo, true, true),
    BWPS_SETTINGS(GENERAL_KEY_LOOKUPS, kLookUpsForms, TagLookUps, true, true),
    BWPS_SETTINGS(GENERAL_KEY_DEFAULTS, kDefaultsForms, TagDefaults, true, false),
    BWPS_SETTINGS(GENERAL_KEY_DEFAULTS, kAccountingDefaultsForms, TagAccountingDefaults, false,
                  true),
    BWPS_SETTINGS(GENERAL_KEY_LABELDEFAULTS, kLabelDefaultsForms, TagLabelDefaults, true, true),
    BWPS_SETTINGS(GENERAL_KEY_INDEXVALUES, kIndexValuesForms, TagIndexValues, true, true),
    BWPS_SETTINGS(GENERAL_KEY_CURRPOSTING, kCurrentPostingForms, TagCurrentPosting, true, true),
    BWPS_SETTINGS(GENERAL_KEY_BANNERS, kBannersForms, TagBanners, true, true),
    BWPS_SETTINGS(GENERAL_KEY_LASTNUMBERS, kLastNumbersForms, TagLastNumbers, true, true),
    BWPS_SETTINGS(GENERAL_KEY_SYSINTERFACE, kSysInterfaceForms, TagSysInterface, true, true),
    BWPS_SETTINGS(GENERAL_KEY_CURRENTYEAR, kCurrentYearForms, TagCurrentYear, true, true),
    BWPS_SETTINGS(GENERAL_KEY_DIALER, kDialerForms, TagDialerRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_DIALPROGRAM, kDialProgramForms, TagDialProgramRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_REPLACERUN, kReplaceRunForms, TagReplaceRunRecord, true, true),
    BWPS_SETTINGS(GENERAL_KEY_HOSTDEFAULTS, kHostDefaultsForms, TagHostDefaults, true, true),
    BWPS_SETTINGS(GENERAL_KEY_PROGVERSION, kProgVersionForms, TagProgVersion, true, true),
    BWPS_SETTINGS(GENERAL_KEY_PRODMASK, kProductMaskForms, TagProductMask, true, true),
    BWPS_SETTINGS(GENERAL_KEY_UDFCUSTOMER, kUDFSettingsForms, TagUDFSettings, true, true),
    BWPS_SETTINGS(GENERAL_KEY_UDFPRODUCT, kUDFSettingsForms, TagUDFSettings, true, true),
    BWPS_SETTINGS(GENERAL_KEY_UDFSERVICE, kUDFSettingsForms, TagUDFSettings, true, true),
    BWPS_SETTINGS(GENERAL_KEY_FILESVERSION, kFilesVersionForms, TagFilesVersion, true, true),
};
#undef BWPS_SETTINGS

// The layouts are listed in the order of their files, each file once.
constexpr bool LayoutsInFileOrder()
{
    for (std::size_t i = 1; i < std::size(kFileLayouts); ++i)
        if (!(kFileLayouts[i - 1].file < kFileLayouts[i].file))
            return false;
    return true;
}
static_assert(LayoutsInFileOrder(), "each file's layout once, in the order of the files");

// The layout of the file's records, null for a file of several layouts
// (the general settings files) or of none.
// The questions asked at compile time go by index: a build that checks
// pointers for null at run time cannot compare them at compile time.
constexpr int LayoutIndex(FileNo file)
{
    size_t low = 0, high = std::size(kFileLayouts);
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (kFileLayouts[mid].file < file)
            low = mid + 1;
        else
            high = mid;
    }
    return low < std::size(kFileLayouts) && kFileLayouts[low].file == file ? static_cast<int>(low)
                                                                           : -1;
}

constexpr const FileLayout* LayoutOf(FileNo file)
{
    const int i = LayoutIndex(file);
    return i < 0 ? nullptr : &kFileLayouts[i];
}

// The layout of a record of the general settings file (31) or of the
// accounting company's (15) by its key, null when none is declared.
constexpr const FileLayout* SettingsLayoutOf(FileNo file, std::string_view key)
{
    if (key.size() > 15)
        key = key.substr(0, 15);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0'))
        key.remove_suffix(1);
    for (const SettingsLayout& s : kSettingsLayouts) {
        std::string_view name(s.key);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (name == key && ((file == FileNo::General && s.store) ||
                            (file == FileNo::AccountingGeneral && s.accounting)))
            return &s.layout;
    }
    return nullptr;
}

// The form of the field at `offset` of a record of the layout, null when
// no field starts there.
constexpr int FormIndex(const FileLayout& layout, int offset)
{
    int low = 0, high = layout.count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (layout.forms[mid].offset < offset)
            low = mid + 1;
        else
            high = mid;
    }
    return low < layout.count && layout.forms[low].offset == offset ? low : -1;
}

constexpr const FieldForm* FormIn(const FileLayout& layout, int offset)
{
    const int k = FormIndex(layout, offset);
    return k < 0 ? nullptr : &layout.forms[k];
}

// The declaration of the field at `offset` of the file's records (null
// when no field of a declared layout starts there).
constexpr const FieldForm* FormOf(FileNo file, int offset)
{
    const int i = LayoutIndex(file);
    return i < 0 || offset < 0 ? nullptr : FormIn(kFileLayouts[i], offset);
}

// The text field at `offset` of the file's records: its form's index in
// the file's layout, -1 when no text field starts there.
constexpr int TextFormIndex(FileNo file, int offset)
{
    const int i = LayoutIndex(file);
    const int k = i < 0 || offset < 0 ? -1 : FormIndex(kFileLayouts[i], offset);
    return k >= 0 && kFileLayouts[i].forms[k].kind == FieldKind::Text ? k : -1;
}

// The padding of the file's texts: that of its records' first text (their
// code), NULs when the file has none.
constexpr TextPadding PaddingOf(FileNo file)
{
    const int i = LayoutIndex(file);
    if (i >= 0)
        for (int k = 0; k < kFileLayouts[i].count; ++k)
            if (kFileLayouts[i].forms[k].kind == FieldKind::Text)
                return kFileLayouts[i].forms[k].padding;
    return TextPadding::Nuls;
}

// The padding of the text field at `offset` of the file's records.
constexpr TextPadding PaddingOf(FileNo file, int offset)
{
    const int k = TextFormIndex(file, offset);
    return k >= 0 ? kFileLayouts[LayoutIndex(file)].forms[k].padding : PaddingOf(file);
}

// How the letters of the text field at `offset` are kept.
constexpr TextCase CaseOf(FileNo file, int offset)
{
    const int k = TextFormIndex(file, offset);
    return k >= 0 ? kFileLayouts[LayoutIndex(file)].forms[k].letters : TextCase::AsGiven;
}

// Where the text of the field at `offset` stands in it.
constexpr TextAlign AlignOf(FileNo file, int offset)
{
    const int k = TextFormIndex(file, offset);
    return k >= 0 ? kFileLayouts[LayoutIndex(file)].forms[k].align : TextAlign::Left;
}

// The forms no declaration may contradict: the codes the posting reads by.
static_assert(PaddingOf(FileNo::TaxTable, offsetof(TaxRecord, Code)) == TextPadding::Blanks);
static_assert(PaddingOf(FileNo::Customers, offsetof(CustomerRecord, Code)) == TextPadding::Nuls);
static_assert(PaddingOf(FileNo::Customers, offsetof(CustomerRecord, LedgerAccount)) ==
              TextPadding::Blanks);
static_assert(PaddingOf(FileNo::Users, offsetof(UserRecord, UserId)) == TextPadding::Blanks);
static_assert(AlignOf(FileNo::LedgerHeader, offsetof(TagGLHeader, TranNo)) ==
              TextAlign::RightNumber);

// The text a new record's field at `offset` is given when its writer is
// given none ("" when the field has no default).
constexpr const char* DefaultOf(FileNo file, int offset)
{
    const FieldForm* form = FormOf(file, offset);
    return form != nullptr ? form->initial : "";
}

// Whether the text field at `offset` may hold a text of its whole width
// (no NUL after it).
constexpr bool TakesWholeWidth(FileNo file, int offset)
{
    return PaddingOf(file, offset) == TextPadding::BlanksOrFull;
}

}  // namespace bwps::records

#endif
