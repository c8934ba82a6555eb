/* bwps/records/text_forms.h: how the records of each data file keep their
 * texts. A text field is `width` bytes: the text, then padding up to its
 * last byte, which is a NUL. Every text field of a file's records is padded
 * one way, the way declared here; a text field starts empty. Every writer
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
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"

namespace bwps::records {

enum class TextPadding : uint8_t {
    Nuls,   // the text, then NULs
    Blanks  // the text, then blanks up to the field's last byte (a NUL)
};

// The chart of accounts and the short-code tables the posting reads by
// blank-padded codes: tax codes, tenders and billing codes (their editors,
// the base files a new company starts from and the sale's lookups all keep
// the code so). Every other file's texts are padded with NULs, as the sale
// writer, the posting, the editors and the open-item writers keep them.
inline constexpr FileNo kBlankPaddedFiles[] = {
    FileNo::Accounts,
    FileNo::TaxTable,
    FileNo::Tenders,
    FileNo::BillingCodes,
};

// A text field padded otherwise than the rest of its record: a ledger
// account number is kept as the chart keeps it (ten characters, blank
// padded) wherever a record names one, and a journal code as the journal
// file keeps it (six characters, blank padded).
struct FieldForm {
    FileNo file;
    int16_t offset;
    TextPadding padding;
};
inline constexpr FieldForm kFieldForms[] = {
    {FileNo::Journals, offsetof(TagJournal, JournalCode), TextPadding::Blanks},
    {FileNo::LedgerHeader, offsetof(TagGLHeader, JournalCode), TextPadding::Blanks},
    {FileNo::LedgerDetail, offsetof(TagLedgerDetail, JournalCode), TextPadding::Blanks},
    {FileNo::LedgerDetail, offsetof(TagLedgerDetail, Account), TextPadding::Blanks},
    {FileNo::CheckRegister, offsetof(TagCheckRegister, Account), TextPadding::Blanks},
    {FileNo::Customers, offsetof(CustomerRecord, LedgerAccount), TextPadding::Blanks},
    {FileNo::Customers, offsetof(CustomerRecord, Account), TextPadding::Blanks},
    {FileNo::Vendors, offsetof(CustomerRecord, LedgerAccount), TextPadding::Blanks},
    {FileNo::Vendors, offsetof(CustomerRecord, Account), TextPadding::Blanks},
};

// The padding of the file's texts.
constexpr TextPadding PaddingOf(FileNo file)
{
    for (const FileNo blank : kBlankPaddedFiles)
        if (blank == file)
            return TextPadding::Blanks;
    return TextPadding::Nuls;
}

// The padding of the text field at `offset` of the file's records.
constexpr TextPadding PaddingOf(FileNo file, int offset)
{
    for (const FieldForm& f : kFieldForms)
        if (f.file == file && f.offset == offset)
            return f.padding;
    return PaddingOf(file);
}

}  // namespace bwps::records

#endif
