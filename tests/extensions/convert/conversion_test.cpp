// Converting companies of older releases: each stage end to end over a
// company written in its release's layouts, the old files kept or deleted,
// refusals that change nothing, a failure in the middle of a stage that
// leaves the folder wholly old, and runs killed at random moments.
#include <gtest/gtest.h>
#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "bwps/catalogue.h"
#include "bwps/conversion.h"
#include "bwps/files.h"
#include "bwps/records/general.h"
#include "bwps/records/items.h"
#include "bwps/records/sales.h"
#include "bwps/records/udf.h"
#include "bwps/settings.h"
#include "bwps/stations.h"
#include "bwps/stored_text.h"
#include "bwps/table.h"
#include "bwps/versions.h"
#include "extensions/company/company.h"
#include "extensions/convert/convert.h"
#include "extensions/convert/convert_testing.h"
#include "fx.h"
#include "host/sample_store.h"
#include "recman.h"
#include "session/testing.h"
#include "tests/extensions/company/fixture.h"
#include "tests/extensions/convert/old_release.h"
#include "tests/support/privileges.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using bwps::FileNo;
using namespace convtest;

namespace {

// A file the program writes aside and renames into place (".NAME.bwps-aside-Xxxxxx").
bool IsAside(const std::string& name)
{
    return name.starts_with('.') && name.find(".bwps-aside-") != std::string::npos;
}

std::vector<FileNo> StageFiles(int code)
{
    int files[32] = {};
    const int count = ConversionStageFiles(code, files, 32);
    std::vector<FileNo> list;
    for (int i = 0; i < count; ++i)
        list.push_back(static_cast<FileNo>(files[i]));
    return list;
}

class ConversionTest : public companytest::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        ResetConversionState();
        FxUseScriptDriver();
        folder_ = Folder("store");
        Start("");
        ASSERT_TRUE(Create("Store", folder_)) << Transcript();
    }

    // The company made of the release of `code`.
    void Make(int code)
    {
        MakeOldRelease(folder_, code);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), code);
    }

    int Convert(int deleteOld = 0) { return ConvertCompanyFolder(folder_.c_str(), 0, deleteOld); }

    // What a folder holds, to tell "unchanged": every file's name and
    // every record of the files a conversion touches.
    std::map<std::string, std::vector<std::vector<uint8_t>>> Snapshot(int code)
    {
        std::map<std::string, std::vector<std::vector<uint8_t>>> snapshot;
        for (const auto& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            // database logs and the record manager's transaction markers
            // come and go with the processes that use the files, and a
            // killed run's file written aside stays until the next write in
            // the folder removes it
            if (name.ends_with("-wal") || name.ends_with("-shm") || name.starts_with(".recman") ||
                IsAside(name))
                continue;
            snapshot[name];
        }
        for (FileNo file : StageFiles(code)) {
            if (file == FileNo::General)
                continue;
            const std::string path = PathOf(folder_, file);
            snapshot[path] = ReadRecords(path, RecordLengthOf(path));
        }
        // the templates, register detail files and serial numbers a run
        // converts besides
        for (const auto& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".IPT") || (name.starts_with("REG") && name.ends_with(".db"))) {
                std::ifstream in(e.path(), std::ios::binary);
                snapshot["bytes " + name] = {
                    std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
            }
        }
        for (const std::string& path :
             {PathOf(folder_, FileNo::SerialNumbers), PathOf(folder_, FileNo::SerialDetail),
              PathOf(folder_, FileNo::SalesHeader), OlderSerialPath()})
            if (fs::exists(path))
                snapshot[path] = ReadRecords(path, RecordLengthOf(path));
        return snapshot;
    }

    std::string OlderSerialPath() const
    {
        return folder_ + "/" + GetRelease1FileName(bwps::No(FileNo::SerialNumbers));
    }

    // What a company of an older release keeps besides its data files, from
    // the sale writer's sales: an import template in the older numbering,
    // register 1's detail file in the older 157-byte lines (the first line
    // of the last sale with serial numbers sold on it) and the older serial
    // numbers, two sold on that line and one on no register's line.
    struct Rung {
        std::vector<TagSalesHdr> sales;  // register 1's, as written
        std::string lines;               // register 1's detail file, as written
    };
    Rung AddOlderFiles(int code)
    {
        std::string error;
        const host::FilePath path = [&](FileNo file) { return PathOf(folder_, file); };
        EXPECT_TRUE(host::AddSampleStore(path, folder_, 20240315, error)) << error;
        host::RungSale sale;
        sale.invoice = "0000001007";
        sale.date = 20240315;
        sale.taxCode = "ST";
        sale.taxRate = 5.0;
        sale.lines = {{'P', "WIDGET", 3, 12.5}, {'P', "GADGET", 1, 30.0}};
        sale.tenders = {{"CASH", 70.88}};
        sale.registerNumber = 1;
        EXPECT_TRUE(host::RingSales(path, folder_, {sale}, error)) << error;
        Rung rung;
        std::vector<TagSalesHdr>& sales = rung.sales;
        std::vector<std::vector<uint8_t>> headers;
        for (const auto& r :
             ReadRecords(PathOf(folder_, FileNo::SalesHeader), sizeof(TagSalesHdr))) {
            TagSalesHdr h;
            std::memcpy(&h, r.data(), sizeof h);
            if (h.RegisterNumber == 1)
                sales.push_back(h);
            headers.push_back(r);
        }
        std::ifstream in(folder_ + "/REG1.db", std::ios::binary);
        rung.lines.assign(std::istreambuf_iterator<char>(in), {});
        const std::string& lines = rung.lines;
        EXPECT_EQ(lines.size(), 3 * sizeof(TagSalesDetail));

        Make(code);
        if (OldLength(code, FileNo::SalesHeader) != static_cast<int>(sizeof(TagSalesHdr))) {
            for (auto& r : headers)
                r.resize(static_cast<size_t>(OldLength(code, FileNo::SalesHeader)));
            WriteOldFile(folder_, FileNo::SalesHeader, OldLength(code, FileNo::SalesHeader),
                         headers);
        }
        // the older lines, serial numbers sold on the second
        std::string older;
        int16_t serialLine = 0;
        for (size_t at = 0; at < lines.size(); at += sizeof(TagSalesDetail)) {
            TagSalesDetail d;
            std::memcpy(&d, lines.data() + at, sizeof d);
            const bool serials = at == sizeof(TagSalesDetail);
            if (serials)
                serialLine = d.LineNo;
            older += OlderDetailLine(d, serials);
        }
        std::ofstream(folder_ + "/REG1.db", std::ios::binary | std::ios::trunc) << older;
        std::ofstream(folder_ + "/CUSTOMER.IPT", std::ios::trunc) << "19:1,2,3,5.";

        // older serial records (65 bytes): invoice, line, product, serial,
        // customer, date, status
        uint8_t spec[16] = {};
        const uint16_t length = 65, page = 4096;
        std::memcpy(spec, &length, 2);
        std::memcpy(spec + 2, &page, 2);
        spec[4] = 1;
        uint8_t key[32] = {};
        const uint16_t position = 1, width = 13, flags = KF_DUPLICATES;
        std::memcpy(key, &position, 2);
        std::memcpy(key + 2, &width, 2);
        std::memcpy(key + 4, &flags, 2);
        EXPECT_EQ(BtrCreateFile(OlderSerialPath().c_str(), spec, key), 0);
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, OlderSerialPath().c_str(), 0, 0), 0);
        for (const auto& [invoice, line, serial] : {std::tuple{"0000001007", serialLine, "SN-1"},
                                                    {"0000001007", serialLine, "SN-2"},
                                                    {"0000000900", int16_t{1}, "SN-9"}}) {
            std::string r(65, '\0');
            std::memcpy(r.data(), invoice, std::strlen(invoice));
            std::memcpy(r.data() + 11, &line, 2);
            std::memcpy(r.data() + 13, "GADGET", 6);
            std::memcpy(r.data() + 28, serial, std::strlen(serial));
            const int32_t date = 20240315;
            std::memcpy(r.data() + 60, &date, 4);
            char k[256] = {};
            EXPECT_EQ(BtrWrite(B_INSERT, handle, k, r.data(), 65), 0);
        }
        BtrCloseFile(handle);
        return rung;
    }

    // Names what differs from a snapshot (a whole comparison prints every
    // record).
    void ExpectUnchanged(const std::map<std::string, std::vector<std::vector<uint8_t>>>& before,
                         int code = 12)
    {
        const auto after = Snapshot(code);
        for (const auto& [name, records] : before) {
            if (after.count(name) == 0) {
                ADD_FAILURE() << name << " is gone";
            } else if (after.at(name) != records) {
                ADD_FAILURE() << name << " changed";
            }
        }
        for (const auto& entry : after)
            if (before.count(entry.first) == 0)
                ADD_FAILURE() << entry.first << " is new";
    }

    std::string folder_;
};

