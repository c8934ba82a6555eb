/* backup_library.h: the entries of the backup library (libDuVoDod.so) and
 * the callback through which it asks its caller.
 *
 * A backup writes one archive into the target folder: "POS-" or "ACCT-",
 * the date and time, ".tgz" (a gzip-compressed tar holding "BACKUP.INF"
 * first, then the data folder's files by their paths inside it). The
 * archive is written under a hidden temporary name beside its final one
 * and renamed when complete, so a target folder never holds half a backup
 * under a backup's name.
 *
 * A restore takes the newest archive of the kind in the source folder that
 * holds the company of the target (its name and its folder, as the
 * callback names them), else the newest archive of the kind, reads it
 * through once (every name relative, no "..", files and folders
 * only, the kind matching), extracts it into a temporary folder beside the
 * target folder and only then puts that folder in place of the target in
 * one exchange of names. Killed or failed at any moment before the
 * exchange, the target is as it was; after it, the target is the whole
 * restored folder.
 *
 * Each archive says which company it holds: the callback names it as the
 * backup starts (BACKUP_EVENT_COMPANY), and a restore, once the archive is
 * read through, tells the callback the company the archive names (none for
 * an archive without that record) before anything is put in place.
 *
 * Every name is UTF-8: the folders given, the names of the files in the
 * archive, the company's name and folder in its description and every
 * text told to the callback. A file whose name on disk is not UTF-8 (an
 * earlier build named it in Windows-1252) is archived under that name
 * read as Windows-1252, and so restored under its UTF-8 name.
 *
 * The base folder (the files every company and station shares) is never
 * backed up or restored, and neither folder of a run may be it.
 */
#ifndef BACKUP_LIBRARY_H
#define BACKUP_LIBRARY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BACKUP_API __attribute__((visibility("default")))

/* Data kinds (the first word of the callback block). */
enum {
    BACKUP_KIND_ACCOUNTING = 1,
    BACKUP_KIND_POINT_OF_SALE = 2
};

/* Callback events. */
enum {
    BACKUP_EVENT_INSERT_DISK = 1, /* data: BackupDiskData */
    BACKUP_EVENT_MESSAGE = 2,     /* data: BackupMessageData */
    BACKUP_EVENT_PROGRESS = 3,    /* data: BackupProgressData */
    BACKUP_EVENT_FINISHED = 5,    /* data: BackupFlagData, flag 1 when the run completed */
    BACKUP_EVENT_NO_DISK = 6,     /* data: the folder (drive) text */
    /* data: BackupCompanyData. Backup (parameter 1): the caller fills in the
     * company of the source folder (the folder comes filled with the source
     * folder). Restore, before an archive is chosen (parameter 3): the
     * caller fills in the company the restore is for (the folder comes
     * filled with the target folder); the newest archive that names both
     * its name and its folder is taken, and only when none does the newest
     * of the kind. Restore, once the archive is read through (parameter 2):
     * the company the archive holds, both fields empty when it names none;
     * BACKUP_ANSWER_STOP restores nothing. */
    BACKUP_EVENT_COMPANY = 11
};

/* Parameters of BACKUP_EVENT_COMPANY. */
enum {
    BACKUP_COMPANY_OF_SOURCE = 1,
    BACKUP_COMPANY_OF_ARCHIVE = 2,
    BACKUP_COMPANY_OF_TARGET = 3
};

/* Answers of the callback. */
enum {
    BACKUP_ANSWER_GO_ON = 2,
    BACKUP_ANSWER_RETRY = 3,
    BACKUP_ANSWER_STOP = 4
};

/* Kinds of a library message. */
enum {
    BACKUP_MESSAGE_ERROR = 1,
    BACKUP_MESSAGE_NOTICE = 2,
    BACKUP_MESSAGE_ASK = 3
};

/* Progress phases. */
enum {
    BACKUP_PHASE_TOTAL = 2,
    BACKUP_PHASE_STEP = 3,
    /* Inside a large file, after each BACKUP_FILE_STEP_BYTES of it written
     * (into the archive by a backup, into the folder restored by a
     * restore): value1 the file's number (from 1), value2 the per cent of
     * it written, text its name. BACKUP_ANSWER_STOP stops the run: a
     * backup leaves no archive, a restore leaves the target as it was. */
    BACKUP_PHASE_WITHIN_FILE = 4,
    /* A file read through for its size and checksum: a backup's reading of
     * each file before it is archived, a restore's check of each file of the
     * archive before anything is put in place. Told as each file's reading
     * starts (per cent 0) and after each BACKUP_FILE_STEP_BYTES of a large
     * one: value1 the file's number (from 1), value2 the per cent of it
     * read, text its name. A BACKUP_PHASE_TOTAL with the count of files
     * comes first. BACKUP_ANSWER_STOP stops the run with nothing written. */
    BACKUP_PHASE_CHECK = 5
};

