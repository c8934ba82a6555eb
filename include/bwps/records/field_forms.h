/* bwps/records/field_forms.h: the stored form of every field of every record
 * layout of bwps/records/: one declaration a layout, each naming every
 * byte of its record once (bwps/records/form_kinds.h). A field added to a
 * layout, a reserved block cut in two or a record grown, without its form
 * here, stops the build: the declaration no longer covers the record.
 *
 * The forms, as the writers keep them:
 * - Codes that name a master record are kept in the form of the master's
 *   own code field wherever a record names one: customer, vendor, product,
 *   service, salesperson, terms, message, ship-via, warehouse and unit
 *   codes NUL padded and upper-cased; tax codes NUL padded outside the tax
 *   table (the customer record and the sale keep them so; their readers
 *   build the tax table's key from them); tender codes and ledger accounts
 *   blank padded to ten characters, as the tender file and the chart keep
 *   them; a journal code blank padded to six, as the journal file keeps it.
 * - The chart of accounts and the short-code tables the posting reads by
 *   blank-padded codes (tax codes, tenders, billing codes) keep their codes
 *   and names blank padded, as their editors and the base files of a new
 *   company do; free texts elsewhere are NUL padded.
 * - A number a counter gives out and a text keeps (a ledger transaction's,
 *   a product activity's, a promotion's, a deposit's) is right-aligned in
 *   blanks, as the counters give it.
 * - A user id is blank padded to fourteen characters, as the user screen
 *   keeps it and the sign-in looks for it.
 * - A flag keeps one of its values; the value a NUL stands for, where the
 *   readers give it one, is named, and the flag is kept so.
 */
#ifndef BWPS_RECORDS_FIELD_FORMS_H
#define BWPS_RECORDS_FIELD_FORMS_H

#include <cstddef>
#include <type_traits>

#include "bwps/records/accounts.h"
#include "bwps/records/addresses.h"
#include "bwps/records/alerts.h"
#include "bwps/records/assemblies.h"
#include "bwps/records/audit.h"
#include "bwps/records/barcode_printers.h"
#include "bwps/records/cards.h"
#include "bwps/records/check_register.h"
#include "bwps/records/company_ids.h"
#include "bwps/records/counters.h"
#include "bwps/records/customer_history.h"
#include "bwps/records/dictionary.h"
#include "bwps/records/documents.h"
#include "bwps/records/form_kinds.h"
#include "bwps/records/form_variables.h"
#include "bwps/records/general.h"
#include "bwps/records/items.h"
#include "bwps/records/keys.h"
#include "bwps/records/labels.h"
#include "bwps/records/layaways.h"
#include "bwps/records/ledger.h"
#include "bwps/records/masters.h"
#include "bwps/records/messages.h"
#include "bwps/records/open_invoices.h"
#include "bwps/records/open_items.h"
#include "bwps/records/options.h"
#include "bwps/records/pictures.h"
#include "bwps/records/products.h"
#include "bwps/records/promotions.h"
#include "bwps/records/sales.h"
#include "bwps/records/stations.h"
#include "bwps/records/tenders.h"
#include "bwps/records/udf.h"
#include "bwps/records/users.h"
#include "bwps/records/window_positions.h"

