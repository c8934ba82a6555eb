// The user-defined values of a product or a service: their record under
// the item's code (the first field of either record) kept beside the item
// by the editor frame.
#ifndef BWPS_ITEMS_ITEM_UDF_COMPANION_H
#define BWPS_ITEMS_ITEM_UDF_COMPANION_H

#include <cstring>

#include "bwps/editor_frame.h"
#include "bwps/files.h"
#include "bwps/udf.h"

namespace bwps::items {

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