// ---- each stage over a company of its code ----

struct Probe {
    int firstCode;
    int lastCode;
    FileNo file;
    int record;
    int offset;
    std::string bytes;
};

const Probe kProbes[] = {
    // customers: the default account of codes 10 and 11 (blank-padded, as
    // the chart keeps an account), status "A", the 41-byte text blank-padded
    {10, 11, FileNo::Customers, 0, 707, "1200 "},
    {10, 14, FileNo::Customers, 1, 734, "A"},
    {10, 13, FileNo::Customers, 0, 746, std::string(40, ' ') + std::string(1, '\0')},
    {15, 15, FileNo::Customers, 0, 734, "A"},
    // tenders: cash, anything else
    {10, 12, FileNo::Tenders, 0, 96, "C"},
    {10, 12, FileNo::Tenders, 1, 96, "O"},
    // sales and quote headers: a type 5 has no total; others the sum
    {10, 13, FileNo::SalesHeader, 0, 547, std::string(8, '\0')},
    {10, 13, FileNo::QuoteHeader, 1, 547, std::string("\0\0\0\0\0\0\x27\x40", 8)},  // 11.5
    {10, 13, FileNo::SalesHeader, 1, 555, std::string("\0\0\0\0\0\0\x1c\x40", 8)},  // 7.0
    // open invoices: a payment names the invoice it pays
    {10, 12, FileNo::ReceivablesOpenItems, 0, 106, std::string("INV-1\0", 6)},
    {10, 12, FileNo::ReceivablesOpenItems, 0, 117, "P"},
    {10, 12, FileNo::ReceivablesOpenItems, 1, 117, "I"},
    {10, 12, FileNo::CustomerHistoryDetail, 1, 117, "I"},
    // assembly codes right-aligned in ten characters
    {10, 14, FileNo::AssemblyDetail, 0, 0, std::string("        A1\0", 11)},
    {10, 14, FileNo::AssemblyHeader, 1, 0, std::string("        A2\0", 11)},
    // one byte added
    {14, 15, FileNo::Products, 0, 667, "A"},
    {13, 15, FileNo::Services, 0, 195, "A"},
    {13, 15, FileNo::Accounts, 1, 568, "A"},
    {10, 13, FileNo::TaxTable, 0, 994, "N"},
    {10, 11, FileNo::Users, 0, 230, "N"},
    {14, 15, FileNo::PromotionHeader, 0, 88, "\x01"},
    {14, 15, FileNo::PromotionHeader, 0, 119, "Y"},
};

class StageTest : public ConversionTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageTest, ConvertsEveryFileOfTheCodeAndStampsTheCurrentRelease)
{
    const int code = GetParam();
    Make(code);
    ASSERT_FALSE(HasFatalFailure());
    const auto files = StageFiles(code);
    std::map<FileNo, std::vector<std::vector<uint8_t>>> before;
    for (FileNo file : files)
        if (file != FileNo::General)
            before[file] = ReadRecords(PathOf(folder_, file), OldLength(code, file));

    ASSERT_EQ(Convert(), 0) << Transcript();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    const std::string backup = "V" + std::to_string(code - 2);
    for (FileNo file : files) {
        const std::string name = GetDataFileEntry(bwps::No(file))->Name;
        const std::string path = PathOf(folder_, file);
        if (file != FileNo::General) {
            EXPECT_EQ(RecordLengthOf(path), GetDataFileRecordLength(bwps::No(file))) << name;
            EXPECT_EQ(ReadRecords(path, RecordLengthOf(path)).size(), before[file].size()) << name;
        }
        // the old file beside the new one under the release's extension
        const std::string kept = folder_ + "/" + name.substr(0, name.find('.')) + "." + backup;
        EXPECT_TRUE(fs::exists(kept)) << kept;
        if (file != FileNo::General) {
            EXPECT_EQ(RecordLengthOf(kept), OldLength(code, file)) << kept;
        }
        EXPECT_FALSE(fs::exists(folder_ + "/" + name.substr(0, name.find('.')) + ".TMP")) << name;
    }
    for (const Probe& p : kProbes) {
        if (code < p.firstCode || code > p.lastCode)
            continue;
        const std::string path = PathOf(folder_, p.file);
        const auto records = ReadRecords(path, RecordLengthOf(path));
        ASSERT_GT(records.size(), static_cast<size_t>(p.record));
        const auto& r = records[p.record];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + p.offset, p.bytes.size()),
                  p.bytes)
            << GetDataFileEntry(bwps::No(p.file))->Name << " record " << p.record << " at "
            << p.offset;
    }
    // the settings records at their current lengths
    EXPECT_EQ(ReadSettingRecord(folder_, GENERAL_KEY_DEFAULTS).size(),
              size_t{GENERAL_DEFAULTS_SIZE});
    EXPECT_EQ(ReadSettingRecord(folder_, GENERAL_KEY_SYSINTERFACE).size(),
              size_t{GENERAL_SYSINTERFACE_SIZE});
    if (code >= 12) {
        EXPECT_EQ(ReadSettingRecord(folder_, GENERAL_KEY_COMPANY).size(),
                  size_t{GENERAL_COMPANY_SIZE});
    }
    // the files of later releases are there; the run left no journal and
    // no lock file
    EXPECT_TRUE(fs::exists(PathOf(folder_, FileNo::ReceivablesOpenHeaders)));
    EXPECT_TRUE(fs::exists(PathOf(folder_, FileNo::Units)));
    EXPECT_FALSE(bwps::conversion::JournalExists(folder_));
    EXPECT_FALSE(fs::exists(folder_ + "/CVTSTATE.LCK"));
}

