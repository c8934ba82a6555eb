// The verification sweep of the posting run (command 206 with the option
// that checks every sale first) over the posting fixture's company: what
// it counts and what it opens.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/fixed_text.h"
#include "bwps/records/general.h"
#include "bwps/records/options.h"
#include "bwps/screens.h"
#include "bwps/settings.h"
#include "fx.h"
#include "tests/posting/fixture.h"
#include "tests/support/library.h"

using namespace postingtest;

namespace {

class SweepTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        FxUseScriptDriver();
        TagSysInterface record{};
        std::memcpy(record.Key, GENERAL_KEY_SYSINTERFACE, GENERAL_KEY_SIZE);
        InterfaceRecordDefaults(nullptr, &record);
        record.OnlineLedger = 'N';
        record.VerifyBeforeCopy = 'Y';
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::General)), &record, 15,
                                      &record, sizeof record),
                  0);
        LoadSysInterfaceRecord();
        TagTermsRecord terms{};
        bwps::text::Put(terms.Code, "NET30");
        terms.Mode = 'N';
        terms.DueDay = 30;
        ASSERT_EQ(bwpstest::PutRecord(FilePath(bwps::No(bwps::FileNo::Terms)), &terms, 6, &terms,
                                      sizeof terms),
                  0);
    }

    // `count` sales from invoice number `first` that name every kind of
    // code the sweep looks up: a customer with terms, a tax code, two
    // tenders, a product, a service and a billing code; every third one
    // keeps its lines in register 1's detail file.
    void PutDay(int first, int count)
    {
        std::ofstream reg(DataPath("REG1.db"), std::ios::binary | std::ios::app);
        for (int i = first; i < first + count; ++i) {
            char invoice[16];
            std::snprintf(invoice, sizeof invoice, "%010d", i);
            TagSalesHdr h = Sale(invoice, 1, 63.0);
            h.FirstLineOffset = -1;
            bwps::text::Put(h.CustomerNo, "C100");
            bwps::text::Put(h.TermsCode, "NET30");
            bwps::text::Put(h.TaxCode, "ST");
            h.Subtotal = 60.0;
            h.TaxAmount = 3.0;
            bwps::text::Put(h.Tender1, "CASH");
            bwps::text::Put(h.Tender2, "CHECK");
            h.TenderAmount1 = 40.0;
            h.TenderAmount2 = 23.0;
            h.Tendered = 63.0;
            const std::vector<SaleLine> lines = {{'P', "WIDGET", "", 1.0, 20.0},
                                                 {'S', "INSTALL", "", 1.0, 30.0},
                                                 {'C', "FRT", "", 1.0, 10.0}};
            if (i % 3 != 0) {
                PutSale(h, lines);
                continue;
            }
            h.RegisterNumber = 1;
            h.FirstLineOffset = static_cast<int32_t>(reg.tellp());
            PutSale(h, {});
            int16_t n = 1;
            for (const SaleLine& l : lines) {
                TagSalesDetail d{};
                std::memcpy(d.InvoiceNo, h.InvoiceNo, sizeof d.InvoiceNo);
                d.LineNo = n++;
                d.Kind = l.kind;
                bwps::text::Put(d.ItemCode, l.item);
                d.Quantity = l.quantity;
                d.LineAmount = d.Extended = l.extended;
                reg.write(reinterpret_cast<const char*>(&d), sizeof d);
            }
        }
    }

    std::string Run()
    {
        FxTranscriptClear();
        EXPECT_EQ(FxScriptLoad("type 01/05/26\nkey F10\nanswer Continue\n"), 0);
        EXPECT_EQ(ShowPosPostScreen(), 1) << FxTranscript();
        return FxTranscript();
    }

    // How often each file of the company folder was opened while `work`
    // ran (an open and its close are told apart, so that two opens of one
    // file are never taken for one).
    std::map<std::string, int> Opens(const std::function<void()>& work)
    {
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watcher, 0);
        EXPECT_GE(inotify_add_watch(watcher, data_.c_str(), IN_OPEN | IN_CLOSE), 0);
        work();
        std::map<std::string, int> opens;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = read(watcher, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                EXPECT_FALSE(event->mask & IN_Q_OVERFLOW) << "events were lost";
                if ((event->mask & IN_OPEN) && event->len > 0)
                    ++opens[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watcher);
        return opens;
    }
};

// Checking four times as many sales opens no file more often: the sweep
// (and the run around it) keeps its files open and reads each code once.
TEST_F(SweepTest, TheSweepOpensEachFileOncePerRunWhateverTheNumberOfSales)
{
    PutDay(20001, 3);
    std::string transcript;
    const std::map<std::string, int> few = Opens([&] { transcript = Run(); });
    ASSERT_NE(transcript.find("Sales posted: 3 of 3"), std::string::npos) << transcript;
    PutDay(20004, 12);
    const std::map<std::string, int> many = Opens([&] { transcript = Run(); });
    ASSERT_NE(transcript.find("Sales posted: 12 of 12"), std::string::npos) << transcript;

    for (bwps::FileNo file :
         {bwps::FileNo::Tenders, bwps::FileNo::Accounts, bwps::FileNo::Customers,
          bwps::FileNo::TaxTable, bwps::FileNo::Terms, bwps::FileNo::SalesDetail,
          bwps::FileNo::Products, bwps::FileNo::Services, bwps::FileNo::BillingCodes}) {
        const std::string name = GetDataFileName(bwps::No(file));
        EXPECT_GT(few.count(name), 0u) << name << " is read by the sweep";
    }
    EXPECT_GT(few.count("REG1.db"), 0u);
    for (const auto& [name, count] : many) {
        if (name[0] == '.')
            continue;  // the record manager's commit markers, one a commit
        const auto it = few.find(name);
        EXPECT_EQ(count, it == few.end() ? 0 : it->second) << name;
    }
}

// The sweep counts the sales it checks against the number it will check.
TEST_F(SweepTest, TheSweepShowsTheSaleAtHandAndItsCountOfTheTotal)
{
    PutDay(20001, 3);
    const std::string transcript = Run();
    EXPECT_NE(transcript.find("progress open RSVerifyingPosted 3"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("status RSVerifyingPosted line 1 \"Sale 0000020001: 1 of 3\""),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("status RSVerifyingPosted line 1 \"Sale 0000020003: 3 of 3\""),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("Sales posted: 3 of 3"), std::string::npos) << transcript;
}

}  // namespace
