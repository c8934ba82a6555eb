// Loaded into the program the posting bench runs (LD_PRELOAD): counts its
// round trips to the server as the bench counts its own (a statement run
// and waited for, a pipeline's sync, or a COPY's end) and, as the program ends, adds the
// count as a line to the file named by BENCH_PQ_TRIPS.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long> gTrips = 0;

template <class Fn>
Fn Real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

struct Report {
    ~Report()
    {
        const char* file = std::getenv("BENCH_PQ_TRIPS");
        if (file == nullptr)
            return;
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%ld\n", gTrips.load());
            std::fclose(out);
        }
    }
} gReport;

}  // namespace

extern "C" {

PGresult* PQexec(PGconn* conn, const char* query)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*)>("PQexec");
    ++gTrips;
    return real(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths,
                       const int* paramFormats, int resultFormat)
{
    static const auto real =
        Real<PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                           const int*, int)>("PQexecParams");
    ++gTrips;
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat);
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes)
{
    static const auto real =
        Real<PGresult* (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQprepare");
    ++gTrips;
    return real(conn, stmtName, query, nParams, paramTypes);
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat)
{
    static const auto real = Real<PGresult* (*)(PGconn*, const char*, int, const char* const*,
                                                const int*, const int*, int)>("PQexecPrepared");
    ++gTrips;
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

// The end of a COPY: its result is waited for.
int PQputCopyEnd(PGconn* conn, const char* errormsg)
{
    static const auto real = Real<int (*)(PGconn*, const char*)>("PQputCopyEnd");
    ++gTrips;
    return real(conn, errormsg);
}

int PQpipelineSync(PGconn* conn)
{
    static const auto real = Real<int (*)(PGconn*)>("PQpipelineSync");
    ++gTrips;
    return real(conn);
}

}  // extern "C"