namespace bwps::records {

// The builders name the fields of the layout BWPS_RECORD names.
#define BWPS_AT(m) offsetof(BWPS_RECORD, m), sizeof(BWPS_RECORD::m)
// std::extent_v gives the first bound of an array member's type, so for a member declared as an
// array of four texts BWPS_COUNT is 4, and the builders below make one form per element. BWPS_AT,
// just above, yields two arguments at once: the member's offset, then its size. Both macros read
// whichever type BWPS_RECORD names where they are used, so each block defines BWPS_RECORD before
// its forms and undefines it after; otherwise the next block's definition would clash with it.
#define BWPS_COUNT(m) std::extent_v<decltype(BWPS_RECORD::m)>
// Expands to form::Text(offset, size, padding, letters). The two tokens are pasted after form::,
// so N, B, Up and As must be names in that namespace. __VA_OPT__ adds the comma only when an extra
// argument follows, as it does for the ledger header's journal code. Under TagDictionaryRecord,
// FORM_TEXT(TableName, B, As) becomes form::Text(0, 12, form::B, form::As). Across the file, N and
// B go with the NUL and blank padding of the header's rules, and Up goes with the codes it calls
// upper-cased.
#define FORM_TEXT(m, padding, letters, ...) \
    form::Text(BWPS_AT(m), form::padding, form::letters __VA_OPT__(, ) __VA_ARGS__)
// For an array of texts, passes the array's offset and the size of one element rather than of the
// whole member, with the count from BWPS_COUNT. A member of three texts of 30 bytes at offset 100
// gets three text forms over bytes 100 to 189, each with the same padding and letters.
#define FORM_TEXTS(m, padding, letters)                                                            \
    form::Texts<BWPS_COUNT(m)>(offsetof(BWPS_RECORD, m), sizeof(BWPS_RECORD::m[0]), form::padding, \
                               form::letters)
// Takes no letters argument, because the field is a counter's number kept as text and
// right-aligned in its padding. The padding token is pasted after form:: as FORM_TEXT's is, so the
// check register's BF must also name something there.
#define FORM_RIGHT(m, padding) form::RightNumber(BWPS_AT(m), form::padding)
// Passes only the offset, so a flag is always one byte. The first string lists the values the byte
// may hold, and any further strings go to form::Flag as they are. FORM_FLAG(Closed, "YN") under
// TagAccountingDocument becomes form::Flag(384, "YN").
#define FORM_FLAG(m, ...) form::Flag(offsetof(BWPS_RECORD, m), __VA_ARGS__)
// Uses sizeof of the member as the count, so it fits only a byte array of flags that share one
// value list and the same extras. The product's YesNo bytes take different extras from one
// another, so they are written out one call at a time further down.
#define FORM_FLAGS(m, ...) \
    form::Flags<sizeof(BWPS_RECORD::m)>(offsetof(BWPS_RECORD, m), __VA_ARGS__)
// One byte with no value list: kind, type and option bytes whose values the layout leaves open.
#define FORM_CHAR(m) form::Char(offsetof(BWPS_RECORD, m))
// Passes the member's offset and size, plus the optional trailing count. In this file the count is
// 2 with money, 3 with rates and 4 with prices, quantities and unit costs; dates, counters and
// keys pass none. Because the size is sizeof the member, a number array such as Counters or
// Amounts becomes one form over its full length.
#define FORM_NUMBER(m, ...) form::Number(BWPS_AT(m) __VA_OPT__(, ) __VA_ARGS__)
// Bytes with no stated form: reserved gaps, opaque blocks, and the fields that the comments below
// say are kept in a stored form of their own.
#define FORM_BYTES(m) form::Bytes(BWPS_AT(m))
// Lays another layout's forms at this member's offset. That forms variable is read in a constant
// expression, so it must be declared above the block that nests it, as kOpenInvoiceForms is above
// kCustHistDetailForms.
#define FORM_RECORD(m, forms) form::Record(offsetof(BWPS_RECORD, m), forms)
// Repeats a nested layout once per array element, stepping by one element's size. The period
// entries of kPeriodsForms and the tax table's Entries are built this way.
#define FORM_RECORDS(m, forms) \
    form::Records<BWPS_COUNT(m)>(offsetof(BWPS_RECORD, m), sizeof(BWPS_RECORD::m[0]), forms)
// A general-settings record's key: 15 characters blank padded, a NUL.
#define FORM_SETTINGS_KEY(m) FORM_TEXT(m, B, As)

// ---- The chart of accounts (file 1) and its posting record

#define BWPS_RECORD TagAccount
// Number and Parent are blank padded, as the chart keeps accounts. The other records that name a
// ledger account, such as the customer's Account and LedgerAccount or a tax entry's Account, use B
// too. Level's value list is the characters 1 to 9, not binary numbers. The strings after
// CheckRegister's and RecordStatus's value lists go to form::Flag unchanged.
inline constexpr auto kAccountForms =
    form::Join(FORM_TEXT(Number, B, As), FORM_TEXT(Parent, B, As), FORM_TEXT(Description, N, As),
               FORM_TEXT(TypeText, N, As), FORM_TEXT(Text64, N, As), FORM_FLAG(Level, "123456789"),
               FORM_BYTES(reserved76), FORM_NUMBER(Type), FORM_FLAG(Kind, "GD"),
               FORM_FLAG(CheckRegister, "YN", "N"), FORM_NUMBER(Value80), FORM_NUMBER(NextNumber),
               FORM_BYTES(reserved88), FORM_NUMBER(Balance, 2), FORM_BYTES(reserved104),
               FORM_NUMBER(DebitTotal, 2), FORM_NUMBER(CreditTotal, 2), FORM_NUMBER(DebitTotal2, 2),
               FORM_NUMBER(CreditTotal2, 2), FORM_NUMBER(Periods, 2), FORM_NUMBER(Periods2, 2),
               FORM_FLAG(RecordStatus, "AI", "A", "A"));
#undef BWPS_RECORD

#define BWPS_RECORD TagCurrentPosting
// A settings record: the 16-byte key, then a Y/N flag and two numbers. There is no reserved block,
// so these four forms alone must reach sizeof(TagCurrentPosting) for its check at the end of the
// file to pass.
inline constexpr auto kCurrentPostingForms = form::Join(
    FORM_SETTINGS_KEY(Key), FORM_FLAG(Flag, "YN"), FORM_NUMBER(First), FORM_NUMBER(Last));
#undef BWPS_RECORD

// ---- Further addresses of customers and vendors (files 9, 29, 14)

#define BWPS_RECORD TagAltAddress
// Customer and ShipVia name master records and so are NUL padded and upper-cased; SecondCode takes
// As instead of Up. Lines and Phones are arrays and get one text form per element through
// FORM_TEXTS. The reserved blocks at 208 and 383 take the bytes no field names, so a field added
// inside either must cut the block in two.
inline constexpr auto kAltAddressForms =
    form::Join(FORM_TEXT(Customer, N, Up), FORM_FLAG(Default, "YN"), FORM_TEXT(ShipVia, N, Up),
               FORM_TEXT(SecondCode, N, As), FORM_TEXTS(Lines, N, As), FORM_BYTES(reserved208),
               FORM_TEXT(City, N, As), FORM_TEXT(State, N, As), FORM_TEXT(Zip, N, As),
               FORM_TEXTS(Phones, N, As), FORM_TEXT(Line5, N, As), FORM_TEXT(Further, N, As),
               FORM_BYTES(reserved383));
#undef BWPS_RECORD

// ---- The business-alert files beside the data files

#define BWPS_RECORD AlertRuleRecord
// All four texts of a rule are NUL padded with As. RangeField is a number, not a text. The only
// unnamed bytes are the gap at 136.
inline constexpr auto kAlertRuleForms =
    form::Join(FORM_TEXT(Name, N, As), FORM_NUMBER(Condition), FORM_NUMBER(RuleId),
               FORM_BYTES(reserved136), FORM_NUMBER(RangeField), FORM_TEXT(RangeStart, N, As),
               FORM_TEXT(RangeEnd, N, As), FORM_TEXT(Threshold, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD AlertCustomerBlock
// The block's codes (CustomerId, Salesperson, LayawayNumber) are upper-cased like the master codes
// they copy. The money fields pass 2, while the dates LatestInvoiceDate, LayawayDate and
// LayawayDueDate pass nothing. reserved253 sits between the due date and the amount due, and
// reserved269 is the last form, so it must run to the block's end.
inline constexpr auto kAlertCustomerBlockForms = form::Join(
    FORM_TEXT(CustomerId, N, Up), FORM_TEXT(Name, N, As), FORM_TEXT(Field7, N, As),
    FORM_TEXT(Salesperson, N, Up), FORM_TEXT(SalespersonName, N, As),
    FORM_TEXT(SalespersonText, N, As), FORM_NUMBER(Limit, 2), FORM_NUMBER(Balance, 2),
    FORM_NUMBER(AgedBalance, 2), FORM_NUMBER(PastDue, 2), FORM_NUMBER(Current, 2),
    FORM_NUMBER(LatestInvoiceDate), FORM_NUMBER(LatestInvoiceAmount, 2),
    FORM_TEXT(LayawayNumber, N, Up), FORM_NUMBER(LayawayDate), FORM_NUMBER(LayawayDueDate),
    FORM_BYTES(reserved253), FORM_NUMBER(LayawayAmountDue, 2), FORM_BYTES(reserved269));
#undef BWPS_RECORD

#define BWPS_RECORD AlertProductBlock
// ProductId and Vendor are upper-cased codes; VendorName and VendorText are not. None of these
// numbers passes a trailing count, unlike the customer block's amounts. reserved179 closes the
// block.
inline constexpr auto kAlertProductBlockForms =
    form::Join(FORM_TEXT(ProductId, N, Up), FORM_TEXT(Description, N, As), FORM_NUMBER(Date282),
               FORM_NUMBER(LastDate), FORM_NUMBER(Available), FORM_NUMBER(ReorderLevel),
               FORM_NUMBER(Number278), FORM_NUMBER(FurtherQuantity), FORM_TEXT(Vendor, N, Up),
               FORM_TEXT(VendorName, N, As), FORM_TEXT(VendorText, N, As), FORM_BYTES(reserved179));
#undef BWPS_RECORD

// The subject of an alert is a customer's block or a product's, by the
// kind its condition names: kept as its writer laid it out.
#define BWPS_RECORD AlertRecord
// SubjectKey and Subject are kept as bytes. Which block Subject holds depends on Condition, so no
// single layout can be named for it here. The two block forms above are checked against their own
// types, not against Subject.
inline constexpr auto kAlertForms =
    form::Join(FORM_NUMBER(AlertId), FORM_TEXT(RuleName, N, As), FORM_TEXT(Threshold, N, As),
               FORM_NUMBER(Condition), FORM_BYTES(SubjectKey), FORM_BYTES(reserved328),
               FORM_NUMBER(Value332), FORM_BYTES(reserved336), FORM_BYTES(Subject));
#undef BWPS_RECORD

#define BWPS_RECORD AlertHistoryRecord
// Data8 is the last form, so it takes every byte after the two ids.
inline constexpr auto kAlertHistoryForms =
    form::Join(FORM_NUMBER(AlertId), FORM_NUMBER(HistoryId), FORM_BYTES(Data8));
#undef BWPS_RECORD

// The texts of an e-mail record follow one another, each ended by its NUL.
#define BWPS_RECORD AlertEmailRecord
// TextOffsets and TextsLength are numbers, and Texts is left as bytes. Texts that follow one
// another, each ended by its own NUL, have no fixed starts, so no text form with an offset and a
// size could describe them one by one.
inline constexpr auto kAlertEmailForms =
    form::Join(FORM_TEXT(Name, N, As), FORM_NUMBER(Id), FORM_NUMBER(Flag1), FORM_NUMBER(Flag2),
               FORM_NUMBER(TextOffsets), FORM_NUMBER(TextsLength), FORM_BYTES(Texts));
#undef BWPS_RECORD

// ---- Assemblies (files 6, 5, 4)

// The number of an assembly is its first eleven bytes; the product code
// of key 1 follows it, fifteen bytes from byte 11.
#define BWPS_RECORD TagAssemblyHeader
// The first two forms are given by hand because the number and the product code are not separate
// members. Bytes 0 up to ASSEMBLY_HEADER_PRODUCT_OFFSET hold the number, kept with As. The next
// ASSEMBLY_HEADER_PRODUCT_SIZE bytes hold the product code, upper-cased like every other product
// code here. Posted allows a lowercase n besides Y and N.
inline constexpr auto kAssemblyHeaderForms = form::Join(
    form::Text(0, ASSEMBLY_HEADER_PRODUCT_OFFSET, form::N, form::As),
    form::Text(ASSEMBLY_HEADER_PRODUCT_OFFSET, ASSEMBLY_HEADER_PRODUCT_SIZE, form::N, form::Up),
    FORM_TEXT(Description, N, As), FORM_NUMBER(Date), FORM_NUMBER(Period), FORM_BYTES(reserved45),
    FORM_FLAG(Posted, "YNn"), FORM_FLAG(Deleted, "YN"), FORM_NUMBER(QuantityBuilt),
    FORM_NUMBER(Cost), FORM_BYTES(reserved67), FORM_CHAR(Kind));
#undef BWPS_RECORD
// Ties the hand-sized ranges to the members. With the comment's numbers, 11 + 15 = 26, so
// Description must begin at byte 26. If a member before it changes size, the build stops here
// rather than leaving the product code's range out of step with the record.
static_assert(offsetof(TagAssemblyHeader, Description) ==
              ASSEMBLY_HEADER_PRODUCT_OFFSET + ASSEMBLY_HEADER_PRODUCT_SIZE);

// A line's number: the assembly's (eleven bytes), then its line number.
#define BWPS_RECORD TagAssemblyLine
// The line's Number member is split by hand. Bytes 0 to 10 are the assembly's number as text, and
// bytes 11 and 12 are a two-byte line number. ItemCode is upper-cased, and Flag allows Y, N and n,
// like the header's Posted.
inline constexpr auto kAssemblyLineForms = form::Join(
    form::Text(0, 11, form::N, form::As), form::Number(11, 2), FORM_TEXT(ItemCode, N, Up),
    FORM_FLAG(Flag, "YNn"), FORM_CHAR(Kind), FORM_BYTES(reserved30), FORM_NUMBER(Quantity),
    FORM_NUMBER(SecondQuantity), FORM_BYTES(reserved54), FORM_NUMBER(Cost), FORM_BYTES(reserved70));
#undef BWPS_RECORD
// Guards the split above: 11 bytes of text plus a 2-byte number make 13. If Number changes size,
// both hand-given ranges must change with it.
static_assert(sizeof(TagAssemblyLine::Number) == 13);

#define BWPS_RECORD TagAssemblyComponent
// There is no reserved block, so Code, Line, ItemCode and Quantity alone must fill the record.
// Both codes are upper-cased.
inline constexpr auto kAssemblyComponentForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_NUMBER(Line), FORM_TEXT(ItemCode, N, Up), FORM_NUMBER(Quantity));
#undef BWPS_RECORD

// ---- The audit log (file 73)

#define BWPS_RECORD TagAuditRecord
// Every field gets a form of its own, with no reserved gap. Zero takes a number form like the
// other numbers. TimeText and KeyText are NUL-padded texts.
inline constexpr auto kAuditForms =
    form::Join(FORM_NUMBER(Number), FORM_TEXT(UserId, N, As), FORM_NUMBER(Date), FORM_NUMBER(Time),
               FORM_NUMBER(EntityType), FORM_NUMBER(ChangeType), FORM_NUMBER(Zero),
               FORM_TEXT(TimeText, N, As), FORM_TEXT(KeyText, N, As));
#undef BWPS_RECORD

// ---- Barcode printers (file 99)

#define BWPS_RECORD BarcodePrinterRecord
// Three NUL-padded texts and nothing else, so their sizes must add up to
// sizeof(BarcodePrinterRecord).
inline constexpr auto kBarcodePrinterForms =
    form::Join(FORM_TEXT(Code, N, As), FORM_TEXT(Name, N, As), FORM_TEXT(Port, N, As));
#undef BWPS_RECORD

// ---- Card transactions (file 45): the card number masked as kept

#define BWPS_RECORD CardTransactionRecord
// Amount passes 2 like other money fields. Unreversed allows only U. The gaps at 85, 132 and 140
// take what the record doesn't name, and the one at 140 runs to the end.
inline constexpr auto kCardTransactionForms =
    form::Join(FORM_TEXT(InvoiceNo, N, As), FORM_NUMBER(Register), FORM_NUMBER(Kind),
               FORM_TEXT(CardNumber, N, As), FORM_TEXT(Expiry, N, As), FORM_TEXT(Approval, N, As),
               FORM_BYTES(reserved85), FORM_TEXT(PaymentMethod, N, As), FORM_TEXT(Name, N, As),
               FORM_NUMBER(Amount, 2), FORM_BYTES(reserved132), FORM_NUMBER(Value),
               FORM_NUMBER(PreviousKind), FORM_FLAG(Unreversed, "U"), FORM_BYTES(reserved140));
#undef BWPS_RECORD

// ---- The check register (file 8)

// A register entry's check or deposit number: a deposit's, its counter
// right-aligned in eight places; a withdrawal's, eight blanks until a
// number is laid into it; or the nine characters of a refund's
// "POS-REFND", which fill the field.
#define BWPS_RECORD TagCheckRegister
// CheckNo is right-aligned with the padding BF, unlike the N of the ledger and promotion numbers.
// Account and Description are blank padded and Payee is upper-cased. Kind allows D, M, C, V, b and
// c; KindDigit allows 1 to 5; Source allows S or G; Posted allows Y or N.
inline constexpr auto kCheckRegisterForms =
    form::Join(FORM_TEXT(Account, B, As), FORM_RIGHT(CheckNo, BF), FORM_TEXT(Reference, N, As),
               FORM_TEXT(Payee, N, Up), FORM_TEXT(Description, B, As), FORM_TEXT(Reference2, N, As),
               FORM_FLAG(Status, "OC"), FORM_CHAR(Byte99), FORM_FLAG(Kind, "DMCVbc"),
               FORM_FLAG(KindDigit, "12345"), FORM_NUMBER(Date), FORM_NUMBER(Amount, 2),
               FORM_NUMBER(TranKey), FORM_FLAG(Source, "SG"), FORM_FLAG(Posted, "YN"));
#undef BWPS_RECORD

// ---- The company list (file 85, program folder), current and older

#define BWPS_RECORD CompanyIdRecord
// Status allows D or N. The older layout below shares the first three forms and differs only in
// its last field, Value in place of Date, so each layout has its own forms and its own covering
// check.
inline constexpr auto kCompanyIdForms =
    form::Join(FORM_FLAG(Status, "DN"), FORM_TEXT(CompanyId, N, As), FORM_TEXT(Folder, N, As),
               FORM_NUMBER(Date));
#undef BWPS_RECORD

#define BWPS_RECORD TagCompanyIdOld
inline constexpr auto kCompanyIdOldForms =
    form::Join(FORM_FLAG(Status, "DN"), FORM_TEXT(CompanyId, N, As), FORM_TEXT(Folder, N, As),
               FORM_NUMBER(Value));
#undef BWPS_RECORD

// ---- Customer history (files 40, 41)

// An opening item's journal text (106, the header's 26) is the number of
// the ledger transaction that brought it in, right-aligned as the
// journal's counter gives it.
#define BWPS_RECORD TagOpenInvoice
// JournalText is the one right-aligned field. Type, Status, Type2, StatusCode and Precedence are
// open single bytes, and Data118 is kept as bytes. Money passes 2, while Double62, Id and the
// dates pass nothing.
inline constexpr auto kOpenInvoiceForms =
    form::Join(FORM_TEXT(Customer, N, Up), FORM_TEXT(Invoice, N, As), FORM_TEXT(Text22, N, As),
               FORM_TEXT(Reference, N, As), FORM_CHAR(Type), FORM_CHAR(Status), FORM_CHAR(Type2),
               FORM_NUMBER(Id), FORM_NUMBER(DueDate), FORM_NUMBER(DiscountDate), FORM_NUMBER(Date),
               FORM_NUMBER(PostingPeriod), FORM_NUMBER(Double62), FORM_NUMBER(SaleCost, 2),
               FORM_NUMBER(Amount, 2), FORM_NUMBER(DiscountAvailable, 2), FORM_NUMBER(Discount, 2),
               FORM_BYTES(reserved102), FORM_RIGHT(JournalText, N), FORM_CHAR(StatusCode),
               FORM_BYTES(Data118), FORM_CHAR(Precedence));
#undef BWPS_RECORD

#define BWPS_RECORD TagOpenInvoiceHdr
// Holds the same kinds of fields in another order: Precedence and the type bytes come right after
// the invoice number, and JournalText follows them. Its offsets therefore can't be taken from
// TagOpenInvoice.
inline constexpr auto kOpenInvoiceHeaderForms = form::Join(
    FORM_TEXT(Customer, N, Up), FORM_TEXT(Invoice, N, As), FORM_CHAR(Precedence), FORM_CHAR(Type2),
    FORM_CHAR(Type), FORM_CHAR(StatusCode), FORM_RIGHT(JournalText, N), FORM_NUMBER(MainId),
    FORM_TEXT(Reference, N, As), FORM_NUMBER(DueDate), FORM_NUMBER(DiscountDate), FORM_NUMBER(Date),
    FORM_NUMBER(PostingPeriod), FORM_NUMBER(Balance, 2), FORM_NUMBER(DiscountAvailable, 2),
    FORM_NUMBER(DiscountTotal, 2), FORM_NUMBER(ChargesTotal, 2),
    FORM_NUMBER(BalanceLessDiscount, 2), FORM_NUMBER(PaymentsTotal, 2), FORM_NUMBER(MemoTotal, 2));
#undef BWPS_RECORD

// where a customer history line comes from: "POS", blank padded
#define BWPS_RECORD CustHistDetail
// Line nests the whole open-item layout, so a change to TagOpenInvoice or kOpenInvoiceForms
// changes this record too, and CustHistDetail's covering check depends on both. reserved149 gets a
// number form, not bytes.
inline constexpr auto kCustHistDetailForms =
    form::Join(FORM_RECORD(Line, kOpenInvoiceForms), FORM_TEXT(Source, B, As),
               FORM_TEXT(Reference, N, As), FORM_NUMBER(TaxAmount, 2), FORM_NUMBER(reserved149));
#undef BWPS_RECORD

#define BWPS_RECORD CustHistSummary
// The money totals pass 2, while Doubles62 and reserved109 are numbers with no count. Customer is
// upper-cased; Document and Text22 are not.
inline constexpr auto kCustHistSummaryForms = form::Join(
    FORM_TEXT(Customer, N, Up), FORM_TEXT(Document, N, As), FORM_TEXT(Text22, N, As),
    FORM_CHAR(Type), FORM_NUMBER(OriginNumber), FORM_NUMBER(PaymentNumber), FORM_NUMBER(OriginDate),
    FORM_NUMBER(OriginDiscountDate), FORM_NUMBER(OriginDueDate), FORM_NUMBER(PaymentDate),
    FORM_NUMBER(Total, 2), FORM_NUMBER(Payments, 2), FORM_NUMBER(PaymentDiscounts, 2),
    FORM_NUMBER(OpenBalance, 2), FORM_NUMBER(SaleCosts, 2), FORM_NUMBER(Doubles62),
    FORM_NUMBER(TaxAmounts, 2), FORM_NUMBER(reserved109), FORM_NUMBER(DiscountsAvailable, 2));
#undef BWPS_RECORD

// A customer's purchase, in the work file its caller builds.
#define BWPS_RECORD PurchHistRecord
// Only ItemNo is upper-cased. Price, Discount and Extended pass no trailing count, unlike the
// money fields of the stored sales.
inline constexpr auto kPurchHistForms =
    form::Join(FORM_NUMBER(Date), FORM_TEXT(ItemType, N, As), FORM_TEXT(ItemNo, N, Up),
               FORM_TEXT(Description, N, As), FORM_NUMBER(PackSize), FORM_NUMBER(Quantity),
               FORM_NUMBER(Price), FORM_NUMBER(Discount), FORM_NUMBER(Extended));
#undef BWPS_RECORD

// ---- The column dictionary (file 89, dictionary folder)

#define BWPS_RECORD TagDictionaryRecord
// The forms run end to end over the 130 bytes. TableName covers 0 to 11 and ColumnName 12 to 27.
// Number, Type and Length sit at 28, 30 and 32, reserved34 at 34, and Offset at 36. Zero is at 38
// and Flags at 39, then Description 40 to 71, Picture 72 to 87, Decimals 88 and 89, and Caption 90
// to 129. Zero and Flags get number forms, not flag forms.
inline constexpr auto kDictionaryForms =
    form::Join(FORM_TEXT(TableName, B, As), FORM_TEXT(ColumnName, B, As), FORM_NUMBER(Number),
               FORM_NUMBER(Type), FORM_NUMBER(Length), FORM_BYTES(reserved34), FORM_NUMBER(Offset),
               FORM_NUMBER(Zero), FORM_NUMBER(Flags), FORM_TEXT(Description, N, As),
               FORM_TEXT(Picture, N, As), FORM_NUMBER(Decimals), FORM_TEXT(Caption, N, As));
#undef BWPS_RECORD

// ---- A document of the accounting company (file 19)

#define BWPS_RECORD TagAccountingDocument
// Kind is an open byte. Closed at 384 and Posted at 387 each allow Y or N. Date takes bytes 397 to
// 400, and reserved401 takes the last 910 bytes, reaching 1311. The reserved blocks of 368, 2 and
// 9 bytes fill the gaps between these.
inline constexpr auto kAccountingDocumentForms =
    form::Join(FORM_CHAR(Kind), FORM_TEXT(Number, N, As), FORM_BYTES(reserved16),
               FORM_FLAG(Closed, "YN"), FORM_BYTES(reserved385), FORM_FLAG(Posted, "YN"),
               FORM_BYTES(reserved388), FORM_NUMBER(Date), FORM_BYTES(reserved401));
#undef BWPS_RECORD

// ---- Form variables (file 98)

#define BWPS_RECORD TagColumnVar
// Justify allows N, L, C, R and a blank, and Fill allows N, W, F and a blank, so a blank byte is a
// kept value for both. Name, Picture and Description are the only texts.
inline constexpr auto kColumnVarForms = form::Join(
    FORM_TEXT(Name, N, As), FORM_NUMBER(Category), FORM_NUMBER(Number), FORM_FLAG(Justify, "NLCR "),
    FORM_FLAG(Fill, "NWF "), FORM_NUMBER(SourceFile), FORM_NUMBER(Width), FORM_NUMBER(SourceOffset),
    FORM_NUMBER(Value31), FORM_NUMBER(DateFormat), FORM_NUMBER(Type), FORM_NUMBER(WidthFollows),
    FORM_TEXT(Picture, N, As), FORM_TEXT(Description, N, As));
#undef BWPS_RECORD

// ---- The general settings file (files 31 and 15): a layout a record key

#define BWPS_RECORD TagSysInterface
// TenderCode is blank padded, as the tender file keeps tender codes. TermsCode and DefaultTaxCode
// are NUL padded, as the header's rules set for codes outside their own tables. Accounts is an
// array of texts. The option bytes are FORM_CHAR with no value list, and Password, the last form,
// is kept as bytes.
inline constexpr auto kSysInterfaceForms = form::Join(
    FORM_SETTINGS_KEY(Key), FORM_BYTES(reserved16), FORM_NUMBER(LookupOrder),
    FORM_NUMBER(OptionWords), FORM_NUMBER(SessionOption), FORM_NUMBER(Word35), FORM_NUMBER(Word37),
    FORM_NUMBER(Number39), FORM_BYTES(reserved41), FORM_NUMBER(SerialLevel), FORM_BYTES(reserved49),
    FORM_NUMBER(Interfaced), FORM_NUMBER(Word53), FORM_NUMBER(CheckJournalPrinted),
    FORM_NUMBER(Word57), FORM_BYTES(reserved59), FORM_NUMBER(StationPrompt), FORM_NUMBER(Word63),
    FORM_BYTES(reserved65), FORM_NUMBER(Word69), FORM_NUMBER(VerifyBeforeCopy),
    FORM_NUMBER(CustomerHistoryKept), FORM_NUMBER(SalespersonTotalsKept), FORM_NUMBER(TimeClock),
    FORM_NUMBER(Word79), FORM_CHAR(CardAuthorizer), FORM_BYTES(reserved82),
    FORM_NUMBER(PostingVariant), FORM_CHAR(DescribeBySale), FORM_TEXT(TenderCode, B, As),
    FORM_TEXT(TermsCode, N, As), FORM_TEXT(DefaultTaxCode, N, As),
    FORM_TEXT(AccountingFolder, N, As), FORM_TEXTS(Accounts, N, As), FORM_TEXT(CardProgram, N, As),
    FORM_BYTES(reserved440), FORM_CHAR(OpeningAmount), FORM_NUMBER(Byte442),
    FORM_CHAR(PasswordsInForce), FORM_CHAR(ProductActivity), FORM_NUMBER(SerialLevelByte),
    FORM_CHAR(InterfacedChar), FORM_CHAR(Flag447), FORM_CHAR(CardAddressEntry),
    FORM_CHAR(CreditLimitCheck), FORM_CHAR(PastDueCheck), FORM_CHAR(PasswordRequired),
    FORM_CHAR(OnlineLedger), FORM_CHAR(OnlineCheckRegister), FORM_CHAR(OptionSet),
    FORM_BYTES(reserved455), FORM_BYTES(Password));
#undef BWPS_RECORD

#define BWPS_RECORD TagInterfaceRecord
// After the key and one flag byte, Accounts holds NUL-padded texts through FORM_TEXTS, and Rest
// takes every later byte.
inline constexpr auto kInterfaceForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_CHAR(Flag),
                                                   FORM_TEXTS(Accounts, N, As), FORM_BYTES(Rest));
#undef BWPS_RECORD

#define BWPS_RECORD TagDialerRecord
// LongDistance and AreaCode are open bytes; ModemPort is a number and Prefix the only text.
inline constexpr auto kDialerForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_CHAR(LongDistance), FORM_CHAR(AreaCode),
               FORM_NUMBER(ModemPort), FORM_TEXT(Prefix, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TagDialProgramRecord
// The key, then one text that must fill the rest of the record.
inline constexpr auto kDialProgramForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_TEXT(Program, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TagReplaceRunRecord
// The key and one text, Run, which must reach the record's end.
inline constexpr auto kReplaceRunForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_TEXT(Run, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TagLastNumbers
// Counters gets a single number form over the whole member, however many counters it holds,
// because FORM_NUMBER takes its sizeof.
inline constexpr auto kLastNumbersForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Counters));
#undef BWPS_RECORD

#define BWPS_RECORD TagTransInfo
// After the counters come reserved140 and the Alignment texts, and Rest closes the record.
inline constexpr auto kTransInfoForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Counters), FORM_BYTES(reserved140),
               FORM_TEXTS(Alignment, N, As), FORM_BYTES(Rest));
