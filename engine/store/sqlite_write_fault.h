#pragma once
// Made-up write failures for tests: every file the store and the outbox open goes through a thin
// SQLite file layer that passes everything on, except that while a fault is set each write of a
// database or its log fails as a full disk (or a read-only file) would. Nothing is written then.
#include <string_view>

namespace engine::sqlite {

enum class WriteFault {
    None,
    DiskFull,  // SQLITE_FULL, as when the disk has no room left
    ReadOnly,  // SQLITE_READONLY, as when the file may not be written
};

// Sets the fault for every file whose path contains `inPath` (all files when it is empty), in
// place of the fault set before.
void SetWriteFault(WriteFault fault, std::string_view inPath = {});

// The name of the file layer, for sqlite3_open_v2; registered on first use.
const char* FaultLayerName();

}  // namespace engine::sqlite
