/* bwps/records/text_forms.h: how the records of each data file keep their
 * texts. A text field is `width` bytes: the text, then padding up to its
 * last byte, which is a NUL (a field declared so may instead hold a text
 * of its whole width). Each text field is kept one way, the way
 * declared here (its padding, and whether its letters are upper-cased);
 * a text field starts empty. Every writer
 * sets a text and every reader builds a key from a code through
 * bwps/stored_text.h, which takes the form from this declaration: a code
 * one path writes is the key another path looks for.
 */
#ifndef BWPS_RECORDS_TEXT_FORMS_H
#define BWPS_RECORDS_TEXT_FORMS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "bwps/files.h"
#include "bwps/records/addresses.h"
#include "bwps/records/assemblies.h"
#include "bwps/records/check_register.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/items.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/messages.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/options.h"
#include "bwps/records/products.h"
#include "bwps/records/promotions.h"
#include "bwps/records/sales.h"
#include "bwps/records/tenders.h"

namespace bwps::records {

enum class TextPadding : uint8_t {
    Nuls,    // the text, then NULs
    Blanks,  // the text, then blanks up to the field's last byte (a NUL)
    // as Blanks, but a text as long as the field takes its last byte too
    // and has no NUL after it
    BlanksOrFull
};

// How a text field's letters are kept: as given, or upper-cased (every
// letter of the stored code page: é is kept as É). A code its editor
// upper-cases as it is typed is kept upper-cased by every writer.
enum class TextCase : uint8_t {
    AsGiven,
    Upper
};

// The form of one text field of a file's records: `width` bytes at
// `offset`, and the text a new record's field is given when its writer is
// given none (empty when the field has no default). A row whose offset is
// kEveryOtherText gives the padding of the file's text fields no row names.
struct FieldForm {
    FileNo file;
    int16_t offset;
    int16_t width;
    TextPadding padding;
    TextCase letters;
    const char* initial = "";
};
inline constexpr int16_t kEveryOtherText = -1;

namespace form {
constexpr FieldForm Rest(FileNo file, TextPadding padding)
{
    return {file, kEveryOtherText, 0, padding, TextCase::AsGiven};
}
constexpr FieldForm Text(FileNo file, std::size_t offset, std::size_t width, TextPadding padding,
                         TextCase letters, const char* initial = "")
{
    return {file,   static_cast<int16_t>(offset), static_cast<int16_t>(width), padding, letters,
            initial};
}
constexpr TextPadding N = TextPadding::Nuls;
constexpr TextPadding B = TextPadding::Blanks;
constexpr TextPadding BF = TextPadding::BlanksOrFull;
constexpr TextCase Up = TextCase::Upper;
constexpr TextCase As = TextCase::AsGiven;
}  // namespace form

// The stored form of the texts of every file. The chart of accounts and
// the short-code tables the posting reads by blank-padded codes (tax
// codes, tenders and billing codes: their editors, the base files a new
// company starts from and the sale's lookups all keep the code so) are
// blank padded; every other file's texts are padded with NULs, as the
// sale writer, the posting, the editors and the open-item writers keep
// them. A ledger account number is kept as the chart keeps it (ten
// characters, blank padded) wherever a record names one, and a journal
// code as the journal file keeps it (six characters, blank padded). The
// codes the editors upper-case as they are typed are kept upper-cased.
#define BWPS_TEXT(file, Record, member, padding, letters) \
    form::Text(file, offsetof(Record, member), sizeof(Record::member), form::padding, form::letters)
#define BWPS_TEXT_AT(file, Record, member, i, padding, letters)                  \
    form::Text(file, offsetof(Record, member) + (i) * sizeof(Record::member[0]), \
               sizeof(Record::member[0]), form::padding, form::letters)
inline constexpr FieldForm kTextForms[] = {
    form::Rest(FileNo::Accounts, form::B),
    form::Rest(FileNo::TaxTable, form::B),
    form::Rest(FileNo::Tenders, form::B),
    form::Rest(FileNo::BillingCodes, form::B),
    form::Text(FileNo::TaxTable, offsetof(TaxRecord, Code), sizeof TaxRecord::Code, form::B,
               form::Up),
    form::Text(FileNo::Tenders, offsetof(TagTender, Code), sizeof TagTender::Code, form::B,
               form::Up),
    form::Text(FileNo::Journals, offsetof(TagJournal, JournalCode), sizeof TagJournal::JournalCode,
               form::B, form::As),
    // a sale's ledger transaction is kept in journal "POS"
    form::Text(FileNo::LedgerHeader, offsetof(TagGLHeader, JournalCode),
               sizeof TagGLHeader::JournalCode, form::B, form::As, LEDGER_DEFAULT_JOURNAL),
    form::Text(FileNo::LedgerDetail, offsetof(TagLedgerDetail, JournalCode),
               sizeof TagLedgerDetail::JournalCode, form::B, form::As),
    form::Text(FileNo::LedgerDetail, offsetof(TagLedgerDetail, Account),
               sizeof TagLedgerDetail::Account, form::B, form::As),
    form::Text(FileNo::CheckRegister, offsetof(TagCheckRegister, Account),
               sizeof TagCheckRegister::Account, form::B, form::As),
#define BWPS_CUSTOMER_FORMS(file)                                                                \
    form::Text(file, offsetof(CustomerRecord, Code), sizeof CustomerRecord::Code, form::N,       \
               form::Up),                                                                        \
        form::Text(file, offsetof(CustomerRecord, TaxCode), sizeof CustomerRecord::TaxCode,      \
                   form::N, form::Up),                                                           \
        form::Text(file, offsetof(CustomerRecord, TermsCode), sizeof CustomerRecord::TermsCode,  \
                   form::N, form::Up),                                                           \
        form::Text(file, offsetof(CustomerRecord, MessageCode),                                  \
                   sizeof CustomerRecord::MessageCode, form::N, form::Up),                       \
        form::Text(file, offsetof(CustomerRecord, LedgerAccount),                                \
                   sizeof CustomerRecord::LedgerAccount, form::B, form::Up),                     \
        form::Text(file, offsetof(CustomerRecord, Salesperson),                                  \
                   sizeof CustomerRecord::Salesperson, form::N, form::Up),                       \
        form::Text(file, offsetof(CustomerRecord, BillingGroup),                                 \
                   sizeof CustomerRecord::BillingGroup, form::N, form::Up),                      \
        form::Text(file, offsetof(CustomerRecord, State), sizeof CustomerRecord::State, form::N, \
                   form::Up),                                                                    \
        form::Text(file, offsetof(CustomerRecord, Account), sizeof CustomerRecord::Account,      \
                   form::B, form::Up),                                                           \
        form::Text(file, offsetof(CustomerRecord, ShipVia), sizeof CustomerRecord::ShipVia,      \
                   form::N, form::Up)
    BWPS_CUSTOMER_FORMS(FileNo::Customers),
    BWPS_CUSTOMER_FORMS(FileNo::Vendors),
#undef BWPS_CUSTOMER_FORMS
    form::Text(FileNo::Products, offsetof(TagProduct, Code), sizeof TagProduct::Code, form::N,
               form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, Vendor1), sizeof TagProduct::Vendor1, form::N,
               form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, Vendor2), sizeof TagProduct::Vendor2, form::N,
               form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, Vendor3), sizeof TagProduct::Vendor3, form::N,
               form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, VendorCodes),
               sizeof TagProduct::VendorCodes[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, VendorCodes) + 1 * sizeof TagProduct::VendorCodes[0],
               sizeof TagProduct::VendorCodes[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, VendorCodes) + 2 * sizeof TagProduct::VendorCodes[0],
               sizeof TagProduct::VendorCodes[0], form::N, form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, Related), sizeof TagProduct::Related[0],
               form::N, form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, Related) + 1 * sizeof TagProduct::Related[0],
               sizeof TagProduct::Related[0], form::N, form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, PriceBreaks),
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, PriceBreaks) + 1 * sizeof TagProduct::PriceBreaks[0],
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, PriceBreaks) + 2 * sizeof TagProduct::PriceBreaks[0],
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, PriceBreaks) + 3 * sizeof TagProduct::PriceBreaks[0],
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, PriceBreaks) + 4 * sizeof TagProduct::PriceBreaks[0],
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products,
               offsetof(TagProduct, PriceBreaks) + 5 * sizeof TagProduct::PriceBreaks[0],
               sizeof TagProduct::PriceBreaks[0], form::N, form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, MasterCode), sizeof TagProduct::MasterCode,
               form::N, form::Up),
    form::Text(FileNo::Products, offsetof(TagProduct, WeightUnit), sizeof TagProduct::WeightUnit,
               form::N, form::Up),
    form::Text(FileNo::Services, offsetof(ServiceRecord, Code), sizeof ServiceRecord::Code, form::N,
               form::Up),
    form::Text(FileNo::Salespersons, offsetof(SalespersonRecord, Code),
               sizeof SalespersonRecord::Code, form::N, form::Up),
    form::Text(FileNo::Terms, offsetof(TagTermsRecord, Code), sizeof TagTermsRecord::Code, form::N,
               form::Up),
    form::Text(FileNo::ShipVia, offsetof(ShipViaRecord, Code), sizeof ShipViaRecord::Code, form::N,
               form::Up),
    form::Text(FileNo::PriceBook, offsetof(PriceBreakRecord, Code), sizeof PriceBreakRecord::Code,
               form::N, form::Up),
    form::Text(FileNo::MasterItems, offsetof(TagMasterItem, Code), sizeof TagMasterItem::Code,
               form::N, form::Up),
    BWPS_TEXT(FileNo::BillingCodes, BillingCodeRecord, Code, B, Up),
    BWPS_TEXT(FileNo::MessageCodes, MessageCodeRecord, Code, N, Up),
    BWPS_TEXT(FileNo::Warehouses, WarehouseRecord, Code, N, Up),
    BWPS_TEXT(FileNo::Products, TagProduct, Warehouse, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, Vendors, 0, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, Vendors, 1, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, Vendors, 2, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, VendorItems, 0, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, VendorItems, 1, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, VendorItems, 2, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, Related, 0, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, Related, 1, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 0, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 1, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 2, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 3, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 4, N, Up),
    BWPS_TEXT_AT(FileNo::MasterItems, TagMasterItem, PriceBreaks, 5, N, Up),

