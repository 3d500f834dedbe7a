#pragma once
// Made-up write failures for tests: every file the store and the outbox open goes through a thin
// SQLite file layer that passes everything on, except that while a fault is set each write of a
// database or its log fails as a full disk (or a read-only file) would. Nothing is written then.
namespace engine::sqlite {

enum class WriteFault {
    None,
    DiskFull,  // SQLITE_FULL, as when the disk has no room left
    ReadOnly,  // SQLITE_READONLY, as when the file may not be written
};

void SetWriteFault(WriteFault fault);

// The name of the file layer, for sqlite3_open_v2; registered on first use.
const char* FaultLayerName();

}  // namespace engine::sqlite