INSTANTIATE_TEST_SUITE_P(EveryOlderCode, StageTest, ::testing::Values(10, 11, 12, 13, 14, 15));

// Sales and a quote of the sale writer the demo uses, kept by a release
// whose headers end before the net total: the conversion gives each the
// total it was rung with (a void none) and the amount tendered again.
TEST_F(ConversionTest, TheTotalsRuleGivesTheSaleWritersSalesTheirTotals)
{
    std::string error;
    const host::FilePath path = [&](FileNo file) { return PathOf(folder_, file); };
    ASSERT_TRUE(host::AddSampleStore(path, folder_, 20240315, error)) << error;
    const FileNo headers[] = {FileNo::SalesHeader, FileNo::QuoteHeader};
    std::map<FileNo, std::vector<std::vector<uint8_t>>> rung;
    for (FileNo file : headers)
        rung[file] = ReadRecords(PathOf(folder_, file), sizeof(TagSalesHdr));
    ASSERT_EQ(rung[FileNo::SalesHeader].size(), 6u);
    ASSERT_EQ(rung[FileNo::QuoteHeader].size(), 1u);
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    for (FileNo file : headers) {
        std::vector<std::vector<uint8_t>> old;
        for (const auto& r : rung[file])
            old.emplace_back(r.begin(), r.begin() + offsetof(TagSalesHdr, NetTotal));
        WriteOldFile(folder_, file, OldLength(12, file), old);
    }
    ASSERT_EQ(Convert(), 0) << Transcript();
    for (FileNo file : headers) {
        const auto converted = ReadRecords(PathOf(folder_, file), sizeof(TagSalesHdr));
        ASSERT_EQ(converted.size(), rung[file].size());
        for (size_t i = 0; i < converted.size(); ++i) {
            TagSalesHdr before, after;
            std::memcpy(&before, rung[file][i].data(), sizeof before);
            std::memcpy(&after, converted[i].data(), sizeof after);
            SCOPED_TRACE(after.InvoiceNo);
            EXPECT_STREQ(after.InvoiceNo, before.InvoiceNo);
            EXPECT_DOUBLE_EQ(+after.NetTotal, +before.InvoiceTotal);
            EXPECT_DOUBLE_EQ(+after.TenderedCopy, +before.Tendered);
        }
    }
}