// The codes the transaction and history files name a master record by,
// each in the form of the master's own code field: customer, vendor,
// product, service, salesperson, terms, message and ship-via codes NUL
// padded and upper-cased; tender codes and ledger accounts blank padded to
// ten characters, as the tender file and the chart keep them. A tax code
// is kept NUL padded outside the tax table, as the customer record and the
// sale keep it; its readers build the tax table's key from it.
#define BWPS_SALE_FORMS(file)                                                                      \
    BWPS_TEXT(file, TagSalesHdr, CustomerNo, N, Up), BWPS_TEXT(file, TagSalesHdr, TaxCode, N, Up), \
        BWPS_TEXT(file, TagSalesHdr, TermsCode, N, Up),                                            \
        BWPS_TEXT(file, TagSalesHdr, CashDescription, N, Up),                                      \
        BWPS_TEXT(file, TagSalesHdr, LayawayCustomer, N, Up),                                      \
        BWPS_TEXT(file, TagSalesHdr, Tender1, B, Up), BWPS_TEXT(file, TagSalesHdr, Tender2, B, Up)
#define BWPS_SALE_LINE_FORMS(file) BWPS_TEXT(file, TagSalesDetail, ItemCode, N, Up)
    BWPS_SALE_FORMS(FileNo::SalesHeader),
    BWPS_SALE_FORMS(FileNo::QuoteHeader),
    BWPS_SALE_LINE_FORMS(FileNo::SalesDetail),
    BWPS_SALE_LINE_FORMS(FileNo::QuoteDetail),
