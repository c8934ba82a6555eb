/* bwps/audit.h: the audit log. A record editor replaces each insert,
 * update or delete of a master record by one ADbModify call, which writes
 * the record and logs the change with the acting user. */
#ifndef BWPS_AUDIT_H
#define BWPS_AUDIT_H

#include <stdint.h>

#include "bwps/export.h"
#include "bwps/records/audit.h"
#include "bwps/table.h"

typedef int ENTITY_TYPE;

class BWPS_EXPORT AuditLog {
public:
    AuditLog();
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    void SetUser(const char* userId);
    void SetBrmProdtId(int productOffset, unsigned char accountingCounter);
    /* The status of the data write. A failed log write after a good data
     * write is reported on its own and kept in LastLogStatus. */
    int ADbModify(ENTITY_TYPE type, const char* keyText, int16_t operation, uint16_t handle,
                  void* key, void* data, int16_t length, int16_t changeType);
    /* The same on a table of the file written. */
    int ADbModify(ENTITY_TYPE type, const char* keyText, int16_t operation, bwps::Table& file,
                  void* key, void* data, int16_t length, int16_t changeType);
    int RegMasterTableLog(ENTITY_TYPE type, int changeType, const char* keyText);
    int RegTransactionLog(ENTITY_TYPE type, int changeType, const char* keyText);
    static void GetEntityStringNames(ENTITY_TYPE type, char* entityName, char* title);
    static void GetChangeType(int16_t changeType, char* text);
    int LastLogStatus() const { return lastLogStatus_; }

private:
    void InitAuditLog();
    void FinalizeAuditLog();
    bool ReadAuditLogLastNumbers(bwps::Table& general, int update, char* numberText);
    uint32_t GetLastLogKey();
    int RegAuditLog();
    int Register(int kind, ENTITY_TYPE type, int changeType, const char* keyText);

    bwps::Table audit_;
    bwps::Table general_;
    char userId_[15];
    int32_t logKind_;
    TagAuditRecord record_;
    int32_t productOffset_;
    uint8_t accountingCounter_;
    int lastLogStatus_;
    int counterStatus_;
};

#endif