// The conversion takes what the older release keeps besides its data files
// to the current layouts: the template is renumbered (one of the current
// numbering is left as it is), register 1's detail file is rebuilt in
// 182-byte lines that the register reader gives to each sale as the sale
// writer wrote them, and the serial numbers become movements. Code 12
// converts the sales headers in its stage, code 15 keeps them.
TEST_F(ConversionTest, TemplatesRegisterLinesAndSerialNumbersAreConvertedWithTheData)
{
    for (int code : {12, 15}) {
        SCOPED_TRACE(code);
        if (code != 12) {
            ResetConversionState();
            Start("");
            folder_ = Folder("store" + std::to_string(code));
            ASSERT_TRUE(Create("Store", folder_)) << Transcript();
        }
        std::ifstream product(folder_ + "/PRODUCT.IPT");
        const std::string productTemplate((std::istreambuf_iterator<char>(product)), {});
        ASSERT_FALSE(productTemplate.empty());
        const auto rung = AddOlderFiles(code);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(rung.sales.size(), 2u);

        ASSERT_EQ(Convert(), 0) << Transcript();
        ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
        auto read = [&](const std::string& name) {
            std::ifstream in(folder_ + "/" + name, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        };
        EXPECT_EQ(read("CUSTOMER.IPT"), "10:1,53,54,56.\r\n;converted for data-version 16\r\n");
        EXPECT_EQ(read("PRODUCT.IPT"), productTemplate);
        EXPECT_EQ(read("REG1.db").size(), 3 * sizeof(TagSalesDetail));

        Start(folder_);
        bwps::Table headers;
        ASSERT_TRUE(headers.Open(FileNo::SalesHeader).Ok());
        for (const TagSalesHdr& sale : rung.sales) {
            SCOPED_TRACE(sale.InvoiceNo);
            TagSalesHdr header{};
            ASSERT_TRUE(headers.Find(sale.InvoiceNo, header).Ok());
            InvDetailSource source{};
            source.handle = -1;
            source.fd = -1;
            std::memcpy(source.header, &header, sizeof header);
            ASSERT_EQ(OpenInvDetailSource(&source), 1);
            EXPECT_EQ(source.mode, 1);
            // the lines the sale writer wrote for the sale, in its order
            size_t count = 0;
            for (short op = B_GET_GE; ReadInvDetailSourceAt(&source, op) == 0; op = B_GET_NEXT) {
                TagSalesDetail line;
                std::memcpy(&line, source.line, sizeof line);
                if (std::strncmp(line.InvoiceNo, sale.InvoiceNo, sizeof line.InvoiceNo) != 0)
                    break;
                const size_t at =
                    static_cast<size_t>(sale.FirstLineOffset) + count * sizeof(TagSalesDetail);
                ASSERT_LE(at + sizeof(TagSalesDetail), rung.lines.size());
                TagSalesDetail written;
                std::memcpy(&written, rung.lines.data() + at, sizeof written);
                EXPECT_EQ(+line.LineNo, +written.LineNo);
                EXPECT_STREQ(line.ItemCode, written.ItemCode);
                EXPECT_DOUBLE_EQ(+line.Quantity, +written.Quantity);
                EXPECT_DOUBLE_EQ(+line.UnitPrice, +written.UnitPrice);
                EXPECT_DOUBLE_EQ(+line.LineAmount, +written.LineAmount);
                EXPECT_DOUBLE_EQ(+line.Extended, +written.Extended);
                EXPECT_DOUBLE_EQ(+line.Cost, +written.Cost);
                // the older line's serial flag
                EXPECT_EQ(line.HasSerials, at == sizeof(TagSalesDetail) ? 'Y' : 'N');
                ++count;
            }
            CloseInvDetailSource(&source);
            EXPECT_EQ(count, std::string(sale.InvoiceNo) == "0000001007" ? 2u : 1u);
        }
        headers.Close();

        bwps::Table movements;
        ASSERT_TRUE(movements.Open(FileNo::SerialDetail).Ok());
        std::vector<TagSerialMovement> carried;
        bwps::KeyBuffer key;
        TagSerialMovement m{};
        for (auto st = movements.Get(B_GET_FIRST, key, m); st.Ok();
             st = movements.Get(B_GET_NEXT, key, m))
            carried.push_back(m);
        movements.Close();
        ASSERT_EQ(carried.size(), 3u);
        std::map<std::string, std::string> documents;
        for (const TagSerialMovement& each : carried) {
            EXPECT_STREQ(each.Code, "GADGET");
            EXPECT_EQ(each.Kind, 'B');
            documents[each.Serial] = each.Document;
        }
        const std::map<std::string, std::string> expected = {
            {"SN-1", "0000001007"}, {"SN-2", "0000001007"}, {"SN-9", "0000000900"}};
        EXPECT_EQ(documents, expected);
        for (const auto& e : fs::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(name.ends_with(".CVK") || name.ends_with(".I60") || name == "TEMPXXX")
                << name;
        }
    }
}

// Register detail files of any number of lines, converted as a store
// owner converts a company: register 1 holds 182 older lines (as long as
// 157 lines of this release), register 2 another count. Every sale keeps
// its lines: Verify All changes no sale and the posting posts them all.
TEST_F(ConversionTest, RegisterFilesOfAnyLengthKeepTheirSalesThroughVerifyAndPosting)
{
    constexpr int kCode = 12;
    std::string error;
    const host::FilePath path = [&](FileNo file) { return PathOf(folder_, file); };
    // the sales of today, for the posting of today
    const int32_t day = bwpstest::Today();
    ASSERT_TRUE(host::AddSampleStore(path, folder_, day, error)) << error;
    // the sample day leaves one line in register 1: 181 more make 182
    std::vector<host::RungSale> sales;
    auto ring = [&](int registerNumber, int lines) {
        host::RungSale sale;
        char invoice[16];
        std::snprintf(invoice, sizeof invoice, "%010d", 2001 + static_cast<int>(sales.size()));
        sale.invoice = invoice;
        sale.date = day;
        sale.lines.assign(static_cast<size_t>(lines), {'P', "WIDGET", 1, 12.5});
        sale.tenders = {{"CASH", 12.5 * lines}};
        sale.registerNumber = registerNumber;
        sales.push_back(sale);
    };
    for (int i = 0; i < 18; ++i)
        ring(1, 10);
    ring(1, 1);
    ring(2, 7);
    ASSERT_TRUE(host::RingSales(path, folder_, sales, error)) << error;
    ASSERT_EQ(fs::file_size(folder_ + "/REG1.db"), 182 * sizeof(TagSalesDetail));
    const size_t allSales =
        ReadRecords(PathOf(folder_, FileNo::SalesHeader), sizeof(TagSalesHdr)).size();

    // the company in the layouts of the code, its own records cut to them
    std::map<FileNo, std::vector<std::vector<uint8_t>>> kept;
    for (FileNo file : StageFiles(kCode))
        if (file != FileNo::General)
            kept[file] = ReadRecords(PathOf(folder_, file), RecordLengthOf(PathOf(folder_, file)));
    Make(kCode);
    ASSERT_FALSE(HasFatalFailure());
    for (auto& [file, records] : kept) {
        for (auto& r : records)
            r.resize(static_cast<size_t>(OldLength(kCode, file)));
        WriteOldFile(folder_, file, OldLength(kCode, file), records);
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_EQ(fs::file_size(folder_ + "/REG1.db"), 182u * 157);
    ASSERT_EQ(fs::file_size(folder_ + "/REG2.db"), 7u * 157);
    ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), kCode);

    BWPSStopSession();
    const std::string program = Folder("host");
    bwpstest::InstallProgramFolder(program);
    auto run = [&](const char* command, const char* keys) {
        const std::string script = Folder(std::string("keys") + command + ".txt");
        std::ofstream(script) << keys;
        return bwpstest::RunBwpos(program,
                                  {"--company", folder_, "--user", "CLERK", "--password", "x",
                                   "--script", script, command},
                                  Folder(""));
    };
    const auto converted = run("103", "key F10\n");
    ASSERT_EQ(converted.status, 0) << converted.out;
    ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    EXPECT_EQ(fs::file_size(folder_ + "/REG1.db"), 182 * sizeof(TagSalesDetail));
    EXPECT_EQ(fs::file_size(folder_ + "/REG2.db"), 7 * sizeof(TagSalesDetail));

    const auto before = ReadRecords(PathOf(folder_, FileNo::SalesHeader), sizeof(TagSalesHdr));
    ASSERT_EQ(before.size(), allSales);
    const auto verified =
        run("113",
            "type A\nkey Enter\ntype Verify\nkey F10\nanswer Continue\nanswer Continue\nkey Esc\n");
    ASSERT_EQ(verified.status, 0) << verified.out;
    ASSERT_NE(verified.out.find("The verification is done."), std::string::npos) << verified.out;
    EXPECT_EQ(ReadRecords(PathOf(folder_, FileNo::SalesHeader), sizeof(TagSalesHdr)), before)
        << "Verify changed a sale";

    const auto posted = run("206", "key F10\nanswer Continue\n");
    ASSERT_EQ(posted.status, 0) << posted.out;
    const std::string count = std::to_string(allSales);
    EXPECT_NE(posted.out.find("Sales posted: " + count + " of " + count), std::string::npos)
        << posted.out;
}

// A customer of code 15 keeps its 795 bytes; only the status changes.
TEST_F(ConversionTest, CustomersOfCode15KeepEveryValueButTheStatus)
{
    Make(15);
    ASSERT_FALSE(HasFatalFailure());
    auto before = ReadRecords(PathOf(folder_, FileNo::Customers), 795);
    ASSERT_EQ(Convert(), 0) << Transcript();
    const auto after = ReadRecords(PathOf(folder_, FileNo::Customers), 795);
    ASSERT_EQ(after.size(), before.size());
    // every field's value kept, in the form its layout declares (what
    // followed the end of a text is no part of it)
    for (auto& r : before)
        bwps::text::MendRecord(FileNo::Customers, r.data(), 795);
    for (size_t i = 0; i < after.size(); ++i)
        for (size_t b = 0; b < 795; ++b)
            if (b != 734) {
                EXPECT_EQ(after[i][b], before[i][b]) << "record " << i << " byte " << b;
            }
}

TEST_F(ConversionTest, WithTheDeleteFlagNoOldFileStays)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Convert(1), 0) << Transcript();
    for (const auto& e : fs::directory_iterator(folder_))
        EXPECT_NE(e.path().extension(), ".V10") << e.path();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
}

// A converted company is current: a second run refuses and changes nothing.
TEST_F(ConversionTest, ARerunNeverConvertsConvertedFiles)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Convert(), 0);
    const auto after = Snapshot(12);
    FxTranscriptClear();
    EXPECT_EQ(Convert(), 27);
    EXPECT_TRUE(Saw("too old to be converted")) << Transcript();
    ExpectUnchanged(after);
}

// ---- all or nothing ----

