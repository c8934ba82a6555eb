// Table names of the data dictionary and data-file names, by the running
// application's product code, and the unpacking of dictionary columns.
#include "bwps/dictionary.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "fx.h"

namespace {

// Compares without regard to case and only over the prefix's length, so "temp01" and "TEMPDATA"
// both begin with "TEMP"; an empty prefix matches any text.
bool Begins(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

using bwps::text::TrimRight;

// out[width + 1]: the text cut to width characters, blank-padded, and a NUL.

std::string AppCode()
{
    // Eight bytes hold the longest code, "BWJC13", with its NUL.
    char code[8];
    return GetAppProductCode(code);
}

}  // namespace

extern "C" {

char* GetAppProductCode(char* buffer)
{
    static const char* const kCodes[] = {"BWA13", "BWA13", "BWP13", "OE13", "POS13", "BWJC13"};
    const int product = FxGetProductNumber();
    // Product numbers 1 to 5 pick kCodes[1] to kCodes[5]: 1 gives "BWA13", 2 "BWP13", 3 "OE13", 4
    // "POS13" and 5 "BWJC13". Any other number, 0 and negatives included, gives "BWA13". The
    // buffer must take at least seven bytes.
    std::strcpy(buffer, product >= 1 && product <= 5 ? kCodes[product] : "BWA13");
    return buffer;
}

char* DictTableToFileName(char* name)
{
    // The table name is read from the first 16 bytes of the buffer with trailing blanks dropped,
    // and the same buffer then receives the file name.
    const std::string table = bwps::text::FieldTrimRight(name, 16);
    std::string file = table;
    // Names beginning with "TEMP", in any case, get no product prefix. Codes other than the four
    // tested, such as "BWJC13", also keep the table name as it is.
    if (!Begins(table, "TEMP")) {
        const std::string code = AppCode();
        // Under BWA13, "VARCODE" becomes "WBWAVARCODE" and "Customer" becomes "BWACustomer". Under
        // BWP13, any table beginning with "Code" maps to the one file "BWPBpcd".
        if (code == "BWA13")
            file = (Begins(table, "VAR") || Begins(table, "COL") ? "WBWA" : "BWA") + table;
        else if (code == "OE13" || code == "POS13")
            file = "BWA" + table;
        else if (code == "BWP13")
            file = Begins(table, "BwaAcct") ? table
                   : Begins(table, "Code")  ? "BWPBpcd"
                                            : "BWP" + table;
    }
    file += ".DB";
    // At most 15 characters are kept and the rest of the 16 are blanks, so "BWACustomerInfo.DB"
    // (18) is written as "BWACustomerInfo" and loses its extension. The buffer needs 17 bytes with
    // the NUL.
    bwps::text::Put(name, 16, file.substr(0, 15), ' ');
    return name;
}

char* FileToDictTableName(const char* file, char* tableOut)
{
    // A null file gives an empty name. The directory part, after either kind of slash, and
    // everything from the first dot are cut, so "/co/WBWAVARCODE.DB" leaves "WBWAVARCODE".
    std::string name = file != nullptr ? file : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    name = TrimRight(name);
    std::string table = name;
    if (!Begins(name, "TEMP")) {
        const std::string code = AppCode();
        // Tries the first prefix before the second and strips only one; a name with neither prefix
        // comes back whole.
        auto drop = [&](const char* first, const char* second) {
            if (Begins(name, first))
                return name.substr(std::strlen(first));
            if (second != nullptr && Begins(name, second))
                return name.substr(std::strlen(second));
            return name;
        };
        if (code == "BWA13") {
            table = drop("WBWA", "BWA");
        } else if (code == "OE13") {
            table = drop("BWA", "BWOE");
        } else if (code == "POS13") {
            table = drop("BWA", "BPOS");
        } else if (code == "BWP13") {
            // Begins ignores case, so "BwaAcct" also loses its first three letters here and
            // becomes "Acct".
            if (Begins(name, "BWA")) {
                table = name.substr(3);
            } else {
                table = drop("BWP", nullptr);
                // Reverses the "Code" to "BWPBpcd" mapping: "BWPBpcd" loses "BWP", and the
                // leftover "Bpcd" reads as "Code".
                if (Begins(table, "Bpcd"))
                    table = "Code";
            }
        } else {
            // Any other product code yields a blank table name.
            table.clear();
        }
    }
    // tableOut needs 14 bytes: 12 characters of name, blank-padded to 13, and a NUL.
    bwps::text::Put(tableOut, 13, table.substr(0, 12), ' ');
    return tableOut;
}

int DictTypeToFieldType(int type)
{
    // Dictionary types 1 to 20 map onto field types; any type outside that range falls to 2, the
    // same as types 6 to 9.
    switch (type) {
        case 1:
        case 3:
        case 5:
            return 1;
        case 2:
        case 4:
            return 4;
        case 6:
        case 7:
        case 8:
        case 9:
            return 2;
        case 10:
            return 13;
        case 11:
            return 5;
        case 12:
            return 6;
        case 13:
            return 7;
        case 14:
            return 8;
        case 15:
            return 3;
        case 16:
            return 9;
        case 17:
        case 19:
        case 20:
            return 10;
        case 18:
            return 11;
        default:
            return 2;
    }
}

int DictTypeToColumnKind(int type)
{
    return DictTypeToFieldType(type);
}

int DictColumnToFieldSpec(TagDictFieldSpec* out, const TagDictionaryRecord* record)
{
    if (out == nullptr || record == nullptr)
        return 0;
    // The spec is zeroed first, so any field not set below reads as zero.
    std::memset(out, 0, sizeof *out);
    // 17 bytes are needed because DictTableToFileName writes 16 characters and a NUL into its
    // buffer.
    char name[17] = {};
    std::memcpy(name, record->TableName, sizeof record->TableName);
    DictTableToFileName(name);
    std::memcpy(out->FileName, name, sizeof out->FileName);
    out->Value1 = record->Number;
    out->Value2 = record->Offset;
    out->Value3 = static_cast<int16_t>(record->Decimals);
    out->FieldType = static_cast<int16_t>(DictTypeToFieldType(record->Type));
    out->Value4 = record->Flags;
    const std::string caption = bwps::text::FieldTrimRight(record->Caption, sizeof record->Caption);
    // A blank caption falls back to the trimmed description. The temporary string lives until
    // snprintf returns, because it ends with the full expression. Either text is cut to the
    // field's size.
    std::snprintf(
        out->Caption, sizeof out->Caption, "%s",
        caption.empty()
            ? bwps::text::FieldTrimRight(record->Description, sizeof record->Description).c_str()
            : caption.c_str());
    // The spec's Name field receives the trimmed picture text.
    std::snprintf(out->Name, sizeof out->Name, "%s",
                  bwps::text::FieldTrimRight(record->Picture, sizeof record->Picture).c_str());
    return 1;
}

char* DataFileTableName(int fileNumber, char* tableOut)
{
    char name[FOLDER_BUFFER_SIZE] = {};
    // An unknown file number gives an all-blank 12-character table name.
    if (CopyDataFileName(fileNumber, name) == nullptr) {
        bwps::text::Put(tableOut, 13, "", ' ');
        return tableOut;
    }
    std::string file = name;
    // Only a non-TEMP name may be swapped for an accounting file name; when none maps, the data
    // file's own name is used.
    if (!Begins(file, "TEMP")) {
        const char* accounting = MapToAccountingFileName(name);
        if (accounting != nullptr)
            file = accounting;
    }
    return FileToDictTableName(file.c_str(), tableOut);
}

void UnpackColumnRecord(const TagDictionaryRecord* record, TagColumnInfo* out)
{
    // Both pointers must be valid, since no null check is made here.
    std::memset(out, 0, sizeof *out);
    std::snprintf(
        out->Name, sizeof out->Name, "%s",
        bwps::text::FieldTrimRight(record->ColumnName, sizeof record->ColumnName).c_str());
    out->Number = record->Number;
    out->Offset = record->Offset;
    out->Decimals = record->Decimals;
    // Kind holds the mapped type, while Type keeps the dictionary's own number.
    out->Kind = static_cast<int16_t>(DictTypeToColumnKind(record->Type));
    out->Flags = record->Flags;
    out->Type = record->Type;
    out->Length = record->Length;
    const std::string caption = bwps::text::FieldTrimRight(record->Caption, sizeof record->Caption);
    std::snprintf(
        out->Caption, sizeof out->Caption, "%s",
        caption.empty()
            ? bwps::text::FieldTrimRight(record->Description, sizeof record->Description).c_str()
            : caption.c_str());
    std::snprintf(out->Picture, sizeof out->Picture, "%s",
                  bwps::text::FieldTrimRight(record->Picture, sizeof record->Picture).c_str());
}

}  // extern "C"
