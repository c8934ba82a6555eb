#include "tests/extensions/company/layout_fixture.h"

#include "bwps/stations.h"
#include "fx.h"

namespace companytest {

void LayoutTest::SetUp()
{
    CompanyTest::SetUp();
    company_ = Folder("store");
    Start("");
    ASSERT_TRUE(Create("Store", company_));
    // the station's files, as signing in makes them: without them the
    // cash register and receipt printer screens do not start
    ASSERT_EQ(CreateStationFiles(), 1);
    ASSERT_EQ(RSASKSTATIONID(), 0);
}

void LayoutTest::ExpectFits(const std::string& screen, const std::function<void()>& open,
                            const std::string& script)
{
    SCOPED_TRACE(screen);
    FxTranscriptClear();
    Script(script);
    open();
    EXPECT_TRUE(Saw("run begin " + screen)) << Transcript();
    EXPECT_FALSE(Saw("layout problem")) << Transcript();
}

}  // namespace companytest