#undef BWPS_RECORD

#define BWPS_RECORD TagCurrentYear
// Zero is a number field of its own after Year.
inline constexpr auto kCurrentYearForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Year), FORM_NUMBER(Zero));
#undef BWPS_RECORD

#define BWPS_RECORD TagHostDefaults
// Data takes everything after the key.
inline constexpr auto kHostDefaultsForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_BYTES(Data));
#undef BWPS_RECORD

#define BWPS_RECORD TagProgVersion
// Version is one number, and it must end the record.
inline constexpr auto kProgVersionForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Version));
#undef BWPS_RECORD

#define BWPS_RECORD TagFilesVersion
// Major and Minor follow the key directly, with nothing after them.
inline constexpr auto kFilesVersionForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Major), FORM_NUMBER(Minor));
#undef BWPS_RECORD

#define BWPS_RECORD TagPeriodEntry
inline constexpr auto kPeriodEntryForms =
    form::Join(FORM_FLAG(Status, "OC"), FORM_FLAG(State, "IA"), FORM_TEXT(Name, N, As),
               FORM_NUMBER(FirstDate), FORM_NUMBER(LastDate));
#undef BWPS_RECORD

#define BWPS_RECORD TagPeriods
// Entries repeats kPeriodEntryForms once per array element. Count and CurrentPeriod are plain
// numbers before them.
inline constexpr auto kPeriodsForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Count), FORM_NUMBER(CurrentPeriod),
               FORM_RECORDS(Entries, kPeriodEntryForms));
