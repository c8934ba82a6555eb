// What the product and service editor tests share: the item file (records
// of Record, the code first), the assembly line that makes an item a
// component, and the editor run from a script that it uses up.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"

namespace bwps::test {

template <class Record, FileNo kFile>
class ItemEditorTest : public EditorTest {
protected:
#pragma pack(push, 1)
    struct AssemblyLine {
        char Code[15];
        uint16_t Line;
        char Component[15];
        double Quantity;
    };
#pragma pack(pop)
    static_assert(sizeof(AssemblyLine) == 40);

    // The editor's entry, run by Edit.
    virtual int OpenEditor() = 0;

    void PutItem(const Record& r)
    {
        ASSERT_EQ(bwpstest::PutRecord(Path(kFile), r.Code, sizeof r.Code, &r, sizeof r), 0);
    }
    std::vector<Record> Stored()
    {
        return ReadAll<Record>(Path(kFile));
    }
    // Makes `component` a component of `assembly`.
    void PutComponent(const char* assembly, const char* component)
    {
        AssemblyLine line{};
        std::strncpy(line.Code, assembly, 14);
        std::strncpy(line.Component, component, 14);
        line.Quantity = 1;
        ASSERT_EQ(bwpstest::PutRecord(Path(FileNo::Assemblies), line.Code, 17, &line, sizeof line),
                  0);
    }
    std::string Edit(const std::string& script, int* result = nullptr)
    {
        const std::string t = Run([this] { return OpenEditor(); }, script, result);
        EXPECT_EQ(FxScriptRemaining(), 0) << t;
        return t;
    }
    // After a delete or an inactive mark: the message shown (null: none
    // looked for), and the only item gone or kept with its status.
    void ExpectAfterDelete(const std::string& t, const char* message, bool deleted, char status)
    {
        if (message != nullptr) {
            EXPECT_TRUE(Has(t, message)) << t;
        }
        const auto stored = Stored();
        EXPECT_EQ(stored.empty(), deleted) << t;
        if (!stored.empty()) {
            EXPECT_EQ(stored[0].Status, status) << t;
        }
    }
};

}  // namespace bwps::test
