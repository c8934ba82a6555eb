// The engine's own data file in the base folder: setup blocks by owner and
// layout, and the printer table with its default printer.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine_internal.h"
#include "text_encoding.h"

namespace duzo {
namespace {

// Holds one SQLite connection to the engine's data file for the span of a single exported call.
// Each call opens, uses and closes its own connection. A failed open or schema setup leaves the
// object false.
class Db {
public:
    explicit Db(const char* folder)
    {
        // A null or empty folder leaves the bare file name, which SQLite resolves against the
        // working directory. A slash is added only when it is missing, so "base" and "base/" both
        // end up as "base/" followed by kDataFile.
        std::string path = folder != nullptr ? folder : "";
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += kDataFile;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a connection even when it fails, so the connection is
            // closed here. db_ is then nulled, and the destructor passes null to sqlite3_close,
            // which SQLite accepts as a no-op.
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // Waits up to ten seconds for a lock held by another connection before a statement fails
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 10000);
        // Both tables are created on first use, and a file that already has them is left as it is.
        // A failure here also leaves the object false.
        if (sqlite3_exec(db_,
                         "CREATE TABLE IF NOT EXISTS setups(owner TEXT, layout TEXT, block BLOB,"
                         " PRIMARY KEY(owner, layout));"
                         "CREATE TABLE IF NOT EXISTS printers(name TEXT PRIMARY KEY, folder TEXT,"
                         " queue TEXT, isdefault INTEGER);",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
};

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return st_; }
    // Parameter indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the text, which is
    // required because callers bind temporaries from Field that die at the end of the chained
    // expression. Bind errors are not reported.
    Stmt& Text(int i, const std::string& t)
    {
        sqlite3_bind_text(st_, i, t.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    explicit operator bool() const { return st_ != nullptr; }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Reads a fixed-width field that may be space-padded and may lack a terminator. It takes at most
// size bytes, stops at the first NUL and cuts trailing spaces. For example, "ACME      " with size
// 16 gives "ACME".
std::string Field(const char* text, size_t size)
{
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Zero-fills the array and copies at most N-1 bytes, so the field always ends in NUL and longer
// text is cut. "Letter" written into a char[4] gives "Let".
template <size_t N>
void Put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The engine's defaults: letter paper, half-inch margins, one monospaced
// face for every font, headings larger and bold.
void Defaults(EngSetup& s)
{
    // Sizes and margins are in hundredths of an inch, so 850 by 1100 is 8.5 by 11 inches and 50 is
    // the half-inch margin.
    s.paperCode = 1;
    Put(s.paperName, "Letter");
    s.paperWidth = 850;
    s.paperHeight = 1100;
    s.orientation = 1;
    for (size_t i = 0; i < sizeof s.margin / sizeof s.margin[0]; ++i)
        s.margin[i] = 50;
    // Entry f gives the point size and style number of font f.
    static const struct {
        int size, style;
    } kFonts[ENGINE_FONT_COUNT] = {{14, 1}, {11, 1}, {10, 0}, {10, 0}, {9, 0},  {8, 0},
                                   {10, 0}, {10, 0}, {10, 1}, {10, 4}, {10, 0}, {10, 0},
                                   {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {7, 0},
                                   {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}};
    for (int f = 0; f < ENGINE_FONT_COUNT; ++f) {
        Put(s.fonts[f].face, "DejaVu Sans Mono");
        s.fonts[f].value = static_cast<uint16_t>(kFonts[f].size);
        s.fonts[f].style = static_cast<uint16_t>(kFonts[f].style);
    }
}

}  // namespace
}  // namespace duzo

using namespace duzo;

extern "C" {

// Returns 0 when a stored block was copied into setup, 1 when defaults were built instead, and -1
// on a null setup or a failed open or prepare. The owner is cut to 16 bytes and the layout to 51.
ENGINE_API int ReportSetupRead(const char* baseFolder, const char* owner, const char* layout,
                               void* setup)
{
    if (setup == nullptr)
        return -1;
    auto& s = *static_cast<EngSetup*>(setup);
    Db db(baseFolder);
    if (!db)
        return -1;
    Stmt q(db.get(), "SELECT block FROM setups WHERE owner = ?1 AND layout = ?2");
    if (!q)
        return -1;
    q.Text(1, Field(owner != nullptr ? owner : "", 16))
        .Text(2, Field(layout != nullptr ? layout : "", 51));
    // The stored block is taken only when its byte count equals sizeof(EngSetup). A row of another
    // size, a missing row or a failed step all fall through to the defaults.
    if (sqlite3_step(q.get()) == SQLITE_ROW &&
        sqlite3_column_bytes(q.get(), 0) == static_cast<int>(sizeof(EngSetup))) {
        std::memcpy(&s, sqlite3_column_blob(q.get(), 0), sizeof s);
        return 0;
    }
    // Zeroing first makes every field that Defaults leaves alone read as 0. The owner and layout
    // are stamped so that a later ReportSetupUpdate of this block lands on the same key.
    std::memset(&s, 0, sizeof s);
    Defaults(s);
    Put(s.owner, Field(owner != nullptr ? owner : "", 16));
    Put(s.layout, Field(layout != nullptr ? layout : "", 51));
    char printer[64] = {};
    // Opens a second connection while db is still open. With no default printer, the printer field
    // stays empty.
    if (BrmReportGetDefaultPrinter(baseFolder, printer, sizeof printer))
        Put(s.printer, printer);
    return 1;
}

// Stores the whole EngSetup as a raw blob, keyed by its own owner and layout fields with the
// padding trimmed. INSERT OR REPLACE overwrites an existing row for the same pair. Returns 0 on
// success and -1 otherwise.
ENGINE_API int ReportSetupUpdate(const char* baseFolder, const void* setup)
{
    if (setup == nullptr)
        return -1;
    const auto& s = *static_cast<const EngSetup*>(setup);
    Db db(baseFolder);
    if (!db)
        return -1;
    Stmt q(db.get(), "INSERT OR REPLACE INTO setups(owner, layout, block) VALUES(?1, ?2, ?3)");
    if (!q)
        return -1;
    q.Text(1, Field(s.owner, sizeof s.owner)).Text(2, Field(s.layout, sizeof s.layout));
    sqlite3_bind_blob(q.get(), 3, &s, sizeof s, SQLITE_TRANSIENT);
    return sqlite3_step(q.get()) == SQLITE_DONE ? 0 : -1;
}

// Returns 1 only when a row exists. A file that cannot be opened and a failed prepare also give 0.
// Here owner comes before baseFolder in the argument order.
ENGINE_API int ReportCustomLayoutExist(const char* owner, const char* baseFolder,
                                       const char* layout)
{
    Db db(baseFolder);
    if (!db)
        return 0;
    Stmt q(db.get(), "SELECT 1 FROM setups WHERE owner = ?1 AND layout = ?2");
    if (!q)
        return 0;
    q.Text(1, Field(owner != nullptr ? owner : "", 16))
        .Text(2, Field(layout != nullptr ? layout : "", 51));
    return sqlite3_step(q.get()) == SQLITE_ROW ? 1 : 0;
}

ENGINE_API uint32_t BrmRepGetRGBColor(int code)
{
    static const uint32_t kColours[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // Any code outside 0 to 15 returns 0, the same value as code 0.
    return code >= 0 && code < 16 ? kColours[code] : 0;
}

ENGINE_API int BrmReportGetDefaultPrinter(const char* baseFolder, char* name, int size)
{
    if (name == nullptr || size < 1)
        return 0;
    // name is emptied before the file is opened, so every later failure leaves an empty string.
    // The result is 1 only when a non-empty name was copied.
    name[0] = '\0';
    Db db(baseFolder);
    if (!db)
        return 0;
    // If more than one row is flagged, the alphabetically first name wins.
    Stmt q(db.get(), "SELECT name FROM printers WHERE isdefault = 1 ORDER BY name LIMIT 1");
    if (!q || sqlite3_step(q.get()) != SQLITE_ROW)
        return 0;
    // snprintf cuts the name to size-1 bytes and always terminates it.
    std::snprintf(name, static_cast<size_t>(size), "%s",
                  reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)));
    return name[0] != '\0' ? 1 : 0;
}

// Counts printers from 0 in name order. Returns 0 when the printer is found, 1 when n is past the
// last printer or the step fails, and -1 on a bad argument or a failed open. With three printers,
// n = 3 returns 1. out is written only on 0.
ENGINE_API int BrmRepPrinterAt(const char* baseFolder, int n, EngPrinter* out)
{
    if (out == nullptr || n < 0)
        return -1;
    Db db(baseFolder);
    if (!db)
        return -1;
    Stmt q(db.get(),
           "SELECT name, folder, queue, isdefault FROM printers ORDER BY name LIMIT 1 OFFSET ?1");
    if (!q)
        return -1;
    sqlite3_bind_int(q.get(), 1, n);
    if (sqlite3_step(q.get()) != SQLITE_ROW)
        return 1;
    std::memset(out, 0, sizeof *out);
    // A NULL column comes back as an empty string.
    auto text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(q.get(), i);
        return std::string(t != nullptr ? reinterpret_cast<const char*>(t) : "");
    };
    Put(out->name, text(0));
    // a name on disk: UTF-8 (an earlier build kept a typed folder in the
    // stored character set)
    Put(out->folder, bwps::encoding::Utf8FromKept(text(1)));
    Put(out->queue, text(2));
    out->isDefault = sqlite3_column_int(q.get(), 3);
    return 0;
}

// Refuses a name that is empty after trimming. BEGIN IMMEDIATE takes the write lock first, so
// clearing the other defaults and inserting this row land as one change. A row with the same name
// is replaced.
ENGINE_API int BrmRepPutPrinter(const char* baseFolder, const EngPrinter* printer)
{
    if (printer == nullptr || Field(printer->name, sizeof printer->name).empty())
        return -1;
    Db db(baseFolder);
    if (!db)
        return -1;
    sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = true;
    if (printer->isDefault)
        ok = sqlite3_exec(db.get(), "UPDATE printers SET isdefault = 0", nullptr, nullptr,
                          nullptr) == SQLITE_OK;
    {
        // The inner scope finalizes the statement before the COMMIT or ROLLBACK below runs.
        Stmt q(db.get(),
               "INSERT OR REPLACE INTO printers(name, folder, queue, isdefault) VALUES(?1, ?2, ?3, "
               "?4)");
        ok = ok && q;
        if (ok) {
            q.Text(1, Field(printer->name, sizeof printer->name))
                .Text(2, Field(printer->folder, sizeof printer->folder))
                .Text(3, Field(printer->queue, sizeof printer->queue));
            sqlite3_bind_int(q.get(), 4, printer->isDefault ? 1 : 0);
            ok = sqlite3_step(q.get()) == SQLITE_DONE;
        }
    }
    sqlite3_exec(db.get(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok ? 0 : -1;
}

ENGINE_API int BrmRepDeletePrinter(const char* baseFolder, const char* name)
{
    Db db(baseFolder);
    if (!db || name == nullptr)
        return -1;
    Stmt q(db.get(), "DELETE FROM printers WHERE name = ?1");
    if (!q)
        return -1;
    // The name is bound as given, without Field's trimming, so it must match the stored name byte
    // for byte. A name that matches no row still returns 0.
    q.Text(1, name);
    return sqlite3_step(q.get()) == SQLITE_DONE ? 0 : -1;
}

ENGINE_API int BrmRepSetDefaultPrinter(const char* baseFolder, const char* name)
{
    Db db(baseFolder);
    if (!db || name == nullptr)
        return -1;
    // The comparison gives 1 on the row with the matching name and 0 on every other row.
    Stmt q(db.get(), "UPDATE printers SET isdefault = (name = ?1)");
    if (!q)
        return -1;
    q.Text(1, name);
    // sqlite3_changes counts the rows the UPDATE wrote, and the UPDATE writes every row, so -1
    // comes from a failed step or an empty table.
    return sqlite3_step(q.get()) == SQLITE_DONE && sqlite3_changes(db.get()) > 0 ? 0 : -1;
}

}  // extern "C"