#undef BWPS_RECORD

// the texts the company information fills are blank padded, a NUL last
#define BWPS_RECORD TagCompanyRecord
// Picture is the one NUL-padded text, and PictureShown allows Y or N. The reserved blocks fill the
// gaps between the blank-padded texts.
inline constexpr auto kCompanyForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_TEXT(Name, B, As), FORM_BYTES(reserved57),
               FORM_TEXT(Address1, B, As), FORM_TEXT(Address2, B, As), FORM_TEXT(Address3, B, As),
               FORM_TEXT(City, B, As), FORM_TEXT(State, B, As), FORM_TEXT(Zip, B, As),
               FORM_TEXT(Phone, B, As), FORM_BYTES(reserved267), FORM_TEXT(Phone2, B, As),
               FORM_BYTES(reserved283), FORM_TEXT(Fax, B, As), FORM_BYTES(reserved299),
               FORM_TEXT(Address4, B, As), FORM_TEXT(Reference, B, As), FORM_BYTES(reserved355),
               FORM_TEXT(Text393, B, As), FORM_BYTES(reserved407), FORM_TEXT(Text424, B, As),
               FORM_BYTES(reserved438), FORM_TEXT(ShortName, B, As), FORM_BYTES(reserved541),
               FORM_FLAG(PictureShown, "YN"), FORM_TEXT(Picture, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TagSystemRecord
// The options are open FORM_CHAR bytes between reserved blocks, and Password is kept as bytes at
// the end.
inline constexpr auto kSystemForms = form::Join(
    FORM_SETTINGS_KEY(Key), FORM_CHAR(CostMethod), FORM_BYTES(reserved17),
    FORM_CHAR(BankPaymentMode), FORM_BYTES(reserved30), FORM_CHAR(Byte38), FORM_BYTES(reserved39),
    FORM_CHAR(CustomerHistory), FORM_CHAR(SalespersonTotals), FORM_CHAR(SalesDetailHistory),
    FORM_CHAR(ProductActivity), FORM_CHAR(CreditLimitCheck), FORM_CHAR(PastDueCheck),
    FORM_CHAR(PasswordRequired), FORM_BYTES(reserved50), FORM_BYTES(Password));
#undef BWPS_RECORD

// the accounting company's own record, as the store reads it
#define BWPS_RECORD TagAccountingSystemRecord
// Names the same options as TagSystemRecord (CostMethod, CustomerHistory, ProductActivity, the
// checks and others), but at other offsets and each bounded by its own reserved blocks. The two
// layouts therefore can't share forms.
inline constexpr auto kAccountingSystemForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_BYTES(reserved16), FORM_CHAR(Byte304),
               FORM_BYTES(reserved305), FORM_CHAR(CustomerHistory), FORM_BYTES(reserved307),
               FORM_CHAR(CostMethod), FORM_BYTES(reserved313), FORM_CHAR(SalesDetailHistory),
               FORM_CHAR(SalespersonTotals), FORM_BYTES(reserved316), FORM_CHAR(ProductActivity),
               FORM_BYTES(reserved320), FORM_CHAR(CreditLimitCheck), FORM_CHAR(PastDueCheck),
               FORM_CHAR(PasswordRequired), FORM_BYTES(reserved329), FORM_CHAR(EachBankPayment),
               FORM_BYTES(reserved366), FORM_BYTES(Password));
#undef BWPS_RECORD

#define BWPS_RECORD TagLookUps
// LookupOrder16 takes one byte, and the hand-given range after it is one byte shorter than
// reserved32. The two together take reserved32's length. If either member moves, this range must
// move with it for the covering check to pass.
inline constexpr auto kLookUpsForms = form::Join(
    FORM_SETTINGS_KEY(Key), FORM_BYTES(LookupOrder), FORM_CHAR(LookupOrder16),
    form::Bytes(offsetof(TagLookUps, LookupOrder16) + 1, sizeof(TagLookUps::reserved32) - 1),
    FORM_BYTES(DocumentOrder), FORM_BYTES(reserved49));
#undef BWPS_RECORD

#define BWPS_RECORD TagBanners
// Lines is an array of NUL-padded texts after the key.
inline constexpr auto kBannersForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_TEXTS(Lines, N, As));
#undef BWPS_RECORD

// the passwords are kept in a stored form of their own
#define BWPS_RECORD PasswordsRecord
// After the key, the record is three blocks kept as bytes; nothing inside Entries gets a form
// here.
inline constexpr auto kPasswordsForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_BYTES(Unused1),
                                                   FORM_BYTES(Entries), FORM_BYTES(Unused2));
#undef BWPS_RECORD

#define BWPS_RECORD TagIndexValues
// Six numbers follow the key, with no reserved block.
inline constexpr auto kIndexValuesForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(OpenInvoices), FORM_NUMBER(Second),
               FORM_NUMBER(CustomerHistory), FORM_NUMBER(Fourth), FORM_NUMBER(CheckRegister),
               FORM_NUMBER(LedgerHeaders));
#undef BWPS_RECORD

#define BWPS_RECORD TagProductMask
// Order is a number, and Separator is an open byte after reserved17.
inline constexpr auto kProductMaskForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_NUMBER(Order),
                                                     FORM_BYTES(reserved17), FORM_CHAR(Separator));
#undef BWPS_RECORD

#define BWPS_RECORD TagLabelStyle
// Every field is a number and there is no reserved block. This layout is nested in
// kLabelDefaultsForms, so it stays above it.
inline constexpr auto kLabelStyleForms =
    form::Join(FORM_NUMBER(printMode), FORM_NUMBER(column), FORM_NUMBER(row), FORM_NUMBER(stock),
               FORM_NUMBER(across), FORM_NUMBER(rowsPerPage), FORM_NUMBER(topLines),
               FORM_NUMBER(linesPerLabel), FORM_NUMBER(betweenRows), FORM_NUMBER(normalFirst),
               FORM_NUMBER(normalWidth), FORM_NUMBER(normalGap), FORM_NUMBER(condensedFirst),
               FORM_NUMBER(condensedWidth), FORM_NUMBER(condensedGap));
#undef BWPS_RECORD

#define BWPS_RECORD TagLabelDefaults
// styles repeats kLabelStyleForms once per element, and its key member is spelled key, not Key.
inline constexpr auto kLabelDefaultsForms =
    form::Join(FORM_SETTINGS_KEY(key), FORM_RECORDS(styles, kLabelStyleForms));
#undef BWPS_RECORD

#define BWPS_RECORD TagUDFSettings
// texts, amounts and dates are all arrays of blank-padded texts; the amounts and dates are kept as
// text too.
inline constexpr auto kUDFSettingsForms =
    form::Join(FORM_SETTINGS_KEY(key), FORM_TEXTS(texts, B, As), FORM_TEXTS(amounts, B, As),
               FORM_TEXTS(dates, B, As));
#undef BWPS_RECORD

// "0System        " of a store seen whole (its options by offset), and
// "0Defaults      " seen as a key and a block: the readers that take the
// record so read the layouts above.
#define BWPS_RECORD TagSystemPref
// reserved16 and Options are kept as bytes, so no single option byte gets a form in this layout.
inline constexpr auto kSystemPrefForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_BYTES(reserved16), FORM_BYTES(Options));
#undef BWPS_RECORD

// ---- Weight units, master items, serial numbers (files 71, 77, 23, 24)

#define BWPS_RECORD WeightUnitRecord
// code and description are NUL padded with As, and factor is a number. isDefault allows Y or N and
// passes N on to form::Flag.
inline constexpr auto kWeightUnitForms =
    form::Join(FORM_TEXT(code, N, As), FORM_TEXT(description, N, As), FORM_NUMBER(factor),
               FORM_FLAG(isDefault, "YN", "N"));
#undef BWPS_RECORD

#define BWPS_RECORD TagMasterItem
// Vendors, VendorItems, Related and PriceBreaks are arrays of upper-cased codes. YesNo goes
// through FORM_FLAGS, one Y/N flag per byte with no extras. CodeKind allows Y, V or B and passes Y
// on, and Amount passes 4.
inline constexpr auto kMasterItemForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(DefaultCode38, N, As),
    FORM_TEXT(DefaultCode44, N, As), FORM_TEXT(AlternateCode, N, As), FORM_TEXTS(UnitNames, N, As),
    FORM_TEXT(Account, N, As), FORM_TEXT(Text83, N, As), FORM_TEXTS(Vendors, N, Up),
    FORM_TEXTS(VendorItems, N, Up), FORM_TEXTS(Related, N, Up), FORM_TEXTS(PriceBreaks, N, Up),
    FORM_BYTES(reserved238), FORM_FLAGS(YesNo, "YN"), FORM_BYTES(reserved259),
    FORM_NUMBER(ItemType), FORM_FLAG(CodeKind, "YVB", "Y"), FORM_NUMBER(Units),
    FORM_NUMBER(Numbers), FORM_NUMBER(Amount, 4), FORM_BYTES(reserved282));
#undef BWPS_RECORD

#define BWPS_RECORD TagSerialNumber
// Code is upper-cased and Serial is not. Available allows Y or N, and reserved41 closes the
// record.
inline constexpr auto kSerialNumberForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Serial, N, As), FORM_FLAG(Available, "YN"),
               FORM_NUMBER(Date), FORM_BYTES(reserved41));
#undef BWPS_RECORD

#define BWPS_RECORD TagSerialMovement
inline constexpr auto kSerialMovementForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Serial, N, As), FORM_FLAG(Kind, "PBIO"),
               FORM_CHAR(SubKind), FORM_TEXT(Document, N, As), FORM_TEXT(Party, N, Up),
               FORM_FLAG(Effect, "AR"), FORM_NUMBER(Date), FORM_NUMBER(Link));
#undef BWPS_RECORD

// ---- Key definitions (file 88, program folder)

#define BWPS_RECORD TagKeySegment
// Reserved1 and Reserved2 are kept as bytes and the rest are numbers. This layout is nested in
// kKeyDefinitionForms below.
inline constexpr auto kKeySegmentForms = form::Join(
    FORM_NUMBER(Position), FORM_NUMBER(Length), FORM_NUMBER(Flags), FORM_BYTES(Reserved1),
    FORM_NUMBER(Type), FORM_NUMBER(NullValue), FORM_BYTES(Reserved2));
#undef BWPS_RECORD

#define BWPS_RECORD TagKeyDefinition
// FileName is blank padded. Segment nests a single key segment through FORM_RECORD, not an array.
inline constexpr auto kKeyDefinitionForms =
    form::Join(FORM_TEXT(FileName, B, As), FORM_NUMBER(Unused), FORM_NUMBER(SegmentNumber),
               FORM_RECORD(Segment, kKeySegmentForms));
#undef BWPS_RECORD

// ---- Layaways (file 34)

