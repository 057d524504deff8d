/*
 * Decides whether two paths name one file. When both can be stat'ed it compares device and inode.
 * Otherwise it compares absolute, normalised places after following links, so a dangling link
 * equals the path it points at.
 */
#include "formats/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tamru {

namespace fs = std::filesystem;

namespace {

// As the system gives up on a loop of links.
constexpr int maxLinks = 40;

fs::path absolutePlace(const std::string& path) {
  std::error_code error;
  const fs::path place = fs::weakly_canonical(fs::absolute(linkTarget(path)),
                                              error);
  // If canonicalising fails, the lexically normalised absolute form of the path as given, with no
  // link followed, is compared instead.
  return error ? fs::absolute(path).lexically_normal() : place;
}

}  // namespace

std::string linkTarget(const std::string& path) {
  fs::path place = path;
  std::error_code error;
  for (int k = 0; k < maxLinks && fs::is_symlink(place, error); ++k) {
    const fs::path target = fs::read_symlink(place, error);
    if (error) {
      break;
    }
    // A relative target is resolved from the link's folder: sub/link pointing at data.txt gives
    // sub/data.txt.
    place = target.is_absolute() ? target : place.parent_path() / target;
  }
  return place.string();
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  return absolutePlace(a) == absolutePlace(b);
}

}  // namespace tamru