#undef BWPS_SALE_FORMS
#undef BWPS_SALE_LINE_FORMS
    BWPS_TEXT(FileNo::AccountingSalesLines, SalesDetailHistoryRecord, ItemCode, N, Up),
    BWPS_TEXT(FileNo::AccountingSalesLines, SalesDetailHistoryRecord, CustomerNo, N, Up),
    BWPS_TEXT(FileNo::AccountingSalesLines, SalesDetailHistoryRecord, TaxCode, N, Up),
    BWPS_TEXT(FileNo::LayawayHeader, LayawayRecord, Number, N, Up),
    BWPS_TEXT(FileNo::LayawayHeader, LayawayRecord, Customer, N, Up),
    BWPS_TEXT(FileNo::LayawayDetail, LayawayLineRecord, Number, N, Up),
    BWPS_TEXT(FileNo::LayawayDetail, LayawayLineRecord, ProductCode, N, Up),
    // a register's name ("REG1"): eleven characters blank padded and the
    // NUL after them, as the station devices, the register sessions and
    // the sale writer keep it
    form::Text(FileNo::Registers, offsetof(RegisterRecord, Name), sizeof RegisterRecord::Name + 1,
               form::B, form::Up),
    BWPS_TEXT(FileNo::ReceivablesOpenItems, TagOpenInvoice, Customer, N, Up),
    BWPS_TEXT(FileNo::PayablesOpenItems, TagOpenInvoice, Customer, N, Up),
    BWPS_TEXT(FileNo::ReceivablesOpenHeaders, TagOpenInvoiceHdr, Customer, N, Up),
    BWPS_TEXT(FileNo::PayablesOpenHeaders, TagOpenInvoiceHdr, Customer, N, Up),
    form::Text(FileNo::CustomerHistoryDetail,
               offsetof(CustHistDetail, Line) + offsetof(TagOpenInvoice, Customer),
               sizeof TagOpenInvoice::Customer, form::N, form::Up),
    BWPS_TEXT(FileNo::CustomerHistorySummary, CustHistSummary, Customer, N, Up),
    BWPS_TEXT(FileNo::CustomerStatistics, TagCustomerStatistics, Code, N, Up),
    BWPS_TEXT(FileNo::ProductHistory, TagProductHistory, Code, N, Up),
    BWPS_TEXT(FileNo::ServiceHistory, TagServiceHistory, Code, N, Up),
    BWPS_TEXT(FileNo::ProductActivity, TagProductActivity, Code, N, Up),
    BWPS_TEXT(FileNo::ProductActivity, TagProductActivity, MasterCode, N, Up),
    BWPS_TEXT(FileNo::ProductActivity, TagProductActivity, Warehouse, N, Up),
    BWPS_TEXT(FileNo::SerialNumbers, TagSerialNumber, Code, N, Up),
    BWPS_TEXT(FileNo::SerialDetail, TagSerialMovement, Code, N, Up),
    BWPS_TEXT(FileNo::SerialDetail, TagSerialMovement, Party, N, Up),
    form::Text(FileNo::AssemblyHeader, ASSEMBLY_HEADER_PRODUCT_OFFSET, ASSEMBLY_HEADER_PRODUCT_SIZE,
               form::N, form::Up),
    BWPS_TEXT(FileNo::AssemblyDetail, TagAssemblyLine, ItemCode, N, Up),
    BWPS_TEXT(FileNo::Assemblies, TagAssemblyComponent, Code, N, Up),
    BWPS_TEXT(FileNo::Assemblies, TagAssemblyComponent, ItemCode, N, Up),
    BWPS_TEXT(FileNo::PromotionHeader, PromotionHeaderRecord, ProductFirst, N, Up),
    BWPS_TEXT(FileNo::PromotionHeader, PromotionHeaderRecord, ProductLast, N, Up),
    BWPS_TEXT(FileNo::PromotionHeader, PromotionHeaderRecord, CustomerFirst, N, Up),
    BWPS_TEXT(FileNo::PromotionHeader, PromotionHeaderRecord, CustomerLast, N, Up),
    BWPS_TEXT(FileNo::PromotionProducts, PromotionProductLine, Code, N, Up),
    BWPS_TEXT(FileNo::PromotionCustomers, PromotionCustomerLine, Customer, N, Up),
    BWPS_TEXT(FileNo::AlternateProducts, AltProductRecord, Code, N, Up),
    BWPS_TEXT(FileNo::AlternateProducts, AltProductRecord, AltCode, N, Up),
    // the item code of a description line: 14 characters and a NUL, then
    // the line's number
    form::Text(FileNo::ItemDetails, offsetof(TagItemDetail, Code), sizeof TagItemDetail::Code - 1,
               form::N, form::Up),
    BWPS_TEXT(FileNo::ItemDetails, TagItemDetail, MessageCode, N, Up),
    BWPS_TEXT(FileNo::CustomerAddresses, TagAltAddress, Customer, N, Up),
    BWPS_TEXT(FileNo::CustomerAddresses, TagAltAddress, ShipVia, N, Up),
    BWPS_TEXT(FileNo::VendorAddresses, TagAltAddress, Customer, N, Up),
    BWPS_TEXT(FileNo::VendorAddresses, TagAltAddress, ShipVia, N, Up),
    BWPS_TEXT(FileNo::TimeClock, TimeClockRecord, Code, N, Up),
    BWPS_TEXT(FileNo::CheckRegister, TagCheckRegister, Payee, N, Up),

    // A register entry's check or deposit number: eight characters blank
    // padded (a withdrawal's is eight blanks until a number is laid into
    // it, a deposit's its counter in eight places), or the nine characters
    // of a refund's "POS-REFND", which fill the field.
    BWPS_TEXT(FileNo::CheckRegister, TagCheckRegister, CheckNo, BF, As),

    // free texts the posting keeps blank padded in files whose other texts
    // are padded with NULs
    BWPS_TEXT(FileNo::LedgerDetail, TagLedgerDetail, Description, B, As),
    BWPS_TEXT(FileNo::CheckRegister, TagCheckRegister, Description, B, As),
    // where a customer history line comes from: "POS"
    BWPS_TEXT(FileNo::CustomerHistoryDetail, CustHistDetail, Source, B, As),
};
#undef BWPS_TEXT
#undef BWPS_TEXT_AT

