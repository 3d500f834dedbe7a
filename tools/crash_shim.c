// LD_PRELOAD shim for tools/crash-test: ends the program, as a kill would, right before its Nth
// write or its Nth sync of a file in one folder, and keeps a trace of what the save store and
// the analytics outbox were asked to write and what of it they committed.
//
//   CRASH_DIR=<folder>       only files under it count (the data folder)
//   CRASH_KILL_WRITE=<N>     _exit(86) instead of the Nth write (write, pwrite, writev, ...)
//   CRASH_KILL_SYNC=<N>      _exit(86) instead of the Nth fsync or fdatasync
//   CRASH_TRACE=<file>       appends one line per store or outbox write:
//                              P|C <TAB> store <TAB> <key> <TAB> int|text <TAB> <value>
//                              P|C <TAB> store-clear
//                              P|C <TAB> outbox <TAB> <sdk> <TAB> <call> <TAB> <args>
//                              P|C <TAB> pair <TAB> <key> <TAB> int|text <TAB> <value>
//                                (a store write the outbox keeps for the store)
//                            P when the statement starts, C when its transaction has committed;
//                            tabs, newlines and backslashes in fields are escaped as \t \n \\.
//   CRASH_COUNTS=<file>      at a normal exit, writes "writes <n> syncs <m>"
//
// The trace and the counts go out through the real write, so they count for nothing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kKilledExit = 86, kMaxStatements = 64, kMaxPending = 256 };

static char g_dir[PATH_MAX];
static size_t g_dirLength;
static long g_killWrite, g_killSync;
static long g_writes, g_syncs;
static int g_trace = -1;
static const char* g_counts;

static ssize_t (*real_write)(int, const void*, size_t);

static void Init(void) __attribute__((constructor));
static void Init(void) {
    real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* dir = getenv("CRASH_DIR");
    if (dir && realpath(dir, g_dir)) g_dirLength = strlen(g_dir);
    const char* w = getenv("CRASH_KILL_WRITE");
    const char* s = getenv("CRASH_KILL_SYNC");
    g_killWrite = w ? atol(w) : 0;
    g_killSync = s ? atol(s) : 0;
    const char* trace = getenv("CRASH_TRACE");
    if (trace) g_trace = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    g_counts = getenv("CRASH_COUNTS");
}

