/* bwps/records/text_forms.h: how the records of each data file keep their
 * texts. A text field is `width` bytes: the text, then padding up to its
 * last byte, which is a NUL. Each text field is kept one way, the way
 * declared here (its padding, and whether its letters are upper-cased);
 * a text field starts empty. Every writer
 * sets a text and every reader builds a key from a code through
 * bwps/stored_text.h, which takes the form from this declaration: a code
 * one path writes is the key another path looks for.
 */
#ifndef BWPS_RECORDS_TEXT_FORMS_H
#define BWPS_RECORDS_TEXT_FORMS_H

#include <cstddef>
#include <cstdint>

#include "bwps/files.h"
#include "bwps/records/check_register.h"
#include "bwps/records/items.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/options.h"
#include "bwps/records/products.h"
#include "bwps/records/tenders.h"

namespace bwps::records {

enum class TextPadding : uint8_t {
    Nuls,   // the text, then NULs
    Blanks  // the text, then blanks up to the field's last byte (a NUL)
};

// How a text field's letters are kept: as given, or upper-cased (every
// letter of the stored code page: é is kept as É). A code its editor
// upper-cases as it is typed is kept upper-cased by every writer.
enum class TextCase : uint8_t {
    AsGiven,
    Upper
};

// The form of one text field of a file's records: `width` bytes at
// `offset`. A row whose offset is kEveryOtherText gives the padding of
// the file's text fields no row names.
struct FieldForm {
    FileNo file;
    int16_t offset;
    int16_t width;
    TextPadding padding;
    TextCase letters;
};
inline constexpr int16_t kEveryOtherText = -1;

namespace form {
constexpr FieldForm Rest(FileNo file, TextPadding padding)
{
    return {file, kEveryOtherText, 0, padding, TextCase::AsGiven};
}
constexpr FieldForm Text(FileNo file, std::size_t offset, std::size_t width, TextPadding padding,
                         TextCase letters)
{
    return {file, static_cast<int16_t>(offset), static_cast<int16_t>(width), padding, letters};
}
constexpr TextPadding N = TextPadding::Nuls;
constexpr TextPadding B = TextPadding::Blanks;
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
    form::Text(FileNo::LedgerHeader, offsetof(TagGLHeader, JournalCode),
               sizeof TagGLHeader::JournalCode, form::B, form::As),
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
};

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

// The row of kTextForms declaring the text field at `offset` of the
// file's records, -1 when the field is one of the file's other texts.
// (An index, not a pointer: a comparison of pointers into the table is not
// a constant expression under every compiler's checks.)
constexpr int FormRowOf(FileNo file, int offset)
{
    for (int i = 0; i < static_cast<int>(sizeof kTextForms / sizeof kTextForms[0]); ++i)
        if (kTextForms[i].file == file && kTextForms[i].offset >= 0 &&
            kTextForms[i].offset == offset)
            return i;
    return -1;
}

// The declaration of the text field at `offset` of the file's records
// (null when the field is one of the file's other texts).
constexpr const FieldForm* FormOf(FileNo file, int offset)
{
    const int row = FormRowOf(file, offset);
    return row < 0 ? nullptr : &kTextForms[row];
}

// The padding of the file's texts no row names.
constexpr TextPadding PaddingOf(FileNo file)
{
    for (const FieldForm& f : kTextForms)
        if (f.file == file && f.offset == kEveryOtherText)
            return f.padding;
    return TextPadding::Nuls;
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

}  // namespace bwps::records

#endif