// No field's form is declared twice, and every file's rest once at most.
constexpr bool FormsDeclaredOnce()
{
    const std::size_t n = sizeof kTextForms / sizeof kTextForms[0];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (kTextForms[i].file == kTextForms[j].file &&
                kTextForms[i].offset == kTextForms[j].offset)
                return false;
    return true;
}
static_assert(FormsDeclaredOnce(), "a text field's form is declared once");

// No two declared fields of a file overlap.
constexpr bool FormsApart()
{
    for (const FieldForm& a : kTextForms)
        for (const FieldForm& b : kTextForms)
            if (&a != &b && a.file == b.file && a.offset >= 0 && b.offset >= 0 &&
                a.offset < b.offset + b.width && b.offset < a.offset + a.width)
                return false;
    return true;
}
static_assert(FormsApart(), "declared text fields of a record do not overlap");

// The rows of kTextForms in the order of their file and offset (each
// file's rest first): a field's row is looked up by halves, as the record
// writers and key builders do at each call.
struct FormPlace {
    int file;
    int offset;
    int row;
    constexpr bool operator<(const FormPlace& o) const
    {
        return file != o.file ? file < o.file : offset < o.offset;
    }
};
inline constexpr auto kFormPlaces = [] {
    std::array<FormPlace, sizeof kTextForms / sizeof kTextForms[0]> places{};
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = {static_cast<int>(kTextForms[i].file), kTextForms[i].offset,
                     static_cast<int>(i)};
    std::sort(places.begin(), places.end());
    return places;
}();

