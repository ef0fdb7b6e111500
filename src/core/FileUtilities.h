// Files and folder trees: copying, deleting, ages, backups, and plain files to and from
// length-prefixed gzip members. Paths are data paths (backslashes, any case); they work on the
// folder tree directly, never through the pak archives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/FileSystem.h"

struct GzStream;

// 0 when copied; 1 when the paths are the same text, a file cannot be opened or the copy cannot
// be written whole.
int CopyFile(const char* source, const char* target);
// Copies the rest of the source; 1 when either stream is null or the copy fails, else 0.
int CopyStream(std::FILE* source, std::FILE* target);
// Whether any file or folder matches the path (wildcards "*" and "?" in its last part).
bool FileExists(const char* path);
// Deletes the folder and everything in it. Paths of fewer than 6 characters are refused (-1,
// and nothing is done). Links inside are removed, never followed; a target that is a link, the
// user or data folder itself, or lies outside both, is refused with an error (-1). A data root
// that is the home folder or holds the user folder or the program (the file-system root holds
// both) counts for nothing here: the user folder alone then takes trees. Else 0, or -1 when the
// folder itself could not be removed.
int DeleteTree(const char* folder);
// Deletes the regular files directly inside the folder: subfolders and links stay (a link is
// removed no more than followed). A folder that is a link or has a ".." step is refused; which
// folders may be emptied is the caller's rule. The count of files removed, or -1 when the folder
// is refused or cannot be listed.
int DeleteFilesInFolder(const char* folder);
// Replaces the target folder by a copy of the source folder (links, and source files that cannot
// be opened, are not copied). The target is checked as for DeleteTree, and must not lie inside
// the source. The copy is made whole on the disk beside the target ("<target>.copying~") and
// only then swapped in by renames (the old tree put aside as "<target>.replaced~" and removed),
// so a crash leaves the old tree or the new one. False, with an error line, when refused or when
// any file or folder of the copy cannot be made or written whole: the target is then as it was.
bool CopyTree(const char* source, const char* target);
// Puts right the tree copies a crash cut short in the folder: a copy being made is removed, a
// tree put aside returns when its target is missing and is removed otherwise.
void RecoverTreeCopies(const char* folder);
// Paths as text. Whether a canonical path lies strictly inside a canonical folder (neither
// ending in '/'); `below`, when given, receives the part of the path after the folder's '/'.
bool IsInsideFolder(const std::string& path, const std::string& folder,
                    std::string* below = nullptr);
// The canonical path (Sys_CanonicalPath) of a folder, without a trailing '/'.
std::string CanonicalFolder(const std::string& folder);
// Whether ".." stands as a whole step of the path, between separators of either kind.
bool HasParentStep(std::string_view path);
// Whether a name from data or a script stays inside the folder it is joined to: not empty,
// relative, with no ".." step and no drive.
bool IsNameKeptInsideFolder(const char* name);
// True when the first file is older than the second, or either cannot be examined.
bool IsFileOlder(const char* first, const char* second);
// Creates every folder named on the path (not the file at its end).
void MakePathFolders(const char* path);
// The file's bytes and a terminating zero, in a buffer the caller frees with delete[]; null
// when it cannot be opened or read. *size receives the byte count when given.
char* ReadWholeFile(const char* path, const char* mode, long* size = nullptr);
// Reads the next `size` bytes of the stream into text, refusing (with an error line naming
// shownPath) a size above maxSize, a read error or a stream that ends early.
bool ReadStreamText(std::FILE* file, long size, long maxSize, const char* shownPath,
                    std::string& text);
// Copies the file to its backup: below the backup folder (the Directories section hands it to
// the file system) for a file inside root (callers pass Main_data_directory), else beside it
// with ".bak" appended.
void BackupFile(const char* root, const char* file);
// Both conversions write their target atomically (a temporary beside it, renamed over it only
// when complete), so a failure leaves an existing target as it was.
// The source as one length-prefixed gzip member: 1 when the source cannot be opened or the
// target cannot be written, else 0.
int GzipFile(const char* source, const char* target);
// The member's uncompressed bytes: 1 when copied whole; 0 when a file cannot be opened, or the
// member is not sound (it ends before its stored length, holds more, or its trailer does not
// match), or the target cannot be written.
int GunzipFile(const char* source, const char* target);

// The gzip copies shared by the file utilities, the pak archives and the chunk file (blocks of
// at most 20,000 bytes).
// Writes length bytes of the source through a new member into the target path (atomically).
bool GzipStreamToFile(std::FILE* source, long length, const char* target);
// Copies the member's stored length from the stream into the target (a null target only checks
// the member); false when the member is not sound or the target cannot be written.
bool GunzipStreamToFile(GzStream* stream, std::FILE* target);
// The same into memory: the bytes are the member's whole content when it is sound.
bool GunzipStreamToBytes(GzStream* stream, std::string& bytes);
// Expands the member at the file's position, which must lie within the next `available` bytes
// (an archive entry's size), into the target stream; false as GunzipStreamToFile, or when the
// member runs past what is available.
bool GunzipMember(std::FILE* file, long available, std::FILE* target);
