// The throwaway PostgreSQL server of a test run (RECMAN_TEST_SERVER, set by
// CTest when it has started one): its URI, one statement's first value, and
// the dropping of a schema a test made there.
#ifndef BWPS_TESTS_SUPPORT_TEST_SERVER_H
#define BWPS_TESTS_SUPPORT_TEST_SERVER_H

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

namespace bwpstest {

// The server's URI; empty when the run has no server.
inline std::string ServerUri()
{
    const char* uri = std::getenv("RECMAN_TEST_SERVER");
    return uri != nullptr ? uri : "";
}

// Runs a statement on the server: the first value of its first row, if any.
inline std::string ServerValue(const std::string& sql)
{
    PGconn* c = PQconnectdb(ServerUri().c_str());
    std::string value;
    if (PQstatus(c) == CONNECTION_OK) {
        PQclear(PQexec(c, "SET client_min_messages = warning"));
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            value = PQgetvalue(r, 0, 0);
        PQclear(r);
    }
    PQfinish(c);
    return value;
}

inline void DropSchema(const std::string& schema)
{
    ServerValue("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
}

}  // namespace bwpstest

#endif