// The temporary file of the eighth file cannot be made (a folder stands
// under its name): the stage stops, the folder is wholly of code 12 again,
// and once the obstacle is gone a rerun converts it.
TEST_F(ConversionTest, AFailureAtTheMiddleFileLeavesTheFolderWhollyOld)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const auto files = StageFiles(12);
    const std::string middle = GetDataFileEntry(bwps::No(files[files.size() / 2]))->Name;
    const std::string obstacle = folder_ + "/" + middle.substr(0, middle.find('.')) + ".TMP";
    fs::create_directory(obstacle);
    const auto before = Snapshot(12);

    EXPECT_NE(Convert(), 0);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
    ExpectUnchanged(before);
    EXPECT_EQ(ReadSettingRecord(folder_, GENERAL_KEY_DEFAULTS).size(), 1402u);

    fs::remove(obstacle);
    FxTranscriptClear();
    EXPECT_EQ(Convert(), 0) << Transcript();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
}

// A company without user-defined-field labels, whose general file another
// station is writing in a transaction: the start cannot insert the labels
// (the record manager gives up waiting), the run answers 27 and undoes what
// it did before, the data files it had created too: the folder is wholly
// old.
TEST_F(ConversionTest, AFailedUserDefinedFieldStartAnswers27AndLeavesTheFolderWhollyOld)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const std::string general = PathOf(folder_, FileNo::General);
    {
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, general.c_str(), 0, 0), 0);
        for (const char* kind :
             {GENERAL_KEY_UDFCUSTOMER, GENERAL_KEY_UDFPRODUCT, GENERAL_KEY_UDFSERVICE}) {
            char key[256] = {};
            std::memcpy(key, kind, GENERAL_KEY_SIZE - 1);
            TagUDFSettings r{};
            if (BtrGet(B_GET_EQUAL, handle, key, &r, sizeof r) == 0) {
                ASSERT_EQ(BtrWrite(B_DELETE, handle, nullptr, &r, 0), 0) << kind;
            }
        }
        BtrCloseFile(handle);
    }
    const auto before = Snapshot(12);
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    RecmanReset();
    const pid_t pid = ::fork();
    if (pid == 0) {
        uint16_t handle = 0;
        char c = 'x';
        TagUDFSettings r{};
        std::memcpy(r.key, GENERAL_KEY_UDFCUSTOMER, GENERAL_KEY_SIZE - 1);
        char key[256] = {};
        if (BtrOpenFile(&handle, general.c_str(), 0, 0) != 0 || BtrTransaction(19) != 0 ||
            BtrWrite(B_INSERT, handle, key, &r, sizeof r) != 0)
            c = 'n';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        BtrTransaction(21);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    FxTranscriptClear();
    const int answer = Convert();
    (void)!::write(toChild[1], &c, 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
    ASSERT_EQ(c, 'x') << "the other station's write";
    EXPECT_EQ(answer, 27) << Transcript();
    EXPECT_TRUE(Saw("user-defined fields of this company could not be prepared")) << Transcript();
    ExpectUnchanged(before);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
}

// A run killed while it wrote its first state left only that unfinished
// state file: the next open of the folder removes it, and the folder is as
// it was.
TEST_F(ConversionTest, AStateFileCutShortByAKillGoesAtTheNextOpen)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = Snapshot(12);
    std::ofstream(folder_ + "/CVTSTATE.NEW") << "code 12\n";
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
    ExpectUnchanged(before);
}

// A file of another record length than its code's (here the current
// product layout in a company of code 12) is refused before anything is
// touched, with the file named; so is a register detail file that is a
// whole number of neither layout's lines, and one that is a whole number
// of both (157 lines of 182 bytes are 182 of 157) whose lines name none of
// the register's sales, with the reason.
TEST_F(ConversionTest, AFileOfAnotherLayoutIsRefusedWithItsName)
{
    const struct {
        const char* name;
        size_t registerBytes;  // 0: the product file of the current layout
        const char* why;
    } cases[] = {
        {"BPOSPROD.DB", 0, "Files of another layout"},
        {"REG1.db", 200, "Files of another layout"},
        {"REG1.db", 157 * 182, "do not tell which"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.registerBytes));
        const bool registerFile = c.registerBytes != 0;
        if (registerFile) {
            ResetConversionState();
            Start("");
            folder_ = Folder("register" + std::to_string(++run));
            ASSERT_TRUE(Create("Store", folder_)) << Transcript();
            std::string error;
            const host::FilePath path = [&](FileNo file) { return PathOf(folder_, file); };
            ASSERT_TRUE(host::AddSampleStore(path, folder_, 20240315, error)) << error;
        }
        Make(12);
        ASSERT_FALSE(HasFatalFailure());
        if (registerFile)
            std::ofstream(folder_ + "/REG1.db", std::ios::binary | std::ios::trunc)
                << std::string(c.registerBytes, 'c');
        else
            WriteOldFile(folder_, FileNo::Products, 668, SampleRecords(12, FileNo::Products, 668));
        const auto before = Snapshot(12);
        FxTranscriptClear();
        EXPECT_EQ(Convert(), 27);
        EXPECT_TRUE(Saw(c.why)) << Transcript();
        EXPECT_TRUE(Saw(c.name)) << Transcript();
        EXPECT_FALSE(Saw("BPOSCUST.DB")) << Transcript();
        ExpectUnchanged(before);
        if (registerFile) {
            EXPECT_EQ(fs::file_size(folder_ + "/REG1.db"), c.registerBytes);
        }
    }
}

// A register detail file cut short (its last line 5 bytes short of whole)
// is damaged, not of another layout: the conversion is refused before
// anything is touched, in a box and in the one line a run without a screen
// ends with, the file named with what mends it.
TEST_F(ConversionTest, ARegisterFileCutShortIsNamedDamaged)
{
    AddOlderFiles(12);
    ASSERT_FALSE(HasFatalFailure());
    const std::string lines = folder_ + "/REG1.db";
    const auto size = fs::file_size(lines);
    fs::resize_file(lines, size - 5);
    const auto before = Snapshot(12);
    FxTranscriptClear();
    EXPECT_EQ(Convert(), 27);
    EXPECT_TRUE(Saw("is cut short")) << Transcript();
    EXPECT_TRUE(Saw("REG1.db")) << Transcript();
    EXPECT_FALSE(Saw("another layout")) << Transcript();
    char line[1024] = {};
    ASSERT_EQ(BWPS1ConversionRefusal(line, sizeof line), 1);
    EXPECT_NE(std::string(line).find("REG1.db is damaged: its last line is cut short"),
              std::string::npos)
        << line;
    EXPECT_NE(std::string(line).find("command 112"), std::string::npos) << line;
    ExpectUnchanged(before);
    EXPECT_EQ(fs::file_size(lines), size - 5);
}

// A register detail file of a code 12 data set whose size is a whole number
// of this release's 182-byte lines only is taken as such: the conversion
// goes on and leaves it as it is.
TEST_F(ConversionTest, ARegisterFileOfCurrentLinesIsLeftAsItIs)
{
    std::string error;
    const host::FilePath path = [&](FileNo file) { return PathOf(folder_, file); };
    ASSERT_TRUE(host::AddSampleStore(path, folder_, 20240315, error)) << error;
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const std::string lines = std::string(2 * sizeof(TagSalesDetail), 'c');
    std::ofstream(folder_ + "/REG1.db", std::ios::binary | std::ios::trunc) << lines;
    FxTranscriptClear();
    EXPECT_EQ(Convert(), 0) << Transcript();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    std::ifstream in(folder_ + "/REG1.db", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), lines);
}