#define BWPS_RECORD LayawayRecord
// Number and Customer are upper-cased. Prepayments, Amount136 and Total pass 2, while DueDays and
// HeldByInvoice pass none. FinalReceipt is the last form, so it runs to the record's end.
inline constexpr auto kLayawayForms = form::Join(
    FORM_TEXT(Number, N, Up), FORM_TEXT(Customer, N, Up), FORM_TEXT(CustomerName, N, As),
    FORM_NUMBER(Date), FORM_BYTES(reserved67), FORM_NUMBER(Prepayments, 2), FORM_BYTES(reserved122),
    FORM_NUMBER(DueDays), FORM_NUMBER(Amount136, 2), FORM_NUMBER(Total, 2),
    FORM_NUMBER(HeldByInvoice), FORM_BYTES(reserved153), FORM_TEXT(FinalReceipt, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD LayawayLineRecord
// LineType is an open byte. Quantity and UnitPrice pass 4 and Amount passes 2.
inline constexpr auto kLayawayLineForms =
    form::Join(FORM_TEXT(Number, N, Up), FORM_CHAR(LineType), FORM_TEXT(ProductCode, N, Up),
               FORM_BYTES(reserved27), FORM_NUMBER(Quantity, 4), FORM_NUMBER(UnitPrice, 4),
               FORM_NUMBER(Amount, 2), FORM_BYTES(reserved92));
#undef BWPS_RECORD

// ---- The ledger (files 13, 12, 11)

// a sale's ledger transaction is kept in journal "POS"; a transaction's
// number is its journal's counter, right-aligned in ten places
#define BWPS_RECORD TagGLHeader
// JournalCode passes LEDGER_DEFAULT_JOURNAL as FORM_TEXT's extra argument, and TranNo is
// right-aligned with N. Posted allows N, Y, y and the byte 0x01. Deleted and Reverse allow Y or N
// and pass N on.
inline constexpr auto kLedgerHeaderForms =
    form::Join(FORM_TEXT(JournalCode, B, As, LEDGER_DEFAULT_JOURNAL), FORM_RIGHT(TranNo, N),
               FORM_NUMBER(TranDate), FORM_TEXT(Reference, N, As), FORM_BYTES(reserved33),
               FORM_FLAG(Posted, "NYy\x01"), FORM_FLAG(Deleted, "YN", "N"),
               FORM_FLAG(Reverse, "YN", "N"), FORM_NUMBER(StartDate), FORM_NUMBER(DebitTotal, 2),
               FORM_NUMBER(TranKey), FORM_TEXT(SourceDocument, N, As));
#undef BWPS_RECORD

// the posting keeps a line's description blank padded
#define BWPS_RECORD TagLedgerDetail
// JournalCode and TranNo take the same forms as in the header. LineNo follows them, DebitCredit
// allows D or C, and reserved73 closes the line.
inline constexpr auto kLedgerDetailForms =
    form::Join(FORM_TEXT(JournalCode, B, As), FORM_RIGHT(TranNo, N), FORM_NUMBER(LineNo),
               FORM_TEXT(Account, B, As), FORM_TEXT(Description, B, As),
               FORM_FLAG(DebitCredit, "DC"), FORM_NUMBER(Amount, 2), FORM_NUMBER(TranDate),
               FORM_NUMBER(RegisterKey), FORM_BYTES(reserved73));
#undef BWPS_RECORD

#define BWPS_RECORD TagJournal
// The journal record is its blank-padded code and its last number, and nothing more.
inline constexpr auto kJournalForms =
    form::Join(FORM_TEXT(JournalCode, B, As), FORM_NUMBER(LastNumber));
#undef BWPS_RECORD

// ---- The master files

#define BWPS_RECORD ServiceRecord
inline constexpr auto kServiceForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(Account, N, As),
    FORM_TEXT(ShortText, N, As), FORM_TEXT(NoteName, N, As), FORM_FLAGS(Flags, "YN"),
    FORM_NUMBER(UnitFactor), FORM_NUMBER(LastDate), FORM_NUMBER(Price, 4), FORM_NUMBER(Amounts, 2),
    FORM_NUMBER(Quantities), FORM_BYTES(reserved187), FORM_FLAG(Status, "AI", "A", "A"));
#undef BWPS_RECORD

#define BWPS_RECORD TaxRecord::Entry
// BWPS_RECORD may name a nested type because BWPS_AT uses it both in offsetof and before ::.
// Account is blank padded like a chart account.
inline constexpr auto kTaxEntryForms = form::Join(FORM_TEXT(Account, B, As), FORM_NUMBER(Rate));
#undef BWPS_RECORD

#define BWPS_RECORD TaxRecord
// Code is blank padded and upper-cased, as the tax table keeps its codes. Entries repeats
// kTaxEntryForms, declared just above. History passes 2, and Flag allows Y or N.
inline constexpr auto kTaxForms =
    form::Join(FORM_TEXT(Code, B, Up), FORM_TEXT(Description, B, As), FORM_NUMBER(TotalRate),
               FORM_NUMBER(FurtherRateCopy), FORM_RECORDS(Entries, kTaxEntryForms),
               FORM_TEXT(FurtherAccount, B, As), FORM_NUMBER(FurtherRate), FORM_NUMBER(History, 2),
               FORM_FLAG(Flag, "YN"));
#undef BWPS_RECORD

// the ledger account: ten characters blank padded and a NUL, as the chart
// keeps it, in a field the rest of which is NULs
#define BWPS_RECORD BillingCodeRecord
// AccountRest takes the bytes of the account field after the blank-padded text, so if the text's
// size changes, AccountRest must change by the same amount. Options is a Y/N byte array.
inline constexpr auto kBillingCodeForms =
    form::Join(FORM_TEXT(Code, B, Up), FORM_TEXT(Description, B, As), FORM_TEXT(Account, B, As),
               FORM_BYTES(AccountRest), FORM_FLAGS(Options, "YN"), FORM_NUMBER(Amount, 2),
               FORM_BYTES(reserved81));
#undef BWPS_RECORD

#define BWPS_RECORD PriceBreakRecord::Break
// Each step is just two numbers, Quantity and Value.
inline constexpr auto kPriceBreakStepForms = form::Join(FORM_NUMBER(Quantity), FORM_NUMBER(Value));
#undef BWPS_RECORD

#define BWPS_RECORD PriceBreakRecord
// Rounding allows O, P, N, D or $, and Type allows Q, P, D or F. Breaks repeats the step forms
// above it.
inline constexpr auto kPriceBreakForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_FLAG(Rounding, "OPND$"),
    FORM_RECORDS(Breaks, kPriceBreakStepForms), FORM_FLAG(Type, "QPDF"), FORM_NUMBER(SingleValue));
#undef BWPS_RECORD

// the interface code is kept blank padded to its five characters
#define BWPS_RECORD CustomerRecord
// The customer's own codes are NUL padded and upper-cased, while LedgerAccount and Account are
// blank padded like chart accounts. PriceLevel allows N and A to F and AccountType allows O, B or
// C; both pass a value on. Rate passes 3 and the money fields 2. State is upper-cased and City is
// not.
inline constexpr auto kCustomerForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_TEXT(TaxCode, N, Up), FORM_TEXT(TermsCode, N, Up),
    FORM_TEXT(MessageCode, N, Up), FORM_TEXT(LedgerAccount, B, Up), FORM_TEXT(InterfaceCode, B, As),
    FORM_TEXT(Salesperson, N, Up), FORM_TEXT(Text52, N, As), FORM_TEXT(Text58, N, As),
    FORM_TEXT(BillingGroup, N, Up), FORM_TEXT(Reference, N, As), FORM_BYTES(reserved84),
    FORM_TEXT(NoteName, N, As), FORM_FLAG(PriceLevel, "NABCDEF", "N"),
    FORM_FLAG(AccountType, "OBC", "O"), FORM_FLAG(NewFlag119, "YN", "Y"),
    FORM_FLAG(NewFlag120, "YN", "N"), FORM_CHAR(RecordMark), FORM_NUMBER(Rate, 3),
    FORM_NUMBER(LastSaleDate), FORM_NUMBER(LastPaymentDate), FORM_NUMBER(CreditLimit, 2),
    FORM_NUMBER(PaymentsTotal, 2), FORM_NUMBER(ChargesTotal, 2), FORM_NUMBER(CreditsTotal, 2),
    FORM_NUMBER(Balance, 2), FORM_NUMBER(LastSaleAmount, 2), FORM_NUMBER(LastPaymentAmount, 2),
    FORM_NUMBER(Invoices), FORM_NUMBER(ZeroInvoices), FORM_NUMBER(Payments, 2),
    FORM_NUMBER(Layaways, 2), FORM_NUMBER(Sales, 2), FORM_TEXT(Name, N, As),
    FORM_TEXT(Field4, N, As), FORM_TEXT(Address1, N, As), FORM_TEXT(Address2, N, As),
    FORM_BYTES(reserved514), FORM_TEXT(City, N, As), FORM_TEXT(State, N, Up), FORM_TEXT(Zip, N, As),
    FORM_TEXTS(Phone, N, As), FORM_TEXT(Field7, N, As), FORM_TEXT(Field15, N, As),
    FORM_TEXT(Field31, N, As), FORM_TEXT(Account, B, Up), FORM_TEXT(ShipVia, N, Up),
    FORM_FLAG(Status, "AI", "A", "A"), FORM_BYTES(reserved735), FORM_NUMBER(AmountLimit, 2));
#undef BWPS_RECORD

#define BWPS_RECORD SalespersonRecord
// Rate passes 3 and SecondRate 2, and Flags is a Y/N byte array. Of the codes, only Code is
// upper-cased.
inline constexpr auto kSalespersonForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Name, N, As), FORM_TEXT(ShortCode, N, As),
               FORM_BYTES(reserved53), FORM_TEXT(SecondCode, N, As), FORM_BYTES(reserved65),
               FORM_FLAGS(Flags, "YN"), FORM_NUMBER(Rate, 3), FORM_NUMBER(SecondRate, 2),
               FORM_NUMBER(Sales, 2), FORM_NUMBER(Totals, 2), FORM_TEXT(SecondLine, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TimeClockRecord
// Status allows A, C or E. Hours and Amounts pass 2; the dates and times pass nothing.
inline constexpr auto kTimeClockForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_FLAG(Status, "ACE"), FORM_NUMBER(Station),
    FORM_TEXT(ShortCode, N, As), FORM_NUMBER(DateIn), FORM_NUMBER(DateOut), FORM_NUMBER(TimeIn),
    FORM_NUMBER(TimeOut), FORM_NUMBER(Hours, 2), FORM_NUMBER(Amounts, 2));
#undef BWPS_RECORD

#define BWPS_RECORD WarehouseRecord
// Fourteen NUL-padded texts with no number and no gap, of which only Code is upper-cased.
inline constexpr auto kWarehouseForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(Line2, N, As),
               FORM_TEXT(Line3, N, As), FORM_TEXT(Line4, N, As), FORM_TEXT(City, N, As),
               FORM_TEXT(State, N, As), FORM_TEXT(Zip, N, As), FORM_TEXT(Phone, N, As),
               FORM_TEXT(Phone2, N, As), FORM_TEXT(Fax, N, As), FORM_TEXT(Line5, N, As),
               FORM_TEXT(Text329, N, As), FORM_TEXT(Text345, N, As));
#undef BWPS_RECORD

// an empty telephone is kept empty, never as the picture it is typed in
#define BWPS_RECORD ShipViaRecord
// form::Typed wraps the telephone's text form with kBlankTelephone; it is the only form in the
// file wrapped this way.
inline constexpr auto kShipViaForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(SecondLine, N, As),
               form::Typed(FORM_TEXT(Telephone, N, As), kBlankTelephone));
#undef BWPS_RECORD

#define BWPS_RECORD TagTermsRecord
// Mode allows N or D and NextMonth allows Y or N. DiscountPercent passes 2, and the three days are
// plain numbers.
inline constexpr auto kTermsForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_FLAG(Mode, "ND"),
               FORM_FLAG(NextMonth, "YN"), FORM_NUMBER(DiscountPercent, 2),
               FORM_NUMBER(DiscountDay), FORM_NUMBER(DueDay), FORM_NUMBER(CutOffDay));
#undef BWPS_RECORD

#define BWPS_RECORD TagCustomerStatistics
// Code, then three numbers, with no gap.
inline constexpr auto kCustomerStatisticsForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_NUMBER(Kind), FORM_NUMBER(First), FORM_NUMBER(Second));
#undef BWPS_RECORD

#define BWPS_RECORD TagTender
// A new tender starts, and a NUL processing flag or type stands for, what
// the tender editor shows for it: processing Yes, the type Other.
inline constexpr auto kTenderForms = form::Join(
    FORM_TEXT(Code, B, Up), FORM_TEXT(Description, B, As), FORM_FLAG(Processing, "YN", "Y", "Y"),
    FORM_NUMBER(ProcessingKind), FORM_TEXT(Account, B, As), FORM_TEXT(Remark, B, As),
    FORM_FLAG(Type, "KCO", "O", "O"));
