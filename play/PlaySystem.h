#pragma once

#include <cstdint>
#include <string>

// What the player asks of the operating system: where it runs from, loading the bot's library,
// the files it writes pictures to, and whether its errors go to a terminal.
// PlaySystem_Posix.cpp and PlaySystem_Windows.cpp implement it, one chosen by the build.
// Reasons are the system's own words for a failure.
namespace PlaySystem {

// The bot's library as the build makes it: "liborvandel.so", or "Orvandel.dll" on Windows.
extern const char* const kBotFileName;

// The folder that holds this program; "." when the system cannot tell.
std::string programFolder();

// A library loaded into the program, given back when destroyed.
class Library {
public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library at `path` (absolute); false, with the reason, when it cannot be loaded.
  bool load(const std::string& path, std::string& reason);
  // The address of an exported function; null when the library exports none of that name.
  void* function(const char* name) const;

private:
  void* handle_ = nullptr;
};

// A picture's file, opened before the game starts, so that a path that cannot take a picture
// is refused at once, not after the whole game. At its frame the picture replaces the file;
// when this program made it and the picture could not be written, it is removed again, so
// that no empty picture is left as if one had been taken.
struct PictureFile {
  std::intptr_t handle = -1;
  bool made = false;
  // The file made (a symbolic link's target); removed when the picture fails.
  std::string madePath;
};

// Opens the picture's file at `path` (absolute) for writing, never waiting: a regular file, or
// one made there (also where a symbolic link points to nothing yet). Empty when it is open;
// otherwise the system's reason.
std::string openPictureFile(const std::string& path, PictureFile& file);
// Gives up the picture's file: closed, and removed when this program made it.
void dropPictureFile(PictureFile& file);
// Closes the picture's file, which stays (and stays made by this program). Empty when it closed;
// otherwise the system's reason.
std::string closePictureFile(PictureFile& file);
// Writes the picture `text` to a temporary file beside the file at `path`, flushed to the disk,
// then renames it over that file (a symbolic link's target), and closes the file: a picture
// that cannot be written, as on a full disk, leaves the file as it was, or removes it when this
// program made it. Empty when all of it was written; otherwise the system's reason. The same
// on every system (PlaySystem.cpp).
std::string writePictureFile(PictureFile& file, const std::string& path, const std::string& text);

// True when the program's standard error is a terminal, which then shows its progress.
bool errorsGoToTerminal();

}  // namespace PlaySystem
