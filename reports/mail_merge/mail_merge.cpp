// The mail merges: the customers (or vendors) of the data folder, one or
// all, as a CSV data source with a header row, and the letter merged with
// each of them as one .odt document. Both go into MAILMERGE/ of the data
// folder; the letter is CUSTMERG.TXT or VENDMERG.TXT there, taken from the
// sample of the base folder when the data folder has none yet. Fields of
// the letter are written {Code}, {Name}, {Address1}, {Address2}, {City},
// {State}, {Zip}, {Phone}.
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aside_file.h"
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/masters.h"
#include "bwps/table.h"
#include "csv_writer.h"
#include "markup.h"
#include "office_automation.h"
#include "text_encoding.h"
#include "xlsx_book.h"

namespace fs = std::filesystem;

namespace {

// The field names in the order Values returns them; Merged pairs them by index, so the two lists
// must stay aligned and Values must give no more than these eight.
const char* const kFields[] = {"Code", "Name",  "Address1", "Address2",
                               "City", "State", "Zip",      "Phone"};

// A field's text (stored text).
std::string Text(const char* field, size_t size)
{
    return bwps::text::FieldTrim(field, size);
}

std::vector<std::string> Values(const CustomerRecord& c)
{
    // Only the first phone field is merged.
    return {Text(c.Code, sizeof c.Code),         Text(c.Name, sizeof c.Name),
            Text(c.Address1, sizeof c.Address1), Text(c.Address2, sizeof c.Address2),
            Text(c.City, sizeof c.City),         Text(c.State, sizeof c.State),
            Text(c.Zip, sizeof c.Zip),           Text(c.Phone[0], sizeof c.Phone[0])};
}

// The letter (UTF-8) with the record's values in its fields.
std::string Merged(std::string letter, const std::vector<std::string>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // For i 1 the mark is "{Name}".
        const std::string mark = std::string("{") + kFields[i] + "}";
        // a document's text: control bytes left out
        const std::string value = bwxlsx::Utf8FromAnsi(values[i]);
        // The search resumes after the inserted value, so a value that itself holds a mark is not
        // replaced again; "{Name} & {Name}" with Name "Ann" becomes "Ann & Ann" in two
        // replacements.
        for (size_t at = letter.find(mark); at != std::string::npos;
             at = letter.find(mark, at + value.size()))
            letter.replace(at, mark.size(), value);
    }
    return letter;
}

bool AddText(zip_t* z, const char* name, const std::string& text, bool stored)
{
    // libzip gets its own malloc'd copy, and zip_source_buffer with freep 1 frees it along with
    // the source; the copy is freed here only when no source was made.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* source = zip_source_buffer(z, copy, text.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return false;
    }
    const zip_int64_t index = zip_file_add(z, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add did not take is still ours to free, and freeing it frees the
        // copy too.
        zip_source_free(source);
        return false;
    }
    // A stored entry is kept uncompressed, as OpenDocument requires of the mimetype entry.
    return !stored ||
           zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
}

bool WriteOdt(const fs::path& path, const std::vector<std::string>& letters)
{
    bwps::AsideFile aside;
    // The archive is written at the aside path, and Place is called only once zip_close has
    // written it.
    if (!aside.Make(path.string()))
        return false;
    int error = 0;
    zip_t* z = zip_open(aside.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr)
        return false;
    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "office:version=\"1.2\">\n"
        "<office:automatic-styles><style:style style:name=\"Break\" style:family=\"paragraph\">"
        "<style:paragraph-properties "
        "fo:break-before=\"page\"/></style:style></office:automatic-styles>\n"
        "<office:body><office:text>\n";
    for (size_t i = 0; i < letters.size(); ++i) {
        std::istringstream in(letters[i]);
        bool first = true;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The first paragraph of every letter after the first takes the Break style, whose
            // break-before starts a new page, so each letter begins on its own page; a letter with
            // no lines adds no paragraph and so no break.
            content += first && i > 0 ? "<text:p text:style-name=\"Break\">" : "<text:p>";
            // Lines are escaped for XML; the CR of a CRLF line was removed above so no stray
            // character reaches the text.
            content += bwps::markup::Escaped(line) + "</text:p>\n";
            first = false;
        }
    }
    content += "</office:text></office:body></office:document-content>\n";
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // mimetype is added first and uncompressed, as OpenDocument expects of the first entry; &&
    // stops at the first entry that fails.
    bool ok = AddText(z, "mimetype", "application/vnd.oasis.opendocument.text", true) &&
              AddText(z, "META-INF/manifest.xml", manifest, false) &&
              AddText(z, "content.xml", content, false);
    // zip_discard drops the archive on any failure, a failed close included.
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return aside.Place();
}