enum {
    BACKUP_FILE_STEP_BYTES = 4 << 20
};

/* Results of the entries (callers may ignore them). */
enum {
    BACKUP_DONE = 0,
    BACKUP_STOPPED = 1,
    BACKUP_FAILED = 2
};

typedef int (*BackupPromptFn)(int kind, int event, int parameter, void* data);

/* The callback block: the data kind, then the callback. */
typedef struct BackupCallbackBlock {
    int32_t kind;
    int32_t reserved;
    BackupPromptFn prompt;
} BackupCallbackBlock;

#pragma pack(push, 1)
typedef struct BackupDiskData {
    int32_t disk; /* 0 */
} BackupDiskData;

typedef struct BackupMessageData {
    uint8_t head[8];       /* 0 */
    int32_t kind;          /* 8: BACKUP_MESSAGE_* */
    uint8_t unused12[260]; /* 12 */
    char text[256];        /* 272 */
} BackupMessageData;

typedef struct BackupProgressData {
    int32_t phase;  /* 0: BACKUP_PHASE_* */
    int32_t value1; /* 4: the total (phase 2) or the files done */
    int32_t value2; /* 8 */
    int32_t which;  /* 12: 2 the word at 4 holds the value, 4 the word at 8 */
    char text[256]; /* 16 */
} BackupProgressData;

typedef struct BackupFlagData {
    int32_t unused; /* 0 */
    int32_t flag;   /* 4 */
} BackupFlagData;

typedef struct BackupCompanyData {
    char name[64];    /* 0: the company's name, NUL-ended */
    char folder[260]; /* 64: its folder, NUL-ended */
} BackupCompanyData;

typedef struct BackupKeyData {
    uint8_t head[11]; /* 0 */
    uint16_t key;     /* 11 */
} BackupKeyData;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(BackupMessageData, kind) == 8, "message kind");
static_assert(offsetof(BackupMessageData, text) == 272, "message text");
static_assert(offsetof(BackupProgressData, value1) == 4, "progress value");
static_assert(offsetof(BackupProgressData, value2) == 8, "progress value");
static_assert(offsetof(BackupProgressData, which) == 12, "progress word");
static_assert(offsetof(BackupProgressData, text) == 16, "progress text");
static_assert(offsetof(BackupFlagData, flag) == 4, "flag");
static_assert(offsetof(BackupKeyData, key) == 11, "key word");
static_assert(offsetof(BackupCompanyData, folder) == 64, "company folder");
#endif

BACKUP_API int BWFXBackupAccounting(const char* source, const char* target,
                                    BackupCallbackBlock* callback);
BACKUP_API int BWFXRestoreAccounting(const char* source, const char* target, int unused,
                                     BackupCallbackBlock* callback);
BACKUP_API int BWFXBackupPointOfSale(const char* source, const char* base, const char* target,
                                     BackupCallbackBlock* callback);
BACKUP_API int BWFXRestorePointOfSale(const char* source, const char* target, const char* base,
                                      int unused, BackupCallbackBlock* callback);
/* The company of the archive a restore into target would take from source
 * (chosen as BWFXRestorePointOfSale chooses it, the callback asked for the
 * target's company), from its description alone, so that the caller weighs
 * it before it asks anything else: 1 and company filled (both fields empty
 * when the archive names none), 0 when source holds no archive of the kind
 * or it cannot be read (the restore then says why). */
BACKUP_API int BWFXArchiveCompanyPointOfSale(const char* source, const char* target,
                                             BackupCallbackBlock* callback,
                                             BackupCompanyData* company);

/* The entry types, for callers that look them up by name. */
typedef int (*BackupAccountingFn)(const char*, const char*, BackupCallbackBlock*);
typedef int (*RestoreAccountingFn)(const char*, const char*, int, BackupCallbackBlock*);
typedef int (*BackupPointOfSaleFn)(const char*, const char*, const char*, BackupCallbackBlock*);
typedef int (*RestorePointOfSaleFn)(const char*, const char*, const char*, int,
                                    BackupCallbackBlock*);
typedef int (*ArchiveCompanyFn)(const char*, const char*, BackupCallbackBlock*, BackupCompanyData*);

/* The library's file name. */
#define BACKUP_LIBRARY_NAME "libDuVoDod.so"

#ifdef __cplusplus
}
#endif

#endif