#undef BWPS_RECORD

#define BWPS_RECORD TagAccountingDefaults
// Settings, reserved811 and Product follow the key as blocks of bytes.
inline constexpr auto kAccountingDefaultsForms = form::Join(
    FORM_SETTINGS_KEY(Key), FORM_BYTES(Settings), FORM_BYTES(reserved811), FORM_BYTES(Product));
#undef BWPS_RECORD

#define BWPS_RECORD TagDefaultsRecord
// Data takes everything after the key.
inline constexpr auto kDefaultsRecordForms = form::Join(FORM_SETTINGS_KEY(Key), FORM_BYTES(Data));
#undef BWPS_RECORD

// ---- Message codes (file 16) and the message texts (file 94)

#define BWPS_RECORD MessageCodeRecord
// Flag allows Y or N and passes N on; Lines is an array of NUL-padded texts.
inline constexpr auto kMessageCodeForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_FLAG(Flag, "YN", "N"), FORM_TEXTS(Lines, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD MessageRecord
// Three numbers, then Text running to the record's end.
inline constexpr auto kMessageForms =
    form::Join(FORM_NUMBER(Number), FORM_NUMBER(Line), FORM_NUMBER(Width), FORM_TEXT(Text, N, As));
#undef BWPS_RECORD

// ---- Product pictures (file 74)

#define BWPS_RECORD TagProdPicture
// Three NUL-padded texts with As, none upper-cased, with lowercase member names.
inline constexpr auto kProdPictureForms =
    form::Join(FORM_TEXT(code, N, As), FORM_TEXT(folder, N, As), FORM_TEXT(name, N, As));
#undef BWPS_RECORD

// ---- Products and what names them (files 20, 63, 62, 38, 44, 72)

// The Yes/No flags: 'N', 'n' or NUL read as 'N'. "Assembly only" is 'Y'
// or 'N'; the code printed 'Y' (own code, which a new product and a NUL
// stand for), 'V' (the vendor's) or 'B' (both).
#define BWPS_RECORD TagProduct
// YesNo is written out one call at a time. Bytes 0 and 1 allow Y or N, with N,N and Y,N as their
// extras, and bytes 2 to 4 share N,N through form::Flags<3>. Amounts is split: the first double
// passes 4, and the remaining doubles form one number with no count. WarehouseRest takes the bytes
// after Warehouse.
inline constexpr auto kProductForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(Code46, N, As),
    FORM_TEXT(Code52, N, As), FORM_TEXT(AlternateCode, N, As), FORM_TEXT(Unit1, N, As),
    FORM_TEXT(Unit2, N, As), FORM_TEXT(AccountCode, N, As), FORM_TEXT(Text91, N, As),
    FORM_TEXT(Vendor1, N, Up), FORM_TEXT(Vendor2, N, Up), FORM_TEXT(Vendor3, N, Up),
    FORM_TEXTS(VendorCodes, N, Up), FORM_TEXTS(Related, N, Up), FORM_TEXTS(PriceBreaks, N, Up),
    FORM_TEXT(NoteName, N, As), form::Flag(offsetof(TagProduct, YesNo), "YN", "N", "N"),
    form::Flag(offsetof(TagProduct, YesNo) + 1, "YN", "Y", "N"),
    form::Flags<3>(offsetof(TagProduct, YesNo) + 2, "YN", "N", "N"),
    FORM_FLAG(AssemblyOnly, "YN", "N", "N"), FORM_NUMBER(Kind),
    FORM_FLAG(CodePrinted, "YVB", "Y", "Y"), FORM_NUMBER(UnitFactor), FORM_NUMBER(SecondUnitFactor),
    FORM_NUMBER(ReorderLevel), FORM_NUMBER(Number278), FORM_NUMBER(Date282), FORM_NUMBER(LastDate),
    form::Number(offsetof(TagProduct, Amounts), sizeof(double), 4),
    form::Number(offsetof(TagProduct, Amounts) + sizeof(double),
                 sizeof(TagProduct::Amounts) - sizeof(double)),
    FORM_NUMBER(Runs), FORM_NUMBER(BaselineQuantity), FORM_NUMBER(BaselineValue, 2),
    FORM_TEXT(MasterCode, N, Up), FORM_TEXT(Warehouse, N, Up), FORM_BYTES(WarehouseRest),
    FORM_TEXT(WeightUnit, N, Up), FORM_NUMBER(Weight), FORM_FLAG(Status, "AI", "A", "A"));
#undef BWPS_RECORD
// Guards the hand-built flags above: two single flags plus form::Flags<3> make 5 bytes.
static_assert(sizeof(TagProduct::YesNo) == 5);

// "0Defaults      ": the default customer and the default product, each
// a record of its file whose flags may be left unset
#define BWPS_RECORD TagDefaults
// Customer and Product nest the full customer and product layouts through form::Unsettled, so a
// field added to either record also lands in this one.
inline constexpr auto kDefaultsForms =
    form::Join(FORM_SETTINGS_KEY(Key), FORM_RECORD(Customer, form::Unsettled(kCustomerForms)),
               FORM_RECORD(Product, form::Unsettled(kProductForms)));
#undef BWPS_RECORD
// The nested customer forms were built for CustomerRecord. Equal sizes keep them reaching exactly
// to the end of the block.
static_assert(sizeof(TagDefaults::Customer) == sizeof(CustomerRecord));
// The same holds for the product block and kProductForms.
static_assert(sizeof(TagDefaults::Product) == sizeof(TagProduct));

// an activity's number is the product's counter, right-aligned in ten
// places
#define BWPS_RECORD TagProductActivity
// Number is right-aligned with N. Direction allows the characters 1 or 5, and DocumentKind is kept
// as bytes. Quantity and UnitCost pass 4 and Value passes 2.
inline constexpr auto kProductActivityForms = form::Join(
    FORM_TEXT(Code, N, Up), FORM_RIGHT(Number, N), FORM_CHAR(Source), FORM_NUMBER(Period),
    FORM_NUMBER(Date), FORM_FLAG(Direction, "15"), FORM_BYTES(DocumentKind),
    FORM_TEXT(Document, N, As), FORM_TEXT(Description, N, As), FORM_TEXT(AccountCode, N, As),
    FORM_NUMBER(Quantity, 4), FORM_NUMBER(UnitCost, 4), FORM_NUMBER(Value, 2),
    FORM_NUMBER(SecondUnitFactor), FORM_NUMBER(UnitFactor), FORM_BYTES(reserved98),
    FORM_TEXT(MasterCode, N, Up), FORM_TEXT(Warehouse, N, Up), FORM_BYTES(reserved128));
#undef BWPS_RECORD

// the item code of a description line: 14 characters and a NUL, then the
// line's number
#define BWPS_RECORD TagItemDetail
// The last byte of Code is a line number. With a 16-byte Code (14 characters and a NUL), the text
// covers Code's bytes 0 to 14 and the number is byte 15. Status allows D, H or P.
inline constexpr auto kItemDetailForms = form::Join(
    form::Text(offsetof(TagItemDetail, Code), sizeof(TagItemDetail::Code) - 1, form::N, form::Up),
    form::Number(offsetof(TagItemDetail, Code) + sizeof(TagItemDetail::Code) - 1, 1),
    FORM_FLAG(Status, "DHP"), FORM_TEXT(MessageCode, N, Up), FORM_TEXT(Text, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD TagProductHistory
// Code, then Year and two numbers.
inline constexpr auto kProductHistoryForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_NUMBER(Year), FORM_NUMBER(First), FORM_NUMBER(Second));
#undef BWPS_RECORD

#define BWPS_RECORD TagServiceHistory
// Amounts passes 2 as one form over the whole member.
inline constexpr auto kServiceHistoryForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_NUMBER(Year), FORM_NUMBER(Amounts, 2));
#undef BWPS_RECORD

#define BWPS_RECORD AltProductRecord
// Code and AltCode are upper-cased and Description is not; Line sits between the two codes.
inline constexpr auto kAltProductForms =
    form::Join(FORM_TEXT(Code, N, Up), FORM_NUMBER(Line), FORM_TEXT(AltCode, N, Up),
               FORM_TEXT(Description, N, As));
#undef BWPS_RECORD

// ---- Promotions (files 46, 47, 75): a promotion's number is counter 5,
// right-aligned in ten places

#define BWPS_RECORD PromotionHeaderRecord
// Number is right-aligned with N. ProductFirst, ProductLast, CustomerFirst and CustomerLast are
// upper-cased range ends. The four flags allow Y or N, and Amount passes 2.
inline constexpr auto kPromotionHeaderForms = form::Join(
    FORM_RIGHT(Number, N), FORM_NUMBER(StartDate), FORM_NUMBER(EndDate), FORM_NUMBER(ProductKind),
    FORM_TEXT(ProductFirst, N, Up), FORM_TEXT(ProductLast, N, Up), FORM_TEXT(Description, N, As),
    FORM_NUMBER(PriceKind), FORM_NUMBER(Amount, 2), FORM_FLAG(Lowest, "YN"),
    FORM_FLAG(Removed, "YN"), FORM_FLAG(SecondFlag, "YN"), FORM_NUMBER(CustomerKind),
    FORM_TEXT(CustomerFirst, N, Up), FORM_TEXT(CustomerLast, N, Up), FORM_FLAG(AllCustomers, "YN"));
#undef BWPS_RECORD

#define BWPS_RECORD PromotionProductLine
// RegularPrice and PromoPrice pass 4 and Amount passes 2. Lowest allows Y or N, and reserved62
// closes the line.
inline constexpr auto kPromotionProductForms =
    form::Join(FORM_RIGHT(Number, N), FORM_NUMBER(Line), FORM_TEXT(Code, N, Up),
               FORM_NUMBER(StartDate), FORM_NUMBER(EndDate), FORM_NUMBER(PriceKind),
               FORM_NUMBER(RegularPrice, 4), FORM_NUMBER(Amount, 2), FORM_NUMBER(PromoPrice, 4),
               FORM_FLAG(Lowest, "YN"), FORM_BYTES(reserved62));
#undef BWPS_RECORD

#define BWPS_RECORD PromotionCustomerLine
// Three forms fill the line: the number, the line and an upper-cased customer code.
inline constexpr auto kPromotionCustomerForms =
    form::Join(FORM_RIGHT(Number, N), FORM_NUMBER(Line), FORM_TEXT(Customer, N, Up));
#undef BWPS_RECORD

// ---- Sales, quotes and their lines (files 36, 42, 37, 43), registers (32,
// 48) and the sales-detail history (22)

// A sale names its tenders as the tender file keeps their codes (the
// second slot also the account of a cash in/out).
#define BWPS_RECORD TagSalesHdr
// InvoiceNo takes As, while the customer, tax, terms and layaway codes are upper-cased. Tender1
// and Tender2 are blank padded as well. Money fields pass 2, while Flags, FirstLineOffset, Period,
// the history numbers and the keys pass nothing. The reserved blocks take the remaining bytes.
inline constexpr auto kSalesHeaderForms = form::Join(
    FORM_TEXT(InvoiceNo, N, As), FORM_CHAR(Type), FORM_NUMBER(RegisterNumber),
    FORM_BYTES(reserved14), FORM_TEXT(CustomerNo, N, Up), FORM_TEXT(CustomerName, N, As),
    FORM_BYTES(reserved71), FORM_NUMBER(TranDate), FORM_TEXT(Reference, N, As),
    FORM_TEXT(TaxCode, N, Up), FORM_TEXT(TermsCode, N, Up), FORM_BYTES(reserved299),
    FORM_TEXT(CashDescription, N, Up), FORM_TEXT(LayawayCustomer, N, Up), FORM_BYTES(reserved320),
    FORM_TEXT(Tender1, B, Up), FORM_TEXT(Tender2, B, Up), FORM_TEXT(TenderRef1, N, As),
    FORM_TEXT(TenderRef2, N, As), FORM_NUMBER(Subtotal, 2), FORM_NUMBER(TaxAmount, 2),
    FORM_NUMBER(InvoiceTotal, 2), FORM_NUMBER(Tendered, 2), FORM_NUMBER(ChangeGiven, 2),
    FORM_NUMBER(TenderAmount1, 2), FORM_NUMBER(TenderAmount2, 2), FORM_BYTES(reserved471),
    FORM_NUMBER(Flags), FORM_BYTES(reserved477), FORM_NUMBER(FirstLineOffset),
    FORM_NUMBER(DiscountTaken, 2), FORM_BYTES(reserved493), FORM_NUMBER(TaxableAmount, 2),
    FORM_BYTES(reserved509), FORM_NUMBER(HistoryNumber), FORM_NUMBER(SalespersonSecond, 2),
    FORM_NUMBER(TotalCost, 2), FORM_NUMBER(SecondHistoryNumber), FORM_BYTES(reserved535),
    FORM_NUMBER(Period), FORM_BYTES(reserved543), FORM_NUMBER(NetTotal, 2),
    FORM_NUMBER(TenderedCopy, 2), FORM_BYTES(reserved563), FORM_NUMBER(LedgerKey),
    FORM_NUMBER(DepositKey1), FORM_NUMBER(DepositKey2));
