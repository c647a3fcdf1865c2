#pragma once
#include <string>

// The file and directory services the program uses beyond plain file streams.

// The process's current directory as a POSIX path ("/home/user").
std::string GetCurrentDirectory();

// Makes path the current directory. A path that cannot become current (it does not exist, is
// not a directory, is written with a drive letter) changes nothing; returns false then.
bool SetCurrentDirectory(const char* path);

// Whether path names an existing regular file (symbolic links followed; not a directory,
// device or pipe).
bool FileExists(const char* path);

// Whether anything at all exists under path (symbolic links followed): a file, a directory, a
// device, a pipe.
bool NameExists(const char* path);

// Whether path itself names an existing regular file: a symbolic link is not followed, so a
// link is never one, whatever it points to.
bool PlainFileExists(const char* path);

// The full path of the running program's file (the link /proc/self/exe), or "" when it cannot
// be read.
std::string ProgramFilePath();

// Gives the regular file from the name to, never over anything that exists under to (a link
// included). Taken: something has that name; Failed: another reason (errno says).
enum class RenameResult { Renamed, Taken, Failed };
RenameResult RenameWithoutReplacing(const char* from, const char* to);