// A file that is not a record-manager file is reported (status 30) and the
// folder is left as it was.
TEST_F(ConversionTest, AFileThatIsNotADataFileIsReportedAndNothingChanges)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const std::string tenders = PathOf(folder_, FileNo::Tenders);
    fs::remove(tenders);
    std::ofstream(tenders) << "not a data file";
    const auto before = Snapshot(12);
    EXPECT_EQ(Convert(), B_NOT_A_RECORD_FILE);
    ExpectUnchanged(before);
}

// A file that may not be written is reported (status 94) before anything
// is touched.
TEST_F(ConversionTest, AReadOnlyFileIsReportedAndNothingChanges)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const std::string tenders = PathOf(folder_, FileNo::Tenders);
    ASSERT_TRUE(bwpstest::GiveToUnprivileged(Folder("")));
    ::chmod(tenders.c_str(), 0444);
    const auto before = Snapshot(12);
    const int answer =
        bwpstest::RunUnprivileged([&] { return Convert() == B_PERMISSION_ERROR ? 0 : 1; });
    EXPECT_EQ(answer, 0);
    ::chmod(tenders.c_str(), 0644);
    ExpectUnchanged(before);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
}

// ---- the driver's checks ----

TEST_F(ConversionTest, FreeSpaceEqualToTheNeedPassesOneByteLessIsRefused)
{
    Make(13);
    ASSERT_FALSE(HasFatalFailure());
    int status = -1;
    ConvertCompanyDataStages(folder_.c_str(), 1, 1000, 5000, 999, &status);
    EXPECT_EQ(status, 27);
    ConvertCompanyDataStages(folder_.c_str(), 0, 1000, 5000, 4999, &status);
    EXPECT_EQ(status, 27);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 13);
    ConvertCompanyDataStages(folder_.c_str(), 1, 1000, 5000, 1000, &status);
    EXPECT_EQ(status, 0) << Transcript();
}