// The row of kTextForms of `offset` in the file's records (kEveryOtherText:
// the row of the file's rest), -1 when there is none.
constexpr int FormPlaceOf(FileNo file, int offset)
{
    const FormPlace wanted{static_cast<int>(file), offset, 0};
    const auto at = std::lower_bound(kFormPlaces.begin(), kFormPlaces.end(), wanted);
    return at != kFormPlaces.end() && at->file == wanted.file && at->offset == offset ? at->row
                                                                                      : -1;
}

// The row of kTextForms declaring the text field at `offset` of the
// file's records, -1 when the field is one of the file's other texts.
// (An index, not a pointer: a comparison of pointers into the table is not
// a constant expression under every compiler's checks.)
constexpr int FormRowOf(FileNo file, int offset)
{
    return offset >= 0 ? FormPlaceOf(file, offset) : -1;
}

// The declaration of the text field at `offset` of the file's records
// (null when the field is one of the file's other texts).
constexpr const FieldForm* FormOf(FileNo file, int offset)
{
    const int row = FormRowOf(file, offset);
    return row < 0 ? nullptr : &kTextForms[row];
}

// Every row is found where it is declared.
constexpr bool FormsFoundByPlace()
{
    for (int i = 0; i < static_cast<int>(sizeof kTextForms / sizeof kTextForms[0]); ++i)
        if (FormPlaceOf(kTextForms[i].file, kTextForms[i].offset) != i)
            return false;
    return true;
}
static_assert(FormsFoundByPlace(), "each text field's form is found by its file and offset");

