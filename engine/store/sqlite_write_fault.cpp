#include "engine/store/sqlite_write_fault.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace engine::sqlite {
namespace {

std::atomic<WriteFault> gFault{WriteFault::None};
std::mutex gPathMutex;
std::string gPath;

// Our file: the header SQLite sees and the path (cut to its first 1023 bytes), followed by the real
// file of the default layer.
struct File {
    sqlite3_file base;
    char path[1024];
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(f) + 1);
}

int FaultCode(sqlite3_file* f) {
    const WriteFault fault = gFault.load();
    if (fault == WriteFault::None) return SQLITE_OK;
    {
        std::lock_guard lock(gPathMutex);
        if (!gPath.empty() && !std::strstr(reinterpret_cast<File*>(f)->path, gPath.c_str())) return SQLITE_OK;
    }
    switch (fault) {
        case WriteFault::DiskFull:
            return SQLITE_FULL;
        case WriteFault::ReadOnly:
            return SQLITE_READONLY;
        case WriteFault::None:
            break;
    }
    return SQLITE_OK;
}

// Every method passes the call on to the real file; a write first asks for a fault.
const sqlite3_io_methods kMethods = {
    3,
    [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
    [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
        return Real(f)->pMethods->xRead(Real(f), buf, n, at);
    },
    [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        if (const int rc = FaultCode(f); rc != SQLITE_OK) return rc;
        return Real(f)->pMethods->xWrite(Real(f), buf, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
    [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); },
    [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); },
    [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
    [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), at, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); },
};

// A copy of the default layer with its own open, which hands the real layer to the real open. The
// default layer's other operations do not depend on the layer they are called through.
sqlite3_vfs gLayer;

int Open(sqlite3_vfs* layer, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* real = static_cast<sqlite3_vfs*>(layer->pAppData);
    f->pMethods = nullptr;
    File* file = reinterpret_cast<File*>(f);
    file->path[0] = '\0';
    if (name) {
        std::strncpy(file->path, name, sizeof file->path - 1);
        file->path[sizeof file->path - 1] = '\0';
    }
    const int rc = real->xOpen(real, name, Real(f), flags, outFlags);
    // The default layer's files are of version 3; without methods the open failed and SQLite
    // calls nothing on the file.
    if (Real(f)->pMethods) f->pMethods = &kMethods;
    return rc;
}

}  // namespace

void SetWriteFault(WriteFault fault, std::string_view inPath) {
    std::lock_guard lock(gPathMutex);
    gPath = inPath;
    gFault.store(fault);
}

const char* FaultLayerName() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        gLayer = *real;
        gLayer.pNext = nullptr;
        gLayer.zName = "barrage-files";
        gLayer.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        gLayer.pAppData = real;
        gLayer.xOpen = Open;
        sqlite3_vfs_register(&gLayer, 0);
    });
    return gLayer.zName;
}

}  // namespace engine::sqlite