// While one station converts, another is kept out; when the run ends the
// lock file goes with it, and the next run takes the folder again.
TEST_F(ConversionTest, TheFolderLockKeepsASecondStationOutAndGoesWithTheRun)
{
    const std::string lockFile = folder_ + "/CVTSTATE.LCK";
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char c = 'n';
        {
            bwps::conversion::Lock held(folder_);
            if (held.Held())
                c = 'y';
            (void)!::write(toParent[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the first station's lock";
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_FALSE(bwps::conversion::Lock(folder_).Held());
    (void)!::write(toChild[1], &c, 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
    EXPECT_FALSE(fs::exists(lockFile));
    {
        bwps::conversion::Lock again(folder_);
        EXPECT_TRUE(again.Held());
        EXPECT_FALSE(bwps::conversion::Lock(folder_).Held());
    }
    EXPECT_FALSE(fs::exists(lockFile));
}

// A run killed just after it took the folder leaves its lock file; the next
// look at the folder takes the file away with the lock nobody holds.
TEST_F(ConversionTest, ALockLeftByAKilledRunGoesAtTheNextLook)
{
    const std::string lockFile = folder_ + "/CVTSTATE.LCK";
    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        bwps::conversion::Lock held(folder_);
        const char c = held.Held() ? 'y' : 'n';
        (void)!::write(toParent[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int fd : toParent)
        ::close(fd);
    ASSERT_TRUE(fs::exists(lockFile));
    DetectDataSetVersion(folder_.c_str());
    EXPECT_FALSE(fs::exists(lockFile));
}

// A run killed while it copies the weight units from the base folder
// leaves no part of the copy behind: the base file is a pipe here, so the
// copy waits in the middle until the run is killed.
TEST_F(ConversionTest, ARunKilledInTheMiddleOfACopyLeavesNoPartOfIt)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    const auto old = Snapshot(12);
    const std::string units = GetDataFileEntry(bwps::No(FileNo::Units))->Name;
    const std::string baseUnits = base() + "/" + units;
    fs::remove(baseUnits);
    ASSERT_EQ(::mkfifo(baseUnits.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(ConvertCompanyFolder(folder_.c_str(), 0, 0) == 0 ? 0 : 1);
    // the run has the pipe open once this open returns
    const int pipe = ::open(baseUnits.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::write(pipe, "part", 4), 4);
    const auto copyStarted = [&] {
        for (const auto& e : fs::directory_iterator(folder_))
            if (const std::string name = e.path().filename().string();
                name.starts_with(units) || (IsAside(name) && name.starts_with("." + units)))
                return true;
        return false;
    };
    for (int wait = 0; wait < 5000 && !copyStarted(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(copyStarted());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(pipe);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
    ExpectUnchanged(old);
}

TEST(VersionCodeText, NamesTheReleaseOfACode)
{
    const std::pair<int, const char*> rows[] = {{7, "5.0"},  {9, "7.0"},   {10, "8.0"},
                                                {11, "9.0"}, {12, "10.0"}, {15, "13.0"},
                                                {16, "N/A"}, {0, "N/A"}};
    for (const auto& [code, text] : rows) {
        char out[8] = {};
        EXPECT_STREQ(VersionCodeText(out, code), text) << code;
    }
}

// Every converter writes the catalogue's record length of its file.
TEST(StageConverters, EveryFileOfEveryStageHasAConverterToTheCatalogueLength)
{
    for (int code = 10; code <= 15; ++code)
        for (FileNo file : StageFiles(code)) {
            if (file == FileNo::General)
                continue;
            int oldLength = 0, newLength = 0;
            ASSERT_EQ(ConversionRecordLengths(code, bwps::No(file), &oldLength, &newLength), 1)
                << code << " " << bwps::No(file);
            EXPECT_EQ(newLength, GetDataFileRecordLength(bwps::No(file)))
                << code << " " << bwps::No(file);
            EXPECT_EQ(oldLength, OldLength(code, file)) << code << " " << bwps::No(file);
        }
}

// ---- killed at random moments ----

// Each run is killed after a random time; the next open of the folder
// finishes or undoes it: the folder is then wholly of code 12 (every file
// as before, its template, register detail file and serial numbers too)
// or wholly current. A folder found current is put back to its
// old copy for the next kill; the last run converts it.
TEST_F(ConversionTest, ARunKilledAtAnyMomentLeavesTheFolderWhollyOldOrWhollyNew)
{
    AddOlderFiles(12);
    ASSERT_FALSE(HasFatalFailure());
    const auto old = Snapshot(12);
    const std::string pristine = Folder("pristine");
    fs::copy(folder_, pristine);
    const auto run = [](const std::string& folder) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(ConvertCompanyFolder(folder.c_str(), 0, 0) == 0 ? 0 : 1);
        return pid;
    };
    // How long a whole run takes here.
    const auto started = std::chrono::steady_clock::now();
    {
        const std::string copy = Folder("timing");
        fs::copy(pristine, copy);
        int status = 0;
        waitpid(run(copy), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::mt19937 random(27);
    // The kills fall in the first half of a run; when one comes after the
    // run ended (a loaded machine runs it faster than the timing run), the
    // window narrows, so that kills keep landing inside the runs.
    long window = whole.count() / 2;
    int undone = 0, finished = 0;
    for (int kill = 0; kill < 15 || (undone < 2 && kill < 60); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t pid = run(folder_);
        std::uniform_int_distribution<long> later(0, window);
        std::this_thread::sleep_for(std::chrono::microseconds(later(random)));
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const int code = DetectDataSetVersion(folder_.c_str());
        if (code == 12) {
            ExpectUnchanged(old);
            ++undone;
            continue;
        }
        ASSERT_EQ(code, DATASET_CURRENT);
        for (FileNo file : StageFiles(12)) {
            if (file != FileNo::General) {
                EXPECT_EQ(RecordLengthOf(PathOf(folder_, file)),
                          GetDataFileRecordLength(bwps::No(file)));
            }
        }
        EXPECT_EQ(fs::file_size(folder_ + "/REG1.db"), 3 * sizeof(TagSalesDetail));
        std::ifstream converted(folder_ + "/CUSTOMER.IPT");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(converted)), {}).rfind("10:", 0), 0u);
        EXPECT_EQ(
            ReadRecords(PathOf(folder_, FileNo::SerialDetail), sizeof(TagSerialMovement)).size(),
            3u);
        EXPECT_FALSE(bwps::conversion::JournalExists(folder_));
        ++finished;
        window = std::max(window / 2, 1000L);
        fs::remove_all(folder_);
        fs::copy(pristine, folder_);
    }
    EXPECT_GE(undone, 2) << "the kills did not fall inside the runs";
    RecordProperty("undone", undone);
    RecordProperty("finished", finished);
    EXPECT_EQ(Convert(), 0) << Transcript();
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    EXPECT_FALSE(bwps::conversion::JournalExists(folder_));
    // what a killed run left aside is gone with the run that finished
    for (const auto& e : fs::directory_iterator(folder_))
        EXPECT_FALSE(IsAside(e.path().filename().string())) << e.path();
}

}  // namespace

namespace {

// ---- the screen ----

// An interfaced company's promotional prices go into its accounting
// company once the conversion has succeeded.
TEST_F(ConversionTest, TheLinkedAccountingCompanyGetsThePromotionalPrices)
{
    Make(14);
    ASSERT_FALSE(HasFatalFailure());
    // an accounting company of the current release, without promotions
    const std::string accounting = Folder("accounting");
    fs::create_directories(accounting);
    const std::string scratch = Folder("scratch");
    fs::create_directories(scratch);
    for (int id = 1; GetDataFileKind(id) >= 0; ++id) {
        const int kind = GetDataFileKind(id);
        const bool promotion =
            id == bwps::No(FileNo::PromotionHeader) || id == bwps::No(FileNo::PromotionProducts);
        if (kind != FOLDER_SHARED && kind != FOLDER_ACCOUNTING && !promotion)
            continue;
        const char* name = AccountingFileNameOfId(id);
        if (name == nullptr || *name == '\0')
            continue;
        char spec[16] = {};
        ASSERT_EQ(CreateSessionDataFile(id, 0, scratch.c_str(), nullptr, spec), 0) << id;
        for (const auto& e : fs::directory_iterator(scratch))
            fs::rename(e.path(), accounting + "/" + name);
    }
    // the company links to it
    {
        const std::string general = PathOf(folder_, FileNo::General);
        uint16_t h = 0;
        ASSERT_EQ(BtrOpenFile(&h, general.c_str(), 0, 0), 0);
        uint8_t key[256] = {};
        std::memcpy(key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        std::vector<uint8_t> record(4096, 0);
        ASSERT_EQ(BtrGet(B_GET_EQUAL, h, key, record.data(), 4096), 0);
        const int length = BtrCall218(h);
        const int16_t linked = 1;
        std::memcpy(record.data() + 51, &linked, 2);
        std::memset(record.data() + 108, 0, 144);
        std::memcpy(record.data() + 108, accounting.data(), accounting.size());
        ASSERT_EQ(BtrWrite(B_UPDATE, h, key, record.data(), length), 0);
        BtrCloseFile(h);
    }
    SetAccountingCompanyPath(accounting.c_str());
    FxTranscriptClear();
    ASSERT_EQ(Convert(), 0) << Transcript();
    ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    for (FileNo file : {FileNo::PromotionHeader, FileNo::PromotionProducts}) {
        SCOPED_TRACE(bwps::No(file));
        const int length = GetDataFileRecordLength(bwps::No(file));
        const auto own = ReadRecords(PathOf(folder_, file), length);
        const auto copied =
            ReadRecords(accounting + "/" + AccountingFileNameOfId(bwps::No(file)), length);
        EXPECT_EQ(copied, own);
        if (file == FileNo::PromotionHeader) {
            EXPECT_FALSE(own.empty());
        }
    }
}

// Converting from the "Open Company" list: the list holds the company list
// file open while the conversion runs, and the pass over every file after
// it leaves that file alone instead of stopping with "in use" (85).
TEST_F(ConversionTest, ConvertingWhileTheCompanyListIsOpenEndsWithoutAFileInUse)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    uint16_t list = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&list, GetBasePath(), 0, &created), 0);
    FxTranscriptClear();
    EXPECT_EQ(Convert(), 0);
    BtrCloseFile(list);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    EXPECT_FALSE(Saw("Error #  85")) << Transcript();
}

TEST_F(ConversionTest, TheScreenConvertsOnF10AndLeavesTheDataOnEsc)
{
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    Script("key Esc\n");
    EXPECT_EQ(ConvertCompanyData(folder_.c_str()), 27);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);

    FxTranscriptClear();
    Script("key Space\nkey Enter\nkey F10\n");
    EXPECT_EQ(ConvertCompanyData(folder_.c_str()), 0);
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    EXPECT_TRUE(Saw("window open 5,3-20,79 \" Convert Company Data \"")) << Transcript();
    EXPECT_TRUE(Saw("field 1 exit \"Keep old files\"")) << Transcript();
    // the progress names each file with its count of records
    EXPECT_TRUE(Saw("\"BPOSCUST.DB: 2 records converted\"")) << Transcript();
    // option 2 kept the old files
    EXPECT_TRUE(fs::exists(folder_ + "/BPOSCUST.V10"));
}

// Esc pressed while the files are converted stops the run before the next
// file: the files built so far go, the folder is wholly of its old release
// and the run says so; a later run converts it. Any other key is left for the screens
// that follow the conversion.
TEST_F(ConversionTest, EscBetweenFilesLeavesTheFolderWhollyOld)
{
    const std::vector<FileNo> list = StageFiles(12);
    const size_t files = list.size();
    ASSERT_GT(files, 2u);
    // the first n files of the stage have this many record counts on the
    // progress window (the settings file has none)
    auto counted = [&](size_t n) {
        return static_cast<size_t>(std::count_if(list.begin(),
                                                 list.begin() + static_cast<std::ptrdiff_t>(n),
                                                 [](FileNo f) { return f != FileNo::General; }));
    };
    auto waits = [](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += "wait\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string script;
        int status;
        int key;       // the key still there for what follows, 0 none
        size_t built;  // files built before the stop
    };
    const Case cases[] = {
        {"after the first file", "key F10\nkey Esc\n", 27, 0, 1},
        {"after the middle file", "key F10\n" + waits(files / 2 - 1) + "key Esc\n", 27, 0,
         files / 2},
        {"after the last file, before any is swapped", "key F10\n" + waits(files - 1) + "key Esc\n",
         27, 0, files},
        {"another key", "key F10\nkey Enter\n", 0, FX_KEY_ENTER, files},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (run++ > 0) {
            // each case starts from a company of this release
            ResetConversionState();
            folder_ = Folder("store" + std::to_string(run));
            ASSERT_TRUE(Create("Store", folder_)) << Transcript();
        }
        Make(12);
        ASSERT_FALSE(HasFatalFailure());
        const auto before = Snapshot(12);
        FxTranscriptClear();
        Script(c.script);
        EXPECT_EQ(ConvertCompanyData(folder_.c_str()), c.status) << Transcript();
        EXPECT_EQ(static_cast<size_t>(Count(" converted\"")), counted(c.built)) << Transcript();
        EXPECT_FALSE(bwps::conversion::JournalExists(folder_));
        EXPECT_EQ(FxGetKey(0), c.key);
        // the run says the data is as it was
        EXPECT_EQ(Saw("The conversion was stopped before any file was replaced."), c.status != 0)
            << Transcript();
        if (c.status != 0) {
            EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
            ExpectUnchanged(before);
            FxTranscriptClear();
            ASSERT_EQ(Convert(), 0) << Transcript();
        }
        EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    }
}

}  // namespace

namespace {

// ---- as a user runs it ----

// The host is asked to run the company heading over a company of each older code:
// the opening shows the conversion screen, F10 converts it with its
// progress, and the company opens.
class HostConversionTest : public ConversionTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostConversionTest, TheHostConvertsTheCompanyThenRunsTheCommand)
{
    const int code = GetParam();
    Make(code);
    ASSERT_FALSE(HasFatalFailure());
    std::ofstream(folder_ + "/CUSTOMER.IPT", std::ios::trunc) << "19:1,2,3,5.";
    BWPSStopSession();
    const std::string untouched = Folder("untouched");
    fs::copy(folder_, untouched);
    const std::string program = Folder("host");
    bwpstest::InstallProgramFolder(program);
    const std::string script = Folder("convert.txt");
    std::ofstream(script) << "key F10\n";
    const auto run = bwpstest::RunBwpos(program, {"--company", folder_, "--user", "CLERK",
                                                  "--password", "x", "--script", script, "103"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("run begin RSFileConvert"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("BPOSCUST.DB: 2 records converted"), std::string::npos) << run.out;
    EXPECT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);
    // the template too, renumbered for the release of the data (code 10's
    // kept their file types)
    std::ifstream converted(folder_ + "/CUSTOMER.IPT");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(converted)), {}),
              std::string(code == 10 ? "19:0,0,0,0." : "10:1,53,54,56.") +
                  "\r\n;converted for data-version 16\r\n");

    // Without the key the screen is left: nothing is converted and the
    // company does not open.
    const auto left = bwpstest::RunBwpos(
        program, {"--company", untouched, "--user", "CLERK", "--password", "x", "103"});
    EXPECT_NE(left.status, 0) << left.out;
    EXPECT_NE(left.out.find("run end RSFileConvert Esc"), std::string::npos) << left.out;
    EXPECT_EQ(DetectDataSetVersion(untouched.c_str()), code);
}