int Merge(MailMergeRequest* request, bwps::FileNo file, const char* letterName,
          const char* baseName)
{
    if (request == nullptr)
        return -1;
    // A probe returns 1 with nothing read or written.
    if (request->probe == 1)
        return 1;
    // dataFolder need not end in a NUL: strnlen bounds it by the array.
    const std::string dataFolder(request->dataFolder,
                                 strnlen(request->dataFolder, sizeof request->dataFolder));
    const fs::path folder = fs::path(dataFolder) / "MAILMERGE";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return -1;
    const fs::path letterPath = folder / letterName;
    // The sample letter of the base folder is copied once; when that copy fails a minimal letter
    // is written instead, its result unchecked.
    if (!fs::exists(letterPath)) {
        const char* base = GetBasePath();
        const fs::path sample = fs::path(base != nullptr ? base : "") / "MAILMERGE" / letterName;
        fs::copy_file(sample, letterPath, ec);
        if (ec)
            std::ofstream(letterPath)
                << "{Name}\n{Address1}\n{City} {State} {Zip}\n\nDear {Name},\n";
    }
    std::stringstream read;
    read << std::ifstream(letterPath, std::ios::binary).rdbuf();
    // the letter is UTF-8; one kept in Windows-1252 is taken as that
    std::string letter = read.str(), stored;
    if (!bwps::encoding::StoredFromUtf8(letter, stored))
        letter = bwps::encoding::Utf8FromStored(letter);
    // An empty code merges every record; otherwise only records whose trimmed code equals it.
    const std::string wanted = Text(request->code, sizeof request->code);

    bwps::Table table;
    const char* name = GetDataFileName(bwps::No(file));
    // Joins folder and file name with one slash; an empty folder gives the bare name.
    const std::string path = dataFolder +
                             (dataFolder.empty() || dataFolder.back() == '/' ? "" : "/") +
                             (name != nullptr ? name : "");
    if (!table.OpenPath(file, path.c_str()).Ok())
        return -1;
    bwps::csv::Row heading;
    for (const char* field : kFields)
        heading.Value(field);
    std::string csv = heading.Utf8();
    std::vector<std::string> letters;
    bwps::KeyBuffer key;
    CustomerRecord record{};
    // The loop stops at the first status that is not Ok, the end of the file included.
    for (bwps::Status s = table.Get(B_GET_FIRST, key, record); s.Ok();
         s = table.Get(B_GET_NEXT, key, record)) {
        const std::vector<std::string> values = Values(record);
        // values[0] is the code, as kFields lists it.
        if (!wanted.empty() && values[0] != wanted)
            continue;
        bwps::csv::Row row;
        for (const std::string& value : values)
            row.Value(value);
        csv += row.Utf8();
        letters.push_back(Merged(letter, values));
    }
    // Both outputs go beside the letter in MAILMERGE, e.g. CUSTMERG.CSV and CUSTMERG.odt.
    const fs::path csvPath = folder / (std::string(baseName) + ".CSV");
    const fs::path odtPath = folder / (std::string(baseName) + ".odt");
    {
        bwps::AsideFile aside;
        // The CSV also goes through an aside file; a failed write or Place returns -1 before the
        // document is made.
        if (!aside.Make(csvPath.string()))
            return -1;
        std::ofstream out(aside.Path(), std::ios::binary | std::ios::trunc);
        out << csv;
        out.close();
        if (!out || !aside.Place())
            return -1;
    }
    if (!WriteOdt(odtPath, letters))
        return -1;
    // written receives both paths on two lines, cut to fit the buffer by snprintf.
    std::snprintf(request->written, sizeof request->written, "%s\n%s", csvPath.c_str(),
                  odtPath.c_str());
    // answer and the return value are the number of merged records: 0 when no record matched, and
    // -1 is returned on any failure above.
    request->answer = static_cast<uint32_t>(letters.size());
    return static_cast<int>(letters.size());
}

}  // namespace

extern "C" {

OFFICE_API int CustomerMailMerge(MailMergeRequest* request)
{
    // Customers with CUSTMERG.TXT, written as CUSTMERG.CSV and CUSTMERG.odt.
    return Merge(request, bwps::FileNo::Customers, "CUSTMERG.TXT", "CUSTMERG");
}

OFFICE_API int VendorMailMerge(MailMergeRequest* request)
{
    // Vendors with VENDMERG.TXT, written as VENDMERG.CSV and VENDMERG.odt.
    return Merge(request, bwps::FileNo::Vendors, "VENDMERG.TXT", "VENDMERG");
}

}  // extern "C"
