// What the product and service editors share: their user-defined values
// and the right and availability checks of their keys.
#ifndef BWPS_ITEMS_ITEM_EDITORS_H
#define BWPS_ITEMS_ITEM_EDITORS_H

#include <cstdio>
#include <cstring>

#include "bwps/editor_frame.h"
#include "bwps/files.h"
#include "bwps/session.h"
#include "bwps/udf.h"
#include "bwps/users.h"
#include "fx.h"

namespace bwps::items {

// Whether the signed-in user holds a right (no message).
inline bool HasRight(int right)
{
    char user[BWPS_USER_ID_SIZE + 1] = {};
    std::memcpy(user, GetSessionPaths()->UserId, BWPS_USER_ID_SIZE);
    return CheckUserAccess(right, 0, user, 0) != 0;
}

// The "not available" answer of a key whose screen this build lacks.
inline int NotAvailable(const char* screen)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s is not available in this build.", screen);
    FxMessageBox(nullptr, text, nullptr, 0x40, 0);
    return FX_STAY;
}

// The user-defined values of a product or a service: their record under
// the item's code (the first field of either record) kept beside the item
// by the editor frame.
class ItemUdfCompanion : public EditorCompanion {
public:
    explicit ItemUdfCompanion(FileNo master) : data_(No(master)) {}
    bool Open() override { return data_.Open(); }
    void Close() override { data_.Close(); }
    void Start(const void* record, bool existing) override
    {
        const char* code = static_cast<const char*>(record);
        if (!existing || !data_.Find(code))
            data_.InitStruct(code);
    }
    bool Save(const void* record) override
    {
        Recode(record);
        return data_.Save();
    }
    bool Delete(const void* record) override
    {
        Recode(record);
        return data_.Delete();
    }
    CBwUDFDPS& Data() { return data_; }

private:
    // The record may have been started before its code was typed.
    void Recode(const void* record)
    {
        const TagUDFDataPS values = data_.Record();
        data_.InitStruct(static_cast<const char*>(record));
        TagUDFDataPS& r = data_.Record();
        std::memcpy(reinterpret_cast<char*>(&r) + data_.GetCodeSize(),
                    reinterpret_cast<const char*>(&values) + data_.GetCodeSize(),
                    sizeof r - data_.GetCodeSize());
    }
    CBwUDFDPS data_;
};

}  // namespace bwps::items

#endif