static void Fini(void) __attribute__((destructor));
static void Fini(void) {
    if (!g_counts) return;
    int fd = open(g_counts, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[64];
    int n = snprintf(line, sizeof line, "writes %ld syncs %ld\n", g_writes, g_syncs);
    real_write(fd, line, (size_t)n);
    close(fd);
}

// Whether the descriptor names a file under CRASH_DIR.
static int Watched(int fd) {
    if (!g_dirLength) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    return strncmp(path, g_dir, g_dirLength) == 0 && (path[g_dirLength] == '/' || path[g_dirLength] == 0);
}

static void CountWrite(int fd) {
    if (!Watched(fd)) return;
    long n = __atomic_add_fetch(&g_writes, 1, __ATOMIC_SEQ_CST);
    if (g_killWrite && n == g_killWrite) _exit(kKilledExit);
}

static void CountSync(int fd) {
    if (!Watched(fd)) return;
    long n = __atomic_add_fetch(&g_syncs, 1, __ATOMIC_SEQ_CST);
    if (g_killSync && n == g_killSync) _exit(kKilledExit);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t count) {
    CountWrite(fd);
    return real_write(fd, buf, count);
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    CountWrite(fd);
    return REAL(pwrite)(fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    CountWrite(fd);
    return REAL(pwrite64)(fd, buf, count, offset);
}
ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    CountWrite(fd);
    return REAL(writev)(fd, iov, iovcnt);
}
ssize_t pwritev(int fd, const struct iovec* iov, int iovcnt, off_t offset) {
    CountWrite(fd);
    return REAL(pwritev)(fd, iov, iovcnt, offset);
}
int fsync(int fd) {
    CountSync(fd);
    return REAL(fsync)(fd);
}
int fdatasync(int fd) {
    CountSync(fd);
    return REAL(fdatasync)(fd);
}

// ---- the trace of store and outbox writes ----

// The values bound to one prepared statement (the store's and the outbox's take four at most).
typedef struct {
    sqlite3_stmt* stmt;
    char* text[5];
    long long number[5];
    int isText[5];
} Bindings;

static Bindings g_statements[kMaxStatements];
// The trace's tables are shared by every thread that uses SQLite.
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

static Bindings* BindingsOf(sqlite3_stmt* stmt) {
    Bindings* free = NULL;
    for (int i = 0; i < kMaxStatements; ++i) {
        if (g_statements[i].stmt == stmt) return &g_statements[i];
        if (!g_statements[i].stmt && !free) free = &g_statements[i];
    }
    if (free) free->stmt = stmt;
    return free;
}

static void BindText(sqlite3_stmt* stmt, int index, const char* text, size_t length) {
    pthread_mutex_lock(&g_lock);
    Bindings* b = BindingsOf(stmt);
    if (b && index >= 1 && index <= 4) {
        free(b->text[index]);
        b->text[index] = text ? strndup(text, length) : NULL;
        b->isText[index] = 1;
    }
    pthread_mutex_unlock(&g_lock);
}

static void BindNumber(sqlite3_stmt* stmt, int index, long long value) {
    pthread_mutex_lock(&g_lock);
    Bindings* b = BindingsOf(stmt);
    if (b && index >= 1 && index <= 4) {
        b->number[index] = value;
        b->isText[index] = 0;
    }
    pthread_mutex_unlock(&g_lock);
}

int sqlite3_bind_text64(sqlite3_stmt* stmt, int index, const char* text, sqlite3_uint64 length,
                        void (*destructor)(void*), unsigned char encoding) {
    BindText(stmt, index, text, (size_t)length);
    return REAL(sqlite3_bind_text64)(stmt, index, text, length, destructor, encoding);
}
int sqlite3_bind_text(sqlite3_stmt* stmt, int index, const char* text, int length,
                      void (*destructor)(void*)) {
    BindText(stmt, index, text, length < 0 ? (text ? strlen(text) : 0) : (size_t)length);
    return REAL(sqlite3_bind_text)(stmt, index, text, length, destructor);
}
int sqlite3_bind_int64(sqlite3_stmt* stmt, int index, sqlite3_int64 value) {
    BindNumber(stmt, index, value);
    return REAL(sqlite3_bind_int64)(stmt, index, value);
}
int sqlite3_bind_int(sqlite3_stmt* stmt, int index, int value) {
    BindNumber(stmt, index, value);
    return REAL(sqlite3_bind_int)(stmt, index, value);
}

// Appends `field` to `line` with its separators escaped; answers the new length.
static size_t Put(char* line, size_t at, size_t size, const char* field) {
    if (at < size - 1) line[at++] = '\t';
    for (const char* c = field ? field : ""; *c && at < size - 2; ++c) {
        char e = *c == '\t' ? 't' : *c == '\n' ? 'n' : *c == '\\' ? '\\' : 0;
        if (e) {
            line[at++] = '\\';
            line[at++] = e;
        } else {
            line[at++] = *c;
        }
    }
    return at;
}

// The trace line of a store or outbox write, or NULL for any other statement.
static char* Describe(sqlite3_stmt* stmt) {
    const char* sql = sqlite3_sql(stmt);
    if (!sql) return NULL;
    Bindings* b = BindingsOf(stmt);
    size_t size = 64;
    for (int i = 1; i <= 4; ++i) size += b && b->isText[i] && b->text[i] ? 2 * strlen(b->text[i]) : 24;
    char* line = malloc(size);
    size_t at = 0;
    char number[32];
    if (!strncmp(sql, "DELETE FROM entries", 19)) {
        at = Put(line, at, size, "store-clear");
    } else if (b && !strncmp(sql, "INSERT INTO entries", 19)) {
        const int text = b->isText[2];
        at = Put(line, at, size, "store");
        at = Put(line, at, size, b->text[1]);
        at = Put(line, at, size, text ? "text" : "int");
        snprintf(number, sizeof number, "%lld", b->number[2]);
        at = Put(line, at, size, text ? b->text[2] : number);
    } else if (b && !strncmp(sql, "INSERT INTO pair_writes", 23)) {
        // A store write the outbox keeps until the store has it: the next start may make it.
        const int text = b->isText[3];
        at = Put(line, at, size, "pair");
        at = Put(line, at, size, b->text[2]);
        at = Put(line, at, size, text ? "text" : "int");
        snprintf(number, sizeof number, "%lld", b->number[3]);
        at = Put(line, at, size, text ? b->text[3] : number);
    } else if (b && !strncmp(sql, "INSERT INTO calls", 17)) {
        at = Put(line, at, size, "outbox");
        for (int i = 1; i <= 3; ++i) at = Put(line, at, size, b->text[i]);
    } else {
        free(line);
        return NULL;
    }
    line[at] = 0;
    return line;
}

static void Trace(char kind, const char* line) {
    if (g_trace < 0) return;
    size_t n = strlen(line);
    char* out = malloc(n + 3);
    out[0] = kind;
    memcpy(out + 1, line, n);
    out[n + 1] = '\n';
    real_write(g_trace, out, n + 2);
    free(out);
}

// Writes that returned inside a transaction, per connection, until it commits or rolls back.
typedef struct {
    sqlite3* db;
    char* line;
} Pending;
static Pending g_pending[kMaxPending];

static void Settle(sqlite3* db, int committed) {
    if (!sqlite3_get_autocommit(db)) return;
    for (int i = 0; i < kMaxPending; ++i) {
        if (g_pending[i].db != db) continue;
        if (committed) Trace('C', g_pending[i].line);
        free(g_pending[i].line);
        g_pending[i].db = NULL;
    }
}

static void Hold(sqlite3* db, char* line) {
    for (int i = 0; i < kMaxPending; ++i)
        if (!g_pending[i].db) {
            g_pending[i].db = db;
            g_pending[i].line = line;
            return;
        }
    free(line);
}

static int IsRollback(const char* sql) {
    while (sql && (*sql == ' ' || *sql == '\n')) ++sql;
    return sql && !strncasecmp(sql, "ROLLBACK", 8);
}

int sqlite3_step(sqlite3_stmt* stmt) {
    pthread_mutex_lock(&g_lock);
    char* line = Describe(stmt);
    if (line) Trace('P', line);
    pthread_mutex_unlock(&g_lock);
    sqlite3* db = sqlite3_db_handle(stmt);
    const int rc = REAL(sqlite3_step)(stmt);
    const int ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    pthread_mutex_lock(&g_lock);
    if (line && ok)
        Hold(db, line);
    else
        free(line);
    Settle(db, ok && !IsRollback(sqlite3_sql(stmt)));
    pthread_mutex_unlock(&g_lock);
    return rc;
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg,
                 char** error) {
    const int rc = REAL(sqlite3_exec)(db, sql, callback, arg, error);
    pthread_mutex_lock(&g_lock);
    Settle(db, rc == SQLITE_OK && !IsRollback(sql));
    pthread_mutex_unlock(&g_lock);
    return rc;
}