INSTANTIATE_TEST_SUITE_P(EveryOlderCode, HostConversionTest,
                         ::testing::Values(10, 11, 12, 13, 14, 15));

// The demo's day end over a company converted from an older release: the
// store's files (empty in the old release) take the sample store, its sales
// are posted by the posting command and the books printed, and they are the
// books the demo makes in a company created by this release.
TEST_F(ConversionTest, TheDemosBooksOverAConvertedCompanyAreThoseOfANewCompany)
{
    // The company as this release creates it, written again in the layouts
    // of code 12: each record cut to the older length.
    std::map<FileNo, std::vector<std::vector<uint8_t>>> created;
    for (FileNo file : StageFiles(12))
        if (file != FileNo::General)
            created[file] =
                ReadRecords(PathOf(folder_, file), RecordLengthOf(PathOf(folder_, file)));
    Make(12);
    ASSERT_FALSE(HasFatalFailure());
    for (auto& [file, records] : created) {
        for (auto& r : records)
            r.resize(static_cast<size_t>(OldLength(12, file)));
        WriteOldFile(folder_, file, OldLength(12, file), records);
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), 12);
    BWPSStopSession();
    const std::string program = Folder("host");
    bwpstest::InstallProgramFolder(program);
    const std::string script = Folder("convert.txt");
    std::ofstream(script) << "key F10\n";
    const auto converted = bwpstest::RunBwpos(
        program,
        {"--company", folder_, "--user", "CLERK", "--password", "x", "--script", script, "103"});
    ASSERT_EQ(converted.status, 0) << converted.out;
    ASSERT_EQ(DetectDataSetVersion(folder_.c_str()), DATASET_CURRENT);

    const std::string fresh = Folder("fresh");
    const auto made = bwpstest::RunBwpos(program, {"demo", fresh});
    ASSERT_EQ(made.status, 0) << made.out;
    const auto demo = bwpstest::RunBwpos(program, {"demo", folder_});
    EXPECT_EQ(demo.status, 0) << demo.out;
    EXPECT_NE(demo.out.find("Using the demo company already in"), std::string::npos) << demo.out;
    // The books: from the trial balance to the end of the open invoices.
    auto books = [](const std::string& out) {
        const size_t from = out.find("Trial balance:");
        const size_t to = out.find("Trial Balance printed to");
        return from == std::string::npos || to == std::string::npos ? std::string()
                                                                    : out.substr(from, to - from);
    };
    const std::string expected = books(made.out);
    ASSERT_NE(expected.find("(balanced)"), std::string::npos) << made.out;
    EXPECT_EQ(books(demo.out), expected) << demo.out;
    EXPECT_NE(demo.out.find("Sales: 6 posted, 0 waiting to be posted."), std::string::npos)
        << demo.out;
    for (const char* pdf : {"TRIALBAL.pdf", "OPENINV.pdf"})
        EXPECT_GT(fs::file_size(folder_ + "/prints/" + pdf), 0u) << pdf;
}

}  // namespace