// The padding of the file's texts no row names.
constexpr TextPadding PaddingOf(FileNo file)
{
    const int row = FormPlaceOf(file, kEveryOtherText);
    return row >= 0 ? kTextForms[row].padding : TextPadding::Nuls;
}

// The padding of the text field at `offset` of the file's records.
constexpr TextPadding PaddingOf(FileNo file, int offset)
{
    const int row = FormRowOf(file, offset);
    return row >= 0 ? kTextForms[row].padding : PaddingOf(file);
}

// How the letters of the text field at `offset` are kept.
constexpr TextCase CaseOf(FileNo file, int offset)
{
    const int row = FormRowOf(file, offset);
    return row >= 0 ? kTextForms[row].letters : TextCase::AsGiven;
}

// The forms no row may contradict: the codes the posting reads by.
static_assert(PaddingOf(FileNo::TaxTable, offsetof(TaxRecord, Code)) == TextPadding::Blanks);
static_assert(PaddingOf(FileNo::Customers, offsetof(CustomerRecord, Code)) == TextPadding::Nuls);
static_assert(PaddingOf(FileNo::Customers, offsetof(CustomerRecord, LedgerAccount)) ==
              TextPadding::Blanks);

// The text a new record's field at `offset` is given when its writer is
// given none ("" when the field has no default).
constexpr const char* DefaultOf(FileNo file, int offset)
{
    const int row = FormRowOf(file, offset);
    return row >= 0 ? kTextForms[row].initial : "";
}

// Whether the text field at `offset` may hold a text of its whole width
// (no NUL after it).
constexpr bool TakesWholeWidth(FileNo file, int offset)
{
    return PaddingOf(file, offset) == TextPadding::BlanksOrFull;
}

}  // namespace bwps::records

#endif