#undef BWPS_RECORD

#define BWPS_RECORD TagSalesDetail
// Data68, Data120, Data170 and Data177 are kept as bytes. Quantity, UnitPrice and UnitValue pass
// 4, and TaxableValue, LineAmount, Extended and Cost pass 2. HasSerials allows Y or N.
inline constexpr auto kSalesDetailForms =
    form::Join(FORM_TEXT(InvoiceNo, N, As), FORM_NUMBER(LineNo), FORM_BYTES(reserved13),
               FORM_TEXT(Category, N, As), FORM_CHAR(Kind), FORM_TEXT(ItemCode, N, Up),
               FORM_TEXT(Description, N, As), FORM_BYTES(Data68), FORM_NUMBER(Quantity, 4),
               FORM_NUMBER(UnitPrice, 4), FORM_NUMBER(UnitValue, 4), FORM_NUMBER(TaxableValue, 2),
               FORM_BYTES(Data120), FORM_NUMBER(LineAmount, 2), FORM_NUMBER(Extended, 2),
               FORM_NUMBER(Cost, 2), FORM_BYTES(reserved152), FORM_NUMBER(SalesFraction),
               FORM_BYTES(Data170), FORM_FLAG(HasSerials, "YN"), FORM_BYTES(reserved172),
               FORM_NUMBER(SerialLink), FORM_BYTES(Data177));
#undef BWPS_RECORD

#define BWPS_RECORD RegisterTenderSlot
// Code is blank padded like the tender codes of a sale; Amount passes 2.
inline constexpr auto kRegisterTenderSlotForms =
    form::Join(FORM_TEXT(Code, B, As), FORM_NUMBER(Amount, 2));
#undef BWPS_RECORD

// a register's name ("REG1"): eleven characters blank padded and the NUL
// after them, as the station devices, the register sessions and the sale
// writer keep it
#define BWPS_RECORD RegisterRecord
// The text range is one byte longer than Name and reaches into NameEnd, so the blank-padded name
// and its NUL make one text of the comment's twelve bytes. Slots repeats the tender slot forms
// above it.
inline constexpr auto kRegisterForms = form::Join(
    form::Text(offsetof(RegisterRecord, Name), sizeof(RegisterRecord::Name) + 1, form::B, form::Up),
    FORM_NUMBER(Open), FORM_NUMBER(Shift), FORM_BYTES(reserved17), FORM_NUMBER(Total, 2),
    FORM_RECORDS(Slots, kRegisterTenderSlotForms));
#undef BWPS_RECORD

#define BWPS_RECORD RegisterReconRecord
// Register nests the whole register layout, so a change to RegisterRecord changes this record too.
inline constexpr auto kRegisterReconForms =
    form::Join(FORM_TEXT(Name, N, As), FORM_NUMBER(Date), FORM_RECORD(Register, kRegisterForms));
#undef BWPS_RECORD

#define BWPS_RECORD SalesDetailHistoryRecord
inline constexpr auto kSalesDetailHistoryForms = form::Join(
    FORM_FLAG(Kind, "IR"), FORM_TEXT(InvoiceNo, N, As), FORM_NUMBER(LineNo), FORM_NUMBER(ItemType),
    FORM_TEXT(ItemCode, N, Up), FORM_TEXT(Description, N, As), FORM_TEXT(Category, N, As),
    FORM_NUMBER(Date), FORM_CHAR(SaleType), FORM_NUMBER(RegisterNumber), FORM_BYTES(reserved74),
    FORM_TEXT(CustomerNo, N, Up), FORM_NUMBER(Quantity, 4), FORM_NUMBER(UnitPrice, 4),
    FORM_NUMBER(Amount, 2), FORM_FLAG(Taxable, "YN"), FORM_NUMBER(UnitCost, 4),
    FORM_NUMBER(Cost, 2), FORM_TEXT(TaxCode, N, Up), FORM_BYTES(reserved135));
#undef BWPS_RECORD

// ---- Stations, printers and cash drawers (files 86, 87, 100, program folder)

#define BWPS_RECORD StationPrinterEntry
// name is blank padded, and every other field is a number.
inline constexpr auto kStationPrinterForms =
    form::Join(FORM_TEXT(name, B, As), FORM_NUMBER(flag15), FORM_NUMBER(port), FORM_NUMBER(word17),
               FORM_NUMBER(linesPerPage), FORM_NUMBER(word21), FORM_NUMBER(normalCodes),
               FORM_NUMBER(condensedCodes));
#undef BWPS_RECORD

#define BWPS_RECORD StationPrintSettings
// numberStyle allows D or F, printMode N or C, and the two switches Y or N. b1, b4, b14 and rest
// are kept as bytes.
inline constexpr auto kStationPrintSettingsForms =
    form::Join(FORM_NUMBER(width), FORM_BYTES(b1), FORM_FLAG(numberStyle, "DF"), FORM_BYTES(b4),
               FORM_FLAG(printMode, "NC"), FORM_BYTES(b14), FORM_FLAG(secondSwitch, "YN"),
               FORM_FLAG(firstSwitch, "YN"), FORM_NUMBER(count), FORM_BYTES(rest));
#undef BWPS_RECORD

#define BWPS_RECORD StationRecord
// formSets is two-dimensional, and FORM_TEXTS counts only the first bound, so its texts are given
// by hand: STATION_FORM_SETS times STATION_FORMS_PER_SET names of STATION_FORM_NAME_LEN bytes
// each.
inline constexpr auto kStationForms = form::Join(
    FORM_TEXT(id, N, As), FORM_BYTES(flags15), FORM_BYTES(colours),
    FORM_RECORDS(printers, kStationPrinterForms), FORM_TEXT(name545, N, As),
    FORM_TEXT(cardForm, N, As), FORM_TEXT(productForm, N, As), FORM_TEXT(labelForm, N, As),
    form::Texts<STATION_FORM_SETS * STATION_FORMS_PER_SET>(
        offsetof(StationRecord, formSets), STATION_FORM_NAME_LEN, form::N, form::As),
    FORM_NUMBER(flag848), FORM_RECORDS(printSettings, kStationPrintSettingsForms),
    FORM_TEXT(drivePath1, N, As), FORM_TEXT(drivePath2, N, As), FORM_TEXT(folder1, N, As),
    FORM_TEXT(folder2, N, As));
#undef BWPS_RECORD
// Keeps the hand-given count in step with the member: if formSets changes shape without these
// constants, the text forms above would no longer fill it.
static_assert(sizeof(StationRecord::formSets) ==
              STATION_FORM_SETS * STATION_FORMS_PER_SET * STATION_FORM_NAME_LEN);

#define BWPS_RECORD stations::PrinterEntry117
// The older printer entry: the same forms as StationPrinterEntry without word21.
inline constexpr auto kPrinterEntry117Forms =
    form::Join(FORM_TEXT(name, B, As), FORM_NUMBER(flag15), FORM_NUMBER(port), FORM_NUMBER(word17),
               FORM_NUMBER(linesPerPage), FORM_NUMBER(normalCodes), FORM_NUMBER(condensedCodes));
#undef BWPS_RECORD

