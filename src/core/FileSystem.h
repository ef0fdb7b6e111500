// The one way the engine opens its data.
//
// A loader names a data path (backslashes, any case) and the archive its kind of file is packed
// into, and never decides by itself where the bytes come from. The front looks, in order:
//   1. for a settings file, at the copy the program saved into the user folder;
//   2. in the game's start mode, into the archive;
//   3. otherwise into the data folder tree.
// In the game's start mode a file the archives keep in a packed form (core/PackedVariants.h) is
// read from that form, in the archive the table names when the loader names none, and handed
// over as the file's own bytes. It resolves a path once per open, reads whole files only up to a
// size the caller names, and writes files atomically. What it needs from above is handed down: the start mode and whether
// the game is playing by the application, the data root and the backup folder by the
// Directories section.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

class CPakFile;
struct SysAtomicFile;
struct sPackedVariant;

// What Read found.
enum eDataRead { DATA_READ, DATA_MISSING, DATA_UNREADABLE };

enum eDataFileFlags : unsigned {
  DATA_USER_COPY_FIRST = 1,  // a settings file: the user folder's saved copy wins
  DATA_QUIET = 2,            // a missing archive entry is no fault worth a warning
};

// An open data file: a C stream positioned at the data's first byte, and where the data ends. An
// archive entry's stream reads the whole archive file, so readers stop at GetSize().
class CDataFile {
 public:
  CDataFile() = default;
  ~CDataFile() { Close(); }
  CDataFile(const CDataFile&) = delete;
  CDataFile& operator=(const CDataFile&) = delete;

  bool IsOpen() const { return Stream != nullptr; }
  std::FILE* GetStream() const { return Stream; }
  long GetStart() const { return Start; }  // the file position of the data's first byte
  long GetSize() const { return Size; }
  bool IsArchiveEntry() const { return Archive != nullptr; }
  // A packed form kept as a gzip member: the stream is at the member's prefix.
  bool IsGzipMember() const { return GzipMember; }
  void Close();

 private:
  friend class CFileSystem;
  std::FILE* Stream = nullptr;
  CPakFile* Archive = nullptr;  // the archive whose slot the stream holds
  long Start = 0;
  long Size = 0;
  bool GzipMember = false;
};

class CFileSystem {
 public:
  // Handed down from above.
  void SetGameMode(bool gameMode) { GameMode.store(gameMode); }
  bool IsGameMode() const { return GameMode.load(); }
  // The game runs unpaused: an archive opened now stalls a frame, which is worth a warning.
  void SetGamePlaying(bool playing) { GamePlaying.store(playing); }
  bool IsGamePlaying() const { return GamePlaying.load(); }
  void SetDataRoot(const char* folder);
  std::string GetDataRoot() const;
  void SetBackupFolder(const char* folder);
  std::string GetBackupFolder() const;

  // Opens a data file for reading (binary). `archive` is where the game's start mode keeps this
  // kind of file; null for files that never lie in an archive or whose packed form the table
  // places. False when it is nowhere. A packed form opens as it is kept (see IsGzipMember).
  bool Open(CDataFile& file, CPakFile* archive, const char* path, unsigned flags = 0);
  // The file's own bytes whole, from wherever Open finds it, a packed form expanded in memory.
  // Nothing on the console but an archive's warning of a missing entry (unless DATA_QUIET);
  // more than maxSize bytes, or a damaged packed form, is DATA_UNREADABLE.
  eDataRead Read(CPakFile* archive, const char* path, long maxSize, std::string& bytes,
                 unsigned flags = 0);
  // The whole file as text. False, with `text` empty: silently when it cannot be found; with an
  // error line naming the path when it is larger than maxSize bytes or cannot be read whole (for
  // a packed form, naming the archive's entry that cannot be expanded).
  bool ReadWhole(CPakFile* archive, const char* path, long maxSize, std::string& text,
                 unsigned flags = 0);
  // Whether the bytes of a path come out of an archive (as Open finds them) rather than the data
  // folder tree.
  bool ReadsFromArchive(CPakFile* archive, const char* path) const;
  // The name under which Open finds a path: its packed form's in an archive, else the path.
  std::string GetStoredPath(CPakFile* archive, const char* path) const;
  // The caches made from sources (animation and model caches, compressed textures) are shipped
  // data, read as they are: the game's archives keep them and not their sources. Elsewhere a
  // cache older than its source is made again from it.
  bool AreCachesShipped() const { return IsGameMode(); }
  // Where the user folder keeps its copy of a settings file: the path itself when it already
  // lies there, the same place below the user folder for a file of the program's folder or a
  // relative one, else empty (such a file is never written).
  std::string GetUserCopyPath(const char* path) const;
  // Writes a file whole under a temporary name and renames it into place, so a failed write
  // never leaves a half-written file behind. The path is a data path.
  bool WriteAtomically(const char* path, const void* data, size_t size);

 private:
  std::string ResolveFor(CPakFile* archive, const char* path, unsigned flags) const;
  static bool OpenPlain(CDataFile& file, const std::string& real);
  bool OpenFrom(CDataFile& file, CPakFile* archive, const char* path, const std::string& real,
                unsigned flags);
  // The packed form the archives keep of a path asked for through an archive (or none), when the
  // front reads it; null otherwise.
  const sPackedVariant* PackedVariantFor(CPakFile* archive, const char* path) const;
  bool OpenPacked(CDataFile& file, const sPackedVariant& variant, const char* path,
                  unsigned flags);
  eDataRead ReadOpen(CDataFile& file, long maxSize, std::string& bytes) const;

  std::atomic<bool> GameMode{true};
  std::atomic<bool> GamePlaying{false};
  mutable std::mutex FoldersLock;  // the folders are set on the main thread, read by any
  std::string DataRoot = ".";
  std::string BackupFolder = "Backup";
};

extern CFileSystem gFileSystem;

// The plain data tree, for the tools that work on it directly (copies, backups, gzip files, the
// archive builder): opens a data path through the path resolver with a C stream mode.
std::FILE* OpenDataFile(const char* path, const char* mode);
// Opens a path the resolver has already produced.
std::FILE* OpenResolvedFile(const std::string& realPath, const char* mode);
// Begins the platform's atomic write (Sys_BeginAtomicWrite, ended by Sys_EndAtomicWrite) of a
// data path; null when the path does not resolve or no temporary can be made beside it.
SysAtomicFile* BeginAtomicDataWrite(const char* path);
// The size of an open stream (it is left where it was); -1 when it cannot be measured.
long StreamSize(std::FILE* file);