#define BWPS_RECORD stations::StationRecord1017
// The older station layout uses kPrinterEntry117Forms for its printers but shares
// kStationPrintSettingsForms. drive1 and drive2 are open bytes.
inline constexpr auto kStationRecord1017Forms = form::Join(
    FORM_TEXT(id, N, As), FORM_BYTES(flags15), FORM_BYTES(colours),
    FORM_RECORDS(printers, kPrinterEntry117Forms), FORM_TEXT(name537, N, As), FORM_NUMBER(flag552),
    FORM_RECORDS(printSettings, kStationPrintSettingsForms), FORM_TEXT(receiptForm, N, As),
    FORM_TEXT(quoteForm, N, As), FORM_TEXT(layawayForm, N, As), FORM_TEXT(cardForm, N, As),
    FORM_TEXT(layawayPaymentForm, N, As), FORM_TEXT(arPaymentForm, N, As), FORM_CHAR(drive1),
    FORM_CHAR(drive2), FORM_NUMBER(word725), FORM_NUMBER(word727), FORM_TEXT(folder1, N, As),
    FORM_TEXT(folder2, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD stations::StationRecord1291
// head takes most of the record as bytes; only the drive bytes, bytes999 and the two folders after
// it are named.
inline constexpr auto kStationRecord1291Forms =
    form::Join(FORM_BYTES(head), FORM_CHAR(drive1), FORM_CHAR(drive2), FORM_BYTES(bytes999),
               FORM_TEXT(folder1, N, As), FORM_TEXT(folder2, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD StationIndexRecord
// counters is one number form over the whole member, and unused closes the record.
inline constexpr auto kStationIndexForms =
    form::Join(FORM_TEXT(id, N, As), FORM_NUMBER(counters), FORM_BYTES(unused));
#undef BWPS_RECORD

#define BWPS_RECORD DeviceSettings
// flag allows Y or N, and texts is an array of NUL-padded texts after the numbers.
inline constexpr auto kDeviceSettingsForms = form::Join(
    FORM_NUMBER(portCode), FORM_NUMBER(speedCode), FORM_NUMBER(dataBits), FORM_NUMBER(stopBits),
    FORM_NUMBER(parity), FORM_FLAG(flag, "YN"), FORM_NUMBER(initCodes), FORM_NUMBER(secondCodes),
    FORM_NUMBER(thirdCodes), FORM_NUMBER(cursorCommand), FORM_TEXTS(texts, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD CashRegisterRecord
// display nests kDeviceSettingsForms, declared above. unused44 and unused181 are kept as bytes.
inline constexpr auto kCashRegisterForms = form::Join(
    FORM_NUMBER(registerNumber), FORM_TEXT(description, N, As), FORM_NUMBER(drawerPort),
    FORM_NUMBER(drawerCodes), FORM_BYTES(unused44), FORM_RECORD(display, kDeviceSettingsForms),
    FORM_CHAR(flag172), FORM_NUMBER(printerChoice173), FORM_NUMBER(number175), FORM_NUMBER(width40),
    FORM_CHAR(flag178), FORM_NUMBER(number179), FORM_BYTES(unused181),
    FORM_NUMBER(printerChoice438), FORM_NUMBER(printerChoice440));
#undef BWPS_RECORD

// ---- User-defined fields (files 64 to 67): the code blank padded

#define BWPS_RECORD TagUDFData
// amounts is one number form passing 2, and dates is one number form with no count.
inline constexpr auto kUDFDataForms =
    form::Join(FORM_TEXTS(texts, N, As), FORM_NUMBER(amounts, 2), FORM_NUMBER(dates));
#undef BWPS_RECORD

#define BWPS_RECORD TagUDFDataCV
// The code is blank padded, and data nests the shared UDF layout.
inline constexpr auto kUDFDataCVForms =
    form::Join(FORM_TEXT(code, B, As), FORM_RECORD(data, kUDFDataForms));
#undef BWPS_RECORD

#define BWPS_RECORD TagUDFDataPS
// Built the same way as the CV record, with its own type and check.
inline constexpr auto kUDFDataPSForms =
    form::Join(FORM_TEXT(code, B, As), FORM_RECORD(data, kUDFDataForms));
#undef BWPS_RECORD

// ---- Users (file 61), their warehouses (78) and the secured functions (96)

// A user id is blank padded to fourteen characters, as the user screen
// keeps it and the sign-in looks for it; the password and the rights are
// kept in a stored form of their own.
#define BWPS_RECORD UserRecord
// UserId is blank padded; Password and Rights are kept as bytes, and WarehouseFlag is an open
// byte.
inline constexpr auto kUserForms = form::Join(FORM_TEXT(UserId, B, As), FORM_BYTES(Password),
                                              FORM_BYTES(Rights), FORM_CHAR(WarehouseFlag));
#undef BWPS_RECORD

#define BWPS_RECORD UserWarehouseRecord
// UserId takes the same blank padding as in the user record; WarehouseId is NUL padded.
inline constexpr auto kUserWarehouseForms =
    form::Join(FORM_TEXT(UserId, B, As), FORM_TEXT(WarehouseId, N, As));
#undef BWPS_RECORD

#define BWPS_RECORD SecuredFunctionRecord
// LastUserId is blank padded like the user ids of file 61. Numbers is one form, and Unused closes
// the record.
inline constexpr auto kSecuredFunctionForms = form::Join(
    FORM_NUMBER(Right), FORM_TEXT(Name, N, As), FORM_TEXT(LastUserId, B, As), FORM_NUMBER(Mark),
    FORM_NUMBER(FlagIndex), FORM_NUMBER(Command), FORM_NUMBER(Numbers), FORM_BYTES(Unused));
#undef BWPS_RECORD

// ---- Window positions (BPOSWPOS.DB, program folder)

#define BWPS_RECORD TagWindowPosition
// StationId is NUL padded, and Data takes every later byte.
inline constexpr auto kWindowPositionForms =
    form::Join(FORM_TEXT(StationId, N, As), FORM_BYTES(Data));
#undef BWPS_RECORD

#undef BWPS_AT
#undef BWPS_COUNT
#undef FORM_TEXT
#undef FORM_TEXTS
#undef FORM_RIGHT
#undef FORM_FLAG
#undef FORM_FLAGS
#undef FORM_CHAR
#undef FORM_NUMBER
#undef FORM_BYTES
#undef FORM_RECORD
#undef FORM_RECORDS
#undef FORM_SETTINGS_KEY

// Every layout covers its record, every byte in one field.
#define BWPS_COVERS(forms, Record) \
    static_assert(form::Tiles(forms, sizeof(Record)), #Record ": a field without its form")
// form::Tiles runs at compile time on each constexpr forms variable, and a failure reads, for
// example, "TagAccount: a field without its form". A forms variable without its line in this list
// is never checked.
BWPS_COVERS(kAccountForms, TagAccount);
BWPS_COVERS(kCurrentPostingForms, TagCurrentPosting);
BWPS_COVERS(kAltAddressForms, TagAltAddress);
BWPS_COVERS(kAlertRuleForms, AlertRuleRecord);
BWPS_COVERS(kAlertCustomerBlockForms, AlertCustomerBlock);
BWPS_COVERS(kAlertProductBlockForms, AlertProductBlock);
BWPS_COVERS(kAlertForms, AlertRecord);
BWPS_COVERS(kAlertHistoryForms, AlertHistoryRecord);
BWPS_COVERS(kAlertEmailForms, AlertEmailRecord);
BWPS_COVERS(kAssemblyHeaderForms, TagAssemblyHeader);
BWPS_COVERS(kAssemblyLineForms, TagAssemblyLine);
BWPS_COVERS(kAssemblyComponentForms, TagAssemblyComponent);
BWPS_COVERS(kAuditForms, TagAuditRecord);
BWPS_COVERS(kBarcodePrinterForms, BarcodePrinterRecord);
BWPS_COVERS(kCardTransactionForms, CardTransactionRecord);
BWPS_COVERS(kCheckRegisterForms, TagCheckRegister);
BWPS_COVERS(kCompanyIdForms, CompanyIdRecord);
BWPS_COVERS(kCompanyIdOldForms, TagCompanyIdOld);
BWPS_COVERS(kOpenInvoiceForms, TagOpenInvoice);
BWPS_COVERS(kOpenInvoiceHeaderForms, TagOpenInvoiceHdr);
// Passes only while the nested open-item forms fit Line exactly and the fields after it fill the
// rest.
BWPS_COVERS(kCustHistDetailForms, CustHistDetail);
BWPS_COVERS(kCustHistSummaryForms, CustHistSummary);
BWPS_COVERS(kPurchHistForms, PurchHistRecord);
BWPS_COVERS(kDictionaryForms, TagDictionaryRecord);
BWPS_COVERS(kAccountingDocumentForms, TagAccountingDocument);
BWPS_COVERS(kColumnVarForms, TagColumnVar);
BWPS_COVERS(kSysInterfaceForms, TagSysInterface);
BWPS_COVERS(kInterfaceForms, TagInterfaceRecord);
BWPS_COVERS(kDialerForms, TagDialerRecord);
BWPS_COVERS(kDialProgramForms, TagDialProgramRecord);
BWPS_COVERS(kReplaceRunForms, TagReplaceRunRecord);
BWPS_COVERS(kLastNumbersForms, TagLastNumbers);
BWPS_COVERS(kTransInfoForms, TagTransInfo);
BWPS_COVERS(kCurrentYearForms, TagCurrentYear);
BWPS_COVERS(kHostDefaultsForms, TagHostDefaults);
BWPS_COVERS(kProgVersionForms, TagProgVersion);
BWPS_COVERS(kFilesVersionForms, TagFilesVersion);
// The period entry is checked alone, and checked again inside kPeriodsForms below.
BWPS_COVERS(kPeriodEntryForms, TagPeriodEntry);
BWPS_COVERS(kPeriodsForms, TagPeriods);
BWPS_COVERS(kCompanyForms, TagCompanyRecord);
BWPS_COVERS(kSystemForms, TagSystemRecord);
BWPS_COVERS(kAccountingSystemForms, TagAccountingSystemRecord);
BWPS_COVERS(kLookUpsForms, TagLookUps);
BWPS_COVERS(kBannersForms, TagBanners);
BWPS_COVERS(kPasswordsForms, PasswordsRecord);
BWPS_COVERS(kIndexValuesForms, TagIndexValues);
BWPS_COVERS(kProductMaskForms, TagProductMask);
BWPS_COVERS(kLabelStyleForms, TagLabelStyle);
BWPS_COVERS(kLabelDefaultsForms, TagLabelDefaults);
BWPS_COVERS(kUDFSettingsForms, TagUDFSettings);
BWPS_COVERS(kSystemPrefForms, TagSystemPref);
BWPS_COVERS(kWeightUnitForms, WeightUnitRecord);
BWPS_COVERS(kMasterItemForms, TagMasterItem);
BWPS_COVERS(kSerialNumberForms, TagSerialNumber);
BWPS_COVERS(kSerialMovementForms, TagSerialMovement);
BWPS_COVERS(kKeySegmentForms, TagKeySegment);
BWPS_COVERS(kKeyDefinitionForms, TagKeyDefinition);
BWPS_COVERS(kLayawayForms, LayawayRecord);
BWPS_COVERS(kLayawayLineForms, LayawayLineRecord);
// offsetof(NameEnd) == sizeof(Name) holds only when Name starts at byte 0 and NameEnd follows it
// directly. The register's name text, which spans sizeof(Name) + 1 bytes, therefore covers exactly
// those two members.
static_assert(offsetof(RegisterRecord, NameEnd) == sizeof(RegisterRecord::Name));
BWPS_COVERS(kLedgerHeaderForms, TagGLHeader);
BWPS_COVERS(kLedgerDetailForms, TagLedgerDetail);
BWPS_COVERS(kJournalForms, TagJournal);
BWPS_COVERS(kServiceForms, ServiceRecord);
BWPS_COVERS(kTaxEntryForms, TaxRecord::Entry);
BWPS_COVERS(kTaxForms, TaxRecord);
BWPS_COVERS(kBillingCodeForms, BillingCodeRecord);
BWPS_COVERS(kPriceBreakStepForms, PriceBreakRecord::Break);
BWPS_COVERS(kPriceBreakForms, PriceBreakRecord);
BWPS_COVERS(kCustomerForms, CustomerRecord);
BWPS_COVERS(kSalespersonForms, SalespersonRecord);
BWPS_COVERS(kTimeClockForms, TimeClockRecord);
BWPS_COVERS(kWarehouseForms, WarehouseRecord);
BWPS_COVERS(kShipViaForms, ShipViaRecord);
BWPS_COVERS(kTermsForms, TagTermsRecord);
BWPS_COVERS(kCustomerStatisticsForms, TagCustomerStatistics);
BWPS_COVERS(kTenderForms, TagTender);
// With the two size checks after kDefaultsForms, this confirms the nested customer and product
// forms and the key fill the record with nothing left over.
BWPS_COVERS(kDefaultsForms, TagDefaults);
BWPS_COVERS(kAccountingDefaultsForms, TagAccountingDefaults);
BWPS_COVERS(kDefaultsRecordForms, TagDefaultsRecord);
BWPS_COVERS(kMessageCodeForms, MessageCodeRecord);
BWPS_COVERS(kMessageForms, MessageRecord);
BWPS_COVERS(kProdPictureForms, TagProdPicture);
BWPS_COVERS(kProductForms, TagProduct);
BWPS_COVERS(kProductActivityForms, TagProductActivity);
BWPS_COVERS(kItemDetailForms, TagItemDetail);
BWPS_COVERS(kProductHistoryForms, TagProductHistory);
BWPS_COVERS(kServiceHistoryForms, TagServiceHistory);
BWPS_COVERS(kAltProductForms, AltProductRecord);
BWPS_COVERS(kPromotionHeaderForms, PromotionHeaderRecord);
BWPS_COVERS(kPromotionProductForms, PromotionProductLine);
BWPS_COVERS(kPromotionCustomerForms, PromotionCustomerLine);
BWPS_COVERS(kSalesHeaderForms, TagSalesHdr);
BWPS_COVERS(kSalesDetailForms, TagSalesDetail);
BWPS_COVERS(kRegisterTenderSlotForms, RegisterTenderSlot);
BWPS_COVERS(kRegisterForms, RegisterRecord);
BWPS_COVERS(kRegisterReconForms, RegisterReconRecord);
BWPS_COVERS(kSalesDetailHistoryForms, SalesDetailHistoryRecord);
BWPS_COVERS(kStationPrinterForms, StationPrinterEntry);
BWPS_COVERS(kStationPrintSettingsForms, StationPrintSettings);
BWPS_COVERS(kStationForms, StationRecord);
BWPS_COVERS(kPrinterEntry117Forms, stations::PrinterEntry117);
BWPS_COVERS(kStationRecord1017Forms, stations::StationRecord1017);
BWPS_COVERS(kStationRecord1291Forms, stations::StationRecord1291);
BWPS_COVERS(kStationIndexForms, StationIndexRecord);
BWPS_COVERS(kDeviceSettingsForms, DeviceSettings);
BWPS_COVERS(kCashRegisterForms, CashRegisterRecord);
BWPS_COVERS(kUDFDataForms, TagUDFData);
BWPS_COVERS(kUDFDataCVForms, TagUDFDataCV);
BWPS_COVERS(kUDFDataPSForms, TagUDFDataPS);
BWPS_COVERS(kUserForms, UserRecord);
BWPS_COVERS(kUserWarehouseForms, UserWarehouseRecord);
BWPS_COVERS(kSecuredFunctionForms, SecuredFunctionRecord);
BWPS_COVERS(kWindowPositionForms, TagWindowPosition);
#undef BWPS_COVERS

}  // namespace bwps::records

#endif
